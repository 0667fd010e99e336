/*
 * The raw catalogue behind GetImage: each image's picture text and colour map as they
 * stand in the source (see image_catalogue.cpp for the colour letters).  Only
 * images.cpp reads these; everyone else draws through images.h.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "screen/images.h"

namespace torva::screen {

struct ImageSource {
  ImageId id;
  std::string_view name;
  int width, height;
  int row, col;              // usual placement; 0 when centred or moving
  std::string_view picture;  // UTF-8, one line per row, after a leading newline
  std::string_view colours;  // one letter per cell, same shape
};

std::span<const ImageSource> ImageSources();

// The attribute of a colour-map letter; none for an unknown letter.
std::optional<uint8_t> ColourOfLetter(char letter);

}  // namespace torva::screen
