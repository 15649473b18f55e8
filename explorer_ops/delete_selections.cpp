// DELETE of what the Explorer's list shows selected (routine 96): by what the list shows,
// libraries (definition removed, libref de-assigned), members, catalog entries, file
// shortcuts (de-assigned), favourite folders (their keys removed) or host files (routine
// 39).  One question covers the whole selection; with a row under the cursor only that
// row goes.  A row whose name does not fit its field is refused, never cut: cut, it
// would name another item.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "explorer_ops/favorite_keys.h"
#include "explorer_ops/object_ops.h"
#include "explorer_ops/selection_walk.h"
#include "host/favorites.h"
#include "module/host_resources.h"
#include "module/library_definitions.h"
#include "module/member_requests.h"
#include "module/message_boxes.h"
#include "module/routine_vector.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kQuestionCapacity = 300;
constexpr int32_t kLongQuestionCapacity = 1024;
constexpr int32_t kLineCapacity = 200;

int32_t NothingSelected(HostFrame* window) {
  return MessageBoxCatalog(window, msg::DeleteNothingSelected.set, msg::DeleteNothingSelected.number, 1,
                           msg::DeleteCatalogTitle.number, BoxIconStop);
}

bool Confirmed(int32_t answer) { return answer == AnswerOk || answer == AnswerYes; }

// A one-line OK/Cancel question of a catalog text and its inserts.
template <class... I>
int32_t Ask(HostFrame* window, int32_t capacity, msg::MessageId title, msg::MessageId text, I... inserts) {
  std::string question(static_cast<size_t>(capacity), '\0'), heading(kLineCapacity, '\0');
  question.resize(static_cast<size_t>(MessageText(question.data(), capacity - 1, text, inserts...)));
  heading.resize(static_cast<size_t>(MessageText(heading.data(), kLineCapacity - 1, title)));
  return MessageBoxText(window, question.c_str(), BoxIconQuestion | BoxOkCancel, heading.c_str());
}

// A name of at most `width` bytes as a blank-padded field; nothing when it does not fit.
std::optional<std::string> PaddedField(const CellText& cell, int32_t width) {
  const auto n = static_cast<int64_t>(TrimmedLength(cell.text, cell.length));
  if (n > width) return std::nullopt;
  std::string field(static_cast<size_t>(width), ' ');
  std::memcpy(field.data(), cell.text, static_cast<size_t>(n));
  return field;
}

std::optional<CountedName> NameOf(const CellText& cell) {
  if (cell.length < 1 || cell.length > NameLength) return std::nullopt;
  CountedName name{};
  name.length = static_cast<int16_t>(cell.length);
  CopyBlankPadded(cell.text, cell.length, name.text, NameLength);
  return name;
}

// The node's name as the list shows it: a library's libref, or a catalog's name.
std::string NodeName(const NodeData* node) {
  if (node && node->entry) return std::string(node->entry->name, strnlen(node->entry->name, sizeof node->entry->name));
  if (node && node->object) return std::string(node->object->libref, LibrefLength);
  return {};
}
std::string Padded8(const std::string& text) { return (text + std::string(LibrefLength, ' ')).substr(0, LibrefLength); }

// A libref as the Explorer shows it in its tree: blank padded, its first letter kept and
// the others lower-cased, so that WORK reads Work.
void ShownLibref(const char* text, int64_t length, char* out) {
  CopyBlankPadded(text, std::min<int64_t>(length, LibrefLength), out, LibrefLength);
  HostLowerCaseTail(out, LibrefLength);
}

// A row refused because a name does not fit: shown, the walk goes on.
void RefuseRow(HostFrame* window) { MessageBoxStatus(window, StatusPathInvalid); }

bool ReadOnly(const char* libref) {
  LibraryInfo info{};
  return CheckLibrary(libref, &info) == 0 && (info.flags & LibraryReadOnly) != 0;
}

// Members in a library, or entries in a catalog of one, that takes no changes: told
// before the question, which would ask about a delete that cannot be made.
bool ReadOnlyRefused(HostFrame* window, uint32_t kind, const char* library, const char* libref,
                     const CountedName& catalog) {
  std::string text(kLineCapacity, '\0'), title(kLineCapacity, '\0');
  if (kind == NodeKindLibrary && ReadOnly(library)) {
    text.resize(static_cast<size_t>(
        MessageText(text.data(), kLineCapacity - 1, msg::LibraryReadOnly, ins::Field(library, LibrefLength))));
  } else if (kind == NodeKindCatalog && ReadOnly(libref)) {
    text.resize(static_cast<size_t>(MessageText(text.data(), kLineCapacity - 1, msg::CatalogReadOnly,
                                                ins::Field(libref, LibrefLength), ins::Counted(&catalog))));
  } else {
    return false;
  }
  title.resize(static_cast<size_t>(MessageText(title.data(), kLineCapacity - 1, msg::DeleteCatalogTitle)));
  MessageBoxText(window, text.c_str(), BoxIconStop, title.c_str());
  return true;
}

