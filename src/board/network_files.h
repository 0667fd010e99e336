/*
 * The network's own files beside its packets, as WWIV 5's network programs leave them
 * in the network directory: contact.net (one 34-byte record per node this system called
 * or was called by), callout.net (the nodes this system calls, and how), binkp.net
 * (where it calls them) and the subscriber lists n<SUBTYPE>.net of the subs it hosts.
 *
 * A missing file is no error (a board that never called has none); a damaged one is read
 * as far as it makes sense and says so in `problem`.  callout.net holds the session
 * passwords: they are passed over while reading and never kept, so nothing built from
 * these records can show one.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_access.h"

namespace torva::board {

inline constexpr size_t kContactRecordSize = 34;
inline constexpr std::string_view kContactNet = "contact.net";
inline constexpr std::string_view kCalloutNet = "callout.net";
inline constexpr std::string_view kBinkpNet = "binkp.net";

// One contact.net record; times are UTC seconds since 1970, 0 for never.
struct Contact {
  uint16_t node = 0;
  uint16_t contacts = 0;
  uint16_t failures = 0;  // failed calls in a row
  uint32_t firstContact = 0, lastContact = 0, lastContactSent = 0, lastTry = 0;
  uint32_t bytesReceived = 0, bytesSent = 0, bytesWaiting = 0;
};

// One callout.net line as WWIV reads it, without its password.
struct Callout {
  uint16_t node = 0;
  bool neverCall = false;                  // +
  bool hidePending = false;                // =
  std::optional<int> minutes;              // /M, as WWIV uses it: at least 10
  std::optional<int> firstHour, lastHour;  // (H and )H
  std::optional<int> minKilobytes;         // |K
  bool hasPassword = false;                // "..." (the password itself is never kept)
  std::string other;                       // option characters WWIV does not use today
};

struct BinkpHost {
  uint16_t node = 0;
  std::string host;  // host:port as written
};

enum class NetFileState { Missing, Read, Damaged };

template <typename T>
struct NetFile {
  NetFileState state = NetFileState::Missing;
  std::vector<T> records;
  std::string problem;  // with Damaged: what is wrong, for one line naming the file
};

std::vector<Contact> ParseContacts(std::span<const uint8_t> bytes);
// A line not starting with "@" and a number is none (nothing).
std::optional<Callout> ParseCalloutLine(std::string_view line);
std::optional<BinkpHost> ParseBinkpLine(std::string_view line);

// From the network directory (ending in its separator, or empty).
NetFile<Contact> ReadContacts(files::FileAccess& files, std::string_view networkDir);
NetFile<Callout> ReadCallouts(files::FileAccess& files, std::string_view networkDir);
NetFile<BinkpHost> ReadBinkp(files::FileAccess& files, std::string_view networkDir);
// n<SUBTYPE>.net: the systems a hosted sub's posts go to; Missing when this system does
// not host the sub.
std::string SubscriberFileName(std::string_view subtype);
NetFile<uint16_t> ReadSubscribers(files::FileAccess& files, std::string_view networkDir,
                                  std::string_view subtype);

template <typename T>
const T* ForNode(const NetFile<T>& file, uint16_t node) {
  for (const T& r : file.records)
    if (r.node == node) return &r;
  return nullptr;
}

// "contact.net is damaged: 70 bytes are no whole number of 34-byte records"
std::string DamagedText(std::string_view file, const std::string& problem);
// A contact time as the screens show it: "never", or the UTC date and time
// "2027-01-05 05:07 UTC".
std::string ContactTimeText(uint32_t seconds);

}  // namespace torva::board
