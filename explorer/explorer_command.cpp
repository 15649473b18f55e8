// The Explorer's command processor: the one place where its command words are read.  It
// lets the folder manager see the command first, then acts on the first word; the heavy
// work goes to the workers of module/explorer_workers.h.
#include <algorithm>
#include <array>
#include <cstring>

#include "explorer/explorer_window.h"
#include "explorer/explorer_workers.h"
#include "explorer/selection_workers.h"
#include "host/explorer_menu.h"
#include "host/siblings.h"
#include "module/command_text.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// The limit is applied in two ways: number texts are read over at most 256 characters and a KEY
// path longer than this is refused, while an unknown word is cut to 255 characters for its
// message.
constexpr int32_t kValueLimit = 256;  // values copied from the command

// What the processor reads from the main control at the start of every call.
struct Snapshot {
  HostFrame* window = nullptr;
  ControlHandle* tree = nullptr;
  ControlHandle* list = nullptr;
  int64_t view = 0;
  bool treeShown = false;
  bool childShown = false;
  // The default of -1 lies outside the range 9 to 13 that ExplorerCommand tests, so an unread kind
  // does not clear the node there.
  int64_t kind = -1;
  bool quiet = false;
  // The main control's current node, under which FindOrExpand searches for a child.
  void* current = nullptr;
};

// Asks for the attributes in one call and picks the answers by position, so the indexes below must
// follow any change to the order of the list. If the control is null or the query fails, the
// defaults come back; the null window among them makes ExplorerCommand return StatusFailed.
Snapshot ReadSnapshot(ControlHandle* control) {
  ControlAttribute a[] = {
      AttrQuery(attr::NodeListWindow, AttrPointer),     AttrQuery(attr::NodeListTree, AttrPointer),
      AttrQuery(attr::NodeListView, AttrPointer),       AttrQuery(attr::ViewMode, AttrInteger),
      AttrQuery(attr::NodeListTreeShown, AttrShort),    AttrQuery(attr::NodeListChildShown, AttrShort),
      AttrQuery(attr::NodeListCurrentKind, AttrMask),   AttrQuery(attr::NodeListQuiet, AttrShort),
      AttrQuery(attr::NodeListFlag2068, AttrShort),     AttrQuery(attr::NodeListSplit, AttrInteger),
      AttrQuery(attr::CurrentNode, AttrPointer)};
  Snapshot s;
  if (control == nullptr || ControlGetAttributes(control, a, 11) != 0) return s;
  s.window = static_cast<HostFrame*>(AttrValuePointer(a[0]));
  s.tree = static_cast<ControlHandle*>(AttrValuePointer(a[1]));
  s.list = static_cast<ControlHandle*>(AttrValuePointer(a[2]));
  s.view = a[3].value;
  s.treeShown = a[4].value != 0;
  s.childShown = a[5].value != 0;
  s.kind = a[6].value;
  s.quiet = a[7].value != 0;
  s.current = AttrValuePointer(a[10]);
  return s;
}

// The token walk of the current command.
struct Tokens {
  const CommandRecord* at;
  // A null token counts as the end, so a caller can test End() straight after Next() and then read
  // the token's text.
  bool End() const { return at == nullptr || at->kind == CommandTokenEnd || at->kind == CommandTokenEndOfInput; }
  bool Is(uint32_t kind) const { return at != nullptr && at->kind == kind; }
  // The position belongs to the host, not to this struct: stepping here moves the command for
  // everyone who asks the host for the next token, and a passed token cannot be had again through
  // this walk.
  void Next() { at = HostNextCommandToken(); }
  // The first n characters of the token equal the keyword's (a longer token matches).
  bool Prefix(const char* keyword, int32_t n) const {
    // With n below the keyword's length the rest may be left off: DETAILS with n = 6 accepts
    // DETAIL but not DETAI, whose length of 5 fails the first test.
    return at != nullptr && at->length >= n && HostCompareText(at->text, keyword, n) == 0;
  }
  bool Exact(const char* keyword) const {
    // The full lengths take part, so TREEVIEW does not pass for TREE as it would with Prefix.
    return at != nullptr && EqualIgnoreCase(at->text, at->length, keyword, static_cast<int32_t>(std::strlen(keyword)));
  }
};

// ON/OFF after a toggling word: 1 on, 0 off, -1 none (toggle).
int32_t OnOffArgument(Tokens& t) {
  // Steps off the command word first, so the caller must have finished its tests of that word
  // before calling.
  t.Next();
  if (t.End()) return -1;
  // Any word the host does not read as on counts as off, so DETAILS with an unknown argument acts
  // like DETAILS OFF and does not toggle.
  return HostOnOffValue(t.at->text, t.at->length) == OnOffOn ? 1 : 0;
}

void SetView(ControlHandle* control, int64_t view) {
  ControlAttribute a = AttrInt(attr::ViewMode, view);
  ControlSetAttributes(control, &a, 1);
}

void SetShort(ControlHandle* control, int16_t code, int32_t value) {
  ControlAttribute a = AttrI16(code, static_cast<int16_t>(value));
  ControlSetAttributes(control, &a, 1);
}


// The text must be zero-terminated because its length is taken with strlen; texts with a known
// length go to HostSubmitCommand directly.
void Submit(const char* command, bool run) {
  HostSubmitCommand(command, static_cast<int32_t>(std::strlen(command)), 0, 0);
  if (run) HostRunCommands();
}

