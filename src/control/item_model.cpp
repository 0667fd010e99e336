#include "control/item_model.h"

#include "control/app.h"
#include "packet/item_index.h"

namespace torva::control {

namespace {

// Written back only when it changes.
int32_t KeepAgeCache(App& app, int32_t n, packet::ItemIndex& entry, uint32_t date) {
  const int32_t age = app.itemScreen.findAge ? app.itemScreen.findAge(date) : 0;
  uint16_t wanted = entry.age;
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

std::optional<views::ItemModel> ReadItemModel(App& app, int32_t n) {
  if (!app.packet.GetItem(n)) return std::nullopt;
  views::ItemModel m;
  m.number = n;
  m.count = app.packet.itemCount();
  m.item = app.packet.current();
  m.entry = app.packet.Entry(n);
  m.age = KeepAgeCache(app, n, m.entry, m.item.date);
  if (app.itemScreen.nameItem) m.naming = app.itemScreen.nameItem(m.item);
  const std::optional<uint16_t> sole = views::SoleDestination(m.item);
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
