// The drawn images against the catalogue they are built from: every cell's character and
// colour, the colour of every cell worked out again from the picture by the colour rules
// (so a wrong letter in a colour map shows), the sizes of the catalogue and the refusal
// in the graphics text mode.
#include "screen/images.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/viewer_state.h"
#include "screen/image_catalogue.h"
#include "screen/screen.h"
#include "support/screen_layout.h"

namespace torva::screen {
namespace {

using Pos = std::pair<int, int>;

const ImageSource& SourceOf(ImageId id) {
  for (const ImageSource& s : ImageSources())
    if (s.id == id) return s;
  throw std::out_of_range("image missing from the catalogue");
}

// Where the tests draw an image: its usual place, the top left corner for the notices and
// the blanker box, which have none.
Pos PlaceOf(ImageId id) {
  const ImageSource& s = SourceOf(id);
  return {s.row ? s.row : 1, s.col ? s.col : 1};
}

std::vector<std::string_view> Rows(std::string_view text) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  std::vector<std::string_view> rows;
  for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1))
    rows.push_back(text.substr(0, nl));
  if (!text.empty()) rows.push_back(text);
  return rows;
}

// The catalogue's picture in screen cells where PlaceOf draws it, short rows filled with
// blanks as the images are.
std::vector<test::LayoutCell> PictureCells(ImageId id) {
  const ImageSource& s = SourceOf(id);
  const auto [top, left] = PlaceOf(id);
  std::vector<test::LayoutCell> cells;
  const auto rows = Rows(s.picture);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    std::string glyphs = common::Cp(rows[r]);
    glyphs.resize(static_cast<size_t>(s.width), ' ');
    for (int c = 0; c < s.width; ++c)
      cells.push_back({top + r, left + c, static_cast<uint8_t>(glyphs[c])});
  }
  return cells;
}

Screen Drawn(ImageId id, int row, int col) {
  Screen screen(25);
  screen.Clear(Attr(7, 0));
  common::ViewerState viewer;
  EXPECT_TRUE(DrawImage(screen, viewer, id, row, col));
  return screen;
}

Screen Drawn(ImageId id) {
  const auto [row, col] = PlaceOf(id);
  return Drawn(id, row, col);
}

TEST(Images, EveryCellIsTheCataloguesPictureInItsMapsColour) {
  ASSERT_EQ(ImageSources().size(), static_cast<size_t>(kImageCount));
  for (const ImageSource& s : ImageSources()) {
    const Screen screen = Drawn(s.id);
    EXPECT_EQ(test::LayoutDiff(screen, PictureCells(s.id)), "") << s.name;
    const auto [top, left] = PlaceOf(s.id);
    const auto map = Rows(s.colours);
    ASSERT_EQ(static_cast<int>(map.size()), s.height) << s.name;
    int wrong = 0;
    for (int r = 0; r < s.height; ++r)
      for (int c = 0; c < s.width; ++c)
        wrong += screen.At(top + r, left + c).attr != ColourOfLetter(map[r][c]).value_or(0);
    EXPECT_EQ(wrong, 0) << s.name;
  }
}

// Colours from the pictures.  A panel is found by its shadow: a run of ▀ below it whose
// right end sits under a column of █ that starts with ▄ beside the panel's top row (or
// runs up out of a picture that shows only the lower rows).  The panel spans from one
// column left of the run's start to one column left of the shadow column.  Then the
// colour table decides: panels 14 on 1, shadows 0 on 7 on the grey background (8 on 0
// over a black screen), the rest of a grey picture 4 on 7 with the fields of row 1
// (between ╡ and ╞) 0 on 7, and the texts the table names in their own colours.
constexpr uint8_t kUpper = 220, kFull = 219, kLower = 223;  // ▄ █ ▀
constexpr int kBlankerMessageRow = 8;  // where the blanker box's framed message begins

enum class Ground {
  kGrey,     // panels on the main screen's grey background
  kBlack,    // boxes over a black screen
  kBlue,     // full-screen blue pictures
  kNotice,   // notice boxes (frame 15 on 3, text 14 on 3)
  kReverse,  // the notice with the colours the other way round
};

