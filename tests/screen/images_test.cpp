// The stored images against the layouts they are drawn from: every character of each
// layout, the colour of every cell worked out from the layout with the colour table,
// the sizes of the catalogue and the refusal in the graphics text mode.
#include "screen/images.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/viewer_state.h"
#include "screen/screen.h"
#include "support/screen_layout.h"

namespace torva::screen {
namespace {

// The layouts, copied as they are documented (header row of column marks, row labels).
// Main screen
constexpr std::string_view kMainScreenLayout = R"img(
              1         2         3         4         5         6         7         8
  1  ╔╡  : Free =           ╞════════════════════════════════╡                     ╞╗
  2  ║                                                                │           ▄ ║
  3  ║ ───────────────────────────────────────────────────────────────┤           █ ║
  4  ║                                                                │           █ ║
  5  ║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
  6  ║                                                                              ║
  7  ║                                                                              ║
  8  ║                                                                              ║
  9  ║                                                                              ║
 10  ║                                                                              ║
 11  ║                                                                              ║
 12  ║                                                                              ║
 13  ║                                                                              ║
 14  ║                                                                              ║
 15  ║                                                                              ║
 16  ║                                                                              ║
 17  ║                                                                              ║
 18  ║                                                                              ║
 19  ║                                                                              ║
 20  ║  ╒═══════════════════════════════════════════════════════════════════════╕ ▄ ║
 21  ║  │                                                                       │ █ ║
 22  ║  │                                                                       │ █ ║
 23  ║  ╘═══════════════════════════════════════════════════════════════════════╛ █ ║
 24  ║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
 25  ╚════════║ [ ] Pause │ [ ] Sound │ [ ] MaxRez =    │ [ ] OptLines =   ║════════╝
)img";

// Item panel
constexpr std::string_view kItemPanelLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║     ╒════════╤══════════════════╤══════════════╤═════════════════════╕ ▄     ║
  7  ║     │ Packet │                  │              │                     │ █     ║
  8  ║     ╞════════╪══════════════════╧═══╤══════════╧═════════════════════╡ █     ║
  9  ║     │ Item   │                      │ ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙    % │ █     ║
 10  ║     ╞════════╪══════════════════════╧════════════════════════════════╡ █     ║
 11  ║     │ Type   │                                                       │ █     ║
 12  ║     │ Name   │                                                       │ █     ║
 13  ║     │ Age    │                                                       │ █     ║
 14  ║     │ Size   │                                                       │ █     ║
 15  ║     │ Method │                                                       │ █     ║
 16  ║     │ From   │                                                       │ █     ║
 17  ║     │ To     │                                                       │ █     ║
 18  ║     ╘════════╧═══════════════════════════════════════════════════════╛ █     ║
 19  ║     ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀     ║
)img";

// Item list
constexpr std::string_view kItemListLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║     ╒══════════╤══════════╤════════╤════════════╤════════════╤════════╕ ▄    ║
  7  ║     │  Item #  │   Type   │  From  │     To     │     Age    │  Size  │ █    ║
  8  ║     ╞══════════╪══════════╪════════╪════════════╪════════════╪════════╡ █    ║
  9  ║     │          │          │        │            │            │        │ █    ║
 10  ║     │          │          │        │            │            │        │ █    ║
 11  ║     │          │          │        │            │            │        │ █    ║
 12  ║     │          │          │        │            │            │        │ █    ║
 13  ║     │          │          │        │            │            │        │ █    ║
 14  ║     │          │          │        │            │            │        │ █    ║
 15  ║     │          │          │        │            │            │        │ █    ║
 16  ║     ╞══════════╧══════════╧════════╧════════════╧════════════╧════════╡ █    ║
 17  ║     │                                                                 │ █    ║
 18  ║     ╘═════════════════════════════════════════════════════════════════╛ █    ║
 19  ║     ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀    ║
)img";

