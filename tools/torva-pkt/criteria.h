// The search criteria of `search`, `extract` and `rewrite --delete-matching`: the same
// fields, syntax and ranges as the viewer's search form (F10).
#pragma once

#include <optional>
#include <span>
#include <string>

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
// The form the criteria describe; Failure(2) naming the option and what it accepts for a
// value the form would refuse.
search::SearchForm FormOf(const Criteria& criteria);

}  // namespace torva::pkt
