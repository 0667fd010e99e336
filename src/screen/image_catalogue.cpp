/*
 * The image catalogue: every stored screen image as its picture, one line of UTF-8
 * text per row (CP437 glyphs; rows shorter than the image are filled with blanks), and
 * beside it a colour map with one letter per cell:
 *
 *   g  4 on 7   main screen background and its outer frames
 *   k  0 on 7   shadows and fields on the grey background
 *   p 14 on 1   panels, their frames, labels and field areas
 *   h 11 on 1   headings
 *   w 15 on 1   keys, descriptions, instructions and messages on a panel
 *   f 15 on 3   notice frame (text of the no-high-res notice)
 *   t 14 on 3   notice text (frame of the no-high-res notice)
 *   d  8 on 0   shadows and margins of boxes drawn over a black screen
 *
 * Pictures and maps are edited together; images.cpp checks that each has exactly the
 * rows and columns of its catalogue entry.  The emblems of the title screen and the
 * blanker box are our own designs in block characters.
 */
#include "screen/image_catalogue.h"

namespace torva::screen {
namespace {
// The main screen.
constexpr std::string_view kMainScreenPicture = R"img(
╔╡  : Free =           ╞════════════════════════════════╡                     ╞╗
║                                                                │           ▄ ║
║ ───────────────────────────────────────────────────────────────┤           █ ║
║                                                                │           █ ║
║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║  ╒═══════════════════════════════════════════════════════════════════════╕ ▄ ║
║  │                                                                       │ █ ║
║  │                                                                       │ █ ║
║  ╘═══════════════════════════════════════════════════════════════════════╛ █ ║
║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
╚════════║ [ ] Pause │ [ ] Sound │ [ ] MaxRez =    │ [ ] OptLines =   ║════════╝
)img";
// The letters follow the picture cell by cell. Row 1 has two gaps of 21 cells in its grey frame,
// columns 3 to 23 and 58 to 78, and both are k. The upper panel is p in rows 2 to 4, columns 3 to
// 77, and the lower one in rows 20 to 23. Rows 6 to 19 are plain g: 14 free rows, just the space
// of the 80 by 14 images that kSources puts at row 6, so moving either panel means moving those
// images too. In row 25 only columns 10 to 71 are p, from one double bar to the other.
constexpr std::string_view kMainScreenColours = R"img(
ggkkkkkkkkkkkkkkkkkkkkkggggggggggggggggggggggggggggggggggkkkkkkkkkkkkkkkkkkkkkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
gggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
gggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgg
gggggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppggggggggg
)img";

// The item panel.
constexpr std::string_view kItemPanelPicture = R"img(
║     ╒════════╤══════════════════╤══════════════╤═════════════════════╕ ▄     ║
║     │ Packet │                  │              │                     │ █     ║
║     ╞════════╪══════════════════╧═══╤══════════╧═════════════════════╡ █     ║
║     │ Item   │                      │ ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙    % │ █     ║
║     ╞════════╪══════════════════════╧════════════════════════════════╡ █     ║
║     │ Type   │                                                       │ █     ║
║     │ Name   │                                                       │ █     ║
║     │ Age    │                                                       │ █     ║
║     │ Size   │                                                       │ █     ║
║     │ Method │                                                       │ █     ║
║     │ From   │                                                       │ █     ║
║     │ To     │                                                       │ █     ║
║     ╘════════╧═══════════════════════════════════════════════════════╛ █     ║
║     ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀     ║
)img";
// Map and picture both begin with the line break after the opening delimiter and end with one
// before the closing delimiter. The 14 rows lie between them, and a reader of the text has to drop
// that empty first line or every row shifts down by one. The panel is p from column 6 to 73, one
// cell wider than its frame on each side, since the frame runs from column 7 to 72. The dotted bar
// and its percent sign are p as well, so the map makes no difference between parts of the bar.
constexpr std::string_view kItemPanelColours = R"img(
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
gggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggggg
ggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgggggg
)img";

// The item list.
constexpr std::string_view kItemListPicture = R"img(
║     ╒══════════╤══════════╤════════╤════════════╤════════════╤════════╕ ▄    ║
║     │  Item #  │   Type   │  From  │     To     │     Age    │  Size  │ █    ║
║     ╞══════════╪══════════╪════════╪════════════╪════════════╪════════╡ █    ║
║     │          │          │        │            │            │        │ █    ║
║     │          │          │        │            │            │        │ █    ║
║     │          │          │        │            │            │        │ █    ║
║     │          │          │        │            │            │        │ █    ║
║     │          │          │        │            │            │        │ █    ║
║     │          │          │        │            │            │        │ █    ║
║     │          │          │        │            │            │        │ █    ║
║     ╞══════════╧══════════╧════════╧════════════╧════════════╧════════╡ █    ║
║     │                                                                 │ █    ║
║     ╘═════════════════════════════════════════════════════════════════╛ █    ║
║     ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀    ║
)img";
// The shadow is made of half blocks in k, black on grey. The lower half block in row 1 starts the
// right edge half a row down, the full blocks continue it, and the upper half blocks in row 14
// close it below. With the panel in columns 6 to 74, the bottom shadow runs from 7 to 75: the same
// 69 cells, moved one to the right. Rows 4 to 10 are the seven empty list rows, which fall on
// screen rows 9 to 15 because the image starts at row 6. Row 12 is a separate line under the list,
// on screen row 17.
constexpr std::string_view kItemListColours = R"img(
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
gggggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggg
ggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggggg
)img";

