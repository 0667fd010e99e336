// The search form's input rules: what each typed text sets, and what is refused.
#include "search/search_form.h"

#include <gtest/gtest.h>

namespace torva::search {
namespace {

// The code and value columns count only for valid rows; the invalid ones hold zeros there that the
// loop never reads.
struct ComparisonCase {
  Field field;
  const char* typed;
  bool valid;
  uint8_t code;
  uint16_t value;
};

// Accepted rows must set the field, while refused rows must leave the whole form as it was. The
// rows sit on both sides of the limits: 65535 passes as a minor type and 65536 doesn't, 32767
// passes as a size and 32768 doesn't. The twenty-digit method checks that a number too long for
// the integer types is refused and doesn't wrap into range.
TEST(SearchForm, ComparisonInputs) {
  const ComparisonCase cases[] = {
      {Field::MainType, "<=10", true, kLessEqual, 10},
      {Field::MainType, "=<10", true, kLessEqual, 10},
      {Field::MainType, "10", true, kEqual, 10},
      {Field::MainType, "=10", true, kEqual, 10},
      {Field::MainType, "<>3", true, kNotEqual, 3},
      {Field::MainType, "><3", true, kNotEqual, 3},
      {Field::MainType, ">=2", true, kGreaterEqual, 2},
      {Field::MainType, "=>2", true, kGreaterEqual, 2},
      {Field::MainType, "<5", true, kLess, 5},
      {Field::MainType, ">5", true, kGreater, 5},
      {Field::MainType, "x", false, 0, 0},
      {Field::MainType, "99", false, 0, 0},  // outside 1..64
      {Field::MainType, "0", false, 0, 0},
      {Field::MainType, "<<5", false, 0, 0},  // not a symbol of the table
      {Field::MainType, "5<", false, 0, 0},   // the text after the first digit is no number
      {Field::MainType, "<=", false, 0, 0},   // no digit
      {Field::MinorType, "100", true, kEqual, 100},
      {Field::MinorType, "65535", true, kEqual, 65535},
      {Field::MinorType, "65536", false, 0, 0},
      {Field::Age, ">30", true, kGreater, 30},
      {Field::Age, "1000", false, 0, 0},
      {Field::Size, "32767", true, kEqual, 32767},
      {Field::Size, "32768", false, 0, 0},
      {Field::Method, "998", true, kEqual, 998},
      {Field::Method, "999", false, 0, 0},
      {Field::Method, "99999999999999999999", false, 0, 0},
  };
  for (const ComparisonCase& c : cases) {
    SCOPED_TRACE(c.typed);
    SearchForm form;
    // An earlier value that an invalid input must leave alone.
    ASSERT_EQ(ApplyField(form, c.field, c.field == Field::MainType ? "7" : "1"), Applied::Set);
    const SearchForm before = form;
    // The copy taken just before lets the refused rows compare every part of the form, so a
    // half-stored code or value would show up.
    const Applied applied = ApplyField(form, c.field, c.typed);
    if (!c.valid) {
      EXPECT_EQ(applied, Applied::Invalid);
      EXPECT_EQ(form, before);
      continue;
    }
    EXPECT_EQ(applied, Applied::Set);
    // The full 16-bit bounds let one call serve all fields, since each field's own limits were
    // already tested by ApplyField. The result is dereferenced unchecked, which is why only valid
    // rows may get here.
    const Comparison got = *ParseComparison(c.typed, 0, 65535);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.value, c.value);
    // The shown text is rebuilt from code and value, not kept as typed: "=<10" comes back as
    // "<=10", "><3" as "<>3" and "=10" as plain "10".
    EXPECT_EQ(FieldText(form, c.field), ComparisonText(c.code, c.value));
  }
}

TEST(SearchForm, ComparisonShownWithItsSymbolAndNoneForEqual) {
  EXPECT_EQ(ComparisonText(kLessEqual, 10), "<=10");
  EXPECT_EQ(ComparisonText(kEqual, 10), "10");
  EXPECT_EQ(ComparisonText(kNotEqual, 3), "<>3");
  EXPECT_EQ(ComparisonText(kGreaterEqual, 3), ">=3");
  EXPECT_EQ(ComparisonText(kNotSet, 3), "");
}

// `shown` is the normal form of the input, which can differ from `typed`: a user of 0 is dropped,
// so "0@1234" is shown as "@1234".
struct UserAtCase {
  const char* typed;
  bool valid;
  uint16_t user, node;
  const char* shown;
};

// A number without "@" is a node with user 0, so "0" and "65536" fail on the node range. The user
// may be 0 to 32767, the node 1 to 65535.
TEST(SearchForm, SenderAndRecipientInputs) {
  const UserAtCase cases[] = {
      {"5@1234", true, 5, 1234, "5@1234"},
      {"1234", true, 0, 1234, "@1234"},
      {"@1234", true, 0, 1234, "@1234"},
      {"0@1234", true, 0, 1234, "@1234"},
      {"32767@1", true, 32767, 1, "32767@1"},
      {"5@", false, 0, 0, ""},
      {"32768@1", false, 0, 0, ""},  // user above 32767
      {"5@0", false, 0, 0, ""},
      {"5@65536", false, 0, 0, ""},
      {"0", false, 0, 0, ""},
      {"65536", false, 0, 0, ""},
      {"123456", false, 0, 0, ""},  // more than 5 characters without "@"
      {"@65536", false, 0, 0, ""},
      {"1@2@3", false, 0, 0, ""},
  };
  for (Field field : {Field::From, Field::To}) {
    for (const UserAtCase& c : cases) {
      SCOPED_TRACE(c.typed);
      SearchForm form;
      // Both halves start nonzero, so a bare "1234" has to overwrite user 9 with 0, and a refused
      // input such as "5@0" can't change just the user unnoticed.
      ASSERT_EQ(ApplyField(form, field, "9@9"), Applied::Set);
      const SearchForm before = form;
      const Applied applied = ApplyField(form, field, c.typed);
      if (!c.valid) {
        EXPECT_EQ(applied, Applied::Invalid);
        EXPECT_EQ(form, before);
        continue;
      }
      EXPECT_EQ(applied, Applied::Set);
      EXPECT_EQ(field == Field::From ? form.fromUser : form.toUser, c.user);
      EXPECT_EQ(field == Field::From ? form.fromNode : form.toNode, c.node);
      EXPECT_EQ(FieldText(form, field), c.shown);
    }
  }
}

// One form is carried through the whole test, so each refused subtype is tried against the
// "GENERAL" stored before it.
TEST(SearchForm, SubtypeAndTextAreKeptInUpperCase) {
  SearchForm form;
  EXPECT_EQ(ApplyField(form, Field::Subtype, "general"), Applied::Set);
  EXPECT_EQ(form.subtype, "GENERAL");
  EXPECT_EQ(form.subtypeSet, kSet);
  EXPECT_EQ(ApplyField(form, Field::Subtype, "0"), Applied::Invalid);  // a number must be 1..65535
  EXPECT_EQ(ApplyField(form, Field::Subtype, "65536"), Applied::Invalid);
  EXPECT_EQ(ApplyField(form, Field::Subtype, "TOOLONGX"), Applied::Invalid);
  EXPECT_EQ(form.subtype, "GENERAL");
  // The numeric range applies only to input that is a number as a whole; leading digits followed
  // by letters are taken as a name.
  EXPECT_EQ(ApplyField(form, Field::Subtype, "12ab"), Applied::Set);
  EXPECT_EQ(form.subtype, "12AB");

  // Blanks at both ends are cut off, but the one between the words stays.
  EXPECT_EQ(ApplyField(form, Field::Text, "  hello World  "), Applied::Set);
  EXPECT_EQ(form.text, "HELLO WORLD");
  EXPECT_EQ(ApplyField(form, Field::Text, "   "), Applied::Cleared);  // blanks only clear it
  EXPECT_EQ(form.textSet, 0);
}

TEST(SearchForm, EmptyInputClearsAndCountSFlagsCountsTheNineCriteria) {
  SearchForm form;
  EXPECT_EQ(CountSFlags(form), 0);
  const std::pair<Field, const char*> inputs[] = {
      {Field::MainType, "2"}, {Field::MinorType, "1"}, {Field::Subtype, "A"},
      {Field::From, "1@5"},   {Field::To, "@5"},       {Field::Age, "1"},
      {Field::Size, "<10"},   {Field::Method, "0"},    {Field::Text, "HI"}};
  int n = 0;
  // The fields are filled one after another on the same form, so the count must rise by exactly
  // one each time. Method "0" and the recipient "@5" show that a zero value still counts once its
  // field is set.
  for (const auto& [field, text] : inputs) {
    ASSERT_EQ(ApplyField(form, field, text), Applied::Set) << text;
    EXPECT_EQ(CountSFlags(form), ++n);
  }
  form.includeDeleted = form.matchOnAll = kSet;  // switches are no criteria
  EXPECT_EQ(CountSFlags(form), 9);
  // Clearing has to reset the value and its comparison code together; the other eight criteria
  // stay, so the count drops from 9 to 8.
  EXPECT_EQ(ApplyField(form, Field::Age, ""), Applied::Cleared);
  EXPECT_EQ(form.age, 0);
  EXPECT_EQ(form.ageTest, kNotSet);
  EXPECT_EQ(CountSFlags(form), 8);
  // Comparing with a new form also covers the two switches set above, which the criteria count
  // would not reveal.
  ClearForm(form);  // "Z"
  EXPECT_EQ(form, SearchForm{});
  EXPECT_EQ(CountSFlags(form), 0);
}

}  // namespace
}  // namespace torva::search
