/*
 * torva-pkt dump: every item's header fields and text, read-only.  The text is shown as
 * glyphs (line ends as newlines), the fields of a message's head with their separators
 * marked; --json gives the same as one document.
 *
 * Exit status: 0 done, 2 unreadable input.
 */
#include <optional>
#include <span>

#include "command_support.h"
#include "commands.h"
#include "item_reader.h"
#include "item_stream.h"
#include "output.h"
#include "packet/packet_format.h"
#include "packet_session.h"
#include "progress.h"

namespace torva::pkt {
namespace {

// Where the text's head (a message's title and author, a named subtype) ends: 0 for none.
size_t HeadLength(const packet::CurrentItem& item, std::string_view text) {
  const size_t head =
      packet::HasMessageHead(item.mainType)
          ? packet::ReadMessageHead(
                item.mainType, item.minorType,
                std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
                .bodyStart
      : packet::SubtypeSourceOf(item.mainType, item.minorType) == packet::SubtypeSource::Named
          ? static_cast<size_t>(item.textProperPosition - item.textPosition)
          : 0;
  // A head that runs to the end of the text is no head (a text without its NULs).
  return head < text.size() ? head : 0;
}

int Dump(const DumpRequest& req) {
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  s.Load(file, LoadMode::ReadOnly);
  Output out;
  ItemReader reader(s.packet);
  std::optional<ItemStream> stream;
  if (req.json) stream.emplace(out, JsonMembers{{"packet", JsonText(file.name)}, {"damage", JsonText(s.damage())}});
  const std::string count = std::to_string(s.packet.itemCount());
  progress::Step("Dumping " + file.name);
  for (int32_t n = 1; n <= s.packet.itemCount(); ++n) {
    if (n % kTickItems == 0) {
      progress::Percent(static_cast<int>(int64_t{n} * 100 / s.packet.itemCount()));
      s.io.Tick();
    }
    reader.Read(n);
    const std::string_view text = reader.Text();
    if (req.json || req.jsonLines) {
      std::string& b = req.json ? stream->Next() : out.buffer();
      b.push_back('{');
      reader.AppendFields(b, true);
      b += ",\"text\":";
      AppendJsonString(b, text);
      b.push_back('}');
      if (req.jsonLines) b.push_back('\n');
      out.Spill();
      continue;
    }
    std::string& b = out.buffer();
    b += "=== item ";
    AppendNumber(b, n);
    b += " of ";
    b += count;
    b += " ===\n";
    reader.AppendFields(b, false);
    b += "--- text (";
    AppendNumber(b, static_cast<int64_t>(text.size()));
    b += " bytes) ---\n";
    // The fields of a message's head end in NUL and CR LF: shown as marks, they tell
    // where a title ends and an author begins.
    const size_t marked = HeadLength(reader.item(), text);
    AppendMarked(b, text.substr(0, marked));
    AppendVisible(b, text.substr(marked));
    b.push_back('\n');
    out.Spill();
  }
  if (stream) stream->Finish();
  out.Flush();
  return 0;
}

}  // namespace

int Run(const DumpRequest& req) {
  return Guard([&] { return Dump(req); });
}

}  // namespace torva::pkt
