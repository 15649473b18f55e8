// The host registry: a system layer, a user layer and the merged view over both.
//
// Both layers are one database: registry.zoldb in the data folder, built from its seed the
// first time (the text registry.zolxreg, or the embedded one), or held in memory without
// a data folder.  Every read asks the store, so a session sees what another one
// committed; every change is one transaction.
//
// Which read serves what, and what it costs:
// - A key's own reads (registry.cpp) serve every call through a key word (open, the
//   subkeys and values by index, a value by name, the key's information) and a change's
//   lookups: a path is looked up name by name, a list is one statement per layer, merged,
//   and a key's count of subkeys is kept in its row.  They cost the key and its lists; a
//   count alone costs one row.  A long subkey list of a key one layer holds is read into
//   sorted rows (sorted_rows.cpp), and once many of its keys have been asked for a value
//   (the editor asks each subkey it shows whether it is hidden) all their values are
//   read into them at once, a run of rows at a time: the key's subkeys' rows, and no
//   others.
// - Shared read transactions (store/sqlite.h) are no read of their own: the reads of one
//   user event share one read of the store, so that what they found (a key's rows, its
//   lists) serves the event's next reads of the same key, and a list read by index goes
//   on as it began.  The next event reads afresh.
// - A subtree (subtree_reads.cpp) serves a snapshot of a key's subtree below a root (an
//   export, a copy): read level by level into sorted rows (sorted_rows.cpp), each run of
//   keys made together, and their values, in one statement.  It costs the subtree; where
//   the keys of the key's list were read with their values and have no subkeys, they are
//   the subtree, and nothing more is read.
// - The kept snapshot (subtree_reads.cpp): a root's sorted subtree as a search walks it,
//   kept while the store stays as it was, so that the next search reads nothing.
// - The whole store (whole_store.cpp) serves the work that is the whole store: a root's
//   subtree (a search, an export of a root), read into the same sorted rows, and, inside
//   a change that looks up a large share of the keys one by one (an import of a large
//   file), an index of it.  Once read, and while the store stays as it was, it also
//   answers the lookups and lists of a key's own reads, at no cost to the store.
//
// Reads through the merged view see the union; a user value hides a system value of the
// same name, and lists show the system's order first, then what only the user holds.
// Writes through the merged view go to the user layer, which gets its copy of the key's
// path as needed; deletes and renames there act on the user layer only.  Key words hold
// a view and a path, so a word whose key was removed answers StatusKeyNotFound.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/registry.h"
#include "simhost/core/large_pages.h"
#include "simhost/core/sim.h"
#include "simhost/store/sqlite.h"

namespace sim {

enum class RegistryView : uint8_t { Merged, System, User };

// A key named by its view and its names below that view's root (none: the root).
struct RegistryKeyPath {
  RegistryView view = RegistryView::Merged;
  std::vector<std::string> names;
};

struct RegistryValueData {
  std::string name;
  int32_t type = 0;
  std::string data;
  bool operator==(const RegistryValueData&) const = default;
};

// A key as one view shows it, with its subtree when asked.
struct RegistryTree {
  std::string name;
  std::vector<RegistryValueData> values;
  std::vector<RegistryTree> subkeys;
};

// A key and its subtree as one view shows it, held flat with every name and datum in one
// text: what an export or a search walks without a string per name.  KeyAt(top) is the
// key.
struct RegistryRows {
  struct Key {
    size_t name = 0;
    uint32_t nameSize = 0;
    uint32_t subkeyCount = 0, valueCount = 0;
    size_t subkeys = 0;  // where its subkeys are among the keys, together and in the list's order
    size_t values = 0;   // where its values are among the values, in the list's order
  };
  struct Value {
    size_t name = 0, data = 0, dataSize = 0;
    uint32_t nameSize = 0;
    int32_t type = 0;
  };
  struct Parts {
    LargeText text;
    LargeVector<Key> keys;
    LargeVector<Value> values;
  };
  // The keys and values, and the parts whose text they name: the rows' own, or those of a
  // read of the whole store that several snapshots share.
  std::shared_ptr<const Parts> rows, texts;
  size_t top = 0;

