// The value list: the shown key's subkeys as folder rows, sorted by label, then its values
// in the registry's order, each with its data as text.  Every text reads back to the
// bytes stored: binary data as two-digit pairs, doubles as their shortest exact text.
//
// Cost: one pass over the subkeys (each opened once for its hide mark) and one over the
// values, then one stable sort of the subkey rows, O(n log n) comparisons of labels folded
// once; buffers are sized once from the key's longest name and data, so no value is read
// twice.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "host/messages.h"
#include "host/word_sort.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

constexpr int32_t kDefaultNameCapacity = 255;
constexpr char kDefaultName[] = "@";
constexpr uint32_t kSignBit = 0x80000000u;
constexpr int32_t kNumberText = 12;
constexpr int32_t kRealText = 36;
constexpr int32_t kHexDigits = 8;

// Binary data goes through the host's formatter a run of bytes at a time: the format of
// n bytes is the first 4 + 5 (n - 1) characters of this one.
constexpr int32_t kBytesPerRun = 64;
constexpr auto kPairsFormat = [] {
  std::array<char, 4 + 5 * (kBytesPerRun - 1) + 1> f{};
  size_t at = 0;
  for (int32_t i = 0; i < kBytesPerRun; ++i)
    // Zero-padded: a blank-padded byte (" a") would not read back through the value editor.
    for (char c : std::string_view(i == 0 ? "%02x" : ",%02x")) f[at++] = c;
  return f;
}();

uint32_t Word32(const unsigned char* data) {
  uint32_t v = 0;
  std::memcpy(&v, data, sizeof v);
  return v;
}

void AppendBytes(SessionHandle session, const unsigned char* data, int32_t length, std::string& out) {
  char text[3 * kBytesPerRun];
  Insert inserts[kBytesPerRun];
  for (int32_t from = 0; from < length; from += kBytesPerRun) {
    const int32_t n = std::min(kBytesPerRun, length - from);
    for (int32_t i = 0; i < n; ++i) inserts[i] = ins::Hex(data[from + i]);
    const int32_t written =
        HostSessionFormatSized(session, text, sizeof text, kPairsFormat.data(), 4 + 5 * (n - 1), inserts, n);
    if (from > 0) out += ',';
    if (written > 0) out.append(text, static_cast<size_t>(written));
  }
}

void AppendFormatted(std::string& out, const char* text, int32_t written) {
  if (written > 0) out.append(text, static_cast<size_t>(written));
}

}  // namespace

int32_t RegeditValueText(const RegeditView& view, int32_t type, const unsigned char* data, int32_t length,
                         std::string& out) {
  SessionHandle session = view.registryHandle;
  char text[kRealText];
  switch (type) {
    case RegistryDouble:
      if (length >= static_cast<int32_t>(sizeof(double))) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const Insert real = ins::Real(value);
        AppendFormatted(out, text, HostSessionFormatSized(session, text, kRealText, "%r", 2, &real, 1));
      }
      return RegeditIconDouble;
    case RegistryString:
    case RegistryLink:
      out += '"';
      if (length > 0) out.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
      out += '"';
      return type == RegistryString ? RegeditIconString : RegeditIconLink;
    case RegistryUnsigned: {
      if (view.viewHex) {
        if (length >= 4) AppendFormatted(out, text, HostFormatHex(data, 4, kHexDigits, 0, text));
        return RegeditIconHex;
      }
      if (length < 4) return RegeditIconUnsigned;
      const uint32_t value = Word32(data);
      if (value < kSignBit) {
        out.append(text, static_cast<size_t>(IntToDecimal(static_cast<int32_t>(value), text)));
      } else {
        // What the host's %g makes of it: never the negative number of the same bits.
        const Insert real = ins::Real(static_cast<double>(value));
        AppendFormatted(out, text, HostSessionFormatText(session, text, kNumberText, "%g", &real, 1));
      }
      return RegeditIconUnsigned;
    }
    case RegistrySigned:
      if (length >= 4) out.append(text, static_cast<size_t>(IntToDecimal(static_cast<int32_t>(Word32(data)), text)));
      return RegeditIconSigned;
    default:
      AppendBytes(session, data, length, out);
      return RegeditIconBinary;
  }
}

namespace {

// The rows of one fill: their texts in one block, each row's label and data text by
// place in it, so that the block may grow while the rows are read.  A row is small, as a
// key of many subkeys has as many of them.
struct Rows {
  struct Row {
    uint32_t label, labelLength, data, dataLength;
    int32_t icon;
    bool unnamed;  // drawn for the value "@"
  };
  std::string texts;
  std::vector<Row> rows;