// The packet list.
constexpr std::string_view kPacketListPicture = R"img(
║             ╒══════════════════╤══════════════╤═══════════════╕ ▄            ║
║             │     Network      │    Packet    │  Packet Size  │ █            ║
║             ╞══════════════════╪══════════════╪═══════════════╡ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             │                  │              │               │ █            ║
║             ╘══════════════════╧══════════════╧═══════════════╛ █            ║
║             ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀            ║
)img";
// This panel is narrower than the item list, p in columns 14 to 66 with the shadow in column 67,
// yet the image is still 80 cells wide. The grey cells on both sides and the frame bars in columns
// 1 and 80 are part of it, so it covers the same area as the wider panels placed at row 6. The
// three headed columns are 18, 14 and 15 cells wide. Nine empty rows, 4 to 12, take the list and
// fall on screen rows 9 to 17, two more than the item list offers.
constexpr std::string_view kPacketListColours = R"img(
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
gggggggggggggpppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggggggggg
ggggggggggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggggggggggggg
)img";

// The destination list.
constexpr std::string_view kDestListPicture = R"img(
║   ╒════════════════════════════════════════════════════════════════════╕ ▄   ║
║   │ Destination Nodes - Item                                           │ █   ║
║   ╞════════╤══════════════════════════════════════════╤════════╤═══════╡ █   ║
║   │  Node  │ BBS Name                                 │  Next  │  Hops │ █   ║
║   ╞════════╪══════════════════════════════════════════╪════════╪═══════╡ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   ╘════════╧══════════════════════════════════════════╧════════╧═══════╛ █   ║
║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║
)img";
// The panel is p in columns 4 to 75 and its shadow is in column 76. A title row and a heading row,
// each with a rule below it, take the first five rows together with the top edge, so seven list
// rows remain: rows 6 to 12 of the image, which are screen rows 11 to 17. The title in row 2 ends
// after the word Item and leaves the rest of the row blank in the same p, so text added there
// takes on no second colour from the map.
constexpr std::string_view kDestListColours = R"img(
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
ggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgggg
)img";

// The node list.
constexpr std::string_view kNodeListPicture = R"img(
║   ╒════════════════════════════════════════════════════════════════════╕ ▄   ║
║   │ Network Node List                                                  │ █   ║
║   ╘════════════════════════════════════════════════════════════════════╛ █   ║
║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║
║   ╒════════╤══════════════════════════════════════════╤════════╤═══════╕ ▄   ║
║   │  Node  │ BBS Name                                 │  Next  │  Hops │ █   ║
║   ╞════════╪══════════════════════════════════════════╪════════╪═══════╡ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   │        │                                          │        │       │ █   ║
║   ╘════════╧══════════════════════════════════════════╧════════╧═══════╛ █   ║
║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║
)img";
// Two panels share this image, so the map has two shadow rows. Rows 1 to 3 are the title panel
// with its shadow in row 4, and rows 5 to 22 are the list panel with its shadow in row 23. Placed
// at screen row 2, the 23 rows reach down to row 24 and cover both panels of the main screen,
// leaving only its rows 1 and 25. The 14 empty rows, 8 to 21, become screen rows 9 to 22. If the
// title panel grows by a row, the row k in the middle of the map and the entry in kSources must
// change with it.
constexpr std::string_view kNodeListColours = R"img(
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
ggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
gggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgggg
ggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgggg
)img";

// The node data.
constexpr std::string_view kNodeDataPicture = R"img(
║      ╒═════════════════════════════════╤════════════════════════════╕ ▄      ║
║      │ Network:                        │                            │ █      ║
║      │ Node Number:         Group:     │ Hops:         Next:        │ █      ║
║      ╞═══════════╤═════════════════════╧════════════════════════════╡ █      ║
║      │ BBS Name  │                                                  │ █      ║
║      │ BBS Phone │                                                  │ █      ║
║      │ Region    │                                                  │ █      ║
║      ╞═══════════╧═══╤═══════════════╤═══════════════╤══════════════╡ █      ║
║      │ Baud:         │ [ ] Server    │ [ ] FIDO      │ [ ] Compucom │ █      ║
║      │ [ ] NC        │ [ ] End Node  │ [ ] Telebit   │ [ ] v.32     │ █      ║
║      │ [ ] GC        │ [ ] Fax       │ [ ] USR HST96 │ [ ] v.32bis  │ █      ║
║      │ [ ] AC        │ [ ] PCPursuit │ [ ] HayesVS96 │ [ ] v.34     │ █      ║
║      ╘═══════════════╧═══════════════╧═══════════════╧══════════════╛ █      ║
║      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀      ║
)img";

// The node data of a WWIV 5 board: its flags under their WWIV 5 names, in the same boxes.
constexpr std::string_view kNodeDataWwiv5Picture = R"img(
║      ╒═════════════════════════════════╤════════════════════════════╕ ▄      ║
║      │ Network:                        │                            │ █      ║
║      │ Node Number:         Group:     │ Hops:         Next:        │ █      ║
║      ╞═══════════╤═════════════════════╧════════════════════════════╡ █      ║
║      │ BBS Name  │                                                  │ █      ║
║      │ BBS Phone │                                                  │ █      ║
║      │ Region    │                                                  │ █      ║
║      ╞═══════════╧═══╤═══════════════╤═══════════════╤══════════════╡ █      ║
║      │ Baud:         │ [ ] Server    │ [ ] Internet  │ [ ] FTS/BLT  │ █      ║
║      │ [ ] NC        │ [ ] End Node  │ [ ] Telnet    │ [ ] Direct   │ █      ║
║      │ [ ] GC        │ [ ] SC        │ [ ] FidoFront │ [ ] Fax      │ █      ║
║      │ [ ] AC        │ [ ] Unreg'd   │ [ ] No Links  │ [ ] Unused   │ █      ║
║      ╘═══════════════╧═══════════════╧═══════════════╧══════════════╛ █      ║
║      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀      ║
)img";
// Two pictures use this one map: kSources names it for both kNodeDataPicture and
// kNodeDataWwiv5Picture. That works because the two draw the same boxes and differ only in the
// words beside some of the check boxes, all of which are p. A change of a label needs no change
// here, but moving a box edge or the shadow in one picture alone would leave the other with wrong
// colours, and that picture would then need a map of its own. The panel is p in columns 7 to 72,
// and its shadow ends in column 73.
constexpr std::string_view kNodeDataColours = R"img(
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
ggggggppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggggggg
gggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggggggg
)img";

