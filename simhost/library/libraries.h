// The host's libraries: each is known by its libref and holds members by type and name;
// a member of type CATALOG holds catalog entries.  A library of the data folder is the
// folder libraries/<libref>, a member one file in it whose extension gives its type; a
// catalog is a database (NAME.zolcatdb), made from its JSON seed (NAME.zolcat) the first
// time it is met without one.  WORK and libraries of the embedded data are held in
// memory.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <istream>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/entries.h"
#include "host/library.h"
#include "simhost/core/held_records.h"
#include "simhost/core/retired.h"
#include "simhost/core/sim.h"
#include "simhost/files/folder_identity.h"
#include "simhost/io/file_version.h"
#include "simhost/library/catalog_store.h"
#include "simhost/library/member_steps.h"
#include "simhost/library/table_description.h"

// An open catalog as the host keeps it.
struct HostCatalog : sim::HeldAtOwnAddress {
  std::string libref;
  std::string name;
  uint32_t mode = 0;
  int serial = 0;
  bool closed = false;
  bool hostsOwn = false;  // the profile catalog the host keeps open: no caller closes it
};

namespace sim {

// One item of a stored tree of named lists: a text (C), a double (N), a 32-bit integer
// (I) or a sublist (L).  In the catalog file a list is an array of items, each an object
// with an optional "name" and exactly one of the keys "C", "N", "I" and "L".
struct StoredListItem {
  bool named = false;
  std::string name;
  char kind = 'C';
  std::string text;
  double number = 0;
  int32_t integer = 0;
  std::vector<StoredListItem> items;
};
using StoredList = std::vector<StoredListItem>;
// Lists nest at most this deep (the root list is level 1); a deeper tree is refused.
inline constexpr int kMaxStoredListDepth = 32;

struct CatalogEntry {
  std::string name;  // upper case
  std::string type;  // upper case, at most 8 characters
  std::string description;
  std::vector<std::string> lines;
  std::optional<StoredList> lists;  // the entry's tree of named lists, when it has one
  std::string extra;  // the seed's fields the host does not use, as a JSON object; or empty
  // When the seed gives them ("YYYY-MM-DD HH:MM:SS"), in seconds; else the seeding's time.
  std::optional<int64_t> created, modified;
};

}  // namespace sim

// An open listing of a catalog's entries of one type: the names as they were at the open.
struct HostCatalogDir : sim::HeldAtOwnAddress {
  std::string catalog;  // libref.name, for the accounting
  std::vector<std::string> names;
  size_t next = 0;
  bool closed = false;
};

// An open catalog entry.  A read works on the entry as it was at the open; a write
// gathers the new content, which replaces the entry when the handle is closed whole.
struct HostCatalogEntry : sim::HeldAtOwnAddress {
  std::string libref;
  std::string catalog;
  std::string name;  // upper case
  std::string type;  // upper case, trimmed
  uint32_t mode = 0;
  uint32_t recordLength = EntryRecordLength;
  int serial = 0;
  bool closed = false;
  bool spoiled = false;  // a write was refused: closing keeps the old entry
  sim::EntryLines lines;
  std::string description;
  size_t next = 0;  // the record a read gives next
  std::optional<sim::StoredList> lists;
  std::optional<std::string> extra;  // the stored entry's further facts, JSON
  int64_t created = 0, modified = 0;
  std::optional<std::string> newDescription;  // set in EntryUpdate mode, written at the close
};

namespace sim {

// Texts numbered for the process, each held once and kept to its end: a number's text is
// written, under the numbering's lock, before the number is handed out, and never moves,
// so reading it takes no lock.
class TextNumbers {
 public:
  // Numbered from 0, at most `limit` (up to 2^24) texts; past that, a length_error naming
  // `what`.
  uint32_t Number(std::string_view text, uint32_t limit, const char* what);
  const std::string& Text(uint32_t number) const { return *chunks_[number >> kChunkBits][number & kChunkMask]; }

 private:
  static constexpr uint32_t kChunkBits = 8, kChunkMask = (1u << kChunkBits) - 1, kChunks = 1u << 16;
  struct Known;  // the numbers by text
  const std::string** chunks_[kChunks] = {};
  Known* known_ = nullptr;
};

// A member's type: the process holds each type's text once, and a member its number.
class MemberType {
 public:
  MemberType() : id_(None()) {}
  MemberType(std::string_view type) : id_(Number(type)) {}
  MemberType(const char* type) : MemberType(std::string_view(type)) {}
  MemberType(const std::string& type) : MemberType(std::string_view(type)) {}

