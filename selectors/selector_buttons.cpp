// The selector dialog's buttons: the tool buttons act on the main list; OK, Advanced...
// and the list's requests build the result table from the selection or the typed name
// and, but for Advanced..., report it to the selector's owner.  Everything read from a
// child is given back to it on every path.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "host/selector_numbers.h"
#include "module/host_calls.h"
#include "module/member_requests.h"
#include "module/modal_frame.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

namespace {

constexpr char kAllAvailable[] = "All available";
constexpr int32_t kNotifyOk = 1, kNotifyCancel = 2, kAdvancedValue = 8;
constexpr int32_t kEventRequest = 1, kEventActivated = 9;
constexpr int32_t kQuestionStyle = 68;  // a question with Yes and No
constexpr int32_t kTypeWidth = 8;

HostFrame* WindowOf(const SelectorControlRecord& r) { return r.parent != nullptr ? r.parent->frame : nullptr; }
MemoryPool* PoolOf(const SelectorDialogRecord& d) { return d.poolOwner->pool; }

bool Contains(const char* text, int32_t length, std::string_view what) {
  return std::string_view(text, static_cast<size_t>(length)).find(what) != std::string_view::npos;
}

// The "too many" box: its first line, then the count's line or that none is allowed.
void TooMany(const SelectorDialogRecord& d, msg::MessageId second_) {
  char first[SelectorLabelMax], second[SelectorLabelMax], title[SelectorLabelMax];
  MessageLine lines[] = {
      {static_cast<uint32_t>(MessageText(first, sizeof first, msg::SelectorTooMany)), 0, first},
      {static_cast<uint32_t>(MessageText(second, sizeof second, second_, ins::Int(d.control->count))), 0,
       second}};
  MessageLineList list{2, 0, lines};
  const int32_t titleLength = MessageText(title, sizeof title, msg::SelectorProblemTitle);
  HostMessageBox(WindowOf(*d.control), &list, title, titleLength, BoxIconStop);
}

// The result table made of rows of `cells` cells, each filled by `fill(row, cell)`.  A
// row is one block: its cells, then their texts.  False when a block cannot be had (the
// rows made so far are freed).
template <class Fill>
bool MakeRows(SelectorDialogRecord& d, int32_t rows, int32_t cells, Fill fill) {
  MemoryPool* pool = PoolOf(d);
  d.resultRows = static_cast<SelectorCell**>(AllocatorAlloc(pool, rows * int64_t{sizeof(SelectorCell*)}, PoolFlagsRecord));
  if (d.resultRows == nullptr) return false;
  d.resultCells = cells;
  const int64_t head = cells * int64_t{sizeof(SelectorCell)};
  for (int32_t i = 0; i < rows; ++i) {
    int64_t bytes = head;
    for (int32_t k = 0; k < cells; ++k) bytes += fill(i, k).length;
    auto* row = static_cast<SelectorCell*>(AllocatorAlloc(pool, bytes, PoolFlagsRecord));
    if (row == nullptr) {
      SelectorFreeResultRows(&d);
      return false;
    }
    d.resultRows[i] = row;
    d.resultRowCount = i + 1;
    char* text = reinterpret_cast<char*>(row) + head;
    for (int32_t k = 0; k < cells; ++k) {
      const TextItem t = fill(i, k);
      row[k] = SelectorCell{t.length, 0, t.length > 0 ? text : nullptr};
      if (t.length > 0) std::memcpy(text, t.text, t.length);
      text += t.length;
    }
  }
  return true;
}

// A text of the replace question: its first character as it is, the rest lower-cased;
// or all as it is (`asIs`).
int32_t Shown(const char* text, int32_t length, char* out, int32_t capacity, bool asIs = false) {
  const int32_t n = std::clamp(length, 0, capacity);
  if (n == 0) return 0;
  std::memcpy(out, text, static_cast<size_t>(n));
  if (asIs) return n;
  if (static_cast<uint8_t>(out[0]) < 0x80) HostLowerCaseTail(out, n);
  else HostLowerCase(out, n);
  return n;
}

class Action {
 public:
  Action(SelectorDialogRecord& d, ControlHandle* control, ControlAttribute* list, int32_t count)
      : d_(d), r_(*d.control), control_(control), list_(list), count_(count) {}