struct Rect {
  int top, left, bottom, right;
  bool Holds(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

struct Picture {
  std::map<Pos, uint8_t> ch;
  int firstRow = 0;
  uint8_t At(int r, int c) const {
    const auto it = ch.find({r, c});
    return it == ch.end() ? ' ' : it->second;
  }
};

// The picture from `fromRow` (a screen row) down: the blanker box's emblem above its
// message is a design of its own that the rules do not describe.
Picture ReadPicture(ImageId id, int fromRow) {
  Picture p;
  for (const test::LayoutCell& c : PictureCells(id)) {
    if (c.row < fromRow) continue;
    p.ch[{c.row, c.col}] = c.ch;
    if (p.firstRow == 0 || c.row < p.firstRow) p.firstRow = c.row;
  }
  return p;
}

// Line-drawing and block characters: frames, never text.
bool IsBoxDrawing(uint8_t ch) {
  return ch >= 179 && ch <= 223;
}

// Panels and their shadow cells, found as described above.
void FindPanels(const Picture& p, std::vector<Rect>& panels, std::set<Pos>& shadow) {
  for (const auto& [pos, ch] : p.ch) {
    const auto [row, col] = pos;
    // The right end of a ▀ run with █ or ▄ above it.
    if (ch != kLower || p.At(row, col + 1) == kLower) continue;
    const uint8_t above = p.At(row - 1, col);
    if (above != kFull && above != kUpper) continue;
    int top = row - 1;
    while (p.At(top, col) == kFull && top > p.firstRow) --top;
    if (p.At(top, col) != kUpper && p.At(top, col) != kFull) continue;
    int start = col;
    while (p.At(row, start - 1) == kLower) --start;
    panels.push_back({top, start - 1, row - 1, col - 1});
    for (int r = top; r < row; ++r) shadow.insert({r, col});
    for (int c = start; c <= col; ++c) shadow.insert({row, c});
  }
}

// The texts of the colour table inside panels: key help headings, keys and "=" signs;
// the search form's field letters and instructions; the messages of the boxes over a
// black screen.
uint8_t PanelText(ImageId id, const Picture& p, const Rect& panel, int r, int c) {
  const uint8_t ch = p.At(r, c);
  const uint8_t panelColour = Attr(14, 1);
  if (ch == ' ' || IsBoxDrawing(ch)) return panelColour;
  switch (id) {
    case ImageId::kKeyHelp: {
      bool keyLine = false;
      for (int k = panel.left; k <= panel.right; ++k) keyLine |= p.At(r, k) == '=';
      if (!keyLine) return Attr(11, 1);
      return ch == '=' ? panelColour : Attr(15, 1);
    }
    case ImageId::kSearchForm:
      if (r >= 13) return Attr(15, 1);
      return ch >= 'A' && ch <= 'Z' && p.At(r, c - 1) == '[' && p.At(r, c + 1) == ']' ? Attr(15, 1)
                                                                                      : panelColour;
    case ImageId::kItemNotShown:
      return r == 13 || r == 15 ? Attr(15, 1) : panelColour;
    case ImageId::kDisplayError:
      return r == 13 ? Attr(15, 1) : panelColour;
    case ImageId::kBlankerBox:
      return r == 9 || r == 10 ? Attr(15, 1) : panelColour;
    default:
      return panelColour;
  }
}

std::map<Pos, uint8_t> ExpectedColours(ImageId id, Ground ground, int fromRow) {
  const Picture p = ReadPicture(id, fromRow);
  std::vector<Rect> panels;
  std::set<Pos> shadow;
  FindPanels(p, panels, shadow);
  int lastRow = 0;
  for (const auto& [pos, ch] : p.ch) lastRow = std::max(lastRow, pos.first);
  std::map<Pos, uint8_t> out;
  for (const auto& [pos, ch] : p.ch) {
    const auto [r, c] = pos;
    uint8_t& a = out[pos];
    if (ground == Ground::kNotice || ground == Ground::kReverse) {
      const bool text = ch != ' ' && !IsBoxDrawing(ch);
      a = text == (ground == Ground::kNotice) ? Attr(14, 3) : Attr(15, 3);
      continue;
    }
    if (ground == Ground::kBlue) {
      a = PanelText(id, p, {1, 1, 25, 80}, r, c);
      continue;
    }
    if (shadow.count(pos)) {
      a = ground == Ground::kGrey ? Attr(0, 7) : Attr(8, 0);
      continue;
    }
    const Rect* in = nullptr;
    for (const Rect& panel : panels)
      if (panel.Holds(r, c)) in = &panel;
    if (in) {
      a = PanelText(id, p, *in, r, c);
      continue;
    }
    a = ground == Ground::kGrey ? Attr(4, 7) : Attr(8, 0);
    if (ground != Ground::kGrey) continue;
    // Fields on the grey frame: between ╡ and ╞ on row 1.
    if (r == 1) {
      int k = c - 1;
      while (k >= 1 && p.At(1, k) != 181 && p.At(1, k) != 198) --k;
      if (k >= 1 && p.At(1, k) == 181 && ch != 198) a = Attr(0, 7);
    }
    // The status line of the last row, from its first ║ to its last.
    if (r == lastRow && r == 25) {
      int first = 0, last = 0;
      for (int k = 2; k <= 79; ++k)
        if (p.At(r, k) == 186) (first ? last : first) = k;
      if (first && last && c >= first && c <= last) a = Attr(14, 1);
    }
  }
  return out;
}

std::string AttrText(uint8_t a) {
  return std::to_string(a & 15) + (a & 128 ? "+16" : "") + " on " + std::to_string((a >> 4) & 7);
}

TEST(Images, EveryCellHasTheColourOfItsElement) {
  struct Case {
    ImageId id;
    Ground ground;
    int fromRow = 1;
  };
  static constexpr Case kGrounds[] = {
      {ImageId::kMainScreen, Ground::kGrey},
      {ImageId::kItemPanel, Ground::kGrey},
      {ImageId::kItemList, Ground::kGrey},
      {ImageId::kPacketList, Ground::kGrey},
      {ImageId::kDestList, Ground::kGrey},
      {ImageId::kNodeList, Ground::kGrey},
      {ImageId::kNodeData, Ground::kGrey},
      {ImageId::kNodeDataWwiv5, Ground::kGrey},
      {ImageId::kPackScanInfo, Ground::kGrey},
      {ImageId::kLinkerInfo, Ground::kGrey},
      {ImageId::kFlinkInfo, Ground::kGrey},
      {ImageId::kSubInfo, Ground::kGrey},
      {ImageId::kNetUpInfo, Ground::kBlue},
      {ImageId::kItemNotShown, Ground::kBlack},
      {ImageId::kDisplayError, Ground::kBlack},
      {ImageId::kNoticeLowMem, Ground::kNotice},
      {ImageId::kNoticeNoHi, Ground::kNotice},
      {ImageId::kNoticeNoHighRes, Ground::kReverse},
      {ImageId::kNoticeHelpMissing, Ground::kNotice},
      {ImageId::kBlankerBox, Ground::kBlack, kBlankerMessageRow},
      {ImageId::kKeyHelp, Ground::kGrey},
      {ImageId::kHelpPage, Ground::kBlue},
      {ImageId::kSearchForm, Ground::kBlue},
  };
  // Every image but the title screen, whose emblem is a design of its own.
  static_assert(std::size(kGrounds) == kImageCount - 1);
  for (const Case& c : kGrounds) {
    const Screen screen = Drawn(c.id);
    int wrong = 0;
    for (const auto& [pos, want] : ExpectedColours(c.id, c.ground, c.fromRow)) {
      const uint8_t have = screen.At(pos.first, pos.second).attr;
      if (have != want && ++wrong <= 80)
        ADD_FAILURE() << GetImage(c.id).name << " at " << pos.first << "," << pos.second << " '"
                      << common::ToUtf8(
                             std::string(1, static_cast<char>(screen.At(pos.first, pos.second).ch)))
                      << "': want " << AttrText(want) << ", have " << AttrText(have);
    }
    EXPECT_EQ(wrong, 0) << GetImage(c.id).name;
  }
}

// The rule above must see the panels the pictures show, or it would check little.
TEST(Images, PanelsAreFoundFromTheirShadows) {
  struct Case {
    ImageId id;
    size_t panels;
    int fromRow = 1;
  };
  static constexpr Case kCases[] = {
      {ImageId::kMainScreen, 2},   {ImageId::kItemPanel, 1},
      {ImageId::kNodeList, 2},     {ImageId::kKeyHelp, 7},
      {ImageId::kItemNotShown, 1}, {ImageId::kBlankerBox, 1, kBlankerMessageRow},
  };
  for (const Case& c : kCases) {
    std::vector<Rect> panels;
    std::set<Pos> shadow;
    FindPanels(ReadPicture(c.id, c.fromRow), panels, shadow);
    EXPECT_EQ(panels.size(), c.panels) << GetImage(c.id).name;
  }
  std::vector<Rect> panels;
  std::set<Pos> shadow;
  FindPanels(ReadPicture(ImageId::kItemPanel, 1), panels, shadow);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].top, 6);
  EXPECT_EQ(panels[0].left, 6);
  EXPECT_EQ(panels[0].bottom, 18);
  EXPECT_EQ(panels[0].right, 73);
}

