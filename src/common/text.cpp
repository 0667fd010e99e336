/*
 * Text helpers.  NoColor's rule is "remove the first code, then search again from the
 * start"; a removal can only complete a new code with the bytes just before it, so the
 * search resumes a code's width back instead of at the start, which gives the same
 * result in linear time.  Leftmost-first matters: bar codes can overlap ("|0|12").
 * Between codes the search jumps to the next lead byte, so a line without codes costs
 * a search and nothing more.
 */
#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace torva::common {
namespace {

constexpr char kHeart = 3;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

void DropTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Removes codes that begin with `lead`, the leftmost first, as if the search started
// again from the start of the line after each removal.  s[0, w) is the part already
// searched, s[r, n) the part still to search; after a removal the last `reach` bytes of
// the searched part are searched again, since only they can begin a new code.  Each
// byte moves a bounded number of times, so the work is linear in the line's length.
template <typename CodeLength>
void RemoveCodes(std::string& s, char lead, size_t reach, CodeLength codeLength) {
  size_t w = 0, r = 0;
  while (r < s.size()) {
    if (s[r] != lead) {
      // The run up to the next lead byte stays as it is, moved down over what was removed.
      const size_t next = std::min(s.find(lead, r), s.size());
      if (w != r) std::memmove(s.data() + w, s.data() + r, next - r);
      w += next - r;
      r = next;
      continue;
    }
    const size_t length = codeLength(std::string_view(s).substr(r));
    if (length == 0) {
      s[w++] = s[r++];
      continue;
    }
    r += length;
    const size_t back = std::min(reach, w);
    w -= back;
    r -= back;
    std::copy_backward(s.begin() + static_cast<std::ptrdiff_t>(w),
                       s.begin() + static_cast<std::ptrdiff_t>(w + back),
                       s.begin() + static_cast<std::ptrdiff_t>(r + back));
  }
  s.resize(w);
}

// A byte 3 followed by a digit.
size_t HeartCodeLength(std::string_view at) {
  return at.size() >= 2 && IsDigit(at[1]) ? 2 : 0;
}

// A bar and the two characters after it (fewer at the end), compared as texts.
size_t PipeCodeLength(std::string_view at) {
  const std::string_view code = at.substr(1, 2);
  const bool inRange = (code >= "00" && code <= "23") || (code >= "B0" && code <= "B7");
  return inRange ? 1 + code.size() : 0;
}

// 8.3 form of a name without directory part.
std::string AdjustBaseName(std::string_view name) {
  const size_t firstDot = name.find('.');
  if (firstDot != std::string_view::npos) {
    const size_t secondDot = name.find('.', firstDot + 1);
    if (secondDot != std::string_view::npos) name = name.substr(0, secondDot);
    if (firstDot > 8) {
      return std::string(name.substr(0, 8)) + "." + std::string(name.substr(firstDot + 1, 3));
    }
    return std::string(name.substr(0, firstDot + 1 + 3));
  }
  if (name.size() > 8) return std::string(name.substr(0, 8)) + "." + std::string(name.substr(8, 3));
  return std::string(name);
}

}  // namespace

std::string CFix(std::string_view text) {
  std::string out(text.substr(0, text.find('\0')));
  DropTrailingBlanks(out);
  return out;
}

std::string CFix(std::span<const uint8_t> field) {
  return CFix(std::string_view(reinterpret_cast<const char*>(field.data()), field.size()));
}

int32_t IFix(int32_t value, bool toUnsigned) {
  if (toUnsigned && value < 0) return value + 65536;
  if (!toUnsigned && value > 32767) return value - 65536;
  return value;
}

void StripColor(std::string& line, bool userColours) {
  if (line.find(kHeart) != std::string::npos) RemoveCodes(line, kHeart, 1, HeartCodeLength);
  if (line.find('|') == std::string::npos) return;
  if (userColours)
    RemoveCodes(line, '|', 2, [](std::string_view at) {
      return at.size() >= 3 && at[1] == '#' && IsDigit(at[2]) ? size_t{3} : PipeCodeLength(at);
    });
  else
    RemoveCodes(line, '|', 2, PipeCodeLength);
}

std::string NoColor(std::string_view line, bool userColours) {
  std::string out(line);
  StripColor(out, userColours);
  return out;
}

std::string NoTabs(std::string_view line) {
  std::string out(line);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsNum(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty()) return false;
  const bool onlyDigitsAndDots =
      std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c) || c == '.'; });
  return onlyDigitsAndDots && std::count(t.begin(), t.end(), '.') <= 1;
}

std::string FAdjust(std::string_view name) {
  // A host path's "/" separates directories as DOS's backslash does.
  const size_t slash = name.find_last_of("\\/");
  if (slash == std::string_view::npos) return AdjustBaseName(name);
  return std::string(name.substr(0, slash + 1)) + AdjustBaseName(name.substr(slash + 1));
}

}  // namespace torva::common
