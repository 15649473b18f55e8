/*
 * Turns host paths into checked pointer-and-length views, asks the host about them, and shows or
 * posts the results. A path record passes through PathOf first, and the views that come out go to
 * the comparisons, the folder listing, the boxes and the notices. Each question to the host
 * assigns a fileref local to the call and uses it only within that call, so no state is shared
 * between calls. A view borrows its text, so the owner of that text must outlive it.
 */
#include "explorer_ops/host_file_paths.h"

#include <cstring>

#include "module/host_resources.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTextCapacity = 512;
constexpr int32_t kTitleCapacity = 128;

// A catalog text, NUL-terminated in its buffer.
int32_t TextOf(char* buffer, int32_t capacity, msg::MessageId id, PathText path) {
  // One byte is held back for the NUL: of 512, the text gets 511, so n can index the last byte. A
  // default PathText has no text and selects the form without an insert, as titles use it.
  const int32_t n = path.text ? MessageText(buffer, capacity - 1, id, ins::Text(path.text, path.length))
                              : MessageText(buffer, capacity - 1, id);
  buffer[n] = '\0';
  return n;
}

}  // namespace

Status PathOf(const PathRecord& record, PathText* out) {
  // Read as signed 32 bits, a length of 0xFFFFFFFF becomes -1 and is refused here with the empty
  // ones.
  const auto length = static_cast<int32_t>(static_cast<uint32_t>(record.length));
  if (!record.text || length <= 0) return StatusPathInvalid;
  if (length > kHostPathMax) return StatusPathTooLong;
  *out = PathText{record.text, length};
  return 0;
}

PathRecord RecordOf(PathText path) {
  PathRecord r{};
  r.firstLength = r.length = static_cast<uint64_t>(path.length);
  r.text = path.text;
  return r;
}

// Without a given name, out->name points into out->split, so a copied CopyPaths would still refer
// to the first one's buffer. On failure, the fields read before it stay set.
Status ReadCopyPaths(const PathRecord& source, const PathRecord& folder, const PathRecord* name, CopyPaths* out) {
  if (Status s = PathOf(source, &out->source)) return s;
  if (Status s = PathOf(folder, &out->folder)) return s;
  if (name) {
    if (Status s = PathOf(*name, &out->name)) return s;
    return FileNameComponentAllowed(out->name.text, out->name.length) ? 0 : StatusPathInvalid;
  }
  // Goes in as the room in split and comes back as the length of the component.
  int32_t length = PathTextSize;
  if (Status s = HostSplitPath(out->split, &length, out->source.text, out->source.length, nullptr, nullptr)) return s;
  out->name = PathText{out->split, length};
  return 0;
}

bool IsHostFolder(PathText path) {
  AssignedFileref fileref(kZeroFileref);
  if (fileref.Assign(FilerefEngineDisk, path.text, path.length) != 0) return false;
  FileInfoRecord info{};
  // The attributes count only once the query has succeeded; false can therefore also mean that the
  // host gave no answer.
  return HostFileInfo(0, fileref.name(), Session(), FileInfoAttributes, 0, &info) == 0 &&
         (info.attributes & FileAttributeFolder) != 0;
}

bool FullPathOf(PathText path, std::string* out) {
  AssignedFileref fileref;
  if (fileref.Assign(FilerefEngineDisk, path.text, path.length) != 0) return false;
  FileInfoRecord info{};
  if (HostFileInfo(0, fileref.name(), Session(), FileInfoPath, 0, &info) != 0 || !info.path || info.pathLength <= 0)
    return false;
  // Copied, so the result depends on neither the local info record nor the fileref.
  out->assign(info.path, static_cast<size_t>(info.pathLength));
  return true;
}

Status PathExists(PathText path) {
  AssignedFileref fileref(kZeroFileref);
  fileref.Assign(FilerefEngineDisk, path.text, path.length);
  return HostFilerefExists(fileref.name(), Session());
}

