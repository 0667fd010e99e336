/*
 * The output buffer and the JSON and visible-text writers over CP437.
 */
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "common/cp437.h"
#include "common/errors.h"

namespace torva::pkt {

Output::Output(int fd) : fd_(fd) {
  buffer_.reserve(kPiece + (kPiece >> 1));
  // A pipe of a piece's size lets the reader take whole pieces instead of waking for
  // every 64 KiB; where the pipe cannot grow it stays as it is.
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode) && ::fcntl(fd_, F_GETPIPE_SZ) < int{kPiece})
    ::fcntl(fd_, F_SETPIPE_SZ, int{kPiece});
}

Output::~Output() {
  try {
    Flush();
  } catch (...) {
    // Ending anyway: the command's own result stands.
  }
}

void Output::Flush() {
  const char* p = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      buffer_.clear();
      if (error == EPIPE) throw common::ProgramExit(141);  // the reader has gone: quietly
      throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(error));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  buffer_.clear();
}

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

void AppendJsonArray(std::string& out, std::span<const uint16_t> values) {
  out.push_back('[');
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out.push_back(',');
    AppendNumber(out, values[i]);
  }
  out.push_back(']');
}

namespace {

bool Plain(uint8_t b) {
  return b >= 32 && b < 127 && b != '"' && b != '\\';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view cp437) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = p;
    while (p < end && Plain(static_cast<uint8_t>(*p))) ++p;
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const auto b = static_cast<uint8_t>(*p++);
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 32) {
          const char u[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
          out.append(u, sizeof u);
        } else {
          out += common::GlyphUtf8(b);
        }
    }
  }
  out.push_back('"');
}

namespace {

// Line ends become newlines, shown as marks before them with `marked`; NUL is a blank or
// its mark; other control codes are their PC glyphs.
void AppendShown(std::string& out, std::string_view cp437, bool marked) {
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = p;
    while (p < end && static_cast<uint8_t>(*p) >= 32 && static_cast<uint8_t>(*p) < 127) ++p;
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const auto b = static_cast<uint8_t>(*p++);
    if (b == '\r' || b == '\n') {
      const bool crlf = b == '\r' && p < end && *p == '\n';
      if (crlf) ++p;
      if (marked) out += b == '\n' ? "␊" : crlf ? "␍␊" : "␍";
      out.push_back('\n');
    } else if (b == 0) {
      out += marked ? "␀" : " ";  // the NULs that end a subtype, recipient or title
    } else {
      out += common::GlyphUtf8(b);
    }
  }
}

}  // namespace

void AppendVisible(std::string& out, std::string_view cp437) {
  AppendShown(out, cp437, false);
}

void AppendMarked(std::string& out, std::string_view cp437) {
  AppendShown(out, cp437, true);
}

}  // namespace torva::pkt
