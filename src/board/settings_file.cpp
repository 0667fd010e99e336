/*
 * Reading and writing the settings file.  Lines are cleaned (tabs to blanks, comment
 * cut at the first ";", blanks trimmed) before anything looks at them; the section line
 * is also searched without colour codes.  The keys live in tables: the number rules
 * (how many leading characters count, the range), the switches, and the written order.
 * Nothing in a settings file, however damaged, can do more than fail a rule.
 * Writing never leaves a half-written TORVA.INI: the new file replaces the old by rename.
 */
#include "board/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"
#include "files/safe_replace.h"

namespace torva::board {

namespace {

using common::Trim;
using common::Upper;
using PS = common::ProgramSettings;

struct NumberRule {
  const char* key;
  int PS::*field;
  size_t chars;  // leading characters of the value that count
  int min, max;
};

constexpr NumberRule kNumbers[] = {
    {"BLANK_TIME", &PS::BLANK_TIME, 3, 0, 32767},
    {"CBAR_BACK", &PS::CBAR_BACK, 1, 0, 7},
    {"CBAR_FORE", &PS::CBAR_FORE, 2, 0, 15},
    {"MAX_RETRY", &PS::MAX_RETRY, 3, 1, 32767},
};

struct SwitchRule {
  const char* key;
  bool PS::*field;
};

constexpr SwitchRule kSwitches[] = {
    {"DROP_BAD_NODE", &PS::DROP_BAD_NODE},
    {"OPT_LINES", &PS::OPT_LINES},
    {"PAUSE", &PS::PAUSE},
    {"SCR_MAX_REZ", &PS::SCR_MAX_REZ},
    {"SOUND", &PS::SOUND},
    {"STICKY_LIST", &PS::STICKY_LIST},
};

constexpr const char* kYesWords[] = {"Y", "YES", "1", "ON", "TRUE"};
constexpr const char* kNoWords[] = {"N", "NO", "0", "OFF", "FALSE"};
constexpr const char* kVidModes[] = {"25", "30", "43", "50", "60"};

// Tabs to blanks, the comment cut off, blanks trimmed.
std::string CleanLine(std::string_view raw) {
  std::string line = common::NoTabs(raw);
  if (const size_t semi = line.find(';'); semi != std::string::npos) line.erase(semi);
  return std::string(Trim(line));
}

// The whole number of a text that passed IsNum; parsed by hand so that the locale's
// decimal point cannot change it, and bounded so that no conversion overflows.
long WholeNumber(std::string_view text) {
  text = Trim(text);
  double value = 0, scale = 0;
  for (const char c : text) {
    if (c == '.') {
      scale = 1;
    } else if (scale == 0) {
      value = std::min(value * 10 + (c - '0'), 1e9);
    } else {
      scale /= 10;
      value += (c - '0') * scale;
    }
  }
  return std::lround(value);
}

// A numeric text in min..max, or false.
bool NumberIn(std::string_view text, long min, long max, long& out) {
  if (!common::IsNum(text)) return false;
  out = WholeNumber(text);
  return out >= min && out <= max;
}

bool IsOneOf(std::string_view word, const auto& words) {
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

// The text between "[" at `open` and the first "]" after at least one more character.
bool Bracketed(std::string_view key, size_t open, std::string_view& inside) {
  const size_t close = key.find(']', open + 2);
  if (close == std::string_view::npos) return false;
  inside = Trim(key.substr(open + 1, close - open - 1));
  return true;
}

void ApplyColor(std::string_view key, std::string_view value, PS& s) {
  std::string_view inside;
  if (!Bracketed(key, 5, inside) || inside.empty()) return;
  long index = 0, attr = 0;
  if (NumberIn(inside.substr(0, 1), 0, 9, index) && NumberIn(value.substr(0, 3), 0, 255, attr))
    s.COLOR[static_cast<size_t>(index)] = static_cast<uint8_t>(attr);
}

void ApplyPalette(std::string_view key, std::string_view value, PS& s) {
  std::string_view inside;
  long index = 0;
  if (!Bracketed(key, 7, inside) || !NumberIn(inside, 0, 15, index)) return;
  const size_t first = value.find(',');
  if (first == std::string_view::npos || first < 1) return;
  const size_t second = value.find(',', first + 1);
  if (second == std::string_view::npos || second < first + 2 || second + 1 >= value.size()) return;
  long r = 0, g = 0, b = 0;
  if (NumberIn(value.substr(0, first), 0, 63, r) &&
      NumberIn(value.substr(first + 1, second - first - 1), 0, 63, g) &&
      NumberIn(value.substr(second + 1), 0, 63, b))
    s.PALETTE[static_cast<size_t>(index)] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                             static_cast<uint8_t>(b)};
}

// Applies the section's lines up to the next "[" line; the first line is the section's.
void ApplySection(files::FileAccess& files, int number, bool ignore, PS& s) {
  for (std::string raw; files.ReadLine(number, raw);) {
    const std::string line = CleanLine(raw);
    if (!line.empty() && line.front() == '[') return;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq < 1 || ignore) continue;
    ApplyIniSetting(Upper(Trim(std::string_view(line).substr(0, eq))),
                    Trim(std::string_view(line).substr(eq + 1)), s);
  }
}

// Searches for the section line and reads the section; false when there is none.
bool ReadSection(files::FileAccess& files, int number, bool ignore, PS& s) {
  for (std::string raw; files.ReadLine(number, raw);) {
    if (Upper(CleanLine(common::NoColor(raw))).starts_with("[TORVA]")) {
      ApplySection(files, number, ignore, s);
      return true;
    }
  }
  return false;
}

void ConsoleLine(common::UserIo& io, std::string_view text) {
  io.ConsoleWrite(common::Cp("■ ") + std::string(text) + "\r\n");
}

std::string Line(std::string_view key, std::string_view value) {
  std::string out = "    " + std::string(key);
  out.resize(std::max<size_t>(out.size(), 18), ' ');
  return out + "=" + std::string(value) + "\r\n";
}

std::string Number(int value) {
  return " " + std::to_string(value) + " ";
}
std::string Switch(bool on) {
  return on ? " ON" : " OFF";
}

constexpr std::string_view kIniTempPrefix = "____TEMP-";
constexpr std::string_view kIniTempSuffix = ".INI";

void PressAnyKey(common::UserIo& io, std::string_view text) {
  io.Message(1, text, true);
  io.Message(2, "Press any key...", true);
  io.WaitForKey(15);
}

}  // namespace