  // False when the texts would pass what a place in them can name.
  bool Add(const char* label, size_t labelLength, int32_t icon, const std::string& data = {},
           bool unnamed = false) {
    if (texts.size() + labelLength + data.size() > UINT32_MAX) return false;
    Row r{static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(labelLength), 0,
          static_cast<uint32_t>(data.size()), icon, unnamed};
    texts.append(label, labelLength);
    r.data = static_cast<uint32_t>(texts.size());
    texts += data;
    rows.push_back(r);
    return true;
  }
  TextPiece Label(const Row& r) const {
    return TextPiece{texts.data() + r.label, static_cast<int32_t>(r.labelLength)};
  }
};

// The rows' order by label without regard to case, rows of equal labels in the order they
// were read in.  Each label is folded once into big-endian words padded with blanks, so
// that a comparison is of words as numbers, the shorter label extended with blank words:
// CompareIgnoreCase's order, at a few instructions a comparison.  In double-byte mode the
// host compares.
std::vector<uint32_t> SortByLabel(const Rows& rows) {
  const std::vector<Rows::Row>& all = rows.rows;
  std::vector<uint32_t> order(all.size());
  if (!FoldForCompare(nullptr, 0, nullptr)) {
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&rows](uint32_t a, uint32_t b) {
      const TextPiece x = rows.Label(rows.rows[a]), y = rows.Label(rows.rows[b]);
      const int c = CompareIgnoreCase(x.text, x.length, y.text, y.length);
      return c != 0 ? c < 0 : a < b;
    });
    return order;
  }
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  // A label's first two words are kept with its row, so that most comparisons read no
  // more; words[rest ..] holds the rest of a longer one's.
  struct Keyed {
    uint64_t head[2];
    uint32_t row, rest;
  };
  std::vector<Keyed> keyed(all.size());
  std::vector<uint64_t> words;
  for (size_t i = 0; i < all.size(); ++i) {
    const char* label = rows.texts.data() + all[i].label;
    const uint32_t length = all[i].labelLength;
    keyed[i] = Keyed{{kBlanks, kBlanks}, static_cast<uint32_t>(i), static_cast<uint32_t>(words.size())};
    for (uint32_t at = 0, n = 0; at < length; at += 8, ++n) {
      char folded[8];
      const uint32_t bytes = std::min<uint32_t>(8, length - at);
      FoldForCompare(label + at, bytes, folded);
      uint64_t w = 0;
      for (uint32_t k = 0; k < 8; ++k) w = w << 8 | (k < bytes ? static_cast<unsigned char>(folded[k]) : uint64_t{0x20});
      if (n < 2) keyed[i].head[n] = w;
      else words.push_back(w);
    }
  }
  // The words past a label's first two.
  auto more = [&](const Keyed& k) { return all[k.row].labelLength > 16 ? (all[k.row].labelLength - 9) / 8 : 0; };
  SortByLeadingWords(keyed, [&](const Keyed& a, const Keyed& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const uint64_t* x = words.data() + a.rest;
    const uint64_t* y = words.data() + b.rest;
    const uint32_t m = more(a), n = more(b);
    for (uint32_t i = 0; i < std::max(m, n); ++i) {
      const uint64_t u = i < m ? x[i] : kBlanks, v = i < n ? y[i] : kBlanks;
      if (u != v) return u < v;
    }
    return a.row < b.row;  // read in this order
  });
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].row;
  return order;
}

// Hands the rows to the list in one message: first those `order` names, in its order,
// then those after them as they are.
Status AddRows(ControlHandle* list, const Rows& rows, const std::vector<uint32_t>& order) {
  const size_t n = rows.rows.size();
  if (n == 0) return 0;
  std::vector<TextItem> cells(2 * n);
  std::vector<TextItem*> pointers(n);
  std::vector<int32_t> icons(n);
  std::vector<uint64_t> data(n);
  for (size_t i = 0; i < n; ++i) {
    const Rows::Row& r = rows.rows[i < order.size() ? order[i] : i];
    cells[2 * i] = TextItem{static_cast<uint32_t>(r.labelLength), 0, rows.texts.data() + r.label};
    cells[2 * i + 1] = TextItem{static_cast<uint32_t>(r.dataLength), 0, rows.texts.data() + r.data};
    pointers[i] = &cells[2 * i];
    icons[i] = r.icon;
    // A row's datum is its icon, the unnamed value's marked: its label may be a value's name.
    data[i] = static_cast<uint32_t>(r.icon) | (r.unnamed ? RegeditUnnamedRowMark : 0);
  }
  const auto count = static_cast<int64_t>(n);
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, count, icons.data()),
                            AttrRowList(0, count, 2, pointers.data()), AttrArray(0, AttrNodeData, count, data.data()),
                            AttrArray(0, AttrFlags16, count, nullptr)};
  // The records are the editor's own: the list hands nothing out to give back.
  return ControlMethods(list, ListAddRows, add, static_cast<int32_t>(std::size(add)));
}

}  // namespace

