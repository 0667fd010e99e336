// The viewer run on a board: start-up, the packet picker, loading, and the ways it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "common/text.h"
#include "control/startup.h"
#include "screen/keys.h"
#include "support/control_app.h"
#include "views/packet_picker.h"

namespace torva::control {
namespace {

namespace k = screen::keys;
using test::ControlApp;
using test::MailPacket;

TEST(Startup, ConsoleLinesThenTitleAndFirstRunSettingsFile) {
  ControlApp t;
  t.settingsFile = false;
  t.AddPacket("P1.NET", MailPacket(2));
  t.terminal.Then([&] {
    EXPECT_FALSE(t.app->state.consoleMode);
    EXPECT_NE(t.Row(19).find("TORVA 2.00ß"), std::string::npos);  // the title screen
  });
  t.terminal.Key("x");  // ends the title pause
  t.terminal.Then([&] { EXPECT_NE(t.Line1().find("TORVA.INI written."), std::string::npos); });
  EXPECT_EQ(t.Run(), 0);
  const std::string& c = t.console.text;
  EXPECT_NE(c.find("■ File sharing/locking detected\n"), std::string::npos) << c;
  EXPECT_NE(c.find("■ Reading CONFIG.DAT\n"), std::string::npos) << c;
  EXPECT_TRUE(std::filesystem::exists(t.dir / "TORVA.INI"));
}

TEST(Startup, SecondRunLeavesTheSettingsFileAlone) {
  ControlApp t;
  t.AddPacket("P1.NET", MailPacket(1));
  t.dir.Write("TORVA.INI", "[TORVA]\r\nSOUND = OFF\r\n");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.dir.Read("TORVA.INI"), "[TORVA]\r\nSOUND = OFF\r\n");
  EXPECT_FALSE(t.app->settings.SOUND);
}

TEST(Startup, WithoutConfigDatEndsWithCodeOne) {
  ControlApp t;
  t.Make();
  std::filesystem::remove_all(t.dir.path() + "/CONFIG.DAT");
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path()))
    if (e.path().filename().string() == "config.dat") std::filesystem::remove(e.path());
  EXPECT_EQ(t.Run(), 1);
  EXPECT_NE(t.console.text.find("\nError: Unable to locate or open CONFIG.DAT!\n"),
            std::string::npos)
      << t.console.text;
}

// The board WWIV 5.9 wrote, in place of the fixture's own board.
void UseWwiv5Board(ControlApp& t) {
  t.Make();
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path()))
    std::filesystem::remove_all(e.path());
  std::filesystem::copy(TORVA_SOURCE_DIR "/tests/data/wwiv5/board", t.dir.path(),
                        std::filesystem::copy_options::recursive);
  t.dir.Write("TORVA.INI", "[TORVA]\r\n");
}

TEST(Startup, Wwiv5BoardStartsFromConfigJsonAndOffersItsPackets) {
  ControlApp t;
  UseWwiv5Board(t);
  t.terminal.Key("x");  // ends the title pause
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.boardKind, common::BoardKind::Wwiv5);
    EXPECT_EQ(t.app->state.dataDir, "data/");
    EXPECT_TRUE(t.Shows("local.net")) << t.Row(9);
    EXPECT_TRUE(t.Shows("s2.net"));
  });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_NE(t.console.text.find("■ Reading config.json\n■ Reading networks.json\n"),
            std::string::npos)
      << t.console.text;
}

