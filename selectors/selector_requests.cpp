// The selector windows that other modules call with a request block: the block becomes
// the selector's creation attributes, the window runs, and an accepted choice is written
// back in the caller's own fixed-width form.  A result that does not fit its field is
// refused whole (StatusFieldOverflow), never cut, and the caller's fields stay as they
// were; what the window made for the selector goes back on every path.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/selector_numbers.h"
#include "host/selectors.h"
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/member_requests.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "selectors/selector_record.h"
#include "selectors/selector_window.h"

namespace zolzu2 {

namespace {

// Each entry point turns its request block into a WindowAttributes, stops if memory ran out while
// filling it, and passes the list with a button callback to SelectorWindowRun. The lambda given
// along with it receives the selector's handle: it reads the choice through an Answers object,
// checks lengths, and writes fields taken from the same pool as the attributes. Attributes mostly
// point at the caller's own texts, so the request and the WindowAttributes must both last until
// the run returns. The library and file windows share one body; the member, entry and combined
// windows each have their own.
constexpr int32_t kSet = msg::SelectorSet;
constexpr int32_t kLibraryTitle = msg::SelectorLibraryTitle.number, kFileTitle = msg::SelectorFileTitle.number,
                  kOtherTitle = msg::SelectorDefaultTitle.number;
constexpr int32_t kLibraryHeadingOne = msg::SelectorLibraryHeading.number,
                  kLibraryHeadingMany = msg::SelectorLibrariesHeading.number,
                  kFileHeadingOne = msg::SelectorFileTitle.number, kFileHeadingMany = msg::SelectorFilesHeading.number;
constexpr int32_t kItemHeading = msg::SelectorItemHeading.number;
constexpr uint32_t kLibraryIcon = 100, kFileIcon = 448;
constexpr int32_t kHeadingSize = 256;

using Text = std::string_view;

// The result is a view, not a copy, so it lasts no longer than the item's storage. A null text
// gives an empty view whatever length the item states.
Text TextOf(const TextItem& item) {
  return item.text != nullptr ? Text(item.text, item.length) : Text();
}
Text Trimmed(const char* text, int64_t length) { return Text(text, static_cast<size_t>(TrimmedLength(text, length))); }
// Looks at the first byte alone: a field holding " ABC" counts as blank here, although FieldLength
// would take its whole width.
bool Blank(const char* text) { return text == nullptr || text[0] == '\0' || text[0] == ' '; }

// The length of a fixed-width text: up to its first blank or NUL, the whole width when
// it has none or begins with one (an initial entry too, as the catalog text: a name that
// begins with a blank is looked for, not taken as empty).
int32_t FieldLength(const char* text, int32_t width) {
  // With a width of 4, "AB  " gives 2, "ABCD" gives 4, and " ABC" gives 4 because the stop at i ==
  // 0 answers the whole width.
  for (int32_t i = 0; i < width; ++i)
    if (text[i] == ' ' || text[i] == '\0') return i == 0 ? width : i;
  return width;
}

// What a window hands its selector: the attributes and the value lists they point at,
// made in the pool of the request's owner and given back when the window closes.
class WindowAttributes {
 public:
  // The request's own pool owner comes first, then the owner of the parent frame, then the
  // session's pool. The choice is later written from this same pool, so this also decides where
  // the caller's result blocks live.
  explicit WindowAttributes(HostOwner* poolOwner, HostFrame* parent) {
    HostOwner* owner = poolOwner != nullptr ? poolOwner : parent != nullptr ? parent->owner : nullptr;
    pool_ = owner != nullptr ? owner->pool : SessionPool();
  }
  // Frees the item arrays, copies and default headings that the attributes point at, so this
  // object must outlive the window's run. Result fields are not in blocks_ and stay with the
  // caller.
  ~WindowAttributes() {
    for (void* block : blocks_) PoolFree(pool_, block);
  }
  // A copy would hold the same blocks and free them a second time.
  WindowAttributes(const WindowAttributes&) = delete;
  WindowAttributes& operator=(const WindowAttributes&) = delete;

  MemoryPool* pool() const { return pool_; }
  // Stays true after the first block that could not be had. The adding methods then leave their
  // attribute out without a word, which is why each window asks this once, after its last
  // attribute and before running.
  bool failed() const { return failed_; }
  // Take the pointer after the last attribute has been added: a further push_back may move the
  // array.
  ControlAttribute* data() { return list_.data(); }
  int32_t size() const { return static_cast<int32_t>(list_.size()); }