Status DeleteCatalogEntryThroughVector(HostFrame* window, const char* libref, const CountedName* catalog,
                                       const CountedName* entry, const char* type, int32_t* state) {
  return ThroughVector<routine::DeleteCatalogEntry>::Call(window, libref, catalog, entry, type, state);
}

void DeleteLibrariesMembersEntries(ControlHandle* control, const ExplorerParts& p, const NodeData* node,
                                   WalkRows& rows) {
  HostFrame* window = p.window;
  const uint32_t kind = node ? node->kind : 0;
  if (rows.count() == 0) {
    rows.GiveBack();
    NothingSelected(window);
    return;
  }
  const std::string nodeName = NodeName(node);
  const std::string library = Padded8(nodeName);
  CountedName catalog{};
  if (node && node->object) {
    catalog.length = std::clamp<int16_t>(node->object->catalogLength, 0, NameLength);
    CopyBlankPadded(node->object->catalog, catalog.length, catalog.text, NameLength);
  }
  const char* viewLibref = node && node->object ? node->object->libref : "        ";
  const char* nodeLibref = node && node->entry && node->entry->libref ? node->entry->libref : viewLibref;

  if (ReadOnlyRefused(window, kind, library.data(), nodeLibref, catalog)) return;
  BusyWalk busy;
  int32_t answer = 0;
  if (rows.selected() >= 2 && !rows.focused()) {
    answer = MessageBoxCatalog(window, msg::DeleteSeveralQuestion.set, msg::DeleteSeveralQuestion.number, 1,
                               msg::DeleteCatalogTitle.number, BoxIconQuestion | BoxOkCancel);
  } else {
    const CellText name = rows.Cell(0, 0), type = rows.Cell(0, 2);
    char shown[LibrefLength];
    if (kind == NodeKindLibraries) {
      ShownLibref(name.text, name.length, shown);
      answer = Ask(window, kQuestionCapacity, msg::DeleteCatalogTitle, msg::DeleteLibraryQuestion,
                   ins::Field(shown, LibrefLength));
    } else if (kind == NodeKindLibrary) {
      ShownLibref(library.data(), LibrefLength, shown);
      answer = Ask(window, kQuestionCapacity, msg::DeleteCatalogTitle, msg::DeleteMemberQuestion,
                   ins::Field(shown, LibrefLength), ins::Text(name.text, name.length));
    } else {
      answer = Ask(window, kQuestionCapacity, msg::DeleteCatalogTitle, msg::DeleteEntryQuestion,
                   ins::Field(nodeLibref, LibrefLength), ins::CStr(nodeName.c_str()), ins::Text(name.text, name.length),
                   ins::Text(type.text, type.length));
    }
  }
  if (!Confirmed(answer)) return;

  int32_t state = rows.selected() == 1 ? TransferYesToAll : TransferAsk;
  for (int64_t r = 0; r < rows.count() && state >= 0; ++r) {
    busy.Row();
    const CellText nameCell = rows.Cell(r, 0), typeCell = rows.Cell(r, 2);
    char type[TypeLength];
    CopyBlankPadded(typeCell.text, std::min<int64_t>(typeCell.length, TypeLength), type, TypeLength);
    if (kind == NodeKindLibraries) {
      // A name that is no libref names no definition and no library.
      const std::optional<std::string> libref = PaddedField(nameCell, LibrefLength);
      if (!libref || libref->find('\\') != std::string::npos) {
        RefuseRow(window);
        continue;
      }
      if (Status s = ClearLibrary(libref->data())) MessageBoxStatus(window, s);
      continue;
    }
    const std::optional<CountedName> name = NameOf(nameCell);
    if (!name) {
      RefuseRow(window);
      continue;
    }
    char line[kLineCapacity];
    Status s = 0;
    if (kind == NodeKindLibrary) {
      const int32_t n = MessageText(line, kLineCapacity, msg::DeletingMember, ins::Field(library.data(), LibrefLength),
                                    ins::Text(name->text, name->length));
      ShowStatusLine(control, window, line, n);
      s = DeleteMember(window, library.data(), &*name, type, &state);
    } else {
      const int32_t n = MessageText(line, kLineCapacity, msg::DeletingEntry, ins::Field(viewLibref, LibrefLength),
                                    ins::Counted(&catalog), ins::Text(name->text, name->length),
                                    ins::Text(typeCell.text, typeCell.length));
      ShowStatusLine(control, window, line, n);
      state = rows.selected() != 0 || TrimmedLength(typeCell.text, typeCell.length) != 0 ? TransferAsk
                                                                                            : TransferYesToAll;
      s = DeleteCatalogEntryThroughVector(window, nodeLibref, &catalog, &*name, type, &state);
    }
    if (s != 0) ShowStatusLine(control, window, "", 0);
  }
}

