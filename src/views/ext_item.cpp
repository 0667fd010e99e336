/*
 * Turns a decoded special record into positioned fields and runs the key loop that shows them.
 * ShowExtItem maps the code to a kind and runs an ExtScreen, which loads the item into the shared
 * packet, draws the kind's frame and then writes the fields over its blanks. Each redraw goes
 * through Show, which reads the item again, so the packet must be open whenever Show runs. Failed
 * reads and a failed reopening come back as false, while a normal exit redraws the item panel and
 * gives true.
 */
#include "views/ext_item.h"

#include <cstdio>
#include <variant>

#include "common/dates.h"
#include "screen/keys.h"
#include "views/packet_picker.h"
#include "views/screen_menus.h"

namespace torva::views {

namespace {

namespace k = screen::keys;
using items::ExtKind;

// One less than the 59-column fields these texts go into, so the longest shown description still
// leaves a blank before the frame's line.
constexpr size_t kShownDescription = 58;

std::string N(int64_t v) {
  return std::to_string(v);
}

std::string Of(int64_t number, int64_t count) {
  return N(number) + " of " + N(count);
}

// Keeps leading zeros, so 0x1A2B becomes "00001A2B". The buffer is exactly eight digits and the
// terminator.
std::string Crc(uint32_t crc) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", crc);
  return buf;
}

std::string First(const std::string& text, size_t n) {
  return text.substr(0, n);
}

std::vector<InfoField> Fields(const items::FlinkRecord& r) {
  return {
      {12, 36, 24, "@" + N(r.fromNode) + " " + r.fromNet},
      {13, 36, 24, "@" + N(r.originNode) + " " + r.originNet},
      {14, 36, 24, Of(r.blockNumber, r.blockCount)},
  };
}

std::vector<InfoField> Fields(const items::LinkerRecord& r) {
  // The record holds no file date, so its row stays blank.
  return {
      {11, 17, 59, r.network},
      {12, 17, 59, r.fileName},
      {13, 17, 59, First(r.description, kShownDescription)},
      {14, 17, 59, Of(r.blockNumber, r.blockCount)},
  };
}

std::vector<InfoField> Fields(const items::PackScanRecord& r,
                              const std::function<int32_t(uint32_t)>& findAge) {
  // An empty callback is allowed: the age is then 0 and the row reads "0 Hours".
  const int32_t age = findAge ? findAge(r.date) : 0;
  return {
      {9, 17, 59, r.fileName},
      {10, 17, 59, First(r.description, kShownDescription)},
      {12, 17, 20, Counted(r.size, "Byte")},
      {12, 47, 29, Of(r.blockNumber, r.blockCount)},
      {13, 17, 20, N(r.mainType) + "/" + N(r.minorType)},
      {13, 47, 29, Crc(r.crc)},
      {14, 17, 20, Counted(age, "Hour")},
      {15, 17, 59, "#" + N(r.destUser) + " @" + N(r.destNode) + " " + r.destNet},
      {16, 17, 59, "#" + N(r.sourceUser) + " @" + N(r.sourceNode) + " " + r.sourceNet},
      {17, 17, 59, First(r.remark, kShownDescription)},
  };
}

class ExtScreen {
 public:
  ExtScreen(ItemScreen& v, screen::Ui& ui, ExtLinks& links, int32_t item, ExtKind kind)
      : v_(v), ui_(ui), links_(links), item_(item), kind_(kind) {}