// Packet list
constexpr std::string_view kPacketListLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║             ╒══════════════════╤══════════════╤═══════════════╕ ▄            ║
  7  ║             │     Network      │    Packet    │  Packet Size  │ █            ║
  8  ║             ╞══════════════════╪══════════════╪═══════════════╡ █            ║
  9  ║             │                  │              │               │ █            ║
 10  ║             │                  │              │               │ █            ║
 11  ║             │                  │              │               │ █            ║
 12  ║             │                  │              │               │ █            ║
 13  ║             │                  │              │               │ █            ║
 14  ║             │                  │              │               │ █            ║
 15  ║             │                  │              │               │ █            ║
 16  ║             │                  │              │               │ █            ║
 17  ║             │                  │              │               │ █            ║
 18  ║             ╘══════════════════╧══════════════╧═══════════════╛ █            ║
 19  ║             ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀            ║
)img";

// Destination list
constexpr std::string_view kDestListLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║   ╒════════════════════════════════════════════════════════════════════╕ ▄   ║
  7  ║   │ Destination Nodes - Item                                           │ █   ║
  8  ║   ╞════════╤══════════════════════════════════════════╤════════╤═══════╡ █   ║
  9  ║   │  Node  │ BBS Name                                 │  Next  │  Hops │ █   ║
 10  ║   ╞════════╪══════════════════════════════════════════╪════════╪═══════╡ █   ║
 11  ║   │        │                                          │        │       │ █   ║
 12  ║   │        │                                          │        │       │ █   ║
 13  ║   │        │                                          │        │       │ █   ║
 14  ║   │        │                                          │        │       │ █   ║
 15  ║   │        │                                          │        │       │ █   ║
 16  ║   │        │                                          │        │       │ █   ║
 17  ║   │        │                                          │        │       │ █   ║
 18  ║   ╘════════╧══════════════════════════════════════════╧════════╧═══════╛ █   ║
 19  ║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║
)img";

// Node list
constexpr std::string_view kNodeListLayout = R"img(
              1         2         3         4         5         6         7         8
  2  ║   ╒════════════════════════════════════════════════════════════════════╕ ▄   ║
  3  ║   │ Network Node List                                                  │ █   ║
  4  ║   ╘════════════════════════════════════════════════════════════════════╛ █   ║
  5  ║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║
  6  ║   ╒════════╤══════════════════════════════════════════╤════════╤═══════╕ ▄   ║
  7  ║   │  Node  │ BBS Name                                 │  Next  │  Hops │ █   ║
  8  ║   ╞════════╪══════════════════════════════════════════╪════════╪═══════╡ █   ║
  9  ║   │        │                                          │        │       │ █   ║
 10  ║   │        │                                          │        │       │ █   ║
 11  ║   │        │                                          │        │       │ █   ║
 12  ║   │        │                                          │        │       │ █   ║
 13  ║   │        │                                          │        │       │ █   ║
 14  ║   │        │                                          │        │       │ █   ║
 15  ║   │        │                                          │        │       │ █   ║
 16  ║   │        │                                          │        │       │ █   ║
 17  ║   │        │                                          │        │       │ █   ║
 18  ║   │        │                                          │        │       │ █   ║
 19  ║   │        │                                          │        │       │ █   ║
 20  ║   │        │                                          │        │       │ █   ║
 21  ║   │        │                                          │        │       │ █   ║
 22  ║   │        │                                          │        │       │ █   ║
 23  ║   ╘════════╧══════════════════════════════════════════╧════════╧═══════╛ █   ║
 24  ║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║
)img";

