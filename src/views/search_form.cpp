/*
 * Paints the search form and runs its key loop on a SearchForm that belongs to the caller and is
 * changed in place. One table gives the position and width of the typed fields to both the painter
 * and the editor, so a value is edited where it is shown. A key goes to search::FieldOfKey first;
 * I, J and Z count only when that names no field. Accepted keys rewrite just the values, while the
 * image is drawn again after the blanker or the help.
 */
#include "views/search_form.h"

#include <array>
#include <cctype>
#include <string>

#include "screen/field_editor.h"
#include "screen/images.h"
#include "screen/keys.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using search::Field;

constexpr uint8_t kValueAttr = screen::Attr(14, 1);

struct FieldRow {
  Field field;
  FormPlace place;
};
constexpr std::array<FieldRow, 9> kPlaces = {{
    {Field::MainType, {4, 20, 4}},
    {Field::MinorType, {5, 20, 7}},
    {Field::Subtype, {6, 20, 7}},
    {Field::From, {7, 20, 11}},
    {Field::To, {8, 20, 11}},
    {Field::Age, {4, 67, 5}},
    {Field::Size, {5, 67, 7}},
    {Field::Method, {6, 67, 5}},
    {Field::Text, {11, 5, 72}},
}};
constexpr FormPlace kIncludeDeleted{7, 67, 1};
constexpr FormPlace kMatchOnAll{8, 67, 1};

std::string Range(int from, int to) {
  std::string out;
  // The counter is an int so that a range ending at 255 ends; an 8-bit counter would wrap to 0 and
  // loop on.
  for (int c = from; c <= to; ++c) out += static_cast<char>(c);
  return out;
}

// The characters the field editor takes for a field.
std::string AllowedFor(Field field) {
  switch (field) {
    case Field::Subtype:
      return Range('A', 'Z') + Range('0', '9') + "~`!@#$%^&()_-{}[];',\"" + Range(128, 255);
    case Field::From:
    case Field::To:
      return "@0123456789";
    case Field::Text:
      return Range(32, 255);
    default:
      return "<=>0123456789";
  }
}

// Blanks the whole field first, so a shorter value leaves no tail of a longer one; text beyond the
// width is cut.
void Put(screen::Screen& s, FormPlace p, const std::string& value) {
  s.Fill(p.row, p.col, p.width, ' ', kValueAttr);
  s.PutText(p.row, p.col, value.substr(0, static_cast<size_t>(p.width)), kValueAttr);
}

void DrawForm(screen::Ui& ui, common::ViewerState& state, const search::SearchForm& form) {
  screen::DrawImage(ui.screen(), state, screen::ImageId::kSearchForm, 1, 1);
  state.mainScreenShown = false;
  ShowSearchForm(ui.screen(), form);
}

void EditField(screen::Ui& ui, search::SearchForm& form, Field field) {
  const FormPlace p = PlaceOf(field);
  const std::string typed =
      screen::Build(ui, p.row, p.col, p.width, AllowedFor(field), search::FieldText(form, field));
  search::ApplyField(form, field, typed);
}

}  // namespace

FormPlace PlaceOf(Field field) {
  for (const FieldRow& r : kPlaces)
    if (r.field == field) return r.place;
  // A field without a row in kPlaces gets the last entry's place, which is that of Text.
  return kPlaces.back().place;
}

void ShowSearchForm(screen::Screen& s, const search::SearchForm& form) {
  for (const FieldRow& r : kPlaces) Put(s, r.place, search::FieldText(form, r.field));
  Put(s, kIncludeDeleted, form.includeDeleted == search::kSet ? "Y" : "N");
  Put(s, kMatchOnAll, form.matchOnAll == search::kSet ? "Y" : "N");
}

void SetSearch(screen::Ui& ui, common::ViewerState& state, search::SearchForm& form,
               ViewHost& host) {
  DrawForm(ui, state, form);
  for (;;) {
    std::string key = ui.GetKey(ui.settings().BLANK_TIME, false);
    if (key.empty()) {
      if (ui.settings().BLANK_TIME > 0) {
        host.Blanker();
        DrawForm(ui, state, form);
      }
      continue;
    }
    // ESC only leaves: each change went into the form when it was made, and stays.
    if (key == k::kEsc) return;
    if (key == "?" || key == k::kF1) {
      host.Help("SF");
      DrawForm(ui, state, form);
      continue;
    }
    // Key strings of more than one byte become 0, which matches none of the letters below. The
    // unsigned cast keeps toupper defined for characters above 127.
    const char c =
        key.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) : 0;
    if (const auto field = search::FieldOfKey(c)) {
      EditField(ui, form, *field);
    } else if (c == 'I') {
      form.includeDeleted = form.includeDeleted == search::kSet ? 0 : search::kSet;
    } else if (c == 'J') {
      form.matchOnAll = form.matchOnAll == search::kSet ? 0 : search::kSet;
    } else if (c == 'Z') {
      search::ClearForm(form);
    } else {
      ui.LoTone();
      // Nothing changed, so the repaint below is skipped.
      continue;
    }
    ShowSearchForm(ui.screen(), form);
  }
}

}  // namespace torva::views