  Status Run(uint32_t kind) {
    inner_ = SelectorChildOf(d_.mainList, attr::BrowseInnerList);
    if (inner_ == nullptr) return StatusFailed;
    ControlHandle* c = control_;
    if (c == d_.ok) return Result(SelectorAcceptEvent, kNotifyOk);
    if (c == d_.cancel) {
      SelectorFreeResultRows(&d_);
      return Notify(SelectorAcceptEvent, kNotifyCancel);
    }
    if (c == r_.handle && c != nullptr)
      return Result(kEventRequest, list_ != nullptr && count_ > 0 ? static_cast<int32_t>(list_[0].value) : 0);
    if (c == d_.advanced) return Result(kind, 0);
    if (c == d_.goUp || c == d_.goUpText) return GoUp();
    if (c == d_.createLibrary || c == d_.createLibraryText) {
      char blank[LibrefLength + 1] = "        ";
      SubmitLibAssign(r_.parent, blank);
      ControlMethods(inner_, BrowseRefresh, nullptr, 0);
      return 0;
    }
    if (c == d_.createCatalog || c == d_.createCatalogText) return CreateCatalogPrompt();
    if (c == d_.toggleDetails || c == d_.toggleDetailsText) {
      const int32_t view = SelectorIntOf(d_.mainList, attr::ViewMode);
      SelectorSetOne(d_.mainList, AttrInt(attr::ViewMode, view == 2 ? 3 : view == 3 ? 2 : 1));
      return 0;
    }
    if (c == d_.browse && c != nullptr) {
      static constexpr char kCommand[] = ";EXPLORER NEW;";
      HostSubmitCommand(kCommand, sizeof kCommand - 1, 0, 0);
      HostRunCommands();
    }
    return 0;
  }

 private:
  Status GoUp() {
    ControlHandle* tree = SelectorChildOf(d_.mainList, attr::BrowsePlaces);
    void* place = tree != nullptr ? static_cast<void*>(SelectorChildOf(tree, attr::BrowsePlace)) : nullptr;
    if (place == nullptr) return 0;
    ControlAttribute parent[] = {AttrPtr(attr::BrowsePlace, place), AttrQuery(attr::ByPosition, AttrPointer)};
    ControlMethods(tree, BrowseParentPlace, parent, 2);
    if (AttrValuePointer(parent[1]) == nullptr) {
      // At the top: the owner's loop is told there is nothing more to go up to.
      if (HostFrame* frame = WindowOf(r_)) {
        frame->state |= FrameStateEvent;
        HostWindowUpdate(frame);
      }
      return 0;
    }
    ControlAttribute current = AttrPtr(attr::BrowsePlace, AttrValuePointer(parent[1]));
    ControlMethods(tree, BrowseMakeCurrent, &current, 1);
    SelectorSetText(d_.nameField, "", 0);
    SelectorGrey(d_.ok, true);
    return 0;
  }

  Status CreateCatalogPrompt() {
    BrowsePlaceInfo place{};
    if (!SelectorCurrentPlace(d_, &place)) return 0;
    // A place without a libref has no library to make the catalog in: WORK's, as at the top.
    return PromptNameDialog(WindowOf(r_), place.root != 0 || place.libref[0] == '\0' ? "WORK    " : place.libref);
  }