// Node data
constexpr std::string_view kNodeDataLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║      ╒═════════════════════════════════╤════════════════════════════╕ ▄      ║
  7  ║      │ Network:                        │                            │ █      ║
  8  ║      │ Node Number:         Group:     │ Hops:         Next:        │ █      ║
  9  ║      ╞═══════════╤═════════════════════╧════════════════════════════╡ █      ║
 10  ║      │ BBS Name  │                                                  │ █      ║
 11  ║      │ BBS Phone │                                                  │ █      ║
 12  ║      │ Region    │                                                  │ █      ║
 13  ║      ╞═══════════╧═══╤═══════════════╤═══════════════╤══════════════╡ █      ║
 14  ║      │ Baud:         │ [ ] Server    │ [ ] FIDO      │ [ ] Compucom │ █      ║
 15  ║      │ [ ] NC        │ [ ] End Node  │ [ ] Telebit   │ [ ] v.32     │ █      ║
 16  ║      │ [ ] GC        │ [ ] Fax       │ [ ] USR HST96 │ [ ] v.32bis  │ █      ║
 17  ║      │ [ ] AC        │ [ ] PCPursuit │ [ ] HayesVS96 │ [ ] v.34     │ █      ║
 18  ║      ╘═══════════════╧═══════════════╧═══════════════╧══════════════╛ █      ║
 19  ║      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀      ║
)img";

// Node data of a WWIV 5 board
constexpr std::string_view kNodeDataWwiv5Layout = R"img(
              1         2         3         4         5         6         7         8
  6  ║      ╒═════════════════════════════════╤════════════════════════════╕ ▄      ║
  7  ║      │ Network:                        │                            │ █      ║
  8  ║      │ Node Number:         Group:     │ Hops:         Next:        │ █      ║
  9  ║      ╞═══════════╤═════════════════════╧════════════════════════════╡ █      ║
 10  ║      │ BBS Name  │                                                  │ █      ║
 11  ║      │ BBS Phone │                                                  │ █      ║
 12  ║      │ Region    │                                                  │ █      ║
 13  ║      ╞═══════════╧═══╤═══════════════╤═══════════════╤══════════════╡ █      ║
 14  ║      │ Baud:         │ [ ] Server    │ [ ] Internet  │ [ ] FTS/BLT  │ █      ║
 15  ║      │ [ ] NC        │ [ ] End Node  │ [ ] Telnet    │ [ ] Direct   │ █      ║
 16  ║      │ [ ] GC        │ [ ] SC        │ [ ] FidoFront │ [ ] Fax      │ █      ║
 17  ║      │ [ ] AC        │ [ ] Unreg'd   │ [ ] No Links  │ [ ] Unused   │ █      ║
 18  ║      ╘═══════════════╧═══════════════╧═══════════════╧══════════════╛ █      ║
 19  ║      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀      ║
)img";

// PackScan info
constexpr std::string_view kPackScanInfoLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║  ╒═══════════════════════════════════════════════════════════════════════╕ ▄ ║
  7  ║  │                         ■ PACKSCAN Item Info ■                        │ █ ║
  8  ║  ╞══════════╤════════════════════════════════════════════════════════════╡ █ ║
  9  ║  │ Filename │                                                            │ █ ║
 10  ║  │ Descript │                                                            │ █ ║
 11  ║  ╞══════════╪═════════════════════╤═══════╤══════════════════════════════╡ █ ║
 12  ║  │ Size     │                     │ Block │                              │ █ ║
 13  ║  │ Type     │                     │ CRC32 │                              │ █ ║
 14  ║  │ Age      │                     ╘═══════╧══════════════════════════════╡ █ ║
 15  ║  │ To       │                                                            │ █ ║
 16  ║  │ From     │                                                            │ █ ║
 17  ║  │          │                                                            │ █ ║
 18  ║  ╘══════════╧════════════════════════════════════════════════════════════╛ █ ║
 19  ║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
)img";

// Linker info
constexpr std::string_view kLinkerInfoLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║                                                                              ║
  7  ║                                                                              ║
  8  ║  ╒═══════════════════════════════════════════════════════════════════════╕ ▄ ║
  9  ║  │                         ■ LINKER Item Info ■                          │ █ ║
 10  ║  ╞══════════╤════════════════════════════════════════════════════════════╡ █ ║
 11  ║  │ Network  │                                                            │ █ ║
 12  ║  │ Filename │                                                            │ █ ║
 13  ║  │ Descript │                                                            │ █ ║
 14  ║  │ Block    │                                                            │ █ ║
 15  ║  │ FileDate │                                                            │ █ ║
 16  ║  ╘══════════╧════════════════════════════════════════════════════════════╛ █ ║
 17  ║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║
 18  ║                                                                              ║
 19  ║                                                                              ║
)img";

