/*
 * The browse loop: the packet cycle (cycle start, load, browsing) and the key loop over
 * the key table.  Keys are looked up in table order; the first row whose key matches
 * acts.  Stepping keys only move itemNumber and redraw the item (two reads each), so
 * stepping costs the same in any packet size.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/keys.h"

namespace torva::control {

class App;

// Where the loop goes after a key's action.
enum class Flow { Keys, CycleStart, Load, Leave };

using Step = screen::keys::Cursor;

// The new item number, or nothing when the key refuses (the low tone).
std::optional<int32_t> StepTo(Step step, int32_t itemNumber, int32_t itemCount);

// "1 new item arrived", "3 new items arrived".
std::string NewItemsText(int32_t count);

// "1 item was marked handled by another program", "2 items were ..."
std::string MarkedItemsText(int32_t count);

// The line count after Ctrl+V: the next non-zero entry after screenLines, wrapping.
int NextLineCount(const std::array<uint8_t, 5>& lineModes, int screenLines);

class BrowseLoop {
 public:
  explicit BrowseLoop(App& app) : app_(app) {}
  void Run();

  // The packet picker, the scan, the node list and the notices of a fresh load, then the
  // refresh step; Leave when no packet is left, CycleStart after failed network data.
  Flow Load();
  Flow CycleStart();
  // One key through the table.
  Flow Dispatch(const std::string& key);
  void Refresh();
  // Follows the loaded packet as other programs write it, at most once a second: new
  // items are indexed and counted; a packet removed, replaced or shortened is given up
  // without writing anything (Load), since its index no longer describes it.
  Flow FollowPacket();

 private:
  Flow KeyLoop();
  bool NetworkData();
  // FindPacks on screen (it ends the program when nothing is found); false when the
  // list is still empty.
  bool FindPacksAgain();
  void RecountDeleted();
  void LeadingJunk();
  void StepKey(Step step);
  void SyncPacketSize();
  bool RelistPackets(bool always);
  std::string PacketNote(int k);
  void NewItems();
  void MarkedItems();
  Flow PacketGone(const std::string& how);

  App& app_;
  double lastFollow_ = 0;  // clock time of the last FollowPacket check
  std::vector<int64_t> packetsStamp_;  // the packet table's, when it was last read
};

}  // namespace torva::control
