#include "item_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/cp437.h"
#include "common/dates.h"
#include "items/item_names.h"
#include "output.h"

namespace torva::pkt {

const std::string& ItemReader::Name() {
  scratch_ = p_.current();
  name_ = items::ItemName(p_, scratch_).name;
  return name_;
}

std::string_view ItemReader::Text() {
  const auto& c = p_.current();
  if (c.length <= 0) return {};
  text_.resize(static_cast<size_t>(c.length));
  text_.resize(p_.ReadBytes(c.textPosition, text_.data(), text_.size()));
  return text_;
}

void ItemReader::AppendFields(std::string& out, bool json) {
  const packet::ItemIndex& e = entry_;
  const auto& c = p_.current();
  const auto& h = c.header;
  bool first = true;
  auto key = [&](std::string_view k) {
    if (json) {
      if (!first) out.push_back(',');
      out.push_back('"');
      out += k;
      out += "\":";
    } else {
      out += k;
      out += ": ";
    }
    first = false;
  };
  auto end = [&] {
    if (!json) out.push_back('\n');
  };
  auto number = [&](std::string_view k, int64_t v) {
    key(k);
    AppendNumber(out, v);
    end();
  };
  number("number", c.number);
  number("position", e.position);
  number("length", e.length);
  number("mainType", e.mainType);
  number("minorType", e.minorType);
  number("method", h.method);
  number("fromSystem", e.fromSystem);
  number("fromUser", h.fromUser);
  number("toSystem", h.toSystem);
  number("toUser", h.toUser);
  number("listLength", h.listLength);
  number("destination", e.destination);
  key("destinations");
  AppendJsonArray(out, c.nodes);
  end();
  number("date", h.date);
  key("dateText");
  char date[common::kDateTextSize + 2] = {'"'};
  common::WriteDateText(common::LocalDate(h.date, p_.boardKind()), date + 1);
  date[common::kDateTextSize + 1] = '"';
  out.append(date, sizeof date);
  end();
  number("age", e.age);
  key("deleted");
  out += h.Deleted() ? "true" : "false";
  end();
  key("name");
  std::string_view name = Name();
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);  // the display's blank
  AppendJsonString(out, name);
  end();
}

namespace {

// A short piece of a line, made without allocating.
class Piece {
 public:
  Piece& operator<<(std::string_view text) {
    const size_t n = std::min(text.size(), sizeof data_ - size_);
    std::memcpy(data_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  Piece& operator<<(int64_t value) {
    size_ =
        static_cast<size_t>(std::to_chars(data_ + size_, data_ + sizeof data_, value).ptr - data_);
    return *this;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char data_[40];
  size_t size_ = 0;
};

// A line's fixed columns, made in place and appended whole.
class Columns {
 public:
  // The text right-aligned (or left-aligned) in width, never cut, as printf pads.
  Columns& Pad(std::string_view text, size_t width, bool left = false) {
    const size_t fill = text.size() < width ? width - text.size() : 0;
    if (!left) Blanks(fill);
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    if (left) Blanks(fill);
    return *this;
  }
  Columns& Blanks(size_t n) {
    std::memset(data_ + size_, ' ', n);
    size_ += n;
    return *this;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char data_[6 * (40 + 11) + 8];  // six pieces of at most 40 characters in their columns
  size_t size_ = 0;
};

// One line per item, with the item picker's columns.
void AppendPickerLine(std::string& out, ItemReader& r) {
  const packet::ItemIndex& e = r.entry();
  const auto& h = r.item().header;
  const bool deleted = h.Deleted();
  Piece type, from, to, age, number, size;
  number << int64_t{r.item().number};
  size << int64_t{h.length} + 2 * int64_t{h.listLength};
  if (deleted) {
    type << "deleted";
  } else {
    type << int64_t{e.mainType} << "/" << int64_t{e.minorType};
    from << "@" << int64_t{e.fromSystem};
    if (h.listLength > 1)
      to << int64_t{h.listLength} << " Nodes";
    else
      to << "@" << int64_t{e.destination};
    if (e.age == packet::kAgeOverflow)
      age << "+999";
    else
      age << int64_t{e.age};
    age << (e.age == 1 ? " Hour" : " Hours");
  }
  Columns line;
  line.Pad(number.view(), 8).Blanks(2).Pad(type.view(), 9, true).Blanks(1);
  line.Pad(from.view(), 7).Blanks(1).Pad(to.view(), 11).Blanks(1);
  line.Pad(age.view(), 11).Blanks(1).Pad(size.view(), 6).Blanks(2);
  out += line.view();
  // A subtype name is the packet's bytes: shown as glyphs it cannot drive the terminal.
  common::AppendUtf8(out, r.Name(), true);
}

}  // namespace

void AppendItemLine(std::string& out, ItemReader& reader, int32_t n, bool json) {
  reader.Read(n);
  if (json) {
    out.push_back('{');
    reader.AppendFields(out, true);
    out.push_back('}');
  } else {
    AppendPickerLine(out, reader);
  }
  out.push_back('\n');
}

}  // namespace torva::pkt