// NEWFOLDER, NEWCOMMAND and NEWPOINTER: KEY='path' names the registry key of the new item.
Status NewItem(Tokens& t, HostFrame* window, int which) {
  // which is 0 for NEWFOLDER, 1 for NEWCOMMAND and 2 for NEWPOINTER. Only the last accepts
  // TYPE=number, and it has to stand before KEY.
  t.Next();
  int32_t type = 0;
  if (which == 2 && t.Prefix("TYPE", 3)) {
    t.Next();
    if (t.Is(TokenKindEquals)) {
      t.Next();
      if (!t.End()) {
        int32_t used = 0;
        HostTextToInteger(t.at->text, std::min(t.at->length, kValueLimit), 0, &used, &type);
        t.Next();
      }
    }
  }
  // Without KEY there is nothing to create; the command ends with 0 and without a message.
  if (!t.Prefix("KEY", 3)) return 0;
  t.Next();
  if (!t.Is(TokenKindEquals)) {
    IssueMessage(msg::OptionNotValid);
    HostEndCommand();
    return StatusFailed;
  }
  t.Next();
  // A path longer than the value field would open another key: refuse it.
  if (t.End() || t.at->length > kValueLimit) {
    IssueMessage(msg::OptionNotValid);
    HostEndCommand();
    return StatusFailed;
  }
  // A path of exactly 256 characters is accepted, so the terminator may land in path[256], the
  // extra byte.
  char path[kValueLimit + 1];
  const int32_t length = t.at->length;
  std::memcpy(path, t.at->text, static_cast<size_t>(length));
  path[length] = '\0';
  // The worker writes under the key; it is closed when the worker is done.
  OpenKey key;
  const Status opened = HostRegistryOpenKey(Session(), 0, path, length, key.out());
  // An open that reports success but yields no key is shown as StatusFailed. The user learns of
  // the problem from the box, so the command itself returns 0.
  if (opened != 0 || !key) {
    MessageBoxStatus(window, opened != 0 ? opened : StatusFailed);
    return 0;
  }
  // The leaf: after the last backslash that is a character of its own.
  DbcsScan scan{};
  // In double-byte code pages the second byte of a character can have the value of a backslash.
  // Splitting there would cut a character in half, so the scan must confirm that the byte stands
  // alone.
  HostDbcsScanInit(&scan, path, length);
  // Zero is kept when the path has no backslash, and the whole path is then the leaf. For
  // CORE\EXPLORER\NEW, of length 17, the search from the end stops at index 13, so leaf becomes 14
  // and the worker gets the 3 characters NEW.
  int32_t leaf = 0;
  for (int32_t i = length - 1; i >= 0; --i)
    if (path[i] == '\\' && HostDbcsCharAt(&scan, i) == 1) {
      leaf = i + 1;
      break;
    }
  const ExplorerWorkers& w = Workers();
  // The workers receive the leaf as a pointer into path together with the open key, so both have
  // to stay alive until the call returns.
  if (which == 0) {
    w.newFolderItem(window, path + leaf, length - leaf, key.get(), 0, 0);
  } else if (which == 1) {
    w.newCommandItem(window, path + leaf, length - leaf, key.get(), 0, 0, 0, 0);
  } else {
    w.newPointerItem(window, path + leaf, length - leaf, key.get(), type, 0, 0, 0, 0);
  }
  return 0;
}

// NEWOBJ: what "new" means depends on the node.
void NewObject(ControlHandle* control, NodeData* node, const Snapshot& s) {
  const ExplorerWorkers& w = Workers();
  // The snapshot's kind is tested before node, because ExplorerCommand clears node for kinds 9 to
  // 13 and the snapshot still tells what is current.
  if (s.kind == NodeKindHostFolder || s.kind == NodeKindFavoriteFolder) {
    Submit(";NEWFAVOR;", true);
    return;
  }
  if (s.kind == NodeKindFavoriteItem) {
    HostExplorerNewObject(control, node);
    return;
  }
  // With no node to derive a specific action from, the general chooser is offered; this test also
  // protects the read of node->kind in the switch.
  if (node == nullptr) {
    w.newChooser(s.window, 3, nullptr, nullptr);
    return;
  }
  switch (node->kind) {
    case NodeKindFilerefs: Submit(";NEWFILEREF;", true); break;
    case NodeKindFavoriteItem: {
      // The key text goes inside quotes that the format makes: double its quotes.
      char key[2 * NodeKeyTextSize + 1];
      // The field may be full with no terminating zero, so the length is bounded by the field
      // size. The key buffer allows for the worst case, in which every character is a quote and
      // doubles; It's, for example, grows from 4 to 5 characters.
      const int32_t keyLength = static_cast<int32_t>(strnlen(node->keyText, NodeKeyTextSize));
      const int32_t n = DoubleQuotesIn(node->keyText, keyLength, '\'', key, sizeof key);
      char command[1024];
      const char* format = node->folderFlag != 0 ? "NEWFOLDER KEY='%s'" : "NEWCOMMAND KEY='%s'";
      const Insert insert = ins::CStr(key);
      // A negative n means the doubled key could not be made. It is turned into made = 0, which
      // skips the submit below.
      const int32_t made = n < 0 ? 0 : HostFormatText(command, sizeof command, format, &insert, 1);
      // A result as long as the buffer may have been cut, and a cut key could name another item,
      // so nothing is submitted then.
      if (made > 0 && made < static_cast<int32_t>(sizeof command)) {
        HostSubmitCommand(command, made, 0, 0);
        HostRunCommands();
      }
      break;
    }
    case NodeKindLibraries:
    case NodeKindLibrary:
    case NodeKindCatalog: HostExplorerNewObject(control, node); break;
    default: w.newChooser(s.window, 3, nullptr, nullptr); break;
  }
  HostEndCommand();
}