  const std::string& str() const { return numbers_.Text(id_); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  const char* data() const { return str().data(); }
  int compare(std::string_view other) const { return std::string_view(str()).compare(other); }

  friend bool operator==(const MemberType& a, const MemberType& b) { return a.id_ == b.id_; }
  friend bool operator==(const MemberType& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const MemberType& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const MemberType& a, const char* b) { return a.str() == b; }
  friend std::string operator+(const MemberType& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const MemberType& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const char* a, const MemberType& b) { return a + b.str(); }
  friend std::string operator+(const std::string& a, const MemberType& b) { return a + b.str(); }

 private:
  static inline constinit TextNumbers numbers_;
  static uint32_t Number(std::string_view type) { return numbers_.Number(type, 1u << 24, "member types"); }
  static uint32_t None() {
    static const uint32_t none = Number({});
    return none;
  }
  uint32_t id_;
};

// A member's name: up to 15 characters in place, as most are, a longer one in a block of
// its own; half the size of a std::string.
class MemberName {
 public:
  MemberName() { Clear(); }
  MemberName(std::string_view name) { Assign(name); }
  MemberName(const char* name) : MemberName(std::string_view(name)) {}
  MemberName(const std::string& name) : MemberName(std::string_view(name)) {}
  MemberName(const MemberName& other) { Assign(other.view()); }
  MemberName(MemberName&& other) noexcept : bytes_(other.bytes_) { other.Clear(); }
  MemberName& operator=(const MemberName& other) {
    if (this != &other) *this = MemberName(other);
    return *this;
  }
  MemberName& operator=(MemberName&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  ~MemberName() { Release(); }

  std::string_view view() const {
    if (!Far()) return std::string_view(bytes_.data(), kInPlace - static_cast<size_t>(bytes_[kInPlace]));
    const char* text = nullptr;
    uint32_t size = 0;
    std::memcpy(&text, bytes_.data(), sizeof text);
    std::memcpy(&size, bytes_.data() + sizeof text, sizeof size);
    return std::string_view(text, size);
  }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return str(); }
  size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  const char* data() const { return view().data(); }

  friend bool operator==(const MemberName& a, const MemberName& b) { return a.view() == b.view(); }
  friend bool operator==(const MemberName& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const MemberName& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const MemberName& a, const char* b) { return a.view() == b; }
  friend std::string operator+(const MemberName& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const MemberName& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const char* a, const MemberName& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const std::string& a, const MemberName& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(std::string&& a, const MemberName& b) { return std::move(a.append(b.view())); }
  friend std::ostream& operator<<(std::ostream& out, const MemberName& name) { return out << name.view(); }

 private:
  static constexpr size_t kInPlace = 15;
  // In place, the last byte holds how many of the 15 are unused (0 for a full one, which
  // then ends in a zero byte like the others); far, it is kFar, and the block's address
  // and the size come first.
  static constexpr char kFar = char(0x80);
  bool Far() const { return bytes_[kInPlace] == kFar; }
  void Clear() {
    bytes_.fill(0);
    bytes_[kInPlace] = static_cast<char>(kInPlace);
  }
  void Release() {
    if (!Far()) return;
    char* text = nullptr;
    std::memcpy(&text, bytes_.data(), sizeof text);
    delete[] text;
  }
  void Assign(std::string_view name);
  std::array<char, kInPlace + 1> bytes_;
};

// What few members have: kept apart, so that a library of many plain members holds each
// in a few words.
struct MemberDetails {
  std::string fileName;  // only where it is not the one made from the name and type
  std::string seedName;
  std::string unreadable;
  std::shared_ptr<CatalogStore> store;
  std::shared_ptr<const TableDescription> description;
  std::shared_ptr<const MddbDescription> mddb;
  std::shared_ptr<const std::string> descriptionText;  // what the host cannot write out again
  uint64_t descriptionDigest = 0;
  int64_t listedVersion = -1;
  int tableHandles = 0;
  bool updateHandle = false;
};

// The bits of a member's file identity (MemberFileIdentity).
inline constexpr int kMemberIdentityBits = 29;

// Known, once its library is read, by its file's name and size.  A member whose file
// cannot be used as it is (a link, two files whose names differ only in case, a seed that
// is no catalog) is kept, listed and never written, so that nothing of the user's is
// replaced.  A large library holds many: a member keeps its files' names only, and its
// paths are made from its library's folder when asked for (MemberFile).
struct Library;
struct Member {
  Member() = default;
  Member(const Member& other);
  Member& operator=(const Member& other);
  Member(Member&&) noexcept = default;
  Member& operator=(Member&&) noexcept = default;

  MemberName name;  // upper case
  uint64_t size = 0;      // bytes of its file
  MemberType type;        // CATALOG, DATA, ...
  bool writable : 1 = true;  // false: read-only, though its library may be written
  // Which file its data was when the session listed it or made it (MemberFileIdentity);
  // 0 for none (held in memory, or not a file the host can use).  Beside the flags, so
  // that a record stays five words.
  uint32_t identity : kMemberIdentityBits = 0;

