/*
 * Reading an item for the item display and the item picker: the one place that writes
 * what showing an item keeps (the index entry's age cache, the current item's
 * corrections).
 */
#pragma once

#include <cstdint>
#include <optional>

#include "views/item_display.h"

namespace torva::control {

class App;

// The name line of `item` (a copy of the current item, corrected in place); Net
// FeedBack's senders are written to the current item as well.
views::ItemNaming NameItem(App& app, packet::CurrentItem& item);

// Item n as the display shows it, or nothing when it cannot be read.  Updates the age
// cache (hours up to 999, 65535 above), which the item picker reads, and makes a live
// one-destination item's list entry the current item's to-system.
std::optional<views::ItemModel> ReadItemModel(App& app, int32_t n);

// False when item n could not be read (nothing is drawn).
bool DrawItem(App& app, int32_t n, bool lookupNames);

}  // namespace torva::control
