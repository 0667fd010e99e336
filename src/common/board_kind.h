/*
 * The kind of board: laid out by DOS WWIV (CONFIG.DAT, local dates, the original validity
 * rules and node flags) or by WWIV 5 (config.json, UTC dates, net updates of method 0,
 * texts of any length, WWIV 5's node flags).  Start-up decides it once for the run.
 */
#pragma once

#include <optional>
#include <string_view>

#include "common/text.h"

namespace torva::common {

enum class BoardKind { Dos, Wwiv5 };

// BOARD_KIND in TORVA.INI and TORVA_BOARD_KIND: AUTO finds the kind by the board's files.
enum class BoardKindSetting { Auto, Dos, Wwiv5 };

// "AUTO", "DOS" or "WWIV5" in any case, blanks around it ignored; nothing for anything else.
inline std::optional<BoardKindSetting> ParseBoardKindSetting(std::string_view text) {
  const std::string word = Upper(Trim(text));
  if (word == "AUTO") return BoardKindSetting::Auto;
  if (word == "DOS") return BoardKindSetting::Dos;
  if (word == "WWIV5") return BoardKindSetting::Wwiv5;
  return std::nullopt;
}

// The kind a setting names; nothing for AUTO, which leaves it to the board's files.
inline std::optional<BoardKind> KindNamedBy(BoardKindSetting s) {
  if (s == BoardKindSetting::Auto) return std::nullopt;
  return s == BoardKindSetting::Wwiv5 ? BoardKind::Wwiv5 : BoardKind::Dos;
}

inline std::string_view BoardKindSettingName(BoardKindSetting s) {
  switch (s) {
    case BoardKindSetting::Dos:
      return "DOS";
    case BoardKindSetting::Wwiv5:
      return "WWIV5";
    case BoardKindSetting::Auto:
      break;
  }
  return "AUTO";
}

}  // namespace torva::common
