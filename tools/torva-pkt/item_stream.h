// A packet's items as one JSON document written as it is made, one item to a line, so
// that a packet of any size prints in constant memory.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output.h"

namespace torva::pkt {

// Members of a JSON object: each key with its value already as compact JSON text.
using JsonMembers = std::vector<std::pair<std::string, std::string>>;

// Compact JSON of UTF-8 text and of a list of such texts, as the JSON library writes them.
std::string JsonText(std::string_view utf8);
std::string JsonText(const std::vector<std::string>& utf8);
// A compact JSON object of the members.
std::string JsonText(const JsonMembers& members);

// { head members, one to a line, "items": [ ...one item to a line... ], tail members }
class ItemStream {
 public:
  ItemStream(Output& out, const JsonMembers& head);
  // Starts the next item; the caller appends the object to the returned buffer.
  std::string& Next();
  void Finish(const JsonMembers& tail = {});

 private:
  Output& out_;
  bool first_ = true;
};

}  // namespace torva::pkt
