/*
 * Console output of the start-up phase.  Control codes stay control codes (no glyphs),
 * since the host terminal interprets them as line ends.
 */
#include "control/console.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "common/cp437.h"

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
  if (utf8) return common::ToUtf8(plain, false);
  for (char& c : plain)
    if (static_cast<unsigned char>(c) > 127) c = '?';
  return plain;
}

StdoutConsole::StdoutConsole(std::FILE* out) : out_(out), utf8_(LocaleIsUtf8()) {}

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