  // The member's file (a catalog's database); empty: held in memory.  Set it once the name
  // and type are: a name made from them is not stored.
  std::string FileName() const;
  void SetFileName(std::string_view fileName);
  // A catalog's JSON seed, when the folder holds one.
  const std::string& SeedName() const { return details_ ? details_->seedName : Empty(); }
  void SetSeedName(std::string_view seed);
  // Why its file cannot be used; empty when it can.
  const std::string& Unreadable() const { return details_ ? details_->unreadable : Empty(); }
  void SetUnreadable(std::string_view why);
  // A catalog's entries, open for the session.
  const std::shared_ptr<CatalogStore>& Store() const;
  void SetStore(std::shared_ptr<CatalogStore> store);
  // A DATA, TABLE or VIEW member's description (its file's name with ".json" added);
  // null: an empty table.  Never changed in place: a write puts a new one.
  const std::shared_ptr<const TableDescription>& Description() const;
  void SetDescription(std::shared_ptr<const TableDescription> description);
  // An MDDB member's description, read once; null: an empty database.
  const std::shared_ptr<const MddbDescription>& Mddb() const;
  void SetMddb(std::shared_ptr<const MddbDescription> mddb);
  // The text an MDDB member's description was read from, where it has no file (the
  // embedded data): what a copy of it writes.
  const std::shared_ptr<const std::string>& DescriptionText() const;
  void SetDescriptionText(std::shared_ptr<const std::string> text);
  // The digest of the description file this session knows beside it (DescriptionDigest);
  // 0 for none.
  uint64_t DescriptionDigest() const { return details_ ? details_->descriptionDigest : 0; }
  void SetDescriptionDigest(uint64_t digest);
  // A catalog's changes committed by other sessions as its store counted them when the
  // session listed it (CatalogStore::CommittedVersion); -1 for none.
  int64_t ListedVersion() const { return details_ ? details_->listedVersion : -1; }
  void SetListedVersion(int64_t version) { Details().listedVersion = version; }
  // Open table handles, and whether one of them may change it.
  int TableHandles() const { return details_ ? details_->tableHandles : 0; }
  bool UpdateHandle() const { return details_ && details_->updateHandle; }
  void SetHandles(int tableHandles, bool updateHandle);

 private:
  static const std::string& Empty();
  MemberDetails& Details();
  // Where its file's name comes from.
  enum class FileKind : uint8_t { None, Lower, AsIs, Stored };
  FileKind Kind() const { return static_cast<FileKind>(fileKind_); }
  void SetKind(FileKind kind) { fileKind_ = static_cast<uint8_t>(kind); }
  uint8_t fileKind_ : 2 = 0;
  std::unique_ptr<MemberDetails> details_;
};
static_assert(sizeof(Member) == 40, "a member's record is five words");

// The path of a member's file in its library's folder, and of its seed; empty for what it
// does not have (nothing for a library held in memory).
std::string MemberFile(const Library& library, const Member& member);
std::string SeedFile(const Library& library, const Member& member);
// Whether members of the type have a table's description.
bool IsTableType(std::string_view type);
// The kind a member type names where names are told apart (simhost/library/
// member_files.cpp): TABLE is DATA, as the member services are handed a TABLE member.
std::string_view MemberKind(std::string_view type);
// The other type of the kind (TABLE for DATA, DATA for TABLE); empty for any other type.
std::string_view KindFellow(std::string_view type);
// Whether members of the type have a description beside their file (tables and MDDBs).
bool IsDescribedType(std::string_view type);
// A file of a library's folder: the folder's text and the name, no path object's parts.
std::string InFolder(const std::string& folder, std::string_view fileName);
// Which file a member's data is, from its facts: a digest of its device and inode and, but
// for a catalog's database (written in place), its size and time of modification, so that
// a file made anew at the name under an inode number used again is told apart.  Of
// kMemberIdentityBits bits, never 0.
uint32_t MemberFileIdentity(const struct ::stat& st, std::string_view type);
// The status a member's write failed with, as the user is told: a full disk, and a folder
// that takes no writes (its text naming the library), say so.
Status MemberWriteStatusOf(int error, const Library& library);
// Where a member's description lies; empty for a member held in memory.
std::filesystem::path DescriptionFile(const Library& library, const Member& member);

// What a description's text is, for telling whether the one at a member's name is still
// the one a session read (never 0, which stands for none).
uint64_t DescriptionDigest(std::string_view text);

// How a library is assigned: whether its member names keep their case, and its engine.
// A library folder may say so in its settings file (kLibrarySettingsFile), with whether
// it is read-only, its capability bits and the folders of its further levels.
struct LibraryTraits {
  bool keepsCase = false;
  std::string engine = "V9";
  bool readOnly = false;
  uint32_t capabilities = 0;
  std::vector<std::filesystem::path> levels;  // after the library's own folder
};
inline constexpr char kLibrarySettingsFile[] = ".library.json";
// Reads a settings file: {"readOnly", "keepsCase", "engine", "capabilities", "levels":
// [folders, relative to the library's]}; keys it lacks keep what `traits` holds.  False
// with the reason for a file of another shape.
bool ReadLibrarySettings(std::istream& in, const std::filesystem::path& folder, LibraryTraits* traits,
                         std::string* reason);

class Libraries;

// A library's members, by (type, name).  While they came in that order and none was
// dropped, the records themselves are the listing and nothing else is held; the listing
// order is made the first time that stops being true, and sorted once after each change.
// While the records are the listing, a lookup halves them (log n comparisons); the lookup
// hash is made only when that order ends (a put out of order, a drop before the last), so
// that a library read, listed, or pasted into in order holds only its records.  A member
// stays where it was made until it is dropped, so callers may hold it.
class MemberTable {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Member;
    using difference_type = std::ptrdiff_t;
    using pointer = Member*;
    using reference = Member&;
    Iterator() = default;
    // `order` null: the records in their own order.
    Iterator(size_t at, const uint32_t* order, const MemberTable* table) : at_(at), order_(order), table_(table) {}
    Member& operator*() const { return table_->At(order_ ? order_[at_] : static_cast<uint32_t>(at_)); }
    Member* operator->() const { return &**this; }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { return Iterator(at_++, order_, table_); }
    bool operator==(const Iterator& other) const { return at_ == other.at_ && table_ == other.table_; }