// The PackScan info.
constexpr std::string_view kPackScanInfoPicture = R"img(
║  ╒═══════════════════════════════════════════════════════════════════════╕ ▄ ║
║  │                         ■ PACKSCAN Item Info ■                        │ █ ║
║  ╞══════════╤════════════════════════════════════════════════════════════╡ █ ║
║  │ Filename │                                                            │ █ ║
║  │ Descript │                                                            │ █ ║
║  ╞══════════╪═════════════════════╤═══════╤══════════════════════════════╡ █ ║
║  │ Size     │                     │ Block │                              │ █ ║
║  │ Type     │                     │ CRC32 │                              │ █ ║
║  │ Age      │                     ╘═══════╧══════════════════════════════╡ █ ║
║  │ To       │                                                            │ █ ║
║  │ From     │                                                            │ █ ║
║  │          │                                                            │ █ ║
║  ╘══════════╧════════════════════════════════════════════════════════════╛ █ ║
║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
)img";
// The panel takes columns 3 to 77 with its shadow in column 78, the same columns as the upper and
// lower panels of the main screen, so their edges line up. All 13 panel rows are in use, and the
// shadow in row 14 is the last row of the image, on screen row 19, directly above the lower panel.
// There is no room for another field row without going over that panel. The heading between the
// two squares is p like the labels and not h, so it does not stand out by colour.
constexpr std::string_view kPackScanInfoColours = R"img(
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
gggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgg
)img";

// The Linker info.
constexpr std::string_view kLinkerInfoPicture = R"img(
║                                                                              ║
║                                                                              ║
║  ╒═══════════════════════════════════════════════════════════════════════╕ ▄ ║
║  │                         ■ LINKER Item Info ■                          │ █ ║
║  ╞══════════╤════════════════════════════════════════════════════════════╡ █ ║
║  │ Network  │                                                            │ █ ║
║  │ Filename │                                                            │ █ ║
║  │ Descript │                                                            │ █ ║
║  │ Block    │                                                            │ █ ║
║  │ FileDate │                                                            │ █ ║
║  ╘══════════╧════════════════════════════════════════════════════════════╛ █ ║
║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
║                                                                              ║
║                                                                              ║
)img";
// The box needs only rows 3 to 11 and a shadow in row 12. The grey rows 1, 2, 13 and 14 still
// belong to the image and keep it at 14 rows, so it covers screen rows 6 to 19 like kPackScanInfo.
// An image cut down to the box would leave screen rows 6, 7, 18 and 19 outside it, and parts of a
// taller panel shown before could remain there. When a field row is added, take away one of the
// grey rows so that the height in kSources stays true.
constexpr std::string_view kLinkerInfoColours = R"img(
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
ggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkgg
gggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
)img";

// The FLINK info.
constexpr std::string_view kFlinkInfoPicture = R"img(
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                  ╒═══════════════════════════════════════╕ ▄                 ║
║                  │          ■ FLINK Item Info ■          │ █                 ║
║                  ╞═════════════╤═════════════════════════╡ █                 ║
║                  │ FLINK From  │                         │ █                 ║
║                  │ Origin Net  │                         │ █                 ║
║                  │ Block Count │                         │ █                 ║
║                  ╘═════════════╧═════════════════════════╛ █                 ║
║                  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                 ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
)img";
// A small box in the middle of an image of full size: three grey rows above it, seven panel rows,
// the shadow in row 11 and three grey rows below, 14 in all. The panel is p in columns 19 to 61,
// which leaves 18 cells to its left and 19 to its right, with the shadow taking the first of
// those. The shadow in row 11 starts one cell later than the panel, in column 20, and ends in
// column 62. On the screen the box itself stands in rows 9 to 15.
constexpr std::string_view kFlinkInfoColours = R"img(
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
ggggggggggggggggggpppppppppppppppppppppppppppppppppppppppppppkgggggggggggggggggg
ggggggggggggggggggpppppppppppppppppppppppppppppppppppppppppppkgggggggggggggggggg
ggggggggggggggggggpppppppppppppppppppppppppppppppppppppppppppkgggggggggggggggggg
ggggggggggggggggggpppppppppppppppppppppppppppppppppppppppppppkgggggggggggggggggg
ggggggggggggggggggpppppppppppppppppppppppppppppppppppppppppppkgggggggggggggggggg
ggggggggggggggggggpppppppppppppppppppppppppppppppppppppppppppkgggggggggggggggggg
ggggggggggggggggggpppppppppppppppppppppppppppppppppppppppppppkgggggggggggggggggg
gggggggggggggggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
)img";

// The sub info.
constexpr std::string_view kSubInfoPicture = R"img(
║                                                                              ║
║                                                                              ║
║                                                                              ║
║   ╒═════════════════════════════════════╤═════════════════╤═════════════╕ ▄  ║
║   │ Sub Info                            │ SubType         │ Host        │ █  ║
║   │       ┌───────────┬─────────────┬───┴───────┬─────────┴┬────────────┤ █  ║
║   ├───────┤ [ ] Gated │ [ ] AutoReq │ [ ] NoTag │ [ ] ANSI │ [ ] NetVal │ █  ║
║   │ Topic └───────────┴─────────────┴───────────┴──────────┴────────────┤ █  ║
║   │                                                                     │ █  ║
║   ╘═════════════════════════════════════════════════════════════════════╛ █  ║
║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
)img";
// The inner box with the five check boxes is drawn with single lines, but it has no letter of its
// own: the whole panel is p in columns 4 to 76, so lines can move inside it without a change to
// this map. The shadow in column 77 and in row 11, from column 5, is what ties the map to the
// outline. Rows 1 to 3 and 12 to 14 are grey and make up the 14 rows of the image, with the panel
// on screen rows 9 to 15.
constexpr std::string_view kSubInfoColours = R"img(
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggg
gggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggg
gggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggg
gggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggg
gggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggg
gggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggg
gggpppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppkggg
ggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
)img";