bool SamePath(PathText a, PathText b) {
  // Equal texts settle it without two host queries.
  if (SameHostPath(a.text, a.length, b.text, b.length)) return true;
  std::string fullA, fullB;
  // If either path cannot be resolved the answer is false, which then does not prove the paths
  // different.
  return FullPathOf(a, &fullA) && FullPathOf(b, &fullB) && fullA == fullB;
}

bool FullPathWithin(const std::string& inner, const std::string& outer) {
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  // With outer "/a/b", "/a/b/c" has a slash at index 4 and is within, while "/a/bc" has 'c' there
  // and is not. Root needs its own case, since "/a" has 'a' at index 1. The prefix test has
  // already ruled out a shorter inner, so the index is in range.
  return inner.size() == outer.size() || outer == "/" || inner[outer.size()] == '/';
}

Status ReadFolder(PathText folder, HostFolderEntry** head) {
  // The assignment's answer is not looked at: an unassigned fileref cannot be listed either.
  AssignedFileref fileref(kZeroFileref);
  fileref.Assign(FilerefEngineDisk, folder.text, folder.length);
  *head = nullptr;
  return HostFolderRead(Session()->directory, fileref.name(), nullptr, 0, head);
}

bool IsFolderEntry(const HostFolderEntry& entry) {
  return std::memcmp(entry.type, FolderEntryTypeFolder, FolderTypeCompareLength) == 0;
}

bool IsDotEntry(const HostFolderEntry& entry) {
  if (!IsFolderEntry(entry)) return false;
  const auto n = static_cast<int32_t>(StrLenSafe(entry.name));
  return EqualIgnoreCase(entry.name, n, ".", 1) || EqualIgnoreCase(entry.name, n, "..", 2);
}

int32_t PathBox(HostFrame* window, msg::MessageId text, PathText path, msg::MessageId title, int32_t style) {
  char line[kTextCapacity], heading[kTitleCapacity];
  TextOf(line, kTextCapacity, text, path);
  TextOf(heading, kTitleCapacity, title, {});
  return MessageBoxText(window, line, style, heading);
}

int32_t TwoLinePathBox(HostFrame* window, msg::MessageId title, msg::MessageId first, PathText path,
                       msg::MessageId second, int32_t style) {
  char one[kTextCapacity], two[kTextCapacity], heading[kTitleCapacity];
  // The lines point into one and two, which must stay alive until the box returns.
  MessageLine lines[2] = {
      {static_cast<uint32_t>(TextOf(one, kTextCapacity, first, path)), 0, one},
      {static_cast<uint32_t>(TextOf(two, kTextCapacity, second, {})), 0, two},
  };
  const int32_t headingLength = TextOf(heading, kTitleCapacity, title, {});
  MessageLineList list{2, 0, lines};
  return HostMessageBox(window, &list, heading, headingLength, style);
}

void PostPathNotice(uint32_t action, const char* path, int32_t length) {
  if (!path || length < 0) return;
  // Summed in 64 bits, so a length near the 32-bit limit cannot overflow.
  const int64_t size = int64_t{sizeof(PathNoticeHead)} + length + PathNoticeTail;
  // The bus copies what is posted: a record of a path that fits a path's room is built
  // on the stack, as one is posted for every path a delete or paste removes or adds.
  char local[sizeof(PathNoticeHead) + kHostPathMax + PathNoticeTail];
  // Declared outside the branch so that a heap record lives until the post.
  HostBlock<char> held;
  char* record = local;
  if (length > kHostPathMax) {
    held = HostBlock<char>(size);
    // Without memory the notice is dropped, and the caller is not told.
    if (!held) return;
    record = held.get();
  }
  PathNoticeHead head{};
  std::memset(head.fileref, ' ', sizeof head.fileref);
  head.length = static_cast<uint32_t>(length);
  std::memcpy(record, &head, sizeof head);
  std::memcpy(record + sizeof head, path, static_cast<size_t>(length));
  std::memset(record + sizeof head + length, 0, PathNoticeTail);
  // Action is the last part of the key, so an added and a removed path differ there while their
  // records have the same layout.
  const InterestRecord header{{PathNoticeKind, PathNoticeSubkind, action}};
  HostEventPost(Session(), &header, record, size);
}

}  // namespace zolzu2
