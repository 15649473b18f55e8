// What the host-file copies and deletes share: paths as they are handed in, the host's
// own view of a path, folder listings, and the boxes they show.
#pragma once
#include <cstdint>
#include <string>

#include "explorer_ops/object_ops.h"
#include "host/messages.h"
#include "host/windows.h"
#include "module/host_calls.h"

namespace zolzu2 {

// Every path these routines build or keep lives in a buffer of this many bytes with a
// NUL after it; a longer one is refused, never cut.
inline constexpr int32_t kHostPathMax = PathTextSize - 1;

// The name field a temporary fileref of these routines starts with.
inline constexpr char kZeroFileref[FilerefNameLength] = {};

// A path read by its length; it need not be NUL-terminated.
struct PathText {
  const char* text = nullptr;
  int32_t length = 0;
};

// The text of a record when there is one and it fits kHostPathMax; else the status.
Status PathOf(const PathRecord& record, PathText* out);
PathRecord RecordOf(PathText path);
// What a copy routine is handed: its source, the folder it copies into, and the name of
// what it makes there, which is the given one (a plain name) or, given none, the source's
// last component.
struct CopyPaths {
  PathText source, folder, name;
  char split[PathTextSize];
};
Status ReadCopyPaths(const PathRecord& source, const PathRecord& folder, const PathRecord* name, CopyPaths* out);
// The path as the host resolves it (HostFileInfo's full path): "." and "..", and every
// link of its folders, resolved.  False when the host cannot say.
bool FullPathOf(PathText path, std::string* out);
// 0 when the path exists, asked through a fileref of its own; a path that cannot be
// assigned one counts as missing.
Status PathExists(PathText path);
// Whether the host says the path is a folder (asked through a fileref of its own).
bool IsHostFolder(PathText path);
// Whether two texts name one path: the same bytes, or with one full path.
bool SamePath(PathText a, PathText b);
// Whether the full path `inner` is `outer` or lies below it, component by component.
bool FullPathWithin(const std::string& inner, const std::string& outer);

// A folder's listing, read through a fileref of its own that is cleared again at once;
// the caller hands it to a FolderListing.
Status ReadFolder(PathText folder, HostFolderEntry** head);

// "." and "..", which no walk copies or enters.
bool IsDotEntry(const HostFolderEntry& entry);
bool IsFolderEntry(const HostFolderEntry& entry);

// A one-line box of a catalog text with the path as its insert; answers the button.
int32_t PathBox(HostFrame* window, msg::MessageId text, PathText path, msg::MessageId title, int32_t style);
// A two-line box: the first line takes the path as its insert.
int32_t TwoLinePathBox(HostFrame* window, msg::MessageId title, msg::MessageId first, PathText path,
                       msg::MessageId second, int32_t style);

inline constexpr int32_t kStopStyle = BoxIconStop;                                      // 16
inline constexpr int32_t kConfirmStyle = BoxIconQuestion | BoxOkCancel;                 // 33
inline constexpr int32_t kMergeStyle = BoxIconQuestion | BoxYesYesToAllNoCancel;        // 39
inline constexpr int32_t kGoOnStyle = BoxIconExclamation | BoxOkCancel;                 // 49

// How a file copy tells that its target is its own source: by the texts alone, where the
// caller has compared the full paths of the two folders already (a folder copy), or by
// the full paths too.
enum class SameFileTest { Texts, FullPaths };

// A moved folder removed after its copy as routine 42 removes a tree, but each file or
// link only while it is the one the copy read, unchanged since: the first that is not
// stays, with everything not yet removed, and its status names it.
Status DeleteCopiedTree(PathText folder, HostFrame* window);

// Routine 52's work, for a source and target folder already read: the file copied under
// `name` into the folder.
Status CopyFileInto(PathText source, PathText folder, PathText name, int32_t notify, HostFrame* window,
                    int32_t replaceMode, SameFileTest test = SameFileTest::FullPaths);

}  // namespace zolzu2
