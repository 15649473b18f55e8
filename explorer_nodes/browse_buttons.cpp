// The Browse buttons of the two-field prompts: the user picks a folder, a file, a member
// or a catalog entry, and the pick goes into the prompt's fields.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "explorer_nodes/favorites.h"
#include "host/attributes.h"
#include "module/dialog_builder.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/routine_vector.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kFormatCapacity = 256;
constexpr int32_t kMemberTextSize = 44;
constexpr int32_t kEntryTextSize = 83;
constexpr int32_t kMemberFieldWidth = 41;  // libref.member, before the type
constexpr char kDiskEngine[] = "DISK    ";
constexpr char kHome[] = "~";

// The prompt's controls as PromptBox hands them to its extra button.
struct PromptFields {
  ControlHandle* path;
  ControlHandle* ok;
  ControlHandle* name;
};

bool FieldsOf(const ControlEvent* event, PromptFields* out) {
  const auto* data = event ? static_cast<ControlHandle* const*>(event->data) : nullptr;
  if (!data || !data[0] || !data[1] || !data[2]) return false;
  *out = PromptFields{data[0], data[1], data[2]};
  return true;
}

void SetText(ControlHandle* field, const char* text, int32_t length) {
  ControlAttribute a{attr::Text, 0, AttrTextAlt, 0, 0, length, const_cast<char*>(text)};
  ControlSetAttributes(field, &a, 1);
}
void SelectAll(ControlHandle* field) {
  ControlAttribute all[] = {AttrInt(0, 1), AttrInt(0, -1)};
  ControlMethods(field, ListSelectText, all, 2);
}
void CaretAt(ControlHandle* field, int32_t position) {
  ControlAttribute at = AttrInt(0, position);
  ControlMethods(field, EntrySetCaret, &at, 1);
}
// The most a field takes, 0 when it has no maximum.
int32_t FieldRoom(ControlHandle* field) {
  ControlAttribute a = AttrQuery(attr::MaxLength, AttrInteger);
  return ControlGetAttributes(field, &a, 1) == 0 && a.status == 0 ? static_cast<int32_t>(std::max<int64_t>(a.value, 0))
                                                                  : 0;
}
void MakeAvailable(ControlHandle* button) {
  ControlAttribute a = AttrI16(attr::Enabled, 1);
  ControlSetAttributes(button, &a, 1);
}

// Whether the name field's text is to be replaced by a pick: all of it selected, the
// default name, or nothing but blanks.
bool NameReplaceable(ControlHandle* name, msg::MessageId defaultName, int64_t first, int64_t end) {
  char fallback[TextBufferSize];
  const int32_t fallbackLength = MessageText(fallback, sizeof fallback, defaultName);
  ControlValue text(name, attr::Text, AttrTextAlt);
  return (first == 1 && end == int64_t{text.length()} + 1) ||
         EqualIgnoreCase(text.text(), text.length(), fallback, fallbackLength) ||
         TrimmedLength(text.text(), text.length()) == 0;
}

// The selection of the name field before the dialog: first and one past the last.
void ReadSelection(ControlHandle* name, int64_t* first, int64_t* end) {
  ControlAttribute sel[] = {AttrInt(0, 0), AttrInt(0, 0)};
  ControlMethods(name, EntryGetSelection, sel, 2);
  *first = sel[0].value;
  *end = sel[1].value;
}

