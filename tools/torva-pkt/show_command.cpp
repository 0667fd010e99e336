/*
 * torva-pkt show: the text of one item, read-only.  By default as glyphs without colour
 * codes, so that it cannot drive the terminal; --raw gives the bytes unchanged (for a
 * pipe or a file), --json the item's fields, text and decoded record, --render the
 * viewer's drawing (render_command).
 *
 * Exit status: 0 done, 2 unreadable input or no such item.
 */
#include <iostream>

#include "command_support.h"
#include "commands.h"
#include "common/text.h"
#include "item_reader.h"
#include "item_stream.h"
#include "items/ext_records.h"
#include "output.h"
#include "packet_session.h"
#include "record_json.h"
#include "render_command.h"

namespace torva::pkt {
namespace {

int Show(const ShowRequest& req) {
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  s.Load(file, LoadMode::ReadOnly);
  const int32_t count = s.packet.itemCount();
  if (req.number < 1 || req.number > count)
    throw Failure(2, file.shown + ": no item " + std::to_string(req.number) +
                         " (the packet has " + Plural(count, "item") + ")");
  if (req.render) return RenderItem(s.packet, req.number, req.optVal, std::cout);
  Output out;
  ItemReader reader(s.packet);
  reader.Read(req.number);
  const std::string_view text = reader.Text();
  if (req.json) {
    // One object as dump --json gives each item, with the record of a special item.
    std::string& b = out.buffer();
    b.push_back('{');
    reader.AppendFields(b, true);
    b += ",\"text\":";
    AppendJsonString(b, text);
    if (const auto record = items::ReadExtRecord(s.packet)) {
      b += ",\"record\":";
      b += RecordJsonText(*record);
    }
    b += ",\"damage\":";
    b += JsonText(s.damage());
    b += "}\n";
  } else if (req.raw) {
    out << text;
  } else {
    AppendVisible(out.buffer(), common::NoColor(text));
    if (!text.empty() && text.back() != '\n') out << "\n";
  }
  out.Flush();
  return 0;
}

}  // namespace

int Run(const ShowRequest& req) {
  return Guard([&] { return Show(req); });
}

}  // namespace torva::pkt