// The NetUp info box.
constexpr std::string_view kNetUpInfoPicture = R"img(
┌──────────────────────────
│  ■ ZEBNETUP Item Info ■
│ Type:
│ Name:
└──────────────────────────
)img";
// All 27 by 5 cells are p, with no shadow and no right edge. The entry in kSources puts the box at
// row 13, column 45, so it ends in column 71 and row 17. That is inside the frame of the item
// panel, whose right edge is in column 72, and it closes the open side of the box. Most picture
// rows are shorter than 27: the one with Type has 7 characters and gets 20 blanks. The map has the
// full 27 letters in every row, so those blanks have a colour too.
constexpr std::string_view kNetUpInfoColours = R"img(
ppppppppppppppppppppppppppp
ppppppppppppppppppppppppppp
ppppppppppppppppppppppppppp
ppppppppppppppppppppppppppp
ppppppppppppppppppppppppppp
)img";

// The item cannot be shown.
constexpr std::string_view kItemNotShownPicture = R"img(
 ╔══════╤══════════════════════════╗ ▄
 ║ Item │                          ║ █
 ║ Type │                          ║ █
 ║ Size │                          ║ █
 ╟──────┴──────────────────────────╢ █
 ║ ■ Unable to display this item ■ ║ █
 ║                                 ║ █
 ║         Press any key...        ║ █
 ╚═════════════════════════════════╝ █
 ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀
)img";
// This box stands over a black screen, so its shadow is d and not k. Column 38 is d in every row
// and row 10 is d throughout, including its first cell, where the picture has a blank: that leaves
// a black corner to the left of the shadow. In rows 6 and 8 the words are w and the gaps between
// them p. Both have background 1, so a gap looks the same with either letter and only the
// characters need exact places. At row 8, column 22, the box spans columns 22 to 59 with 21 cells
// free on each side.
constexpr std::string_view kItemNotShownColours = R"img(
pppppppppppppppppppppppppppppppppppppd
pppppppppppppppppppppppppppppppppppppd
pppppppppppppppppppppppppppppppppppppd
pppppppppppppppppppppppppppppppppppppd
pppppppppppppppppppppppppppppppppppppd
pppwpwwwwwwpwwpwwwwwwwpwwwwpwwwwpwpppd
pppppppppppppppppppppppppppppppppppppd
pppppppppppwwwwwpwwwpwwwwwwppppppppppd
pppppppppppppppppppppppppppppppppppppd
dddddddddddddddddddddddddddddddddddddd
)img";

// The display error.
constexpr std::string_view kDisplayErrorPicture = R"img(
 ╔══════════════════════════════════════════════════╗ ▄
 ║ ERROR: Unable to display item!  Press any key... ║ █
 ╚══════════════════════════════════════════════════╝ █
 ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀
)img";
// The message row shows how a map row is built from its picture row: three p for margin, frame and
// blank, then six w for the word with its colon, one p, six w, and so on. The two blanks before
// Press are two p. Counted through, 51 cells reach the last full stop, three p cover blank, frame
// and margin, and the d of the shadow is cell 55, the width given in kSources. At row 12, column
// 13, the box fills columns 13 to 67 and rows 12 to 15.
constexpr std::string_view kDisplayErrorColours = R"img(
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
pppwwwwwwpwwwwwwpwwpwwwwwwwpwwwwwppwwwwwpwwwpwwwwwwpppd
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
ddddddddddddddddddddddddddddddddddddddddddddddddddddddd
)img";

// The /LOMEM notice.
constexpr std::string_view kNoticeLowMemPicture = R"img(
 ╔═════════════════════════════════╗
 ║ /LOMEM used - feature disabled! ║
 ║         Press any key...        ║
 ╚═════════════════════════════════╝
)img";
// The notices have no shadow and use background 3 in place of the blue of the panels. The picture
// starts each row with a blank, and its frame ends in column 36, yet the image is 37 wide. The map
// therefore has one f more than the picture has characters, and the filled blank in column 37
// gives the right side the same margin as the left. In row 2 the first word is t in columns 4 to
// 9, after three f for margin, frame and blank.
constexpr std::string_view kNoticeLowMemColours = R"img(
fffffffffffffffffffffffffffffffffffff
fffttttttfttttftftttttttftttttttttfff
ffffffffffftttttftttfttttttffffffffff
fffffffffffffffffffffffffffffffffffff
)img";

// The /NOHI notice.
constexpr std::string_view kNoticeNoHiPicture = R"img(
 ╔════════════════════════════════╗
 ║ /NOHI used - feature disabled! ║
 ║        Press any key...        ║
 ╚════════════════════════════════╝
)img";
// This differs from the /LOMEM notice by the length of one word. The switch has five characters
// and not six, so every later word in row 2 begins one cell earlier, and the image is 36 wide
// instead of 37. The line to press a key moves as well, with Press in columns 11 to 15 where the
// other notice has 12 to 16. That is why the two cannot share a map, even though their colours
// follow the same pattern.
constexpr std::string_view kNoticeNoHiColours = R"img(
ffffffffffffffffffffffffffffffffffff
ffftttttfttttftftttttttftttttttttfff
fffffffffftttttftttfttttttffffffffff
ffffffffffffffffffffffffffffffffffff
)img";