TEST(Images, SizesAndPlacesOfTheCatalogue) {
  struct Size {
    ImageId id;
    int width, height, row, col;
  };
  static constexpr Size kSizes[] = {
      {ImageId::kMainScreen, 80, 25, 1, 1},       {ImageId::kItemPanel, 80, 14, 6, 1},
      {ImageId::kItemList, 80, 14, 6, 1},         {ImageId::kPacketList, 80, 14, 6, 1},
      {ImageId::kDestList, 80, 14, 6, 1},         {ImageId::kNodeList, 80, 23, 2, 1},
      {ImageId::kNodeData, 80, 14, 6, 1},         {ImageId::kNodeDataWwiv5, 80, 14, 6, 1},
      {ImageId::kPackScanInfo, 80, 14, 6, 1},     {ImageId::kLinkerInfo, 80, 14, 6, 1},
      {ImageId::kFlinkInfo, 80, 14, 6, 1},        {ImageId::kSubInfo, 80, 14, 6, 1},
      {ImageId::kNetUpInfo, 27, 5, 13, 45},       {ImageId::kItemNotShown, 38, 10, 8, 22},
      {ImageId::kDisplayError, 55, 4, 12, 13},    {ImageId::kNoticeLowMem, 37, 4, 0, 0},
      {ImageId::kNoticeNoHi, 36, 4, 0, 0},        {ImageId::kNoticeNoHighRes, 34, 5, 0, 0},
      {ImageId::kNoticeHelpMissing, 40, 4, 0, 0}, {ImageId::kBlankerBox, 55, 13, 0, 0},
      {ImageId::kKeyHelp, 80, 25, 1, 1},          {ImageId::kHelpPage, 80, 25, 1, 1},
      {ImageId::kSearchForm, 80, 25, 1, 1},       {ImageId::kTitleScreen, 80, 25, 1, 1},
  };
  static_assert(std::size(kSizes) == kImageCount);
  for (const Size& s : kSizes) {
    const Image& image = GetImage(s.id);
    EXPECT_EQ(image.width, s.width) << image.name;
    EXPECT_EQ(image.height, s.height) << image.name;
    EXPECT_EQ(image.row, s.row) << image.name;
    EXPECT_EQ(image.col, s.col) << image.name;
  }
}

