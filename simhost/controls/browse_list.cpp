// The host's browsing list: places (the libraries with their catalogs, or the file
// shortcuts with their folders) and an inner list of what the current place holds, one row
// [name, -, type, description] each, sorted by name and kept to the filters its owner set.
// Listing a place costs its size and one sort.
#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "host/messages.h"
#include "host/selectors.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/item_texts.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"

namespace sim {

namespace attr = zolzu2::attr;

namespace {

enum class PlaceKind { Libraries, Library, Catalog, Shortcuts, Folder };

constexpr char kCatalogType[] = "Catalog\u2026";

}  // namespace

struct BrowsePlace {
  PlaceKind kind;
  std::string name;    // as the tree shows it
  std::string libref;  // of a library or catalog place
  std::string catalog;
  std::string folder;  // of a folder place
  BrowsePlace* parent = nullptr;
  bool opened = false;  // the tree shows its children
};

struct BrowseState {
  SimControl* main = nullptr;    // the browsing list itself
  SimControl* inner = nullptr;   // the rows
  SimControl* places = nullptr;  // the tree of places
  // The rows by upper-cased first cell, each name's rows in order: a find costs the rows
  // of that name, not the list.  Rebuilt when the rows were listed again.
  std::unordered_map<std::string, std::vector<int32_t>> index;
  uint64_t listed = 0, indexed = ~uint64_t{0};
  size_t indexedRows = 0;
  // A library's members by name in any case, as its listings show them: sorted once per
  // change of the library, not at each listing.
  struct Listed {
    const MemberName* name;
    const std::string* type;
  };
  const Library* ordered = nullptr;
  uint64_t orderedChanges = 0;
  std::vector<Listed> order;
  std::deque<BrowsePlace> known;  // every place met, stable for the handles handed out
  std::vector<BrowsePlace*> top;
  BrowsePlace* current = nullptr;
  // The filters by code, each with the sign of its count (below 0: the names left out),
  // its names as given and their keys (trimmed, upper-cased) to test a row in one look.
  struct Filter {
    int64_t count = 0;
    std::vector<std::string> names;
    std::unordered_set<std::string> keys;
  };
  std::map<int16_t, Filter> filters;
  int windowObject = 0;  // its address is the list's window object
  BrowsePlaceInfo info{};  // the latest place described, valid until the next

