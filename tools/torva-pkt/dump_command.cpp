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

void AppendJsonText(std::string& out, std::string_view text) {
  AppendJsonChars(out, text);
}

// The item as one compact JSON object, its text written in pieces.
void WriteJsonItem(Output& out, ItemReader& reader) {
  std::string& b = out.buffer();
  b.push_back('{');
  reader.AppendFields(b, true);
  b += ",\"text\":\"";
  const int64_t length = std::max<int32_t>(reader.item().length, 0);
  if (length <= static_cast<int64_t>(kTextPiece))
    AppendJsonChars(b, reader.Text());
  else
    LongText(reader, length).Write(out, 0, length, AppendJsonText);
  out.buffer() += "\"}";
}

// Item n as dump gives it, its text in pieces.
void WriteTextItem(Output& out, ItemReader& reader, int32_t n, const std::string& count) {
  std::string& b = out.buffer();
  b += "=== item ";
  AppendNumber(b, n);
  b += " of ";
  b += count;
  b += " ===\n";
  reader.AppendFields(b, false);
  b += "--- text (";
  if (reader.item().length <= static_cast<int32_t>(kTextPiece)) {
    const std::string_view text = reader.Text();
    AppendNumber(b, static_cast<int64_t>(text.size()));
    b += " bytes) ---\n";
    // The fields of a message's head end in NUL and CR LF: shown as marks, they tell
    // where a title ends and an author begins.
    const size_t marked = HeadLength(reader.item(), text);
    AppendMarked(b, text.substr(0, marked));
    AppendVisible(b, text.substr(marked));
  } else {
    const int64_t size = ReadableLength(reader);
    AppendNumber(b, size);
    b += " bytes) ---\n";
    LongText text(reader, size);
    const int64_t marked = text.HeadLength();
    text.Write(out, 0, marked, AppendMarked);
    text.Write(out, marked, size, AppendVisible);
  }
  out.buffer().push_back('\n');
}

// --json-lines, made while the scan walks the packet from the bytes it has just read.  An
// item's object stays in the buffer until the next item shows that recovery will not
// replace it; one with a text too long to hold is written once that is known.
class JsonLines {
 public:
  explicit JsonLines(PacketSession& s) : reader_(s.packet) {}

  void Indexed(int32_t n) {
    if (n == held_) {
      out_.buffer().resize(heldStart_);
    } else if (n == deferred_) {
      deferred_ = 0;
    } else {
      WriteDeferred();
      out_.Spill();  // every object in the buffer is final now
    }
    held_ = 0;
    reader_.Read(n);
    if (reader_.item().length > static_cast<int32_t>(kTextPiece)) {
      deferred_ = n;
      return;
    }
    held_ = n;
    heldStart_ = out_.buffer().size();
    WriteJsonItem(out_, reader_);
    out_.buffer().push_back('\n');
  }

  void Finish() {
    WriteDeferred();
    out_.Flush();
  }

 private:
  void WriteDeferred() {
    if (deferred_ == 0) return;
    reader_.Read(deferred_);
    deferred_ = 0;
    WriteJsonItem(out_, reader_);
    out_.buffer().push_back('\n');
    out_.Spill();
  }

  Output out_;
  ItemReader reader_;
  size_t heldStart_ = 0;
  int32_t held_ = 0, deferred_ = 0;
};

int Dump(const DumpRequest& req) {
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  if (req.jsonLines) {
    JsonLines dump(s);
    // Items are read only as they are told (and the one before), and the last after.
    s.Load(file, LoadMode::Report, 0, [&](int32_t n) { dump.Indexed(n); });
    dump.Finish();
    return 0;
  }
  // Each item's heading names the count, and the document's head the load's damage,
  // which only the whole scan knows.
  s.Load(file, LoadMode::ReadOnly);
  Output out;
  ItemReader reader(s.packet);
  std::optional<ItemStream> stream;
  if (req.json)
    stream.emplace(out, JsonMembers{{"packet", JsonText(file.name)},
                                    {"damage", JsonText(s.damage())}});
  const std::string count = std::to_string(s.packet.itemCount());
  progress::Step("Dumping " + file.name);
  for (int32_t n = 1; n <= s.packet.itemCount(); ++n) {
    if (n % kTickItems == 0) {
      progress::Percent(static_cast<int>(int64_t{n} * 100 / s.packet.itemCount()));
      s.io.Tick();
    }
    reader.Read(n);
    if (stream) {
      stream->Next();
      WriteJsonItem(out, reader);
    } else {
      WriteTextItem(out, reader, n, count);
    }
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
