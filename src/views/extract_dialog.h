/*
 * The extraction dialog (ALT+E for the current item, CTRL+E for a range): where to write
 * (the gfiles or the network directory), the file name and its checks, append or
 * overwrite, the packet guard, the option questions, the range and the per-item
 * confirmation, then the writer of src/extract/ over the items.  Its questions stand on
 * the two message lines; the items pass through the item panel as they are written.
 *
 * The file on disk is safe at every question: nothing is written before "Proceed using
 * these settings?", and an overwrite replaces the old file only once every item is
 * written (see extract::OutputFile).
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/settings.h"
#include "common/user_io.h"
#include "common/viewer_state.h"
#include "files/file_access.h"
#include "packet/scan.h"
#include "screen/ui.h"

namespace torva::views {

// The characters a file name may be typed with.
inline constexpr const char* kFileNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ`~!@#$^&()-_[]{}'.0123456789\"";

struct ExtractContext {
  screen::Ui& ui;
  common::UserIo& io;  // the viewer's, for file access and the abort tick
  common::ViewerState& state;
  files::FileAccess& files;
  packet::LoadedPacket& packet;

  std::function<void(int32_t item)> showItem;  // the item panel
  std::function<void()> blanker;               // the blanker, then the main screen again
  // The search form: how many criteria are set, and whether an item meets them.  While
  // empty the "only matching" question is not asked.
  std::function<int()> countSFlags;
  std::function<bool(int32_t item)> isMatch;
};

// Whether a typed name may be written to: an 8.3 name (FAdjust leaves it as it is) that
// is not the loaded packet's name.
bool AcceptableFileName(const std::string& name, const std::string& packetName);

// The number of items written; 0 also when the user cancels at any question.
int32_t Extract(ExtractContext& context, int32_t n, bool range);

// "1 item extracted", "0 items extracted".
std::string ExtractedText(int32_t count);

}  // namespace torva::views