// Colours of the elements, at cells taken from the pictures (screen row and column).
TEST(Images, ColoursOfTheElements) {
  struct Probe {
    ImageId id;
    int drawRow, drawCol;
    int row, col, fore, back;
    const char* what;
  };
  static constexpr Probe kProbes[] = {
      {ImageId::kMainScreen, 1, 1, 1, 1, 4, 7, "outer frame"},
      {ImageId::kMainScreen, 1, 1, 12, 40, 4, 7, "grey background"},
      {ImageId::kMainScreen, 1, 1, 1, 7, 0, 7, "free-space label"},
      {ImageId::kMainScreen, 1, 1, 1, 60, 0, 7, "clock field"},
      {ImageId::kMainScreen, 1, 1, 2, 30, 14, 1, "banner panel"},
      {ImageId::kMainScreen, 1, 1, 3, 78, 0, 7, "banner shadow"},
      {ImageId::kMainScreen, 1, 1, 24, 40, 0, 7, "message box shadow"},
      {ImageId::kMainScreen, 1, 1, 21, 4, 14, 1, "message box frame"},
      {ImageId::kMainScreen, 1, 1, 25, 16, 14, 1, "status label"},
      {ImageId::kItemPanel, 6, 1, 7, 9, 14, 1, "panel label"},
      {ImageId::kItemPanel, 6, 1, 9, 41, 14, 1, "percentage field"},
      {ImageId::kItemPanel, 6, 1, 12, 74, 0, 7, "panel shadow"},
      {ImageId::kItemPanel, 6, 1, 19, 30, 0, 7, "panel shadow below"},
      {ImageId::kItemPanel, 6, 1, 12, 78, 4, 7, "grey beside the panel"},
      {ImageId::kNodeList, 2, 1, 3, 6, 14, 1, "node list title"},
      {ImageId::kSubInfo, 6, 1, 12, 13, 14, 1, "sub flag box"},
      {ImageId::kNetUpInfo, 13, 45, 14, 48, 14, 1, "NetUp title"},
      {ImageId::kKeyHelp, 1, 1, 4, 12, 11, 1, "group heading"},
      {ImageId::kKeyHelp, 1, 1, 2, 6, 11, 1, "screen heading"},
      {ImageId::kKeyHelp, 1, 1, 5, 6, 15, 1, "key"},
      {ImageId::kKeyHelp, 1, 1, 5, 16, 14, 1, "equals sign"},
      {ImageId::kKeyHelp, 1, 1, 5, 18, 15, 1, "description"},
      {ImageId::kKeyHelp, 1, 1, 7, 41, 0, 7, "group shadow"},
      {ImageId::kSearchForm, 1, 1, 4, 5, 15, 1, "field letter"},
      {ImageId::kSearchForm, 1, 1, 4, 9, 14, 1, "field label"},
      {ImageId::kSearchForm, 1, 1, 1, 2, 14, 1, "frame"},
      {ImageId::kSearchForm, 1, 1, 15, 4, 15, 1, "instructions"},
      {ImageId::kNoticeLowMem, 1, 1, 1, 2, 15, 3, "notice frame"},
      {ImageId::kNoticeLowMem, 1, 1, 2, 4, 14, 3, "notice text"},
      {ImageId::kNoticeHelpMissing, 1, 1, 2, 4, 14, 3, "notice text"},
      {ImageId::kNoticeNoHighRes, 1, 1, 1, 2, 14, 3, "no-high-res frame"},
      {ImageId::kNoticeNoHighRes, 1, 1, 2, 4, 15, 3, "no-high-res text"},
      {ImageId::kItemNotShown, 8, 22, 9, 23, 14, 1, "box frame"},
      {ImageId::kItemNotShown, 8, 22, 13, 27, 15, 1, "box message"},
      {ImageId::kItemNotShown, 8, 22, 12, 59, 8, 0, "box shadow"},
      {ImageId::kDisplayError, 12, 13, 13, 18, 15, 1, "error text"},
      {ImageId::kDisplayError, 12, 13, 15, 30, 8, 0, "error shadow"},
      {ImageId::kBlankerBox, 1, 1, 8, 3, 14, 1, "blanker frame"},
      {ImageId::kBlankerBox, 1, 1, 9, 14, 15, 1, "blanker text"},
      {ImageId::kBlankerBox, 1, 1, 13, 20, 8, 0, "blanker shadow"},
      {ImageId::kHelpPage, 1, 1, 4, 1, 14, 1, "help frame"},
      {ImageId::kTitleScreen, 1, 1, 1, 1, 14, 1, "title frame"},
  };
  for (const Probe& p : kProbes) {
    const Screen screen = Drawn(p.id, p.drawRow, p.drawCol);
    EXPECT_EQ(screen.At(p.row, p.col).attr, Attr(p.fore, p.back))
        << GetImage(p.id).name << ": " << p.what << " at " << p.row << "," << p.col;
  }
}

