/*
 * torva-pkt contacts: a network's contact.net as WWIV 5's network programs keep it, one
 * line per node this system called or was called by, with the packet waiting for the
 * node (s<N>.net) beside it.  The network is the board's first unless --network names
 * another by number or by name.  A board that never called has no contact.net: the list
 * is then empty.  A damaged contact.net is named on standard error and read as far as
 * its whole records go.
 *
 * Exit status: 0 listed, 1 the board or the network could not be read, 2 bad usage.
 */
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "board/board.h"
#include "board/network_files.h"
#include "command_support.h"
#include "commands.h"
#include "common/cp437.h"
#include "common/text.h"
#include "network_json.h"

namespace torva::pkt {

namespace {

using json = nlohmann::ordered_json;

// The network --network names: a number from 1, or a name (case ignored).
std::optional<board::NetworkEntry> ChosenNetwork(BoardSession& s, const board::BoardConfig& config,
                                                 const std::string& wanted, int& number) {
  std::vector<board::NetworkEntry> networks;
  if (board::ReadNetworks(s.files, config, networks) != board::FindPacksOutcome::Found) {
    std::cerr << "torva-pkt: no network list in " << common::ToUtf8(config.dataDir, true) << "\n";
    return std::nullopt;
  }
  const bool digits =
      !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos;
  for (size_t i = 0; i < networks.size(); ++i) {
    const bool byNumber =
        digits && wanted.size() < 6 && std::stoi(wanted) == static_cast<int>(i + 1);
    const bool byName = common::Upper(common::CFix(networks[i].name)) == common::Upper(wanted);
    if (wanted.empty() ? i == 0 : byNumber || byName) {
      number = static_cast<int>(i + 1);
      return networks[i];
    }
  }
  std::cerr << "torva-pkt: the board has no network " << (digits ? "" : "named ") << wanted
            << " (it has " << networks.size() << ")\n";
  return std::nullopt;
}

struct Pending {
  std::string file;
  uint32_t size = 0;
};

// The packet that waits for the node: s<N>.net in the network directory.
std::optional<Pending> PendingFor(BoardSession& s, const std::string& dir, uint16_t node) {
  const std::string name = "s" + std::to_string(node) + ".net";
  if (!s.files.Exists(dir + name)) return std::nullopt;
  const std::string path = s.resolver.Resolve(dir + name);
  const size_t slash = path.rfind('/');
  return Pending{slash == std::string::npos ? name : path.substr(slash + 1),
                 s.files.FSize(dir + name)};
}

std::string Time(uint32_t seconds) {
  return board::ContactTimeText(seconds);
}

int Contacts(const ContactsRequest& req) {
  BoardSession s(req.board);
  const auto config = ReadBoardConfig(s);
  if (!config) return 1;
  int number = 0;
  const auto network = ChosenNetwork(s, *config, req.network, number);
  if (!network) return 1;
  const std::string& dir = network->directory;
  const board::NetFile<board::Contact> contacts = board::ReadContacts(s.files, dir);
  TellDamaged(board::kContactNet, contacts);
  if (req.json) {
    json out = {{"network",
                 {{"number", number}, {"name", Shown(network->name)}, {"directory", Shown(dir)}}},
                {"file", contacts.state == board::NetFileState::Missing
                             ? json(nullptr)
                             : json(std::string(board::kContactNet))},
                {"contacts", json::array()}};
    for (const board::Contact& c : contacts.records) {
      json j = ContactJson(c);
      const auto pending = PendingFor(s, dir, c.node);
      j["pending"] =
          pending ? json{{"file", pending->file}, {"size", pending->size}} : json(nullptr);
      out["contacts"].push_back(std::move(j));
    }
    std::cout << out.dump(2) << "\n";
    return 0;
  }
  std::printf("%5s %8s %5s  %-19s  %-19s %10s %10s %10s  %s\n", "Node", "Contacts", "Fails",
              "Last contact", "Last try", "Received", "Sent", "Waiting", "Pending");
  for (const board::Contact& c : contacts.records) {
    const auto pending = PendingFor(s, dir, c.node);
    const std::string waits =
        pending ? pending->file + " (" + std::to_string(pending->size) + " bytes)" : "";
    std::printf("%5u %8u %5u  %-19s  %-19s %10u %10u %10u  %s\n", c.node, c.contacts, c.failures,
                Time(c.lastContact).c_str(), Time(c.lastTry).c_str(), c.bytesReceived, c.bytesSent,
                c.bytesWaiting, waits.c_str());
  }
  return 0;
}

}  // namespace

int Run(const ContactsRequest& req) {
  return Guard([&] { return Contacts(req); });
}

}  // namespace torva::pkt
