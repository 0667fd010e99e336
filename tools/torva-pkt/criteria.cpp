/*
 * Turns the criteria typed as options into the search form. One table links each option name to
 * its Criteria member and its form field; the command line builds its options from it, and FormOf
 * walks it to validate and apply the values. A criterion that was not given leaves its form field
 * untouched.
 */
#include "criteria.h"

#include "command_support.h"
#include "common/text.h"

namespace torva::pkt {

using search::Field;

namespace {

constexpr CriterionOption kOptions[] = {
    {"--main-type", "mainType", &Criteria::mainType, Field::MainType},
    {"--minor-type", "minorType", &Criteria::minorType, Field::MinorType},
    {"--subtype", "subtype", &Criteria::subtype, Field::Subtype},
    {"--from", "from", &Criteria::from, Field::From},
    {"--to", "to", &Criteria::to, Field::To},
    {"--age", "age", &Criteria::age, Field::Age},
    {"--size", "size", &Criteria::size, Field::Size},
    {"--method", "method", &Criteria::method, Field::Method},
    {"--text", "text", &Criteria::text, Field::Text},
};

}  // namespace

std::span<const CriterionOption> CriterionOptions() {
  return kOptions;
}

// Text fields show only what they accept; the others are numeric and take an optional comparison
// in front, such as >=5.
std::string CriterionHelp(Field field) {
  switch (field) {
    case Field::Subtype:
    case Field::Text:
    case Field::From:
    case Field::To:
      return std::string(search::AcceptedText(field));
    default:
      return "[=|<|<=|>|>=|<>]N with N " + std::string(search::AcceptedText(field));
  }
}

// Only presence counts, so an empty value is a criterion too, while --deleted and --all alone are
// not.
bool AnyCriterion(const Criteria& c) {
  for (const CriterionOption& o : kOptions)
    if (c.*(o.value)) return true;
  return false;
}

// Rows are applied in table order, and the first bad value ends the walk.
search::SearchForm FormOf(const Criteria& c) {
  search::SearchForm form;
  for (const CriterionOption& o : kOptions) {
    const std::optional<std::string>& given = c.*(o.value);
    if (!given) continue;
    // A shell quote keeps blanks that nobody sees; the form holds no blank in a subtype.
    const std::string value(o.field == Field::Subtype ? common::Trim(*given) : *given);
    // Outer blanks are already trimmed, so this refuses inner ones, as in "A B".
    if (o.field == Field::Subtype && value.find_first_of(" \t") != std::string::npos)
      throw Failure(2, std::string(o.name) + " '" + *given +
                           "': a subtype holds no blank; expected " + CriterionHelp(o.field));
    if (search::ApplyField(form, o.field, value) != search::Applied::Set)
      throw Failure(2,
                    std::string(o.name) + " '" + *given + "': expected " + CriterionHelp(o.field));
  }
  form.includeDeleted = c.deleted ? search::kSet : 0;
  form.matchOnAll = c.all ? search::kSet : 0;
  return form;
}

}  // namespace torva::pkt