// The text of a cell of a selected row.
struct Cell {
  // The text goes with its length and need not end in a zero, which is why formats take it through
  // ins::Text and not ins::CStr.
  int32_t length;
  const char* text;
};
// Host-folder rows make property-sheet commands of at most this many bytes.
constexpr int32_t kFolderCommandLimit = 292;

// A missing row, a cell beyond the row's count or a null text gives an empty string and not a null
// pointer, so callers can format the result without testing it.
Cell RowCell(const TextItem* row, int32_t cells, int32_t index) {
  if (row == nullptr || index >= cells) return {0, ""};
  return {static_cast<int32_t>(row[index].length), row[index].text ? row[index].text : ""};
}

// A quoted name for a command: the text between quotes, quotes inside doubled.
struct Quoted {
  // The quoted text lives inside the object, so an Insert made from it must be used before the
  // object goes out of scope.
  char text[600];
  int32_t length;
  Quoted(const char* s, int32_t n) : length(QuoteCommandText(s, n, '\'', text, sizeof text)) {}
  bool ok() const { return length >= 0; }
};

// SHOWPROPS: one property-sheet command per selected row, queued, not run.
Status ShowProperties(ControlHandle* control, NodeData* node, const Snapshot& s) {
  ControlAttribute rows = AttrQuery(attr::SelectedRows, AttrList);
  // Registered before the query, so that the failure return below also hands back whatever the
  // list gave out.
  HandedOut selected(s.list, &rows, 1);
  if (s.list == nullptr || ControlGetAttributes(s.list, &rows, 1) != 0 || rows.value <= 0 || rows.pointer == nullptr) {
    WindowMessage(s.window, msg::NothingSelected);
    return 0;
  }
  // The value holds an array of row pointers, and each row is in turn an array of cells.
  const auto* list = static_cast<TextItem* const*>(rows.pointer);
  // A row has the cells the list says, no more: a favourites row has two.
  const auto cells = static_cast<int32_t>(std::min<uint64_t>(rows.reserved1, INT32_MAX));
  // Without a node the kind is 0, and the host-folder branch can still be chosen through the
  // snapshot's kind.
  const uint32_t kind = node != nullptr ? node->kind : 0;
  for (int64_t r = 0; r < rows.value; ++r) {
    const Cell name = RowCell(list[r], cells, 0);
    char command[1100];
    // Stays -1 when quoting or formatting fails or a branch's conditions do not hold. Such a row
    // is then skipped at the submit test while the remaining rows go on.
    int32_t n = -1;
    int32_t limit = static_cast<int32_t>(sizeof command) - 1;
    // Formats at once and keeps nothing, so the inserts may point to names that live only in the
    // calling branch. The result length goes to n for the common test at the end of the loop.
    auto put = [&](std::initializer_list<Insert> inserts, const char* format) {
      n = HostFormatText(command, sizeof command, format, inserts.begin(), static_cast<int32_t>(inserts.size()));
    };
    if (kind == NodeKindLibraries) {
      // A library row named WORK gives ;DMPROPSHEET 'WORK' TYPE=LIBRARY; with the name taken from
      // cell 0.
      Quoted q(name.text, name.length);
      if (q.ok()) put({ins::Text(q.text, q.length)}, ";DMPROPSHEET %*s TYPE=LIBRARY;");
    } else if (kind == NodeKindLibrary && node->entry != nullptr) {
      // library.member.type is one token: quote it whole.
      const Cell type = RowCell(list[r], cells, 2);
      char dotted[400];
      // The temporary array lives until the end of the full expression, so its data() pointer is
      // valid throughout the call. Library SALES with a row JAN of type DATA gives SALES.JAN.DATA,
      // which is then quoted as a whole.
      const int32_t m = HostFormatText(dotted, sizeof dotted, "%s.%*s.%*s",
                                       std::array<Insert, 3>{ins::CStr(node->entry->name),
                                                             ins::Text(name.text, name.length),
                                                             ins::Text(type.text, type.length)}
                                           .data(),
                                       3);
      Quoted q(dotted, m);
      // The dotted name must be non-empty and shorter than its buffer; otherwise no command is
      // made for this row.
      if (m > 0 && m < static_cast<int32_t>(sizeof dotted) && q.ok())
        put({ins::Text(q.text, q.length)}, ";DMPROPSHEET %*s;");
    } else if (kind == NodeKindCatalog && node->entry != nullptr && node->entry->libref != nullptr) {
      const Cell type = RowCell(list[r], cells, 2);
      char dotted[400];
      // The libref is an 8-byte field and goes through ins::Field with its width, unlike the
      // catalog name from node->entry, which is read as a zero-terminated string.
      const int32_t m = HostFormatText(dotted, sizeof dotted, "%8b.%s.%*s.%*s",
                                       std::array<Insert, 4>{ins::Field(node->entry->libref, 8),
                                                             ins::CStr(node->entry->name),
                                                             ins::Text(name.text, name.length),
                                                             ins::Text(type.text, type.length)}
                                           .data(),
                                       4);
      Quoted q(dotted, m);
      if (m > 0 && m < static_cast<int32_t>(sizeof dotted) && q.ok())
        put({ins::Text(q.text, q.length)}, ";DMPROPSHEET %*s;");
    } else if (kind == NodeKindFilerefs) {
      Quoted q(name.text, name.length);
      if (q.ok()) put({ins::Text(q.text, q.length)}, ";DMPROPSHEET %*s TYPE=FILEREF;");
    } else if (s.kind == NodeKindHostFolder || kind == NodeKindHostFolder) {
      // Host-folder rows are addressed by the path in cell 3, not by the name in cell 0.
      const Cell path = RowCell(list[r], cells, 3);
      FormatDescriptor format{};
      char quoted[520];
      int32_t q = -1;
      // The quoting is left to the host's $QUOTE format. Its output can carry trailing blanks,
      // which are trimmed before the text enters the command.
      if (HostLookupFormat(Session(), "$QUOTE", 6, FormatKindFormat, 0, &format) == 0 &&
          HostApplyCharacterFormat(format.formatId, path.text, path.length, quoted, sizeof quoted, &q) == 0 && q > 0)
        put({ins::Text(quoted, TrimmedLength(quoted, q))}, ";DMPROPSHEET %*s;");
      limit = kFolderCommandLimit;
    } else {
      // The kind does not depend on the row, so this branch is taken on the first row or not at
      // all, and no command has been submitted when the message appears.
      selected.GiveBack();
      WindowMessage(s.window, msg::NoPropertySheet);
      return 0;
    }
    // A name that would not fit the command is refused, never cut.
    if (n > 0 && n <= limit) HostSubmitCommand(command, n, 0, 0);
  }
  // The cells point into memory the list handed out, so it goes back only after the last row has
  // been formatted and submitted.
  selected.GiveBack();
  ControlAttribute blank = AttrStr(attr::NodeListText3, " ", 1);
  ControlSetAttributes(control, &blank, 1);
  if (s.window != nullptr) s.window->state |= ExplorerFlagStatus;
  HostWindowUpdate(s.window);
  return 0;
}