// testnet/s2.net holds mail from this system, node 1, which testnet's node list marks as a
// network coordinator and telnet node (flags 0x0804: "Server" and "USR HST96" on DOS).
TEST(Startup, Wwiv5BoardShowsItsNodeFlagsByWwiv5Names) {
  ControlApp t;
  UseWwiv5Board(t);
  t.terminal.Keys({"x", k::kDown, "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(10).find("Interop Home BBS"), std::string::npos) << t.Row(10);
    EXPECT_NE(t.Row(15).find("[■] NC"), std::string::npos) << t.Row(15);
    EXPECT_NE(t.Row(15).find("[■] Telnet"), std::string::npos) << t.Row(15);
    EXPECT_NE(t.Row(14).find("[ ] Server"), std::string::npos) << t.Row(14);
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
}

// icenet/local.net holds network3's analysis mail, from and to system 0: a rewrite with
// DROP_BAD_NODE on (the default) keeps it, and warns of no unknown node.
TEST(Startup, Wwiv5BoardRewriteKeepsTheMailToSystemZero) {
  ControlApp t;
  UseWwiv5Board(t);
  const std::string before = demo::ReadWholeFile(t.dir / "icenet/local.net");
  t.terminal.Keys({"x", "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.packetName, "local.net"); });
  t.terminal.Key(k::Alt('C'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Rewrite the current packet?"), std::string::npos) << t.Line1();
    EXPECT_EQ(t.Line2().find("unknown nodes"), std::string::npos) << t.Line2();
  });
  t.terminal.Key("y");
  t.WaitFor(21, "Use cursor pad keys to select packet");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(demo::ReadWholeFile(t.dir / "icenet/local.net"), before);
}

TEST(Startup, Wwiv5BoardWithoutAUsableConfigurationEndsWithCodeOne) {
  struct Case {
    const char* file;
    const char* text;
    const char* message;
    const char* environment = nullptr;  // TORVA_BOARD_KIND
  };
  const Case cases[] = {
      {"config.json", "{\"config\": ", "\nError: config.json: parse error at line 1, column 12"},
      {"data/networks.json", "{\"networks\": 5}",
       "\nError: data/networks.json: no \"networks\" list\n"},
      {"TORVA.INI", "[TORVA]\r\nBOARD_KIND = DOS\r\n",
       "\nError: Unable to locate or open CONFIG.DAT!\n"},
      {"TORVA.INI", "[TORVA]\r\n", "\nError: TORVA_BOARD_KIND must be AUTO, DOS or WWIV5!\n",
       "WWIV 5"},
  };
  for (const auto& c : cases) {
    ControlApp t;
    UseWwiv5Board(t);
    t.dir.Write(c.file, c.text);
    if (c.environment) ::setenv("TORVA_BOARD_KIND", c.environment, 1);
    EXPECT_EQ(t.Run(), 1) << c.file;
    ::unsetenv("TORVA_BOARD_KIND");
    EXPECT_NE(t.console.text.find(c.message), std::string::npos) << t.console.text;
  }
}

TEST(Startup, LineModeChoice) {
  struct Case {
    int rows, vidDefault;
    bool noHi, maxRezIn;
    std::array<uint8_t, 5> modes;
    int screenLines, vidAfter;
    bool maxRezAfter;
  };
  const Case cases[] = {
      {60, 50, true, true, {25, 0, 0, 0, 0}, 25, 25, false},
      {45, 50, false, false, {25, 30, 43, 0, 0}, 25, 25, false},
      {45, 43, false, false, {25, 30, 43, 0, 0}, 43, 43, true},
      {60, 25, false, true, {25, 30, 43, 50, 60}, 25, 25, false},
  };
  for (const Case& c : cases) {
    common::ViewerState s;
    common::ProgramSettings p;
    s.noHighRes = c.noHi;
    p.VID_DEFAULT = c.vidDefault;
    p.SCR_MAX_REZ = c.maxRezIn;
    ChooseLineModes(s, p, [&](int n) { return TryLineMode(c.rows, n); });
    EXPECT_EQ(s.lineModes, c.modes);
    EXPECT_EQ(s.screenLines, c.screenLines);
    EXPECT_EQ(p.VID_DEFAULT, c.vidAfter);
    EXPECT_EQ(p.SCR_MAX_REZ, c.maxRezAfter);
    EXPECT_EQ(s.highResAvailable, c.modes[1] + c.modes[2] + c.modes[3] + c.modes[4] > 0);
  }
}

TEST(PacketPicker, ListsPacketsInTheirSortOrderAndLoadsTheChosenOne) {
  ControlApp t;
  t.AddPacket("P10.NET", MailPacket(3));
  t.AddPacket("DEAD.NET", MailPacket(1));
  t.AddPacket("P1.NET", MailPacket(2));
  demo::BoardNetwork& local = t.builder.AddNetwork("FILEnet", 1, "FILENET");
  local.nodes = t.Net().nodes;
  local.AddPacket("LOCAL.NET", MailPacket(1));
  t.terminal.Key("x");
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(9).find("FILEnet"), std::string::npos);
    EXPECT_NE(t.Row(9).find("LOCAL.NET"), std::string::npos) << t.Row(9) << "\n" << t.Row(10);
    EXPECT_NE(t.Row(10).find("P1.NET "), std::string::npos);
    EXPECT_NE(t.Row(11).find("P10.NET"), std::string::npos);
    EXPECT_NE(t.Row(12).find("DEAD.NET"), std::string::npos);
    // Past the table the three fields are blank; the frame's separators stay.
    for (auto [col, width] : {std::pair{16, 18}, {35, 14}, {50, 15}}) {
      for (int c = col; c < col + width; ++c) EXPECT_EQ(t.app->screen.At(13, c).ch, ' ') << c;
    }
    // The bar fills the three fields whole; the size has a blank on either side.
    const auto& settings = t.app->settings;
    for (auto [col, width] : {std::pair{16, 18}, {35, 14}, {50, 15}}) {
      for (int c = col; c < col + width; ++c)
        EXPECT_EQ(t.app->screen.At(9, c).attr, screen::Attr(settings.CBAR_FORE, settings.CBAR_BACK))
            << c;
    }
    const std::string size = t.app->screen.RowText(9).substr(49, 15);
    EXPECT_EQ(size.front(), ' ') << size;
    EXPECT_NE(size[13], ' ') << size;
    EXPECT_EQ(size.back(), ' ') << size;
  });
  t.terminal.Keys({k::kDown, k::kDown, "\r", "x"});
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.packetName.size(), 7u);
    EXPECT_EQ(t.app->packet.itemCount(), 3);
    EXPECT_NE(t.Row(9).find("1 of 3"), std::string::npos) << t.Row(9);
  });
  EXPECT_EQ(t.Run(), 0);
}

