// Copying, deleting and renaming one catalog entry (routines 62, 64 and 66): GRSEG
// entries through the graphics module, which names them by their first 8 bytes, all
// others through the host's entry services.
//
// Entries hold the user's programs and graphics, so a copy never lands on its own source
// (graphics names are compared as the graphics module sees them), and an existing target
// is replaced only after the user agreed, and only once its replacement is in the
// catalog: the copy goes to a temporary entry first, then the old target goes and the
// copy takes its name.  A failed copy leaves the target as it was.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "explorer_ops/host_file_paths.h"
#include "explorer_ops/member_ops.h"
#include "host/entries.h"
#include "host/siblings.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/message_boxes.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kGraphicsType[TypeLength + 1] = "GRSEG   ";
constexpr char kClassType[TypeLength + 1] = "CLASS   ";
constexpr char kInterfaceType[TypeLength + 1] = "INTRFACE";
constexpr int32_t kQuestionSize = 256, kTitleSize = 128;
// The copy's temporary names: "_ZCPY001" to "_ZCPY999", 8 bytes so that a graphics
// entry can carry one too.
constexpr char kTemporaryStem[] = "_ZCPY";
constexpr int kTemporaryTries = 999;
// The event of a renamed entry that was given a description.
constexpr InterestRecord kEntryRenamedEvent{{4, 4, 1}};

bool IsType(const char* type8, const char* literal8) {
  return EqualIgnoreCase(type8, TypeLength, literal8, TypeLength);
}

bool ValidName(const CountedName* name) { return name && name->length >= 1 && name->length <= NameLength; }

// Names are one when they are equal, trailing blanks ignored: an entry's case ignored, a
// catalog's (its library given) by its library's rule.
bool SameName(const CountedName& a, const CountedName& b, const char* catalogLibref8 = nullptr) {
  const auto la = static_cast<int32_t>(TrimmedLength(a.text, a.length));
  const auto lb = static_cast<int32_t>(TrimmedLength(b.text, b.length));
  return catalogLibref8 ? SameMemberName(catalogLibref8, a.text, la, b.text, lb)
                        : EqualIgnoreCase(a.text, la, b.text, lb);
}

// The 8 bytes by which the graphics module knows an entry: the name's first, blank padded.
struct GraphicsName {
  char text[GraphicsNameLength];
};

GraphicsName GraphicsNameOf(const CountedName& name, bool upper) {
  GraphicsName g;
  CopyBlankPadded(name.text, std::min<int32_t>(name.length, GraphicsNameLength), g.text, GraphicsNameLength);
  if (upper) UpcaseInPlace(g.text, GraphicsNameLength);
  return g;
}

// The graphics name as an entry name: its 8 bytes, trailing blanks dropped.
CountedName NameOfGraphics(const GraphicsName& g) {
  CountedName n{};
  n.length = static_cast<int16_t>(TrimmedLength(g.text, GraphicsNameLength));
  std::memcpy(n.text, g.text, static_cast<size_t>(n.length));
  return n;
}

GraphicsCatalog GraphicsCatalogOf(const CountedName& catalog) {
  return GraphicsCatalog{GraphicsCatalogConstant, static_cast<uint64_t>(catalog.length), catalog.text};
}

// Opens the catalog into the guard: 0, or why not (an open that gave no handle failed).
// `upper`: libref and name upper-cased, the name only where its library does not keep
// the case of member names (where it does, `Q1` and `q1` are two catalogs).
Status OpenCatalogIn(OpenCatalog& guard, const char* libref8, const CountedName& name, uint32_t mode, bool upper) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, libref8, LibrefLength);
  request.name = name;
  request.mode = mode;
  if (upper) {
    UpcaseInPlace(request.libref, LibrefLength);
    CaseMemberName(request.libref, request.name.text, request.name.length);
  }
  const int32_t answer = guard.Open(&request);
  if (answer < 0) {
    guard.Close();
    return answer;
  }
  return guard ? 0 : StatusFailed;
}

EntryRequest EntryRequestOf(CatalogHandle catalog, const CountedName& name, const char* type8, uint32_t mode,
                            bool upperName) {
  EntryRequest request{};
  request.catalog = catalog;
  request.name = name;
  if (upperName) UpcaseInPlace(request.name.text, request.name.length);
  std::memcpy(request.type, type8, TypeLength);
  UpcaseInPlace(request.type, TypeLength);
  request.mode = mode;
  return request;
}

// Whether the entry opens for reading: it is there.
bool EntryOpens(CatalogHandle catalog, const CountedName& name, const char* type8) {
  EntryRequest request = EntryRequestOf(catalog, name, type8, EntryRead, true);
  OpenEntry entry;
  return entry.Open(&request) == 0;
}

void ShowStatus(HostFrame* window, Status status) {
  if (window) MessageBoxStatus(window, status);
}