Status RegeditFillValueList(ControlHandle* control, RegeditKeyNode* node) {
  if (!node) return StatusFailed;
  RegeditScene scene(control);
  ControlHandle* list = scene.list();
  HostFrame* window = scene.window();
  if (!list) return StatusFailed;
  RegeditView& view = *node->ownerView;
  SessionHandle caller = view.registryHandle;
  char defaultName[kDefaultNameCapacity];
  const int32_t defaultLength = MessageText(defaultName, kDefaultNameCapacity, msg::RegistryDefaultValue);
  ControlMethods(list, ListClearRows, nullptr, 0);

  const bool top = RegeditRoleOf(*node) == RegeditRole::Top;
  std::optional<RegeditNodeKey> key;
  int32_t subkeys = 2, longestSubkey = 16, values = 0, longestName = 0, longestData = 0;
  if (!top) {
    key.emplace(*node);
    if (key->status() != 0) {
      MessageBoxStatus(window, key->status());
      return StatusFailed;
    }
    if (Status s = HostRegistryQueryKeyInfo(caller, key->key(), &subkeys, &longestSubkey, &values, &longestName,
                                            &longestData, RegistryReadFlags);
        s < 0) {
      MessageBoxStatus(window, s);
      return StatusFailed;
    }
  }
  YUGRITM(window, RegeditItem2709, 1);
  YUGRITM(window, RegeditItem2723, 0);
  if (subkeys <= 0 && values <= 0) return 0;

  HostBlock<char> name(std::max({longestSubkey, longestName, 1}));
  HostBlock<unsigned char> data(std::max(longestData, 1));
  if (!name || !data) {
    MessageBoxStatus(window, StatusOutOfMemory);
    return StatusOutOfMemory;
  }
  Rows rows;
  std::vector<uint32_t> order;  // the subkey rows' order, once sorted
  rows.rows.reserve(static_cast<size_t>(std::max(subkeys, 0) + std::max(values, 0)));
  // The subkeys' labels and the values' names; a text of data past that grows it.
  rows.texts.reserve(static_cast<size_t>(std::max(subkeys, 0)) * static_cast<size_t>(std::max(longestSubkey, 0)) +
                     static_cast<size_t>(std::max(values, 0)) * static_cast<size_t>(std::max(longestName, 0)));
  if (top) {
    for (const char* root : {RegistrySystemLabel, RegistryUserLabel}) rows.Add(root, std::strlen(root), RegeditOpenIcon);
  } else {
    for (int32_t i = 0; i < subkeys; ++i) {
      int32_t length = longestSubkey;
      OpenKey sub(caller);
      Status s = HostRegistryEnumKey(caller, key->key(), i, name.get(), &length, RegistryReadFlags);
      if (s >= 0) s = HostRegistryOpenKey(caller, key->key(), name.get(), length, sub.out());
      if (s != 0) {
        MessageBoxStatus(window, s);
        return StatusFailed;
      }
      int32_t markLength = 1;
      char mark = 0;
      int32_t type = 0;
      const bool hidden = HostRegistryQueryValue(caller, sub.get(), RegeditHideValue, sizeof RegeditHideValue - 1,
                                                 &type, &mark, &markLength, 0, 0) == 0 &&
                          markLength == 1 && (mark == 'Y' || mark == 'y');
      if (!hidden && !rows.Add(name.get(), static_cast<size_t>(length), RegeditOpenIcon)) {
        MessageBoxStatus(window, StatusOutOfMemory);
        return StatusOutOfMemory;
      }
    }
    order = SortByLabel(rows);
  }
  Status status = 0;
  std::string text;
  for (int32_t i = 0; i < values; ++i) {
    int32_t nameLength = longestName;
    int32_t dataLength = longestData;
    int32_t type = 0;
    if (Status s = HostRegistryEnumValue(caller, key->key(), i, name.get(), &nameLength, &type, data.get(),
                                         &dataLength, RegistryReadFlags);
        s < 0) {
      MessageBoxStatus(window, s);
      status = StatusFailed;
      break;
    }
    text.clear();
    const int32_t icon = RegeditValueText(view, type, data.get(), dataLength, text);
    const bool unnamed = EqualIgnoreCase(name.get(), nameLength, kDefaultName, 1);
    if (!rows.Add(unnamed ? defaultName : name.get(), static_cast<size_t>(unnamed ? defaultLength : nameLength), icon,
                  text, unnamed)) {
      MessageBoxStatus(window, StatusOutOfMemory);
      status = StatusOutOfMemory;
      break;
    }
  }
  if (Status s = AddRows(list, rows, order); s != 0 && status == 0) status = s;
  if (key && key->Close() != 0) status = StatusFailed;
  return status;
}

Status RegeditRefillValueList(ControlHandle* control, RegeditKeyNode* node) {
  BusyWhile busy(BusyRegistryEditor);
  return RegeditFillValueList(control, node);
}

}  // namespace zolzu2