   private:
    size_t at_ = 0;
    const uint32_t* order_ = nullptr;
    const MemberTable* table_ = nullptr;
  };

  MemberTable() = default;
  MemberTable(const MemberTable&) = delete;
  MemberTable& operator=(const MemberTable&) = delete;
  MemberTable(MemberTable&&) = default;
  MemberTable& operator=(MemberTable&&) = default;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // In (type, name) order.  A change while listing ends the listing's iterators.
  Iterator begin();
  Iterator end();
  // The member of that type whose name is `key`, as stored, or case ignored where the
  // table folds case; or null.
  Member* Find(std::string_view type, std::string_view key) const;
  // The member put under its (type, name); one already there takes its place, at its
  // address.  Whether it is new.
  std::pair<Member*, bool> Put(Member&& member);
  // The member goes; its record is used again for the next member made.
  void Erase(Member& member);
  // Room for `count` members without moving what indexes them.
  void Reserve(size_t count);
  // Whether names are told apart by their upper-cased form (a library whose names do not
  // keep their case); what is held is indexed again when it changes.
  void FoldCase(bool fold);

 private:
  static constexpr uint32_t kChunk = 256;
  Member& At(uint32_t index) const { return chunks_[index / kChunk][index % kChunk]; }
  // The slot holding the member of that type and name, or the empty slot where it goes.
  size_t Slot(std::string_view type, std::string_view key) const;
  size_t Hash(std::string_view type, std::string_view key) const;
  bool Same(const Member& member, std::string_view type, std::string_view key) const;
  bool Before(const Member& a, const Member& b) const;
  // Makes the hash, when it is not yet, for the members held.
  void Index() const;
  void Rehash(size_t slots) const;
  // The listing is no longer the records' own order: the hash keeps them from now on.
  void LeaveRecordOrder();

  std::vector<std::unique_ptr<Member[]>> chunks_;  // records, never moved
  uint32_t made_ = 0;                              // records handed out of the chunks
  std::vector<uint32_t> free_;                     // records dropped, to be used again
  // Record + 1, or 0: open addressing.  Empty until a put or drop needs it; from then on
  // (and always outside the records' order) it holds every member.
  mutable std::vector<uint32_t> slots_;
  size_t count_ = 0;
  // Records 0 .. made_-1 are the members, each before the next: the listing needs no order_.
  bool byRecord_ = true;
  std::vector<uint32_t> order_;  // records, outside the records' order
  bool ordered_ = true;
  bool fold_ = true;
};

struct Library {
  std::string libref;            // upper case
  std::filesystem::path folder;  // empty: held in memory
  std::string folderText;        // the folder as HostLibraryCheck hands it out
  std::vector<std::string> levelTexts;  // its further levels' folders, likewise
  bool writable = true;
  LibraryTraits traits;
  LibraryCapabilities capabilities{};  // traits.capabilities, as HostLibraryCheck points to it
  // By (type, name): the name upper-cased, or as stored where names keep their case.  A
  // library of the data folder reads its members when first asked for them (or looked up
  // by its libref), so that a start costs nothing for the libraries no step uses.
  MemberTable& Members();
  // Where names keep their case: the members by (type, upper-cased name).
  std::multimap<std::pair<std::string, std::string>, Member*> folded;
  // Changes when a member comes or goes, to a number no library had before: what is
  // built from the members (a listing's order) is built again only then.
  uint64_t changes = 0;
  // Descriptions the folder was found to hold without their member, by the member file's
  // name: a member later made under that name must not take one up.
  std::set<std::string> looseDescriptions;
  // The notes of changes cut off by a kill that its folder holds and that cannot be acted
  // on, by name: they stay as they are, and a catalog they name is not made anew from
  // its seed.
  std::set<std::string> leftNotes;
  // What its folder was when its members were read: a change is made in it only while its
  // path still leads there.  None: its folder could not be read.
  std::optional<FolderIdentity> listed;

