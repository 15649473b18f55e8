// The selector dialog's first state: the list opens at the initial library or catalog and
// the names the owner passed in are selected, or, when one new entry is being saved, its
// name waits in the name field.  Each name costs one find in the list's index of names;
// only an entry whose type does not match walks the rows of its name.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "module/dialog_builder.h"
#include "module/host_calls.h"
#include "module/text.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

namespace {

constexpr int32_t kLongestJoined = 75;  // library.catalog.entry offered for a four-part name
constexpr int32_t kTypeCell = 2;

bool Set(const char* text) { return text[0] != '\0' && text[0] != ' '; }
std::string_view TextOf(const TextItem& item) {
  return item.text != nullptr ? std::string_view(item.text, item.length) : std::string_view();
}

// The text that opens the dialog's place, empty when there is none.  A dialog with no
// current library opens at its default one.
std::string InitialPlace(const SelectorControlRecord& r, DialogKind kind) {
  const bool current = Set(r.currentLibrary.text);
  const char* library = current ? r.currentLibrary.text : r.defaultLibrary.text;
  if (!Set(library)) return {};
  // The libref without its padding: the text is a name as typed, and a refusal shows it.
  const auto libraryLength = static_cast<size_t>(
      TrimmedLength(library, std::find(library, library + LibrefLength, '\0') - library));
  std::string text(library, libraryLength);
  text += '.';
  if (kind == DialogMember) return text;
  const CountedName& catalog = current ? r.currentCatalog : r.catalogName;
  const auto length = static_cast<size_t>(std::clamp<int16_t>(catalog.length, 0, NameLength));
  // Without a catalog the library alone is opened.
  if (length == 0) return text;
  const std::string_view name(catalog.text, length);
  text.append(name);
  if (name.find('.') == std::string_view::npos) text += '.';
  return text;
}

// An initial name as the dialog looks for it: the part searched, the entry type the row
// must have, and how many parts the name had.
struct Wanted {
  std::string_view name;
  std::string_view type;
  int32_t parts = 1;
  CountedName split[4]{};
};

// False when the name stops the search: an entry name none can have.
bool Interpret(DialogKind kind, std::string_view text, Wanted* w) {
  w->name = text;
  if (kind == DialogMember) {
    SplitPart library{}, member{};
    if (SplitQualifiedName(text.data(), static_cast<int32_t>(text.size()), &library, &member) == 2)
      w->name = text.substr(text.size() - std::min(text.size(), static_cast<size_t>(member.length)));
    return true;
  }
  if (kind != DialogEntry) return true;
  int32_t count = 0;
  if (HostSplitName(4, text.data(), static_cast<int32_t>(text.size()), &count, 4, w->split) != 0) return false;
  w->parts = count;
  if (count >= 2 && count <= 4) {
    w->name = std::string_view(w->split[2].text, static_cast<size_t>(w->split[2].length));
    w->type = std::string_view(w->split[3].text, static_cast<size_t>(w->split[3].length));
  }
  return true;
}

struct Preselection {
  SelectorDialogRecord& d;
  SelectorControlRecord& r;
  ControlHandle* inner;
  bool continued = false;  // the one search past a row of another type was made

  int32_t Find(std::string_view name, int32_t from) const {
    return SelectorFindRow(inner, name.data(), static_cast<int32_t>(name.size()), from);
  }
  // Types compare without their padding.
  bool TypeIs(int32_t row, std::string_view type) const {
    std::string cell;
    if (!SelectorRowCell(inner, row, kTypeCell, &cell)) return false;
    return EqualIgnoreCase(cell.data(), TrimmedLength(cell.data(), static_cast<int64_t>(cell.size())), type.data(),
                           TrimmedLength(type.data(), static_cast<int64_t>(type.size())));
  }