// The no high-res notice.
constexpr std::string_view kNoticeNoHighResPicture = R"img(
 ╔══════════════════════════════╗
 ║ This screen does not support ║
 ║   any high-res text modes!   ║
 ║       Press any key...       ║
 ╚══════════════════════════════╝
)img";
// Here the two notice letters change places: margin, frame and gaps are t, and the words are f.
// Copying rows from one of the other notices would turn the colours round. The image has five
// rows, one more than the others, because its text takes two lines before the line to press a key.
// In row 2 the words start in column 4, in row 3 in column 6 and in row 4 in column 10, as the
// picture centres them, and the t runs at the start of each row are 3, 5 and 9 cells long.
constexpr std::string_view kNoticeNoHighResColours = R"img(
tttttttttttttttttttttttttttttttttt
tttfffftfffffftfffftffftfffffffttt
tttttffftfffffffftfffftffffffttttt
tttttttttffffftffftffffffttttttttt
tttttttttttttttttttttttttttttttttt
)img";

// The help missing notice.
constexpr std::string_view kNoticeHelpMissingPicture = R"img(
 ╔════════════════════════════════════╗
 ║ Error: TORVA.HLP is not available! ║
 ║          Press any key...          ║
 ╚════════════════════════════════════╝
)img";
// The file name is part of the picture, so it does not follow the name given to HelpScreens. That
// class takes its help file as a constructor argument with kHelpFileName as the default, and a
// program that passes another name would still see this text. Changing the default also means
// changing the picture, and with a name of another length the width in kSources and the run of
// nine t in row 2, columns 11 to 19, change too. All rows have 40 letters, the last one for the
// blank right of the frame.
constexpr std::string_view kNoticeHelpMissingColours = R"img(
ffffffffffffffffffffffffffffffffffffffff
fffttttttftttttttttfttftttfttttttttttfff
fffffffffffftttttftttfttttttffffffffffff
ffffffffffffffffffffffffffffffffffffffff
)img";

// The blanker box.
constexpr std::string_view kBlankerBoxPicture = R"img(
                                                      ▄
                                         z            █
                 ▀█▀ █▀█ █▀▄ █ █ ▄▀▄       z          █
                  █  █ █ █▀▄ ▀▄▀ █▀█         Z        █
                  ▀  ▀▀▀ ▀ ▀  ▀  ▀ ▀                  █
             ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄             █
                                                      █
  █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█  █
  █          TORVA has blanked the screen          █  █
  █           Press any key to resume...           █  █
  █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█  █
                                                      █
 ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀
)img";
// Three single h cells in rows 2, 3 and 4 colour the letters z, z and Z at the upper right, so
// each of them has to move together with its letter. The emblem, the bar under it and the inner
// box are p, and only the two message lines in rows 9 and 10 have w. They start one cell apart, in
// columns 14 and 15, because the second line is two characters shorter and is centred. The shadow
// is d as for the other boxes over black: column 55 in all rows, and the whole of row 13.
constexpr std::string_view kBlankerBoxColours = R"img(
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
ppppppppppppppppppppppppppppppppppppppppphppppppppppppd
ppppppppppppppppppppppppppppppppppppppppppphppppppppppd
ppppppppppppppppppppppppppppppppppppppppppppphppppppppd
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
pppppppppppppwwwwwpwwwpwwwwwwwpwwwpwwwwwwpppppppppppppd
ppppppppppppppwwwwwpwwwpwwwpwwpwwwwwwwwwppppppppppppppd
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
ppppppppppppppppppppppppppppppppppppppppppppppppppppppd
ddddddddddddddddddddddddddddddddddddddddddddddddddddddd
)img";

