// The decoded records of FLINK, LINKER and PACKSCAN items as JSON, for `show --json`.
#pragma once

#include <string>

#include "items/ext_records.h"

namespace torva::pkt {

// A compact JSON object of named fields; texts as UTF-8.  "kind" is FLINK, LINKER or
// PACKSCAN.
std::string RecordJsonText(const items::ExtRecord& record);

}  // namespace torva::pkt