// One side of a copy: the catalog's libref and name, its open handle, the entry and type.
struct EntryPlace {
  const char* libref;
  const CountedName* catalog;
  CatalogHandle handle;
  CountedName entry;
  const char* type;
};

// Removes an entry of an open catalog: by the graphics module for GRSEG.
Status RemoveEntry(const EntryPlace& at) {
  if (IsType(at.type, kGraphicsType)) {
    host::LoadSibling<host::sib::module::ZOLXGGXL>();
    const GraphicsCatalog catalog = GraphicsCatalogOf(*at.catalog);
    const GraphicsName name = GraphicsNameOf(at.entry, false);
    return ZOLXGGXLDeleteEntry(at.libref, &catalog, at.handle, name.text);
  }
  const EntryRequest request = EntryRequestOf(at.handle, at.entry, at.type, EntryRead, true);
  return HostCatalogEntryDelete(&request, 0);
}

// Copies the source entry to the target's name, which is free: by the graphics module for
// a GRSEG source.  Within one catalog the graphics module gets its update handle twice.
Status CopyEntry(const EntryPlace& from, const EntryPlace& to) {
  if (IsType(from.type, kGraphicsType)) {
    host::LoadSibling<host::sib::module::ZOLXGGXL>();
    const bool oneCatalog = EqualIgnoreCase(from.libref, LibrefLength, to.libref, LibrefLength) &&
                            EqualIgnoreCase(from.catalog->text, from.catalog->length, to.catalog->text,
                                            to.catalog->length);
    const GraphicsCatalog source = GraphicsCatalogOf(*from.catalog), target = GraphicsCatalogOf(*to.catalog);
    const GraphicsName name = GraphicsNameOf(from.entry, true), targetName = GraphicsNameOf(to.entry, true);
    return ZOLXGGXLCopyEntry(from.libref, &source, oneCatalog ? to.handle : from.handle, to.libref, &target,
                             to.handle, name.text, targetName.text, 1);
  }
  const EntryRequest source = EntryRequestOf(from.handle, from.entry, from.type, EntryRead, true);
  const EntryRequest target = EntryRequestOf(to.handle, to.entry, from.type, EntryCopyTarget, true);
  return HostCatalogEntryCopy(&source, &target);
}

// Gives an entry of an open catalog another name, never onto another entry.
Status RenameEntry(CatalogHandle catalog, const CountedName& from, const CountedName& to, const char* type8) {
  if (IsType(type8, kGraphicsType)) {
    host::LoadSibling<host::sib::module::ZOLXGGXL>();
    const GraphicsName old = GraphicsNameOf(from, false), renamed = GraphicsNameOf(to, false);
    return ZOLXGGXLRenameEntry(catalog, old.text, renamed.text);
  }
  const EntryRequest old = EntryRequestOf(catalog, from, type8, EntryRead, false);
  const EntryRequest renamed = EntryRequestOf(catalog, to, type8, EntryRead, false);
  return HostCatalogEntryRename(&old, &renamed, 0);
}

// A name of the target catalog that no entry of the type has; false when all are taken.
bool FreeTemporaryName(CatalogHandle catalog, const char* type8, CountedName* out) {
  for (int n = 1; n <= kTemporaryTries; ++n) {
    CountedName name{};
    std::memcpy(name.text, kTemporaryStem, sizeof kTemporaryStem - 1);
    char* digits = name.text + sizeof kTemporaryStem - 1;
    std::memset(digits, '0', 3);
    char number[3];
    const auto end = std::to_chars(number, number + 3, n).ptr;
    const auto width = static_cast<size_t>(end - number);
    std::memcpy(digits + 3 - width, number, width);
    name.length = static_cast<int16_t>(sizeof kTemporaryStem - 1 + 3);
    if (!EntryOpens(catalog, name, type8)) {
      *out = name;
      return true;
    }
  }
  return false;
}

// The copy onto an existing target the user agreed to replace: to a temporary entry
// first, so that the old target goes only once its replacement is whole.
Status ReplaceEntry(HostFrame* window, const EntryPlace& from, const EntryPlace& to) {
  EntryPlace temporary = to;
  temporary.type = from.type;
  if (!FreeTemporaryName(to.handle, from.type, &temporary.entry)) {
    MessageBoxStatus(window, StatusEntryExists);
    return StatusFailed;
  }
  if (Status s = CopyEntry(from, temporary)) {
    // A copy that failed part way may have left its temporary entry.
    if (EntryOpens(to.handle, temporary.entry, from.type)) RemoveEntry(temporary);
    MessageBoxStatus(window, s);
    return s;
  }
  // The old target goes through an open of its own, as a delete would make it.
  OpenCatalog again;
  Status removed = OpenCatalogIn(again, to.libref, *to.catalog, CatalogUpdate, true);
  if (removed == 0) {
    EntryPlace old = to;
    old.handle = again.get();
    removed = RemoveEntry(old);
  }
  again.Close();
  if (removed != 0) {
    RemoveEntry(temporary);
    MessageBoxStatus(window, removed);
    return StatusFailed;
  }
  // The copy keeps its temporary name when this fails: the user's data stays whole.
  const Status s = RenameEntry(to.handle, temporary.entry, to.entry, from.type);
  if (s != 0) MessageBoxStatus(window, s);
  return s;
}

