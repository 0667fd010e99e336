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

// The record of a special item, then the load's damage.
void AppendRecord(PacketSession& s, std::string& b) {
  if (const auto record = items::ReadExtRecord(s.packet)) {
    b += ",\"record\":";
    b += RecordJsonText(*record);
  }
  b += ",\"damage\":";
  b += JsonText(s.damage());
}

void AppendRaw(std::string& out, std::string_view bytes) {
  out.append(bytes);
}

void AppendJsonText(std::string& out, std::string_view text) {
  AppendJsonChars(out, text);
}

// A text too long to read whole, written in pieces: false for one whose colour codes
// the plain form must take out, which is then read whole.
bool ShowLong(const ShowRequest& req, PacketSession& s, Output& out, ItemReader& reader) {
  const int64_t size = ReadableLength(reader);
  LongText text(reader, size);
  if (!req.json && !req.raw && text.Holds(0, size, "\x03|")) return false;
  if (req.json) {
    std::string& b = out.buffer();
    b.push_back('{');
    reader.AppendFields(b, true);
    b += ",\"text\":\"";
    text.Write(out, 0, size, AppendJsonText);
    out.buffer().push_back('"');
    AppendRecord(s, out.buffer());
    out.buffer() += "}\n";
  } else if (req.raw) {
    // Bytes as they are: a CR kept back from the end of a piece changes nothing.
    text.Write(out, 0, size, AppendRaw);
  } else {
    text.Write(out, 0, size, AppendVisible);
    if (size > 0 && reader.TextPiece(size - 1, 1) != "\n") out << "\n";
  }
  return true;
}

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
  if (reader.item().length > static_cast<int32_t>(kTextPiece) && ShowLong(req, s, out, reader)) {
    out.Flush();
    return 0;
  }
  const std::string_view text = reader.Text();
  if (req.json) {
    // One object as dump --json gives each item, with the record of a special item.
    std::string& b = out.buffer();
    b.push_back('{');
    reader.AppendFields(b, true);
    b += ",\"text\":";
    AppendJsonString(b, text);
    AppendRecord(s, b);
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
