// The extraction writer: whole output files compared byte for byte with the bytes a DOS
// text file must hold, the packet guard, and full disks during overwrite and append.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "common/cp437.h"
#include "common/errors.h"
#include "demo/packet_builder.h"
#include "extract/extractor.h"
#include "packet/file_size_limit.h"
#include "support/packet_fixture.h"

namespace torva::extract {
namespace {

using common::Cp;
using demo::PacketBuilder;

constexpr uint32_t kDate = 946684800;
// The explicit length 6 keeps the NUL that ends the title, which a plain literal would lose. After
// it come the author line and the date line, each ended by CR LF, and then the body that a test
// appends.
const std::string kHead = std::string("Hello\0", 6) + "SYSOP #1 @1\r\nSat Jan 01 10:00:00 2000\r\n";

// The frame of the header block, typed out as it must appear (UTF-8 here, CP437 on disk).
const std::string kTop =
    Cp("╔════════╤════════════════════════════════════════════════════════════════════╗\r\n");
const std::string kBottom =
    Cp("╚════════╧════════════════════════════════════════════════════════════════════╝\r\n");
// Rows are typed in UTF-8 so that they can be read here, and converted because the file on disk
// holds one byte per character. A full row is 79 characters and CR LF, 81 bytes, so row n of the
// block, counted from 0, starts at byte n * 81.
std::string Row(const std::string& utf8Row) {
  return Cp(utf8Row) + "\r\n";
}

// Tests build a packet, load it with One or Write and Load, then extract it to OUT.TXT in the
// test's own directory and compare the bytes. Loops that load several packets close `loaded` at
// the end of each turn, before the next packet is written over the old one.
class ExtractTest : public test::PacketTest {
 protected:
  std::string OutPath() const { return dir.path() + "OUT.TXT"; }
  std::string OutBytes() const { return demo::ReadWholeFile(OutPath()); }
  void Put(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // One item of the given type with the given text, loaded.
  void One(packet::ItemHeader h, const std::string& text) {
    PacketBuilder b;
    b.AddItem(h, text);
    Write(b);
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(Load());
  }
  // The text's own date line, not kDate, is what the Date row of the header block is compared
  // with.
  static packet::ItemHeader Mail() {
    packet::ItemHeader h = PacketBuilder::Header(2, 0, kDate);
    h.toUser = 7;
    return h;
  }

  // Extracts items from..to into OUT.TXT and commits; the count written.
  int32_t Run(const Options& options, WriteMode mode = WriteMode::Overwrite, int32_t from = 1,
              int32_t to = 1, const std::string& network = "") {
    // Commits even when no item was written, so a test can also check what a run without output
    // leaves behind. A test that needs an output given up before the commit has to use OutputFile
    // itself.
    OutputFile out(files, io);
    EXPECT_EQ(out.Open(OutPath(), mode), OpenOutcome::Opened);
    RangeHooks hooks;
    // The count grows over the runs of one test; a test that looks at it after several runs sets
    // it back to 0 first.
    hooks.badFormat = [this](int32_t) { ++badFormats; };
    const RangeResult r = ExtractRange(loaded, out, from, to, options, network, hooks);
    EXPECT_EQ(r.error, 0);
    out.Commit();
    return r.written;
  }
  // The overwrite mode makes each call's result stand alone: nothing of an earlier body is left in
  // the bytes returned.
  std::string Body(const std::string& body, Options options = {}) {
    One(Mail(), kHead + body);
    EXPECT_EQ(Run(options), 1);
    return OutBytes();
  }
  int badFormats = 0;
};

TEST_F(ExtractTest, MailWithHeaderIsTheFramedBlockThenBodyThenAnEmptyLine) {
  One(Mail(), kHead + "First line\r\nSecond line\r\n");
  Options o;
  o.header = true;
  EXPECT_EQ(Run(o), 1);
  const std::string expected =
      kTop +
      Row("║ Item # │ 1 of 1                                                             ║") +
      Row("║ To     │ #7 @2.                                                             ║") +
      Row("║ Title  │ Hello                                                              ║") +
      Row("║ Author │ SYSOP #1 @1                                                        ║") +
      Row("║ Date   │ Sat Jan 01 10:00:00 2000                                           ║") +
      kBottom + "\r\n" + "First line\r\nSecond line\r\n" + "\r\n";
  EXPECT_EQ(OutBytes(), expected);
  // The size proves the conversion too: in UTF-8 each of the 79 frame characters would take three
  // bytes, 239 in all with CR LF.
  EXPECT_EQ(kTop.size(), 81u);  // 79 characters and CR LF
}

// The third row depends on the type. Types 3 and 5 show the minor type as the subtype, after the
// network name if one is given. Type 26 takes the name in front of the title, and falls back to
// the minor type, here 3, when that name is empty. Type 7 shows the name it is addressed to, with
// the colour code taken out.
TEST_F(ExtractTest, PostsAndNamedMailFillTheirRow) {
  // `prefix` is the text that some types carry before the title; its NUL is part of it, hence the
  // explicit lengths where it is given. The name with the colour code is split into two literals
  // because the hex escape would otherwise swallow the 5 and the D after it.
  struct Case {
    uint16_t mainType, minorType;
    std::string prefix, network, row;
  };
  const std::vector<Case> cases = {
      {3, 42, "", "",
       "║ Post   │ SubType 42                                                         ║"},
      {5, 9, "", "WWIVnet",
       "║ Post   │ WWIVnet SubType 9                                                  ║"},
      {26, 0, std::string("GENCHAT\0", 8), "",
       "║ Post   │ SubType GENCHAT                                                    ║"},
      {26, 3, std::string("\0", 1), "",
       "║ Post   │ SubType 3                                                          ║"},
      {7, 0,
       std::string("JOHN \x03"
                   "5DOE\0",
                   11),
       "", "║ To     │ JOHN DOE                                                           ║"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    packet::ItemHeader h = PacketBuilder::Header(c.mainType, c.minorType, kDate);
    One(h, c.prefix + kHead + "Body\r\n");
    Options o;
    o.header = true;
    OutputFile out(files, io);
    ASSERT_EQ(out.Open(OutPath(), WriteMode::Overwrite), OpenOutcome::Opened);
    ASSERT_EQ(ExtractRange(loaded, out, 1, 1, o, c.network).written, 1);
    out.Commit();
    const std::string bytes = OutBytes();
    // Skips the top frame and the Item row, 2 * 81 bytes, to reach the To or Post row.
    EXPECT_EQ(bytes.substr(2 * 81, 81), Row(c.row));
    // "Body", its CR LF and the empty line make 4 + 2 + 2 = 8 bytes.
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "Body\r\n\r\n");
    loaded.Close();
  }
}

// The frame leaves 66 columns for a value: 11 characters come before it and 2 after it, and 11 +
// 66 + 2 = 79. A title of 70 that was not cut would push the right edge out and shift the rows
// below it.
TEST_F(ExtractTest, ALongTitleIsCutAtSixtySixCharacters) {
  const std::string title(70, 'T');
  One(Mail(), title + std::string("\0", 1) + "A\r\nD\r\nB\r\n");
  Options o;
  o.header = true;
  Run(o);
  // The title is the fourth row, after the top frame, Item and To.
  EXPECT_EQ(OutBytes().substr(3 * 81, 81),
            Cp("║ Title  │ ") + std::string(66, 'T') + Cp(" ║") + "\r\n");
}

TEST_F(ExtractTest, BodyLineRules) {
  struct Case {
    const char* what;
    std::string body;
    Options options;
    std::string expected;
  };
  Options none, optional, colour, lf;
  optional.optionalLines = true;
  colour.colour = true;
  lf.forceLf = true;
  // Holds both kinds of colour code after the escape sequence, so a line wrongly treated as plain
  // would lose them with `colour` off. The literal is split so that the digit 1 does not become
  // part of the hex escape.
  const std::string ansi =
      "\x1b[1;31mRed\x03"
      "1|12\r\n";
  // Most expectations end in one CR LF more than the body, the empty line after an item. It only
  // completes a last line that has no line end, and it is absent after an ANSI last line. Centring
  // pads to the middle of 80 columns: (80 - 20) / 2 = 30 spaces, and (80 - 10) / 2 = 35 when the
  // two bytes of a colour code are not counted. At 79 characters there is no room to pad, and the
  // marker byte stays. |12 and |B3 count as codes, |25 is text.
  const std::vector<Case> cases = {
      {"optional line left out",
       "\x04"
       "1Opt\r\nNormal\r\n",
       none, "Normal\r\n\r\n"},
      {"optional line included",
       "\x04"
       "1Opt\r\nNormal\r\n",
       optional, "Opt\r\nNormal\r\n\r\n"},
      {"centred line of 20",
       "\x02"
       "ABCDEFGHIJKLMNOPQRST\r\n",
       none, std::string(30, ' ') + "ABCDEFGHIJKLMNOPQRST\r\n\r\n"},
      {"centred line measured without colour",
       "\x02\x03"
       "4ABCDEFGHIJ\r\n",
       colour,
       std::string(35, ' ') + "\x03"
                              "4ABCDEFGHIJ\r\n\r\n"},
      {"centred line of 79 stays", "\x02" + std::string(79, 'x') + "\r\n", none,
       "\x02" + std::string(79, 'x') + "\r\n\r\n"},
      {"colour codes removed",
       "A\x03"
       "1B|12C|B3D|25E\r\n",
       none, "ABCD|25E\r\n\r\n"},
      {"colour codes kept",
       "A\x03"
       "1B|12C|B3D|25E\r\n",
       colour,
       "A\x03"
       "1B|12C|B3D|25E\r\n\r\n"},
      {"ANSI line untouched and last", ansi, none, ansi},
      {"ANSI line loses only its optional marker",
       "\x04"
       "2" +
           ansi,
       optional, ansi},
      {"byte 1 before CR removed", "Hard\x01\r\nNext\r\n", none, "Hard\r\nNext\r\n\r\n"},
      {"last line without line end", "A\r\nB", none, "A\r\nB\r\n"},
      {"empty body", "", none, "\r\n"},
      {"lone CR kept without force", "A\rB\r\n", none, "A\rB\r\n\r\n"},
      {"force LF after CR", "A\rB\r\nC\r", lf, "A\r\nB\r\nC\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Body(c.body, c.options), c.expected);
    loaded.Close();
  }
}

// WWIV 5's user colour code |#n is a colour code on a WWIV 5 board: removed without
// colour codes, kept with them; on a DOS board it is text.
TEST_F(ExtractTest, UserColourCodesOfWwiv5Boards) {
  // Three codes stand between the letters A to D: |#1, byte 3 with its digit, and |12. Only the
  // first depends on the board, so a DOS board without colour gives A|#1BCD.
  const std::string body = "A|#1B\x03" "2C|12D\r\n";
  struct Case {
    common::BoardKind kind;
    bool colour;
    std::string expected;
  };
  const Case cases[] = {
      {common::BoardKind::Wwiv5, false, "ABCD\r\n\r\n"},
      {common::BoardKind::Wwiv5, true, body + "\r\n"},
      {common::BoardKind::Dos, false, "A|#1BCD\r\n\r\n"},
  };
  for (const Case& c : cases) {
    PacketBuilder b;
    b.AddItem(Mail(), kHead + body);
    Write(b);
    packet::ScanOptions scan;
    // The board kind is given only here, at loading. The options passed to Run leave userColours
    // alone, so the extraction has to take the rule from the loaded packet.
    scan.boardKind = c.kind;
    ASSERT_TRUE(Load(scan));
    Options o;
    o.colour = c.colour;
    EXPECT_EQ(Run(o), 1);
    EXPECT_EQ(OutBytes(), c.expected) << c.colour;
    loaded.Close();
  }
}

// The body is 2973 groups of 11 bytes, 32703 in all. Each lone CR gains an LF, which makes 12
// bytes a group, 35676, and the closing CR LF gives 35678. Every group starts with 0, so a CR
// followed by 0 would be one that was missed.
TEST_F(ExtractTest, ForceLfReachesEveryCrOfALongText) {
  std::string body;
  while (body.size() < 32700) body += "0123456789\r";
  Options lf;
  lf.forceLf = true;
  const std::string out = Body(body, lf);
  EXPECT_EQ(out.find("\r0"), std::string::npos);
  EXPECT_EQ(out.size(), body.size() * 12 / 11 + 2);
}

// Texts above a MiB are made a piece at a time: what they give must be what the whole
// text gives, for every kind of line, a line end across two pieces, lines longer than a
// piece with and without something to change, under each option and through an encoder.
TEST_F(ExtractTest, ALongTextGivesWhatItGivesReadWhole) {
  // The seven short kinds repeat up to 1 MiB, then come two lines of about 300000 bytes, then the
  // short kinds again up to 2.5 MiB. The kinds differ in length, so piece boundaries fall at
  // varied places in them. The text closes with "end", a last line without a line end.
  std::string body;
  const std::string lines[] = {
      "plain line\r\n",
      "\x04"
      "1optional\r\n",
      "\x02"
      "centred\r\n",
      "A\x03"
      "1B|12C|#3D\r\n",
      "\x1b[1mansi\x03"
      "1\r\n",
      "hard\x01\r\n",
      "lone\rCR\r\n",
  };
  for (int i = 0; body.size() < (size_t{1} << 20); ++i) body += lines[i % 7];
  body += std::string(300000, 'p') + "\r\n";  // a long plain line
  body += "|1" + std::string(300000, 'c') +
          "\x03"
          "2x\r\n";  // a long line with codes
  for (int i = 0; body.size() < (size_t{5} << 19); ++i) body += lines[i % 7];
  const std::string text = kHead + body + "end";
  // The lines with |#3 need this board kind to be treated as colour codes.
  packet::ScanOptions wwiv5;
  wwiv5.boardKind = common::BoardKind::Wwiv5;
  PacketBuilder b;
  b.AddItem(Mail(), text);
  Write(b);
  ASSERT_TRUE(Load(wwiv5));
  Options header, all;
  header.header = true;
  all.header = all.colour = all.optionalLines = true;
  // FormatItem knows nothing of the packet, so what the header block shows must be filled in by
  // hand to match the loaded item. The sending side's system number is read back from the item,
  // because the builder chose it.
  ItemFacts facts;
  facts.number = facts.count = 1;
  facts.mainType = 2;
  facts.toUser = 7;
  ASSERT_TRUE(loaded.GetItem(1));
  facts.toSystem = loaded.current().toSystem;
  for (const Options& o : {Options{}, header, all}) {
    SCOPED_TRACE(std::to_string(o.header) + std::to_string(o.colour));
    ASSERT_EQ(Run(o), 1);
    Options wwiv5Colours = o;  // a WWIV 5 board's user colours are codes too
    wwiv5Colours.userColours = true;
    const std::optional<std::string> whole = FormatItem(facts, text, wwiv5Colours);
    ASSERT_TRUE(whole);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of megabytes.
    EXPECT_TRUE(OutBytes() == *whole);
  }
  // An encoder sees pieces that never end in a CR.
  OutputFile out(files, io);
  ASSERT_EQ(out.Open(OutPath(), WriteMode::Overwrite), OpenOutcome::Opened);
  RangeHooks hooks;
  bool crAtEnd = false;
  // Returns the bytes unchanged, so the file must still equal the whole text's result. The flag
  // stays set once a piece ends in a CR: an encoder that gets such a piece cannot tell whether an
  // LF follows. The lone CRs and the CR LF pairs in the body give many chances for a bad cut.
  hooks.encode = [&](std::string bytes) {
    crAtEnd = crAtEnd || (!bytes.empty() && bytes.back() == '\r');
    return bytes;
  };
  ASSERT_EQ(ExtractRange(loaded, out, 1, 1, {}, "", hooks).written, 1);
  out.Commit();
  EXPECT_FALSE(crAtEnd);
  Options wwiv5Colours;
  wwiv5Colours.userColours = true;
  EXPECT_TRUE(OutBytes() == *FormatItem(facts, text, wwiv5Colours));
}

// The header option must make no difference: a text without a NUL after the title, or without CR
// LF after the date, is reported once through badFormat and writes nothing. Append mode, with old
// bytes in the file, shows that even the commit adds nothing.
TEST_F(ExtractTest, NotProperlyFormattedWritesNothingEvenWithoutHeader) {
  const std::vector<std::string> texts = {
      "Hello" + std::string("SYSOP #1 @1\r\nDate\r\nBody\r\n"),  // no NUL after the title
      std::string("Hello\0", 6) + "SYSOP #1 @1\r\nDate",         // no CR LF after the date
  };
  for (const std::string& text : texts) {
    for (const bool header : {false, true}) {
      badFormats = 0;
      Put(OutPath(), "before\r\n");
      One(Mail(), text);
      Options o;
      o.header = header;
      EXPECT_EQ(Run(o, WriteMode::Append), 0);
      EXPECT_EQ(badFormats, 1);
      EXPECT_EQ(OutBytes(), "before\r\n");
      loaded.Close();
    }
  }
}

// From 4 down to 1 the items come out in that order, "four" before "one". Item 2 is passed over
// for its main type and item 3 for its compression method, and neither counts as written.
TEST_F(ExtractTest, RangeRunsEitherWaySkippingWhatIsNotMailOrPost) {
  PacketBuilder b;
  b.AddItem(Mail(), kHead + "one\r\n");
  b.AddItem(PacketBuilder::Header(1, 0, kDate), "netup");  // not extractable
  packet::ItemHeader compressed = Mail();
  compressed.method = 1;
  b.AddItem(compressed, kHead + "zipped\r\n");
  b.AddItem(Mail(), kHead + "four\r\n");
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Run({}, WriteMode::Overwrite, 4, 1), 2);
  EXPECT_EQ(OutBytes(), "four\r\n\r\none\r\n\r\n");
}

TEST_F(ExtractTest, ANewFileGetsTheUsualPermissions) {
  One(Mail(), kHead + "new\r\n");
  EXPECT_EQ(Run({}), 1);
  // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the file must get 0644, with 077 it must get 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(OutPath()).permissions(), std::filesystem::perms(0644 & ~mask));
}

TEST_F(ExtractTest, AppendAddsAfterTheOldBytes) {
  Put(OutPath(), "old text\r\n");
  One(Mail(), kHead + "new\r\n");
  EXPECT_EQ(Run({}, WriteMode::Append), 1);
  EXPECT_EQ(OutBytes(), "old text\r\nnew\r\n\r\n");
}

TEST_F(ExtractTest, OverwriteReplacesOnlyOnCommitAndKeepsThePermissions) {
  Put(OutPath(), "old text\r\n");
  // Not the 0644 that a new file gets under the common mask 022, so a replacement that forgot to
  // carry the mode over would show.
  std::filesystem::permissions(OutPath(), std::filesystem::perms(0640));
  One(Mail(), kHead + "new\r\n");
  {
    OutputFile out(files, io);
    ASSERT_EQ(out.Open(OutPath(), WriteMode::Overwrite), OpenOutcome::Opened);
    ASSERT_EQ(ExtractRange(loaded, out, 1, 1, {}, "").written, 1);
    // Read while the output is still open: the item has been written, but the old file must not
    // change before Commit. Leaving the block then destroys the output uncommitted, which has to
    // give the same result.
    EXPECT_EQ(OutBytes(), "old text\r\n");  // given up: never committed
  }
  EXPECT_EQ(OutBytes(), "old text\r\n");
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(OutBytes(), "new\r\n\r\n");
  EXPECT_EQ(std::filesystem::status(OutPath()).permissions(), std::filesystem::perms(0640));
  // Neither the output given up nor the one committed may leave its work file in the directory.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("____EX"), std::string::npos);
}

TEST_F(ExtractTest, ANewFileGivenUpLeavesNothing) {
  One(Mail(), kHead + "new\r\n");
  {
    OutputFile out(files, io);
    ASSERT_EQ(out.Open(OutPath(), WriteMode::Overwrite), OpenOutcome::Opened);
  }
  EXPECT_FALSE(std::filesystem::exists(OutPath()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
            2);  // P1.NET, P1.TRV
}

TEST_F(ExtractTest, AFileThatStartsWithAnItemHeaderIsRefusedUntouched) {
  PacketBuilder other;
  other.AddItem(Mail(), kHead + "x\r\n");
  PacketBuilder compressed;
  compressed.AddBytes(std::string("\xFE\xFF\xFE\xFF", 4) + std::string(40, 'z'));
  // One file starts with a normal item header, the other with the four marker bytes of a
  // compressed packet. Both modes must refuse them, since appending would damage a packet as
  // surely as replacing it.
  for (const PacketBuilder* b : {&other, &compressed}) {
    b->WriteTo(OutPath());
    const std::string before = OutBytes();
    for (const WriteMode mode : {WriteMode::Append, WriteMode::Overwrite}) {
      OutputFile out(files, io);
      EXPECT_EQ(out.Open(OutPath(), mode), OpenOutcome::IsPacket);
      EXPECT_FALSE(out.isOpen());
    }
    EXPECT_EQ(OutBytes(), before);
  }
  // The counterpart: enough bytes to be read as a header, but not the contents of one, so the
  // guard must let it through.
  Put(OutPath(), "A text file that is long enough to hold a header.\r\n");
  OutputFile out(files, io);
  EXPECT_EQ(out.Open(OutPath(), WriteMode::Append), OpenOutcome::Opened);
}

// WWIV 5's packets start with items that only its board's rules accept.
TEST_F(ExtractTest, OnAWwivFiveBoardItsPacketsAreRefusedToo) {
  packet::ItemHeader update = PacketBuilder::Header(1, 0, 946684800);  // net update, method 0
  packet::ItemHeader longMail = Mail();
  for (const auto& [header, text] : {std::pair{update, std::string("subs.lst\r\n")},
                                     std::pair{longMail, kHead + std::string(40000, 'x')}}) {
    PacketBuilder b;
    b.AddItem(header, text);
    b.WriteTo(OutPath());
    OutputFile wwiv5(files, io, common::BoardKind::Wwiv5);
    EXPECT_EQ(wwiv5.Open(OutPath(), WriteMode::Append), OpenOutcome::IsPacket);
    // Without a board kind the guard goes by the DOS rules. Under these neither file starts like a
    // packet: the update is not accepted, and the mail's text is longer than 32767 bytes. The same
    // bytes therefore open as an ordinary file.
    OutputFile dos(files, io);
    EXPECT_EQ(dos.Open(OutPath(), WriteMode::Append), OpenOutcome::Opened);
  }
}

TEST_F(ExtractTest, OnlyARegularFileOrANewNameIsAnOutput) {
  namespace fs = std::filesystem;
  // Opening a FIFO for writing normally blocks until a reader comes, so the kind has to be found
  // out without such an open, or this test would hang.
  const std::string fifo = dir.path() + "FIFO", device = dir.path() + "NULL";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A device of our own where the system lets us make one; the system's otherwise.
  const std::string chr = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                              ? device
                              : std::string("/dev/null");
  const std::string socket = dir.path() + "SOCK";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  // Binding is what creates the socket's name in the directory; no connection is needed for the
  // check.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(dir.path() + "DIR");
  // A link is judged by what it leads to, so this one must be refused as a device.
  fs::create_symlink(chr, dir.path() + "LINK");
  const struct {
    std::string path, kind;
  } refused[] = {{fifo, "a FIFO"},       {chr, "a device"},
                 {socket, "a socket"},   {dir.path() + "DIR", "a directory"},
                 {dir.path() + "LINK", "a device"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    // symlink_status looks at the name itself and does not follow it. That way the check after the
    // attempts also notices a link that was replaced by something else.
    const auto type = fs::symlink_status(c.path).type();
    for (const WriteMode mode : {WriteMode::Append, WriteMode::Overwrite}) {
      OutputFile out(files, io);
      EXPECT_EQ(out.Open(c.path, mode), OpenOutcome::NotRegular);
      EXPECT_EQ(out.refusedKind(), c.kind);
      EXPECT_FALSE(out.isOpen());
    }
    EXPECT_EQ(fs::symlink_status(c.path).type(), type);
  }
  ::close(listener);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("____EX"), std::string::npos);
}

TEST_F(ExtractTest, ALinkIsWrittenThroughAndStays) {
  namespace fs = std::filesystem;
  fs::create_directory(dir.path() + "real");
  Put(dir.path() + "real/R.TXT", "old text\r\n");
  fs::permissions(dir.path() + "real/R.TXT", fs::perms(0600));
  // The target is relative to the directory that holds the link, not to the working directory.
  // Replacing OUT.TXT by its own name would destroy the link, so the writer has to replace the
  // file behind it.
  fs::create_symlink("real/R.TXT", OutPath());
  fs::create_symlink("real/NEW.TXT", dir.path() + "DANGLING");
  One(Mail(), kHead + "new\r\n");
  EXPECT_EQ(Run({}), 1);
  OutputFile out(files, io);
  // A link to no file is no new name: it makes the file it names only when asked to.
  EXPECT_EQ(out.Open(dir.path() + "DANGLING", WriteMode::Overwrite), OpenOutcome::Dangling);
  EXPECT_FALSE(fs::exists(dir.path() + "real/NEW.TXT"));
  // The third argument is the consent to create the file that the link names; the same call
  // without it came back as Dangling and created nothing.
  ASSERT_EQ(out.Open(dir.path() + "DANGLING", WriteMode::Overwrite, true), OpenOutcome::Opened);
  ASSERT_EQ(ExtractRange(loaded, out, 1, 1, {}, "").written, 1);
  out.Commit();
  EXPECT_TRUE(fs::is_symlink(OutPath()));
  EXPECT_TRUE(fs::is_symlink(dir.path() + "DANGLING"));
  EXPECT_EQ(demo::ReadWholeFile(dir.path() + "real/R.TXT"), "new\r\n\r\n");
  EXPECT_EQ(fs::status(dir.path() + "real/R.TXT").permissions(), fs::perms(0600));
  EXPECT_EQ(demo::ReadWholeFile(dir.path() + "real/NEW.TXT"), "new\r\n\r\n");
}

// The work file is written through the descriptor that made it: a name swapped for a
// link to someone else's file while the items are written leads nowhere.
TEST_F(ExtractTest, AWorkFileSwappedWhileWritingLeavesTheVictimAndTheTarget) {
  namespace fs = std::filesystem;
  const std::string victim = dir.path() + "VICTIM";
  Put(victim, "secret");
  fs::permissions(victim, fs::perms(0600));
  Put(OutPath(), "old text\r\n");
  One(Mail(), kHead + "new\r\n");
  OutputFile out(files, io);
  ASSERT_EQ(out.Open(OutPath(), WriteMode::Overwrite), OpenOutcome::Opened);
  // Puts a link to the victim where the open work file's name was. If no name matched, nothing
  // would be swapped and the commit below would succeed, so the test cannot pass without the swap.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (!e.path().filename().string().starts_with("____EXTR-")) continue;
    fs::remove(e.path());
    fs::create_symlink(victim, e.path());
  }
  // Still succeeds, because the bytes go to the open descriptor and not through the name.
  ASSERT_EQ(ExtractRange(loaded, out, 1, 1, {}, "").written, 1);
  // The name no longer leads to the file that was written, so putting it in the target's place has
  // to fail. Both the target and the victim, its mode included, must be as before.
  EXPECT_THROW(out.Commit(), common::RunError);
  out.Abandon();
  EXPECT_EQ(demo::ReadWholeFile(victim), "secret");
  EXPECT_EQ(fs::status(victim).permissions(), fs::perms(0600));
  EXPECT_EQ(OutBytes(), "old text\r\n");
}

// Twenty items of about 2 KB each: a limit of 16 KB fills the disk part-way.
class FullDiskTest : public ExtractTest {
 protected:
  void SetUp() override {
    PacketBuilder b;
    // Each item has its own letter, a to t. Extracted it takes 2004 bytes: 2000 letters, CR LF and
    // the empty line. The packet, over 40 KB, is written here because it would not fit under the
    // limit that Fill sets.
    for (int i = 0; i < 20; ++i) b.AddItem(Mail(), kHead + std::string(2000, 'a' + i) + "\r\n");
    Write(b);
    ASSERT_TRUE(Load());
  }
  RangeResult Fill(WriteMode mode) {
    OutputFile out(files, io);
    EXPECT_EQ(out.Open(OutPath(), mode), OpenOutcome::Opened);
    // Set only after the open, and declared after `out`, so it goes out of scope first and the
    // output is cleaned up afterwards. Fill never commits: an overwrite is thereby given up, while
    // items already appended stay.
    test::FileSizeLimit full(16 * 1024);
    return ExtractRange(loaded, out, 1, 20, {}, "");
  }
};

TEST_F(FullDiskTest, DuringOverwriteTheOldFileStaysByteForByte) {
  const std::string old = "the old extraction\r\n" + std::string(3000, 'o');
  Put(OutPath(), old);
  const RangeResult r = Fill(WriteMode::Overwrite);
  EXPECT_EQ(r.error, 61);
  EXPECT_EQ(OutBytes(), old);
  // The old file, P1.NET and P1.TRV; a work file left behind would make four.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// A long item is written before it is whole: when the disk fills part way through it,
// what was written of it goes again.
TEST_F(ExtractTest, DuringAppendAPartOfALongItemIsCutOff) {
  packet::ScanOptions wwiv5;
  wwiv5.boardKind = common::BoardKind::Wwiv5;
  PacketBuilder b;
  b.AddItem(Mail(), kHead + "short\r\n");
  b.AddItem(Mail(), kHead + std::string(size_t{3} << 20, 'x') + "\r\n");
  Write(b);
  ASSERT_TRUE(Load(wwiv5));
  const std::string old = "kept\r\n";
  Put(OutPath(), old);
  OutputFile out(files, io);
  ASSERT_EQ(out.Open(OutPath(), WriteMode::Append), OpenOutcome::Opened);
  RangeResult r;
  {
    // The first item fits easily; the second, 3 MiB of text, meets the 2 MiB limit after part of
    // it is on disk. The block ends the limit before Abandon, and `r` is declared outside it to
    // outlive it.
    test::FileSizeLimit full(2 << 20);
    r = ExtractRange(loaded, out, 1, 2, {}, "");
  }
  EXPECT_EQ(r.error, 61);
  // Only the short item counts, although bytes of the second had been written too.
  EXPECT_EQ(r.written, 1);
  out.Abandon();
  EXPECT_EQ(OutBytes(), old + "short\r\n\r\n");
}

TEST_F(FullDiskTest, DuringAppendTheOldBytesAndWholeItemsStay) {
  const std::string old = "kept\r\n";
  Put(OutPath(), old);
  const RangeResult r = Fill(WriteMode::Append);
  EXPECT_EQ(r.error, 61);
  EXPECT_GT(r.written, 0);
  const std::string bytes = OutBytes();
  EXPECT_EQ(bytes.substr(0, old.size()), old);
  // 16384 bytes hold the 6 old ones and at most eight items: 6 + 8 * 2004 = 16038. The size must
  // match the count reported exactly, so a piece of the next item left at the end would fail here.
  EXPECT_EQ(bytes.size(), old.size() + static_cast<size_t>(r.written) * 2004);
}

}  // namespace
}  // namespace torva::extract
