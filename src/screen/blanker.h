/*
 * Notices: the two shared screen services of the waits.  Blanker blacks the screen
 * after the idle limit and keeps a small box moving to a random place every 5 seconds
 * until a key comes (the key is used up; the caller repaints).  Disabled shows one of
 * the four short notices in the middle of a 25-row screen for 15 seconds or until a
 * key, then puts back exactly the cells that were under it.
 *
 * Positions come from a std::mt19937 seeded once with the seed given to the
 * constructor (the program passes a random device's value; tests a fixed one).  The
 * box is always fully on the screen: its rows and columns are drawn from ranges that
 * leave its 55 × 13 cells inside the rows in effect.
 */
#pragma once

#include <cstdint>
#include <random>

#include "common/viewer_state.h"
#include "screen/images.h"
#include "screen/ui.h"

namespace torva::screen {

class Notices {
 public:
  Notices(Ui& ui, common::ViewerState& viewer, uint32_t seed, ConsoleOut console = {});

  void Blanker();
  // Any other image than the four notices: returns at once, without a tone.
  void Disabled(ImageId notice, bool clock);

  // Where the box was drawn last (row, column), for tests and the curious.
  int boxRow() const { return boxRow_; }
  int boxCol() const { return boxCol_; }

  static constexpr int kMoveSeconds = 5;

 private:
  int BlankerRows() const;
  int Random(int low, int high);
  bool WaitOnBox();

  Ui& ui_;
  common::ViewerState& viewer_;
  ConsoleOut console_;
  std::mt19937 random_;
  int boxRow_ = 0, boxCol_ = 0;
};

// True for the four notice images.
bool IsNotice(ImageId id);

}  // namespace torva::screen
