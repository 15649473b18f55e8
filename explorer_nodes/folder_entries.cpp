// FOLDER catalog entries.  The entry holds one root list with an ITEMS list of item lists
// ("-"), each with TYPE, VISUAL, KEY (a text, or a list of the command), NAME, DROPREPS,
// MODIFIED, _REGION_, APPLNAME, APPLTYPE, SUBTYPE and DESKTYPE.
//
// A save that fails at any step leaves the entry as it was.  A load reads the FOLDPTR
// items' folders too, at most kFolderNestingLimit deep, kFolderNestedReadLimit in all,
// and never a folder that is being read already, so a looping, endless or branching
// chain of entries ends with a status.
#include "explorer_nodes/folder_entries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/icons.h"
#include "host/siblings.h"
#include "module/folder_bridge.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kFolderType[] = "FOLDER  ";
constexpr char kFolderPointer[] = "FOLDPTR ";
constexpr int32_t kListKind = 76;        // what ZOLPLS is told a new list is for
constexpr int32_t kTextCapacity = 256;   // a text item keeps at most 255 characters
constexpr int32_t kActionLength = 8;
constexpr int32_t kIconSet = IconNameSet;
constexpr int32_t kIconNamesRead = 1023;
constexpr size_t kIconNamesCompared = 729;
constexpr int32_t kSystemMessageNotReady = 1008;
// Item lists nest three deep (item, KEY, _CMD_STRING_); anything deeper is not read.
constexpr int32_t kItemListDepth = 8;

// ---- making ZOLFM and ZOLPLS ready ----

ZOLFMStateBlock* PrepareModules() {
  host::LoadSibling<host::sib::module::ZOLFM>();
  host::LoadSibling<host::sib::module::ZOLPLS>();
  ZOLFMStateBlock* state = ZOLFMState();
  if (FolderManagerBridge("Y", "N", 0, 0, "ZOLSRV  ", 0x3005a, 0x4ff, 0, 0, 0) != 0)
    HostSystemMessage(kSystemMessageNotReady, 0);
  return state;
}

// ---- catalogs and entries ----

bool CountedOf(const char* text, int16_t length, CountedName* out) {
  if (length < 0 || length > static_cast<int16_t>(sizeof out->text)) return false;
  *out = CountedName{};
  out->length = length;
  std::memcpy(out->text, text, static_cast<size_t>(length));
  return true;
}

Status OpenFolderCatalog(const LibraryItemRef& ref, uint32_t mode, OpenCatalog* out) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, ref.libref, sizeof request.libref);
  if (!CountedOf(ref.name, ref.nameLength, &request.name)) return StatusFailed;
  request.mode = mode;
  const int32_t answer = out->Open(&request);
  if (answer < 0 || !*out) {
    out->Close();
    return answer < 0 ? static_cast<Status>(answer) : StatusFailed;
  }
  return 0;
}

Status OpenFolderEntry(CatalogHandle catalog, const LibraryItemRef& ref, const char* type8, uint32_t mode,
                       OpenEntry* out, uint32_t* recordLength) {
  EntryRequest request{};
  request.catalog = catalog;
  if (!CountedOf(ref.entryName, ref.entryLength, &request.name)) return StatusFailed;
  std::memcpy(request.type, type8, sizeof request.type);
  request.recordFormat = mode == EntryWrite ? EntryRecordFormatLines : 0;
  request.recordLength = mode == EntryWrite ? EntryRecordLength : 0;
  request.mode = mode;
  const Status s = out->Open(&request);
  if (recordLength) *recordLength = request.recordLength;
  return s;
}

int32_t TextLength(const char* text) {
  return text ? static_cast<int32_t>(std::min<int64_t>(StrLenSafe(text), INT32_MAX)) : 0;
}

// ---- writing ----

// One list being written: its handle, its id and the next free position.
struct ListOut {
  NamedList* handle = nullptr;
  int32_t id = 0;
  int32_t next = 1;
};