void ApplyIniSetting(std::string_view key, std::string_view value, common::ProgramSettings& s) {
  for (const auto& rule : kNumbers) {
    long n = 0;
    if (key == rule.key && NumberIn(value.substr(0, rule.chars), rule.min, rule.max, n))
      s.*rule.field = static_cast<int>(n);
  }
  for (const auto& rule : kSwitches) {
    if (key != rule.key) continue;
    const std::string word = Upper(value);
    if (IsOneOf(word, kYesWords)) s.*rule.field = true;
    if (IsOneOf(word, kNoWords)) s.*rule.field = false;
  }
  if (key == "OPT_VAL")
    s.OPT_VAL = value.size() == 1 && value[0] >= '0' && value[0] <= '9' ? value[0] - '0' : 0;
  if (key == "VID_DEFAULT" && IsOneOf(value, kVidModes))
    s.VID_DEFAULT = static_cast<int>(WholeNumber(value));
  if (key == "BOARD_KIND")
    if (const auto kind = common::ParseBoardKindSetting(value)) s.BOARD_KIND = *kind;
  if (key.starts_with("COLOR[")) ApplyColor(key, value, s);
  if (key.starts_with("PALETTE[")) ApplyPalette(key, value, s);
}

void ReadIni(std::string_view fileName, std::string_view commandLine,
             common::ProgramSettings& settings, const IniFiles& where) {
  std::string file(fileName);
  const bool ignore = Upper(commandLine).find("/NOINI") != std::string::npos;
  for (;;) {
    if (!where.files.Exists(file)) file = "WWIV.INI";
    const int number = where.files.NextFree();
    if (!where.files.OpenRead(number, file, where.bufferSize)) return;
    ConsoleLine(where.io, "Reading " + file);
    bool found = false;
    try {
      found = ReadSection(where.files, number, ignore, settings);
    } catch (const common::RunError& e) {
      where.files.FClose(number);
      where.io.ReportError(e.number(), "ReadIni");
      return;
    }
    where.files.FClose(number);
    if (found) return;
    ConsoleLine(where.io, "[TORVA] block not found in " + file + "!");
    if (file != "TORVA.INI") return;
    file = "WWIV.INI";
  }
}