  const Key& Top() const { return rows->keys[top]; }
  const Key& KeyAt(size_t i) const { return rows->keys[i]; }
  const Value& ValueAt(size_t i) const { return rows->values[i]; }
  std::string_view Text() const { return texts ? std::string_view(texts->text) : std::string_view(); }
  std::string_view Name(const Key& k) const { return Text().substr(k.name, k.nameSize); }
  std::string_view Name(const Value& v) const { return Text().substr(v.name, v.nameSize); }
  std::string_view Data(const Value& v) const { return Text().substr(v.data, v.dataSize); }
};

// Adds one name to a key path.  Directly below a root the two root labels are reserved:
// as the first name of a path below the merged root or below their own root they lead
// into that root, anywhere else at the top they are refused.
Status AppendKeyName(RegistryKeyPath& path, std::string_view name, bool mayBeRootLabel);
// Root names, the limits on names and on the whole path.
Status CheckKeyPath(const RegistryKeyPath& path);
// The label of the view's root; empty for the merged view.
const char* RootLabelOf(RegistryView view);
// The path as a person reads it: HKEY_SYSTEM_ROOT\..., HKEY_USER_ROOT\... or bare.
std::string KeyPathLabel(const RegistryKeyPath& path);
// Type and size: 8 bytes for doubles, 4 for integers.
Status CheckValue(std::string_view name, int32_t type, std::string_view data);

// The store's file in a data folder.
inline constexpr char kRegistryStoreFile[] = "registry.zoldb";

namespace reg {
constexpr unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
// Names compare without regard to case (the host's upper-case table: ASCII).
bool SameName(std::string_view a, std::string_view b);
std::string Folded(std::string_view name);
// Below, equal or above zero as `a` comes before `b` without regard to case, the same
// name, or after it: the order of the names' folded bytes, a shorter name first.
int FoldedCompare(std::string_view a, std::string_view b);
// Orders without regard to case, then by the bytes, so that the order is total.
bool NameLess(std::string_view a, std::string_view b);
}  // namespace reg

class Registry : public Area {
 public:
  // Holds nothing until OpenStore: the host opens it as it starts.
  explicit Registry(Sim& sim);
  ~Registry() override;
  // What a new store is filled from.
  struct Seed {
    // Reads it; false when it cannot be read, the problem reported.  Called at most once,
    // and before a store file is made, so that a seed that cannot be read leaves nothing.
    std::function<bool()> read;
    // Puts what was read into `into`, an empty store, as its first change and whatever
    // the layers' access; false with the problem.  May be kept and called after the
    // store is opened, so it owns what it uses.
    std::function<bool(Registry& into, std::string* problem)> fill;
    // After `read`: the store that the build filled from what it read (the embedded
    // seed), taken in place of filling a new one; empty where there is none.
    std::function<std::string_view()> built;
  };
  // The bytes of a store in memory that the seed's `fill` filled, as a session without a
  // data folder is given it; null with the problem.
  std::shared_ptr<const std::string> FilledImage(const Seed& seed, std::string* problem);
  // The data folder's store, made from the seed the first time, or without a data folder
  // one in memory.  A store that cannot be used is reported, and the session goes on with
  // an empty registry in memory.
  void OpenStore(const Seed& seed);
  void Account(std::vector<std::string>& problems) const override;
  // The reads of one event share one read of the store; the next event reads afresh.
  void BetweenEvents() override {
    if (db_) db_->EndHeldRead();
  }

  // ---- key words ----
  Status Open(RegistryKey parent, std::string_view path, RegistryKey* key);
  Status Create(RegistryKey parent, std::string_view path, RegistryKey* key, bool* created);
  Status Close(RegistryKey key);
  // A key word the host keeps open for its own life (a seed key it hands to the module,
  // such as the file-type menus): made once per path, never counted, and a close of it
  // leaves it open.  0 when the key does not exist.
  RegistryKey StandingWord(std::string_view path);
  // The key a path given below a key word names.
  Status PathBelow(RegistryKey parent, std::string_view path, RegistryKeyPath* out);

