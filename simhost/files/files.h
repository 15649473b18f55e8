// Host files of the simulated host, over the real file system: filerefs, paths, folder
// listings, file operations, file-type icons and the formats that read listing texts.
//
// Paths are POSIX paths; "~" at the start is the home folder and a relative path is
// taken from the current folder (the runner's own unless one is set).  Nothing here
// follows a symbolic link: a link to a folder is listed, typed and removed as a link.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/host_folders.h"
#include "host/library.h"
#include "simhost/core/sim.h"
#include "simhost/files/folder_identity.h"
#include "simhost/io/file_version.h"

namespace sim {

// The warning of an assignment that took the place of another under the same name.
inline constexpr Status StatusFilerefReplaced = 0x1041;

// The operations that a path can be made to fail once.
enum class FileOp { Assign, Info, List, Create, Rename, Remove, Copy };

struct PostedPathNotice {
  uint32_t action;
  std::string fileref;  // blank padded, as posted
  std::string oldPath;  // rename only
  std::string path;
  int32_t recordSize;
};

class Files : public Area {
 public:
  explicit Files(Sim& sim);
  ~Files() override;
  void Account(std::vector<std::string>& problems) const override;
  // The answer to a question a change asked is a step of that change: what the change
  // listed is not yet what the user saw, and its folders are reached again by what it
  // listed.
  void BetweenEvents() override {
    if (sim_.QuestionWaits()) ForgetHeldFolders();
    else TurnEnds();
  }

  struct Fileref {
    std::string path;              // absolute, "." and ".." taken as text
    mutable std::string fullPath;  // what HostFileInfo answers, made when first asked
    mutable std::string keptPath;  // the same for a member's file that the path names in another spelling
    // What HostFileInfo answers beyond the path's own facts; a test may set them.
    uint32_t kind = FileKindDisk;
    int32_t number = FileInfoNoNumber;
    std::string type;  // 8 bytes; empty: the extension's
    std::string engine = "DISK";
    bool ownName = false;  // HostFileInfo sets FileAttributeOwnName
    bool session = false;  // assigned from the data folder for the whole session
    // Named by the host for a caller that gave no name: a routine's temporary, which it
    // must give back.  A name given is the user's choice, which stays.
    bool made = false;
  };

  // ---- filerefs: names are upper-cased and trimmed ----
  // A name already assigned is given the new path; the host's service then answers
  // StatusFilerefReplaced.
  Status Assign(char* name8, std::string_view path);
  Status Deassign(const char* name8);
  const Fileref* Find(const char* name8) const;
  // The kind flags, number and type (8 bytes, or empty for the extension's) the host
  // answers for an assigned fileref.
  bool SetFilerefFacts(const std::string& name, uint32_t kind, int32_t number, const std::string& type8);
  // The engine and the own-name mark the host answers for an assigned fileref.
  bool SetFilerefEngine(const std::string& name, const std::string& engine, bool ownName);
  // Assigns the filerefs that the data folder's filerefs.json names, each a name and a
  // path (relative to the data folder) or an object {"path", "engine", "ownName"}; they
  // stay for the session.  Problems go to the data-problem report.
  void AssignDataFilerefs(const std::string& dataDir);
  size_t LiveFilerefs() const { return filerefs_.size(); }
  const std::unordered_map<std::string, Fileref>& AllFilerefs() const { return filerefs_; }

  // ---- listings: counted against the directory object they were made for ----
  void* Directory() { return &directory_; }
  bool IsDirectory(const void* p) const { return p == &directory_; }
  // `paths` holds the entries' paths in order, each ended by a NUL.
  HostFolderEntry* MakeListing(std::vector<HostFolderEntry> entries, std::string paths);
  // A list of member matches; each detail text is pointed at by its item.
  MemberMatchItem* MakeMatchList(std::vector<MemberMatchItem> items, std::vector<std::string> details);
  // The host's chain of entry names a lookup gives (null when there are none).
  LookupName* MakeLookupList(std::vector<LookupName> names);
  Status FreeListing(const void* head);
  // The entries of a folder as the host's listing reads them (a link is a file), in the
  // file system's order, "." and ".." left out: name and whether it is a folder.
  Status ListFolder(const std::string& folder, std::vector<std::pair<std::string, bool>>* entries);
  int32_t CountListing(const void* head) const;
  size_t LiveListings() const { return listings_.size(); }