Status RefuseOntoItself(HostFrame* window, const char* libref8, const CountedName& catalog, const CountedName& entry,
                        const char* type8) {
  char text[kQuestionSize], title[kTitleSize];
  MessageLine line{static_cast<uint32_t>(MessageText(text, kQuestionSize - 1, msg::EntryOntoItself,
                                                     ins::Field(libref8, LibrefLength),
                                                     ins::Text(catalog.text, catalog.length),
                                                     ins::Text(entry.text, entry.length),
                                                     ins::Field(type8, TypeLength))),
                   0, text};
  const int32_t titleLength = MessageText(title, kTitleSize - 1, msg::CopyMessageTitle);
  MessageLineList list{1, 0, &line};
  HostMessageBox(window, &list, title, titleLength, BoxIconStop);
  return StatusFailed;
}

// The replace question of an entry copy, its names in message case.
Status AskReplaceEntry(HostFrame* window, const char* libref8, const CountedName& catalog, const CountedName& entry,
                       const char* type8, int32_t* state) {
  if (state && *state != TransferAsk) return AskReplace(window, nullptr, state);
  char libref[LibrefLength], type[TypeLength];
  std::memcpy(libref, libref8, LibrefLength);
  std::memcpy(type, type8, TypeLength);
  CountedName shownCatalog = catalog, shownEntry = entry;
  ApplyMessageCase(libref, LibrefLength);
  if (!KeepsNameCase(libref8)) ApplyMessageCase(shownCatalog.text, shownCatalog.length);
  ApplyMessageCase(shownEntry.text, shownEntry.length);
  ApplyMessageCase(type, TypeLength);
  char text[kQuestionSize];
  text[MessageText(text, kQuestionSize - 1, msg::ReplaceEntryQuestion, ins::Field(libref, LibrefLength),
                   ins::Text(shownCatalog.text, shownCatalog.length), ins::Text(shownEntry.text, shownEntry.length),
                   ins::Field(type, TypeLength))] = '\0';
  return AskReplace(window, text, state);
}

}  // namespace

Status CopyCatalogEntries(HostFrame* window, const char* libref, const CountedName* catalog, const CountedName* entry,
                          const char* type, const char* targetLibref, const CountedName* targetCatalog,
                          const CountedName* targetEntry, const char* targetType, int32_t* state) {
  if (!libref || !ValidName(catalog) || !ValidName(entry) || !type || !targetLibref || !ValidName(targetCatalog) ||
      !ValidName(targetEntry) || !targetType)
    return StatusFailed;
  // The copy is written under the source type (an entry's type is its form), so that is
  // the target's type too: a target type of its own would let the same entry of the same
  // catalog pass for another, be asked about as such and be replaced by its own copy.
  targetType = type;
  LibrarySide source(libref), target(targetLibref);
  source.Check();
  target.Check();
  const bool graphics = IsType(type, kGraphicsType);
  const bool sameEntry = graphics ? EqualIgnoreCase(GraphicsNameOf(*entry, true).text, GraphicsNameLength,
                                                    GraphicsNameOf(*targetEntry, true).text, GraphicsNameLength)
                                  : SameName(*entry, *targetEntry);
  if (SameLibrary(source, target) && SameName(*catalog, *targetCatalog, target.libref) && sameEntry)
    return RefuseOntoItself(window, targetLibref, *targetCatalog, *targetEntry, targetType);

  OpenCatalog from, to;
  if (Status s = OpenCatalogIn(from, libref, *catalog, CatalogRead, true)) {
    MessageBoxStatus(window, s);
    return s;
  }
  if (Status s = OpenCatalogIn(to, targetLibref, *targetCatalog, CatalogUpdate, true)) {
    MessageBoxStatus(window, s);
    return s;
  }
  // Graphics entries are there under their graphics names.
  const CountedName sourceName = graphics ? NameOfGraphics(GraphicsNameOf(*entry, true)) : *entry;
  const CountedName targetName = graphics ? NameOfGraphics(GraphicsNameOf(*targetEntry, true)) : *targetEntry;
  {
    EntryRequest request = EntryRequestOf(from.get(), sourceName, type, EntryRead, true);
    OpenEntry opened;
    if (Status s = opened.Open(&request)) {
      MessageBoxStatus(window, s);
      return s;
    }
  }
  const EntryPlace sourcePlace{source.libref, catalog, from.get(), *entry, type};
  const EntryPlace targetPlace{target.libref, targetCatalog, to.get(), *targetEntry, targetType};
  if (EntryOpens(to.get(), targetName, type)) {
    if (AskReplaceEntry(window, targetLibref, *targetCatalog, *targetEntry, targetType, state) != 0)
      return StatusFailed;
    return ReplaceEntry(window, sourcePlace, targetPlace);
  }
  const Status s = CopyEntry(sourcePlace, targetPlace);
  if (s != 0) MessageBoxStatus(window, s);
  return s;
}

