/*
 * Gathers what the item screen shows of one item and draws it. DrawItem asks ReadItemModel for the
 * model, which reads the item, refreshes its cached age and has NameItem resolve the names.
 * Corrected senders and a sole destination also go back into the packet's current item, so the
 * model and later commands agree. An unreadable item yields no model, and nothing is drawn.
 */
#include "control/item_model.h"

#include "common/dates.h"
#include "control/app.h"
#include "items/item_names.h"
#include "packet/item_index.h"

namespace torva::control {

namespace {

// Written back only when it changes.
int32_t KeepAgeCache(App& app, int32_t n, packet::ItemIndex& entry, uint32_t date) {
  const int32_t age = common::FindAge(date, app.clock, app.state.boardKind);
  uint16_t wanted = entry.age;
  // An age of 999 is stored as it is, 1000 becomes kAgeOverflow, and a negative one leaves the
  // entry alone. The caller gets the real age in each case.
  if (age > 999)
    wanted = packet::kAgeOverflow;
  else if (age >= 0)
    wanted = static_cast<uint16_t>(age);
  if (wanted != entry.age) {
    entry.age = wanted;
    app.packet.WriteEntry(n, entry);
  }
  return age;
}

}  // namespace

views::ItemNaming NameItem(App& app, packet::CurrentItem& item) {
  const items::ItemNameResult r = items::ItemName(app.packet, item);
  // What ALT+F, the search and the node screens read next is the corrected item.
  if (r.netFeedBack && app.packet.current().number == item.number)
    app.packet.SetCurrentSenders(item.fromSystem, item.toSystem, item.fromUser);
  views::ItemNaming naming{r.name, r.currentItemIsNetUp && r.netUp.has_value(), {}, {}};
  if (naming.netUp) {
    naming.netUpKind = std::to_string(r.netUp->kind) + "." + std::to_string(r.netUp->number);
    naming.netUpName = items::ZEBname(r.netUp->kind, r.netUp->number);
  }
  return naming;
}

std::optional<views::ItemModel> ReadItemModel(App& app, int32_t n) {
  if (!app.packet.GetItem(n)) return std::nullopt;
  views::ItemModel m;
  m.number = n;
  m.count = app.packet.itemCount();
  m.item = app.packet.current();
  m.entry = app.packet.Entry(n);
  m.age = KeepAgeCache(app, n, m.entry, m.item.date);
  const int k = app.state.packetIndex;
  if (k >= 1 && k <= static_cast<int>(app.board.packets.size()))
    m.packetSize = app.board.packets[k - 1].size;
  m.naming = NameItem(app, m.item);
  const std::optional<uint16_t> sole = views::SoleDestination(m.item);
  // A deleted item keeps the toSystem it was read with.
  if (sole && m.item.mainType != packet::kDeletedType) {
    app.packet.SetCurrentToSystem(*sole);
    m.item.toSystem = *sole;
  }
  return m;
}

bool DrawItem(App& app, int32_t n, bool lookupNames) {
  const std::optional<views::ItemModel> m = ReadItemModel(app, n);
  if (m) views::DrawItem(app.itemScreen, *m, lookupNames);
  return m.has_value();
}

}  // namespace torva::control