// The arrow marks the packet left last, also when its network's name is stored with
// blanks before the NUL (the loop keeps the name trimmed).
TEST(PacketPicker, ArrowMarksThePacketLeftLast) {
  ControlApp t;
  demo::BoardNetwork& net = t.builder.AddNetwork("FILEnet  ", 1, "FILENET");
  net.nodes = t.Net().nodes;
  net.AddPacket("LOCAL.NET", MailPacket(2));
  t.AddPacket("P1.NET", MailPacket(2));
  t.terminal.Keys({"x", "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor pad keys to select packet");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->screen.At(9, 35).ch, 26) << t.Row(9);
    EXPECT_EQ(t.app->screen.At(10, 35).ch, ' ') << t.Row(10);
  });
  EXPECT_EQ(t.Run(), 0);
}

TEST(PacketPicker, MarksForMoreRowsAndTheBarOnThePacketJustLeft) {
  ControlApp t;
  for (int i = 1; i <= 12; ++i) t.AddPacket("S" + std::to_string(10 + i) + ".NET", MailPacket(1));
  const auto bar = [&](int row) {
    const auto& s = t.app->settings;
    return t.app->screen.At(row, 20).attr == screen::Attr(s.CBAR_FORE, s.CBAR_BACK);
  };
  const auto marks = [&] {
    return std::string{static_cast<char>(t.app->screen.At(8, 63).ch),
                       static_cast<char>(t.app->screen.At(18, 63).ch)};
  };
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor pad keys to select packet");
  t.terminal.Then([&] { EXPECT_EQ(marks(), "\xCD\x1F"); });  // rows below only
  t.terminal.Keys({k::kDown, k::kDown, k::kDown});
  t.terminal.Then([&] { EXPECT_EQ(marks(), "\xCD\x1F"); });
  t.terminal.Key(k::kEnd);
  t.terminal.Then([&] { EXPECT_EQ(marks(), "\x1E\xCD"); });  // rows above only
  t.terminal.Keys({k::kUp, k::kUp, k::kUp, k::kUp, k::kUp, k::kUp, k::kUp, k::kUp, k::kUp});
  t.terminal.Then([&] { EXPECT_EQ(marks(), "\x1E\x1F"); });
  // The 11th packet, left again: the bar waits on it.
  t.terminal.Keys({k::kEnd, k::kUp, "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.packetName, "S21.NET"); });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor pad keys to select packet");
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(16).find("S21.NET"), std::string::npos) << t.Row(16);
    EXPECT_TRUE(bar(16));
  });
  // A click moves the bar, a double click opens the packet.
  t.terminal.Key(k::ClickKey({10, 40, false}));
  t.terminal.Then([&] {
    EXPECT_TRUE(bar(10));
    EXPECT_FALSE(bar(16));
  });
  t.terminal.Key(k::ClickKey({10, 40, true}));
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.packetName, "S15.NET"); });
  // q in the list asks to leave, as ESC does there.
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor pad keys to select packet");
  t.terminal.Key("q");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Are you sure you want to exit to DOS?"), std::string::npos);
  });
  t.terminal.Key("y");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());

  struct Case {
    int entry, count;
    views::ListCursor at;
  };
  for (const Case& c : {Case{1, 12, {1, 9}}, Case{9, 12, {1, 17}}, Case{11, 12, {4, 16}},
                        Case{30, 30, {22, 17}}, Case{15, 30, {11, 13}}}) {
    const views::ListCursor got = views::CursorOn(c.entry, c.count);
    EXPECT_EQ(got, c.at) << c.entry << ": " << got.top << "/" << got.bar;
    EXPECT_EQ(got.Highlighted(views::kPacketListShape), c.entry);
  }
}

