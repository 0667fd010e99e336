/*
 * Turns what is typed into the search form's fields into stored criteria, and stored criteria back
 * into text. ApplyField chooses the parser: numeric fields go through the kNumeric table and
 * ParseComparison, node fields through ParseUserAt, and the remaining ones are checked and stored
 * in upper case. A value and its test or set flag are written together, only once parsing has
 * succeeded, so refused input leaves the form as it was. FieldText reads the same pairs back,
 * while CountSFlags and Compares serve the matcher.
 */
#include "search/search_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/text.h"

namespace torva::search {
namespace {

bool AllDigits(std::string_view t) {
  // The empty check is needed because all_of is true for an empty range.
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An IsNum text's value, rounded to a whole number (halves to even, as the form always
// rounded); nothing above `high`, so no value can overflow.
std::optional<uint32_t> RoundedValue(std::string_view text, uint32_t high) {
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string t(common::Trim(text));
  // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  const double v = std::nearbyint(std::strtod(t.c_str(), nullptr));
  // Written as a negation so that NaN is refused too. The range test must come before the cast,
  // since converting an out-of-range double to uint32_t is undefined.
  if (!(v >= 0) || v > high) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// A digit string's value, nothing above `high`.
std::optional<uint32_t> DigitsValue(std::string_view t, uint32_t high) {
  if (!AllDigits(t)) return std::nullopt;
  uint64_t v = 0;
  for (char c : t) {
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Testing after each digit keeps v at or below `high` before the next multiplication, so a
    // digit string of any length cannot overflow 64 bits.
    if (v > high) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

struct Symbol {
  std::string_view text;
  uint8_t code;
};
// Order matters where two spellings share a code: ComparisonText takes the first, so "=<" typed by
// the user is shown again as "<=".
constexpr std::array<Symbol, 9> kSymbols = {{{"=", kEqual},
                                             {"<", kLess},
                                             {">", kGreater},
                                             {"<>", kNotEqual},
                                             {"><", kNotEqual},
                                             {"<=", kLessEqual},
                                             {"=<", kLessEqual},
                                             {">=", kGreaterEqual},
                                             {"=>", kGreaterEqual}}};

// The numeric fields: the comparison and value members and the value range.
struct NumericField {
  Field field;
  // Member pointers let ApplyField and FieldText handle every numeric field with the same code.
  uint32_t SearchForm::*value;
  uint8_t SearchForm::*test;
  uint32_t low, high;
  std::string_view accepted;
};
// For Size, the upper bound and the accepted text come from the caller's FieldLimits instead of
// this row.
constexpr std::array<NumericField, 5> kNumeric = {{
    {Field::MainType, &SearchForm::mainType, &SearchForm::mainTypeTest, 1, 64, "1..64"},
    {Field::MinorType, &SearchForm::minorType, &SearchForm::minorTypeTest, 0, 65535, "0..65535"},
    {Field::Age, &SearchForm::age, &SearchForm::ageTest, 0, 999, "0..999 days"},
    {Field::Size, &SearchForm::size, &SearchForm::sizeTest, 0, 32767, "0..32767 bytes"},
    {Field::Method, &SearchForm::method, &SearchForm::methodTest, 0, 998, "0..998"},
}};

// A null result means the field is not numeric, and callers branch on that.
const NumericField* NumericOf(Field field) {
  for (const NumericField& n : kNumeric)
    if (n.field == field) return &n;
  return nullptr;
}

// A subtype that starts with a digit names a minor type and must be one, 1..65535
// (its leading digits count, as a number read from the front of a text does).
bool SubtypeValid(std::string_view t) {
  // Only the leading digits are judged: "12AB" passes as 12, while "0X" and "70000" are refused.
  if (t.empty() || t.front() < '0' || t.front() > '9') return true;
  const std::optional<uint32_t> v =
      DigitsValue(t.substr(0, t.find_first_not_of("0123456789")), 65535);
  return v && *v >= 1;
}

// `user` and `node` have the same type, so swapped arguments would still compile.
Applied SetUserAt(uint16_t& user, uint16_t& node, uint8_t& set, std::string_view typed,
                  const FieldLimits& limits) {
  const std::optional<UserAt> at = ParseUserAt(typed, limits);
  if (!at) return Applied::Invalid;
  user = at->user;
  node = at->node;
  set = kSet;
  return Applied::Set;
}

}  // namespace

// With match on all, the matcher needs exactly this many criteria to hold; DoSearch refuses to
// start when it is 0.
int CountSFlags(const SearchForm& f) {
  int n = 0;
  for (uint8_t test : {f.mainTypeTest, f.minorTypeTest, f.ageTest, f.sizeTest, f.methodTest})
    n += test != kNotSet;
  for (uint8_t flag : {f.subtypeSet, f.fromSet, f.toSet, f.textSet}) n += flag == kSet;
  return n;
}

// Both sides are widened to 64 bits, so a signed item length and an unsigned form value compare
// without wrapping. An unknown code matches nothing.
bool Compares(int64_t item, uint8_t code, int64_t form) {
  switch (code) {
    case kEqual:
      return item == form;
    case kLess:
      return item < form;
    case kLessEqual:
      return item <= form;
    case kGreater:
      return item > form;
    case kGreaterEqual:
      return item >= form;
    case kNotEqual:
      return item != form;
    default:
      return false;
  }
}

std::optional<Comparison> ParseComparison(std::string_view text, uint32_t low, uint32_t high) {
  uint8_t code = kEqual;
  std::string_view number = text;
  if (!common::IsNum(text)) {
    const size_t digit = text.find_first_of("0123456789");
    if (digit == std::string_view::npos || !common::IsNum(text.substr(digit))) return std::nullopt;
    // For ">=10" the prefix is ">=" and the number "10". The prefix must equal a symbol exactly,
    // so "> 5" with a blank or ">-5" is refused.
    const std::string_view prefix = text.substr(0, digit);
    const auto symbol = std::find_if(kSymbols.begin(), kSymbols.end(),
                                     [&](const Symbol& s) { return s.text == prefix; });
    if (symbol == kSymbols.end()) return std::nullopt;
    code = symbol->code;
    number = text.substr(digit);
  }
  const std::optional<uint32_t> value = RoundedValue(number, high);
  if (!value || *value < low) return std::nullopt;
  return Comparison{code, *value};
}

std::string ComparisonText(uint8_t code, uint32_t value) {
  for (const Symbol& s : kSymbols)
    if (s.code == code && code != kEqual) return std::string(s.text) + std::to_string(value);
  // Equality is shown as the bare number, which ParseComparison reads back as equality.
  return code == kEqual ? std::to_string(value) : std::string();
}

std::optional<UserAt> ParseUserAt(std::string_view t, const FieldLimits& limits) {
  const size_t at = t.find('@');
  if (at == std::string_view::npos) {
    // A bare node has at most five characters and cannot be 0. User 0 in the result stands for any
    // user when items are tested.
    const std::optional<uint32_t> node = t.size() <= 5 ? DigitsValue(t, 65535) : std::nullopt;
    if (!node || *node < 1) return std::nullopt;
    return UserAt{0, static_cast<uint16_t>(*node)};
  }
  if (at + 1 == t.size()) return std::nullopt;
  if (at == 0) {
    // Six characters here are the "@" and up to five digits.
    const std::optional<uint32_t> node =
        t.size() <= 6 ? DigitsValue(t.substr(1), 65535) : std::nullopt;
    if (!node) return std::nullopt;
    return UserAt{0, static_cast<uint16_t>(*node)};
  }
  // Capping the limit at 65535 keeps the cast to uint16_t below lossless. A second "@" ends up in
  // the node part and fails its digit test.
  const std::optional<uint32_t> user =
      DigitsValue(t.substr(0, at), std::min<uint32_t>(limits.user, 65535));
  const std::optional<uint32_t> node = DigitsValue(t.substr(at + 1), 65535);
  if (!user || !node || *node < limits.lowestNode) return std::nullopt;
  return UserAt{static_cast<uint16_t>(*user), static_cast<uint16_t>(*node)};
}

// User 0 is left out, so a node typed as "12" is shown as "@12", which parses to the same pair.
std::string UserAtText(uint16_t user, uint16_t node) {
  return (user != 0 ? std::to_string(user) : std::string()) + "@" + std::to_string(node);
}

std::optional<Field> FieldOfKey(char key) {
  switch (key) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'H':
    case 'K':
      // The cast relies on each Field enumerator having its key letter as value; lower-case
      // letters are not accepted.
      return static_cast<Field>(key);
    default:
      return std::nullopt;
  }
}

std::string AcceptedText(Field field, const FieldLimits& limits) {
  // Must come before the table lookup, which would return the fixed Size range.
  if (field == Field::Size) return "0.." + std::to_string(limits.size) + " bytes";
  if (const NumericField* n = NumericOf(field)) return std::string(n->accepted);
  switch (field) {
    case Field::Subtype:
      return "a name of at most 7 characters, or a number 1..65535";
    case Field::From:
    case Field::To:
      return "NODE, @NODE or USER@NODE with user 0.." + std::to_string(limits.user) +
             " and node " + std::to_string(limits.lowestNode) + "..65535";
    default:
      return "a text of at most 72 characters";
  }
}

Applied ApplyField(SearchForm& f, Field field, std::string_view typed, const FieldLimits& limits) {
  if (const NumericField* n = NumericOf(field)) {
    if (typed.empty()) {
      f.*(n->value) = 0;
      f.*(n->test) = kNotSet;
      return Applied::Cleared;
    }
    const uint32_t high = field == Field::Size ? limits.size : n->high;
    const std::optional<Comparison> c = ParseComparison(typed, n->low, high);
    if (!c) return Applied::Invalid;
    f.*(n->value) = c->value;
    f.*(n->test) = c->code;
    return Applied::Set;
  }
  switch (field) {
    case Field::Subtype: {
      if (typed.empty()) {
        f.subtype.clear();
        f.subtypeSet = 0;
        return Applied::Cleared;
      }
      if (typed.size() > kSubtypeWidth || !SubtypeValid(typed)) return Applied::Invalid;
      f.subtype = common::Upper(typed);
      f.subtypeSet = kSet;
      return Applied::Set;
    }
    case Field::From:
      if (!typed.empty()) return SetUserAt(f.fromUser, f.fromNode, f.fromSet, typed, limits);
      f.fromUser = f.fromNode = 0;
      f.fromSet = 0;
      return Applied::Cleared;
    case Field::To:
      if (!typed.empty()) return SetUserAt(f.toUser, f.toNode, f.toSet, typed, limits);
      f.toUser = f.toNode = 0;
      f.toSet = 0;
      return Applied::Cleared;
    default: {
      // Matcher::Contains relies on this trimming and on the upper case below: it folds only the
      // item's bytes, not the form text. Blanks alone clear the field, and the width is checked
      // after trimming.
      const std::string_view t = common::Trim(typed);
      if (t.empty()) {
        f.text.clear();
        f.textSet = 0;
        return Applied::Cleared;
      }
      if (t.size() > kTextWidth) return Applied::Invalid;
      f.text = common::Upper(t);
      f.textSet = kSet;
      return Applied::Set;
    }
  }
}

std::string FieldText(const SearchForm& f, Field field) {
  if (const NumericField* n = NumericOf(field)) return ComparisonText(f.*(n->test), f.*(n->value));
  switch (field) {
    case Field::Subtype:
      return f.subtypeSet == kSet ? f.subtype : std::string();
    case Field::From:
      return f.fromSet == kSet ? UserAtText(f.fromUser, f.fromNode) : std::string();
    case Field::To:
      return f.toSet == kSet ? UserAtText(f.toUser, f.toNode) : std::string();
    default:
      return f.textSet == kSet ? f.text : std::string();
  }
}

}  // namespace torva::search
