/*
 * Reading an item for the item display: the one place that writes what showing an item
 * keeps (the index entry's age cache, the current item's corrections).
 */
#pragma once

#include <cstdint>
#include <optional>

#include "views/item_display.h"

namespace torva::control {

class App;

// Item n as the display shows it, or nothing when it cannot be read.  Updates the age
// cache (hours up to 999, 65535 above), which the item picker reads, and makes a live
// one-destination item's list entry the current item's to-system.
std::optional<views::ItemModel> ReadItemModel(App& app, int32_t n);

// False when item n could not be read (nothing is drawn).
bool DrawItem(App& app, int32_t n, bool lookupNames);

}  // namespace torva::control