void LogPasteBuffer(HostFrame* window) {
  ExplorerRecord* record = ReachExplorerRecord();
  // A missing record is treated like an empty buffer, and both get the same line in the log.
  const PasteBuffer* b = record != nullptr ? &record->pasteBuffer : nullptr;
  if (b == nullptr || b->count == 0 || b->items == nullptr) {
    LogLine("%3zNo selections in the explorer paste buffer.");
    return;
  }
  // Names are kept with their lengths and zero-filled past them: logged over their lengths.
  auto name = [](const char* text, int16_t length) { return ins::Text(text, std::clamp<int16_t>(length, 0, NameLength)); };
  // The buffer's kind applies to all its items: kind 2 logs libref, name and type, and kind 3 adds
  // the entry name before the type. For other kinds nothing is logged and the window is flagged to
  // beep.
  for (int32_t i = 0; i < b->count; ++i) {
    const LibraryItemRef& it = b->items[i];
    if (b->kind == 2) {
      LogLine("%8b.%*s.%8b", ins::Field(it.libref, 8), name(it.name, it.nameLength), ins::Field(it.type, 8));
    } else if (b->kind == 3) {
      LogLine("%8b.%*s.%*s.%8b", ins::Field(it.libref, 8), name(it.name, it.nameLength),
              name(it.entryName, it.entryLength), ins::Field(it.type, 8));
    } else if (window != nullptr) {
      window->state |= ExplorerFlagBeep;
    }
  }
}

// The menu items after SELECT_ALL, by the node's kind: -1 leaves an item, -2 is "by
// protection", -3 "by the entry's is-folder byte".
void MenuAfterSelectAll(ControlHandle* control, NodeData* node) {
  ControlAttribute a[] = {AttrQuery(attr::NodeListWindow, AttrPointer), AttrQuery(attr::NodeListView, AttrPointer)};
  if (ControlGetAttributes(control, a, 2) != 0 || node == nullptr) return;
  auto* window = static_cast<HostFrame*>(AttrValuePointer(a[0]));
  auto* list = static_cast<ControlHandle*>(AttrValuePointer(a[1]));
  ControlAttribute count = AttrQuery(attr::RowCount, AttrInteger);
  // An empty list has nothing that SELECT_ALL could have selected, so the menu stays as it is.
  if (list == nullptr || ControlGetAttributes(list, &count, 1) != 0 || count.value == 0) return;
  int32_t states[6];
  std::fill(std::begin(states), std::end(states), -1);
  const uint32_t k = node->kind;
  // p is 1 for an unprotected node and 0 for a protected one, and goes into the items that depend
  // on protection.
  const int32_t p = node->protection == 0 ? 1 : 0;
  if (k == 1) {
    const int32_t v[] = {0, 1, 1, 1, 0, 1};
    std::copy(std::begin(v), std::end(v), states);
  } else if (k == 2 || k == 3) {
    // For kind 2 or 3 with protection set, p is 0: the items at offsets 0, 1, 4 and 5 from
    // MenuItem2574 are set to 0 and those at offsets 2 and 3 are left alone.
    const int32_t v[] = {p, p, -1, -1, 0, p};
    std::copy(std::begin(v), std::end(v), states);
  } else if (k == 5) {
    const int32_t v[] = {0, -1, 1, 1, 0, 1};
    std::copy(std::begin(v), std::end(v), states);
  } else if (k == NodeKindHostFolder) {
    // For a host-folder node the entry pointer refers to a HostFolderEntry, so the cast holds only
    // after the kind test above.
    const auto* entry = reinterpret_cast<const HostFolderEntry*>(node->entry);
    // f is 1 only for an entry that exists and is not a folder; a missing entry gives 0.
    const int32_t f = entry != nullptr && entry->isFolder == 0 ? 1 : 0;
    states[0] = states[1] = f;
  } else if (k == NodeKindFavoriteFolder) {
    states[0] = states[1] = 0;
  } else if (k >= 18 && k <= 22) {
    states[4] = 0;
  }
  // The position in states is the offset from MenuItem2574, so the order of the values in the
  // tables above must match the numbering of the menu items.
  for (int32_t i = 0; i < 6; ++i)
    if (states[i] >= 0) YUGRITM(window, MenuItem2574 + i, states[i]);
}