// The designed parts: the title screen's double frame around an emblem of blocks, and
// the blanker box's emblem above its framed message.
TEST(Images, EmblemsAreBlockPicturesInPanelColours) {
  const Screen title = Drawn(ImageId::kTitleScreen, 1, 1);
  std::string top = "╔", bottom = "╚";
  for (int i = 0; i < 78; ++i) top += "═", bottom += "═";
  EXPECT_EQ(common::ToUtf8(title.RowText(1)), top + "╗");
  EXPECT_EQ(common::ToUtf8(title.RowText(25)), bottom + "╝");
  for (int r = 2; r <= 24; ++r) {
    EXPECT_EQ(title.At(r, 1).ch, 186) << r;
    EXPECT_EQ(title.At(r, 80).ch, 186) << r;
  }
  int blocks = 0;
  for (int r = 2; r <= 17; ++r)
    for (int c = 2; c <= 79; ++c)
      if (title.At(r, c).ch == 219) {
        ++blocks;
        EXPECT_EQ(title.At(r, c).attr, Attr(14, 1));
      }
  EXPECT_GT(blocks, 50);
  const Screen box = Drawn(ImageId::kBlankerBox, 1, 1);
  int boxBlocks = 0;
  for (int r = 1; r <= 7; ++r)
    for (int c = 1; c <= 54; ++c) {
      boxBlocks += box.At(r, c).ch == 219 || box.At(r, c).ch == 223;
      EXPECT_EQ(box.At(r, c).attr >> 4, 1) << "blanker emblem on the panel at " << r << "," << c;
    }
  EXPECT_GT(boxBlocks, 10);
  for (int r = 2; r <= 7; ++r) EXPECT_EQ(box.At(r, 55), (Cell{219, Attr(8, 0)})) << r;
  EXPECT_EQ(box.At(1, 55), (Cell{220, Attr(8, 0)}));
}