TEST(Window, AtTwentyFourRowsTogglesShowTheirStateAndQAsksToLeave) {
  ControlApp t;
  t.terminal.rows = 24;
  t.LoadPacket(MailPacket(2));
  t.terminal.Key(k::Alt('S'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line2().find("[ ] Sound │ [ ] MaxRez = 25"), std::string::npos) << t.Line2();
  });
  t.terminal.Key(k::Alt('S'));
  t.terminal.Then([&] { EXPECT_NE(t.Line2().find("[■] Sound"), std::string::npos) << t.Line2(); });
  t.terminal.Key("q");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Are you sure you want to exit TORVA? [y/n]"), std::string::npos);
  });
  t.terminal.Key("n");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Keys({"Q", "y"});
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// A text at 50 lines in a window that shrinks: the largest count that fits takes over at
// once, and at 24 rows the text viewer keeps its status bar on the last row.
TEST(Window, TheTextViewerFollowsAShrinkingWindow) {
  ControlApp t;
  t.terminal.rows = 50;
  t.LoadPacket(MailPacket(2));
  t.terminal.Keys({k::Ctrl('V'), k::Ctrl('V'), k::Ctrl('V'), k::Alt('V'), "\r"});
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.screenLines, 50);
    EXPECT_EQ(t.app->screen.rows(), 50);
  });
  const auto resize = [&](int rows) {
    t.terminal.Then([&t, rows] { t.terminal.rows = rows; });
    t.terminal.Key(k::kResize);
  };
  resize(45);
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.screenLines, 43);
    EXPECT_EQ(t.app->screen.rows(), 43);
    EXPECT_NE(t.Row(43).find("║ Line"), std::string::npos) << t.Row(43);
    // A short text keeps its rows: only blank rows below it made way.
    EXPECT_NE(t.Row(4).find("0123456789"), std::string::npos) << t.Row(4);
  });
  resize(24);
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->screen.rows(), 24);
    EXPECT_NE(t.Row(24).find("║ Line"), std::string::npos) << t.Row(24);
    EXPECT_NE(t.Row(4).find("0123456789"), std::string::npos) << t.Row(4);
  });
  resize(30);  // more room: the viewer takes the 25 rows it shows at that count
  // A click or the wheel is no answer to the viewer's prompt at the end of the text.
  t.terminal.Keys({k::ClickKey({3, 3, false}), k::kWheelDown});
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->screen.rows(), 25);
    EXPECT_NE(t.Row(25).find("║ Line"), std::string::npos) << t.Row(25);
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->screen.rows(), 25);
    EXPECT_EQ(t.app->state.lineModes, (std::array<uint8_t, 5>{25, 30, 0, 0, 0}));
  });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

