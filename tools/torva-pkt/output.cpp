/*
 * The output buffer and the JSON and visible-text writers over CP437.
 */
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "common/cp437.h"
#include "common/errors.h"
#include "progress.h"

namespace torva::pkt {

Output::Output(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {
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
  if (terminal_ && !buffer_.empty()) progress::Clear();  // the text starts its own line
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

constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

// Whether all eight bytes are printable ASCII (32..126): a byte below 32 borrows into
// its high bit, 127 carries into it, and the others have it already.  The first bad
// byte is always caught; what it does to the bytes above it does not matter.
bool PrintableWord(uint64_t x) {
  return (((x - 0x20 * kOnes) | (x + kOnes) | x) & kHigh) == 0;
}

// Whether any byte is `c`.
bool HasByte(uint64_t x, uint8_t c) {
  const uint64_t y = x ^ (c * kOnes);
  return ((y - kOnes) & ~y & kHigh) != 0;
}

uint64_t Load(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The end of the run of printable ASCII from p (for JSON also without '"' and '\\'),
// eight bytes at a time while it lasts.
template <bool kJson>
const char* PlainRun(const char* p, const char* end) {
#if defined(__SSE2__)
  // Sixteen at a time: as signed bytes the printable ones are those above 31 and below 127.
  const __m128i low = _mm_set1_epi8(31), high = _mm_set1_epi8(127);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i good = _mm_and_si128(_mm_cmpgt_epi8(v, low), _mm_cmplt_epi8(v, high));
    if (kJson)
      good = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                              good);
    const int mask = _mm_movemask_epi8(good);
    if (mask != 0xFFFF) return p + __builtin_ctz(~mask);
    p += 16;
  }
#endif
  while (end - p >= 8) {
    const uint64_t x = Load(p);
    if (!PrintableWord(x) || (kJson && (HasByte(x, '"') || HasByte(x, '\\')))) break;
    p += 8;
  }
  for (; p < end; ++p) {
    const auto b = static_cast<uint8_t>(*p);
    if (b < 32 || b >= 127 || (kJson && (b == '"' || b == '\\'))) break;
  }
  return p;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view cp437) {
  out.push_back('"');
  AppendJsonChars(out, cp437);
  out.push_back('"');
}

void AppendJsonChars(std::string& out, std::string_view cp437) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = p;
    p = PlainRun<true>(p, end);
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
}

namespace {

// Line ends become newlines, shown as marks before them with `marked`; NUL is a blank or
// its mark; other control codes are their PC glyphs.
void AppendShown(std::string& out, std::string_view cp437, bool marked) {
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = p;
    p = PlainRun<false>(p, end);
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
