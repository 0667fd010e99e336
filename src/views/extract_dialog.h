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
#include <string>

#include "common/settings.h"
#include "common/user_io.h"
#include "common/viewer_state.h"
#include "files/file_access.h"
#include "packet/scan.h"
#include "screen/ui.h"
#include "views/view_host.h"

namespace torva::views {

// The characters a file name may be typed with.
inline constexpr const char* kFileNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ`~!@#$^&()-_[]{}'.0123456789\"";

// What the dialog asks of the program besides the ViewHost.
class ExtractLinks {
 public:
  virtual ~ExtractLinks() = default;
  virtual void ShowItem(int32_t item) = 0;  // the item panel
  // The search form: how many criteria are set (none: the "only matching" question is
  // not asked), and whether an item meets them.
  virtual int CountSFlags() = 0;
  virtual bool IsMatch(int32_t item) = 0;
};

struct ExtractContext {
  screen::Ui& ui;
  common::UserIo& io;  // the viewer's, for file access and the abort tick
  common::ViewerState& state;
  files::FileAccess& files;
  packet::LoadedPacket& packet;
  ViewHost& host;  // the blanker, then the main screen again
  ExtractLinks& links;
};

// Whether a typed name may be written to: an 8.3 name (FAdjust leaves it as it is) that
// is not the loaded packet's name.
bool AcceptableFileName(const std::string& name, const std::string& packetName);

// The number of items written; 0 also when the user cancels at any question.
int32_t Extract(ExtractContext& context, int32_t n, bool range);

// "1 item extracted", "0 items extracted".
std::string ExtractedText(int32_t count);

}  // namespace torva::views