// Folder and file: the host's Open dialog, then the name under the replace rule.
Status BrowseHostPath(ControlEvent* event, int32_t mode) {
  PromptFields f;
  if (!event || event->kind != EventPressed || !FieldsOf(event, &f)) return 0;
  HostFrame* window = HostActiveWindow();
  SessionHandle session = Session();
  const msg::MessageId defaultName = mode == OpenFileFolder ? msg::NewFavoriteDefaultName : msg::NewFilerefDefaultName;

  // The folder dialog starts in the home folder when the host can resolve it.
  std::string home;
  AssignedFileref fileref;
  if (mode == OpenFileFolder && fileref.Assign(kDiskEngine, kHome, 1) == 0) {
    FileInfoRecord info{};
    if (HostFileInfo(0, fileref.name(), session, FileInfoPath, 0, &info) == 0 && info.path && info.pathLength > 0)
      home.assign(info.path, static_cast<size_t>(info.pathLength));
  }
  int64_t first = 0, end = 0;
  ReadSelection(f.name, &first, &end);
  const StartFolder start{static_cast<uint32_t>(home.size()), home.data()};
  OpenFileResult result{};
  const Status chosen = HostOpenFileDialog(window, &result, 0, home.empty() ? nullptr : &start, nullptr, nullptr, mode);
  fileref.Deassign();
  if (chosen != 0 || !result.path || result.length <= 0) return 0;
  const std::string path(result.path, static_cast<size_t>(result.length));
  // A path the field cannot hold whole is refused: cut, it would name something else.
  const int32_t pathRoom = FieldRoom(f.path);
  if (pathRoom > 0 && path.size() > static_cast<size_t>(pathRoom)) {
    MessageBoxWith(window, msg::ExplorerBoxTitle, BoxIconStop, msg::PathDoesNotFit,
                   ins::Text(path.data(), static_cast<int64_t>(path.size())), ins::Int(pathRoom));
    return 0;
  }

  SetText(f.path, path.data(), static_cast<int32_t>(path.size()));
  CaretAt(f.path, static_cast<int32_t>(path.size()) + 1);
  MakeAvailable(f.ok);
  if (!NameReplaceable(f.name, defaultName, first, end)) return 0;

  char leaf[PathTextSize], folder[PathTextSize];
  int32_t leafLength = PathTextSize, folderLength = PathTextSize;
  if (Status s = HostSplitPath(leaf, &leafLength, path.data(), static_cast<int32_t>(path.size()), folder,
                               &folderLength);
      s != 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  if (mode == OpenFileFile) {
    // A fileref name: the first 8 bytes, upper-cased and made valid.
    char name[FilerefNameLength];
    const int32_t n = std::min(leafLength, FilerefNameLength);
    SetBlankPadded(name, {leaf, static_cast<size_t>(n)});
    UpcaseInPlace(name, n);
    HostMakeValidName(2, name, n, name, FilerefNameLength);
    std::memcpy(leaf, name, static_cast<size_t>(n));
    leafLength = n;
  }
  // The name is only offered: one longer than its field is cut, at a whole character.
  if (const int32_t nameRoom = FieldRoom(f.name); nameRoom > 0)
    leafLength = WholeCharacterLength(leaf, leafLength, nameRoom);
  SetText(f.name, leaf, leafLength);
  SelectAll(f.name);
  CaretAt(f.name, leafLength + 1);
  return 0;
}

template <class R>
Status BrowseSelector(ControlEvent* event, int32_t textSize) {
  constexpr bool member = std::is_same_v<R, routine::MemberSelectorWindow>;
  PromptFields f;
  if (!event || event->kind != EventPressed || !FieldsOf(event, &f)) return 0;
  HostFrame* window = HostActiveWindow();
  char* chosen = nullptr;
  char* extra = nullptr;
  int32_t count = 0;
  // One item, to open; the names come from the session's pool.
  auto ask = [&](auto& request) {
    request.parent = window;
    request.poolOwner = &Session()->owner;
    request.count = 1;
    request.mode = SelectorModeOpen;
    request.resultNames = &chosen;
    request.resultCount = &count;
    // Through the vector, as the host would.
    return RoutineEntryOf<R>()(&request);
  };
  Status s = 0;
  if constexpr (member) {
    MemberSelectorRequest request{};
    request.resultDescriptions = &extra;
    s = ask(request);
  } else {
    EntrySelectorRequest request{};
    s = ask(request);
  }
  MemoryPool* pool = Session()->owner.pool;
  if (s == 0 && chosen && count > 0) {
    // The first pick: a member's libref.member field with its (blank) type after a period,
    // an entry's libref.catalog.entry.type field whole.
    static const char kBlankType[TypeLength] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    char upper[kFormatCapacity];
    const Insert memberInserts[] = {ins::Field(chosen, kMemberFieldWidth), ins::Field(kBlankType, TypeLength)};
    const Insert entryInsert = ins::Field(chosen, textSize);
    const int32_t n = member ? HostFormatText(upper, sizeof upper, "%41b.%8b", memberInserts, 2)
                             : HostFormatText(upper, sizeof upper, "%83b", &entryInsert, 1);
    if (n >= 0 && n < static_cast<int32_t>(sizeof upper)) {
      UpcaseInPlace(upper, n);
      SetText(f.path, upper, n);
      SetText(f.name, upper, n);
      CaretAt(f.path, n + 1);
      MakeAvailable(f.ok);
    }
  }
  if (pool && chosen) PoolFree(pool, chosen);
  if (pool && extra) PoolFree(pool, extra);
  return 0;
}

}  // namespace

Status BrowseFolderButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return BrowseHostPath(event, OpenFileFolder);
}

Status BrowseFileButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return BrowseHostPath(event, OpenFileFile);
}

Status BrowseMemberButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return BrowseSelector<routine::MemberSelectorWindow>(event, kMemberTextSize);
}

Status BrowseEntryButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return BrowseSelector<routine::EntrySelectorWindow>(event, kEntryTextSize);
}

}  // namespace zolzu2
