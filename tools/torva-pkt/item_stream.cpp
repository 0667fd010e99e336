/*
 * Builds one JSON document through an Output: the constructor opens the object and its items
 * array, Next puts the separator before each item, and Finish closes both, so it must be called
 * once after the last item.
 */
#include "item_stream.h"

#include <nlohmann/json.hpp>

namespace torva::pkt {

std::string JsonText(std::string_view utf8) {
  return nlohmann::json(utf8).dump();
}

std::string JsonText(const std::vector<std::string>& utf8) {
  return nlohmann::json(utf8).dump();
}

std::string JsonText(const JsonMembers& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out.push_back(',');
    out += JsonText(key);
    out.push_back(':');
    out += value;
  }
  return out + "}";
}

ItemStream::ItemStream(Output& out, const JsonMembers& head) : out_(out) {
  out_ << "{";
  for (const auto& [key, value] : head) out_ << "\n  " << JsonText(key) << ": " << value << ",";
  out_ << "\n  \"items\": [";
}

std::string& ItemStream::Next() {
  out_ << (first_ ? "\n    " : ",\n    ");
  first_ = false;
  return out_.buffer();
}

void ItemStream::Finish(const JsonMembers& tail) {
  // Without a call to Next, first_ is still true and the array closes as [].
  out_ << (first_ ? "]" : "\n  ]");
  for (const auto& [key, value] : tail) out_ << ",\n  " << JsonText(key) << ": " << value;
  out_ << "\n}\n";
}

}  // namespace torva::pkt
