// What each torva-pkt command is asked to do, as plain values: the command line is read
// into these in one place (command_line.cpp), and the commands never see the parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torva::pkt {

// The search criteria, in the syntax of the viewer's search form (F10).
struct Criteria {
  std::optional<std::string> mainType, minorType, subtype, from, to, age, size, method, text;
  bool deleted = false, all = false;
};

struct ScanRequest {
  std::string packet;
  bool json = false, jsonLines = false, dryRun = false, yes = false;
  uint16_t node = 0;
};

struct CheckRequest {
  std::vector<std::string> packets;
};

struct DumpRequest {
  std::string packet;
  bool json = false, jsonLines = false, yes = false;
};

struct ShowRequest {
  std::string packet;
  int32_t number = 0;
  bool raw = false, json = false, yes = false;
  bool render = false;
  int optVal = 0;  // with render: the optional-line level, as OPT_VAL
};

struct RewriteRequest {
  std::string packet;
  std::vector<std::string> deletes;  // item ranges as given
  uint16_t node = 0;
  bool yes = false;
  bool deleteMatching = false;
  Criteria criteria;
};

struct SearchRequest {
  std::string packet;
  Criteria criteria;
  bool json = false, jsonLines = false, count = false, yes = false;
};

struct ExtractRequest {
  std::string packet, output, network;
  std::vector<std::string> items;  // item ranges as given
  bool header = false, optionalLines = false, colour = false, forceLf = false;
  bool append = false, force = false, utf8 = false, yes = false;
  Criteria criteria;
};

struct SubRequest {
  std::string packet;
  int32_t number = 0;
  bool json = false, yes = false;
};

struct BoardRequest {
  std::string dir = ".";
  bool json = false;
};

// `nodes`, and with a target `nodes --route N`.
struct NodesRequest {
  std::string board = ".";
  int network = 1;
  bool networkGiven = false;
  std::string file;  // a BBSDATA.NET given directly
  bool json = false;
  std::optional<uint16_t> route;
};

// `contacts`: a network's contact.net with each node's pending packet.
struct ContactsRequest {
  std::string board = ".";
  std::string network;  // a number from 1 or a name; empty: the first network
  bool json = false;
};

struct DemoBoardRequest {
  std::string dir;
  bool wwiv5 = false;
};

}  // namespace torva::pkt