  // ---- through key words ----
  struct ValueRef {
    std::string_view name;
    int32_t type = 0;
    std::string_view data;
  };
  // The views stay valid until the next call of the registry.
  Status QueryValue(RegistryKey key, std::string_view name, ValueRef* out);
  Status EnumKey(RegistryKey key, int64_t index, std::string_view* name);
  Status EnumValue(RegistryKey key, int64_t index, ValueRef* out);
  struct KeyInfo {
    // What a caller asks for: the rest is left 0.  The count of subkeys alone costs the
    // key's row; each of the others reads the list it describes.
    static constexpr unsigned kSubkeys = 1, kLongestSubkey = 2, kValues = 4, kLongestValueName = 8,
                              kLongestData = 16, kAll = 31;
    int32_t subkeys = 0, longestSubkey = 0, values = 0, longestValueName = 0, longestData = 0;
  };
  Status QueryKeyInfo(RegistryKey key, unsigned wants, KeyInfo* out);
  Status SetValue(RegistryKey key, std::string_view name, int32_t type, std::string_view data);
  Status DeleteValue(RegistryKey key, std::string_view name);
  Status DeleteKey(RegistryKey parent, std::string_view path, bool subtree);
  Status KeyFlags(RegistryKey key, uint32_t* flags);
  Status SetKeyFlags(RegistryKey key, uint32_t flags);
  // The key's names below its root as stored (in the merged view, the system's spelling).
  Status StoredPath(RegistryKey key, std::string* out);
  // {16001 or 0, 1 or 0}: the layers that hold the key, or its value when a name is given.
  Status Holders(RegistryKey key, std::string_view valueName, std::array<uint32_t, 2>* out);
  Status RenameKey(RegistryKey root, std::string_view oldPath, std::string_view newPath, bool keep);
  Status RenameValue(RegistryKey key, std::string_view oldName, RegistryKey target, std::string_view newName,
                     bool keep);
  Status CopyValue(RegistryKey source, std::string_view name, RegistryKey target, std::string_view targetName,
                   bool keep);
  Status CopyKey(RegistryKey source, RegistryKey target, bool keep);

  // ---- by path: registry files and fixtures ----
  Status CreatePath(const RegistryKeyPath& key, bool* created);
  Status SetValueAt(const RegistryKeyPath& key, std::string_view name, int32_t type, std::string_view data);
  Status DeleteValueAt(const RegistryKeyPath& key, std::string_view name);
  Status RemoveAt(const RegistryKeyPath& key, bool subtree);
  Status Snapshot(const RegistryKeyPath& key, bool subtree, RegistryTree* out) const;
  // `sorted`: each key's subkeys sorted without regard to case (the order an export writes
  // and the editor shows) rather than in the list's order.
  Status Snapshot(const RegistryKeyPath& key, bool subtree, RegistryRows* out, bool sorted) const;
  // The same in rows the registry lends until the next call, kept with their capacity so
  // that a large export does not allocate them anew each time.
  Status LentSnapshot(const RegistryKeyPath& key, bool subtree, bool sorted, const RegistryRows** out) const;
  // The subtree as sorted rows kept with the registry while the store stays as it was read:
  // a search repeated over a large registry reads it once.  The rows stay valid until the
  // call after next (two subtrees, the two roots, are kept at once).
  Status KeptSnapshot(const RegistryKeyPath& key, const RegistryRows** out) const;
  // A test of the store's rows: a key's name (in upper case, as the store keeps it for
  // lookups: the test must not tell case), or a value's name, type and data.
  struct RowTest {
    std::function<bool(std::string_view name)> key;
    std::function<bool(std::string_view name, int32_t type, std::string_view data)> value;
  };
  // The same, unless no row of either layer anywhere in the store passes `test`: then
  // `*out` is null.  Most searches find nothing, and one pass over the store that keeps
  // none of its rows says so at a fraction of what reading them costs; rows kept current
  // are answered without it.
  Status KeptSnapshot(const RegistryKeyPath& key, const RowTest& test, const RegistryRows** out) const;
  // The path with each name as stored (in the merged view, the system's spelling where
  // the system has the key).
  Status Spelled(const RegistryKeyPath& key, RegistryKeyPath* out) const;