  // The result table, then the report (or the Advanced action).
  Status Result(uint32_t kind, int32_t value) {
    kind_ = kind;
    value_ = value;
    SelectorFreeResultRows(&d_);
    ControlHandle* tree = SelectorChildOf(d_.mainList, attr::BrowsePlaces);
    if (tree == nullptr) return 0;
    // The selector's current library (and catalog) are those of the place shown.
    if (void* shown = SelectorChildOf(tree, attr::BrowsePlace)) {
      ControlAttribute describe[] = {AttrPtr(attr::BrowsePlace, shown), AttrQuery(attr::ByPosition, AttrPointer)};
      if (ControlMethods(d_.mainList, BrowseDescribePlace, describe, 2) == 0 && AttrValuePointer(describe[1]) != nullptr) {
        const auto& place = *static_cast<const BrowsePlaceInfo*>(AttrValuePointer(describe[1]));
        std::memcpy(r_.currentLibrary.text, place.libref, LibrefLength);
        if (d_.kind == DialogEntry) {
          r_.currentCatalog.length = static_cast<int16_t>(std::min<int32_t>(place.catalogLength, NameLength));
          std::memcpy(r_.currentCatalog.text, place.catalog, sizeof r_.currentCatalog.text);
        }
      }
    }
    const int32_t selected = SelectorIntOf(inner_, attr::SelectionCount);
    ChildText type(d_.typeList);
    const bool all = Contains(type.data(), type.size(), kAllAvailable);
    if ((type.size() > 0 && !all) || (all && selected == 0)) return TypedName(type);
    return Selection();
  }

  Status Selection() {
    SelectedRowCells rows(inner_);
    if (rows.count() == 0) return Finish();
    if (rows.count() > r_.count) {
      TooMany(d_, msg::SelectorTooManyCount);
      return 0;
    }
    if (!MakeRows(d_, rows.count(), std::max(rows.cells(), 1), [&rows](int32_t i, int32_t k) { return rows.cell(i, k); }))
      return StatusFailed;
    return Finish();
  }

  Status TypedName(const ChildText& typeText) {
    char typed[EntryItemTextMax + 1];
    int32_t typedLength = 0;
    {
      ChildText name(d_.nameField);
      if (name.size() == 0) return Selection();
      typedLength = std::min<int32_t>(name.size(), EntryItemTextMax);
      std::memcpy(typed, name.data(), static_cast<size_t>(typedLength));
    }
    const int32_t selected = SelectorIntOf(inner_, attr::SelectionCount);
    if (selected > r_.count) {
      TooMany(d_, msg::SelectorTooManyCount);
      return 0;
    }
    if (r_.count == 0) {
      TooMany(d_, msg::SelectorNoneAllowed);
      return 0;
    }
    SplitPart parts[3]{};
    int32_t levels = 0;
    if (list_ == nullptr || count_ == 0) {
      levels = SelectorResolveName(&d_, typed, typedLength, 1, &parts[0], &parts[1], &parts[2]);
    } else {
      uint32_t quotedLength = 0;
      char quoted[EntryItemTextMax + 32];
      if (typedLength + 31 > static_cast<int32_t>(sizeof quoted) ||
          (QuoteNameLiteral(typed, typedLength, quoted, typedLength + 31, &quotedLength, 1) == 0 && quotedLength == 0))
        return StatusFailed;
      parts[0].length = static_cast<int32_t>(std::min<uint32_t>(quotedLength, sizeof parts[0].text - 1));
      std::memcpy(parts[0].text, quoted, static_cast<size_t>(parts[0].length));
      levels = 1;
      if (list_[0].code != 1000) d_.accepted = 1;
    }
    if (levels <= 0) return 0;

    // The type: none for libraries and files; else the one in the choice's parentheses,
    // or with "All available types" the first selected row's.
    char type[kTypeWidth];
    int32_t typeLength = 0;
    if (d_.kind != DialogLibrary && d_.kind != DialogFile) {
      if (!TypeOf(typeText, type)) return typeBad_ ? StatusFailed : 0;
      typeLength = kTypeWidth;
    }

    // The name's levels: the library and catalog it resolved to become the selector's.
    const SplitPart& name = parts[levels - 1];
    char library[LibrefLength];
    int32_t libraryLength = TrimmedLength(r_.currentLibrary.text, LibrefLength);
    std::memcpy(library, r_.currentLibrary.text, LibrefLength);
    // A typed libref becomes the current library in capitals, as the list names its
    // libraries, whatever case it was typed in.
    if (levels >= 2) {
      libraryLength = TrimmedLength(parts[0].text, std::min(parts[0].length, LibrefLength));
      std::memcpy(library, parts[0].text, static_cast<size_t>(libraryLength));
      for (int32_t i = 0; i < LibrefLength; ++i)
        r_.currentLibrary.text[i] = i < libraryLength ? static_cast<char>(Context()->upcaseTable[static_cast<uint8_t>(library[i])]) : ' ';
    }
    if (levels == 3) {
      r_.currentCatalog.length = static_cast<int16_t>(std::min<int32_t>(parts[1].length, NameLength));
      std::memcpy(r_.currentCatalog.text, parts[1].text, static_cast<size_t>(r_.currentCatalog.length));
    }

    if (d_.accepted != 0 && SaveMode(r_) && control_ != d_.advanced && !MayReplace(library, libraryLength, name))
      return 0;
    const TextItem cells[] = {{static_cast<uint32_t>(name.length), 0, name.text},
                              {0, 0, nullptr},
                              {static_cast<uint32_t>(typeLength), 0, type},
                              {0, 0, nullptr}};
    if (!MakeRows(d_, 1, 4, [&cells](int32_t, int32_t k) { return cells[k]; })) return StatusFailed;
    return Finish();
  }

