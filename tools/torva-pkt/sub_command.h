// The decoded records of FLINK, LINKER and PACKSCAN items as JSON, for `show --json`.
#pragma once

#include <nlohmann/json.hpp>

#include "items/ext_records.h"

namespace torva::pkt {

// An object of named fields; texts as UTF-8.  "kind" is FLINK, LINKER or PACKSCAN.
nlohmann::ordered_json RecordJson(const items::ExtRecord& record);

}  // namespace torva::pkt