  // Whether a layer may be changed: the session's setting, not the store's.
  bool Writable(RegistryView layer) const { return LayerWritable(layer); }
  void SetWritable(RegistryView layer, bool writable) {
    (layer == RegistryView::System ? systemWritable_ : userWritable_) = writable;
  }
  // Empties both layers, in one change; key words stay open and find nothing.
  Status Clear();
  // Runs `change` as one change of the store (what a registry file's import does): all
  // of it is committed, or none of it when it answers a failure.
  Status AsOneChange(const std::function<Status()>& change);
  // A seed's keys, each with its values in order, put into a store that holds nothing
  // yet: the rows CreatePath and SetValueAt would write, numbered and ordered alike, by
  // two statements used for every row and no lookup in the store.  The caller has
  // checked every path, name and value, and that the keys' layers may be written and
  // are the system's or the user's; StatusFailed, with nothing written, when the store
  // holds something.
  struct FillKey {
    const RegistryKeyPath* key;
    std::vector<const RegistryValueData*> values;
  };
  Status FillEmpty(const std::vector<FillKey>& keys);
  // Inside a change that is about to look up `count` keys (a registry file's sections):
  // where they are many for the store, it reads the whole store at once rather than key
  // by key.
  void ExpectLookups(uint64_t count) const;

  // ---- breakage ----
  // The next operation on the key at `path` (names below any root, '\' between them)
  // answers `status`.
  void FailKeyPath(const std::string& path, Status status = StatusFailed);

 private:
  // ---- a key's own reads (registry.cpp) ----

  // A key's rows in the two layers; 0 where a layer lacks it.
  struct Nodes {
    int64_t system = 0;
    int64_t user = 0;
    bool Exists() const { return system || user; }
  };
  // A key's subkeys or values in the merged order.  Reading one costs a single pass over
  // each layer's rows, linear in its items: names and data are held in one block of text
  // and matched through an open table, so a list of 100,000 items costs a few
  // allocations, not one per item.
  struct Item {
    size_t name = 0, data = 0;  // where they start in the list's text
    uint32_t nameSize = 0;
    int32_t type = 0;
    size_t dataSize = 0;
    int64_t system = 0, user = 0;  // a key's rows in the two layers; 0 where one lacks it
  };
  struct List {
    LargeText text;
    LargeVector<Item> items;
    size_t longestName = 0, longestData = 0;
    // A subkey list of one layer that the whole store serves is not copied: it is where
    // its keys are in the store's parts, which it shares, and their rows, in the list's
    // order, and `items` stays empty.
    std::shared_ptr<const RegistryRows::Parts> store;
    std::vector<uint32_t> storeAt;
    std::vector<int64_t> storeRows;
    bool storeUser = false;
    // A subkey list's counts of subkeys of the keys one layer holds (-1 for the others),
    // read for all of them when the first is asked for; empty before.  Those of `store`'s
    // keys serve where it is the whole store (its keys' subkeys read too).
    mutable std::vector<int64_t> counts;
    bool storeCounted = true;
    Nodes key;  // the key listed