  // The type of a typed name; false to stop (typeBad_ set when that is a failure).
  bool TypeOf(const ChildText& typeText, char* type) {
    std::memset(type, ' ', kTypeWidth);
    const char* text = typeText.data();
    int32_t length = typeText.size();
    char item[SelectorLabelMax];
    if (FixedSizeDisplay()) {
      // On the fixed-size display the choice's text is its item at the current index.
      const int32_t at = SelectorIntOf(d_.typeList, attr::Selected);
      length = 0;
      if (at >= 1 && at <= d_.typeItemCount) {
        length = std::min<int32_t>(static_cast<int32_t>(d_.typeItems[at - 1].length), sizeof item);
        std::memcpy(item, d_.typeItems[at - 1].text, static_cast<size_t>(length));
      }
      text = item;
    }
    const std::string_view shown(text, static_cast<size_t>(length));
    if (const size_t open = shown.find('('); open != std::string_view::npos) {
      const size_t close = shown.find(')', open + 1);
      const std::string_view inside = shown.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
      std::memcpy(type, inside.data(), std::min<size_t>(inside.size(), kTypeWidth));
      return true;
    }
    char all[200];
    const int32_t allLength = MessageText(all, sizeof all, msg::SelectorAllTypes);
    if (!EqualIgnoreCase(text, length, all, allLength)) return false;
    SelectedRowCells rows(inner_);
    const TextItem cell = rows.count() > 0 ? rows.cell(0, 2) : TextItem{0, 0, nullptr};
    if (cell.text == nullptr || cell.length == 0) {
      typeBad_ = true;
      return false;
    }
    std::memcpy(type, cell.text, std::min<size_t>(cell.length, kTypeWidth));
    return true;
  }