  // ---- filerefs opened as folders of facts, and the entries read from them ----
  Status OpenFolder(const std::string& path, void** folder);
  Status ReadFolderEntry(void* folder, FolderFactEntry** entry);
  Status FreeFolderEntry(void* folder, FolderFactEntry* entry);
  Status CloseFolder(void* folder);
  size_t OpenFolders() const { return folders_.size(); }

  // ---- file objects ----
  void* NewObject(const std::string& path);
  Status ReleaseObject(void* object);

  // ---- file-type icons (blank-padded 8-byte types) and icons of single files ----
  void SetTypeIcon(std::string_view type8, int32_t icon);
  void RemoveTypeIcon(std::string_view type8);
  int32_t TypeIcon(std::string_view type8) const;
  void SetFileIcon(const std::string& path, int32_t icon);
  const std::map<std::string, int32_t>& FileIcons() const { return fileIcons_; }

  // ---- formats ----
  // A format or informat the host does not know (for example NLDATM) answers
  // StatusUnknownFormat to its lookup.
  void SetFormatKnown(const std::string& name, bool known);
  bool FormatKnown(const std::string& name) const { return !unknownFormats_.count(name); }
  // The number (from 1) of a format the host only names (data file formats.txt), upper
  // case; -1 when it names none such.
  int32_t FormatNameNumber(const std::string& name);
  // How often a format was applied, by name.
  int64_t FormatReads(const std::string& name) const;
  // The longest text $QUOTE writes, as its lookup reports it and its use honours.
  void SetQuoteMaxOutput(int32_t bytes) { quoteMaxOutput_ = bytes; }
  int32_t QuoteMaxOutput() const { return quoteMaxOutput_; }
  void CountFormatRead(const std::string& name) { ++formatReads_[name]; }

  // ---- faults ----
  // The next `op` on exactly this path (as the host resolves it) fails with errno `error`.
  void FailPath(const std::string& path, FileOp op, int error);
  bool PathFails(const std::string& path, FileOp op, int* error);

  // ---- the folders the session listed, and the folders changes are made in ----
  // A listing read `folder` (an absolute path), found as `found`: from now on a change in
  // it is made only while its path still leads to that folder.  The folders it holds,
  // told one by one (NoteListedSubfolder), are held to what the listing found of them the
  // same way.  What a listing finds counts as what the user saw from the user's next turn
  // on; until then a change is held to what the user saw before, and else to the first
  // listing of the turn, so that a listing made during a change never stands for what
  // the user chose.
  void NoteListed(const std::string& folder, const FolderIdentity& found);
  void NoteListedSubfolder(const std::string& folder, std::string_view name, const FolderIdentity& found);
  // The folder a change is made in, held open for the rest of the user's turn, so that a
  // run of changes walks its path once.  It is reached by descriptor from the nearest
  // folder above it held for the turn; else from the nearest one a listing saw, which must
  // still be the folder that was listed; each folder between is opened within the one
  // above it, never through a link that a listing saw as a folder, and checked against
  // what was listed of it: -1 with StatusFolderChanged, its text naming the folder, when
  // one is not; with the errno's status when a folder below is missing.  A folder nothing
  // listed is opened by its path: -1 with `*why` 0 when it cannot be.
  int FolderForChange(std::string_view folder, Status* why);
  // The folder a listing reads, for the caller to own: below a folder held for the turn
  // (a walk that changes as it goes) reached as a change reaches it, never through a link
  // and checked against what was listed; else opened by its path, a link at its end not
  // followed.  -1 with the status why not (StatusNotAFolder for a link).
  int FolderForListing(const std::string& folder, Status* why);
  // The folder opened only while its path still leads to `listed`, for the caller to
  // hold: -1 with `*changed` when it does not (another folder, a link, or nothing), else
  // with `*error` the errno.
  static int OpenListedFolder(std::string_view folder, const FolderIdentity& listed, bool* changed, int* error);
  // 0 when no listing saw a folder at `path`, or the one it saw is `found`; else
  // StatusFolderChanged, naming it.
  Status StillListed(const std::string& path, const struct ::stat& found);
  // Whether a listing saw a folder at `path`: what is there now is looked at before it
  // is acted on.
  bool ListedAsFolder(std::string_view path) const { return Known(path) != nullptr; }
  // The folder a copy just made at `path`, `name` within the open `at` (`made`), or found
  // there to merge into: opened where it is without following a link, checked to be what
  // mkdir makes (an empty folder) or, found, what a listing saw
  // there, and held for the turn.  From then on a change in it or below is made in that
  // folder alone, as in one the user saw listed.  0, else StatusMadeFolderReplaced (made),
  // StatusNotAFolder or StatusFolderChanged (found), naming the path.
  Status HoldNewFolder(int at, const char* name, const std::string& path, bool made);
  // What a copy read of the file at `path`: kept until a move removes that path
  // (TakeCopied) or another copy reads it again.
  void NoteCopied(const std::string& path, const FileVersion& read);
  // What a copy read of `path`, taken; false when no copy read it.
  bool TakeCopied(const std::string& path, FileVersion* read);
  // A move removed a name of a file that has others, which it changed so (its time of
  // change): what a copy read of them as `was` is what they hold now, `left`.
  void OtherNamesLeft(const FileVersion& was, const FileVersion& left);
  // Forgotten when the user's turn comes, and when the host renames or removes a folder.
  void ForgetHeldFolders();
  // The user's turn: the folders held go, and what this turn's listings found is what
  // the user saw.
  void TurnEnds();
  // The host renamed a path: what was listed at it and below is at the new path now.
  void MoveListed(const std::string& from, const std::string& to);
  // The host removed a folder: what was listed at its path and below goes.
  void ForgetListed(const std::string& folder);
  size_t ListedFolders() const { return listed_.size() + seen_.size(); }