    std::string_view Name(const Item& item) const { return std::string_view(text).substr(item.name, item.nameSize); }
    std::string_view Data(const Item& item) const { return std::string_view(text).substr(item.data, item.dataSize); }
    size_t Size() const { return store ? storeAt.size() : items.size(); }
    std::string_view NameAt(size_t i) const {
      if (!store) return Name(items[i]);
      const RegistryRows::Key& k = store->keys[storeAt[i]];
      return std::string_view(store->text).substr(k.name, k.nameSize);
    }
    Nodes NodesAt(size_t i) const {
      if (!store) return Nodes{items[i].system, items[i].user};
      return storeUser ? Nodes{0, storeRows[i]} : Nodes{storeRows[i], 0};
    }
    // -1 where it is not known.
    int64_t SubkeysAt(size_t i) const {
      if (store && storeCounted) return store->keys[storeAt[i]].subkeyCount;
      return i < counts.size() ? counts[i] : -1;
    }
    void Clear() {
      text.clear();
      items.clear();
      store.reset();
      storeAt.clear();
      storeRows.clear();
      counts.clear();
    }
  };
  // One list of a key word, as of the committed store it was read from.  Reading it by
  // ascending index goes on in that list, as a cursor does; any other read (another
  // index, the key's information) first checks it against the store.  A word's two lists
  // are read apart, each when first asked for.
  struct Listing {
    bool valid = false;
    db::Database::Version version;
    Nodes nodes;
    uint64_t builtAt = 0;  // the session's change stamp when it was read
    uint64_t epoch = 0;    // the store's read it was last found current in
    // Shared with the registry's last listing of the kind and the words that read the same
    // key's list while it stays current.
    std::shared_ptr<const List> list;
    int64_t next = -1;  // the index a sequential read asks next
  };
  struct Word {
    RegistryKeyPath path;
    Listing subkeys, values;
    // The key's rows as the current read found them (the read's epoch, this session's
    // change stamp then), and its count of subkeys once known (-1 before); a read asks
    // for them again and again.
    Nodes nodes;
    int64_t count = -1;
    uint64_t nodesEpoch = 0, nodesStamp = 0;
    // The list the word was opened from in that read, and its place there.
    std::shared_ptr<const List> listedIn;
    size_t listedAt = 0;
  };
  enum class Lists : uint8_t { Subkeys, Values, Both };
  struct PlannedFailure {
    std::string path;
    Status status;
  };
  // The store's statements (registry_store.h).
  struct Statements;
  // Keys and values read at once, sorted (registry_store.h): the whole store, a key's
  // subtree, the keys of a long list.
  struct SortedRows;
  class RowsBuilder;
  // The last path FindIn walked in each layer: each level's name and row, a missing level
  // last as row 0; good while the store's epoch stays.
  struct Trail {
    uint64_t epoch = 0;
    std::vector<std::pair<std::string, int64_t>> levels;
    // The parent of the last single lookup; a second lookup below the same parent reads
    // all of its subkeys (by folded name), so that the sections of a file, which go
    // through a key's subkeys one by one, cost one statement per parent.
    int64_t lastParent = 0;
    int64_t subkeysOf = 0;
    std::unordered_map<std::string, int64_t> subkeys;
    void Forget() {
      levels.clear();
      lastParent = subkeysOf = 0;
      subkeys.clear();
    }
  };

  bool LayerWritable(RegistryView layer) const {
    return layer == RegistryView::System ? systemWritable_ : userWritable_;
  }
  static RegistryView WriteLayer(RegistryView view) {
    return view == RegistryView::System ? RegistryView::System : RegistryView::User;
  }
  void OpenDatabase(const Seed& seed);
  // A store in memory filled from the seed by a registry of its own, its statements
  // given back; null with the problem.
  std::unique_ptr<db::Database> Filled(const Seed& seed, std::string* problem);
  // The statements of the store just opened, and the row functions their passes call.
  void PrepareStatements();
  // A read of several statements sees one committed state; a change is one transaction.
  template <class F>
  Status Reading(F&& f) const;
  // The registry's own changes write nothing before they refuse: inside a larger change
  // they join it as steps.
  template <class F>
  Status Changing(F&& f, db::Transaction::Kind kind = db::Transaction::Step);
  Word* Find(RegistryKey key);
  int64_t FindKey(int64_t parent, std::string_view name, std::string* spelling) const;
  // Looks up only the levels below what it found last in the layer, within one
  // transaction: a registry file's sections and the steps of one change go down the same
  // paths again and again.
  int64_t FindIn(RegistryView layer, const std::vector<std::string>& names) const;
  // The key below `parent` by that name, through the trail's subkeys where it has them.
  int64_t TrailStep(Trail& trail, int64_t parent, std::string_view name) const;
  // A key was made: a level the trails found missing may be there now.
  void TrailsKeyAdded(int64_t parent, std::string_view name, int64_t key) const;
  // Keys were removed, moved or respelled.
  void TrailsForget() const;
  Nodes Find(const RegistryKeyPath& path) const;
  // The word's key's rows, found once in a read that changes nothing.
  Nodes NodesOf(Word& word);
  // Whether what a read found is kept for the rest of it: not inside a change.
  bool ReadKeeps() const { return db_->InTransaction() && !db_->Writing(); }
  Status Injected(const RegistryKeyPath& path);
  // The words of a two-key operation, which counts as an operation on each key.
  Status Both(RegistryKey source, RegistryKey target, Word** from, Word** to);
  // The word with `which` of its lists as the store holds them, unless `index` goes on in
  // a sequential read of the list (Both, for the key's information, always checks).
  Status Listed(RegistryKey key, Lists which, int64_t index, Word** out);
  // The items of a key in the merged order: the system's first (a value with the user's
  // data where the user holds its name), then what only the user holds; either row may
  // be 0.  One pass over each layer's rows; `out` keeps its capacity from list to list.
  void Merged(int64_t system, int64_t user, bool values, List* out) const;
  // Turns a list read user's items first (the first `own` of them), then the system's,
  // into the merged order.
  static void MergeLayers(size_t own, bool values, List* out);
  // How many subkeys one layer's key has (0 for 0), and a key of the merged view.
  int64_t CountOf(int64_t key) const;
  int64_t SubkeyCount(Nodes n) const;
  bool FindValue(int64_t key, std::string_view name, RegistryValueData* out) const;
  // Reads the counts of subkeys of a subkey list's keys, all at once.
  void CountListed(const List& list) const;
  // The subkeys of a key one layer holds, where they are many, read into rows that its
  // list is then served from; null where the key is not such a key.  Kept while the store
  // stays as it was.
  const SortedRows* ListedKeys(Nodes n) const;
  // Those rows with all the listed keys' values, read at once when many of the keys have
  // been asked for a value (the editor asks each subkey of a key it shows whether it is
  // hidden): they then answer the values of the list's keys.  Null until then, or where
  // the word was not opened from such a list.
  const SortedRows* ListedRows(const Word& word);
  // Those rows, where they are the whole subtree of the key whose rows are `system` and
  // `user` (none of the list's keys has subkeys), named `name`: an export of the key then
  // reads nothing more.
  const SortedRows* ListedSubtree(int64_t system, int64_t user, std::string_view name) const;
  // Whether rows read at once are as the store is now (checked once in each read).
  bool Current(SortedRows* rows) const;
  RegistryKey NewWord(const RegistryKeyPath& path);
  // What this session changed, so that its listings of other keys stay: another
  // session's changes show in the store's version, this session's own do not.
  void ListChanged(int64_t key);
  bool LocallyCurrent(const Listing& l) const;