TEST(Images, FinalEmblemClosesTheFrame) {
  const auto rows = FinalEmblem();
  for (const auto& r : rows) EXPECT_EQ(r.size(), 9u);
  EXPECT_EQ(common::ToUtf8(rows[0].substr(0, 1)), "┐");
  EXPECT_EQ(common::ToUtf8(rows[1].substr(0, 1)), "│");
  EXPECT_EQ(common::ToUtf8(rows[2].substr(0, 1)), "┘");
}

TEST(Images, RefusedInTheGraphicsTextMode) {
  for (const int lines : {30, 60}) {
    Screen screen(lines);
    screen.Clear(Attr(7, 0));
    common::ViewerState viewer;
    viewer.highResAvailable = true;
    viewer.linesInEffect = lines;
    std::string console;
    EXPECT_FALSE(DrawImage(screen, viewer, ImageId::kMainScreen, 1, 1,
                           [&](std::string_view t) { console += t; }));
    EXPECT_EQ(console, "Unsupported Video Mode\r\n");
    for (int r = 1; r <= lines; ++r) EXPECT_EQ(screen.RowText(r), std::string(80, ' ')) << r;
  }
  // 43 and 50 rows are text modes: images are drawn there.
  Screen tall(50);
  common::ViewerState viewer;
  viewer.highResAvailable = true;
  viewer.linesInEffect = 50;
  EXPECT_TRUE(DrawImage(tall, viewer, ImageId::kItemPanel, 6, 1));
}

TEST(Images, EveryImageIsDrawnOnTheMainScreenWhateverLineCountIsChosen) {
  // The line count of the full-screen displays (and a stale line count in effect) is
  // not a display mode: on the 25-row screen every image is drawn.
  for (const int lines : {25, 30, 43, 50, 60}) {
    common::ViewerState viewer;
    viewer.highResAvailable = true;
    viewer.screenLines = viewer.linesInEffect = lines;
    for (int id = 0; id < kImageCount; ++id) {
      Screen screen(25);
      std::string console;
      EXPECT_TRUE(DrawImage(screen, viewer, static_cast<ImageId>(id), 1, 1,
                            [&](std::string_view t) { console += t; }))
          << lines << " lines, image " << id;
      EXPECT_EQ(console, "");
    }
  }
}

TEST(Images, CellsOffTheScreenAreLeftOff) {
  Screen screen(25);
  common::ViewerState viewer;
  EXPECT_TRUE(DrawImage(screen, viewer, ImageId::kBlankerBox, 20, 40));
  const Image& box = GetImage(ImageId::kBlankerBox);
  EXPECT_EQ(screen.At(25, 80), box.At(6, 41));
  EXPECT_EQ(screen.At(20, 40), box.At(1, 1));
}

}  // namespace
}  // namespace torva::screen
