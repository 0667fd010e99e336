/*
 * Text helpers.  NoColor's rule is "remove a code, then search again from the start";
 * a removal can only complete a new code with the bytes just before it, so the scan
 * resumes a code's width back instead of at the start, which gives the same result in
 * linear time.
 */
#include "common/text.h"

#include <algorithm>
#include <cctype>

namespace torva::common {
namespace {

constexpr char kHeart = 3;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

void DropTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

void RemoveHeartCodes(std::string& s) {
  size_t i = 0;
  while ((i = s.find(kHeart, i)) != std::string::npos) {
    if (i + 1 < s.size() && IsDigit(s[i + 1])) {
      s.erase(i, 2);
      i = i > 0 ? i - 1 : 0;
    } else {
      ++i;
    }
  }
}

// The two characters after a bar (fewer at the end), compared as texts.
bool IsPipeCode(std::string_view code) {
  return (code >= "00" && code <= "23") || (code >= "B0" && code <= "B7");
}

void RemovePipeCodes(std::string& s) {
  size_t i = 0;
  while ((i = s.find('|', i)) != std::string::npos) {
    const std::string_view code = std::string_view(s).substr(i + 1, 2);
    if (IsPipeCode(code)) {
      const size_t width = 1 + code.size();
      s.erase(i, width);
      i = i >= 2 ? i - 2 : 0;
    } else {
      ++i;
    }
  }
}

std::string_view TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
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

std::string NoColor(std::string_view line) {
  std::string out(line);
  RemoveHeartCodes(out);
  RemovePipeCodes(out);
  return out;
}

std::string NoTabs(std::string_view line) {
  std::string out(line);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

bool IsNum(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  if (t.empty()) return false;
  const bool onlyDigitsAndDots =
      std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c) || c == '.'; });
  return onlyDigitsAndDots && std::count(t.begin(), t.end(), '.') <= 1;
}

std::string FAdjust(std::string_view name) {
  const size_t slash = name.rfind('\\');
  if (slash == std::string_view::npos) return AdjustBaseName(name);
  return std::string(name.substr(0, slash + 1)) + AdjustBaseName(name.substr(slash + 1));
}

}  // namespace torva::common