 private:
  friend class Libraries;
  MemberTable members_;
  Libraries* unread_ = nullptr;  // set until the members are read
};

// A libref: 1 to 8 characters, a letter or '_' first, then letters, digits or '_'.
bool IsValidLibref(std::string_view name);
// The member type that a file extension gives ("zolcat" is CATALOG); empty for none.
std::string MemberTypeOfExtension(std::string_view extension);
// The file of a member: its name in lower case (as it is, where names keep their case)
// with its type's extension (a catalog's seed); empty when the name is no valid member
// name (so it can never name a path) or the type has no file.
std::string MemberFileName(std::string_view name, std::string_view type, bool keepsCase = false);
// The file of a catalog's database, likewise.
std::string CatalogStoreFileName(std::string_view name, bool keepsCase = false);
// Reads a JSON catalog: {"entries": [{"name", "type", "description", "lines": [...]}]}.
// One entry at a time is held while reading, so a large file costs little memory; each
// goes to `each` (null: only check), which answers false to stop.  A second "entries"
// key calls `restart`: what came before it is not the catalog's.  False with the reason.
// `dropped` (when given) is told of what the file holds that no entry keeps: a line that
// is not a text, "lines" that are no list, a top-level key other than "entries" and
// "description".
bool ReadCatalog(std::istream& in, const std::function<bool(CatalogEntry&&)>& each,
                 const std::function<void()>& restart, std::string* reason,
                 const std::function<void(const std::string&)>& dropped = nullptr);

class Libraries : public Area {
 public:
  explicit Libraries(Sim& sim);
  ~Libraries() override { ForgetHeldFolders(); }

  Library* Find(std::string_view libref);
  // Every assigned library, by libref.
  std::map<std::string, Library>& All() { return libraries_; }
  // Assigns a libref to a folder, or to memory when the folder is empty.
  Library& Assign(const std::string& libref, std::filesystem::path folder = {});
  // Assigns a libref to a folder and reads its members; a libref on a folder that another
  // libref names already (by identity) names that library too.  Null when the libref is
  // taken by another library.
  Library* Attach(const std::string& libref, const std::filesystem::path& folder, LibraryTraits traits = {});
  // The member of that name and kind (DATA and TABLE one kind, of the type asked for
  // first): the name upper-cased, or, where names keep their case, exactly as given.
  Member* FindMember(Library& library, std::string_view type, std::string_view name);
  // The member whose name is `key` as the library compares names, of that kind; or null.
  Member* Namesake(Library& library, std::string_view type, std::string_view key);
  // The members of that kind whose names equal the name, case ignored.
  std::vector<Member*> Matches(Library& library, std::string_view type, std::string_view name);
  // The key of a member's name in its library.
  static std::string NameKey(const Library& library, std::string_view name);
  Member& PutMember(Library& library, Member member);
  void DropMember(Library& library, Member& member);
  // Whether an open catalog or table handle names the member.
  bool IsOpen(const Library& library, const Member& member) const;

  // The member of `from` copied to `name` in `to`, replacing a member of that name in one
  // step (WriteFileSafely): a copy that fails leaves the old one.  Never onto its source,
  // and never over a file the library did not list: StatusMemberAppeared, the file taken
  // in as the member it is.  A new member appears whole or not at all.
  Status CopyMember(Library& from, Member& source, Library& to, const std::string& name);
  Status DeleteMember(Library& library, Member& member);
  // Never onto another member; a name that differs only in case renames the member where
  // names keep their case.
  Status RenameMember(Library& library, Member& member, const std::string& name);
  // A host file copied onto a member's name in a library's folder (`target`, its path):
  // the member it names (whatever the case of its name, DATA and TABLE one) replaced
  // whole by the file; nothing when the folder is no library's folder the session
  // listed or the name no member's (the copy is then a plain one).  `fill` writes the
  // file's bytes, `source` is what it reads.
  std::optional<Status> CopyOntoMember(const std::string& target, int source, const std::function<int(int)>& fill);
  // The file of the member that `path`, in a library's folder, names (whatever the case of
  // its name, DATA and TABLE one); empty when it names none.
  std::string MemberFileNamed(const std::string& path);
  // What the member's file is now (nothing for a member held in memory, or one not there).
  FileVersion Opened(Library& library, const Member& member);
  // Writes the member's description, only while its file is still `opened` and its
  // description the one of digest `described` (what was opened to be described; 0: none)
  // and no other session's change of it is under way: StatusMemberReplaced and nothing
  // written when it is not.
  Status WriteDescription(Library& library, Member& member, const FileVersion& opened, uint64_t described,
                          const std::string& text);
  // Takes the libref away; false when it names no library.
  bool Deassign(std::string_view libref);
  // A catalog's store; null when the member is no catalog or cannot be used.
  CatalogStore* Catalog(Member& member);
  // Every entry of a catalog with its content (for fixtures and checks); nothing when it
  // cannot be read.
  std::optional<std::vector<CatalogEntry>> Entries(Member& member);
  // Makes an empty catalog, its database in the library's folder when it has one.
  Status CreateCatalog(Library& library, const std::string& name, Member** out);

