/*
 * The network's own files as WWIV 5 wrote them (tests/data/wwiv5/network), read as
 * WWIV's own tool reads them (wwivutil's output beside them), and the files damaged,
 * missing or holding what a reader must never keep (callout.net's passwords).
 */
#include "board/network_files.h"

#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/board_fixture.h"

namespace torva::board {
namespace {

// Ends in a slash because bare file names are appended to it. TORVA_SOURCE_DIR has to be a string
// literal, since it is joined to the text at compile time.
const std::string kNetwork = TORVA_SOURCE_DIR "/tests/data/wwiv5/network/";

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty text, so a
// missing wwivutil file shows up later as zero wanted records.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// wwivutil's records for one network: "key: value" lines, a record per "sysnum".
std::vector<std::map<std::string, std::string>> WwivutilRecords(const std::string& file,
                                                                const std::string& network) {
  std::istringstream in(FileText(kNetwork + file));
  std::vector<std::map<std::string, std::string>> out;
  std::string line;
  bool inNetwork = false;
  while (std::getline(in, line)) {
    // Such a header line opens or closes collecting: with "testnet" only a line ending in ":
    // testnet" opens it, and the header of another network closes it again.
    if (line.find("information: : ") != std::string::npos) {
      inNetwork = line.ends_with(": " + network);
      continue;
    }
    const size_t colon = line.find(':');
    if (!inNetwork || colon == std::string::npos) continue;
    // Only the first colon splits the line, so a time such as "00:00:00" stays whole in the value.
    // The key keeps leading blanks, if there are any.
    const std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    // For a value of blanks alone the search gives npos, and erasing that many characters leaves
    // it empty.
    value.erase(0, value.find_first_not_of(' '));
    // "sysnum" has to come first in its record: keys before the first one are dropped, and later
    // keys go to the newest record.
    if (key == "sysnum") out.emplace_back();
    if (!out.empty()) out.back()[key] = value;
  }
  return out;
}

// wwivutil's ctime form, "Thu Jan  1 00:00:00 1970", in UTC seconds.
uint32_t CtimeSeconds(const std::string& text) {
  // The braces zero the fields strptime does not set. timegm reads the result as UTC, so the time
  // zone of the machine running the test cannot shift it. Text that does not parse gives
  // UINT32_MAX, while the 1970 example above gives 0.
  struct tm tm {};
  if (!::strptime(text.c_str(), "%a %b %d %H:%M:%S %Y", &tm)) return UINT32_MAX;
  return static_cast<uint32_t>(::timegm(&tm));
}

class NetworkFiles : public ::testing::Test {
 protected:
  // The member f is built before this body runs, so its directory is there to copy into. Tests
  // read the copy and leave the source tree's data alone.
  NetworkFiles() {
    std::filesystem::copy(kNetwork, f.dir.path(), std::filesystem::copy_options::recursive);
  }
  test::BoardFixture f;
};

TEST_F(NetworkFiles, EveryContactFieldReadsAsWwivutilShowsIt) {
  const NetFile<Contact> read = ReadContacts(f.files, "");
  ASSERT_EQ(read.state, NetFileState::Read) << read.problem;
  const auto want = WwivutilRecords("wwivutil_contact.txt", "testnet");
  // The loop pairs records by position, so both lists need the same length and order; a mismatch
  // stops the test before anything is indexed.
  ASSERT_EQ(read.records.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Contact& c = read.records[i];
    // A copy, because operator[] on a map is not const. A key missing from the tool's output gives
    // an empty text, which equals no number, so the check fails instead of passing unnoticed.
    auto w = want[i];
    SCOPED_TRACE("node " + w["sysnum"]);
    EXPECT_EQ(std::to_string(c.node), w["sysnum"]);
    EXPECT_EQ(std::to_string(c.contacts), w["numcontacts"]);
    EXPECT_EQ(std::to_string(c.failures), w["numfails"]);
    EXPECT_EQ(c.firstContact, CtimeSeconds(w["firstcontact"]));
    EXPECT_EQ(c.lastContact, CtimeSeconds(w["lastcontact"]));
    // The key must match the spelling in wwivutil's output letter for letter.
    EXPECT_EQ(c.lastContactSent, CtimeSeconds(w["lastcontatsent"]));
    EXPECT_EQ(c.lastTry, CtimeSeconds(w["lasttry"]));
    EXPECT_EQ(std::to_string(c.bytesReceived), w["bytes_received"]);
    EXPECT_EQ(std::to_string(c.bytesSent), w["bytes_sent"]);
    EXPECT_EQ(std::to_string(c.bytesWaiting), w["bytes_waiting"]);
  }
  // ForNode searches by node number, not by position, and answers null for a node without a
  // record, such as 9.
  EXPECT_EQ(ForNode(read, 2)->bytesWaiting, 246736u);
  EXPECT_EQ(ForNode(read, 9), nullptr);
}

// Every field at its own offset, with values that would show a swapped or shifted one.
TEST(Contacts, FieldOffsets) {
  std::vector<uint8_t> bytes(kContactRecordSize);
  // Byte i holds i + 1, so a value shows where it was read: node takes bytes 01 02, low byte
  // first, giving 0x0201. bytesWaiting ends with 0x22, the 34th and last byte of the record.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  const Contact c = ParseContacts(bytes).at(0);
  EXPECT_EQ(c.node, 0x0201);
  EXPECT_EQ(c.contacts, 0x0403);
  EXPECT_EQ(c.failures, 0x0605);
  EXPECT_EQ(c.firstContact, 0x0A090807u);
  EXPECT_EQ(c.lastContact, 0x0E0D0C0Bu);
  EXPECT_EQ(c.lastContactSent, 0x1211100Fu);
  EXPECT_EQ(c.lastTry, 0x16151413u);
  EXPECT_EQ(c.bytesReceived, 0x1A191817u);
  EXPECT_EQ(c.bytesSent, 0x1E1D1C1Bu);
  EXPECT_EQ(c.bytesWaiting, 0x2221201Fu);
  EXPECT_EQ(ContactTimeText(0), "never");
}

TEST_F(NetworkFiles, CalloutOptionsAsWwivParsesThem) {
  const NetFile<Callout> read = ReadCallouts(f.files, "");
  ASSERT_EQ(read.state, NetFileState::Read) << read.problem;
  const auto want = WwivutilRecords("wwivutil_callout.txt", "testnet");
  ASSERT_EQ(read.records.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Callout& c = read.records[i];
    // at() throws when the key is missing, which fails the test, and it works on the const list
    // without a copy.
    SCOPED_TRACE(want[i].at("sysnum"));
    EXPECT_EQ(std::to_string(c.node), want[i].at("sysnum"));
    EXPECT_EQ(c.minutes, 60);
    EXPECT_TRUE(c.hasPassword);
    EXPECT_FALSE(c.neverCall);
    EXPECT_EQ(c.other, "&");  // wwivutil's "options: {1}", no option TORVA knows
  }
}

TEST(Callouts, OptionCharacters) {
  struct Case {
    const char* line;
    bool neverCall, hidePending;
    std::optional<int> minutes, first, last, kb;
    bool password;
    const char* other;
  };
  // In these rows /n gives the minutes, (n and )n the first and last hour, |n the kilobytes, and a
  // quoted text the password. Option characters inside the quotes do not count, and an unclosed
  // quote takes in the rest of the line, so its /5 sets no minutes. Characters that are no known
  // option, such as ~, collect in other.
  const Case cases[] = {
      {"@2", false, false, {}, {}, {}, {}, false, ""},
      {"@2 + =", true, true, {}, {}, {}, {}, false, ""},
      {"@2 /5", false, false, 10, {}, {}, {}, false, ""},  // WWIV calls at most every 10
      {"@2 /60 (3 )7 |20", false, false, 60, 3, 7, 20, false, ""},
      {"@2 \"with + and /1 inside\" ~", false, false, {}, {}, {}, {}, true, "~"},
      {"@2 \"unclosed /5", false, false, {}, {}, {}, {}, true, ""},
      {"@2 \"\"", false, false, {}, {}, {}, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto r = ParseCalloutLine(c.line);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->node, 2);
    EXPECT_EQ(r->neverCall, c.neverCall);
    EXPECT_EQ(r->hidePending, c.hidePending);
    EXPECT_EQ(r->minutes, c.minutes);
    EXPECT_EQ(r->firstHour, c.first);
    EXPECT_EQ(r->lastHour, c.last);
    EXPECT_EQ(r->minKilobytes, c.kb);
    EXPECT_EQ(r->hasPassword, c.password);
    EXPECT_EQ(r->other, c.other);
  }
  // A record needs "@" at the start with a number right after it. 70000 is beyond 16 bits and
  // names no node, and a leading ";" hides the "@2" behind it.
  for (const char* none : {"", "2 /60", "@", "@x", "@70000", "; @2"})
    EXPECT_FALSE(ParseCalloutLine(none)) << none;
}

TEST(Binkp, HostPerNode) {
  EXPECT_EQ(ParseBinkpLine("@2 bbs.example.org:24554")->host, "bbs.example.org:24554");
  // A TAB separates as well as a blank, the port stays part of the host, and words after the host
  // are ignored.
  EXPECT_EQ(ParseBinkpLine("@7\t10.0.0.7:24554 extra")->host, "10.0.0.7:24554");
  for (const char* none : {"@2", "@2 ", "@2x host", "host:1"})
    EXPECT_FALSE(ParseBinkpLine(none)) << none;
}

// Missing files are no error; a damaged one is read as far as it goes and named.
TEST(NetworkFilesDamage, MissingIsNothingDamagedIsNamed) {
  test::BoardFixture f;
  EXPECT_EQ(ReadContacts(f.files, "").state, NetFileState::Missing);
  EXPECT_EQ(ReadCallouts(f.files, "").state, NetFileState::Missing);
  EXPECT_EQ(ReadBinkp(f.files, "").state, NetFileState::Missing);
  EXPECT_EQ(ReadSubscribers(f.files, "", "GENCHAT").state, NetFileState::Missing);
  EXPECT_TRUE(f.io.errors.empty());

  // 70 bytes are two records of 34 and 2 bytes over: the two whole records are kept although the
  // state is Damaged.
  f.dir.Write("contact.net", std::string(70, '\0'));
  const auto contacts = ReadContacts(f.files, "");
  EXPECT_EQ(contacts.state, NetFileState::Damaged);
  EXPECT_EQ(contacts.records.size(), 2u);
  EXPECT_EQ(DamagedText(kContactNet, contacts.problem),
            "contact.net is damaged: 70 bytes are no whole number of 34-byte records");

  f.dir.Write("callout.net", "; a comment\r\n@2 /60\r\n@two\r\n@3 +\r\n");
  const auto callouts = ReadCallouts(f.files, "");
  EXPECT_EQ(callouts.state, NetFileState::Damaged);
  EXPECT_EQ(callouts.problem, "line 3 names no node");
  EXPECT_EQ(callouts.records.size(), 2u);
}

TEST(Subscribers, OneNodePerLine) {
  test::BoardFixture f;
  // The file name is "n", the subtype and ".net". The blank line is skipped, and 40000 would turn
  // negative if node numbers were read as signed 16-bit values.
  f.dir.Write("nGENCHAT.net", "2\r\n3\r\n\r\n40000\r\n");
  f.dir.Write("nEMPTY.net", "");
  f.dir.Write("nBAD.net", "2\r\nfive\r\n");
  const auto genchat = ReadSubscribers(f.files, "", "GENCHAT");
  EXPECT_EQ(genchat.state, NetFileState::Read);
  EXPECT_EQ(genchat.records, (std::vector<uint16_t>{2, 3, 40000}));
  EXPECT_EQ(ReadSubscribers(f.files, "", "genchat").records.size(), 3u);  // names fold case
  const auto empty = ReadSubscribers(f.files, "", "EMPTY");
  // An empty list is Read with no records, which callers can tell from a list that is Missing.
  EXPECT_EQ(empty.state, NetFileState::Read);
  EXPECT_TRUE(empty.records.empty());
  EXPECT_EQ(ReadSubscribers(f.files, "", "BAD").state, NetFileState::Damaged);
  // A subtype is a name in this directory, never a path.
  f.dir.Write("sub/x.net", "2\r\n");
  EXPECT_EQ(ReadSubscribers(f.files, "", "../nGENCHAT").state, NetFileState::Missing);
  // The ending is added to whatever is asked for, so a name that already has it finds nothing
  // although nGENCHAT.net exists.
  EXPECT_EQ(ReadSubscribers(f.files, "", "GENCHAT.net").state, NetFileState::Missing);
}

}  // namespace
}  // namespace torva::board
