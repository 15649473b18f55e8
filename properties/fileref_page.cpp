// The file-reference page (class 8203): a general node with what the host knows of the
// file, and a contents node with the facts the host gives when the file reference is
// opened as a folder.  Nothing stays open between fills; every fill asks the host anew.
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/sheet_messages.h"
#include "host/files.h"
#include "module/host_calls.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/property_page.h"
#include "properties/property_tree.h"

namespace zolzu2 {

namespace {

// Fills the panes of a file reference's two property nodes from the host. BuildFilerefPage copies
// the name into the page and adds both nodes with the page's address as user data; on a fill event
// ShowFile and ListDirectory get it back through PageOf. The two share fileInfo, whose kind
// decides how ListDirectory opens the folder. What the host refuses becomes a failure row in the
// pane.
constexpr int32_t kTextCapacity = 64;
constexpr int32_t kNumberCapacity = 16;
constexpr int32_t kNameEntry = 4;  // the creator puts the name fifth in its list
constexpr uint32_t kGeneralNode = 1, kContentsNode = 2;
constexpr msg::MessageId kGeneral = msg::GeneralTab, kContents = msg::ContentsTab;
constexpr msg::MessageId kPathLabel = msg::ColumnName, kSizeLabel = msg::ColumnSize, kTypeLabel = msg::ColumnType,
    kDateLabel = msg::ModifiedLabel, kKindLabel = msg::FileKindLabel, kNumberLabel = msg::FileNumberLabel;
constexpr msg::MessageId kSizeValue = msg::FileSizeValue, kNumberValue = msg::FileNumberValue,
    kNotAvailable = msg::NotAvailable, kFailureLabel = msg::FileFailureLabel, kFailureValue = msg::FileFailureValue;

// The head must stay the first member, because BuildFilerefPage casts the PageHead it is given to
// this type.
struct FilerefPage {
  PageHead head;
  // Padded with blanks to its full length and without a terminator, so it must not be read as a C
  // string.
  char filerefName[FilerefNameLength];
  void* folder;             // open while the contents node fills
  FolderFactEntry* entry;   // read while the contents node fills
  FileInfoRecord fileInfo;  // of the latest fill of either node
  char dateText[DateTextWidth];
  char sizeText[kNumberCapacity];
  char numberText[kNumberCapacity];
  char errorLabel[kTextCapacity];
  char errorValue[kTextCapacity];
};

FilerefPage& PageOf(PageEvent* event) { return *static_cast<FilerefPage*>(event->userData); }

std::string_view View(const char* text, int32_t length) { return {text, static_cast<size_t>(length)}; }

// The letter of the file's kind, first match wins.
char KindLetter(uint32_t kind) {
  // The order matters when several bits are set: 0x18 gives P, since 0x10 is tested before 0x08,
  // and 0x21 gives V, not D. A kind of 0 has no bit to test and would otherwise end as a question
  // mark.
  if (kind == 0) return 'V';
  if (kind & 0x10) return 'P';
  if (kind & 0x08) return 'F';
  if (kind & 0x20) return 'V';
  if (kind & (0x400 | 0x02 | 0x40 | 0x100)) return 'N';
  if (kind & 0x01) return 'D';
  return '?';
}

// Both texts go into the page's own buffers, so the row stays readable after the return; a second
// call overwrites them.
PaneRow FailureRow(FilerefPage& p) {
  return {View(p.errorLabel, MessageText(p.errorLabel, kTextCapacity, kFailureLabel)),
          View(p.errorValue, MessageText(p.errorValue, kTextCapacity, kFailureValue))};
}

// The date-time text: blanks unless a format writes the date.  Zero bytes would be no
// text to show; blanks show the same empty date, as the entry page shows one.
std::string_view DateValue(FilerefPage& p, HostFrame* window) {
  const std::string date = DateTexts(window).Of(p.fileInfo.modified > 0 ? p.fileInfo.modified : 0);
  std::memcpy(p.dateText, date.data(), sizeof p.dateText);
  return View(p.dateText, DateTextWidth);
}

Status ShowFile(ControlHandle* control, PageEvent* event, PageEventData*) {
  switch (event ? event->code : 0u) {
    case prop::NodeSetUp: return SetUpListPane(control, kTextCapacity);
    case prop::NodeReset: return 0;
    case prop::NodeFill: break;
    default: return StatusFailed;
  }
  FilerefPage& p = PageOf(event);
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  // Cleared so that facts of an earlier fill cannot pass for current ones when the host gives no
  // answer.
  p.fileInfo = FileInfoRecord{};
  if (HostFileInfo(0, p.filerefName, Session(), FileInfoAll, 0, &p.fileInfo) != 0)
    return ShowRows(at.pane, {FailureRow(p)}) == 0 ? 0 : StatusFailed;
  const FileInfoRecord& info = p.fileInfo;
  // One buffer per label, because the rows hold views that are read together in ShowRows; a shared
  // buffer would repeat the last label. Six cover the five fixed rows and the optional number.
  std::array<std::array<char, kTextCapacity>, 6> labels{};
  auto label = [&labels](size_t i, msg::MessageId id) {
    return View(labels[i].data(), MessageText(labels[i].data(), kTextCapacity, id));
  };
  char notAvailable[kTextCapacity];
  const std::string_view none = View(notAvailable, MessageText(notAvailable, kTextCapacity, kNotAvailable));
  char type[TypeLength];
  // Works on a copy, as the lower-casing is done in place: DISK reads Disk here while the record
  // keeps the host's spelling.
  std::memcpy(type, info.type, sizeof type);
  HostLowerCaseTail(type, sizeof type);
  const char letter = KindLetter(info.kind);
  const std::string_view date = DateValue(p, at.window);
  // A missing path falls back to the file reference's name. A size of 0 or less shows as not
  // available; 2048 goes into the message as 2.
  std::vector<PaneRow> rows = {
      {label(0, kPathLabel), info.path ? View(info.path, info.pathLength) : View(p.filerefName, FilerefNameLength)},
      {label(1, kSizeLabel), info.size > 0 ? View(p.sizeText, MessageText(p.sizeText, kNumberCapacity, kSizeValue,
                                                                           ins::Real(info.size / 1024)))
                                           : none},
      {label(2, kTypeLabel), View(type, TypeLength)},
      {label(3, kDateLabel), info.modified > 0 ? date : none},
      {label(4, kKindLabel), View(&letter, 1)},
  };
  if (info.number != FileInfoNoNumber)
    rows.push_back({label(5, kNumberLabel),
                    View(p.numberText, MessageText(p.numberText, kNumberCapacity, kNumberValue, ins::Int(info.number)))});
  return ShowRows(at.pane, rows) == 0 ? 0 : StatusFailed;
}

// Gives back what the contents fill holds.
void CloseContents(FilerefPage& p) {
  // The entry goes first, since freeing it needs the folder handle. The pointers are then cleared,
  // so a second call does nothing.
  if (p.entry) HostFreeFolderEntry(p.folder, p.entry);
  if (p.folder) HostCloseFolder(p.folder);
  p.entry = nullptr;
  p.folder = nullptr;
}

Status ListDirectory(ControlHandle* control, PageEvent* event, PageEventData*) {
  switch (event ? event->code : 0u) {
    case prop::NodeSetUp: return SetUpListPane(control, kTextCapacity);
    case prop::NodeFill: break;
    default: return StatusFailed;
  }
  FilerefPage& p = PageOf(event);
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  p.folder = nullptr;
  p.entry = nullptr;
  // The kind comes from the latest file query, whichever node made it; 0 is opened as a disk file.
  const FolderOptions options{FolderOpenFacts, p.fileInfo.kind != 0 ? p.fileInfo.kind : FileKindDisk, {}};
  std::vector<PaneRow> rows;
  if (HostOpenFolder(&p.folder, p.filerefName, Session(), &options) != 0) {
    p.folder = nullptr;
    rows.push_back(FailureRow(p));
  } else {
    p.fileInfo = FileInfoRecord{};
    HostFileInfo(0, p.filerefName, Session(), FileInfoAll, 0, &p.fileInfo);
    if (HostReadFolderEntry(p.folder, &p.entry) != 0 || !p.entry) {
      p.entry = nullptr;
      rows.push_back(FailureRow(p));
    } else {
      for (int32_t i = 0; i < p.entry->count; ++i) {
        const FolderFact& f = p.entry->facts[i];
        rows.push_back({{f.label, f.labelLength}, {f.value, f.valueLength}});
      }
    }
  }
  // The rows point into the entry's text, so they are shown before CloseContents frees it. The
  // status is kept until then, so that closing happens whether or not showing worked.
  const Status shown = ShowRows(at.pane, rows);
  CloseContents(p);
  return shown == 0 ? 0 : StatusFailed;
}

// The name is taken from the creator's fifth entry, and only from a text.
Status BuildFilerefPage(PageHead& head, HostWindow*, const ControlAttribute* list, int32_t count) {
  FilerefPage& p = reinterpret_cast<FilerefPage&>(head);
  std::memset(p.filerefName, ' ', sizeof p.filerefName);
  if (count > kNameEntry && list) {
    const ControlAttribute& a = list[kNameEntry];
    // A null pointer is accepted only with length 0. An attribute that fails this test leaves the
    // name blank, and the page is still built.
    const bool text = (a.valueType == AttrText || a.valueType == AttrTextAlt) && a.value >= 0 && (a.value == 0 || a.pointer);
    if (text) {
      const auto* name = static_cast<const char*>(a.pointer);
      const int64_t used = TrimmedLength(name, a.value);
      // Measured after trimming, so padding does not count; a name still too long stops the
      // creation instead of being cut.
      if (used > FilerefNameLength) return StatusFailed;
      std::memcpy(p.filerefName, name, static_cast<size_t>(used));
    }
  }
  const PropertyNodeSpec general{kGeneralNode, kGeneral, 0, 0, 0, &p};
  const PropertyNodeSpec contents{kContentsNode, kContents, 0, 0, 0, &p};
  if (AddPropertyNodes(head.inner, nullptr, &general, 1, &ShowFile, nullptr, HostOwnerOf(), true) != 0 ||
      AddPropertyNodes(head.inner, nullptr, &contents, 1, &ListDirectory, nullptr, HostOwnerOf(), false) != 0)
    return StatusFailed;
  return 0;
}

constexpr CompositeMethodSet kFilerefMethods = PageMethodSet(&PageDestroy);

// The null before the build function means that no check runs ahead of it, unlike in the library
// page; a file the host cannot describe shows up when a node fills.
constexpr PageClass kFilerefPage{sizeof(FilerefPage), 0, 2, nullptr, &BuildFilerefPage, &kFilerefMethods, nullptr};

}  // namespace

Status FilerefPropertiesCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                               int32_t count, CallbackHandle) {
  return CreatePage(kFilerefPage, out, parent, word, list, count);
}

}  // namespace zolzu2