  // ---- changes (registry.cpp) ----

  // The key a write through `path` changes, made on the user side for the merged view.
  Status WriteTarget(const RegistryKeyPath& path, int64_t* out);
  // The key a write to `path` lands on, made with its missing ancestors; the user's copy
  // of what the merged view shows is spelled as the system spells it.
  int64_t Ensure(const RegistryKeyPath& path, bool* created);
  void WriteTree(int64_t key, const RegistryTree& tree);
  // An overwrite keeps the value's place and spelling.
  void Put(int64_t key, std::string_view name, int32_t type, std::string_view data);
  int64_t AddKey(int64_t parent, std::string_view name);
  void RemoveKey(int64_t key);
  // The longest path that a subtree adds below its key.
  size_t SubtreeDepth(int64_t key) const;

  // ---- snapshots and a subtree (subtree_reads.cpp, sorted_rows.cpp) ----

  // The subtree of the key whose rows are `system` and `user`, the key named `name`.
  void ReadSubtree(int64_t system, int64_t user, std::string_view name, SortedRows* out) const;
  // Keys, or values, handed to `rows`: each range of rows `ranges` gives to the reader it
  // is called with (the whole store where there is none) is read by `handed`, a statement
  // that hands each row to the row functions, or, where the rows came out of their
  // order, read again by `ordered`, stepped through.  `taken` is told of each key's row.
  using RangeReader = std::function<void(int64_t first, int64_t last)>;
  using Ranges = std::function<void(const RangeReader&)>;
  void TakeRows(RowsBuilder& rows, bool values, db::Statement& handed, db::Statement& ordered, const Ranges& ranges,
                const std::function<void(int64_t)>& taken = nullptr) const;
  // The keys the rows were read from named `name`.
  static void NameTops(SortedRows* rows, std::string_view name);
  // A snapshot of the key whose rows are `system` and `user` (a root's: -1, -2), named
  // `name`; `root`: the key is a root.
  void SnapshotNodes(int64_t system, int64_t user, std::string_view name, bool subtree, bool root, bool sorted,
                     RegistryRows* out) const;
  // Merged's list from sorted rows that hold the key: no statement, the subkeys put in
  // their list's order; a list of one layer's subkeys refers to the rows' keys.
  void ListFromRows(const SortedRows& rows, int64_t system, int64_t user, bool values, List* out) const;
  // A snapshot of the key taken from sorted rows that hold it: its subkeys sorted, or in
  // their lists' order.
  void SnapshotFromRows(const SortedRows& rows, int64_t system, int64_t user, bool sorted, RegistryRows* out) const;
  // Parts the rows may be made in: their own, with their capacity, unless others share them.
  static std::shared_ptr<RegistryRows::Parts> OwnParts(RegistryRows* out);
  struct Kept {
    bool valid = false;
    RegistryKeyPath key;
    db::Database::Version version;
    RegistryRows rows;
    bool Of(const RegistryKeyPath& path) const;
  };
  // The kept rows of the subtree at `key` while the store stays as they were read.
  Kept* CurrentKept(const RegistryKeyPath& key) const;