void Refresh(ControlHandle* control, NodeData* node, const Snapshot& s) {
  // Clears the loaded mark before the control is told to refresh, so the mark is already down when
  // TreeRefresh runs.
  if (node != nullptr) node->loaded = 0;
  ControlAttribute a[] = {AttrQuery(attr::CurrentNode, AttrPointer)};
  HandedOut current(s.tree, a, 1);
  if (s.tree != nullptr && ControlGetAttributes(s.tree, a, 1) == 0) {
    void* item = AttrValuePointer(a[0]);
    // TreeChange is sent only for an existing item outside the two favourites kinds; the
    // TreeRefresh at the end goes out in every case.
    if (item != nullptr && s.kind != NodeKindFavoriteItem && s.kind != NodeKindFavoriteFolder) {
      ControlAttribute m = AttrPtr(0, item);
      // The item was queried as a plain pointer, but it is passed on as a node record, so the
      // value type is changed before the call.
      m.valueType = AttrNodeRecord;
      ControlMethods(s.tree, TreeChange, &m, 1);
    }
    current.GiveBack();
  }
  ControlMethods(control, TreeRefresh, nullptr, 0);
}

// Carries a node pointer in the integer value, where AttrValuePointer finds it again. A null item
// serves as an empty parent or as the slot in which a tree method leaves its answer.
ControlAttribute NodeEntryAttr(int16_t code, void* item) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(item)),
                          nullptr};
}

void Top(const Snapshot& s) {
  if (s.tree == nullptr) return;
  // With a null node in the first entry, TreeParentOrTop answers with a top item in the second;
  // UpLevel passes a real node to get its parent instead.
  ControlAttribute a[] = {NodeEntryAttr(0, nullptr), NodeEntryAttr(0, nullptr)};
  HandedOut found(s.tree, a, 2);
  ControlMethods(s.tree, TreeParentOrTop, a, 2);
  if (AttrValuePointer(a[1]) != nullptr) ControlMethods(s.tree, TreeSelect, &a[1], 1);
}

void UpLevel(const Snapshot& s) {
  if (s.tree == nullptr) return;
  ControlAttribute cur = AttrQuery(attr::CurrentNode, AttrNodeRecord);
  HandedOut current(s.tree, &cur, 1);
  if (ControlGetAttributes(s.tree, &cur, 1) != 0 || AttrValuePointer(cur) == nullptr) return;
  ControlAttribute a[] = {NodeEntryAttr(0, AttrValuePointer(cur)), NodeEntryAttr(attr::CurrentNode, nullptr)};
  HandedOut parent(s.tree, a, 2);
  ControlMethods(s.tree, TreeParentOrTop, a, 2);
  // The current node is needed only as input to the parent query, so it goes back here; the parent
  // stays held until it has been selected.
  current.GiveBack();
  // No parent means the current node is already at the top: the selection stays and the window is
  // flagged to beep.
  if (AttrValuePointer(a[1]) == nullptr) {
    if (s.window != nullptr) s.window->state |= ExplorerFlagBeep;
    HostWindowUpdate(s.window);
    return;
  }
  ControlMethods(s.tree, TreeSelect, &a[1], 1);
}

void FindOrExpand(Tokens& t, const Snapshot& s) {
  t.Next();
  // Shared ending for a missing argument and for a name that is not found: flag the beep and end
  // the command. The tree's selection is left unchanged.
  auto nothing = [&] {
    if (s.window != nullptr) s.window->state |= ExplorerFlagBeep;
    HostEndCommand();
  };
  if (t.End() || s.tree == nullptr) return nothing();
  auto* item = static_cast<NodeRecord*>(s.current);
  // The search below looks among the node's children, so a collapsed node is expanded first.
  if (item != nullptr && item->expanded == 0) {
    ControlAttribute e = NodeEntryAttr(0, item);
    ControlMethods(s.tree, TreeExpand, &e, 1);
  }
  // A folder's label in the tree has lost its name's outer blanks: each node is compared
  // by its class's own form of its name.
  OwnedCallback compare;
  // If the callback cannot be made, the handle is freed and the search goes ahead with a null
  // compare entry.
  if (!Workers().childNamed || MakeCallback(Workers().childNamed, compare.out(), Session()) != 0) compare.Free();
  // The entries go by position: the parent to search under, the wanted name, a zero, the compare
  // callback, and the slot for the found child, which is read back as a[4].
  ControlAttribute a[] = {NodeEntryAttr(0, item), AttrStr(0, t.at->text, t.at->length), AttrInt(0, 0),
                          ControlAttribute{0, 0, AttrCallback, 0, 0,
                                           static_cast<int64_t>(reinterpret_cast<intptr_t>(compare.get())), nullptr},
                          NodeEntryAttr(0, nullptr)};
  HandedOut found(s.tree, a, 5);
  ControlMethods(s.tree, TreeChildByName, a, 5);
  if (AttrValuePointer(a[4]) == nullptr) {
    found.GiveBack();
    // The token's text is still needed for the message, so the command is ended after it, in
    // nothing().
    WindowMessage(s.window, msg::NoChildNamed, ins::Text(t.at->text, t.at->length));
    return nothing();
  }
  ControlAttribute select = NodeEntryAttr(attr::CurrentNode, AttrValuePointer(a[4]));
  ControlMethods(s.tree, TreeSelect, &select, 1);
  // The found node goes back only after TreeSelect has used it.
  found.GiveBack();
  HostEndCommand();
}