// Every list made for a save, so that each is deleted once whatever the save came to;
// the first failure of a list step is the save's status, and nothing is set after it.
class ListWriter {
 public:
  explicit ListWriter(ZOLFMStateBlock* state) : state_(state) {}
  ~ListWriter() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ZOLPLSDeleteList(*it, 0, state_);
  }
  Status status() const { return status_; }
  void Keep(Status s) {
    if (status_ == 0 && s != 0) status_ = s;
  }

  ListOut New() {
    ListOut list;
    if (status_ != 0) return list;
    const int32_t id = ZOLPLSNewList(&list.handle, state_, kListKind);
    if (id <= 0 || list.handle == nullptr) {
      Keep(StatusFailed);
      return ListOut{};
    }
    made_.push_back(id);
    list.id = id;
    return list;
  }
  void Text(ListOut& list, const char* name, const char* text, int32_t length) {
    if (status_ == 0)
      Keep(ZOLPLSSetCharItem(list.handle, text ? text : "", text ? length : 0, list.next++, name, TextLength(name)));
  }
  void Text(ListOut& list, const char* name, const char* text) { Text(list, name, text, TextLength(text)); }
  void Number(ListOut& list, const char* name, double value) {
    if (status_ == 0) Keep(ZOLPLSSetNumItem(list.handle, value, list.next++, name, TextLength(name)));
  }
  void Integer(ListOut& list, const char* name, uint32_t value) {
    if (status_ == 0)
      Keep(ZOLPLSSetIntItem(list.handle, static_cast<int32_t>(value), list.next++, name, TextLength(name)));
  }
  void Sublist(ListOut& list, const char* name, const ListOut& sublist) {
    if (status_ == 0) Keep(ZOLPLSSetListItem(list.handle, sublist.id, list.next++, name, TextLength(name)));
  }

 private:
  ZOLFMStateBlock* state_;
  std::vector<int32_t> made_;
  Status status_ = 0;
};

void WriteCommand(ListWriter& w, ListOut& key, const FolderItemCommand& command) {
  if (command.dsName) {
    w.Text(key, "DSNAME", command.dsName);
  } else if (command.mddbName) {
    w.Text(key, "MDDBNAME", command.mddbName);
  } else {
    if (command.command1 && command.command1[0] != '\0') {
      ListOut strings = w.New();
      w.Text(strings, "1", command.command1);
      w.Sublist(key, "_CMD_STRING_", strings);
    }
    if (command.action) w.Text(key, "_ACTION_", command.action);
    if (command.entry) w.Text(key, "ENTRY", command.entry);
  }
}

void WriteItem(ListWriter& w, ListOut& items, const FolderItem& it) {
  ListOut item = w.New();
  w.Text(item, "TYPE", it.kind, sizeof it.kind);
  ListOut visual = w.New();
  w.Text(visual, "ICON", it.visual->icon, sizeof it.visual->icon);
  w.Text(visual, "OPENICON", it.visual->openIcon, sizeof it.visual->openIcon);
  w.Sublist(item, "VISUAL", visual);
  if (it.key) {
    w.Text(item, "KEY", it.key);
  } else {
    // An item with neither a key nor a command gets an empty KEY list.
    ListOut key = w.New();
    if (it.command) WriteCommand(w, key, *it.command);
    w.Sublist(item, "KEY", key);
  }
  w.Text(item, "NAME", it.name);
  w.Integer(item, "DROPREPS", it.dropReps);
  if (it.modified) w.Text(item, "MODIFIED", it.modified);
  ListOut region = w.New();
  w.Number(region, "ULX", it.ulX);
  w.Number(region, "ULY", it.ulY);
  w.Text(region, "UNITS", it.units, sizeof it.units);
  w.Text(region, "_PARENT_", it.parent, sizeof it.parent);
  w.Integer(region, "_EXCC_", it.excc);
  w.Integer(region, "_FLAGS_", it.flags);
  w.Sublist(item, "_REGION_", region);
  if (it.applName) w.Text(item, "APPLNAME", it.applName);
  if (it.applType) w.Text(item, "APPLTYPE", it.applType);
  if (it.subType) w.Text(item, "SUBTYPE", it.subType);
  w.Integer(item, "DESKTYPE", it.deskType);
  w.Sublist(items, "-", item);
}