  // ---- the whole store (whole_store.cpp) ----

  // Both layers read at once.  Good while the store's version and this session's changes
  // stay; not used inside a change.
  void ReadWhole(SortedRows* out) const;
  // The whole store as committed now, read when `read` and it is not current; null
  // inside a change, or when it is not current and not to be read.
  const SortedRows* CurrentWhole(bool read) const;
  // Whether the current read (not a change) has the whole store read already.
  const SortedRows* WholeForLookups() const;
  // Whether a row of either layer passes the test, in one pass over each table.
  bool AnyRowPasses(const RowTest& test) const;
  // The whole store read into memory for a change that has looked up many keys one by
  // one (registry_store.h): a large import then finds its keys, and the values it writes
  // as they are stored, without a statement each.  Good while the store's epoch stays; a
  // key whose lists the change altered is looked up in the store again.
  struct StoreIndex;
  // Inside a change only: what a read answers from is the whole store (above).
  StoreIndex* CurrentIndex() const;
  // After lookups that the index did not answer: builds the index once they are many.
  void CountLookup(uint64_t count = 1) const;
  // Whether the key holds the value as given, as far as the index knows.
  bool StoredAs(int64_t key, std::string_view name, int32_t type, std::string_view data) const;
  // How many keys and values the store holds, for sizing a read of all of them.
  void WholeStoreCounts(size_t* keys, size_t* values) const;

  Sim& sim_;
  std::unique_ptr<db::Database> db_;
  std::unique_ptr<Statements> q_;
  bool systemWritable_ = false;
  bool userWritable_ = true;
  std::unordered_map<RegistryKey, Word> words_;  // the three predefined keys, then opened ones
  struct SpareWord;
  std::unique_ptr<SpareWord> spareWord_;  // the last closed word, for the next one opened
  std::unordered_map<std::string, RegistryKey> standing_;  // by path below the merged root
  RegistryKey nextWord_ = 0x10000;
  // Where Open resolves its path: a key that is not there costs no allocation.
  RegistryKeyPath openScratch_;
  // What QueryValue hands out.
  std::string valueName_, valueData_;
  uint64_t stamp_ = 0;       // this session's changes so far
  uint64_t removedAt_ = 0;   // the last change that removed, moved or respelled a key
  uint64_t createdAt_ = 0;   // the last change that made a key
  std::unordered_map<int64_t, uint64_t> listChanged_;  // by key row: its lists' last change
  Listing recent_[2];  // the last subkeys and values listing read, for a word of the same key
  // The rows of the last long subkey list read, and how many of its keys have been asked
  // for a value since.
  mutable std::unique_ptr<SortedRows> listed_;
  mutable size_t listedAsked_ = 0;
  std::vector<PlannedFailure> failures_;
  mutable Trail trails_[2];  // system, user
  mutable std::unique_ptr<StoreIndex> index_;
  mutable std::unique_ptr<SortedRows> whole_;
  // A subtree's rows (or the whole store's, read inside a change), kept with their
  // capacity: an export repeated reads as much each time.
  mutable std::unique_ptr<SortedRows> subtree_;
  mutable Kept kept_[2];
  mutable RegistryRows lent_;
  mutable size_t keptLast_ = 0;  // the one the last call answered
};

void BindRegistryServices(Sim& sim);

}  // namespace sim