  // ---- path notices ----
  // Posts on the event bus what the host's own create-folder and rename services
  // announce, and keeps each notice for tests to read.
  void PostPathNotice(uint32_t action, const std::string& oldPath, const std::string& path);
  const std::vector<PostedPathNotice>& PathNotices() const { return notices_; }

  // ---- who else keeps files: told of each file the host's copy service made ----
  void OnFileCopied(std::function<void(const std::string& path)> watcher) { copyWatchers_.push_back(std::move(watcher)); }
  void FileCopied(const std::string& path) {
    for (auto& w : copyWatchers_) w(path);
  }

  // ---- folders whose files another area keeps as its own (a library's members) ----
  // `fileOf`: the file of the one a path there names, whatever the case of its name (empty
  // when it names none); `copy`: a copy onto such a name, made by the keeper whole (its
  // status), or nothing for a plain copy.  `fill` writes the source's bytes, `source` is
  // it, open.  `whole`: of a file whose bytes alone are not what it holds (a catalog's
  // database with its log beside it), `name` in the open folder `at` (at `path`, opened
  // as `opened`), the bytes a copy writes, or the status that refuses the copy; nothing
  // for its bytes.
  struct FolderKeeper {
    std::function<std::string(const std::string& path)> fileOf;
    std::function<std::optional<Status>(const std::string& target, int source, const std::function<int(int)>& fill)>
        copy;
    std::function<std::optional<Status>(int at, const std::string& name, const std::string& path,
                                        const struct ::stat& opened, std::string* bytes)>
        whole;
  };
  void KeepFolders(FolderKeeper keeper) { keeper_ = std::move(keeper); }
  const FolderKeeper& Keeper() const { return keeper_; }

  // ---- the folder that relative paths are taken from (empty: the runner's own) ----
  void SetCurrentFolder(std::string folder) { currentFolder_ = std::move(folder); }
  const std::string& CurrentFolder() const { return currentFolder_; }
  // ---- the folder "~" stands for (empty: the current folder; never the user's own) ----
  void SetHomeFolder(std::string folder) { homeFolder_ = std::move(folder); }
  const std::string& HomeFolder() const { return homeFolder_; }

  // ---- the folder-root releases the module reported, with the widths each root kept ----
  struct ReleasedRoot {
    const void* root;
    std::array<int32_t, HostFolderRootWidthCount> widths;
  };
  void NoteRootRelease(const void* root);
  const std::vector<ReleasedRoot>& ReleasedRoots() const { return releasedRoots_; }

