// The host's system options: one table of option groups, their subgroups and the options
// with their values, read from the data folder's options.json.  Every option service and
// every caller that reads or sets an option by name or number goes through it, so a value
// set anywhere is the value read everywhere.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/options.h"
#include "simhost/core/sim.h"

namespace sim {

struct StoredOption {
  std::string name;
  uint32_t flags = 0;       // OptionNumeric, OptionTrueFalse, OptionHidden
  uint8_t flagByte = 0;     // what the default is (OptionTableEntry)
  int32_t descriptionSet = 0, descriptionNumber = 0;
  int64_t minimum = 0, maximum = 0;  // maximum 0: none
  std::vector<std::string> allowed;
  std::string defaultText;
  int64_t defaultNumber = 0;
  bool isProtected = false;
  std::string value;
  int32_t group = -1;  // the subgroup that lists it; -1 for an option no group lists
};

struct OptionGroupNode {
  std::string name, description, label;
  int32_t parent = -1;
  std::vector<int32_t> children;
  std::vector<int32_t> options;
  std::vector<int32_t> all;  // its own options, then those of its children's subtrees
};

class OptionStore : public Area {
 public:
  explicit OptionStore(Sim& sim);

  // Replaces the table with the one in the JSON text; false (with the reason) when the
  // text is no table, and then nothing changes.
  bool Load(const std::string& json, std::string* reason);

  // Options by name (case ignored); a name no group lists is added as an unlisted option.
  void Set(std::string_view name, std::string value);
  void Remove(std::string_view name);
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
  const StoredOption& OptionAt(int32_t index) const { return *options_[static_cast<size_t>(index)]; }
  int32_t IndexOf(std::string_view name) const;
  // The table as the option at the index sees it.
  const OptionTable* TableFor(int32_t index);

 private:
  // Load, which a value of the wrong kind in the file may throw out of.
  bool LoadTable(const std::string& json, std::string* reason);
  // Each group's subtree of options, after the options changed; the option table is made
  // again when next asked for.
  void RebuildTable();
  void MakeTable();

  Sim& sim_;
  std::vector<OptionGroupNode> nodes_;  // node 0: the top
  std::vector<std::unique_ptr<StoredOption>> options_;
  std::map<std::string, int32_t> byName_;  // upper-cased name -> index
  std::map<int32_t, std::string> numbered_;
  // The option table, made when an option's table is first asked for: a large table
  // costs nothing until a caller describes one of its options.
  std::vector<OptionTableEntry> entries_;
  std::vector<OptionTable> headers_;
  bool tableCurrent_ = false;
};

void BindOptionServices(Sim& sim);

}  // namespace sim