void DeleteFilerefs(HostFrame* window, const WalkRows& rows) {
  if (rows.count() == 0) {
    NothingSelected(window);
    return;
  }
  const CellText first = rows.Cell(0, 0);
  char shown[FilerefNameLength];
  CopyBlankPadded(first.text, std::min<int64_t>(first.length, FilerefNameLength), shown, FilerefNameLength);
  const msg::MessageId text = rows.count() == 1 ? msg::DeleteFilerefQuestion : msg::DeleteSelectedItems;
  if (Ask(window, kLongQuestionCapacity, msg::DeleteCatalogTitle, text, ins::Field(shown, FilerefNameLength)) !=
      AnswerOk)
    return;
  for (int64_t r = 0; r < rows.count(); ++r) {
    std::optional<std::string> name = PaddedField(rows.Cell(r, 0), FilerefNameLength);
    if (!name) {
      RefuseRow(window);
      continue;
    }
    UpcaseInPlace(name->data(), FilerefNameLength);
    HostFilerefPrepareDeassign(name->data(), static_cast<int32_t>(TrimmedLength(name->data(), FilerefNameLength)));
    if (Status s = HostDeassignFileref(name->data(), Session())) MessageBoxStatus(window, s);
  }
}

// Each row's favourite by its key, as its node shows it; checked still to be that favourite
// just before its key goes, since the question waits and the registry editor may have
// given the key to another favourite since the list was made.
void DeleteFavorites(HostFrame* window, ControlHandle* list, const WalkRows& rows) {
  if (rows.count() == 0) {
    NothingSelected(window);
    return;
  }
  const std::vector<FavoriteIdentity> favorites = SelectedFavorites(list);
  const CellText first = rows.Cell(0, 0);
  const int32_t answer =
      rows.count() == 1
          ? Ask(window, kLongQuestionCapacity, msg::FavoriteDeleteTitle, msg::DeleteItemQuestion,
                ins::Text(first.text, first.length))
          : Ask(window, kLongQuestionCapacity, msg::FavoriteDeleteTitle, msg::DeleteSelectedItems);
  if (answer != AnswerOk) return;
  for (const FavoriteIdentity& favorite : favorites) {
    OpenKey folders;
    if (Status s = OpenFavoriteFolders(folders.out())) {
      MessageBoxStatus(window, s);
      return;
    }
    FavoriteValues held;
    if (CheckFavoriteShown(window, folders.get(), favorite, &held) != 0) continue;
    if (Status removed = RemoveFavorite(folders.get(), favorite.key.data(), static_cast<int32_t>(favorite.key.size())))
      MessageBoxStatus(window, removed);
    else
      PostFavoriteNotice(WindowTarget(window), FavoriteFlagRemoved, held.name.data(),
                         static_cast<int64_t>(held.name.size()));
  }
}

}  // namespace

Status ExplorerDeleteSelections(ControlHandle* control, void* nodeData, ControlAttribute* focus) {
  const ExplorerParts p = ReadExplorerParts(control);
  if (!p.list || !p.window || !p.tree) return StatusFailed;
  switch (p.contentKind) {
    case ContentKindHostFiles: {
      int32_t state = TransferAsk;
      return HostFileDelete(control, nodeData, nullptr, &state);
    }
    case ContentKindRefused: {
      char text[kLineCapacity], title[kLineCapacity];
      text[MessageText(text, kLineCapacity - 1, msg::DeleteRefused)] = '\0';
      title[MessageText(title, kLineCapacity - 1, msg::ExplorerBoxTitle)] = '\0';
      MessageBoxText(p.window, text, BoxIconStop, title);
      return StatusFailed;
    }
    default: break;
  }
  WalkRows rows(p.list, p.contentKind == ContentKindFilerefs || p.contentKind == ContentKindFavorites ? nullptr : focus);
  if (rows.count() == 0 && !rows.focused()) {
    rows.GiveBack();
    return NothingSelected(p.window);
  }
  if (p.contentKind == ContentKindFilerefs) DeleteFilerefs(p.window, rows);
  else if (p.contentKind == ContentKindFavorites) DeleteFavorites(p.window, p.list, rows);
  else DeleteLibrariesMembersEntries(control, p, static_cast<const NodeData*>(nodeData), rows);
  return 0;
}

}  // namespace zolzu2