// Whether the chain holds itemCount items, each with its visual part.
bool ChainIsWhole(const FolderRecord& folder) {
  const FolderItem* it = folder.first;
  for (uint32_t i = 0; i < folder.itemCount; ++i, it = it->next)
    if (it == nullptr || it->visual == nullptr) return false;
  return true;
}

// ---- reading ----

void FreeBlock(void* block) {
  if (block) HostFree(block);
}

template <class T>
void FreeText(T*& text) {
  FreeBlock(text);
  text = nullptr;
}

void FreeCommand(FolderItemCommand*& command) {
  if (!command) return;
  FreeText(command->command1);
  FreeText(command->command2);
  FreeText(command->action);
  FreeText(command->entry);
  FreeText(command->dsName);
  FreeText(command->mddbName);
  FreeText(command);
}

// Whether the NUL-terminated name begins with the word, case ignored.
bool Begins(const char* name, const char* word) {
  const size_t n = std::strlen(word);
  return strnlen(name, n) == n && HostCompareText(name, word, static_cast<int32_t>(n)) == 0;
}

int32_t Truncated(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

double NumberOf(const NamedListItem* item) {
  return item->kind == ListNumber ? item->value.number : ZOLPLSItemNumber(item, 0);
}

// Answers what a text item would go into a buffer as: absent (no text), or kept.
enum class Taken { Kept, NoText, NoMemory };

// The item's text, at most `cut` characters, into a new buffer that replaces *field.
Taken TakeText(const NamedListItem* item, char** field, int32_t cut = kTextCapacity - 1) {
  int32_t length = 0;
  const char* text = ZOLPLSItemText(item, &length);
  if (!text) return Taken::NoText;
  auto* copy = static_cast<char*>(HostAllocate(kTextCapacity));
  if (!copy) return Taken::NoMemory;
  const int32_t n = std::clamp(length, 0, cut);
  std::memcpy(copy, text, static_cast<size_t>(n));
  copy[n] = '\0';
  FreeText(*field);
  *field = copy;
  return Taken::Kept;
}

// The first 8 bytes of the item's text into an 8-byte field, zeros after a shorter text.
void TakeField(const NamedListItem* item, char* field) {
  int32_t length = 0;
  const char* text = ZOLPLSItemText(item, &length);
  if (!text) return;
  const size_t n = static_cast<size_t>(std::clamp(length, 0, 8));
  std::memset(field, 0, 8);
  std::memcpy(field, text, n);
}

enum class Word {
  Type, Visual, Key, Name, DropReps, Modified, Region, ApplName, ApplType, SubType, DeskType, Icon, OpenIcon,
  CmdString, Command1, Command2, Action, UlX, UlY, Units, Parent, Excc, Flags, Entry, DsName, MddbName, None,
};
struct WordName {
  const char* text;
  Word word;
};
// In the order they are tried: the first word that the name begins with wins.
constexpr WordName kWords[] = {
    {"TYPE", Word::Type},         {"VISUAL", Word::Visual},     {"KEY", Word::Key},
    {"NAME", Word::Name},         {"DROPREPS", Word::DropReps}, {"MODIFIED", Word::Modified},
    {"_REGION_", Word::Region},   {"APPLNAME", Word::ApplName}, {"APPLTYPE", Word::ApplType},
    {"SUBTYPE", Word::SubType},   {"DESKTYPE", Word::DeskType}, {"ICON", Word::Icon},
    {"OPENICON", Word::OpenIcon}, {"_CMD_STRING_", Word::CmdString}, {"1", Word::Command1},
    {"2", Word::Command2},        {"_ACTION_", Word::Action},   {"ULX", Word::UlX},
    {"ULY", Word::UlY},           {"UNITS", Word::Units},       {"_PARENT_", Word::Parent},
    {"_EXCC_", Word::Excc},       {"_FLAGS_", Word::Flags},     {"ENTRY", Word::Entry},
    {"DSNAME", Word::DsName},     {"MDDBNAME", Word::MddbName},
};

Word WordOf(const NamedListItem* item) {
  const char* name = NamedListItemName(item);
  if (!name) return Word::None;
  for (const WordName& w : kWords)
    if (Begins(name, w.text)) return w.word;
  return Word::None;
}

Status FillItem(const NamedList* list, FolderItem* item, ZOLFMStateBlock* state, int32_t depth);

// A sublist read into the same item; what it could not read is its own affair.
void FillFromSublist(const NamedListItem* li, FolderItem* item, ZOLFMStateBlock* state, int32_t depth) {
  if (li->kind != ListSublist) return;
  if (const NamedList* sub = ZOLPLSGetList(li->value.list, state)) (void)FillItem(sub, item, state, depth + 1);
}

Status FillItem(const NamedList* list, FolderItem* item, ZOLFMStateBlock* state, int32_t depth) {
  if (depth > kItemListDepth) return StatusFailed;
  const NamedListItem* li = list->first;
  for (uint32_t i = 0; li != nullptr && i < list->count; ++i, li = li->next) {
    FolderItemCommand* command = item->command;
    Taken taken = Taken::Kept;
    const Word word = WordOf(li);
    switch (word) {
      case Word::Type: {
        int32_t length = 0;
        const char* text = ZOLPLSItemText(li, &length);
        if (!text) break;
        CopyBlankPadded(text, std::max(length, 0), item->kind, sizeof item->kind);
        item->hasSubFolder = CompareBlankPadded(item->kind, 8, kFolderPointer, 8) == 0 ? 1 : 0;
        break;
      }
      case Word::Visual:
      case Word::Region:
      case Word::CmdString:
        FillFromSublist(li, item, state, depth);
        break;
      case Word::Key:
        if (li->kind == ListSublist) {
          auto* fresh = static_cast<FolderItemCommand*>(HostAllocate(sizeof(FolderItemCommand)));
          if (!fresh) return StatusFailed;
          std::memset(fresh, 0, sizeof *fresh);
          FreeCommand(item->command);
          FreeText(item->key);
          item->command = fresh;
          FillFromSublist(li, item, state, depth);
        } else if (li->kind == ListText) {
          taken = TakeText(li, &item->key);
          if (taken == Taken::Kept) FreeCommand(item->command);
        }
        break;
      case Word::Name: taken = TakeText(li, &item->name); break;
      case Word::DropReps: break;
      case Word::Modified:
        taken = TakeText(li, &item->modified);
        if (taken == Taken::NoText) {
          auto* blank = static_cast<char*>(HostAllocate(2));
          if (!blank) return StatusFailed;
          blank[0] = ' ';
          blank[1] = '\0';
          FreeText(item->modified);
          item->modified = blank;
        }
        break;
      case Word::ApplName: taken = TakeText(li, &item->applName); break;
      case Word::ApplType: taken = TakeText(li, &item->applType); break;
      case Word::SubType: taken = TakeText(li, &item->subType); break;
      case Word::DeskType:
        if (li->kind == ListInteger) item->deskType = static_cast<uint32_t>(li->value.integer);
        if (li->kind == ListNumber) item->deskType = static_cast<uint32_t>(Truncated(li->value.number));
        break;
      case Word::Icon: TakeField(li, item->visual->icon); break;
      case Word::OpenIcon: TakeField(li, item->visual->openIcon); break;
      // The command's words mean something only inside a KEY list.
      case Word::Command1:
        if (!command) break;
        taken = TakeText(li, &command->command1);
        if (taken == Taken::Kept) FreeText(command->command2);
        break;
      case Word::Command2:
        if (command) taken = TakeText(li, &command->command2);
        break;
      case Word::Action:
        if (command) taken = TakeText(li, &command->action, kActionLength);
        break;
      case Word::Entry:
        if (command) taken = TakeText(li, &command->entry);
        break;
      case Word::DsName:
        if (command) taken = TakeText(li, &command->dsName);
        break;
      case Word::MddbName:
        if (command) taken = TakeText(li, &command->mddbName);
        break;
      case Word::UlX: item->ulX = NumberOf(li); break;
      case Word::UlY: item->ulY = NumberOf(li); break;
      case Word::Units: TakeField(li, item->units); break;
      case Word::Parent: TakeField(li, item->parent); break;
      case Word::Excc:
      case Word::Flags: {
        uint32_t* field = word == Word::Excc ? &item->excc : &item->flags;
        if (li->kind == ListInteger) *field = static_cast<uint32_t>(li->value.integer);
        if (li->kind == ListNumber) *field = static_cast<uint32_t>(Truncated(li->value.number));
        break;
      }
      case Word::None: break;
    }
    if (taken == Taken::NoMemory) return StatusFailed;
  }
  return 0;
}

FolderItem* NewItem() {
  auto* item = static_cast<FolderItem*>(HostAllocate(sizeof(FolderItem)));
  auto* visual = static_cast<FolderItemVisual*>(HostAllocate(sizeof(FolderItemVisual)));
  if (!item || !visual) {
    FreeBlock(item);
    FreeBlock(visual);
    return nullptr;
  }
  std::memset(item, 0, sizeof *item);
  std::memset(visual, 0, sizeof *visual);
  item->visual = visual;
  return item;
}

void Append(FolderRecord& folder, FolderItem* item) {
  if (folder.itemCount == 0 || folder.last == nullptr) {
    item->prev = item->next = nullptr;
    folder.first = folder.last = folder.cursor = item;
    folder.itemCount = 1;
    return;
  }
  item->prev = folder.last;
  item->next = nullptr;
  folder.last->next = item;
  folder.last = folder.cursor = item;
  ++folder.itemCount;
}

void ReleaseItem(FolderItem* item) {
  FreeText(item->visual);
  FreeCommand(item->command);
  FreeText(item->key);
  FreeText(item->name);
  FreeText(item->modified);
  FreeText(item->applName);
  FreeText(item->applType);
  FreeText(item->subType);
  ReleaseFolder(item->subFolder, true);
  HostFree(item);
}

// The root list's layout values and its item containers; StatusOutOfMemory when an
// item could not be made (the items before it are kept).
Status ReadRoot(const NamedList* root, FolderRecord& folder, ZOLFMStateBlock* state) {
  struct Layout {
    const char* word;
    int32_t FolderRecord::*field;
  };
  static constexpr Layout kLayout[] = {
      {"ROWS", &FolderRecord::rows},     {"COLS", &FolderRecord::cols},     {"LDISTX", &FolderRecord::ldistX},
      {"LDISTY", &FolderRecord::ldistY}, {"SDISTX", &FolderRecord::sdistX}, {"SDISTY", &FolderRecord::sdistY},
  };
  uint32_t made = 0;
  const NamedListItem* li = root->first;
  for (uint32_t i = 0; li != nullptr && i < root->count; ++i, li = li->next) {
    if (li->kind == ListSublist) {
      const NamedList* container = ZOLPLSGetList(li->value.list, state);
      const NamedListItem* sub = container ? container->first : nullptr;
      for (uint32_t j = 0; sub != nullptr && j < container->count; ++j, sub = sub->next) {
        if (sub->kind != ListSublist) continue;
        const NamedList* itemList = ZOLPLSGetList(sub->value.list, state);
        if (!itemList) continue;
        FolderItem* item = NewItem();
        if (!item) return StatusOutOfMemory;
        item->sequence = made++;
        (void)FillItem(itemList, item, state, 0);
        item->saved = 0;
        Append(folder, item);
      }
      continue;
    }
    const char* name = NamedListItemName(li);
    if (!name) continue;
    for (const Layout& l : kLayout)
      if (Begins(name, l.word)) {
        folder.*l.field = Truncated(NumberOf(li));
        break;
      }
    if (Begins(name, "VIEWER")) (void)TakeText(li, &folder.viewer);
  }
  return 0;
}

struct KindIcon {
  const char* word;
  uint32_t icon;
  uint32_t openIcon;  // 0: left as it is
};
constexpr KindIcon kKindIcons[] = {
    {"FOLDPTR", 327, 328}, {"MDDBPTR", 182, 0}, {"DSPTR", 231, 0}, {"CATPTR", 18, 0},
    {"LIBPTR", 100, 0},    {"CATEPTR", 316, 0}, {"ADOAPPL", 60, 0}, {"ZOLCMD", 70, 0},
};
constexpr uint32_t kUnknownKindIcon = 998;

// Icon numbers from the icon names of the message catalog, else from the item's kind.
// Only the names that are there are compared, and an item without a visual part is
// passed over.
void ResolveIcons(FolderRecord& folder) {
  struct Name {
    const char* text;
    int32_t length;
  };
  std::vector<Name> names;
  for (int32_t n = 1; n <= kIconNamesRead; ++n) {
    Name name{nullptr, 0};
    if (HostMessageTextPointer(kIconSet, n, &name.text, &name.length) != 0 || !name.text || name.length < 0) break;
    names.push_back(name);
  }
  const size_t compared = std::min(names.size(), kIconNamesCompared);
  FolderItem* it = folder.first;
  for (uint32_t i = 0; it != nullptr && i < folder.itemCount; ++i, it = it->next) {
    FolderItemVisual* visual = it->visual;
    if (!visual) continue;
    const size_t iconLength = strnlen(visual->icon, sizeof visual->icon);
    uint32_t found = 0;
    for (size_t k = 0; k < compared && found == 0; ++k)
      if (static_cast<size_t>(names[k].length) <= iconLength &&
          std::memcmp(visual->icon, names[k].text, static_cast<size_t>(names[k].length)) == 0)
        found = static_cast<uint32_t>(k + 1);
    if (found) {
      visual->iconNumber = found;
      continue;
    }
    visual->iconNumber = kUnknownKindIcon;
    for (const KindIcon& k : kKindIcons)
      if (std::memcmp(it->kind, k.word, std::strlen(k.word)) == 0) {
        visual->iconNumber = k.icon;
        if (k.openIcon) visual->openIconNumber = k.openIcon;
        break;
      }
  }
}

// What one load shares with the loads of the folders it points to.
struct LoadRun {
  ZOLFMStateBlock* state;
  std::vector<std::string> reading;  // the entries being read, outermost first
  int32_t nestedReads = 0;
  bool nestingStopped = false;
};

std::string EntryKey(const LibraryItemRef& ref) {
  std::string key(ref.libref, static_cast<size_t>(TrimmedLength(ref.libref, sizeof ref.libref)));
  key += '.';
  key.append(ref.name, static_cast<size_t>(std::clamp<int16_t>(ref.nameLength, 0, 32)));
  key += '.';
  key.append(ref.entryName, static_cast<size_t>(std::clamp<int16_t>(ref.entryLength, 0, 32)));
  key += '.';
  key.append(ref.type, static_cast<size_t>(TrimmedLength(ref.type, sizeof ref.type)));
  return key;
}

void UpperCaseRef(LibraryItemRef& ref) {
  HostUpperCase(ref.entryName, std::clamp<int16_t>(ref.entryLength, 0, 32));
  HostUpperCase(ref.type, sizeof ref.type);
  HostUpperCase(ref.libref, sizeof ref.libref);
  // The catalog keeps the case its library keeps: `q1` there is not `Q1`.
  if (!KeepsNameCase(ref.libref)) HostUpperCase(ref.name, std::clamp<int16_t>(ref.nameLength, 0, 32));
}

// The FOLDER entry that a FOLDPTR item's key names: LIBREF.CATALOG.ENTRY[.TYPE]; a key
// that does not fit the parts is refused.
Status NestedRef(const FolderItem& item, LibraryItemRef* ref) {
  *ref = LibraryItemRef{};
  if (!item.key) return StatusFailed;
  const int32_t length = TextLength(item.key);
  if (length >= static_cast<int32_t>(sizeof(FolderRecord::keyText))) return StatusFailed;
  CountedName split[4]{};
  int32_t count = 0;
  if (const Status s = HostSplitName(4, item.key, length, &count, 4, split)) return s;
  if (count > 4) return StatusFailed;
  for (const CountedName& p : split)
    if (p.length < 0 || p.length > static_cast<int16_t>(sizeof p.text)) return StatusFailed;
  // The host right-aligns a shorter key; read it from its first part, a missing part empty.
  const CountedName empty{};
  auto part = [&](int32_t i) -> const CountedName& { return i < count ? split[4 - count + i] : empty; };
  if (part(0).length > static_cast<int16_t>(sizeof ref->libref)) return StatusFailed;
  CopyBlankPadded(part(0).text, part(0).length, ref->libref, sizeof ref->libref);
  ref->nameLength = part(1).length;
  std::memcpy(ref->name, part(1).text, sizeof ref->name);
  ref->entryLength = part(2).length;
  std::memcpy(ref->entryName, part(2).text, sizeof ref->entryName);
  std::memcpy(ref->type, kFolderType, sizeof ref->type);
  UpperCaseRef(*ref);
  return 0;
}

Status LoadFolder(LoadRun& run, LibraryItemRef& ref, FolderRecord& folder, int32_t depth);

void LoadNested(LoadRun& run, FolderRecord& folder, int32_t depth) {
  FolderItem* it = folder.first;
  for (uint32_t i = 0; it != nullptr && i < folder.itemCount; ++i, it = it->next) {
    if (CompareBlankPadded(it->kind, sizeof it->kind, kFolderPointer, 8) != 0) continue;
    ReleaseFolder(it->subFolder, true);
    it->subFolder = nullptr;
    LibraryItemRef ref;
    if (const Status s = NestedRef(*it, &ref)) {
      if (it->key) HostReportReturnCode(0, s);
      continue;
    }
    const std::string key = EntryKey(ref);
    if (depth >= kFolderNestingLimit || run.nestedReads >= kFolderNestedReadLimit ||
        std::find(run.reading.begin(), run.reading.end(), key) != run.reading.end()) {
      HostReportReturnCode(0, StatusFailed);
      run.nestingStopped = true;
      continue;
    }
    auto* sub = static_cast<FolderRecord*>(HostAllocate(sizeof(FolderRecord)));
    if (!sub) continue;
    std::memset(sub, 0, sizeof *sub);
    std::memcpy(sub->keyText, it->key, static_cast<size_t>(TextLength(it->key)));
    it->subFolder = sub;
    ++run.nestedReads;
    // A folder that cannot be read stays empty; the folder that points to it is read on.
    (void)LoadFolder(run, ref, *sub, depth + 1);
    it->hasSubFolder = 1;
  }
}

// Reads one FOLDER entry into the folder; its catalog and entry are closed on return.  0
// when the entry was read, with the status of its root list in `read`.
Status ReadFolderEntry(LoadRun& run, LibraryItemRef& ref, FolderRecord& folder, Status* read) {
  OpenCatalog catalog;
  if (const Status s = OpenFolderCatalog(ref, CatalogRead, &catalog)) return s;
  OpenEntry entry;
  uint32_t recordLength = 0;
  Status s = OpenFolderEntry(catalog.get(), ref, ref.type, EntryRead, &entry, &recordLength);
  HostBlock<> buffer;
  if (s == 0) buffer = HostBlock<>(std::max<int64_t>(recordLength, 1));
  if (s == 0 && !buffer) s = StatusOutOfMemory;
  int32_t root = 0;
  // The catalog's and the entry's names as counted names, upper-cased.
  CountedName names[2] = {};
  if (s == 0) {
    UpperCaseRef(ref);
    CountedOf(ref.name, ref.nameLength, &names[0]);
    CountedOf(ref.entryName, ref.entryLength, &names[1]);
    // Room for every part whole: 8 + 32 + 32 + 8 and the periods.
    char fullName[8 + 1 + 32 + 1 + 32 + 1 + 8];
    const Insert inserts[] = {ins::Field(ref.libref, 8), ins::Counted(&names[0]), ins::Counted(&names[1]),
                              ins::Field(ref.type, 8)};
    const int32_t length = std::clamp(HostFormatText(fullName, sizeof fullName, "%8b.%u.%u.%8b", inserts, 4), 0,
                                      static_cast<int32_t>(sizeof fullName));
    s = ZOLPLSLoadEntry(fullName, length, &root, entry.get(), buffer.get(), 0, run.state);
  }
  if (s != 0) return s;

  folder.rows = folder.cols = 0;
  folder.ldistX = folder.ldistY = folder.sdistX = folder.sdistY = 0;
  const NamedList* list = ZOLPLSGetList(root, run.state);
  *read = list ? ReadRoot(list, folder, run.state) : 0;
  ResolveIcons(folder);
  ZOLPLSDeleteList(root, 1, run.state);
  folder.writable = HostMemberIsWritable(ref.libref, &names[0]) ? 1 : 0;
  return 0;
}

Status LoadFolder(LoadRun& run, LibraryItemRef& ref, FolderRecord& folder, int32_t depth) {
  Status read = 0;
  if (const Status s = ReadFolderEntry(run, ref, folder, &read)) return s;
  run.reading.push_back(EntryKey(ref));
  LoadNested(run, folder, depth);
  run.reading.pop_back();
  return read;
}

}  // namespace