// The key help.
constexpr std::string_view kKeyHelpPicture = R"img(
╔═══════════════════════════════════════════════════════╡                     ╞╗
║    TORVA Command Keys  ▄          Press any listed key for extended help  ▄  ║
║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀         ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
║       SELECTING ITEMS / PACKETS       ▄        VIEWING ITEM TEXT / DATA   ▄  ║
║    ALT+K     = Select Packet          █       ENTER = View Item Text      █  ║
║    ALT+I     = Select Item [List]     █       ALT+F = View Origin Node    █  ║
║    ALT+G     = Go To Item # [Jump]    █       ALT+L = View Dest. List     █  ║
║    ↑/↓       = +/- 1 Item             █       ALT+N = View Net Node List  █  ║
║    ←/→       = +/- 10 Items           █       ALT+U = View SubType Info   █  ║
║    PGUP/PGDN = +/- 100 Items          █      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
║    HOME/END  = First/Last Item        █       DELETING / RESTORING ITEMS  ▄  ║
║    F10       = Define Search Form     █        ALT+C  = Clean Up Packet   █  ║
║    CTRL+←/→  = Search Previous/Next   █        ALT+D  = Delete Item       █  ║
║    ALT+X     = Exit To DOS            █        CTRL+D = Mass Delete       █  ║
║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀        ALT+R  = Restore Item      █  ║
║      CONFIGURATION / TOGGLES    ▄              CTRL+R = Mass Restore      █  ║
║    ALT+O  = Toggle OptLines     █              ALT+T  = Truncate Packet   █  ║
║    CTRL+O = Set OptLine Val.    █            ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
║    ALT+P  = Toggle Pause        █                  EXTRACTING ITEMS       ▄  ║
║    ALT+S  = Toggle Sound        █             ALT+E  = Extract To Text    █  ║
║    ALT+V  = Toggle Video        █             CTRL+E = Mass Extract       █  ║
║    CTRL+V = Select Video Mode   █            ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
║    ALT+W  = Write TORVA.INI     █                                            ║
║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                                            ║
╚══════════════════════════════════════════════════════════════════════════════╝
)img";
// The boxes of the two halves have different heights, so one map row can hold the shadow of one
// box and the inside of another. Row 15 is k on the left, below the first list, while the box on
// the right goes on with a key in w. Key names and descriptions are w, but the equals sign between
// them stays p: for ALT+K the key is in columns 6 to 10, the sign in column 16 is p, and the
// description begins in column 18. The 21 k at the right of row 1 match those of the main screen.
constexpr std::string_view kKeyHelpColours = R"img(
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggkkkkkkkkkkkkkkkkkkkkkgg
gggpphhhhhphhhhhhhphhhhppkggggggggpphhhhhphhhphhhhhhphhhphhhphhhhhhhhphhhhppkggg
ggggkkkkkkkkkkkkkkkkkkkkkkgggggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggg
gggppppphhhhhhhhhphhhhhphphhhhhhhpppppppkgggggppphhhhhhhphhhhphhhhphphhhhpppkggg
gggppwwwwwpppppppwwwwwwpwwwwwwppppppppppkgggggppwwwwwpppwwwwpwwwwpwwwwppppppkggg
gggppwwwwwpppppppwwwwwwpwwwwpwwwwwwpppppkgggggppwwwwwpppwwwwpwwwwwwpwwwwppppkggg
gggppwwwwwpppppppwwpwwpwwwwpwpwwwwwwppppkgggggppwwwwwpppwwwwpwwwwwpwwwwpppppkggg
gggppwwwpppppppppwwwpwpwwwwpppppppppppppkgggggppwwwwwpppwwwwpwwwpwwwwpwwwwppkggg
gggppwwwpppppppppwwwpwwpwwwwwpppppppppppkgggggppwwwwwpppwwwwpwwwwwwwpwwwwpppkggg
gggppwwwwwwwwwpppwwwpwwwpwwwwwppppppppppkggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggg
gggppwwwwwwwwppppwwwwwwwwwwpwwwwppppppppkgggggpphhhhhhhhphphhhhhhhhhphhhhhppkggg
gggppwwwpppppppppwwwwwwpwwwwwwpwwwwpppppkgggggpppwwwwwppppwwwwwpwwpwwwwwwpppkggg
gggppwwwwwwwwppppwwwwwwpwwwwwwwwwwwwwpppkgggggpppwwwwwppppwwwwwwpwwwwpppppppkggg
gggppwwwwwpppppppwwwwpwwpwwwppppppppppppkgggggpppwwwwwwpppwwwwpwwwwwwpppppppkggg
ggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkgggggpppwwwwwppppwwwwwwwpwwwwppppppkggg
gggpppphhhhhhhhhhhhhphphhhhhhhppppkgggggggggggpppwwwwwwpppwwwwpwwwwwwwppppppkggg
gggppwwwwwppppwwwwwwpwwwwwwwwpppppkgggggggggggpppwwwwwppppwwwwwwwwpwwwwwwpppkggg
gggppwwwwwwpppwwwpwwwwwwwpwwwwppppkggggggggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggg
gggppwwwwwppppwwwwwwpwwwwwppppppppkgggggggggggppppppphhhhhhhhhhphhhhhpppppppkggg
gggppwwwwwppppwwwwwwpwwwwwppppppppkgggggggggggppwwwwwppppwwwwwwwpwwpwwwwppppkggg
gggppwwwwwppppwwwwwwpwwwwwppppppppkgggggggggggppwwwwwwpppwwwwpwwwwwwwpppppppkggg
gggppwwwwwwpppwwwwwwpwwwwwpwwwwpppkggggggggggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggg
gggppwwwwwppppwwwwwpwwwwwwwwwpppppkggggggggggggggggggggggggggggggggggggggggggggg
ggggkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkggggggggggggggggggggggggggggggggggggggggggggg
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
)img";

// The help page.
constexpr std::string_view kHelpPagePicture = R"img(
┌─────────────────────────────────────────────────────────────────────
│ TORVA 2.00 Help -
└─────────────────────────────────────────────────────────────────────
╔══════════════════════════════════════════════════════════════════════════════╗
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
╚══════════════════════════════════════════════════════════════════════════════╝
)img";
// One letter serves the whole page, so topic text has no colours of its own from the map. The
// three heading rows are drawn shorter than 80 cells and filled with blanks, and the map covers
// those cells too. The frame begins in row 4 and ends in row 25, which leaves rows 5 to 24, the 20
// lines of a page. Between the side bars there are 78 cells, while HelpLine allows 76 characters,
// so the longest line leaves two cells spare. A change to the frame has to keep both figures in
// step with the help screens.
constexpr std::string_view kHelpPageColours = R"img(
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
)img";