  // A Save over an existing item: never into a read-only library; else the user's Yes.
  bool MayReplace(const char* library, int32_t libraryLength, const SplitPart& name) {
    HostFrame* window = WindowOf(r_);
    LibraryInfo info{};
    std::memcpy(info.libref, r_.currentLibrary.text, LibrefLength);
    // A host file is in no library: there is no library to ask whether it is read-only.
    if (d_.kind != DialogFile && HostLibraryCheck(Session(), &info) == 0 && (info.flags & LibraryReadOnly) != 0) {
      MessageBoxCatalog(window, msg::SelectorLibraryReadOnly.set, msg::SelectorLibraryReadOnly.number, 1,
                        msg::SelectorLibraryReadOnlyTitle.number, BoxIconStop);
      return false;
    }
    char lib[LibrefLength + 1], cat[NameLength + 1], item[sizeof name.text];
    int32_t libLength = 0, catLength = 0;
    if (d_.kind == DialogMember || d_.kind == DialogEntry) {
      libLength = Shown(library, libraryLength, lib, LibrefLength);
      if (libLength > 0) lib[libLength++] = '.';
    }
    // Where the library keeps the case of member names, a re-cased name would be another
    // member's: the member or catalog is named as it is.
    const bool keeps = d_.kind != DialogFile && KeepsNameCase(r_.currentLibrary.text);
    if (d_.kind == DialogEntry) {
      catLength = Shown(r_.currentCatalog.text, r_.currentCatalog.length, cat, NameLength, keeps);
      if (catLength > 0) cat[catLength++] = '.';
    }
    const int32_t itemLength = Shown(name.text, name.length, item, sizeof item, keeps && d_.kind == DialogMember);
    char question[256], title[SelectorLabelMax + 1];
    const Insert inserts[] = {ins::Text(lib, libLength), ins::Text(cat, catLength), ins::Text(item, itemLength)};
    const int32_t n = std::clamp(HostFormatMessage(Session(), question, sizeof question - 1, msg::SelectorReplaceQuestion.set,
                                                   msg::SelectorReplaceQuestion.number, inserts, 3),
                                 0, static_cast<int32_t>(sizeof question) - 1);
    question[n] = '\0';
    int32_t titleLength = MessageText(title, SelectorLabelMax, msg::SelectorReplaceTitle);
    if (titleLength == 0) titleLength = static_cast<int32_t>(std::strlen(std::strcpy(title, "Confirm Replace")));
    title[titleLength] = '\0';
    return MessageBoxText(window, question, kQuestionStyle, title) != AnswerNo;
  }

  Status Finish() {
    // A new entry's description goes with the result.
    if (d_.kind == DialogEntry && r_.descriptionOption != 0 && SaveMode(r_) && d_.resultRowCount == 1 &&
        kind_ == SelectorAcceptEvent) {
      ChildText name(d_.nameField);
      if (name.size() > 0) {
        ChildText description(d_.descriptionField);
        r_.descriptionLength = static_cast<int16_t>(std::min<int32_t>(description.size(), SelectorDescriptionMax));
        std::memcpy(r_.description, description.data(), static_cast<size_t>(r_.descriptionLength));
      }
    }
    if (control_ == d_.advanced && control_ != nullptr) return Advanced();
    return Notify(kind_, value_);
  }

  Status Notify(uint32_t kind, int32_t value) {
    if (d_.notificationCallback == nullptr) return 0;
    ControlEvent event{kind, 0, d_.notificationData, 0};
    ControlAttribute told = AttrInt(attr::ByPosition, value);
    InvokeCallback<ControlEventCallback>(d_.notificationCallback, r_.handle, &event, &told, 1);
    return 0;
  }

  Status Advanced() {
    if (r_.ownerHook == nullptr) return 0;
    ControlEvent event{kEventRequest, 0, r_.ownerData, 0};
    ControlAttribute told = AttrInt(attr::ByPosition, kAdvancedValue);
    InvokeCallback<ControlEventCallback>(static_cast<CallbackHandle>(r_.ownerHook), r_.handle, &event, &told, 1);
    return 0;
  }

  SelectorDialogRecord& d_;
  SelectorControlRecord& r_;
  ControlHandle* control_;
  ControlAttribute* list_;
  int32_t count_;
  ControlHandle* inner_ = nullptr;
  uint32_t kind_ = 0;
  int32_t value_ = 0;
  bool typeBad_ = false;
};

}  // namespace

Status SelectorButtonAction(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count) {
  if (event == nullptr || event->data == nullptr) return 0;
  if (event->kind != kEventRequest && event->kind != kEventActivated && event->kind != SelectorAcceptEvent) return 0;
  auto& d = *static_cast<SelectorDialogRecord*>(event->data);
  if (d.control == nullptr) return 0;
  return Action(d, control, list, count).Run(event->kind);
}

}  // namespace zolzu2