  // The names and types of a catalog member's entries (type empty: every type).
  Status EntryNamesAndTypes(Library& library, const std::string& catalog, const std::string& type,
                            std::vector<std::pair<std::string, std::string>>* out);
  // HostCatalogOpen and HostCatalogClose.
  int32_t OpenCatalog(const CatalogOpenRequest& request, HostCatalog** out);
  Status CloseCatalog(HostCatalog* catalog);
  int OpenCatalogs() const;
  // What holds the library now: its open catalogs and catalog entries, one text each.
  std::vector<std::string> Holders(std::string_view libref) const;

  // The entry service (HostCatalogEntryOpen ... Rewind).
  Status OpenEntry(EntryRequest& request, HostCatalogEntry** out);
  Status CloseEntry(HostCatalogEntry* entry, int32_t flags);
  // The open entry a handle names; null, with a fault naming the service, for anything
  // else.
  HostCatalogEntry* LiveEntry(HostCatalogEntry* entry, const char* service);
  int OpenEntries() const;
  // The store of an open catalog, for a service that reads it or (`change`) changes it;
  // null with the status why (a fault for a handle that is no open catalog).
  CatalogStore* StoreOf(HostCatalog* catalog, const char* service, bool change, Status* why);
  // The name and type a request names, upper-cased and checked.
  static Status EntryKey(const EntryRequest& request, std::string* name, std::string* type);
  // HostCatalogEntryDelete, Copy, Rename and SetAttr, each one change of its catalog.
  Status DeleteEntry(const EntryRequest& request);
  Status CopyEntry(const EntryRequest& source, const EntryRequest& target);
  Status RenameEntry(const EntryRequest& from, const EntryRequest& to);
  // Sets the description an entry open in EntryUpdate mode writes when it closes.
  Status SetEntryDescription(HostCatalogEntry* entry, std::string_view description);
  // Closes the handle without writing what was set in it.
  Status AbandonEntry(HostCatalogEntry* entry);
  // The facts of an open entry by item (HostCatalogEntryAttr).
  Status EntryItem(HostCatalogEntry* entry, int32_t item, void* answer);
  // HostCatalogQuery and HostProfileCatalog.
  Status QueryCatalog(HostCatalog* catalog, int32_t mode, void* answer);
  HostCatalog* ProfileCatalogHandle();

  // The open catalog a handle names; null, with a fault naming the service, for anything
  // else.
  HostCatalog* LiveCatalog(HostCatalog* catalog, const char* service);
  // The entry names of one type of a catalog member, in the catalog's order.
  Status EntryNames(Library& library, const std::string& catalog, const std::string& type,
                    std::vector<std::string>* names);
  // HostCatalogDirOpen ... Close.
  Status OpenDir(HostCatalog* catalog, const std::string& type, HostCatalogDir** out);
  Status NextDir(HostCatalogDir* dir, CatalogDirRecord* record);
  Status CloseDir(HostCatalogDir* dir);

  // The facts of one level as HostLibraryInfoGet lists them (level 1 the library's own
  // folder), given back with FreeInfo; null when the level has no folder to tell of.
  LibraryInfoNode* MakeInfo(Library& library, size_t level);
  bool FreeInfo(LibraryInfoNode* list);

  void Account(std::vector<std::string>& problems) const override;
  void BetweenEvents() override {
    ForgetHeldFolders();
    readThisTurn_.clear();
    unlisted_.clear();
    copied_.reset();
    lastFolder_.reset();
  }

  // Who is told of changes, whoever made them: a member of that type and name came or
  // went; a catalog's entries changed; a libref was assigned or taken away.
  struct ChangeWatcher {
    std::function<void(const Library&, std::string_view type, std::string_view name)> member;
    std::function<void(const Library&, std::string_view catalog)> entries;
    std::function<void(std::string_view libref)> libraries;
  };
  void Watch(ChangeWatcher watcher) { watcher_ = std::move(watcher); }
  // A catalog of the library had entries made, changed or removed.
  void EntriesChanged(std::string_view libref, std::string_view catalog);

  // The library listed again from its folder, as a user who asks for its members again
  // sees them (REFRESH, a new Explorer, a selector opening it): what came is taken in,
  // what went is dropped, the members still there keep their records and what holds
  // them, and the change watchers hear of each, as of the host's own changes.  One read
  // of the folder.  A library read already in the user's turn, held in memory, or whose
  // folder is no longer the one listed stays as it is.
  void Relist(Library& library);

  // The library's folder, held open for the rest of the user's turn, for a change in it
  // or a read of a member it copies: -1 with StatusLibraryChanged (its text naming the
  // folder and the library) when its path no longer leads to the folder whose members
  // were listed, else with the status of the failure.
  int FolderForChange(Library& library, Status* why);