  BrowsePlace* Add(BrowsePlace place) {
    known.push_back(std::move(place));
    return &known.back();
  }
  bool Holds(const void* p) const {
    for (const BrowsePlace& k : known)
      if (&k == p) return true;
    return false;
  }
};

namespace {

Sim& S() { return Sim::Current(); }

std::string CatalogText(int32_t set, int32_t id) {
  std::string text;
  S().CatalogText(set, id, {}, &text);
  return text;
}

bool IsFilterCode(int16_t code) {
  return (code >= attr::SelectorEngines && code <= attr::SelectorFileList) || code == attr::SelectorLibraries ||
         code == attr::SelectorFileValues;
}

// Whether the filter of that code keeps the name; no filter, or an empty one, keeps all.
bool Keeps(const BrowseState& b, int16_t code, const std::string& name) {
  auto it = b.filters.find(code);
  if (it == b.filters.end() || it->second.keys.empty()) return true;
  const bool listed = it->second.keys.count(Upper(name)) != 0;
  return it->second.count < 0 ? !listed : listed;
}

// Whether the member-type filter keeps a member of that type: DATA and TABLE are one kind,
// so a filter that keeps (or leaves out) either does the same for both.
bool KeepsMemberType(const BrowseState& b, const std::string& type) {
  auto it = b.filters.find(attr::SelectorMemberTypes);
  if (it == b.filters.end() || it->second.keys.empty()) return true;
  const std::string_view fellow = KindFellow(type);
  const bool listed =
      it->second.keys.count(type) != 0 || (!fellow.empty() && it->second.keys.count(std::string(fellow)) != 0);
  return it->second.count < 0 ? !listed : listed;
}

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : Upper(name.substr(dot + 1));
}

// The children of a place, made the first time they are asked for.
std::vector<BrowsePlace*> Children(BrowseState& b, BrowsePlace* parent) {
  std::vector<BrowsePlace*> out;
  if (parent == nullptr) return b.top;
  for (BrowsePlace& k : b.known)
    if (k.parent == parent) out.push_back(&k);
  if (!out.empty()) return out;
  switch (parent->kind) {
    case PlaceKind::Libraries:
      for (auto& [libref, library] : S().area<Libraries>().All())
        out.push_back(b.Add({PlaceKind::Library, libref, libref, "", "", parent}));
      break;
    case PlaceKind::Library:
      if (Library* library = S().area<Libraries>().Find(parent->libref))
        for (const Member& member : library->Members())
          if (member.type == "CATALOG")
            out.push_back(b.Add({PlaceKind::Catalog, member.name, parent->libref, member.name, "", parent}));
      break;
    case PlaceKind::Shortcuts:
      for (auto& [name, ref] : S().area<Files>().AllFilerefs())
        out.push_back(b.Add({PlaceKind::Folder, name, "", "", ref.path, parent}));
      break;
    case PlaceKind::Catalog:
    case PlaceKind::Folder: break;
  }
  return out;
}

// By name in any case; the keys made once each, not at each comparison.  Equal names keep
// their order.
template <class Items, class Name>
void SortByUpperName(Items& items, Name name) {
  using T = std::remove_reference_t<decltype(items[0])>;
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(Upper(name(items[i])), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  // Then in place, one cycle of the permutation at a time.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].second == i || keys[i].second == SIZE_MAX) continue;
    T held = std::move(items[i]);
    size_t at = i;
    while (keys[at].second != i) {
      const size_t from = keys[at].second;
      items[at] = std::move(items[from]);
      keys[at].second = SIZE_MAX;
      at = from;
    }
    items[at] = std::move(held);
    keys[at].second = SIZE_MAX;
  }
}

const std::vector<BrowseState::Listed>& MemberOrder(BrowseState& b, Library& library) {
  MemberTable& members = library.Members();
  if (b.ordered == &library && b.orderedChanges == library.changes && b.order.size() == members.size())
    return b.order;
  b.order.clear();
  b.order.reserve(members.size());
  for (const Member& member : members) b.order.push_back({&member.name, &member.type.str()});
  SortByUpperName(b.order, [](const BrowseState::Listed& m) { return std::string_view(*m.name); });
  b.ordered = &library;
  b.orderedChanges = library.changes;
  return b.order;
}

// The rows of the current place under the filters.
void List(BrowseState& b) {
  // The rows are made where they are shown: the list's storage is reused from listing to
  // listing.
  ListRows& rows = b.inner->rows;
  rows.clear();
  auto row = [&rows](const std::string& name, const std::string& type, const std::string& description) {
    rows.emplace_back().cells = {name, {}, type, description};
  };
  BrowsePlace* place = b.current;
  Libraries& libraries = S().area<Libraries>();
  const bool entries = [&b] {
    auto it = b.filters.find(attr::BrowseEntries);
    return it != b.filters.end() && it->second.count != 0;
  }();
  switch (place != nullptr ? place->kind : PlaceKind::Catalog) {
    case PlaceKind::Libraries:
      for (auto& [libref, library] : libraries.All())
        if (Keeps(b, attr::SelectorEngines, "BASE") && Keeps(b, attr::SelectorLibraries, libref))
          row(libref, "Library", library.folder.string());
      break;
    case PlaceKind::Library:
      if (Library* library = place ? libraries.Find(place->libref) : nullptr) {
        for (const BrowseState::Listed& m : MemberOrder(b, *library)) {
          if (*m.type == "CATALOG") {
            if (entries || Keeps(b, attr::SelectorMemberTypes, *m.type)) row(*m.name, kCatalogType, "");
          } else if (!entries && KeepsMemberType(b, *m.type)) {
            row(*m.name, *m.type, "");
          }
        }
        ++b.listed;
        return;  // in order already
      }
      break;
    case PlaceKind::Catalog: {
      Library* library = place ? libraries.Find(place->libref) : nullptr;
      Member* member = library ? libraries.FindMember(*library, "CATALOG", place->catalog) : nullptr;
      if (auto all = member ? libraries.Entries(*member) : std::nullopt)
        for (CatalogEntry& e : *all)
          if (Keeps(b, attr::SelectorEntryTypes, e.type)) row(e.name, e.type, e.description);
      break;
    }
    case PlaceKind::Shortcuts:
      for (auto& [name, ref] : S().area<Files>().AllFilerefs()) row(name, "Folder", ref.path);
      break;
    case PlaceKind::Folder: {
      std::vector<std::pair<std::string, bool>> found;
      S().area<Files>().ListFolder(place->folder, &found);
      rows.reserve(found.size());
      for (auto& [name, folder] : found) {
        if (folder) {
          row(std::move(name), "Folder", "");
        } else {
          std::string type = Extension(name);
          if (Keeps(b, attr::SelectorFileList, type)) row(std::move(name), std::move(type), "");
        }
      }
      break;
    }
  }
  SortByUpperName(rows, [](const ListRow& r) { return r.cells.View(0); });
  ++b.listed;
}

// The rows of the current place as the user asks for them again (the place opened, a
// refresh): a library is listed as its folder holds it now.
void ListAnew(BrowseState& b) {
  Libraries& libraries = S().area<Libraries>();
  if (b.current != nullptr && b.current->kind == PlaceKind::Library)
    if (Library* library = libraries.Find(b.current->libref)) libraries.Relist(*library);
  List(b);
}

// The counted name of a record (type 1 or 24), or empty.
std::string NameOf(const ControlAttribute& a) {
  std::string text;
  if (a.pointer != nullptr) ReadText(static_cast<uint64_t>(std::max<int64_t>(a.value, 0)), static_cast<const char*>(a.pointer), text);
  return text;
}

}  // namespace