  // The row of the name, 0 when there is none.
  int32_t Row(const Wanted& w) {
    int32_t row = Find(w.name, 1);
    if (row == 0 && (d.kind == DialogLibrary || d.kind == DialogFile)) {
      const std::string_view trimmed = w.name.substr(0, static_cast<size_t>(TrimmedLength(w.name.data(), static_cast<int64_t>(w.name.size()))));
      if (trimmed.size() != w.name.size()) row = Find(trimmed, 1);
    }
    if (row == 0 || w.type.empty() || TypeIs(row, w.type)) return row;
    // Rows of one name and several types: the first such name looks on for its type.
    if (continued) return 0;
    continued = true;
    const int32_t first = row;
    for (row = Find(w.name, row + 1); row != 0 && row != first; row = Find(w.name, row + 1))
      if (TypeIs(row, w.type)) return row;
    return 0;
  }

  void Offer(std::string_view text) {
    SelectorSetText(d.nameField, text.data(), static_cast<int32_t>(text.size()));
    SelectAllText(d.nameField);
  }

  // A new entry to save: its name waits in the field with the offered description.
  void OfferNew(const Wanted& w, std::string_view whole) {
    Offer(w.parts >= 2 && w.parts <= 4 ? w.name : whole);
    if (d.descriptionField != nullptr)
      SelectorSetText(d.descriptionField, r.description, std::clamp<int32_t>(r.descriptionLength, 0, SelectorDescriptionMax));
    if (r.ownButtons != 0 && w.parts != 2) SelectorGreyAccept(d, false);
  }

  // The one name found: the field shows it, ready to be typed over.
  void OfferFound(std::string_view whole) {
    if (d.kind == DialogMember) {
      Offer(whole);
    } else if (d.kind == DialogEntry) {
      Wanted w;
      Interpret(d.kind, whole, &w);
      if (w.parts == 4) {
        std::string joined;
        for (int32_t k = 0; k < 3; ++k)
          joined.append(k > 0 ? "." : "").append(w.split[k].text, static_cast<size_t>(w.split[k].length));
        Offer(std::string_view(joined).substr(0, kLongestJoined));
      } else {
        Offer(w.parts == 2 ? w.name : whole);
      }
    } else {
      return;
    }
    ControlSetFocus(d.nameField);
  }

  void Run(const SelectorValueList& initial) {
    const int32_t count = std::abs(initial.count);
    if (count == 0 || initial.items == nullptr) return;
    std::vector<int32_t> found;
    found.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const std::string_view whole = TextOf(initial.items[i]);
      Wanted w;
      if (!Interpret(d.kind, whole, &w)) break;
      if (const int32_t row = Row(w)) {
        found.push_back(row);
      } else if (count == 1 && d.kind == DialogEntry && SaveMode(r)) {
        OfferNew(w, whole);
        return;
      }
    }
    if (found.empty()) return;
    ControlAttribute rows[] = {AttrInt(attr::TopRow, found.front()),
                               AttrArray(attr::Selection, AttrIntArray, static_cast<int64_t>(found.size()), found.data())};
    ControlSetAttributes(inner, rows, 2);
    if (r.ownButtons != 0) SelectorGreyAccept(d, false);
    if (count == 1) OfferFound(TextOf(initial.items[0]));
  }
};

}  // namespace

void SelectorPreselect(SelectorDialogRecord* dialog) {
  SelectorDialogRecord& d = *dialog;
  SelectorControlRecord& r = *d.control;
  r.dialogBuilt = 0;
  Preselection p{d, r, SelectorChildOf(d.mainList, attr::BrowseInnerList)};
  const SelectorValueList* initial = nullptr;
  switch (d.kind) {
    case DialogFile: initial = &r.initialFiles; break;
    case DialogLibrary: initial = &r.initialLibraries; break;
    case DialogMember:
    case DialogEntry: {
      const std::string place = InitialPlace(r, d.kind);
      if (place.empty()) break;
      if (SelectorResolveName(&d, place.data(), static_cast<int32_t>(place.size()), 0, nullptr, nullptr, nullptr) < 0)
        break;
      initial = d.kind == DialogMember ? &r.initialMembers : &r.initialEntries;
      break;
    }
  }
  if (initial != nullptr && p.inner != nullptr) p.Run(*initial);
  // Built on every path: later names are reported, and taken as typed.
  r.dialogBuilt = 1;
}

}  // namespace zolzu2
