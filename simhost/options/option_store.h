// The host's system options: one table of option groups, their subgroups and the options
// with their values, read from the data folder's options.json.  Every option service and
// every caller that reads or sets an option by name or number goes through it, so a value
// set anywhere is the value read everywhere.
//
// The file is read as a stream, never held whole, and an option is a flat row whose texts
// lie in one block: a table of 100,000 options costs a few large allocations, not several
// small ones per option.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/options.h"
#include "simhost/core/large_pages.h"
#include "simhost/core/name_index.h"
#include "simhost/core/sim.h"

namespace sim {

// A text of the table: in the block read from the file, or, with kSetText, among the texts
// set since (which never move, so that a pointer handed out stays good).
struct OptionText {
  static constexpr uint32_t kSetText = 0x80000000u;
  uint32_t at = 0, size = 0;
};

struct StoredOption {
  OptionText name, defaultText, value;
  uint32_t flags = 0;    // OptionNumeric, OptionTrueFalse, OptionHidden
  uint8_t flagByte = 0;  // what the default is (OptionTableEntry)
  bool isProtected = false;
  uint16_t padding = 0;  // the rows are written as they lie in memory: no byte is left unset
  int32_t descriptionSet = 0, descriptionNumber = 0;
  int64_t minimum = 0, maximum = 0;  // maximum 0: none
  int64_t defaultNumber = 0;
  uint32_t allowed = 0, allowedCount = 0;  // its allowed values, among the store's
  int32_t group = -1;  // the subgroup that lists it; -1 for an option no group lists
  uint32_t endPadding = 0;
};
static_assert(std::has_unique_object_representations_v<StoredOption>);

struct OptionGroupNode {
  std::string name, description, label;
  int32_t parent = -1;
  std::vector<int32_t> children;
  std::vector<int32_t> options;
  std::vector<int32_t> all;  // its own options, then those of its children's subtrees (OptionStore::Subtree)
};

class OptionStore : public Area {
 public:
  explicit OptionStore(Sim& sim);

  // Replaces the table with the one in the JSON text; false (with the reason) when the
  // text is no table, and then nothing changes.
  bool Load(std::string_view json, std::string* reason);

  // Options by name (case ignored); a name no group lists is added as an unlisted option.
  void Set(std::string_view name, std::string value);
  void Remove(std::string_view name);
  // The value as a text of its own, good until the next call.
  const std::string* Value(std::string_view name) const;
  StoredOption* Find(std::string_view name);
  // Options by number: a table of their own.
  void SetNumbered(int32_t number, std::string value) { numbered_[number] = std::move(value); }
  void RemoveNumbered(int32_t number) { numbered_.erase(number); }
  const std::string* Numbered(int32_t number) const;

  // The checks of HostOptionSetText: 0 when the value was set.
  Status SetChecked(std::string_view name, std::string_view value);

  // Groups by key: OptionTopKey is the top, key k the node k.
  const OptionGroupNode* Group(int64_t key) const;
  // The options of the group's whole subtree: its own, then its children's.
  const std::vector<int32_t>& Subtree(int64_t key);
  const StoredOption& OptionAt(int32_t index) const { return options_[static_cast<size_t>(index)]; }
  int32_t Count() const { return static_cast<int32_t>(options_.size()); }
  const std::map<int32_t, std::string>& NumberedOptions() const { return numbered_; }
  int32_t IndexOf(std::string_view name) const;
  // The texts of an option.
  std::string_view Text(OptionText text) const;
  std::string_view Allowed(const StoredOption& o, uint32_t i) const { return Text(allowed_[o.allowed + i]); }
  // The table as the option at the index sees it.
  const OptionTable* TableFor(int32_t index);

  // What a table is read into before it replaces the store's.
  struct Parts;

 private:
  bool Take(Parts& parts, std::string* reason);
  // Each group's subtree of options, after the options changed; the option table is made
  // again when next asked for.
  void RebuildTable();
  void MakeTable();
  void Reindex();
  // A text that was set: into the row's own set text when it has one.
  void SetText(OptionText& text, std::string_view value);

  Sim& sim_;
  std::vector<OptionGroupNode> nodes_;  // node 0: the top
  LargeVector<StoredOption> options_;
  LargeText texts_;                    // the file's texts, in the order read
  std::vector<OptionText> allowed_;    // each option's allowed values, together
  std::deque<std::string> setTexts_;   // what was set since
  NameIndex byName_;                   // option names -> index
  std::map<int32_t, std::string> numbered_;
  mutable std::string shown_;
  // The option table, made when an option's table is first asked for: a large table
  // costs nothing until a caller describes one of its options.
  std::vector<OptionTableEntry> entries_;
  std::vector<OptionTable> headers_;
  bool tableCurrent_ = false;
  // Each group's subtree list, made when it is first listed.
  bool subtreesCurrent_ = false;
  std::vector<bool> subtreeMade_;
};

struct OptionStore::Parts {
  std::vector<OptionGroupNode> nodes{1};
  LargeVector<StoredOption> options;
  LargeText texts;
  std::vector<OptionText> allowed;
  NameIndex byName;
};

void BindOptionServices(Sim& sim);

}  // namespace sim