// FLINK info
constexpr std::string_view kFlinkInfoLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║                                                                              ║
  7  ║                                                                              ║
  8  ║                                                                              ║
  9  ║                  ╒═══════════════════════════════════════╕ ▄                 ║
 10  ║                  │          ■ FLINK Item Info ■          │ █                 ║
 11  ║                  ╞═════════════╤═════════════════════════╡ █                 ║
 12  ║                  │ FLINK From  │                         │ █                 ║
 13  ║                  │ Origin Net  │                         │ █                 ║
 14  ║                  │ Block Count │                         │ █                 ║
 15  ║                  ╘═════════════╧═════════════════════════╛ █                 ║
 16  ║                  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                 ║
 17  ║                                                                              ║
 18  ║                                                                              ║
 19  ║                                                                              ║
)img";

// Sub info
constexpr std::string_view kSubInfoLayout = R"img(
              1         2         3         4         5         6         7         8
  6  ║                                                                              ║
  7  ║                                                                              ║
  8  ║                                                                              ║
  9  ║   ╒═════════════════════════════════════╤═════════════════╤═════════════╕ ▄  ║
 10  ║   │ Sub Info                            │ SubType         │ Host        │ █  ║
 11  ║   │       ┌───────────┬─────────────┬───┴───────┬─────────┴┬────────────┤ █  ║
 12  ║   ├───────┤ [ ] Gated │ [ ] AutoReq │ [ ] NoTag │ [ ] ANSI │ [ ] NetVal │ █  ║
 13  ║   │ Topic └───────────┴─────────────┴───────────┴──────────┴────────────┤ █  ║
 14  ║   │                                                                     │ █  ║
 15  ║   ╘═════════════════════════════════════════════════════════════════════╛ █  ║
 16  ║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
 17  ║                                                                              ║
 18  ║                                                                              ║
 19  ║                                                                              ║
)img";

// NetUp info box
constexpr std::string_view kNetUpInfoLayout = R"img(
          5         6         7
 13  ┌──────────────────────────
 14  │  ■ ZEBNETUP Item Info ■
 15  │ Type:
 16  │ Name:
 17  └──────────────────────────
)img";

// Item cannot be shown
constexpr std::string_view kItemNotShownLayout = R"img(
             3         4         5
  8   ╔══════╤══════════════════════════╗ ▄
  9   ║ Item │                          ║ █
 10   ║ Type │                          ║ █
 11   ║ Size │                          ║ █
 12   ╟──────┴──────────────────────────╢ █
 13   ║ ■ Unable to display this item ■ ║ █
 14   ║                                 ║ █
 15   ║         Press any key...        ║ █
 16   ╚═════════════════════════════════╝ █
 17   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀
)img";

// Display error
constexpr std::string_view kDisplayErrorLayout = R"img(
            2         3         4         5         6
 12   ╔══════════════════════════════════════════════════╗ ▄
 13   ║ ERROR: Unable to display item!  Press any key... ║ █
 14   ╚══════════════════════════════════════════════════╝ █
 15   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀
)img";

// Notices
constexpr std::string_view kNoticeLowMemLayout = R"img(
              1         2         3
  1   ╔═════════════════════════════════╗
  2   ║ /LOMEM used - feature disabled! ║
  3   ║         Press any key...        ║
  4   ╚═════════════════════════════════╝
)img";

// Notices
constexpr std::string_view kNoticeNoHiLayout = R"img(
              1         2         3
  1   ╔════════════════════════════════╗
  2   ║ /NOHI used - feature disabled! ║
  3   ║        Press any key...        ║
  4   ╚════════════════════════════════╝
)img";

// Notices
constexpr std::string_view kNoticeNoHighResLayout = R"img(
              1         2         3
  1   ╔══════════════════════════════╗
  2   ║ This screen does not support ║
  3   ║   any high-res text modes!   ║
  4   ║       Press any key...       ║
  5   ╚══════════════════════════════╝
)img";

