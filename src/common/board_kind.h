/*
 * The kind of board: laid out by DOS WWIV (CONFIG.DAT, local dates, the original validity
 * rules and node flags) or by WWIV 5 (config.json, UTC dates, net updates of method 0,
 * texts of any length, WWIV 5's node flags).  Start-up decides it once for the run.
 */
#pragma once

namespace torva::common {

enum class BoardKind { Dos, Wwiv5 };

}  // namespace torva::common