Status DeleteCatalogEntry(HostFrame* window, const char* libref, const CountedName* catalog, const CountedName* entry,
                          const char* type, int32_t* state) {
  if (!libref || !ValidName(catalog) || !ValidName(entry) || !type) return StatusFailed;
  OpenCatalog opened;
  Status s = OpenCatalogIn(opened, libref, *catalog, CatalogUpdate, true);
  // A failing open or graphics delete may end a run; a failing host delete is only shown.
  bool mayEndRun = true;
  if (s == 0) {
    mayEndRun = IsType(type, kGraphicsType);
    s = RemoveEntry(EntryPlace{libref, catalog, opened.get(), *entry, type});
  }
  if (s != 0) {
    if (mayEndRun && state && *state == TransferAsk && window) {
      const int32_t answer = MessageBoxStatusText(window, s, msg::GoOnQuestion.set, msg::GoOnQuestion.number, 0);
      *state = answer == AnswerYes ? TransferYesToAll : TransferCancelled;
    } else {
      ShowStatus(window, s);
    }
  }
  return s;
}

Status RenameCatalogEntry(HostFrame* window, const char* libref, const CountedName* catalog,
                          const CountedName* oldEntry, const char* type, CountedName* newEntry,
                          const DescriptionRecord* description) {
  if (!libref || !ValidName(catalog) || !ValidName(oldEntry) || !type || !newEntry) return StatusFailed;
  if (description && (description->length < 0 || description->length > DescriptionLength)) return StatusFailed;
  newEntry->length = static_cast<int16_t>(
      HostCharLength(newEntry->text, std::clamp<int32_t>(newEntry->length, 0, NameLength)));

  OpenCatalog opened;
  if (Status s = OpenCatalogIn(opened, libref, *catalog, CatalogUpdate, false)) {
    ShowStatus(window, s);
    return s;
  }
  const bool graphics = IsType(type, kGraphicsType);
  const bool changed = oldEntry->length != newEntry->length ||
                       std::memcmp(oldEntry->text, newEntry->text, static_cast<size_t>(newEntry->length)) != 0;
  CountedName renamed = *newEntry;
  Status s = 0;
  if (changed && !graphics) {
    s = RenameEntry(opened.get(), *oldEntry, *newEntry, type);
  } else if (!EqualIgnoreCase(oldEntry->text, oldEntry->length, newEntry->text, newEntry->length)) {
    s = RenameEntry(opened.get(), *oldEntry, *newEntry, type);
    renamed = NameOfGraphics(GraphicsNameOf(*newEntry, false));
  }
  if (s != 0) {
    ShowStatus(window, s);
    return s;
  }

  // Once renamed, a later step's failure is what the caller hears: the rename stands.
  Status after = 0;
  if (description) {
    EntryRequest request = EntryRequestOf(opened.get(), renamed, type, EntryUpdate, false);
    OpenEntry entry;
    after = entry.Open(&request);
    if (after == 0) after = HostCatalogEntrySetAttr(0, entry.get(), EntryItemDescription, description);
    // The description is written when the entry closes.
    if (const Status closed = entry.Commit(); after == 0) after = closed;
    if (after != 0) {
      ShowStatus(window, after);
    } else {
      if (IsType(type, kClassType) || IsType(type, kInterfaceType)) {
        host::LoadSibling<host::sib::module::ZOLFM>();
        after = ZOLFMClassEntryChanged(&request, description);
        if (after != 0) ShowStatus(window, after);
      }
      LibraryItemRef ref{};
      std::memcpy(ref.libref, libref, LibrefLength);
      ref.nameLength = catalog->length;
      std::memcpy(ref.name, catalog->text, static_cast<size_t>(catalog->length));
      ref.entryLength = renamed.length;
      std::memcpy(ref.entryName, renamed.text, static_cast<size_t>(renamed.length));
      std::memcpy(ref.type, type, TypeLength);
      HostEventPost(Session(), &kEntryRenamedEvent, &ref, sizeof ref);
    }
  }
  const Status closed = opened.Close();
  return after != 0 ? after : closed;
}

}  // namespace zolzu2