// Notices
constexpr std::string_view kNoticeHelpMissingLayout = R"img(
              1         2         3         4
  1   ╔════════════════════════════════════╗
  2   ║ Error: TORVA.HLP is not available! ║
  3   ║          Press any key...          ║
  4   ╚════════════════════════════════════╝
)img";

// Blanker box
constexpr std::string_view kBlankerBoxLayout = R"img(
              1         2         3         4         5
  8    █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█  █
  9    █          TORVA has blanked the screen          █  █
 10    █           Press any key to resume...           █  █
 11    █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█  █
 12                                                        █
 13   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀
)img";

// Key help
constexpr std::string_view kKeyHelpLayout = R"img(
              1         2         3         4         5         6         7         8
  1  ╔═══════════════════════════════════════════════════════╡                     ╞╗
  2  ║    TORVA Command Keys  ▄          Press any listed key for extended help  ▄  ║
  3  ║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀         ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
  4  ║       SELECTING ITEMS / PACKETS       ▄        VIEWING ITEM TEXT / DATA   ▄  ║
  5  ║    ALT+K     = Select Packet          █       ENTER = View Item Text      █  ║
  6  ║    ALT+I     = Select Item [List]     █       ALT+F = View Origin Node    █  ║
  7  ║    ALT+G     = Go To Item # [Jump]    █       ALT+L = View Dest. List     █  ║
  8  ║    ↑/↓       = +/- 1 Item             █       ALT+N = View Net Node List  █  ║
  9  ║    ←/→       = +/- 10 Items           █       ALT+U = View SubType Info   █  ║
 10  ║    PGUP/PGDN = +/- 100 Items          █      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
 11  ║    HOME/END  = First/Last Item        █       DELETING / RESTORING ITEMS  ▄  ║
 12  ║    F10       = Define Search Form     █        ALT+C  = Clean Up Packet   █  ║
 13  ║    CTRL+←/→  = Search Previous/Next   █        ALT+D  = Delete Item       █  ║
 14  ║    ALT+X     = Exit To DOS            █        CTRL+D = Mass Delete       █  ║
 15  ║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀        ALT+R  = Restore Item      █  ║
 16  ║      CONFIGURATION / TOGGLES    ▄              CTRL+R = Mass Restore      █  ║
 17  ║    ALT+O  = Toggle OptLines     █              ALT+T  = Truncate Packet   █  ║
 18  ║    CTRL+O = Set OptLine Val.    █            ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
 19  ║    ALT+P  = Toggle Pause        █                  EXTRACTING ITEMS       ▄  ║
 20  ║    ALT+S  = Toggle Sound        █             ALT+E  = Extract To Text    █  ║
 21  ║    ALT+V  = Toggle Video        █             CTRL+E = Mass Extract       █  ║
 22  ║    CTRL+V = Select Video Mode   █            ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║
 23  ║    ALT+W  = Write TORVA.INI     █                                            ║
 24  ║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                                            ║
 25  ╚══════════════════════════════════════════════════════════════════════════════╝
)img";

// Help page
constexpr std::string_view kHelpPageLayout = R"img(
              1         2         3         4         5         6         7         8
  1  ┌─────────────────────────────────────────────────────────────────────
  2  │ TORVA 2.00 Help -
  3  └─────────────────────────────────────────────────────────────────────
  4  ╔══════════════════════════════════════════════════════════════════════════════╗
  5  ║                                                                              ║
  6  ║                                                                              ║
  7  ║                                                                              ║
  8  ║                                                                              ║
  9  ║                                                                              ║
 10  ║                                                                              ║
 11  ║                                                                              ║
 12  ║                                                                              ║
 13  ║                                                                              ║
 14  ║                                                                              ║
 15  ║                                                                              ║
 16  ║                                                                              ║
 17  ║                                                                              ║
 18  ║                                                                              ║
 19  ║                                                                              ║
 20  ║                                                                              ║
 21  ║                                                                              ║
 22  ║                                                                              ║
 23  ║                                                                              ║
 24  ║                                                                              ║
 25  ╚══════════════════════════════════════════════════════════════════════════════╝
)img";