 private:
  friend struct Library;
  void ForgetHeldFolders();
  // A file made in a library's folder becomes its member at once.
  void FileArrived(const std::filesystem::path& file);
  // The member a file of the library's folder (`fileName` in the open folder `at`, at
  // `path`) makes, taken into the library: the one it had, if any; null when the file
  // makes none (a description is noted as such).  What is no regular file is taken as
  // a member that is never written.
  Member* TakeIn(Library& library, const std::string& fileName, int at, const std::string& path);
  // A file that came to a member's name after the listing, found by a copy or a look there:
  // taken in whole, with the description beside it (but one the listing found there alone),
  // so that the question then asked about it is about the member as it is.
  Member* TakeInAppeared(Library& library, int at, const std::string& fileName);
  // A file of the library's open folder `at` that would be the member of that type and
  // name but that the listing did not show: made since in another spelling (another case
  // where names do not keep theirs, the other type of DATA and TABLE, a catalog's seed or
  // database).  Taken in as the member it is and answered; null when there is none.  The
  // folder is read for it at most once in the user's turn.
  Member* TakeInOtherSpelling(Library& library, int at, std::string_view type, const std::string& name);
  // The first file of the library's open folder `at` but `self` that is a file of the member
  // of that type's kind and that name, in whatever spelling a listing takes for it; empty
  // when there is none.
  static std::string MemberFileIn(const Library& library, int at, std::string_view type, const std::string& name,
                                  std::string_view self);
  void LoadFolder(const std::filesystem::path& root);
  // A library of a folder: its settings now, its members when first used.
  void LoadLibrary(Library& library);
  // As above, its settings file looked for under `name` in the open folder `at`.
  void LoadLibrary(Library& library, int at, std::string_view name);
  void ReadMembers(Library& library);
  // Reads the description of `member`, its data the file `dataFile` of the listed folder
  // `at`, as the changes of other sessions under way (`live`) will leave it; `listed`:
  // the listing found a description beside the data.  The data file whose description
  // was used (so that it is not loose), or empty.
  std::string ReadListedDescription(Library& library, Member& member, int at, const std::string& dataFile,
                                    bool listed, const std::vector<MemberStepPlan>& live);
  void LoadEmbedded();
  // A member of that file name, or null when the name makes none.
  Member* AddMember(Library& library, const std::string& fileName);
  // Reads a table member's description, when it has one; one that cannot be read makes
  // the member unreadable, reported.
  void LoadDescription(const Library& library, Member& member, std::string_view text, const std::string& file);
  void UnreadableTable(const Library& library, Member& member, const std::string& file, const std::string& reason);
  // Writes a copied table's description beside the copy (none: the old one goes), within
  // the target's folder as held; false, the copy keeping the old member's description,
  // when it cannot be written.
  bool CopyDescription(const Library& to, Member& made, const Member* old,
                       const std::optional<std::string>& description, int toFolder);
  // The copy stays without a description of its own (the old member's, if any); false.
  bool Undescribed(Member& made, const Member* old, const std::string& why);
  // Reports why a catalog's file cannot be used; it is then left alone.
  void Unreadable(const Library& library, Member& member, const std::filesystem::path& file,
                  const std::string& reason);
  // A catalog member's seed, opened to be read within its library's folder as listed,
  // never through a link and never waiting on a fifo; null with why not.
  std::unique_ptr<std::istream> OpenSeed(Library& library, const Member& member, std::string* problem);
  // Opens a catalog's database, made from its seed when there is none yet; false, with
  // the member unreadable or a fatal problem reported, when it cannot be used.
  bool OpenStore(Library& library, Member& member);
  // Puts a written entry in its catalog: a failure keeps the old entry.
  Status ReplaceEntry(HostCatalogEntry& written);