SimControl* BrowseListOfRows(const SimControl& c) {
  return c.browse && c.browse->inner == &c ? c.browse->main : nullptr;
}

void Controls::MakeBrowse(SimControl& c) {
  auto state = std::make_shared<BrowseState>();
  SimControl& inner = Make(*c.window, ClassList, false);
  MakeMethods(inner);
  inner.columns = {{"Name"}, {""}, {"Type"}, {"Description"}};
  inner.viewMode = 2;
  SimControl& places = Make(*c.window, ClassTree, false);
  MakeMethods(places);
  state->main = &c;
  state->inner = &inner;
  state->places = &places;
  // The three share the state: the tree and the inner list answer the messages of their
  // own that the browsing list gives them, the rest as any tree or list.
  inner.browse = state;
  places.browse = state;
  c.browse = std::move(state);
}

void Controls::DestroyBrowse(SimControl& c) {
  if (c.browse->main != &c) return;
  for (SimControl* part : {c.browse->inner, c.browse->places})
    if (!part->destroyed) Destroy(*part);
}

bool Controls::BrowseSetAttribute(SimControl& c, ControlAttribute& a) {
  BrowseState& b = *c.browse;
  if (&c == b.places && a.code == attr::BrowsePlace) {
    if (!b.Holds(AttrValuePointer(a))) {
      a.status = static_cast<uint32_t>(StatusFailed);
      return true;
    }
    b.current = static_cast<BrowsePlace*>(AttrValuePointer(a));
    ListAnew(b);
    return true;
  }
  if (&c != b.main) return false;
  // What the list shows its rows by goes to the inner list, and is kept to read back.
  switch (a.code) {
    case attr::ViewMode: b.inner->viewMode = static_cast<int32_t>(a.value); return false;
    case attr::ListLook: b.inner->other[a.code] = a; return false;
    case attr::BrowseNameWidth: b.inner->columns[0].width = static_cast<int32_t>(a.value); return false;
    default: break;
  }
  if (a.code == attr::BrowseEntries) {
    b.filters[a.code] = {a.value, {}, {}};
    return false;
  }
  if (!IsFilterCode(a.code)) return false;
  const int64_t n = a.value < 0 ? -a.value : a.value;
  std::vector<std::string> names;
  if (n > kMaxRows || (n > 0 && a.pointer == nullptr)) {
    a.status = static_cast<uint32_t>(StatusFailed);
    sim_.Fault("SetAttributes " + std::to_string(a.code) + " of " + Describe(c) + " with a list it cannot read");
    return true;
  }
  // The catalog items (value type 3) are kept by count alone.
  if (a.valueType == AttrTextList) {
    const auto* items = static_cast<const TextItem*>(a.pointer);
    for (int64_t i = 0; i < n; ++i) {
      std::string s;
      if (ReadText(items[i].length, items[i].text, s)) names.push_back(std::move(s));
    }
  }
  BrowseState::Filter& f = b.filters[a.code];
  f.count = a.value;
  f.keys.clear();
  for (const std::string& name : names) f.keys.insert(Upper(Trimmed(name.data(), name.size())));
  f.names = std::move(names);
  return false;  // kept as well, so that it reads back
}