Status FolderItemFromList(void*, const NamedList* list, FolderItem* item, ZOLFMStateBlock* state) {
  if (!list || !item || !item->visual) return StatusFailed;
  return FillItem(list, item, state, 0);
}

void ReleaseFolder(FolderRecord* folder, bool whole) {
  if (!folder) return;
  FolderItem* it = folder->first;
  for (uint32_t i = 0; it != nullptr && i < folder->itemCount; ++i) {
    FolderItem* next = it->next;
    ReleaseItem(it);
    it = next;
  }
  folder->first = folder->last = folder->cursor = nullptr;
  folder->itemCount = 0;
  FreeText(folder->viewer);
  if (whole) HostFree(folder);
}

Status FolderEntrySave(void*, LibraryItemRef* ref, FolderRecord** folderRef) {
  if (!ref || !folderRef || !*folderRef) return StatusFailed;
  FolderRecord& folder = **folderRef;
  ZOLFMStateBlock* state = PrepareModules();
  // A chain shorter than its count is refused before anything is written.
  if (!ChainIsWhole(folder)) return StatusFailed;

  OpenCatalog catalog;
  if (const Status s = OpenFolderCatalog(*ref, CatalogUpdate, &catalog)) return s;
  OpenEntry entry;
  if (const Status s = OpenFolderEntry(catalog.get(), *ref, kFolderType, EntryWrite, &entry, nullptr)) return s;

  Status s = 0;
  {
    ListWriter w(state);
    folder.cursor = folder.first;
    ListOut root = w.New();
    ListOut items = w.New();
    for (uint32_t i = 0; i < folder.itemCount && w.status() == 0; ++i) {
      FolderItem* it = folder.cursor;
      it->saved = 1;
      WriteItem(w, items, *it);
      folder.cursor = it->next;
    }
    w.Sublist(root, "ITEMS", items);
    if (w.status() == 0) w.Keep(ZOLPLSSaveEntry("FOLDER", 6, root.id, entry.get(), 0));
    s = w.status();
  }
  // Only a whole save replaces the entry; a failed one is abandoned when the guard goes.
  if (s == 0) s = entry.Commit();
  folder.cursor = folder.first;
  return s;
}

Status FolderEntryLoad(void*, LibraryItemRef* ref, FolderRecord** folderRef) {
  if (!ref || !folderRef || !*folderRef) return StatusFailed;
  LoadRun run{PrepareModules(), {}, 0, false};
  Status s = LoadFolder(run, *ref, **folderRef, 0);
  if (s == 0 && run.nestingStopped) s = StatusFailed;
  return s;
}

}  // namespace zolzu2
