// The registry editor's search (HostRegistryFind): one depth-first pass over the keys in
// the order the editor's tree shows them, from after the current row or key, never
// wrapping.  Cost: one snapshot of the searched registry and one case-folded substring
// test per key name, value name and value text, O(size of the registry); a hit costs one
// expansion per level of its path.
#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "host/attributes.h"
#include "host/regedit.h"
#include "host/services.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/registry/registry.h"
#include "simhost/regedit/regedit_window.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

// The editor hides a key that holds this value with the one byte Y.
constexpr char kHideValue[] = "hide_this_key";
constexpr char kTopLabel[] = "ZOL_REGISTRY";
constexpr uint32_t kSignBit = 0x80000000u;

// The search ignores case as the list's texts fold: by the C locale's lower case.
struct LowerTable {
  unsigned char lower[256];
  constexpr LowerTable() : lower() {
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
};
constexpr LowerTable kLower;

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(kLower.lower[static_cast<unsigned char>(c)]);
  return out;
}

bool Hidden(const RegistryRows& rows, const RegistryRows::Key& key) {
  for (size_t i = key.values; i < key.values + key.valueCount; ++i) {
    const RegistryRows::Value& v = rows.ValueAt(i);
    const std::string_view data = rows.Data(v);
    if (reg::SameName(rows.Name(v), kHideValue) && data.size() == 1 && (data[0] == 'Y' || data[0] == 'y')) return true;
  }
  return false;
}

uint64_t LittleEndian(std::string_view data, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = std::min(bytes, data.size()); i-- > 0;) v = v << 8 | static_cast<unsigned char>(data[i]);
  return v;
}

std::string FormatOne(const char* format, const Insert& insert) {
  Formatted out;
  return S().Format("HostRegistryFind", format, std::span<const Insert>(&insert, 1), &out) ? out.text : std::string();
}

// A value's data as the editor's value list shows it, in `out`.
void DataText(int32_t type, std::string_view data, bool viewHex, std::string& out) {
  out.clear();
  switch (type) {
    case RegistryString:
    case RegistryLink:
      out += '"';
      out += data;
      out += '"';
      return;
    case RegistrySigned:
      if (data.size() >= 4) out = std::to_string(static_cast<int32_t>(LittleEndian(data, 4)));
      return;
    case RegistryUnsigned: {
      if (data.size() < 4) return;
      const auto value = static_cast<uint32_t>(LittleEndian(data, 4));
      if (viewHex) out = FormatOne("%08x", ins::Hex(value));
      else out = value < kSignBit ? std::to_string(value) : FormatOne("%g", ins::Real(static_cast<double>(value)));
      return;
    }
    case RegistryDouble:
      if (data.size() >= sizeof(double)) out = FormatOne("%r", ins::Real(std::bit_cast<double>(LittleEndian(data, 8))));
      return;
    default: {
      static constexpr char kDigits[] = "0123456789abcdef";
      for (size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (i) out += ',';
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
      }
      return;
    }
  }
}

// Where the search stands: the key shown (its layer and names) and the value row selected
// in it, if any.
struct Place {
  RegistryView view = RegistryView::Merged;
  std::vector<std::string> names;
  int32_t row = 0;  // the list's selected row (subkey rows first, then values), 0 for none
};

struct Hit {
  Place place;
  int32_t row = 0;  // the value's row in the list, 0 for a key
};

class Search {
 public:
  Search(const std::string& text, int32_t flags, bool viewHex, const Place& from)
      : text_(Folded(text)), flags_(flags), viewHex_(viewHex), from_(from) {
    // Numbers and bytes show as digits, hexadecimal letters and a few signs: a text with
    // any other character is never in them, nor is one with a quote within a string's
    // quotes.
    numbersMayHold_ = text_.find_first_not_of("0123456789abcdef,.+-") == std::string::npos;
    quoted_ = text_.find('"') != std::string::npos;
  }