  // ---- one member, all its files (simhost/library/member_files.cpp) ----
  // A catalog's database `name` in the open folder `at` (at `path`, opened as `opened`)
  // with its log beside it: its bytes with the log taken in, or the status that refuses
  // its copy, named; nothing for any other file.
  std::optional<Status> CatalogWithLog(int at, const std::string& name, const std::string& path,
                                       const struct ::stat& opened, std::string* bytes);
  // The library whose listed folder is `folder` (by identity), or null.
  Library* LibraryOfFolder(const std::string& folder);
  // The last folder LibraryOfFolder looked up, and its library; for the user's turn, and
  // until a library is assigned, taken away or read.
  std::optional<std::pair<std::string, Library*>> lastFolder_;
  // The member's files beside its data that are there now in the open `folder`, each
  // with its identity: its description, a catalog's log, index and journal, and seed.
  // `unknown`: a description looked for though this session knows of none.
  std::vector<MemberStepPlan::Other> OtherFiles(const Library& library, int folder, const Member& member,
                                                bool unknown = false);
  // Names on standard error, once a session, a note that is left as it is, and why.
  void TellLeftNote(const Library& library, const std::string& note, const std::string& why);
  // The status of a change of `member` whose note could not be begun (`error`, as
  // MemberStepNote::Begin answers it): a note left there is named in it.
  Status StepRefused(const Library& library, std::string_view member, const MemberStepNote& note, int error);
  std::set<std::string> notesTold_;  // left notes named, by path
  void NoteLeftNotes(Library& library, const std::vector<std::pair<std::string, std::string>>& left);
  // A catalog's database held alone with its log folded in (CatalogHold), its own
  // connection closed first; null with the status why.
  std::unique_ptr<CatalogHold> HoldCatalog(Library& library, Member& member, Status* why);
  // Whether the member is still what this session listed, looked at just before a change
  // acts on it in the open `folder`: its data the file listed (MemberFileIdentity) and,
  // with `described`, its description the one read (by digest; one the listing took for
  // none of the member's is not looked at), or a catalog's entries as they were (no other
  // session committed a change since).  0; StatusMemberGone when its data is not there,
  // StatusMemberNotAFile when something else is; else StatusMemberNotListed naming it.  A
  // member held in memory always is, and so is one no listing saw (identity 0).
  Status AsListed(const Library& library, int folder, const Member& member, bool described);
  // The identity of the member's data file as it is now in the open `folder` (0 when no
  // file is there), for a member just made, moved or opened there.
  static uint32_t IdentityIn(int folder, const Member& member);
  // Makes the name of a catalog's database about to be made in the open `folder` free of
  // what lies at its log's, index's and journal's names without it (db::ClearOrphanCompanions):
  // 0, else StatusCatalogNameHeld naming the file, nothing made.
  Status ClearCatalogName(const Library& library, int folder, const std::string& database);
  // Writes the member `made` (its file name set) into the open `folder` whole or not at
  // all: its data by `fill` (which answers an errno, and counts what it wrote), its
  // description's text when it has one; replacing `old`, whose files all go, or where
  // nothing is (StatusMemberAppeared when a file came to its name).
  Status WriteMemberFiles(Library& to, int folder, Member& made, Member* old,
                          const std::function<int(int fd, uint64_t* written)>& fill,
                          const std::optional<std::string>& description);
  // The last member a copy read, its data and description as they were read, so that a
  // move (a copy, then the delete of its source) removes only those, unchanged; for the
  // user's turn.
  struct Copied {
    const Member* member = nullptr;
    std::string data, description;  // their file names
    FileVersion dataRead, descriptionRead;
    // A catalog's: what its copy read (CatalogStore::ImageContent), and the changes other
    // sessions had committed by then as its store counted them.
    uint64_t content = 0;
    int64_t version = -1;
  };
  std::optional<Copied> copied_;
  // The files of the member a copy read, where the member's delete is a move's removal:
  // 0 when each is as it was read, else StatusMemberChanged naming what is not.
  Status UnchangedSinceCopied(const Library& library, int folder, const Member& member, const Copied& read);

  Sim& sim_;
  std::map<std::string, Library> libraries_;
  std::map<std::string, std::string> aliases_;  // a second libref on a library's folder
  // Open handles; closed ones stay readable a while, so that a late use is told as such,
  // and their addresses are never another's (simhost/core/held_records.h).
  std::deque<std::unique_ptr<HostCatalog>> catalogs_;
  std::deque<std::unique_ptr<HostCatalogEntry>> entries_;
  std::deque<std::unique_ptr<HostCatalogDir>> dirs_;
  Retired<HostCatalog> closedCatalogs_{64, {}};
  Retired<HostCatalogEntry> closedEntries_{64, {}};
  Retired<HostCatalogDir> closedDirs_{64, {}};
  int catalogsMade_ = 0, entriesMade_ = 0;
  // A facts list handed out: its texts and the blocks of its nodes.
  struct InfoList {
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<char[]>> nodes;
  };
  std::map<LibraryInfoNode*, std::unique_ptr<InfoList>> infoLists_;
  std::vector<std::pair<const Library*, int>> heldFolders_;  // for the user's turn
  std::set<std::string> readThisTurn_;  // librefs of the libraries whose folders were read
  // For the user's turn, per library: its folder's files that were no member's when it
  // was read, by (kind, name as the library keys it).
  std::map<const Library*, std::map<std::pair<std::string, std::string>, std::string>> unlisted_;
  ChangeWatcher watcher_;
};

// The stored lists as the catalog file holds them, and back; false with the reason for a
// tree of the wrong shape or nested deeper than kMaxStoredListDepth.
bool StoredListFromJson(const nlohmann::json& json, StoredList* out, std::string* reason);
nlohmann::json StoredListToJson(const StoredList& list);
// Whether a tree can be stored: no deeper than kMaxStoredListDepth from `level`, and
// every number finite (the file has no place for the others).
bool StoredListFits(const StoredList& list, int level = 1);

void BindLibraryServices(Sim& sim);
void BindMemberServices(Sim& sim);
// The member copy of the ZOLZCPY stand-in: the source request's member to the target's
// library and name.
Status CopyMemberRequest(const MemberRequest* source, const MemberRequest* target);
void BindEntryServices(Sim& sim);
void BindCatalogListingServices(Sim& sim);
void BindLibraryLevelServices(Sim& sim);
void BindTableServices(Sim& sim);
// HostLibraryCheck's answer: the record filled for the libref it names (level 1).
Status FillLibraryCheck(LibraryInfo* info);

}  // namespace sim
