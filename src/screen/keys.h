// Key texts: one character, or character 0 followed by the PC extended key code.
#pragma once

#include <optional>
#include <string>

namespace torva::screen::keys {

inline std::string Ext(int code) {
  return std::string{'\0', static_cast<char>(code)};
}
inline bool IsExt(const std::string& k, int code) {
  return k.size() == 2 && k[0] == '\0' && static_cast<unsigned char>(k[1]) == code;
}

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kCtrlBreak = Ext(0);
inline const std::string kF1 = Ext(59);
inline const std::string kF2 = Ext(60);
inline const std::string kF10 = Ext(68);
inline const std::string kHome = Ext(71);
inline const std::string kUp = Ext(72);
inline const std::string kPgUp = Ext(73);
inline const std::string kLeft = Ext(75);
inline const std::string kRight = Ext(77);
inline const std::string kEnd = Ext(79);
inline const std::string kDown = Ext(80);
inline const std::string kPgDn = Ext(81);
inline const std::string kCtrlF5 = Ext(98);
inline const std::string kCtrlLeft = Ext(115);
inline const std::string kCtrlRight = Ext(116);
inline std::string Ctrl(char letter) {
  return std::string(1, static_cast<char>(letter & 31));
}
// ALT+letter for A..Z, by the PC scan codes.
std::string Alt(char letter);

// Events that are no PC keys, in codes no keyboard sends.  The window changed its size:
// the screen may have to be laid out again.
inline const std::string kResize = Ext(0xF0);
inline const std::string kWheelUp = Ext(0xF1);
inline const std::string kWheelDown = Ext(0xF2);

// A mouse click: the extended code, then the row and the column (1-based, at most 255).
struct Click {
  int row = 0, col = 0;
  bool doubled = false;  // the second click on the same cell within a short time
  friend bool operator==(const Click&, const Click&) = default;
};
std::string ClickKey(const Click& click);
std::optional<Click> ClickOf(const std::string& key);
// A click or the wheel.
bool IsMouse(const std::string& key);

// The cursor keys, by their extended codes or as the keypad digits they are without NumLock
// (1 End, 2 Down, 3 PgDn, 4 Left, 6 Right, 7 Home, 8 Up, 9 PgUp): one mapping for every screen.
enum class Cursor { End, Down, PgDn, Left, Right, Home, Up, PgUp };
std::optional<Cursor> CursorOf(const std::string& key);
// Up, Down, Home, End, PgUp and PgDn: the moves of a list.
inline bool IsVertical(Cursor c) {
  return c != Cursor::Left && c != Cursor::Right;
}
// A cursor key, or the mouse wheel as Up and Down (the bar of a list follows the wheel).
std::optional<Cursor> CursorOrWheel(const std::string& key);

}  // namespace torva::screen::keys