  // The first hit after the start in the subtree of the key at `at` (at `view`, `names`).
  std::optional<Hit> In(RegistryView view, const RegistryRows& rows, size_t at, std::vector<std::string_view>& names) {
    const RegistryRows::Key& key = rows.KeyAt(at);
    const bool isStart = !started_ && view == from_.view && SamePath(names, from_.names);
    if (!names.empty() && started_ && KeyMatches(rows.Name(key))) return HitAt(view, names, 0);
    // The rows come sorted as the tree shows them.
    std::vector<size_t> shown;
    shown.reserve(key.subkeyCount);
    for (size_t i = key.subkeys; i < key.subkeys + key.subkeyCount; ++i)
      if (!Hidden(rows, rows.KeyAt(i))) shown.push_back(i);
    const auto firstValueRow = static_cast<int32_t>(shown.size()) + 1;
    // A value row selected: the search goes on after it; else with the key's values.
    if (isStart && from_.row < firstValueRow) started_ = true;
    for (size_t i = 0; i < key.valueCount; ++i) {
      const int32_t row = firstValueRow + static_cast<int32_t>(i);
      const RegistryRows::Value& v = rows.ValueAt(key.values + i);
      if (started_ && ValueMatches(rows.Name(v), v.type, rows.Data(v))) return HitAt(view, names, row);
      if (isStart && from_.row == row) started_ = true;
    }
    for (size_t sub : shown) {
      names.push_back(rows.Name(rows.KeyAt(sub)));
      std::optional<Hit> hit = In(view, rows, sub, names);
      names.pop_back();
      if (hit) return hit;
    }
    return std::nullopt;
  }
  // The start is not in the searched tree (the top node): everything is after it.
  void StartAtOnce() { started_ = true; }

  bool KeyMatches(std::string_view name) const { return (flags_ & RegistryFindKeys) && Matches(name); }
  bool ValueMatches(std::string_view name, int32_t type, std::string_view data) {
    if ((flags_ & RegistryFindValueNames) && Matches(name)) return true;
    if (!(flags_ & RegistryFindValueData)) return false;
    // What the text of the data would show, decided without making it where it can be.
    const bool string = type == RegistryString || type == RegistryLink;
    if (string && !quoted_) return Matches(data);
    if (!string && type != RegistryDouble && !numbersMayHold_) return false;
    DataText(type, data, viewHex_, data_);
    return Matches(data_);
  }

 private:
  static Hit HitAt(RegistryView view, const std::vector<std::string_view>& names, int32_t row) {
    return Hit{{view, {names.begin(), names.end()}, row}, row};
  }
  static bool SamePath(const std::vector<std::string_view>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), reg::SameName);
  }
  // Folds as it compares, a first byte found before the rest is compared.
  bool Matches(std::string_view s) const {
    const size_t n = text_.size();
    if (n == 0) return true;
    if (s.size() < n) return false;
    const auto first = static_cast<unsigned char>(text_[0]);
    for (size_t i = 0, last = s.size() - n; i <= last; ++i) {
      if (kLower.lower[static_cast<unsigned char>(s[i])] != first) continue;
      size_t j = 1;
      while (j < n && kLower.lower[static_cast<unsigned char>(s[i + j])] == static_cast<unsigned char>(text_[j])) ++j;
      if (j == n) return true;
    }
    return false;
  }

  std::string text_;
  int32_t flags_;
  bool viewHex_;
  bool numbersMayHold_ = true;  // the text may be in a number's or bytes' text
  bool quoted_ = false;         // the text holds a quote
  Place from_;
  bool started_ = false;
  std::string data_;  // the value's text being compared, kept with its capacity
};

// The name of the key an item stands for: the last name of its node's path, whole (the
// tree shows labels trimmed, and "A " is another key than "A"); the label of the top item,
// which stands for no key or for the merged registry.
std::string Label(const TreeState& tree, NodeRecord* item) {
  const NodeExtension* ext = item->extension;
  const auto* node = ext && ext->nodeKind == NodeKindRegistryKey
                         ? reinterpret_cast<const RegeditKeyNode*>(static_cast<uintptr_t>(ext->nodeData))
                         : nullptr;
  if (!node || (node->nodeFlags & (RegeditNodeTop | RegeditNodeMerged)) ||
      node->keyPathLength > sizeof node->keyPath)
    return tree.items.at(item)->text;
  const std::string_view path(node->keyPath, node->keyPathLength);
  return std::string(path.substr(path.rfind('\\') + 1));
}

NodeRecord* Child(const TreeState& tree, NodeRecord* parent, const std::string& label) {
  for (NodeRecord* r = parent ? parent->firstChild : tree.top; r; r = r->next)
    if (reg::SameName(Label(tree, r), label)) return r;
  return nullptr;
}

RegistryView ViewOfRoot(const std::string& label) {
  return label == "HKEY_SYSTEM_ROOT" ? RegistryView::System : RegistryView::User;
}

