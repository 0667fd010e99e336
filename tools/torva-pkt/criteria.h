// The search criteria of `search`, `extract` and `rewrite --delete-matching`: the same
// fields, syntax and ranges as the viewer's search form (F10).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "common/board_kind.h"
#include "requests.h"
#include "search/search_form.h"

namespace torva::pkt {

struct CriterionOption {
  const char* name;  // --main-type ...
  const char* key;   // mainType ..., for JSON
  std::optional<std::string> Criteria::*value;
  search::Field field;
};
// --main-type, --minor-type, --subtype, --from, --to, --age, --size, --method, --text.
std::span<const CriterionOption> CriterionOptions();

// What a criterion accepts, for its help and its error.
std::string CriterionHelp(search::Field field);

bool AnyCriterion(const Criteria& criteria);
// What --from, --to and --size accept on a board of this kind: any user a header can
// name (network3 writes mail from user 65535), and a text as long as the kind allows.
search::FieldLimits LimitsFor(common::BoardKind kind);
// The form the criteria describe, for a packet on a board of this kind; Failure(2)
// naming the option and what it accepts for a value the form would refuse.
search::SearchForm FormOf(const Criteria& criteria, common::BoardKind kind);

}  // namespace torva::pkt
