#include "screen/key_menu.h"

#include <algorithm>
#include <cctype>

#include "common/cp437.h"
#include "screen/keys.h"

namespace torva::screen {

namespace {

namespace k = keys;

constexpr int kTop = 2;       // the frame's first row
constexpr int kFirstRow = 5;  // the first entry's row
constexpr int kRowsPerColumn = 14;
constexpr int kLeft = 3;  // the frame's first column
constexpr int kColumnWidth = 36;
constexpr int kWidth = 2 * kColumnWidth + 3;
constexpr uint8_t kFrame = Attr(14, 1);
constexpr uint8_t kText = Attr(15, 1);
constexpr uint8_t kLetter = Attr(11, 1);

int ColumnOf(int i) {
  return i / kRowsPerColumn;
}

int RowOf(int i) {
  return kFirstRow + i % kRowsPerColumn;
}

std::string Field(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class Menu {
 public:
  Menu(Ui& ui, const std::vector<MenuEntry>& entries, const MenuOptions& options)
      : ui_(ui),
        entries_(entries),
        options_(options),
        columns_(Count() > kRowsPerColumn ? 2 : 1),
        rows_(std::min(Count(), kRowsPerColumn)),
        width_(columns_ == 2 ? kWidth : kColumnWidth + 2),
        left_(columns_ == 2 ? kLeft : (screen::kColumns - width_) / 2 + 1) {}

  std::optional<std::string> Run() {
    Draw();
    for (;;) {
      const std::string key = ui_.GetKey(ui_.settings().BLANK_TIME, true);
      if (key.empty()) {
        if (ui_.settings().BLANK_TIME <= 0) continue;
        if (options_.idle) options_.idle();
        return std::nullopt;
      }
      if (auto chosen = Handle(key)) return chosen;
      if (closed_) return std::nullopt;
      DrawEntries();
    }
  }

 private:
  std::optional<std::string> Handle(const std::string& key) {
    const auto& entries = entries_;
    if (key == k::kEsc || key == k::kF2 || key == "q" || key == "Q") {
      ui_.HiTone();
      closed_ = true;
      return std::nullopt;
    }
    if (key == k::kEnter) return entries[static_cast<size_t>(bar_)].key;
    if (const auto click = k::ClickOf(key)) {
      const int at = EntryAt(click->row, click->col);
      if (at < 0) return ui_.LoTone(), std::nullopt;
      bar_ = at;
      if (click->doubled) return entries[static_cast<size_t>(bar_)].key;
      ui_.HiTone();
      return std::nullopt;
    }
    if (const auto move = Move(key)) {
      ui_.HiTone();
      bar_ = *move;
      return std::nullopt;
    }
    for (const MenuEntry& e : entries) {
      const bool letter = key.size() == 1 && std::toupper(static_cast<unsigned char>(key[0])) ==
                                                 static_cast<unsigned char>(e.letter);
      if (letter || key == e.key) return e.key;
    }
    ui_.LoTone();
    return std::nullopt;
  }

  // The bar's place after a cursor key or the wheel: down a column, then the next.
  std::optional<int> Move(const std::string& key) const {
    const auto move = k::CursorOrWheel(key);
    if (!move) return std::nullopt;
    const int last = Count() - 1;
    const int first = ColumnOf(bar_) * kRowsPerColumn;
    switch (*move) {
      case k::Cursor::Up:
        return bar_ > 0 ? bar_ - 1 : last;
      case k::Cursor::Down:
        return bar_ < last ? bar_ + 1 : 0;
      case k::Cursor::Left:
      case k::Cursor::Right: {
        if (columns_ == 1) return bar_;
        const int other = bar_ < kRowsPerColumn ? bar_ + kRowsPerColumn : bar_ - kRowsPerColumn;
        return std::clamp(other, 0, last);
      }
      case k::Cursor::Home:
        return 0;
      case k::Cursor::End:
        return last;
      case k::Cursor::PgUp:
        return first;
      case k::Cursor::PgDn:
        return std::min(first + kRowsPerColumn - 1, last);
    }
    return std::nullopt;
  }

  int Count() const { return static_cast<int>(entries_.size()); }
  int ColOf(int i) const { return left_ + 1 + ColumnOf(i) * (kColumnWidth + 1); }

  int EntryAt(int row, int col) const {
    for (int i = 0; i < Count(); ++i)
      if (row == RowOf(i) && col >= ColOf(i) && col < ColOf(i) + kColumnWidth) return i;
    return -1;
  }

  void Draw() {
    Screen& s = ui_.screen();
    const std::string rule(static_cast<size_t>(width_ - 2), '\xCD');  // ═
    const int bottom = kFirstRow + rows_;
    s.PutText(kTop, left_, "\xD5" + rule + "\xB8", kFrame);          // ╒ ╕
    s.Put(kTop + 1, left_, 0xB3, kFrame);
    const std::string title = common::Cp("■ T O R V A   C O M M A N D S ■");
    s.Fill(kTop + 1, left_ + 1, width_ - 2, ' ', kText);
    s.PutText(kTop + 1, left_ + 1 + (width_ - 2 - static_cast<int>(title.size())) / 2, title,
              kText);
    s.Put(kTop + 1, left_ + width_ - 1, 0xB3, kFrame);
    std::string split = rule, foot = rule;
    if (columns_ == 2) {
      split[kColumnWidth] = '\xD1';  // ╤
      foot[kColumnWidth] = '\xCF';   // ╧
    }
    s.PutText(kTop + 2, left_, "\xC6" + split + "\xB5", kFrame);  // ╞ ╡
    for (int r = kFirstRow; r < bottom; ++r) {
      s.Put(r, left_, 0xB3, kFrame);
      if (columns_ == 2) s.Put(r, left_ + kColumnWidth + 1, 0xB3, kFrame);
      s.Put(r, left_ + width_ - 1, 0xB3, kFrame);
    }
    s.PutText(bottom, left_, "\xD4" + foot + "\xBE", kFrame);  // ╘ ╛
    // The shadows of the boxes below would show beside the frame.
    if (left_ + width_ < screen::kColumns)
      for (int r = kTop; r <= bottom; ++r)
        s.Put(r, left_ + width_, ' ', s.At(r, left_ + width_ + 1).attr);
    if (options_.messages) {
      ui_.Message(1, "Use cursor pad keys to select command", true);
      ui_.Message(2, "Press ENTER or the letter shown, or ESC to exit", true);
    }
    DrawEntries();
  }

  void DrawEntries() {
    Screen& s = ui_.screen();
    const uint8_t barAttr = Attr(ui_.settings().CBAR_FORE, ui_.settings().CBAR_BACK);
    for (int i = 0; i < columns_ * rows_; ++i) {
      const int row = RowOf(i), col = ColOf(i);
      if (i >= Count()) {
        s.Fill(row, col, kColumnWidth, ' ', kText);
        continue;
      }
      const MenuEntry& e = entries_[static_cast<size_t>(i)];
      const bool bar = i == bar_;
      const uint8_t attr = bar ? barAttr : kText;
      s.PutText(row, col,
                " " + std::string(1, e.letter) + "  " + Field(e.name, 7) + "  " +
                    Field(e.label, kColumnWidth - 13),
                attr);
      if (!bar) s.Put(row, col + 1, static_cast<uint8_t>(e.letter), kLetter);
    }
  }

  Ui& ui_;
  const std::vector<MenuEntry>& entries_;
  const MenuOptions& options_;
  const int columns_, rows_, width_, left_;
  int bar_ = 0;
  bool closed_ = false;
};

}  // namespace

std::optional<std::string> KeyMenu(Ui& ui, const std::vector<MenuEntry>& entries,
                                   const MenuOptions& options) {
  Screen& s = ui.screen();
  const Screen covered = s;
  std::optional<std::string> chosen = Menu(ui, entries, options).Run();
  if (s.rows() == covered.rows()) {
    for (int r = 1; r <= s.rows(); ++r)
      for (int c = 1; c <= kColumns; ++c) s.Put(r, c, covered.At(r, c).ch, covered.At(r, c).attr);
    s.MoveCursor(covered.cursorRow(), covered.cursorCol());
    s.ShowCursor(covered.cursorVisible());
    s.SetAttr(covered.attr());
  }
  return chosen;
}

bool OpensMenu(const std::string& key) {
  return key == keys::kF2 || key == ":";
}

}  // namespace torva::screen