  void Add(ControlAttribute a) { list_.push_back(a); }
  // A list of `count` fixed-width texts (its sign kept for the selector), each as long as
  // `lengthOf` says.
  template <class LengthOf>
  void List(int16_t code, const char* texts, int32_t count, int32_t width, LengthOf lengthOf) {
    // The sign is dropped for the loop but kept in the attribute: a count of -3 makes three items
    // and is handed on as -3.
    const int32_t n = std::abs(count);
    // A count without texts adds no attribute and is no failure. A count of 0 goes on instead, and
    // adds an empty list with a null array.
    if (texts == nullptr && n > 0) return;
    auto* items = n > 0 ? static_cast<TextItem*>(Keep(n * int64_t{sizeof(TextItem)})) : nullptr;
    if (n > 0 && items == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
      // The texts lie end to end without separators: with a width of 8, the third one (i = 2)
      // starts at byte 16.
      const char* t = texts + static_cast<ptrdiff_t>(i) * width;
      // The item points into the caller's array; the text is not copied, so that array has to stay
      // in place while the window runs.
      items[i] = TextItem{static_cast<uint32_t>(lengthOf(t, width)), 0, t};
    }
    list_.push_back(AttrArray(code, AttrTextList, count, items));
  }
  // A list of one text.
  void One(int16_t code, const char* text, int32_t length) {
    // One pool block holds the single item; the text itself is not copied. Pass a text that lives
    // as long as the window, such as the result of Copy or a field of the request.
    auto* item = static_cast<TextItem*>(Keep(sizeof(TextItem)));
    if (item == nullptr) return;
    *item = TextItem{static_cast<uint32_t>(length), 0, text};
    list_.push_back(AttrArray(code, AttrTextList, 1, item));
  }
  // Every name is passed at its full width, trailing blanks included: "DATA    " goes out as 8
  // bytes.
  void Names8(int16_t code, const char* names, int32_t count) {
    List(code, names, count, LibrefLength, [](const char*, int32_t width) { return width; });
  }
  // A copy that lives as long as the window.
  const char* Copy(Text text) {
    // At least one byte is asked for, so an empty text still gets a block and null means nothing
    // but a lack of memory. No NUL is added; the length has to travel beside the pointer.
    auto* copy = static_cast<char*>(Keep(std::max<int64_t>(static_cast<int64_t>(text.size()), 1)));
    if (copy != nullptr && !text.empty()) std::memcpy(copy, text.data(), text.size());
    return copy;
  }
  void Heading(const char* text, uint32_t length, int32_t one, int32_t many, int32_t count) {
    // A heading given by the caller is used where it stands, uncopied, and wins over the default
    // messages.
    if (length != 0 && text != nullptr) {
      Add(AttrStr(attr::SelectorHeading, text, length));
      return;
    }
    // The default heading is built in a kept block, not in a local buffer, because the attribute
    // goes on pointing at it after this method returns.
    char* heading = static_cast<char*>(Keep(kHeadingSize));
    if (heading == nullptr) return;
    const Insert insert = ins::Int(count);
    // A count of 5 formats the message `many` with 5 as its insert, while a count of 1 formats
    // `one` without inserts. The member and entry windows pass 0 for `many`, so they get `one` for
    // any count.
    const int32_t n = count == 1 || many == 0
                          ? HostFormatMessage(Session(), heading, kHeadingSize, kSet, one, nullptr, 0)
                          : HostFormatMessage(Session(), heading, kHeadingSize, kSet, many, &insert, 1);
    // The formatter's answer is held between 0 and the buffer's size, so a negative answer becomes
    // an empty heading.
    Add(AttrStr(attr::SelectorHeading, heading, std::clamp(n, 0, kHeadingSize)));
  }
  void Hook(void* hook, void* data, bool dataWithHook) {
    // The hook travels as an integer in the attribute's value; its pointer member stays null.
    if (hook != nullptr) Add(ControlAttribute{attr::SelectorOwnerHook, 0, AttrCallback, 0, 0,
                                              static_cast<int64_t>(reinterpret_cast<intptr_t>(hook)), nullptr});
    // With dataWithHook set, owner data given without a hook is dropped; the member and entry
    // windows ask for that. The library, file and combined windows pass the data on its own too.
    if (data != nullptr && (!dataWithHook || hook != nullptr)) Add(AttrPtr(attr::CallbackData, data));
  }

 private:
  // Every block of this class is taken here, so that it is either recorded for the destructor or
  // marks the whole set as failed.
  void* Keep(int64_t bytes) {
    void* block = AllocatorAlloc(pool_, bytes, PoolFlagsRecord);
    if (block == nullptr) failed_ = true;
    else blocks_.push_back(block);
    return block;
  }

  MemoryPool* pool_;
  std::vector<ControlAttribute> list_;
  std::vector<void*> blocks_;
  bool failed_ = false;
};

// What the selector answers, given back to it when this goes.
class Answers {
 public:
  Answers(ControlHandle* selector, std::initializer_list<int16_t> codes) : selector_(selector) {
    // The order of the codes fixes the index by which count, item and text are asked later, so
    // changing a caller's list means changing its indexes too.
    for (int16_t code : codes) list_.push_back(AttrQuery(code));
    status_ = ControlGetAttributes(selector_, list_.data(), static_cast<int32_t>(list_.size()));
  }
  // The same list goes back to the selector, with the pointers it filled in. Views taken through
  // item or text must be used up or copied into strings before this runs.
  ~Answers() { ControlCleanupResources(selector_, list_.data(), static_cast<int32_t>(list_.size())); }
  Answers(const Answers&) = delete;
  Answers& operator=(const Answers&) = delete;