// Search form
constexpr std::string_view kSearchFormLayout = R"img(
              1         2         3         4         5         6         7         8
  1   ╒════════════════════════════════════════════════════════════════════════════╕
  2   │                   ■ T O R V A   S E A R C H   F O R M ■                    │
  3   ╞══════════════════════════════════════╤═════════════════════════════════════╡
  4   │ [A] Main Type  [    ]                │ [F] Age (Days)         [     ]      │
  5   │ [B] Minor Type [       ]             │ [G] Size (Bytes)       [       ]    │
  6   │ [C] Subtype    [       ]             │ [H] Method             [     ]      │
  7   │ [D] From (#@#) [           ]         │ [I] Deleted (Y/N)      [ ]          │
  8   │ [E] To (#@#)   [           ]         │ [J] Match On All (Y/N) [ ]          │
  9   ├──────────────────────────────────────┴─────────────────────────────────────┤
 10   │ [K] Text In Message:                                  [Z] Clear all Fields │
 11   │ [                                                                        ] │
 12   ╞════════════════════════════════════════════════════════════════════════════╡
 13   │                        ■ I N S T R U C T I O N S ■                         │
 14   ├────────────────────────────────────────────────────────────────────────────┤
 15   │ Type the letter of the field you want to edit, then enter your choice in   │
 16   │ that field.  Numeric fields [main, minor, age, size, method] can use       │
 17   │ logical = < > <= => symbols as prefixes [i.e. Main Type <= 10 finds all    │
 18   │ items with a main type less than or equal to 10].  The "Deleted" toggle    │
 19   │ tells TORVA to search deleted items as well as undeleted items.  "Match    │
 20   │ On All" forces TORVA to match ALL fields with entered data; if "Match On   │
 21   │ All is OFF, then TORVA will find the next item which matches any one of    │
 22   │ the defined fields.  When the desired fields are set, press ESCAPE to      │
 23   │ return to the main screen.  CTRL+LEFT and CTRL+RIGHT can then be used to   │
 24   │ search.  See TORVA200.DOC for further details.                             │
 25   ╘════════════════════════════════════════════════════════════════════════════╛
)img";

struct LayoutCase {
  ImageId id;
  int row, col;  // where it is drawn
  std::string_view layout;
};

const LayoutCase kLayouts[] = {
    {ImageId::kMainScreen, 1, 1, kMainScreenLayout},
    {ImageId::kItemPanel, 6, 1, kItemPanelLayout},
    {ImageId::kItemList, 6, 1, kItemListLayout},
    {ImageId::kPacketList, 6, 1, kPacketListLayout},
    {ImageId::kDestList, 6, 1, kDestListLayout},
    {ImageId::kNodeList, 2, 1, kNodeListLayout},
    {ImageId::kNodeData, 6, 1, kNodeDataLayout},
    {ImageId::kNodeDataWwiv5, 6, 1, kNodeDataWwiv5Layout},
    {ImageId::kPackScanInfo, 6, 1, kPackScanInfoLayout},
    {ImageId::kLinkerInfo, 6, 1, kLinkerInfoLayout},
    {ImageId::kFlinkInfo, 6, 1, kFlinkInfoLayout},
    {ImageId::kSubInfo, 6, 1, kSubInfoLayout},
    {ImageId::kNetUpInfo, 13, 45, kNetUpInfoLayout},
    {ImageId::kItemNotShown, 8, 22, kItemNotShownLayout},
    {ImageId::kDisplayError, 12, 13, kDisplayErrorLayout},
    {ImageId::kNoticeLowMem, 1, 1, kNoticeLowMemLayout},
    {ImageId::kNoticeNoHi, 1, 1, kNoticeNoHiLayout},
    {ImageId::kNoticeNoHighRes, 1, 1, kNoticeNoHighResLayout},
    {ImageId::kNoticeHelpMissing, 1, 1, kNoticeHelpMissingLayout},
    {ImageId::kBlankerBox, 1, 1, kBlankerBoxLayout},
    {ImageId::kKeyHelp, 1, 1, kKeyHelpLayout},
    {ImageId::kHelpPage, 1, 1, kHelpPageLayout},
    {ImageId::kSearchForm, 1, 1, kSearchFormLayout},
};

Screen Drawn(ImageId id, int row, int col) {
  Screen screen(25);
  screen.Clear(Attr(7, 0));
  common::ViewerState viewer;
  EXPECT_TRUE(DrawImage(screen, viewer, id, row, col));
  return screen;
}

TEST(Images, EveryLayoutMatchesCellByCell) {
  for (const LayoutCase& c : kLayouts) {
    const Screen screen = Drawn(c.id, c.row, c.col);
    EXPECT_EQ(test::LayoutDiff(screen, test::ParseLayout(c.layout)), "") << GetImage(c.id).name;
  }
}

// Colours from the layouts.  A panel is found by its shadow: a run of ▀ below it whose
// right end sits under a column of █ that starts with ▄ beside the panel's top row (or
// runs up out of a layout that shows only the lower rows).  The panel spans from one
// column left of the run's start to one column left of the shadow column.  Then the
// colour table decides: panels 14 on 1, shadows 0 on 7 on the grey background (8 on 0
// over a black screen), the rest of a grey picture 4 on 7 with the fields of row 1
// (between ╡ and ╞) 0 on 7, and the texts the table names in their own colours.
constexpr uint8_t kUpper = 220, kFull = 219, kLower = 223;  // ▄ █ ▀

enum class Ground {
  kGrey,     // panels on the main screen's grey background
  kBlack,    // boxes over a black screen
  kBlue,     // full-screen blue pictures
  kNotice,   // notice boxes (frame 15 on 3, text 14 on 3)
  kReverse,  // the notice with the colours the other way round
};

using Pos = std::pair<int, int>;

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

Picture ReadPicture(std::string_view layout) {
  Picture p;
  for (const test::LayoutCell& c : test::ParseLayout(layout)) {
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

std::map<Pos, uint8_t> ExpectedColours(ImageId id, Ground ground, std::string_view layout) {
  const Picture p = ReadPicture(layout);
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
      {ImageId::kBlankerBox, Ground::kBlack},
      {ImageId::kKeyHelp, Ground::kGrey},
      {ImageId::kHelpPage, Ground::kBlue},
      {ImageId::kSearchForm, Ground::kBlue},
  };
  static_assert(std::size(kGrounds) == std::size(kLayouts));
  for (const LayoutCase& c : kLayouts) {
    Ground ground{};
    for (const Case& g : kGrounds)
      if (g.id == c.id) ground = g.ground;
    const Screen screen = Drawn(c.id, c.row, c.col);
    int wrong = 0;
    for (const auto& [pos, want] : ExpectedColours(c.id, ground, c.layout)) {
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

// The rule above must see the panels the layouts show, or it would check little.
TEST(Images, PanelsAreFoundFromTheirShadows) {
  struct Case {
    std::string_view layout;
    size_t panels;
  };
  static constexpr Case kCases[] = {
      {kMainScreenLayout, 2}, {kItemPanelLayout, 1},    {kNodeListLayout, 2},
      {kKeyHelpLayout, 7},    {kItemNotShownLayout, 1}, {kBlankerBoxLayout, 1},
  };
  for (const Case& c : kCases) {
    std::vector<Rect> panels;
    std::set<Pos> shadow;
    FindPanels(ReadPicture(c.layout), panels, shadow);
    EXPECT_EQ(panels.size(), c.panels) << c.layout.substr(0, 200);
  }
  std::vector<Rect> panels;
  std::set<Pos> shadow;
  FindPanels(ReadPicture(kItemPanelLayout), panels, shadow);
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

// Colours of the elements, at cells taken from the layouts (screen row and column).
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
