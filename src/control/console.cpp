/*
 * Console output of the start-up phase, through CPrint: line ends and tabs pass, every
 * other control byte (a network name or a path from the board's files may hold one)
 * becomes its glyph, so nothing read from the board can drive the user's terminal.
 */
#include "control/console.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <sstream>

#include "common/cp437.h"
#include "screen/text_output.h"

namespace torva::control {

namespace {

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

std::string ConsoleText(std::string_view cp437, bool utf8) {
  std::string plain;
  plain.reserve(cp437.size());
  for (size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    plain += cp437[i];
  }
  std::ostringstream out;
  screen::CPrint(out, plain, utf8);
  return out.str();
}

StdoutConsole::StdoutConsole(std::FILE* out)
    : out_(out), utf8_(LocaleIsUtf8() && !common::AsciiRequested()) {}

void StdoutConsole::Write(std::string_view cp437) {
  if (closed_) return;
  const std::string text = ConsoleText(cp437, utf8_);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void StdoutConsole::Close() {
  if (!closed_) std::fflush(out_);
  closed_ = true;
}

void MemoryConsole::Write(std::string_view cp437) {
  if (!closed_) text += ConsoleText(cp437, true);
}

}  // namespace torva::control