// The search form.
constexpr std::string_view kSearchFormPicture = R"img(
 ╒════════════════════════════════════════════════════════════════════════════╕
 │                   ■ T O R V A   S E A R C H   F O R M ■                    │
 ╞══════════════════════════════════════╤═════════════════════════════════════╡
 │ [A] Main Type  [    ]                │ [F] Age (Days)         [     ]      │
 │ [B] Minor Type [       ]             │ [G] Size (Bytes)       [       ]    │
 │ [C] Subtype    [       ]             │ [H] Method             [     ]      │
 │ [D] From (#@#) [           ]         │ [I] Deleted (Y/N)      [ ]          │
 │ [E] To (#@#)   [           ]         │ [J] Match On All (Y/N) [ ]          │
 ├──────────────────────────────────────┴─────────────────────────────────────┤
 │ [K] Text In Message:                                  [Z] Clear all Fields │
 │ [                                                                        ] │
 ╞════════════════════════════════════════════════════════════════════════════╡
 │                        ■ I N S T R U C T I O N S ■                         │
 ├────────────────────────────────────────────────────────────────────────────┤
 │ Type the letter of the field you want to edit, then enter your choice in   │
 │ that field.  Numeric fields [main, minor, age, size, method] can use       │
 │ logical = < > <= => symbols as prefixes [i.e. Main Type <= 10 finds all    │
 │ items with a main type less than or equal to 10].  The "Deleted" toggle    │
 │ tells TORVA to search deleted items as well as undeleted items.  "Match    │
 │ On All" forces TORVA to match ALL fields with entered data; if "Match On   │
 │ All is OFF, then TORVA will find the next item which matches any one of    │
 │ the defined fields.  When the desired fields are set, press ESCAPE to      │
 │ return to the main screen.  CTRL+LEFT and CTRL+RIGHT can then be used to   │
 │ search.  See TORVA200.DOC for further details.                             │
 ╘════════════════════════════════════════════════════════════════════════════╛
)img";
// In the upper part only the letter between the brackets is w, such as column 5 for fields A to E
// and column 44 for F to J. The brackets, labels and field areas are p. In the instructions every
// word is a run of w with p between, so rewording a line means rewriting its map row: a word that
// grows by one character would show that last character in yellow, since it lands on the p of the
// old gap. The picture rows end at column 79, and the last letter of each map row colours the
// blank filled in there.
constexpr std::string_view kSearchFormColours = R"img(
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
ppppwppppppppppppppppppppppppppppppppppppppwpppppppppppppppppppppppppppppppppppp
ppppwppppppppppppppppppppppppppppppppppppppwpppppppppppppppppppppppppppppppppppp
ppppwppppppppppppppppppppppppppppppppppppppwpppppppppppppppppppppppppppppppppppp
ppppwppppppppppppppppppppppppppppppppppppppwpppppppppppppppppppppppppppppppppppp
ppppwppppppppppppppppppppppppppppppppppppppwpppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
ppppwpppppppppppppppppppppppppppppppppppppppppppppppppppppwppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
ppppppppppppppppppppppppppwpwpwpwpwpwpwpwpwpwpwpwpwpwppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppwwwwpwwwpwwwwwwpwwpwwwpwwwwwpwwwpwwwwpwwpwwwwwpwwwwpwwwwwpwwwwpwwwwwwpwwppppp
pppwwwwpwwwwwwppwwwwwwwpwwwwwwpwwwwwwpwwwwwwpwwwwpwwwwwpwwwwwwwpwwwpwwwppppppppp
pppwwwwwwwpwpwpwpwwpwwpwwwwwwwpwwpwwwwwwwwpwwwwwpwwwwpwwwwpwwpwwpwwwwwpwwwpppppp
pppwwwwwpwwwwpwpwwwwpwwwwpwwwwpwwwwpwwpwwwwwpwwpwwwwppwwwpwwwwwwwwwpwwwwwwpppppp
pppwwwwwpwwwwwpwwpwwwwwwpwwwwwwwpwwwwwpwwpwwwwpwwpwwwwwwwwwpwwwwwwppwwwwwwpppppp
pppwwpwwwwpwwwwwwpwwwwwpwwpwwwwwpwwwpwwwwwwpwwwwpwwwwwwwpwwwwwpwwpwwwwwwpwwppppp
pppwwwpwwpwwwwpwwwwpwwwwwpwwwwpwwwwpwwwpwwwwpwwwwpwwwwwpwwwwwwwpwwwpwwwpwwpppppp
pppwwwpwwwwwwwpwwwwwwwppwwwwpwwwpwwwwwwwpwwwwwwpwwwpwwwwpwwwwwpwwwwwwpwwpppppppp
pppwwwwwwpwwpwwwpwwwwpwwwwwwwppwwwwwwwwwpwwwpwwwwwwwwwwpwwwpwwwwpwwpwwwwpwwppppp
pppwwwwwwwppwwwpwwwwwwwwwwwwpwwwpwwwwwwwpwwwwwwwwppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
)img";

// The title screen.
constexpr std::string_view kTitleScreenPicture = R"img(
╔══════════════════════════════════════════════════════════════════════════════╗
║                                                                              ║
║                                                                              ║
║              ████████  ▄██████▄  ███████▄  ██      ██   ▄████▄               ║
║                 ██     ██    ██  ██    ██  ██      ██  ██    ██              ║
║                 ██     ██    ██  ███████▀   ██    ██   ████████              ║
║                 ██     ██    ██  ██  ▀█▄     ██  ██    ██    ██              ║
║                 ██     ▀██████▀  ██    ██     ▀██▀     ██    ██              ║
║                                                                              ║
║              ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀              ║
║                                                                              ║
║             W W I V   N E T W O R K   P A C K E T   V I E W E R              ║
║                                                                              ║
║               mail  ∙  posts  ∙  routing  ∙  search  ∙  repair               ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                              ╒═════════════╕                                 ║
║                              │             │                                 ║
║                              ╘═════════════╛                                 ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
╚══════════════════════════════════════════════════════════════════════════════╝
)img";
// Row 12 sets its letters apart with blanks, so its map alternates w and p and has three p where a
// word ends. Row 14 has its five words in h, the first in columns 17 to 20, while the dots between
// them stay p. The emblem in rows 4 to 8 and the bar in row 10 are p like the background, so they
// can be redrawn without changing the map. The small box in rows 18 to 20 has 13 blank cells in
// row 19, columns 33 to 45, and they are p too.
constexpr std::string_view kTitleScreenColours = R"img(
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
ppppppppppppppwpwpwpwpppwpwpwpwpwpwpwpppwpwpwpwpwpwpppwpwpwpwpwpwppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppphhhhpphpphhhhhpphpphhhhhhhpphpphhhhhhpphpphhhhhhpppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
)img";

