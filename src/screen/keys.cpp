#include "screen/keys.h"

#include <cctype>
#include <string_view>

namespace torva::screen::keys {

std::string Alt(char letter) {
  static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr int first[] = {16, 30, 44};
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (int r = 0; r < 3; ++r) {
    const auto at = rows[r].find(up);
    if (at != std::string_view::npos) return Ext(first[r] + static_cast<int>(at));
  }
  return {};
}

}  // namespace torva::screen::keys