void Select(const Snapshot& s) {
  int32_t column = 0;
  char pattern[PatternLimit + 1];
  ReadPatternWords(&column, pattern);
  // An empty pattern is refused with a message here and never reaches the worker.
  if (pattern[0] == '\0') {
    WindowMessage(s.window, msg::SelectNeedsPattern);
    return;
  }
  Workers().selectMatchingRows(s.window, s.list, pattern, column);
}

Status UnknownWord(const Tokens& t, const Snapshot& s) {
  // A quiet control reports the failure by status alone: no message appears and the command is not
  // ended here.
  if (s.quiet) return StatusFailed;
  char word[kValueLimit];
  // The word is cut to 255 characters so that the terminator fits, and a null token gives an empty
  // word.
  const int32_t n = t.at != nullptr ? std::clamp<int32_t>(t.at->length, 0, kValueLimit - 1) : 0;
  if (n > 0) std::memcpy(word, t.at->text, static_cast<size_t>(n));
  word[n] = '\0';
  if (t.at != nullptr && t.at->number == CommandMenuHelp) {
    WindowMessage(s.window, msg::NoHelpFor, ins::CStr(s.window != nullptr ? s.window->title : ""));
  } else {
    WindowMessage(s.window, msg::CommandNotValid, ins::CStr(word));
  }
  HostEndCommand();
  return StatusFailed;
}

Status ExplorerOptions(ControlHandle* control, NodeData* node, const Snapshot& s) {
  char style[32];
  // length goes in as the size of the buffer and comes back as the length of the value, which the
  // comparison with V9 then uses.
  int32_t type = 0, length = sizeof style;
  static const char kOptions[] = "CORE\\EXPLORER\\CONFIGURATION\\DMEXPOPTS";
  bool v9 = false;
  // The key lives only within this if statement. A missing key leaves v9 false, which leads to the
  // built-in options window below.
  if (OpenKey key; HostRegistryOpenKey(Session(), 0, kOptions, sizeof kOptions - 1, key.out()) == 0 && key) {
    v9 = HostRegistryQueryValue(Session(), key.get(), "Style", 5, &type, style, &length, 0, 0) == 0 &&
         EqualIgnoreCase(style, length, "V9", 2);
  }
  if (v9) {
    const char* command = ";DMEXPOPT;";
    if (node != nullptr) {
      // A host folder is recognised first, so its tab does not depend on node->object. For a
      // library or catalog, a missing object or a flag of 0 gives the plain command without a tab.
      if (node->kind == NodeKindHostFolder) command = ";DMEXPOPT TAB=2;";
      else if (node->object == nullptr || node->object->flag == 0) command = ";DMEXPOPT;";
      else if (node->kind == NodeKindLibrary) command = ";DMEXPOPT TAB=4;";
      else if (node->kind == NodeKindCatalog) command = ";DMEXPOPT TAB=3;";
    }
    Submit(command, true);
    return 0;
  }
  uint32_t changed = 0;
  if (Workers().optionsWindow(s.window, &changed) != 0) return 0;
  // The window closed normally but changed nothing, so a refresh is enough and the root is not
  // rebuilt.
  if (changed == 0) {
    ControlMethods(control, TreeRefresh, nullptr, 0);
    return 0;
  }
  if (s.tree == nullptr) return 0;
  // Rebuild the Explorer root: delete its top-level item, ask for a new one, select it.
  char label[256];
  const int32_t labelLength = MessageText(label, sizeof label, msg::ExplorerRootLabel);
  // Used once for the old root and once for the new one, because the first item is deleted in
  // between. Both searches go by the label text, and the answer is left in a[4].
  auto find = [&](ControlAttribute* a) {
    a[0] = NodeEntryAttr(0, nullptr);
    a[1] = AttrStr(0, label, labelLength);
    a[2] = AttrInt(0, 0);
    a[3] = ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr};
    a[4] = NodeEntryAttr(0, nullptr);
    ControlMethods(s.tree, TreeFind, a, 5);
  };
  ControlAttribute old[5];
  find(old);
  HandedOut oldFound(s.tree, old, 5);
  // Without an old root nothing is deleted and no new one is requested.
  if (AttrValuePointer(old[4]) == nullptr) return 0;
  ControlAttribute del = NodeEntryAttr(0, AttrValuePointer(old[4]));
  ControlMethods(s.tree, TreeDelete, &del, 1);
  ControlAttribute root = NodeEntryAttr(0, nullptr);
  HandedOut made(control, &root, 1);
  ControlMethods(control, NodeRootExplorer, &root, 1);
  made.GiveBack();
  oldFound.GiveBack();
  // A second set of entries is used because the first is tied to its own HandedOut object.
  ControlAttribute fresh[5];
  find(fresh);
  HandedOut freshFound(s.tree, fresh, 5);
  if (AttrValuePointer(fresh[4]) != nullptr) {
    ControlAttribute select = NodeEntryAttr(attr::CurrentNode, AttrValuePointer(fresh[4]));
    ControlMethods(s.tree, TreeSelect, &select, 1);
  }
  return 0;
}

