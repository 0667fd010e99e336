/*
 * Turns contact and callout records into ordered JSON objects, whose keys come out in the order
 * written here, and prints the one-line report of a damaged network file. The header's TellDamaged
 * checks the file's state first, so through it the report is reached for damaged files only.
 */
#include "network_json.h"

#include <iostream>

#include "command_support.h"
#include "progress.h"

namespace torva::pkt {

namespace {

// An unset option becomes null instead of a missing key, so it stays distinct from a set 0.
nlohmann::ordered_json Optional(const std::optional<int>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json ContactJson(const board::Contact& c) {
  return {{"node", c.node},
          {"contacts", c.contacts},
          {"failures", c.failures},
          {"firstContact", c.firstContact},
          {"lastContact", c.lastContact},
          {"lastContactSent", c.lastContactSent},
          {"lastTry", c.lastTry},
          {"bytesReceived", c.bytesReceived},
          {"bytesSent", c.bytesSent},
          {"bytesWaiting", c.bytesWaiting}};
}

nlohmann::ordered_json CalloutJson(const board::Callout& c) {
  return {{"node", c.node},
          {"neverCall", c.neverCall},
          {"hidePending", c.hidePending},
          {"minutes", Optional(c.minutes)},
          {"firstHour", Optional(c.firstHour)},
          {"lastHour", Optional(c.lastHour)},
          {"minKilobytes", Optional(c.minKilobytes)},
          {"password", c.hasPassword},
          {"other", Shown(c.other)}};
}

void TellDamagedText(std::string_view file, const std::string& problem) {
  // The progress display goes first, so the message does not run on from it.
  progress::Clear();
  std::cerr << "torva-pkt: " << board::DamagedText(file, problem) << "\n";
}

}  // namespace torva::pkt
