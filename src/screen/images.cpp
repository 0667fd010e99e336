/*
 * Building the images from the catalogue text and drawing them.  The catalogue is
 * decoded once (pictures from UTF-8 to CP437, colour letters to attributes) into an
 * immutable table; a malformed entry is a programming error and fails loudly the first
 * time any image is asked for, so the image tests catch it.
 */
#include "screen/images.h"

#include <stdexcept>

#include "common/cp437.h"
#include "screen/image_catalogue.h"
#include "screen/text_output.h"

namespace torva::screen {
namespace {

// The lines of a catalogue text, without the newline that opens the raw string.
std::vector<std::string_view> Lines(std::string_view text) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

[[noreturn]] void Malformed(const ImageSource& source, const std::string& what) {
  throw std::logic_error("image " + std::string(source.name) + ": " + what);
}

Image Build(const ImageSource& source) {
  const auto picture = Lines(source.picture);
  const auto colours = Lines(source.colours);
  if (static_cast<int>(picture.size()) != source.height ||
      static_cast<int>(colours.size()) != source.height)
    Malformed(source, "wrong number of rows");
  Image image{
      source.id, std::string(source.name), source.width, source.height, source.row, source.col, {}};
  image.cells.reserve(static_cast<size_t>(source.width) * source.height);
  for (int r = 0; r < source.height; ++r) {
    std::string glyphs = common::Cp(picture[r]);
    if (static_cast<int>(glyphs.size()) > source.width) Malformed(source, "row too wide");
    glyphs.resize(source.width, ' ');
    if (static_cast<int>(colours[r].size()) != source.width)
      Malformed(source, "colour row " + std::to_string(r + 1) + " has the wrong width");
    for (int c = 0; c < source.width; ++c) {
      const auto attr = ColourOfLetter(colours[r][c]);
      if (!attr) Malformed(source, "unknown colour letter");
      image.cells.push_back({static_cast<uint8_t>(glyphs[c]), *attr});
    }
  }
  return image;
}

std::vector<Image> BuildAll() {
  std::vector<Image> all(kImageCount);
  for (const ImageSource& source : ImageSources()) all[static_cast<int>(source.id)] = Build(source);
  for (int i = 0; i < kImageCount; ++i)
    if (all[i].cells.empty()) throw std::logic_error("image missing from the catalogue");
  return all;
}

}  // namespace

const Image& GetImage(ImageId id) {
  static const std::vector<Image> kAll = BuildAll();
  return kAll.at(static_cast<size_t>(id));
}

void PutImage(Screen& screen, const Image& image, int row, int col) {
  for (int r = 1; r <= image.height; ++r) {
    const int sr = row + r - 1;
    if (sr < 1 || sr > screen.rows()) continue;
    for (int c = 1; c <= image.width; ++c) {
      const int sc = col + c - 1;
      if (sc < 1 || sc > kColumns) continue;
      const Cell& cell = image.At(r, c);
      screen.Put(sr, sc, cell.ch, cell.attr);
    }
  }
}

bool InGraphicsTextMode(const Screen& screen, const common::ViewerState& viewer) {
  return viewer.highResAvailable && (screen.rows() == 30 || screen.rows() == 60);
}

bool DrawImage(Screen& screen, const common::ViewerState& viewer, ImageId id, int row, int col,
               const ConsoleOut& console) {
  if (InGraphicsTextMode(screen, viewer)) {
    if (console) console("Unsupported Video Mode\r\n");
    return false;
  }
  PutImage(screen, GetImage(id), row, col);
  return true;
}

std::array<std::string, 3> FinalEmblem() {
  return {common::Cp("┐ ╔══╦══╗"), common::Cp("│ ║ ╔╩╗ ║"), common::Cp("┘ ╚═╩═╩═╝")};
}

}  // namespace torva::screen