std::string IniText(const common::ProgramSettings& s, int screenLines) {
  std::string out = "[TORVA]\r\n";
  out += Line("BLANK_TIME", Number(s.BLANK_TIME));
  out += Line("BOARD_KIND", " " + std::string(common::BoardKindSettingName(s.BOARD_KIND)));
  out += Line("CBAR_BACK", Number(s.CBAR_BACK));
  out += Line("CBAR_FORE", Number(s.CBAR_FORE));
  for (size_t n = 0; n < s.COLOR.size(); ++n)
    out += Line("COLOR[" + std::to_string(n) + "]", Number(s.COLOR[n]));
  out += Line("DROP_BAD_NODE", Switch(s.DROP_BAD_NODE));
  out += Line("MAX_RETRY", Number(s.MAX_RETRY));
  out += Line("OPT_LINES", Switch(s.OPT_LINES));
  out += Line("OPT_VAL", Number(s.OPT_VAL));
  for (size_t n = 0; n < s.PALETTE.size(); ++n) {
    const auto& p = s.PALETTE[n];
    out += Line(
        "PALETTE[" + std::to_string(n) + "]",
        " " + std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue));
  }
  out += Line("PAUSE", Switch(s.PAUSE));
  out += Line("SCR_MAX_REZ", Switch(s.SCR_MAX_REZ));
  out += Line("SOUND", Switch(s.SOUND));
  out += Line("STICKY_LIST", Switch(s.STICKY_LIST));
  out += Line("VID_DEFAULT", Number(screenLines));
  return out;
}

bool WriteIni(const common::ProgramSettings& settings, int screenLines, const IniFiles& where) {
  // The new file is written beside the old one and renamed over it once it is on disk,
  // so a full disk or a crash midway leaves the old settings in place.  A link named
  // TORVA.INI is not followed: anyone who may write the board directory could aim it at
  // a file only this account may write.
  auto& files = where.files;
  const std::string target = files.resolver().Resolve("TORVA.INI");
  struct stat old {};
  const bool exists = !target.empty() && ::lstat(target.c_str(), &old) == 0;
  if (exists && S_ISLNK(old.st_mode)) {
    PressAnyKey(where.io, "Error: TORVA.INI is a symbolic link, not followed: nothing written!");
    return false;
  }
  files::SafeReplace work;
  const int number = files.NextFree();
  if (target.empty() || (exists && !S_ISREG(old.st_mode))) {
    PressAnyKey(where.io, "Error: Unable to open TORVA.INI!");
    return false;
  }
  if (!work.Begin(target, kIniTempPrefix, kIniTempSuffix)) {
    // Where it could not write, in the system's words, as a full path.
    const std::string cause = std::strerror(errno);
    std::error_code ec;
    std::string dir =
        std::filesystem::absolute(target, ec).lexically_normal().parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    // Two lines: a board's path is long.
    where.io.Message(1, "Error: Unable to write TORVA.INI in " + dir, true);
    where.io.Message(2, "[" + cause + "]  Press any key...", true);
    where.io.WaitForKey(15);
    return false;
  }
  if (!files.Adopt(number, work.fd(), work.path())) {
    PressAnyKey(where.io, "Error: Unable to open TORVA.INI!");
    return false;
  }
  work.TakePlaceOf(exists ? &old : nullptr);
  try {
    files.WriteText(number, IniText(settings, screenLines));
    files.Sync(number);  // a full disk shows here, not at the rename
  } catch (const common::RunError& e) {
    files.FClose(number);
    work.Discard();  // before the pause, which the user may answer by ending the run
    if (e.number() == 61)
      PressAnyKey(where.io, "Error: Disk is full!  Can't write TORVA.INI!");
    else
      where.io.ReportError(e.number(), "WriteIni");
    return false;
  }
  files.FClose(number);
  try {
    work.Commit();
  } catch (const common::RunError&) {
    PressAnyKey(where.io, "Error: Unable to open TORVA.INI!");
    return false;
  }
  where.io.Message(1, "TORVA.INI written.  Press any key...", true);
  where.io.Message(2, "", false);
  where.io.WaitForKey(5);
  return true;
}

}  // namespace torva::board
