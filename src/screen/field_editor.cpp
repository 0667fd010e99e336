/*
 * Runs a one-line input field as a loop of key wait, text change and redraw. Build and Ask turn a
 * zero row or column into the cursor's position, then run a temporary Field inside ui.Guarded.
 * Both loops handle their own closing keys first and hand the rest to Apply, which reports whether
 * a redraw is needed. The text lives only in the Field, and callers get an upper-case copy.
 */
#include "screen/field_editor.h"

#include <algorithm>

#include "screen/keys.h"

namespace torva::screen {
namespace {

// ALT+A .. ALT+Z by their scan codes.
bool IsAlt(const std::string& key) {
  for (char c = 'A'; c <= 'Z'; ++c)
    if (key == keys::Alt(c)) return true;
  return false;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

class Field {
 public:
  // The text is cut with width_, so width_ must stay declared before text_. The initial text is
  // not checked against the allowed set.
  Field(Ui& ui, int row, int col, int width, std::string_view allowed, std::string_view initial)
      : ui_(ui),
        row_(row),
        col_(col),
        width_(std::max(0, width)),
        allowed_(UpperText(allowed)),
        text_(initial.substr(0, std::min<size_t>(initial.size(), width_))) {}

  std::string Edit() {
    Draw();
    for (;;) {
      const std::string key = ui_.GetKey(0, true);  // the clock stays current while typing
      if (key == keys::kEnter) break;
      if (Apply(key)) Draw();
    }
    ui_.HiTone();
    ui_.screen().ShowCursor(false);
    return UpperText(text_);
  }

  std::optional<std::string> Ask(std::string_view previous, std::string* passOn) {
    Draw();
    for (;;) {
      const std::string key = ui_.GetKey(0, true);
      if (key == keys::kEnter) {
        // With width 3, a previous value of "ABCD" comes back as "ABC".
        if (text_.empty()) text_ = previous.substr(0, std::min<size_t>(previous.size(), width_));
        break;
      }
      if (key == keys::kEsc || IsAlt(key)) {
        ui_.HiTone();
        ui_.screen().ShowCursor(false);
        // ESC leaves *passOn as it was, so a caller that tests it must clear it beforehand.
        if (passOn && key != keys::kEsc) *passOn = key;
        return std::nullopt;
      }
      if (key == keys::kUp) {
        text_ = previous.substr(0, std::min<size_t>(previous.size(), width_));
        Draw();
        continue;
      }
      if (Apply(key)) Draw();
    }
    ui_.HiTone();
    ui_.screen().ShowCursor(false);
    // Still empty here means that previous was empty too, or the width is 0.
    if (text_.empty()) return std::nullopt;
    return UpperText(text_);
  }

 private:
  // True when the key changed the field.
  bool Apply(const std::string& key) {
    // Reached only from Edit, since Ask closes on ESC before it calls Apply.
    if (key == keys::kEsc) {
      ui_.HiTone();
      text_.clear();
      return true;
    }
    if (key == keys::kBackspace) {
      if (text_.empty()) return false;
      text_.pop_back();
      return true;
    }
    if (key.size() != 1 || key[0] == '\0') return false;
    const char c = Upper(key[0]);
    // allowed_ was put in upper case by the constructor, so comparing the raised character ignores
    // case.
    if (allowed_.find(c) == std::string::npos) return false;
    if (static_cast<int>(text_.size()) >= width_) return false;
    text_.push_back(c);
    return true;
  }

  void Draw() {
    Screen& s = ui_.screen();
    const auto& set = ui_.settings();
    const uint8_t bar = Attr(set.CBAR_FORE, set.CBAR_BACK);
    s.Fill(row_, col_, width_, ' ', bar);
    s.PutText(row_, col_, text_, bar);
    // In a full field the cursor stands one cell past the bar: column 10 and width 3 put it at 13.
    s.MoveCursor(row_, col_ + static_cast<int>(text_.size()));
    s.ShowCursor(true);
  }

  Ui& ui_;
  int row_, col_, width_;
  std::string allowed_;
  std::string text_;
};

}  // namespace

std::string Build(Ui& ui, int row, int column, int width, std::string_view allowed,
                  std::string_view initial) {
  Screen& s = ui.screen();
  // Read once before editing, because Draw moves the cursor with each change.
  if (row == 0) row = s.cursorRow();
  if (column == 0) column = s.cursorCol();
  return ui.Guarded("Build",
                    [&] { return Field(ui, row, column, width, allowed, initial).Edit(); });
}

}  // namespace torva::screen

namespace torva::screen {

std::optional<std::string> Ask(Ui& ui, int row, int column, int width, std::string_view allowed,
                               std::string_view previous, std::string* passOn) {
  Screen& s = ui.screen();
  if (row == 0) row = s.cursorRow();
  if (column == 0) column = s.cursorCol();
  return ui.Guarded("Build", [&] {
    return Field(ui, row, column, width, allowed, "").Ask(previous, passOn);
  });
}

}  // namespace torva::screen
