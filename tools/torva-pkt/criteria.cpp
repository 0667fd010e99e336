/*
 * Turns the criteria given as command-line strings into the viewer's search form, and words the
 * help and errors for them. One table ties each option to its member of Criteria and its search
 * field, and both the check for given criteria and the building of the form walk it. The ranges
 * depend on the kind of board, so they are worked out first and passed along with each value.
 */
#include "criteria.h"

#include <limits>

#include "command_support.h"
#include "common/text.h"
#include "packet/scan.h"

namespace torva::pkt {

using search::Field;

namespace {

// A criterion without a row here is ignored by AnyCriterion and FormOf. Row order also decides
// which of several bad values is reported, since FormOf throws at the first.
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

search::FieldLimits LimitsFor(common::BoardKind kind) {
  search::FieldLimits limits;
  limits.user = 65535;
  limits.lowestNode = 0;  // system 0: mail WWIV 5 writes for or from this system
  limits.size = static_cast<uint32_t>(kind == common::BoardKind::Wwiv5
                                          ? std::numeric_limits<int32_t>::max()
                                          : packet::kLongestDosText);
  return limits;
}

std::string CriterionHelp(Field field) {
  // Help is worded without a packet at hand, so it uses the DOS limits; only the size range adds
  // the WWIV 5 maximum, 2147483647.
  const search::FieldLimits dos = LimitsFor(common::BoardKind::Dos);
  switch (field) {
    case Field::Subtype:
    case Field::Text:
    case Field::From:
    case Field::To:
      return search::AcceptedText(field, dos);
    case Field::Size:
      return "[=|<|<=|>|>=|<>]N with N " + search::AcceptedText(field, dos) + " (0.." +
             std::to_string(LimitsFor(common::BoardKind::Wwiv5).size) + " on a WWIV 5 board)";
    default:
      return "[=|<|<=|>|>=|<>]N with N " + search::AcceptedText(field, dos);
  }
}

bool AnyCriterion(const Criteria& c) {
  // An option given as an empty string still counts here, while the deleted and all flags alone do
  // not.
  for (const CriterionOption& o : kOptions)
    if (c.*(o.value)) return true;
  return false;
}

search::SearchForm FormOf(const Criteria& c, common::BoardKind kind) {
  const search::FieldLimits limits = LimitsFor(kind);
  search::SearchForm form;
  for (const CriterionOption& o : kOptions) {
    const std::optional<std::string>& given = c.*(o.value);
    if (!given) continue;
    // A shell quote keeps blanks that nobody sees; the form holds no blank in a subtype.
    const std::string value(o.field == Field::Subtype ? common::Trim(*given) : *given);
    // Blanks left after trimming are inside the value: "A B" is refused here.
    if (o.field == Field::Subtype && value.find_first_of(" \t") != std::string::npos)
      throw Failure(2, std::string(o.name) + " '" + *given +
                           "': a subtype holds no blank; expected " + CriterionHelp(o.field));
    // Any outcome but Set is an error, so a given option is never silently dropped. A size error
    // names this board's own limit, not both kinds as the help does.
    if (search::ApplyField(form, o.field, value, limits) != search::Applied::Set)
      throw Failure(2, std::string(o.name) + " '" + *given + "': expected " +
                           (o.field == Field::Size
                                ? "[=|<|<=|>|>=|<>]N with N " + search::AcceptedText(o.field, limits)
                                : CriterionHelp(o.field)));
  }
  form.includeDeleted = c.deleted ? search::kSet : 0;
  form.matchOnAll = c.all ? search::kSet : 0;
  return form;
}

}  // namespace torva::pkt