  // StatusListReturned is a success: the selector answers it when it hands out a list. Ignored
  // attributes are let through as well; one left without a pointer then reads as a count of 0 or
  // an empty text.
  bool failed() const { return status_ != 0 && status_ != StatusListReturned && status_ != StatusAttributesIgnored; }
  Status status() const { return status_; }
  const ControlAttribute& at(size_t i) const { return list_[i]; }
  int32_t count(size_t i) const { return list_[i].pointer != nullptr ? static_cast<int32_t>(list_[i].value) : 0; }
  // An index past the list gives an empty item, so a list shorter than the one that drives the
  // loop, such as the types beside the names, reads as empty texts instead of running past its
  // end.
  TextItem item(size_t i, int32_t k) const {
    return k < count(i) ? static_cast<const TextItem*>(list_[i].pointer)[k] : TextItem{0, 0, nullptr};
  }
  Text text(size_t i) const {
    return list_[i].pointer != nullptr && list_[i].value > 0
               ? Text(static_cast<const char*>(list_[i].pointer), static_cast<size_t>(list_[i].value))
               : Text();
  }

 private:
  ControlHandle* selector_;
  std::vector<ControlAttribute> list_;
  Status status_;
};

// `count` fields of `width` bytes, blank filled, from the pool; the texts must fit.
char* Fields(MemoryPool* pool, const std::vector<std::string>& texts, int32_t width) {
  auto* fields = static_cast<char*>(AllocatorAlloc(pool, static_cast<int64_t>(texts.size()) * width, PoolFlagsText));
  if (fields == nullptr) return nullptr;
  // Blanks go in first and the texts over them, so "WORK" in a width of 8 becomes "WORK    ". The
  // fields carry no terminating NUL.
  std::memset(fields, ' ', texts.size() * static_cast<size_t>(width));
  // No length is checked here. A longer text would run into the next field, or past the block for
  // the last one, so callers check or cut their texts beforehand.
  for (size_t i = 0; i < texts.size(); ++i)
    std::memcpy(fields + i * static_cast<size_t>(width), texts[i].data(), texts[i].size());
  return fields;
}

// A text of exactly the width passes, since the fields need no room for a terminator.
bool Fits(const std::vector<std::string>& texts, size_t width) {
  return std::all_of(texts.begin(), texts.end(), [width](const std::string& t) { return t.size() <= width; });
}

// Title and icon of the member and entry windows by mode.
struct Look {
  uint32_t title;
  uint32_t icon;
};
Look MemberLook(uint32_t mode) {
  switch (mode) {
    case 0: return {msg::SelectorMemberTitle.number, 707};
    case SelectorModeOpen: return {msg::SelectorOpenTitle.number, 707};
    case SelectorModeSave: return {msg::SelectorSaveMemberTitle.number, 708};
    default: return {kOtherTitle, 0};
  }
}
// The Save title comes from the caller because the entry window and the combined window use
// different messages for it; the other modes share theirs.
Look EntryLook(uint32_t mode, uint32_t saveTitle) {
  switch (mode) {
    case 0: return {msg::SelectorEntryTitle.number, 316};
    case SelectorModeOpen: return {msg::SelectorOpenTitle.number, 705};
    case SelectorModeSave: return {saveTitle, 706};
    default: return {kOtherTitle, 0};
  }
}

// Nothing chosen: a count of 0, and the window counts as cancelled.
Status Nothing(int32_t* resultCount) {
  // Nothing but the count is written: the caller's resultNames keeps its old value, so the status
  // or the count has to be looked at first.
  if (resultCount != nullptr) *resultCount = 0;
  return StatusCancelled;
}

// The chosen names of the library and file windows as 8-byte fields.
Status NamesBack(ControlHandle* selector, int16_t code, LibrarySelectorRequest& q, MemoryPool* pool,
                 Status outOfMemory) {
  // A caller without a place for the names gets success without the selector being asked at all.
  if (q.resultNames == nullptr) return 0;
  Answers a(selector, {code});
  // Every failure to read the choice is reported as the code the caller picked: StatusFailed for
  // files, StatusOutOfMemory for libraries.
  if (a.failed()) return outOfMemory;
  std::vector<std::string> names;
  for (int32_t i = 0; i < a.count(0); ++i) names.emplace_back(TextOf(a.item(0, i)));
  if (names.empty()) return Nothing(q.resultCount);
  // Checked before anything is allocated or stored: one name of 9 bytes refuses the whole list and
  // leaves the request untouched.
  if (!Fits(names, LibrefLength)) return StatusFieldOverflow;
  // This block is not recorded in the WindowAttributes; once stored in the request it belongs to
  // the caller.
  char* fields = Fields(pool, names, LibrefLength);
  if (fields == nullptr) return outOfMemory;
  *q.resultNames = fields;
  if (q.resultCount != nullptr) *q.resultCount = static_cast<int32_t>(names.size());
  return 0;
}

Status NameListWindow(LibrarySelectorRequest* request, bool files) {
  if (request == nullptr) return StatusFailed;
  LibrarySelectorRequest& q = *request;
  WindowAttributes w(q.poolOwner, q.parent);
  w.Add(AttrInt(attr::SelectorCount, q.count));
  w.Heading(q.heading, q.headingLength, files ? kFileHeadingOne : kLibraryHeadingOne,
            files ? kFileHeadingMany : kLibraryHeadingMany, q.count);
  w.Names8(files ? attr::SelectorFileValues : attr::SelectorLibraries, q.first, q.firstCount);
  w.Names8(files ? attr::SelectorFileList : attr::SelectorEngines, q.second, q.secondCount);
  // A count of 0 or below adds no initial names, unlike the lists above, where a negative count is
  // passed on with its sign.
  if (q.initialCount > 0)
    w.Names8(files ? attr::SelectorInitialFiles : attr::SelectorInitialLibraries, q.initial, q.initialCount);
  w.Hook(q.ownerHook, q.ownerData, false);
  if (w.failed()) return StatusFailed;
  OwnedCallback owner;
  MakeCallback(files ? &FileSelectorWindowButton : &LibrarySelectorWindowButton, owner.out(), HostOwnerOf());
  const SelectorWindowSpec spec{.parent = q.parent, .titleId = static_cast<uint32_t>(files ? kFileTitle : kLibraryTitle),
                                .icon = files ? kFileIcon : kLibraryIcon,
                                .controlClass = static_cast<uint32_t>(files ? ClassFileSelector : ClassLibrarySelector),
                                .owner = owner.get(), .list = w.data(), .count = w.size(), .fit = !files};
  const int16_t code = files ? attr::SelectorChosenFiles : attr::SelectorChosenLibraries;
  return SelectorWindowRun(spec, [&](ControlHandle* selector) {
    return NamesBack(selector, code, q, w.pool(), files ? StatusFailed : StatusOutOfMemory);
  });
}

// library.member, the member quoted as a name literal when it is not a plain name.
bool MemberText(Text library, Text member, std::string* out) {
  // The limit applies to the bare member name, before quoting makes it longer. MemberBack turns
  // either refusal here into StatusFieldOverflow. Library WORK and the plain member A give
  // "WORK.A".
  if (member.size() > static_cast<size_t>(NameLength)) return false;
  char quoted[NameLength + 32];
  uint32_t quotedLength = 0;
  if (QuoteNameLiteral(member.data(), static_cast<int32_t>(member.size()), quoted, sizeof quoted, &quotedLength, 2) == 0)
    return false;
  out->assign(library).append(".").append(quoted, quotedLength);
  return true;
}

// A chosen member whose description cannot be read is named with the host's reason, and
// the window stays for another choice: the pick is neither lost unsaid nor handed back
// with a description it does not have.
void TellUnreadDescription(ControlHandle* selector, Status status, const std::string& member) {
  const SelectorControlRecord& record = *static_cast<SelectorControlRecord*>(selector->instance);
  char note[TextBufferSize];
  const int32_t n = MessageText(note, sizeof note, msg::SelectorDescriptionNotRead,
                                ins::Text(member.data(), static_cast<int64_t>(member.size())));
  MessageBoxStatusNote(record.parent != nullptr ? record.parent->frame : nullptr, status, note, n);
}

std::optional<Status> MemberBack(ControlHandle* selector, MemberSelectorRequest& q, MemoryPool* pool) {
  if (q.resultNames == nullptr) return 0;
  Answers a(selector, {attr::SelectorChosenLibrary, attr::SelectorChosenMembers, attr::SelectorChosenTypes});
  // The selector's list routines answer StatusFailed when a block cannot be had, so that one
  // becomes StatusOutOfMemory and other statuses pass through unchanged.
  if (a.failed()) return a.status() == StatusFailed ? StatusOutOfMemory : a.status();
  const int32_t n = a.count(1);
  if (n == 0) return Nothing(q.resultCount);
  // The selector answers the library at its full blank-padded width; without the trim, "WORK    "
  // would put blanks before the dot.
  const Text library = Trimmed(a.text(0).data(), std::min<int64_t>(static_cast<int64_t>(a.text(0).size()), LibrefLength));
  std::vector<std::string> names(static_cast<size_t>(n)), types, descriptions;
  for (int32_t i = 0; i < n; ++i)
    if (!MemberText(library, TextOf(a.item(1, i)), &names[static_cast<size_t>(i)])) return StatusFieldOverflow;
  // A catalog's row names its type as the list shows it; the member type is CATALOG.
  for (int32_t i = 0; i < n; ++i)
    types.emplace_back(SelectorIsCatalogType(a.item(2, i)) ? Text(kCatalogType) : TextOf(a.item(2, i)));
  if (!Fits(types, TypeLength)) return StatusFieldOverflow;
  // Descriptions are read only for a caller that wants them: reading one opens the member.
  bool described = false;
  if (q.resultDescriptions != nullptr) {
    Answers d(selector, {attr::SelectorChosenDescriptions});
    if (d.failed()) {
      // SelectorReturnDescriptions sets this to the row it stopped at and to -1 otherwise. A row
      // within the list thus means one member could not be read, while anything else is a general
      // failure that ends with a status.
      const int32_t row = static_cast<SelectorControlRecord*>(selector->instance)->unreadDescription;
      if (row < 0 || row >= n) return d.status() == StatusFailed ? StatusOutOfMemory : d.status();
      TellUnreadDescription(selector, d.status(), names[static_cast<size_t>(row)]);
      return std::nullopt;
    }
    described = d.count(0) > 0;
    // Descriptions are cut to their field, where names and types that are too long refuse the
    // choice. They are copied into strings because `d` gives its texts back at the end of this
    // block.
    for (int32_t i = 0; described && i < n; ++i)
      descriptions.emplace_back(TextOf(d.item(0, i)).substr(0, SelectorDescriptionSize));
  }
  if (!Fits(names, SelectorMemberTextSize)) return StatusFieldOverflow;
  // All the blocks are made and tested before the first is released to the caller, so running out
  // of memory on a later one leaves none of the request's fields half set.
  PoolBlock<char> nameFields(pool, Fields(pool, names, SelectorMemberTextSize));
  PoolBlock<char> typeFields(pool, q.resultTypes != nullptr ? Fields(pool, types, TypeLength) : nullptr);
  PoolBlock<char> descriptionFields(pool, described ? Fields(pool, descriptions, SelectorDescriptionSize) : nullptr);
  if (!nameFields || (q.resultTypes != nullptr && !typeFields) || (described && !descriptionFields))
    return StatusOutOfMemory;
  *q.resultNames = nameFields.Release();
  if (q.resultTypes != nullptr) *q.resultTypes = typeFields.Release();
  if (q.resultDescriptions != nullptr) *q.resultDescriptions = descriptionFields.Release();
  if (q.resultCount != nullptr) *q.resultCount = n;
  return 0;
}

Status EntryBack(ControlHandle* selector, EntrySelectorRequest& q, MemoryPool* pool) {
  if (q.resultNames == nullptr) return 0;
  Answers a(selector, {attr::SelectorChosenLibrary, attr::SelectorChosenCatalog, attr::SelectorChosenEntries,
                       attr::SelectorChosenTypes, attr::SelectorDescription});
  if (a.failed()) return StatusOutOfMemory;
  const int32_t n = a.count(2);
  if (n == 0) return Nothing(q.resultCount);
  const Text library = Trimmed(a.text(0).data(), std::min<int64_t>(static_cast<int64_t>(a.text(0).size()), LibrefLength));
  const Text catalog = a.text(1);
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i) {
    const Text entry = TextOf(a.item(2, i)), type = TextOf(a.item(3, i));
    // The parts are bounded one by one because Fields does not check lengths; the library was
    // already held to LibrefLength above.
    if (catalog.size() > static_cast<size_t>(NameLength) || entry.size() > static_cast<size_t>(NameLength) ||
        type.size() > static_cast<size_t>(TypeLength))
      return StatusFieldOverflow;
    // Four parts make one entry name, as in WORK.CAT.PROG.SOURCE. Library and catalog are the same
    // for all rows; entry and type come from row i of their lists.
    names.push_back(std::string(library).append(".").append(catalog).append(".").append(entry).append(".").append(type));
  }
  char* fields = Fields(pool, names, SelectorEntryTextSize);
  if (fields == nullptr) return StatusOutOfMemory;
  *q.resultNames = fields;
  if (q.resultCount != nullptr) *q.resultCount = n;
  // Written last, after the names have been stored, so a refused or failed choice leaves the
  // caller's description as it was.
  if (q.description != nullptr) {
    const Text description = a.text(4).substr(0, SelectorDescriptionSize);
    std::memset(q.description->text, 0, 34);
    std::memcpy(q.description->text, description.data(), description.size());
    q.description->length = static_cast<int16_t>(description.size());
  }
  return 0;
}

// Upper- or lower-cases a copy of the text.
std::string Cased(Text text, bool lower) {
  std::string out(text);
  // Both routines work in place over the text's own length, so the result is as long as the input
  // and length checks made before still hold.
  if (lower) HostLowerCase(out.data(), static_cast<int32_t>(out.size()));
  else UpcaseInPlace(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

std::optional<Status> MemberOrEntryBack(ControlHandle* selector, MemberOrEntrySelectorRequest& q, bool entryKind) {
  const bool lower = (q.flags & MemberOrEntryLowerCase) != 0;
  Answers a(selector, entryKind ? std::initializer_list<int16_t>{attr::SelectorChosenLibrary, attr::SelectorChosenTypes,
                                                                  attr::SelectorChosenEntries, attr::SelectorChosenCatalog}
                                : std::initializer_list<int16_t>{attr::SelectorChosenLibrary, attr::SelectorChosenTypes,
                                                                  attr::SelectorChosenMembers});
  if (a.failed()) return StatusOutOfMemory;
  // Index 2 is the chosen items in both code lists above: members in one, entries in the other.
  // The entry list adds the catalog behind them at index 3.
  const size_t names = 2;
  if (a.count(names) == 0) return StatusCancelled;
  MemberReference& ref = *q.reference;
  const Text library = a.text(0).substr(0, LibrefLength);
  const Text first = TextOf(a.item(names, 0)), type = TextOf(a.item(1, 0)).substr(0, TypeLength);
  // For an entry the reference names the catalog that holds it, and the entry's own name goes to
  // entryName. For a member the reference names the member itself.
  const Text name = entryKind ? a.text(3) : first;
  if (name.size() > static_cast<size_t>(NameLength) || first.size() > static_cast<size_t>(NameLength))
    return StatusFieldOverflow;
  const SelectorControlRecord& record = *static_cast<SelectorControlRecord*>(selector->instance);
  // Only a Save with the short-entry flag is held to LibrefLength bytes: a 9-byte entry name
  // brings up the message and an empty result, with the reference unchanged. Opening an existing
  // longer name is allowed.
  if (entryKind && (q.flags & MemberOrEntryShortEntry) != 0 && SaveMode(record) &&
      first.size() > static_cast<size_t>(LibrefLength)) {
    // The refusal sits over the selector's own window, which is the one waiting.
    MessageBoxCatalog(record.parent != nullptr ? record.parent->frame : nullptr, msg::SelectorShortEntryName.set,
                      msg::SelectorShortEntryName.number, 1, msg::SelectorProblemTitle.number, BoxIconStop);
    return std::nullopt;
  }
  // The libref has to be in place before KeepsNameCase reads it below. It is upper-cased unless
  // the lower-case flag is set, and then it is taken as the selector gave it.
  SetBlankPadded(ref.libref, lower ? std::string(library) : Cased(library, false));
  // The reference also carried the initial name in, so its fields are blanked first; otherwise a
  // shorter choice would keep the tail of the old one.
  std::memset(ref.name, ' ', NameLength);
  std::memset(ref.type, ' ', TypeLength);
  // Where the library keeps the case of member names, the name is handed back as chosen:
  // `Class` re-cased would be `CLASS` or `class`, other members there.
  const std::string cased = KeepsNameCase(ref.libref) ? std::string(name) : Cased(name, lower);
  std::memcpy(ref.name, cased.data(), cased.size());
  ref.nameLength = static_cast<int16_t>(cased.size());
  if (!entryKind) {
    std::memcpy(ref.type, type.data(), type.size());
    // Acceptance is 1 here, where the other windows answer 0.
    return 1;
  }
  std::memcpy(ref.type, kCatalogType, TypeLength);
  if (q.entryName != nullptr) {
    // The entry is lower-cased when the flag asks for it and otherwise handed back as chosen;
    // unlike the member name, it is not upper-cased.
    const std::string entry = lower ? Cased(first, true) : std::string(first);
    std::memset(q.entryName->text, ' ', NameLength);
    std::memcpy(q.entryName->text, entry.data(), entry.size());
    q.entryName->length = static_cast<int16_t>(entry.size());
  }
  if (q.entryType != nullptr) {
    std::memset(q.entryType, ' ', TypeLength);
    std::memcpy(q.entryType, type.data(), type.size());
  }
  return 1;
}

}  // namespace

Status LibrarySelectorWindow(LibrarySelectorRequest* request) { return NameListWindow(request, false); }

Status FileSelectorWindow(FileSelectorRequest* request) { return NameListWindow(request, true); }

Status MemberSelectorWindow(MemberSelectorRequest* request) {
  if (request == nullptr) return StatusFailed;
  MemberSelectorRequest& q = *request;
  WindowAttributes w(q.poolOwner, q.parent);
  w.Add(AttrInt(attr::SelectorCount, q.count));
  w.Heading(q.heading, q.headingLength, kItemHeading, 0, q.count);
  w.Add(AttrInt(attr::SelectorMode, q.mode));
  w.Hook(q.ownerHook, q.ownerData, true);
  w.Names8(attr::SelectorMemberTypes, q.memberTypes, q.memberTypeCount);
  auto trimmed = [](const char* t, int32_t width) { return static_cast<int32_t>(TrimmedLength(t, width)); };
  if (q.initialCount > 0) w.List(attr::SelectorInitialMembers, q.initial, q.initialCount, SelectorMemberTextSize, trimmed);
  // The default library: the first initial member's, blank padded, before the libraries;
  // or after them the one library given.
  if (q.initialCount > 0 && q.initial != nullptr) {
    const Text first = Trimmed(q.initial, SelectorMemberTextSize);
    // An initial "MYLIB.A" yields "MYLIB", padded to "MYLIB   ". A text without a dot sets no
    // default library.
    if (const size_t dot = first.find('.'); dot != Text::npos) {
      std::string library(first.substr(0, std::min<size_t>(dot, LibrefLength)));
      library.resize(LibrefLength, ' ');
      // The padded string is a local that ends with this block, so the attribute gets a copy that
      // lasts as long as the window.
      w.Add(AttrStr(attr::SelectorDefaultLibrary, w.Copy(library), LibrefLength));
    }
  }
  w.Names8(attr::SelectorLibraries, q.libraries, q.libraryCount);
  // The absolute value lets a count of -1 pass as one library too. The attribute points straight
  // at the caller's field, which is already of fixed width.
  if (q.initialCount <= 0 && std::abs(q.libraryCount) == 1 && q.libraries != nullptr)
    w.Add(AttrStr(attr::SelectorDefaultLibrary, q.libraries, LibrefLength));
  w.List(attr::SelectorCatalogItems, q.twoLevel, q.twoLevelCount, SelectorMemberTextSize, trimmed);
  w.Names8(attr::SelectorNames, q.secondTypes, q.secondTypeCount);
  if (w.failed()) return StatusFailed;
  OwnedCallback owner;
  MakeCallback(&MemberSelectorWindowButton, owner.out(), HostOwnerOf());
  const Look look = MemberLook(q.mode);
  const SelectorWindowSpec spec{.parent = q.parent, .titleId = look.title, .icon = look.icon,
                                .controlClass = ClassMemberSelector, .owner = owner.get(), .list = w.data(),
                                .count = w.size(), .fit = true};
  return SelectorWindowRun(spec, [&](ControlHandle* selector) { return MemberBack(selector, q, w.pool()); });
}

Status EntrySelectorWindow(EntrySelectorRequest* request) {
  if (request == nullptr) return StatusFailed;
  EntrySelectorRequest& q = *request;
  WindowAttributes w(q.poolOwner, q.parent);
  w.Add(AttrInt(attr::SelectorCount, q.count));
  w.Heading(q.heading, q.headingLength, kItemHeading, 0, q.count);
  w.Add(AttrInt(attr::SelectorMode, q.mode));
  // The description field is offered in Save mode alone, and is filled beforehand when the
  // caller's text has a length above 0.
  if (q.mode == SelectorModeSave && q.description != nullptr) {
    w.Add(AttrI16(attr::SelectorDescriptionOption, 1));
    if (q.description->length > 0)
      w.Add(AttrStr(attr::SelectorDescription, q.description->text,
                    std::min<int32_t>(q.description->length, SelectorDescriptionSize)));
  }
  w.Hook(q.ownerHook, q.ownerData, true);
  w.Names8(attr::SelectorEntryTypes, q.entryTypes, q.entryTypeCount);
  w.Names8(attr::SelectorMemberTypes, kCatalogType, 1);
  if (q.initialCount > 0) w.List(attr::SelectorInitialEntries, q.initial, q.initialCount, SelectorEntryTextSize, FieldLength);
  if (q.catalog != nullptr) {
    CountedName parts[2]{};
    int32_t found = 0;
    // Exactly two parts are needed. Any other form is no error: the window then opens without a
    // default library and catalog.
    if (HostSplitName(4, q.catalog, FieldLength(q.catalog, SelectorCatalogTextSize), &found, 2, parts) == 0 &&
        found == 2) {
      const Text library(parts[0].text, static_cast<size_t>(std::clamp<int16_t>(parts[0].length, 0, LibrefLength)));
      const Text catalog(parts[1].text, static_cast<size_t>(std::clamp<int16_t>(parts[1].length, 0, NameLength)));
      // The split parts are locals of this block, so both names are copied. Should a copy fail,
      // null pointers enter the list, but the failed() test below returns before the list is used.
      const char* lib = w.Copy(library);
      const char* cat = w.Copy(catalog);
      const auto libraryLength = static_cast<int32_t>(library.size());
      const auto catalogLength = static_cast<int32_t>(catalog.size());
      w.One(attr::SelectorLibraries, lib, libraryLength);
      w.Add(AttrStr(attr::SelectorDefaultLibrary, lib, libraryLength));
      w.One(attr::SelectorCatalogItems, cat, catalogLength);
      w.Add(AttrStr(attr::SelectorCatalogName, cat, static_cast<int64_t>(catalog.size())));
    }
  }
  if (w.failed()) return StatusFailed;
  OwnedCallback owner;
  MakeCallback(&EntrySelectorWindowButton, owner.out(), HostOwnerOf());
  const Look look = EntryLook(q.mode, msg::SelectorSaveEntryTitle.number);
  const SelectorWindowSpec spec{.parent = q.parent, .titleId = look.title, .icon = look.icon,
                                .controlClass = ClassEntrySelector, .owner = owner.get(), .list = w.data(),
                                .count = w.size(), .fit = true};
  return SelectorWindowRun(spec, [&](ControlHandle* selector) { return EntryBack(selector, q, w.pool()); });
}

int32_t MemberOrEntrySelectorWindow(MemberOrEntrySelectorRequest* request) {
  // Failures before the window runs answer -1, and the window's spec carries the same value as its
  // failure code.
  if (request == nullptr || request->reference == nullptr) return -1;
  MemberOrEntrySelectorRequest& q = *request;
  MemberReference& ref = *q.reference;
  // With neither the data nor the view flag set, the request is for an entry in a catalog; either
  // flag makes it a member request.
  const bool entryKind = (q.flags & (MemberOrEntryData | MemberOrEntryView)) == 0;
  WindowAttributes w(nullptr, q.parent);
  w.Add(AttrInt(attr::SelectorCount, 1));
  w.Heading(q.heading, q.headingLength, kItemHeading, 0, 1);
  w.Add(AttrInt(attr::SelectorMode, q.mode));
  w.Hook(q.ownerHook, q.ownerData, false);
  if (!Blank(ref.libref)) w.Add(AttrStr(attr::SelectorDefaultLibrary, ref.libref, LibrefLength));
  if ((q.flags & MemberOrEntryNewMember) != 0) w.Add(AttrI16(attr::SelectorAcceptNew, 1));
  const int32_t nameLength = std::clamp<int16_t>(ref.nameLength, 0, NameLength);
  if (entryKind) {
    if (!Blank(ref.name)) w.Add(AttrStr(attr::SelectorCatalogName, ref.name, nameLength));
    w.Names8(attr::SelectorMemberTypes, kCatalogType, 1);
    if (q.entryType != nullptr && !Blank(q.entryType)) w.Names8(attr::SelectorEntryTypes, q.entryType, 1);
    if (q.entryName != nullptr && q.entryName->length > 0 && !Blank(q.entryName->text)) {
      const int32_t length = std::clamp<int16_t>(q.entryName->length, 0, NameLength);
      w.One(attr::SelectorInitialEntries, q.entryName->text, length);
    }
    if ((q.flags & MemberOrEntryNewEntry) != 0) w.Add(AttrI16(attr::SelectorAcceptNewEntry, 1));
  } else {
    if (!Blank(ref.name)) w.One(attr::SelectorInitialMembers, ref.name, nameLength);
    static constexpr char kTypes[] = "DATA    VIEW    ";
    const bool data = (q.flags & MemberOrEntryData) != 0, view = (q.flags & MemberOrEntryView) != 0;
    // The two types lie side by side in one text. Data and view together take both names from the
    // start, data alone takes the first, and view alone starts LibrefLength bytes in, at "VIEW
    // ". The array is static because the items point into it while the window runs.
    w.Names8(attr::SelectorMemberTypes, data ? kTypes : kTypes + LibrefLength, data && view ? 2 : 1);
  }
  if (w.failed()) return -1;
  // A new catalog for a Save is made before the window opens.
  if ((q.flags & MemberOrEntryNewMember) != 0 && q.mode == SelectorModeSave &&
      std::memcmp(ref.type, kCatalogType, TypeLength) == 0) {
    CatalogOpenRequest open{};
    std::memcpy(open.libref, ref.libref, LibrefLength);
    open.name.length = static_cast<int16_t>(nameLength);
    std::memcpy(open.name.text, ref.name, static_cast<size_t>(nameLength));
    open.mode = CatalogUpdate;
    // The catalog object lives in this block alone, so it is gone before the selector window
    // starts.
    OpenCatalog catalog;
    catalog.Open(&open);
  }
  OwnedCallback owner;
  MakeCallback(&MemberOrEntrySelectorWindowButton, owner.out(), HostOwnerOf());
  const Look look = entryKind ? EntryLook(q.mode, msg::SelectorSaveMemberTitle.number) : MemberLook(q.mode);
  const SelectorWindowSpec spec{.parent = q.parent, .titleId = look.title, .icon = look.icon,
                                .controlClass = static_cast<uint32_t>(entryKind ? ClassEntrySelector : ClassMemberSelector),
                                .owner = owner.get(), .list = w.data(), .count = w.size(), .failure = -1,
                                .fit = true, .endCommandFirst = true};
  return SelectorWindowRun(spec, [&](ControlHandle* selector) { return MemberOrEntryBack(selector, q, entryKind); });
}

}  // namespace zolzu2