TEST(Loading, GarbageBetweenItemsIsRepairedAndLeadingJunkNoticed) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddFill(10);
  p.AddItem(demo::PacketBuilder::Header(2), "hello");
  p.AddFill(100);
  p.AddItem(demo::PacketBuilder::Header(2), "world");
  t.AddPacket("P1.NET", p);
  t.terminal.Keys({"x", "\r"});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("WARNING: First item bad!  P1.NET might not be a valid packet!"),
              std::string::npos);
    EXPECT_NE(t.Line2().find("Do you want to load it anyway? [y/n]"), std::string::npos);
  });
  t.terminal.Key("y");
  // The repair stays in sight until a key.
  t.WaitFor(22, "Press any key...");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Recovery successful @140 [100 bytes skipped]."), std::string::npos)
        << t.Line1();
    EXPECT_EQ(t.app->packet.itemCount(), 3);  // the scan's, before the first item is shown
  });
  t.terminal.Key("x");
  t.WaitFor(21, "NOTICE");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("NOTICE: First 10 bytes of packet are invalid!"), std::string::npos)
        << t.Line1();
    EXPECT_NE(t.Line2().find("Use ALT+C to rewrite packet.  Press any key..."), std::string::npos);
  });
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] { EXPECT_EQ(t.app->packet.itemCount(), 3); });
  EXPECT_EQ(t.Run("/LOG"), 0);
  // With /LOG every change the load made is in the error log.
  const std::string log = t.dir.Read("ERRLOG.TRV");
  EXPECT_NE(log.find("[P1.NET] Byte 40 - Deleted placeholder of 100 bytes written"),
            std::string::npos)
      << log;
  // The recovery's lines were on screen while the scan ran.
  const auto& shown = t.terminal.messages;
  for (const char* line : {"Item #1 appears to be invalid - Recovering",
                           "Recovery successful @140 [100 bytes skipped]."})
    EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end())
        << line << "\n"
        << testing::PrintToString(shown);
  const std::string bytes = t.PacketBytes("P1.NET");
  const auto items = demo::ParsePacket(std::string_view(bytes).substr(10));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].header.mainType, packet::kDeletedType);
  EXPECT_EQ(items[1].header.length, 76);
}

TEST(Exit, NoIndexIsLeftAfterAltXOrCtrlBreakAndOthersWorkFilesStay) {
  for (const bool viaAltX : {true, false}) {
    ControlApp t;
    t.AddPacket("P1.NET", MailPacket(3));
    t.terminal.Keys({"x", "\r"});
    t.terminal.Then([&] { EXPECT_TRUE(t.FileExists("P1.TRV")); });
    t.terminal.Then([&] {
      std::ofstream(std::filesystem::path(t.NetworkPath("P1.NET")).parent_path() / "____TEMP.TRV")
          << "left over";
    });
    if (viaAltX) {
      t.terminal.Key(k::Alt('X'));
      t.terminal.Then([&] {
        EXPECT_NE(t.Line1().find("Are you sure you want to exit TORVA? [y/n]"), std::string::npos)
            << t.Line1() << t.Line2();
      });
      t.terminal.Key("y");
    }
    EXPECT_EQ(t.Run(), 0);
    EXPECT_FALSE(t.FileExists("P1.TRV"));
    // A work file this run did not make is another run's: it stays.
    EXPECT_TRUE(t.FileExists("____TEMP.TRV"));
    EXPECT_NE(t.Row(2).find("TORVA 2.00ß"), std::string::npos) << t.Row(2);  // final screen
    EXPECT_EQ(t.app->reporter.afterword().rows, 4);
  }
}

// A failure that is no run-time error (allocation, a library's own) must still end
// through the reporter: message, clean-up, no work file, no crash with the terminal raw.
TEST(Exit, ForeignFailureInTheLoopIsReportedAsFatal) {
  struct Case {
    std::function<void()> fail;
    const char* text;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Error: Insufficient memory to process!"},
      {[] { throw std::out_of_range("at"); }, "Error: RTL runtime error #51"},
  };
  for (const Case& c : cases) {
    ControlApp t;
    t.AddPacket("P1.NET", MailPacket(3));
    t.terminal.Keys({"x", "\r"});
    t.terminal.Then([&] { EXPECT_TRUE(t.FileExists("P1.TRV")); });
    t.terminal.Then(c.fail);
    EXPECT_EQ(t.Run(), 0);
    EXPECT_FALSE(t.FileExists("P1.TRV"));
    EXPECT_EQ(t.Row(1).substr(0, std::string(c.text).size()), c.text) << t.Row(1);
    EXPECT_EQ(t.Row(2).substr(0, 18), "Error Source: Main");
  }
}