bool Controls::BrowseGetAttribute(SimControl& c, ControlAttribute& a) {
  BrowseState& b = *c.browse;
  if (&c == b.places) {
    if (a.code != attr::BrowsePlace) return false;
    a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(b.current));
    return true;
  }
  if (&c != b.main) return false;
  switch (a.code) {
    case attr::BrowseInnerList: a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(&b.inner->handle)); return true;
    case attr::BrowsePlaces: a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(&b.places->handle)); return true;
    case attr::BrowseWindowObject: a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(&b.windowObject)); return true;
    case attr::BrowsePlace: a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(b.current)); return true;
    default: return false;
  }
}

namespace {

BrowsePlace* PlaceIn(BrowseState& b, const ControlAttribute* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (list[i].code == attr::BrowsePlace && b.Holds(AttrValuePointer(list[i])))
      return static_cast<BrowsePlace*>(AttrValuePointer(list[i]));
  return nullptr;
}

void MakeCurrent(BrowseState& b, BrowsePlace* place) {
  b.current = place;
  for (BrowsePlace* p = place; p != nullptr; p = p->parent) p->opened = true;
  ListAnew(b);
}

// Message 11 of the inner list: the first row from the start row on, wrapping, whose name
// equals the text in any case.
Status FindRow(BrowseState& b, ControlAttribute* list, int32_t count) {
  if (count < 3) return StatusFailed;
  std::string wanted;
  if (!ReadText(static_cast<uint64_t>(std::max<int64_t>(list[2].value, 0)), static_cast<const char*>(list[2].pointer),
                wanted))
    return StatusFailed;
  const ListRows& rows = b.inner->rows;
  if (b.indexed != b.listed || b.indexedRows != rows.size()) {
    b.index.clear();
    for (size_t r = 0; r < rows.size(); ++r)
      b.index[Upper(rows[r].cells.empty() ? std::string() : rows[r].cells[0])].push_back(static_cast<int32_t>(r + 1));
    b.indexed = b.listed;
    b.indexedRows = rows.size();
  }
  list[0].value = 0;
  auto it = b.index.find(Upper(wanted));
  if (it == b.index.end()) return 0;
  const int64_t from = list[1].value < 1 ? 1 : list[1].value;
  auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
  list[0].value = at != it->second.end() ? *at : it->second.front();
  return 0;
}

}  // namespace