 private:
  struct Listing {
    std::vector<HostFolderEntry> entries;
    std::string paths;
    std::vector<MemberMatchItem> matches;
    std::vector<std::string> details;
    std::vector<LookupName> names;
  };
  Sim& sim_;
  void* savedDirectory_;
  int directory_ = 0;  // its address is the session's directory object
  std::unordered_map<std::string, Fileref> filerefs_;
  uint32_t nextName_ = 1;
  std::unordered_map<const void*, Listing> listings_;
  std::map<void*, std::unique_ptr<std::string>> objects_;
  struct FactFolder {
    std::string path;
    std::map<void*, std::unique_ptr<char[]>> entries;  // read and not yet freed
  };
  std::map<void*, std::unique_ptr<FactFolder>> folders_;
  std::map<std::string, int32_t> fileIcons_;
  std::set<std::string> unknownFormats_;
  std::unordered_map<std::string, int32_t> formatNames_;
  bool formatNamesRead_ = false;
  int32_t quoteMaxOutput_ = 32767;
  std::map<std::string, int64_t> formatReads_;
  std::multimap<std::pair<std::string, FileOp>, int> pathFaults_;
  std::vector<PostedPathNotice> notices_;
  std::vector<std::function<void(const std::string&)>> copyWatchers_;
  FolderKeeper keeper_;
  std::vector<ReleasedRoot> releasedRoots_;
  std::string currentFolder_;
  std::string homeFolder_;
  // By path: what each folder was at the last listing the user saw of it, and what the
  // listings of this turn found (the first one of each folder); the folders this turn
  // listed, whose sub-folders' records the turn's end replaces.
  using Records = std::map<std::string, FolderIdentity, std::less<>>;
  Records listed_, seen_;
  std::set<std::string, std::less<>> seenFolders_;
  // What a change checks a folder against: what the user saw, else what this turn saw.
  const FolderIdentity* Known(std::string_view path) const;
  // Refuses a change in `folder`, naming it; what this turn's listings found there is
  // forgotten, so that it never stands for what the user saw.
  Status Refuse(std::string_view folder);
  struct HeldFolder {
    std::string path;
    int fd;
  };
  std::vector<HeldFolder> held_;  // the last used last
  std::unordered_map<std::string, FileVersion> copied_;
  // The copied paths of files with more than one name, by device and inode.
  std::map<std::pair<uint64_t, uint64_t>, std::vector<std::string>> copiedLinks_;
  int Held(std::string_view folder);
  int Hold(std::string_view folder, int fd);
  // Opens `folder` from `base`, the open folder at `from` (a folder above it), one folder
  // at a time as FolderForChange describes (`listing`: a link at its end not followed
  // either); held.  -1 with the status why not.
  int Descend(int base, std::string_view from, std::string_view folder, bool listing, Status* why);
  // Descend from `from`, opened only while it is still the folder `listed`; else refused,
  // naming the outermost folder that changed.
  int DescendFromListed(std::string from, FolderIdentity listed, std::string_view folder, bool listing, Status* why);
  // The listed folder that changed, or the outermost listed folder above it that changed
  // with it.
  std::string_view OutermostChanged(std::string_view folder) const;
};

// ---- path helpers shared by the services ----

// The absolute path that a text names: "~" expanded, a relative path taken from the
// current folder, "." and empty components dropped, ".." taken back one component.
// False for an empty text, a NUL inside or a result longer than HostPathMax.
bool ResolvePath(std::string_view text, std::string* out, Status* status);
// The path with every link of its folders resolved; its last component stays as it is,
// so that a link names itself.  Folders that do not exist yet are kept as text.
bool PhysicalPath(const std::string& resolved, std::string* out, Status* status);
// An errno as a host status.
Status FileStatus(int error);
// The name field as a fileref name: trimmed of blanks and zero bytes, upper-cased.
std::string FilerefKey(const char* name8);

// Date texts as the listing writes them and NLDATM and DATETIME read them, in UTC:
// "YYYY-MM-DD HH:MM:SS".  Values are seconds since 1970-01-01.
std::string DateText(int64_t seconds);
// The type of a file as the host names it: its extension upper-cased in 8 bytes, "FOLDER  "
// for a folder, "UNKNOWN " without one.
std::string FileType8(const std::string& path, bool folder);
bool ReadDateText(std::string_view text, double* seconds);

void BindFileServices(Sim& sim);

}  // namespace sim
