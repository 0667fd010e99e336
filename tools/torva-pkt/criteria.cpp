#include "criteria.h"

#include "command_support.h"

namespace torva::pkt {

using search::Field;

namespace {

constexpr CriterionOption kOptions[] = {
    {"--main-type", &Criteria::mainType, Field::MainType},
    {"--minor-type", &Criteria::minorType, Field::MinorType},
    {"--subtype", &Criteria::subtype, Field::Subtype},
    {"--from", &Criteria::from, Field::From},
    {"--to", &Criteria::to, Field::To},
    {"--age", &Criteria::age, Field::Age},
    {"--size", &Criteria::size, Field::Size},
    {"--method", &Criteria::method, Field::Method},
    {"--text", &Criteria::text, Field::Text},
};

}  // namespace

std::span<const CriterionOption> CriterionOptions() {
  return kOptions;
}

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

bool AnyCriterion(const Criteria& c) {
  for (const CriterionOption& o : kOptions)
    if (c.*(o.value)) return true;
  return false;
}

search::SearchForm FormOf(const Criteria& c) {
  search::SearchForm form;
  for (const CriterionOption& o : kOptions) {
    const std::optional<std::string>& value = c.*(o.value);
    if (!value) continue;
    if (search::ApplyField(form, o.field, *value) != search::Applied::Set)
      throw Failure(2, std::string(o.name) + " '" + *value + "': expected " +
                           CriterionHelp(o.field));
  }
  form.includeDeleted = c.deleted ? search::kSet : 0;
  form.matchOnAll = c.all ? search::kSet : 0;
  return form;
}

}  // namespace torva::pkt
