/*
 * Turns a decoded record into one line of JSON: RecordJsonText visits the variant, the Json
 * overload for the type it holds builds the object, and dump writes it without indentation. Keys
 * come out in the order written here, since ordered_json keeps insertion order.
 */
#include "record_json.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <variant>

#include "common/cp437.h"

namespace torva::pkt {

namespace {

// Text fields must pass through here: dump throws on a string that is not valid UTF-8, which raw
// CP437 bytes above 127 can easily produce.
std::string Utf8(std::string_view cp437) {
  return common::ToUtf8(cp437, false);
}

std::string Hex8(uint32_t v) {
  // Room for eight digits and the closing NUL; 0x1A2B gives "00001A2B".
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

nlohmann::ordered_json Json(const items::FlinkRecord& r) {
  return {{"kind", "FLINK"},
          {"originNode", r.originNode},
          {"fromNode", r.fromNode},
          {"blockNumber", r.blockNumber},
          {"blockCount", r.blockCount},
          {"fromNetwork", Utf8(r.fromNet)},
          {"originNetwork", Utf8(r.originNet)}};
}

nlohmann::ordered_json Json(const items::LinkerRecord& r) {
  return {{"kind", "LINKER"},
          {"network", Utf8(r.network)},
          {"fileName", Utf8(r.fileName)},
          {"description", Utf8(r.description)},
          {"blockNumber", r.blockNumber},
          {"blockCount", r.blockCount}};
}

nlohmann::ordered_json Json(const items::PackScanRecord& r) {
  return {{"kind", "PACKSCAN"},
          {"fileName", Utf8(r.fileName)},
          {"size", r.size},
          {"date", r.date},
          {"description", Utf8(r.description)},
          {"crc32", Hex8(r.crc)},
          {"mainType", r.mainType},
          {"minorType", r.minorType},
          {"blockNumber", r.blockNumber},
          {"blockCount", r.blockCount},
          {"remark", Utf8(r.remark)},
          {"toNetwork", Utf8(r.destNet)},
          {"toNode", r.destNode},
          {"toUser", r.destUser},
          {"fromNetwork", Utf8(r.sourceNet)},
          {"fromNode", r.sourceNode},
          {"fromUser", r.sourceUser}};
}

}  // namespace

std::string RecordJsonText(const items::ExtRecord& record) {
  // This compiles only if each alternative of the variant has a fitting Json overload with the
  // same return type, so a new record type needs one above.
  return std::visit([](const auto& r) { return Json(r); }, record).dump();
}

}  // namespace torva::pkt