  // Loops until a key or a failure ends the screen. The result is what ShowExtItem returns, so
  // false must stay reserved for failures.
  bool Run() {
    ui_.HiTone();
    if (!Show()) return false;
    for (;;) {
      const std::string typed = ui_.GetKey(v_.settings.BLANK_TIME, true);
      const auto chosen = ScreenKey(ui_, *v_.host, typed, ExtItemMenu(), "");
      if (!chosen) continue;
      const std::string& key = *chosen;
      // An empty key means the idle limit passed. With a BLANK_TIME of 0 it is ignored and the
      // wait starts again.
      if (key.empty()) {
        if (v_.settings.BLANK_TIME > 0) {
          v_.host->Blanker();
          if (!Repaint()) return false;
        }
      } else if (key == k::kEnter) {
        ui_.HiTone();
        // A value ends the loop and becomes its result. No value means the record has been drawn
        // again and the loop goes on.
        const std::optional<bool> back = ViewText();
        if (back) return *back;
      } else if (key == k::kEsc) {
        ui_.HiTone();
        return Leave();
      } else if (key == "?" || key == k::kF1) {
        v_.host->Help(items::KindCode(kind_));
        if (!Repaint()) return false;
      } else {
        ui_.LoTone();
      }
    }
  }

 private:
  // The frame, the record's fields and the two messages; false when the item cannot be
  // read.
  bool Show() {
    // Must come before ReadExtRecord, which is given only the packet and the kind, not the item
    // number.
    if (!v_.packet.GetItem(item_)) return false;
    const std::optional<items::ExtRecord> record = items::ReadExtRecord(v_.packet, kind_);
    v_.host->DrawImage(ExtFrame(kind_), 6, 1);
    const auto age = [this](uint32_t date) {
      return common::FindAge(date, v_.clock, v_.state.boardKind);
    };
    // A record that cannot be decoded is no failure: the frame stays without values, and ENTER and
    // ESC still work.
    if (record)
      for (const InfoField& f : ExtFields(*record, age))
        v_.screen.PutText(f.row, f.col, PadField(f.text, f.width), f.attr);
    ui_.Message(1, "Press ENTER to view text", true);
    ui_.Message(2, "Press ESC to exit", true);
    return true;
  }

  bool Repaint() {
    v_.host->DrawMainScreen();
    return Show();
  }

  bool Leave() {
    v_.host->DrawPanel(Panel::ItemPanel);
    return true;
  }

  // The viewer and the way back: a result ends the screen, nothing shows it again.
  std::optional<bool> ViewText() {
    // The order matters: the packet has to be open again before Show reads from it. The viewer may
    // have moved to another item, so state.itemNumber is compared with the item this screen was
    // opened for.
    if (!links_.ShowText(item_)) return false;
    v_.host->DrawMainScreen();
    if (!links_.ReopenPacket()) return false;
    if (v_.state.itemNumber != item_) return Leave();
    if (!Show()) return false;
    return std::nullopt;
  }

  ItemScreen& v_;
  screen::Ui& ui_;
  ExtLinks& links_;
  int32_t item_;
  ExtKind kind_;
};

}  // namespace

std::vector<InfoField> ExtFields(const items::ExtRecord& record,
                                 const std::function<int32_t(uint32_t)>& findAge) {
  // A record that is neither of the first two must be a PackScanRecord, as std::get throws for
  // another alternative.
  if (const auto* f = std::get_if<items::FlinkRecord>(&record)) return Fields(*f);
  if (const auto* l = std::get_if<items::LinkerRecord>(&record)) return Fields(*l);
  return Fields(std::get<items::PackScanRecord>(record), findAge);
}

screen::ImageId ExtFrame(ExtKind kind) {
  switch (kind) {
    case ExtKind::Flink:
      return screen::ImageId::kFlinkInfo;
    case ExtKind::Linker:
      return screen::ImageId::kLinkerInfo;
    // Also catches ExtKind::None, which ShowExtItem turns away before a screen is built.
    default:
      return screen::ImageId::kPackScanInfo;
  }
}

bool ShowExtItem(ItemScreen& view, screen::Ui& ui, ExtLinks& links, int32_t item,
                 std::string_view kind) {
  const ExtKind k = items::KindOfCode(kind);
  if (k == ExtKind::None) {
    // An unknown code only sounds the low tone. It returns true because the packet was not touched
    // and need not be loaded again.
    ui.LoTone();
    return true;
  }
  return ui.Guarded("ShowExtItem", [&] { return ExtScreen(view, ui, links, item, k).Run(); });
}

}  // namespace torva::views