Status Controls::BrowseMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count, bool* handled) {
  BrowseState& b = *c.browse;
  *handled = true;
  if (&c == b.inner) {
    if (message == ListFindRow) return FindRow(b, list, count);
    if (message == BrowseRefresh) {
      ListAnew(b);
      return 0;
    }
    *handled = false;
    return 0;
  }
  switch (message) {
    case BrowseStartLibraries:
      if (&c != b.main) break;
      if (b.top.empty() || b.top[0]->kind != PlaceKind::Libraries)
        b.top.insert(b.top.begin(), b.Add({PlaceKind::Libraries, CatalogText(zolzu2::msg::RootLibraries.set, zolzu2::msg::RootLibraries.number), "", "", "", nullptr}));
      MakeCurrent(b, b.top[0]);
      return 0;
    case BrowseStartFiles:
      if (&c != b.main) break;
      b.top.push_back(b.Add({PlaceKind::Shortcuts, CatalogText(zolzu2::msg::RootFilerefs.set, zolzu2::msg::RootFilerefs.number), "", "", "", nullptr}));
      return 0;
    case BrowseFindPlace:
    case BrowseFindInside: {
      if (count < 5) return StatusFailed;
      void* parent = AttrValuePointer(list[0]);
      if (parent != nullptr && !b.Holds(parent)) return StatusFailed;
      const std::string name = NameOf(list[1]);
      const std::string wanted = Trimmed(name.data(), name.size());
      auto* filter = static_cast<CallbackHandle>(AttrValuePointer(list[3]));
      list[4].value = 0;
      // The place of exactly that name first: where a library keeps the case of member
      // names, the catalogs Q1 and q1 are two places.
      const std::vector<BrowsePlace*> children = Children(b, static_cast<BrowsePlace*>(parent));
      for (const bool exact : {true, false})
        for (BrowsePlace* p : children) {
          if (exact ? p->name != wanted : !SameIgnoringCase(p->name, wanted)) continue;
          if (filter != nullptr &&
              InvokeCallback<PlaceFilterCallback>(filter, static_cast<void*>(p), b.main->data) == 0)
            continue;
          list[4].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
          return 0;
        }
      return 0;
    }
    case BrowseOpenPlace: {
      // Opening a place shows its children in the tree; the list stays where it is.
      BrowsePlace* place = count >= 1 && b.Holds(AttrValuePointer(list[0]))
                               ? static_cast<BrowsePlace*>(AttrValuePointer(list[0]))
                               : nullptr;
      if (place == nullptr) return StatusFailed;
      Children(b, place);
      place->opened = true;
      return 0;
    }
    case BrowseMakeCurrent: {
      BrowsePlace* place = PlaceIn(b, list, count);
      if (place == nullptr) return StatusFailed;
      MakeCurrent(b, place);
      return 0;
    }
    case BrowseParentPlace: {
      BrowsePlace* place = PlaceIn(b, list, count);
      if (place == nullptr || count < 2) return StatusFailed;
      list[1].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(place->parent));
      return 0;
    }
    case BrowseRefresh:
      ListAnew(b);
      return 0;
    case BrowseDescribePlace:
    case BrowseCurrentPlace: {
      if (&c != b.main) break;
      BrowsePlace* place = message == BrowseCurrentPlace ? b.current : PlaceIn(b, list, count);
      ControlAttribute* answer = nullptr;
      for (int32_t i = 0; i < count; ++i)
        if (list[i].code != attr::BrowsePlace) answer = &list[i];
      if (answer == nullptr) return StatusFailed;
      answer->value = 0;
      if (place == nullptr) return 0;
      BrowsePlaceInfo& info = b.info;
      info = {};
      info.root = place->parent == nullptr ? 1 : 0;
      info.kind = place->kind == PlaceKind::Library ? BrowsePlaceLibrary
                  : place->kind == PlaceKind::Catalog ? BrowsePlaceCatalog
                                                      : 0;
      if (!place->libref.empty()) {
        std::memset(info.libref, ' ', sizeof info.libref);
        std::memcpy(info.libref, place->libref.data(), std::min(place->libref.size(), sizeof info.libref));
      }
      info.catalogLength = static_cast<uint16_t>(std::min(place->catalog.size(), sizeof info.catalog));
      std::memcpy(info.catalog, place->catalog.data(), info.catalogLength);
      answer->value = static_cast<int64_t>(reinterpret_cast<intptr_t>(&info));
      return 0;
    }
    case BrowseWindowEvent:
      // A window event changes nothing shown here.
      if (&c == b.main) return 0;
      break;
    default: break;
  }
  if (&c == b.main) {
    sim_.Fault("message " + std::to_string(message) + " to " + Describe(c) + " is not supported by the host");
    return StatusNotSupported;
  }
  *handled = false;
  return 0;
}

Status Controls::BrowseDefault(SimControl& inner, uint32_t kind, int32_t row, Status answered) {
  BrowseState& b = *inner.browse;
  if (answered != StatusNotSupported || kind != EventActivated || b.current == nullptr || row < 1 ||
      row > static_cast<int32_t>(inner.rows.size()))
    return answered;
  // The row shows its place's name as it is: `q1` opens q1, never its twin Q1.
  const std::string name = inner.rows[row - 1].cells[0];
  for (BrowsePlace* p : Children(b, b.current))
    if (p->name == name) {
      MakeCurrent(b, p);
      return 0;
    }
  return answered;
}

std::vector<std::string> Controls::BrowseFilter(const SimControl& c, int16_t code) const {
  auto it = c.browse->filters.find(code);
  return it == c.browse->filters.end() ? std::vector<std::string>() : it->second.names;
}

std::string Controls::BrowsePlaceName(const SimControl& c) const {
  std::string out;
  for (const BrowsePlace* p = c.browse->current; p != nullptr; p = p->parent)
    out = p->name + (out.empty() ? "" : " > " + out);
  return out;
}

std::vector<std::string> Controls::DrawPlaces(const SimControl& c) const {
  std::vector<std::string> out;
  if (!c.browse || c.browse->places != &c) return out;
  const BrowseState& b = *c.browse;
  auto draw = [&](auto&& self, const BrowsePlace* p, int depth) -> void {
    out.push_back(std::string(2 * static_cast<size_t>(depth), ' ') + Quoted(p->name) + (p == b.current ? " *" : ""));
    if (!p->opened) return;
    for (const BrowsePlace& k : b.known)
      if (k.parent == p) self(self, &k, depth + 1);
  };
  for (const BrowsePlace* top : b.top) draw(draw, top, 0);
  return out;
}

}  // namespace sim