// The numbers of an entry are columns, rows, top row and left column, so the size has the width
// first and the position has the row first. The display error with 55, 4, 12, 13 is 55 wide and 4
// high and fills rows 12 to 15, columns 13 to 67. Positions count from 1, and the full screens are
// at 1, 1. The four notices and the blanker box have 0, 0, which is no place in that count, so
// their place has to come from elsewhere. Size, picture and map of an entry must change together.
constexpr ImageSource kSources[] = {
    {ImageId::kMainScreen, "main screen", 80, 25, 1, 1, kMainScreenPicture, kMainScreenColours},
    {ImageId::kItemPanel, "item panel", 80, 14, 6, 1, kItemPanelPicture, kItemPanelColours},
    {ImageId::kItemList, "item list", 80, 14, 6, 1, kItemListPicture, kItemListColours},
    {ImageId::kPacketList, "packet list", 80, 14, 6, 1, kPacketListPicture, kPacketListColours},
    {ImageId::kDestList, "destination list", 80, 14, 6, 1, kDestListPicture, kDestListColours},
    {ImageId::kNodeList, "node list", 80, 23, 2, 1, kNodeListPicture, kNodeListColours},
    {ImageId::kNodeData, "node data", 80, 14, 6, 1, kNodeDataPicture, kNodeDataColours},
    {ImageId::kNodeDataWwiv5, "WWIV 5 node data", 80, 14, 6, 1, kNodeDataWwiv5Picture,
     kNodeDataColours},
    {ImageId::kPackScanInfo, "PackScan info", 80, 14, 6, 1, kPackScanInfoPicture,
     kPackScanInfoColours},
    {ImageId::kLinkerInfo, "Linker info", 80, 14, 6, 1, kLinkerInfoPicture, kLinkerInfoColours},
    {ImageId::kFlinkInfo, "FLINK info", 80, 14, 6, 1, kFlinkInfoPicture, kFlinkInfoColours},
    {ImageId::kSubInfo, "sub info", 80, 14, 6, 1, kSubInfoPicture, kSubInfoColours},
    {ImageId::kNetUpInfo, "NetUp info box", 27, 5, 13, 45, kNetUpInfoPicture, kNetUpInfoColours},
    {ImageId::kItemNotShown, "item cannot be shown", 38, 10, 8, 22, kItemNotShownPicture,
     kItemNotShownColours},
    {ImageId::kDisplayError, "display error", 55, 4, 12, 13, kDisplayErrorPicture,
     kDisplayErrorColours},
    {ImageId::kNoticeLowMem, "/LOMEM notice", 37, 4, 0, 0, kNoticeLowMemPicture,
     kNoticeLowMemColours},
    {ImageId::kNoticeNoHi, "/NOHI notice", 36, 4, 0, 0, kNoticeNoHiPicture, kNoticeNoHiColours},
    {ImageId::kNoticeNoHighRes, "no high-res notice", 34, 5, 0, 0, kNoticeNoHighResPicture,
     kNoticeNoHighResColours},
    {ImageId::kNoticeHelpMissing, "help missing notice", 40, 4, 0, 0, kNoticeHelpMissingPicture,
     kNoticeHelpMissingColours},
    {ImageId::kBlankerBox, "blanker box", 55, 13, 0, 0, kBlankerBoxPicture, kBlankerBoxColours},
    {ImageId::kKeyHelp, "key help", 80, 25, 1, 1, kKeyHelpPicture, kKeyHelpColours},
    {ImageId::kHelpPage, "help page", 80, 25, 1, 1, kHelpPagePicture, kHelpPageColours},
    {ImageId::kSearchForm, "search form", 80, 25, 1, 1, kSearchFormPicture, kSearchFormColours},
    {ImageId::kTitleScreen, "title screen", 80, 25, 1, 1, kTitleScreenPicture, kTitleScreenColours},
};

}  // namespace

// Gives out a view of the whole table without copying it. The array and the literals its entries
// point to exist for as long as the program runs, so callers may keep the span or the picture and
// colour texts taken from it. The elements are const and cannot be changed through it. The entries
// hold plain text: turning a map letter into a colour is left to ColourOfLetter.
std::span<const ImageSource> ImageSources() {
  // The span takes its length from the type of the array, which in turn is counted from the
  // entries. A new image added to kSources is therefore included without a number to update here.
  return kSources;
}

// Turns one letter of a colour map into the attribute for its cell by a search of a small table. A
// letter that is not in the table gives an empty result instead of a default colour, so a typing
// error in a map can be told apart from a real attribute. Case matters: 'p' is found and 'P' is
// not. A line break is not a colour letter either, so the rows of a map must be split before their
// letters are passed in one by one.
std::optional<uint8_t> ColourOfLetter(char letter) {
  // Known only inside this function. It pairs a letter with its attribute so that both stand side
  // by side in the table, where two separate lists could get out of step.
  struct Entry {
    // Compared exactly with the letter asked for. It must be unique in the table, because the
    // search stops at the first match and a second entry with the same letter would have no
    // effect.
    char letter;
    // Has the same type as the value inside the returned optional, so it is handed back without
    // conversion.
    uint8_t attr;
  };
  // Foreground comes first in each pair, then background, as in the legend at the top: Attr(4, 7)
  // is 4 on 7. The table is worked out at compile time and exists once, not anew for each call. A
  // new colour needs an entry here before a map can use its letter, and the legend should get the
  // same line. The letters p, h and w share background 1, and f and t share background 3, which is
  // why blanks look alike whichever letter of the group they have.
  static constexpr Entry kLegend[] = {
      {'g', Attr(4, 7)},  {'k', Attr(0, 7)},  {'p', Attr(14, 1)}, {'h', Attr(11, 1)},
      {'w', Attr(15, 1)}, {'f', Attr(15, 3)}, {'t', Attr(14, 3)}, {'d', Attr(8, 0)},
  };
  // Goes through the eight entries in order and leaves at the first match: 'p' is the third and
  // returns the attribute for 14 on 1, while 'd' is found only at the last step. As the letters
  // are all different, the order of the entries changes nothing but the number of comparisons.
  for (const Entry& e : kLegend)
    if (e.letter == letter) return e.attr;
  // Reached only when none of the eight letters matched, for example for 'x' or a blank. The
  // caller has to test the result before using it, as there is no attribute inside.
  return std::nullopt;
}

}  // namespace torva::screen