// An FTN network of a WWIV 5 board holds WWIV packets beside its FidoNet files: the
// local.net WWIV's FTN program imported is listed and shown, without a node list.
TEST(Startup, Wwiv5FtnNetworksPacketsAreListedAndShown) {
  ControlApp t;
  t.builder.options().layout = demo::BoardLayout::Wwiv5;
  auto& fido = t.builder.AddNetwork("FidoNet", 0, "fidonet");
  fido.type = "ftn";
  fido.AddPacket("local.net", test::MailPacket(2));
  fido.AddPacket("s32765.net", test::MailPacket(1));  // waiting for export
  fido.AddFile("00000001.pkt", std::string(60, '\0'));
  t.AddPacket("P1.NET", test::MailPacket(1));
  t.terminal.Key("x");
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(9).find("FidoNet"), std::string::npos) << t.Row(9);
    EXPECT_NE(common::Upper(t.Row(9)).find("LOCAL.NET"), std::string::npos) << t.Row(9);
    EXPECT_FALSE(t.Shows("00000001"));
  });
  t.terminal.Key(k::kDown);
  t.terminal.Then([&] {
    EXPECT_NE(t.Line2().find("Waits for export to the FTN side"), std::string::npos) << t.Line2();
  });
  t.terminal.Key(k::kUp);
  t.terminal.Key("\r");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.itemCount(), 2);
    EXPECT_NE(t.Row(7).find("FidoNet"), std::string::npos) << t.Row(7);
  });
  t.terminal.Key(k::Alt('N'));
  t.WaitFor(21, "This network has no node list (BBSDATA.NET)");
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
}

// testnet's own files as WWIV 5 left them (contact.net, callout.net): the packet list
// and the node display show what they say of the node (the display in the top box, put
// back when it ends); the session password is on no screen.
TEST(Startup, Wwiv5NodeDisplayShowsTheNetworksOwnFiles) {
  ControlApp t;
  UseWwiv5Board(t);
  for (const char* file : {"contact.net", "callout.net"})
    std::filesystem::copy_file(TORVA_SOURCE_DIR "/tests/data/wwiv5/network/" + std::string(file),
                               t.dir / ("testnet/" + std::string(file)));
  const auto noPassword = [&] {
    for (int r = 1; r <= 25; ++r) {
      EXPECT_EQ(t.Row(r).find("pass2"), std::string::npos) << t.Row(r);
      EXPECT_EQ(t.Row(r).find("pass3"), std::string::npos) << t.Row(r);
    }
  };
  std::string title;
  // The packet list says whom s2.net waits for, and what contact.net knows of the calls.
  t.terminal.Keys({"x", k::kDown});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line2().find("Waits for @2: last contact never, 0 failed calls"), std::string::npos)
        << t.Line2();
  });
  t.terminal.Key(k::kUp);
  t.terminal.Then([&] {
    EXPECT_NE(t.Line2().find("Press ENTER when packet is selected"), std::string::npos)
        << t.Line2();
  });
  t.terminal.Keys({k::kDown, "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] { title = t.Row(2); });
  t.terminal.Key(k::Alt('F'));  // from node 1, this system
  t.WaitFor(10, "Interop Home BBS");
  t.terminal.Then([&] { EXPECT_NE(t.Row(2).find("@1 is this system"), std::string::npos); });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Key(k::Alt('N'));
  t.WaitFor(10, "Night Owl Hub");
  t.terminal.Keys({k::kDown, "\r"});  // node 2, which this system calls
  t.WaitFor(10, "Night Owl Hub");
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(2).find("Last contact: never   Last try: never"), std::string::npos)
        << t.Row(2);
    EXPECT_NE(t.Row(3).find("Failed calls: 0   Bytes in 0, out 0, waiting 246,736"),
              std::string::npos)
        << t.Row(3);
    EXPECT_NE(t.Row(4).find("Calls @2 every 60 min"), std::string::npos) << t.Row(4);
    noPassword();
  });
  t.terminal.Keys({k::kEsc, k::kEsc});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.Row(2), title);
    noPassword();
  });
  EXPECT_EQ(t.Run(), 0);
}
}  // namespace
}  // namespace torva::control
