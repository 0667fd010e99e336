/*
 * SearchForm: the search criteria of the run, one plain record owned by whoever runs
 * the program (control::App for the viewer, one per command in torva-pkt), all zero or
 * empty at the start.  Nine criteria (main type, minor type, subtype, from, to, age,
 * size, method, text) and two switches (include deleted, match on all).  A numeric
 * criterion is set when its comparison code is not kNotSet; subtype, from, to and text
 * when their flag is kSet.
 *
 * The form's texts are as matching wants them: subtype and text upper case with blanks
 * removed at both ends.  Input is taken through ApplyField, the one interpretation of
 * what the user types, shared by the form screen and torva-pkt's options: an empty
 * input clears the criterion, an invalid one leaves it as it was.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torva::search {

// Comparison codes; the item's value is on the left.
inline constexpr uint8_t kNotSet = 0;
inline constexpr uint8_t kEqual = 1;
inline constexpr uint8_t kLess = 2;
inline constexpr uint8_t kLessEqual = 3;
inline constexpr uint8_t kGreater = 4;
inline constexpr uint8_t kGreaterEqual = 5;
inline constexpr uint8_t kNotEqual = 6;
// The value of a set flag (subtype, from, to, text, the switches).
inline constexpr uint8_t kSet = 255;

inline constexpr size_t kSubtypeWidth = 7;
inline constexpr size_t kTextWidth = 72;

struct SearchForm {
  uint32_t mainType = 0;
  uint8_t mainTypeTest = kNotSet;
  uint32_t minorType = 0;
  uint8_t minorTypeTest = kNotSet;
  std::string subtype;  // upper case, trimmed, at most 7 characters
  uint8_t subtypeSet = 0;
  uint16_t fromUser = 0, fromNode = 0;  // user 0: any user
  uint8_t fromSet = 0;
  uint16_t toUser = 0, toNode = 0;
  uint8_t toSet = 0;
  uint32_t age = 0;  // days
  uint8_t ageTest = kNotSet;
  uint32_t size = 0;  // text bytes
  uint8_t sizeTest = kNotSet;
  uint32_t method = 0;
  uint8_t methodTest = kNotSet;
  std::string text;  // upper case, trimmed, at most 72 characters
  uint8_t textSet = 0;
  uint8_t includeDeleted = 0;  // kSet: deleted items are searched too
  uint8_t matchOnAll = 0;      // kSet: every set criterion must hold

  friend bool operator==(const SearchForm&, const SearchForm&) = default;
};

// The number of set criteria, 0..9 (the switches are not criteria).
int CountSFlags(const SearchForm& form);

// item <code> form, all compared as plain numbers; false for kNotSet.
bool Compares(int64_t itemValue, uint8_t code, int64_t formValue);

// A comparison as typed: "<=10", "=<10", "10", "<>3" ...  Nothing when it is not one, or
// when its value lies outside low..high.
struct Comparison {
  uint8_t code = kNotSet;
  uint32_t value = 0;
};
std::optional<Comparison> ParseComparison(std::string_view text, uint32_t low, uint32_t high);
// The comparison as the form shows it: the symbol ("" for "=") and the value; empty when
// the code is kNotSet.
std::string ComparisonText(uint8_t code, uint32_t value);

// What the form's fields accept beyond the form's own ranges: torva-pkt takes users and
// text sizes as far as a packet of the board's kind holds them.
struct FieldLimits {
  uint32_t user = 32767;  // the highest user number of From and To
  uint32_t size = 32767;  // the highest text size of Size
  uint32_t lowestNode = 1;  // of USER@NODE in From and To
};

// A sender or recipient as typed, user@node: "5@1234", "1234", "@1234".
struct UserAt {
  uint16_t user = 0, node = 0;
};
std::optional<UserAt> ParseUserAt(std::string_view text, const FieldLimits& limits = {});
// "5@1234", or "@1234" for user 0.
std::string UserAtText(uint16_t user, uint16_t node);

// The form's fields by their keys on the form screen.
enum class Field : char {
  MainType = 'A',
  MinorType = 'B',
  Subtype = 'C',
  From = 'D',
  To = 'E',
  Age = 'F',
  Size = 'G',
  Method = 'H',
  Text = 'K',
};
std::optional<Field> FieldOfKey(char key);

// The field's accepted values, for error messages: "1..64", "user@node" ...
std::string AcceptedText(Field field, const FieldLimits& limits = {});

enum class Applied { Cleared, Set, Invalid };
// Takes the typed text into the field: empty clears it, an invalid text changes nothing.
Applied ApplyField(SearchForm& form, Field field, std::string_view typed,
                   const FieldLimits& limits = {});
// The field's current value as the form shows it and offers it for editing; empty when
// the criterion is not set.
std::string FieldText(const SearchForm& form, Field field);

// "Z": every field, code, flag and switch back to 0.
inline void ClearForm(SearchForm& form) {
  form = SearchForm{};
}

}  // namespace torva::search
