// The network's own files (board/network_files.h) as torva-pkt's JSON, one form for
// every command that shows them: contact.net records, callout.net options (whether a
// session password is set, never the password) and binkp.net hosts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "board/network_files.h"

namespace torva::pkt {

nlohmann::ordered_json ContactJson(const board::Contact& c);
nlohmann::ordered_json CalloutJson(const board::Callout& c);

// A damaged file named once on standard error ("torva-pkt: contact.net is damaged: ...").
template <typename T>
void TellDamaged(std::string_view file, const board::NetFile<T>& read);
void TellDamagedText(std::string_view file, const std::string& problem);

template <typename T>
void TellDamaged(std::string_view file, const board::NetFile<T>& read) {
  if (read.state == board::NetFileState::Damaged) TellDamagedText(file, read.problem);
}

}  // namespace torva::pkt