// Any failure on the way, such as a missing key or value, counts as not installed, and NEWFILEREF
// then uses its worker instead of submitting DMFILEASS.
bool FileAssignInstalled() {
  static const char kKey[] = "CORE\\EXPLORER\\CONFIGURATION\\DMFILEASSIGN";
  OpenKey key;
  if (HostRegistryOpenKey(Session(), 0, kKey, sizeof kKey - 1, key.out()) != 0 || !key) return false;
  char value[16];
  int32_t type = 0, length = sizeof value;
  return HostRegistryQueryValue(Session(), key.get(), "Installed", 9, &type, value, &length, 0, 0) == 0 &&
         EqualIgnoreCase(value, length, "TRUE", 4);
}

}  // namespace

// Matches the first word against the tests in sequence, and the first hit decides. As most tests
// are prefixes, a longer word must be tested before a shorter one it begins with. A null node is
// allowed: some branches then do nothing, while others pass it on.
Status ExplorerCommand(ControlHandle* control, NodeData* node) {
  ExplorerRecord* record = ReachExplorerRecord();
  Tokens t{HostCurrentCommandToken()};
  const Snapshot s = ReadSnapshot(control);
  // Without its window the processor has nowhere to act or to report.
  if (s.window == nullptr) return StatusFailed;
  if (host::LoadSibling<host::sib::module::ZOLFM>() == 0 && ZOLFMHandleCommand(s.window) == 0) return 0;
  // From here on these kinds count as having no node, so DELETE and RENAME do nothing for them.
  // NewObject, Refresh and ShowProperties can still see the kind in the snapshot.
  if (s.kind >= 9 && s.kind <= 13) node = nullptr;
  if (t.at == nullptr) return StatusFailed;
  const ExplorerWorkers& w = Workers();

  if (t.Prefix("EXPDEBUG", 8)) {
    const int32_t on = OnOffArgument(t);
    if (record != nullptr) {
      record->explorerDebug = on < 0 ? (record->explorerDebug == 0 ? 1 : 0) : static_cast<uint32_t>(on);
      LogLine("%2zEXPLORER DEBUG INFORMATION IS %s.", ins::CStr(record->explorerDebug ? "ON" : "OFF"));
    }
    return 0;
  }
  if (t.Prefix("DETAILS", 6)) {
    const int32_t on = OnOffArgument(t);
    // View 2 is the details view: without an argument 2 turns to 3 and every other view to 2,
    // while ON forces 2 and OFF forces 3.
    const int64_t view = on < 0 ? (s.view == 2 ? 3 : 2) : (on ? 2 : 3);
    SetView(control, view);
    SetViewChecks(s.window, view);
    return 0;
  }
  if (t.Exact("TREE") || t.Exact("CHILD")) {
    const bool tree = t.Exact("TREE");
    const int32_t on = OnOffArgument(t);
    const bool shown = tree ? s.treeShown : s.childShown;
    // The opposite of the snapshot's state is written only when no argument was given; an explicit
    // ON or OFF is written even if it changes nothing.
    SetShort(control, tree ? attr::NodeListTreeShown : attr::NodeListChildShown, on < 0 ? !shown : on);
    return 0;
  }
  if (t.Exact("DMCUSTLSV")) {
    MessageBoxCatalog(s.window, msg::ExplorerSet, msg::CustomViewsUnavailable.number, 1, msg::ExplorerBoxTitle.number,
                      BoxIconStop);
    return 0;
  }
  if (t.Prefix("LARGEVIEW", 9) || t.Prefix("SMALLVIEW", 9)) {
    const int64_t view = t.Prefix("LARGEVIEW", 9) ? 1 : 0;
    SetView(control, view);
    SetViewChecks(s.window, view);
    return 0;
  }
  if (t.Prefix("ICONTOGGLE", 10)) {
    // Views 0 and 1, set by SMALLVIEW and LARGEVIEW, both go to 3, and any other view goes to 1. A
    // small view is therefore not restored by toggling twice: 0 becomes 3, then 1.
    const int64_t view = s.view == 0 || s.view == 1 ? 3 : 1;
    SetView(control, view);
    ControlMethods(control, TreeRefresh, nullptr, 0);
    SetViewChecks(s.window, view);
    return 0;
  }
  if (t.Prefix("DELETE", 6)) {
    if (node != nullptr) {
      w.deleteSelections(control, node, nullptr);
      HostEndCommand();
    }
    return 0;
  }
  if (t.Prefix("NEWOBJ", 6)) {
    NewObject(control, node, s);
    return 0;
  }
  if (t.Prefix("NEWCAT", 6)) {
    t.Next();
    if (t.End()) {
      if (node != nullptr) {
        // Without a libref the node supplies one: WORK, padded to 8 characters, at the list of
        // libraries, or the object's own libref in a library or catalog. Other nodes open no
        // prompt.
        if (node->kind == NodeKindLibraries) w.promptName(s.window, "WORK    ");
        else if ((node->kind == NodeKindLibrary || node->kind == NodeKindCatalog) && node->object != nullptr)
          w.promptName(s.window, node->object->libref);
        HostEndCommand();
      }
      return 0;
    }
    char libref[LibrefLength];
    // The name is copied before HostEndCommand, since the token belongs to the command. It is cut
    // or padded to the libref length, upcased, and then lowered after its first character, so
    // sasuser becomes Sasuser.
    CopyBlankPadded(t.at->text, std::min(t.at->length, LibrefLength), libref, LibrefLength);
    UpcaseName8(libref);
    HostLowerCaseTail(libref, LibrefLength);
    HostEndCommand();
    w.promptName(s.window, libref);
    return 0;
  }
  if (t.Prefix("NEWFAVOR", 8)) {
    t.Next();
    // The last argument is 1 only when the word EXPMSG follows.
    w.newFavoriteFolder(control, node, !t.End() && t.Prefix("EXPMSG", 6) ? 1 : 0);
    return 0;
  }
  if (t.Prefix("NEWFOLDER", 8)) return NewItem(t, s.window, 0);
  if (t.Prefix("NEWCOMMAND", 8)) return NewItem(t, s.window, 1);
  if (t.Prefix("NEWPOINTER", 8)) return NewItem(t, s.window, 2);
  if (t.Prefix("NEWFILEREF", 6)) {
    if (FileAssignInstalled()) Submit(";DMFILEASS;", true);
    else w.newFileref(control, node);
    return 0;
  }
  if (t.Prefix("NEWLIB", 6)) {
    char work[8] = {};
    w.submitLibAssign(s.window, work);
    HostEndCommand();
    return 0;
  }
  if (t.Prefix("RENAME", 6)) {
    if (node != nullptr) {
      w.renameSelection(control, node, nullptr);
      HostEndCommand();
    }
    return 0;
  }
  if (t.Prefix("TOP", 3)) {
    Top(s);
    return 0;
  }
  if (t.Prefix("UPLEVEL", 7)) {
    UpLevel(s);
    return 0;
  }
  if (t.Prefix("EXPOPTIONS", 6)) return ExplorerOptions(control, node, s);
  if (t.Prefix("PROP", 4) || t.Prefix("NOSUP", 5)) {
    MessageBoxText(s.window, "Not implemented yet.", BoxIconExclamation, nullptr);
    return 0;
  }
  // Has to stand before the test for SELECT, whose six characters also match SELECT_ALL.
  if (t.Prefix("SELECT_ALL", 10)) {
    if (s.list != nullptr) ControlMethods(s.list, ListSelectAll, nullptr, 0);
    MenuAfterSelectAll(control, node);
    HostEndCommand();
    return 0;
  }
  if (t.Prefix("DESELECT_ALL", 12)) {
    if (s.list != nullptr) ControlMethods(s.list, ListClearSelection, nullptr, 0);
    HostExplorerDeselectAll(control, node);
    return 0;
  }
  if (t.Prefix("PASTESELS", 6)) {
    w.pasteSelections(s.window, control, s.tree, s.list, node);
    return 0;
  }
  if (t.Prefix("DUMPSELS", 4)) {
    LogPasteBuffer(s.window);
    return 0;
  }
  if (t.Prefix("COPYSELS", 8)) {
    w.copySelections(s.window, control, s.tree, s.list, node);
    return 0;
  }
  if (t.Prefix("DMCOPYLSV", 9)) {
    // The notice appears only when the worker returns 0; another result passes without a message
    // here.
    if (w.copySelectionTable(s.list) == 0) WindowNotice(s.window, msg::ListCopied);
    return 0;
  }
  if (t.Prefix("DUPSELS", 4)) {
    w.duplicateSelections(s.window, control, s.tree, s.list, node);
    return 0;
  }
  if (t.Prefix("SHOWPROPS", 9)) return ShowProperties(control, node, s);
  if (t.Prefix("REFRESH", 7)) {
    Refresh(control, node, s);
    return 0;
  }
  if (t.Prefix("CLASSBROWSE", 6)) {
    Submit(";XWA C=ZOLHELP.XWTOOLS.BROWSER.FRAME MSG=NO;", true);
    return 0;
  }
  // Unlike the neighbouring commands, this one passes the worker's status to the caller.
  if (t.Prefix("OPENITEM", 8)) return w.openMatchingItems(s.window, control, s.tree, s.list, node);
  if (t.Prefix("SELECT", 6)) {
    Select(s);
    return 0;
  }
  if (t.Prefix("GETICONTEST", 10)) {
    t.Next();
    int32_t used = 0, value = 0;
    // Without an argument the value stays 0. The token is read before the command is ended.
    if (!t.End()) HostTextToInteger(t.at->text, std::min(t.at->length, kValueLimit), 0, &used, &value);
    HostEndCommand();
    LogLine("ICON (%d) WAS SELECTED.", ins::Int(w.iconSelector(s.window, value)));
    return 0;
  }
  if (t.Prefix("FIND", 4) || t.Prefix("EXPAND", 6)) {
    FindOrExpand(t, s);
    return 0;
  }
  return UnknownWord(t, s);
}

}  // namespace zolzu2
