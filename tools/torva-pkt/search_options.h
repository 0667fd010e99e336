// The search criteria as torva-pkt options, shared by `search` and `rewrite --delete-matching`:
// the same fields, syntax and ranges as the viewer's search form (F10).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "search/search_form.h"

namespace torva::pkt {

struct Criteria {
  std::optional<std::string> mainType, minorType, subtype, from, to, age, size, method, text;
  bool deleted = false, all = false;
};

// --main-type, --minor-type, --subtype, --from, --to, --age, --size, --method, --text,
// --deleted, --all.
void AddCriteriaOptions(CLI::App& sub, Criteria& criteria);
bool AnyCriterion(const Criteria& criteria);
// The form the options describe; a value the form would refuse throws std::invalid_argument
// with a message naming the option and what it accepts.
search::SearchForm FormOf(const Criteria& criteria);

}  // namespace torva::pkt