Status Find(ControlHandle* control, const char* text, int32_t flags) {
  if (!control || !text || text[0] == '\0') return StatusFailed;
  ControlAttribute read[] = {AttrQuery(zolzu2::attr::CallbackData, AttrPointer), AttrQuery(zolzu2::attr::NodeListTree, AttrPointer),
                             AttrQuery(zolzu2::attr::NodeListView, AttrPointer)};
  const Status got = ControlGetAttributes(control, read, 3);
  auto* view = static_cast<RegeditView*>(AttrValuePointer(read[0]));
  auto* treeHandle = static_cast<ControlHandle*>(AttrValuePointer(read[1]));
  auto* listHandle = static_cast<ControlHandle*>(AttrValuePointer(read[2]));
  ControlCleanupResources(control, read, 3);
  Controls& controls = S().area<Controls>();
  SimControl* tree = got == 0 ? controls.Find(treeHandle) : nullptr;
  SimControl* list = got == 0 ? controls.Find(listHandle) : nullptr;
  if (!view || !tree || !tree->tree || !list) {
    S().Fault("HostRegistryFind on a control that is not the registry editor's");
    return StatusFailed;
  }
  const TreeState& t = *tree->tree;
  const bool twoRoots = view->viewType == RegeditTwoRoots;

  // Where the search starts: the current item's key and the list's value row.
  std::vector<std::string> labels;
  for (NodeRecord* r = t.current; r; r = r->parent) labels.insert(labels.begin(), Label(t, r));
  Place from;
  const size_t skip = twoRoots ? 2 : 1;
  if (twoRoots && labels.size() >= 2) from.view = ViewOfRoot(labels[1]);
  if (labels.size() > skip) from.names.assign(labels.begin() + static_cast<long>(skip), labels.end());

  for (size_t i = 0; i < list->rows.size() && from.row == 0; ++i)
    if (list->rows[i].selected) from.row = static_cast<int32_t>(i + 1);
  Search search(text, flags, view->viewHex != 0, from);

  Registry& registry = S().area<Registry>();
  std::vector<RegistryView> layers =
      twoRoots ? std::vector{RegistryView::System, RegistryView::User} : std::vector{RegistryView::Merged};
  std::vector<const RegistryRows*> roots(layers.size(), nullptr);
  // A text that no row of the store holds is nowhere in the tree: the first layer's read
  // asks that of the whole store before it reads the rows.
  const Registry::RowTest anywhere{
      [&](std::string_view name) { return search.KeyMatches(name); },
      [&](std::string_view name, int32_t type, std::string_view data) { return search.ValueMatches(name, type, data); }};
  for (size_t i = 0; i < layers.size(); ++i) {
    const RegistryKeyPath root{layers[i], {}};
    if (i > 0) registry.KeptSnapshot(root, &roots[i]);
    else if (registry.KeptSnapshot(root, anywhere, &roots[i]) == 0 && !roots[i]) break;
  }
  if (twoRoots && labels.size() < 2) search.StartAtOnce();
  std::optional<Hit> hit;
  for (size_t i = 0; i < layers.size() && !hit; ++i) {
    if (!roots[i]) continue;
    std::vector<std::string_view> names;
    hit = search.In(layers[i], *roots[i], roots[i]->top, names);
  }
  if (!hit) {
    if (SimFrame* frame = tree->Frame()) {
      frame->messageLine = "Not found: " + std::string(text);
      S().Record("message", Quoted(frame->title) + ": " + frame->messageLine);
    }
    return 0;
  }

  // Down to the hit as a user would go: each level expanded, the key selected, then its row.
  NodeRecord* item = Child(t, nullptr, kTopLabel);
  if (twoRoots && item) {
    controls.TreeExpand(*tree, item);
    item = Child(t, item, hit->place.view == RegistryView::System ? "HKEY_SYSTEM_ROOT" : "HKEY_USER_ROOT");
  }
  bool shown = item != nullptr;
  for (const std::string& name : hit->place.names) {
    if (!item) break;
    controls.TreeExpand(*tree, item);
    NodeRecord* child = Child(t, item, name);
    // A key made after its level was read is not in the tree until the user refreshes it:
    // the search stops at the deepest level shown.
    if (!child) {
      shown = false;
      break;
    }
    item = child;
  }
  if (!item) {
    S().Fault("HostRegistryFind: the tree has no top item");
    return StatusFailed;
  }
  controls.TreeSelect(*tree, item);
  if (!shown) {
    // After the select, which puts the key's path on the message line.
    if (SimFrame* frame = tree->Frame()) {
      frame->messageLine = "Found below a key the tree shows without it: refresh to see it";
      S().Record("message", Quoted(frame->title) + ": " + frame->messageLine);
    }
    return 0;
  }
  if (hit->row > 0) controls.Select(*list, {hit->row});
  return 0;
}

}  // namespace

void BindRegistryFind(Sim& sim) { sim.Bind<host::svc::HostRegistryFind>(&Find); }

}  // namespace sim
