#include "simhost/options/option_store.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

#include "simhost/core/data.h"
#include "simhost/core/pools.h"

namespace sim {

namespace {

using nlohmann::json;

bool ReadNumber(std::string_view text, int64_t* out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && at == end;
}

std::string NumberText(int64_t n) { return std::to_string(n); }

// One option of the file; false with the reason when it is not one.
bool ReadOption(const json& j, StoredOption* o, std::string* reason) {
  auto fail = [&](const std::string& why) {
    *reason = "option \"" + o->name + "\" " + why;
    return false;
  };
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
    *reason = "an option without a name";
    return false;
  }
  o->name = j["name"].get<std::string>();
  if (o->name.empty() || o->name.size() > 32) return fail("has no name of 1 to 32 characters");
  const std::string type = j.value("type", std::string("text"));
  if (type == "boolean") o->flags |= OptionTrueFalse, o->flagByte = OptionTrueFalse;
  else if (type == "number") o->flags |= OptionNumeric, o->flagByte = OptionNumeric;
  else if (type != "text") return fail("has no type boolean, number or text");
  if (j.contains("description")) {
    const json& d = j["description"];
    if (!d.is_array() || d.size() != 2 || !d[0].is_number_integer() || !d[1].is_number_integer())
      return fail("has a description that is no [set, number]");
    o->descriptionSet = d[0].get<int32_t>();
    o->descriptionNumber = d[1].get<int32_t>();
  }
  for (const char* bound : {"min", "max"})
    if (j.contains(bound) && !j[bound].is_number_integer()) return fail(std::string("has a ") + bound + " that is no integer");
  o->minimum = j.value("min", int64_t{0});
  o->maximum = j.value("max", int64_t{0});
  if (o->maximum != 0 && o->minimum > o->maximum) return fail("has a minimum above its maximum");
  if (j.contains("values")) {
    if (!j["values"].is_array()) return fail("has values that are no list");
    for (const json& v : j["values"]) {
      if (!v.is_string()) return fail("has an allowed value that is no text");
      o->allowed.push_back(v.get<std::string>());
    }
  }
  const json d = j.value("default", json());
  if (d.is_number_integer()) {
    o->defaultNumber = d.get<int64_t>();
    o->defaultText = NumberText(o->defaultNumber);
  } else if (d.is_string()) {
    o->defaultText = d.get<std::string>();
    if (!(o->flags & (OptionNumeric | OptionTrueFalse))) o->flagByte |= OptionDefaultText;
    if ((o->flags & (OptionNumeric | OptionTrueFalse)) && !ReadNumber(o->defaultText, &o->defaultNumber))
      return fail("has a default that is no number");
  } else if (!d.is_null()) {
    return fail("has a default that is neither a number nor a text");
  }
  o->isProtected = j.value("protected", false);
  if (j.value("hidden", false)) o->flags |= OptionHidden;
  const json v = j.value("value", json());
  if (!v.is_null() && !v.is_string() && !v.is_number_integer()) return fail("has a value that is no text");
  o->value = v.is_null() ? o->defaultText : v.is_string() ? v.get<std::string>() : NumberText(v.get<int64_t>());
  return true;
}

}  // namespace

OptionStore::OptionStore(Sim& sim) : sim_(sim) {
  nodes_.emplace_back();
  std::string text;
  if (!sim.ReadDataFile("options.json", &text)) return;
  // The embedded table is read once per process; each session changes its own copy.
  struct Snapshot {
    std::vector<OptionGroupNode> nodes;
    std::vector<StoredOption> options;
    std::map<std::string, int32_t> byName;
  };
  static std::optional<Snapshot> embedded;
  const bool isEmbedded = text == EmbeddedDataFile("options.json");
  if (isEmbedded && embedded) {
    nodes_ = embedded->nodes;
    options_.reserve(embedded->options.size());
    for (const StoredOption& o : embedded->options) options_.push_back(std::make_unique<StoredOption>(o));
    byName_ = embedded->byName;
    return;
  }
  std::string reason;
  if (!Load(text, &reason)) {
    sim.ReportDataProblem({sim.DataFilePath("options.json"), 0, reason, true});
    return;
  }
  if (!isEmbedded) return;
  embedded.emplace(Snapshot{nodes_, {}, byName_});
  for (const auto& o : options_) embedded->options.push_back(*o);
}

namespace {

// Where the parser stands in the file: each open object or list, and what it is to the
// table.
struct Level {
  bool list = false;
  enum Kind : uint8_t { Other, Top, Group, Option, GroupList, OptionList } kind = Other;
  int32_t batch = -1;  // a group's options, among the batches
};

// Reads each option as soon as its object ends and drops it from the parsed tree, so that a
// file of many options is never held whole as JSON: the groups stay, few, each marked with
// the batch of options read inside it.
class OptionReader {
 public:
  // Where a group's batch number is written into its parsed object, over anything the
  // file put there.
  static constexpr char kBatch[] = "options read";

  bool operator()(int, json::parse_event_t event, json& parsed) {
    using E = json::parse_event_t;
    switch (event) {
      case E::key:
        key_ = parsed.get_ref<const std::string&>() == "groups"    ? Level::GroupList
               : parsed.get_ref<const std::string&>() == "options" ? Level::OptionList
                                                                   : Level::Other;
        return true;
      case E::object_start:
      case E::array_start: {
        Level level;
        level.list = event == E::array_start;
        const Level* up = levels_.empty() ? nullptr : &levels_.back();
        if (!up) level.kind = level.list ? Level::Other : Level::Top;
        else if (level.list && !up->list && (up->kind == Level::Top || up->kind == Level::Group))
          level.kind = key_ == Level::OptionList && up->kind == Level::Group ? Level::OptionList
                       : key_ == Level::GroupList                           ? Level::GroupList
                                                                            : Level::Other;
        else if (!level.list && up->list && up->kind == Level::GroupList) level.kind = Level::Group;
        else if (!level.list && up->list && up->kind == Level::OptionList) level.kind = Level::Option;
        if (level.kind == Level::Group) {
          level.batch = static_cast<int32_t>(batches.size());
          batches.emplace_back();
        }
        if (level.kind == Level::Option) level.batch = levels_[levels_.size() - 2].batch;
        levels_.push_back(level);
        return true;
      }
      case E::object_end:
      case E::array_end: {
        const Level level = levels_.back();
        levels_.pop_back();
        if (level.kind == Level::Group) parsed[kBatch] = level.batch;
        if (level.kind != Level::Option) return true;
        if (problem.empty()) {
          auto o = std::make_unique<StoredOption>();
          if (ReadOption(parsed, o.get(), &problem)) batches[static_cast<size_t>(level.batch)].push_back(std::move(o));
        }
        return false;
      }
      case E::value:
        return true;
    }
    return true;
  }

  std::vector<std::vector<std::unique_ptr<StoredOption>>> batches;
  std::string problem;  // the first option that could not be read

 private:
  std::vector<Level> levels_;
  Level::Kind key_ = Level::Other;
};

}  // namespace

bool OptionStore::Load(const std::string& text, std::string* reason) {
  try {
    return LoadTable(text, reason);
  } catch (const json::exception& e) {
    // A field of another kind where a text, a number or a truth value belongs.
    *reason = std::string("holds a value of the wrong kind: ") + e.what();
    return false;
  }
}

bool OptionStore::LoadTable(const std::string& text, std::string* reason) {
  OptionReader reader;
  const json all = json::parse(text, std::ref(reader), false);
  if (all.is_discarded() || !all.is_object() || !all.contains("groups") || !all["groups"].is_array()) {
    *reason = "is no JSON object with a list of groups";
    return false;
  }
  if (!reader.problem.empty()) {
    *reason = reader.problem;
    return false;
  }
  std::vector<OptionGroupNode> nodes(1);
  std::vector<std::unique_ptr<StoredOption>> options;
  std::map<std::string, int32_t> byName;
  // Groups hold groups or options; the depth is the file's.
  auto readGroups = [&](auto& self, const json& list, int32_t parent) -> bool {
    for (const json& g : list) {
      if (!g.is_object() || !g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty()) {
        *reason = "a group without a name";
        return false;
      }
      const auto at = static_cast<int32_t>(nodes.size());
      OptionGroupNode node;
      node.name = g["name"].get<std::string>();
      node.label = g.value("label", std::string());
      node.description = g.value("description", std::string());
      node.parent = parent;
      nodes.push_back(std::move(node));
      nodes[static_cast<size_t>(parent)].children.push_back(at);
      if (g.contains("groups") && (!g["groups"].is_array() || !self(self, g["groups"], at))) {
        if (reason->empty()) *reason = "group \"" + nodes[static_cast<size_t>(at)].name + "\" has groups that are no list";
        return false;
      }
      if (!g.contains("options")) continue;
      if (!g["options"].is_array()) {
        *reason = "group \"" + nodes[static_cast<size_t>(at)].name + "\" has options that are no list";
        return false;
      }
      // What is left of the list was no option object.
      if (!g["options"].empty()) {
        *reason = "an option without a name";
        return false;
      }
      const auto batch = static_cast<size_t>(g[OptionReader::kBatch].get<int32_t>());
      for (auto& o : reader.batches[batch]) {
        o->group = at;
        const auto index = static_cast<int32_t>(options.size());
        if (!byName.emplace(Upper(o->name), index).second) {
          *reason = "option \"" + o->name + "\" is listed twice";
          return false;
        }
        nodes[static_cast<size_t>(at)].options.push_back(index);
        options.push_back(std::move(o));
      }
    }
    return true;
  };
  reason->clear();
  if (!readGroups(readGroups, all["groups"], 0)) return false;
  nodes_ = std::move(nodes);
  options_ = std::move(options);
  byName_ = std::move(byName);
  RebuildTable();
  return true;
}

void OptionStore::RebuildTable() {
  tableCurrent_ = false;
  entries_.clear();
  headers_.clear();
  // A child comes after its parent: from the last node back, every child is done first.
  for (size_t k = nodes_.size(); k-- > 0;) {
    OptionGroupNode& n = nodes_[k];
    n.all = n.options;
    for (int32_t child : n.children) {
      const auto& more = nodes_[static_cast<size_t>(child)].all;
      n.all.insert(n.all.end(), more.begin(), more.end());
    }
  }
}

const OptionTable* OptionStore::TableFor(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(options_.size())) return nullptr;
  if (!tableCurrent_) MakeTable();
  return &headers_[static_cast<size_t>(index)];
}

void OptionStore::MakeTable() {
  tableCurrent_ = true;
  entries_.assign(options_.size(), OptionTableEntry{});
  headers_.assign(options_.size(), OptionTable{});
  for (size_t i = 0; i < options_.size(); ++i) {
    const StoredOption& o = *options_[i];
    OptionTableEntry& e = entries_[i];
    e.name = o.name.data();
    e.nameLength = static_cast<uint32_t>(o.name.size());
    e.flagByte = o.flagByte;
    e.defaultText = o.defaultText.data();
    e.defaultLength = static_cast<uint32_t>(o.defaultText.size());
    e.defaultNumber = o.defaultNumber;
  }
  for (size_t i = 0; i < options_.size(); ++i)
    headers_[i] = OptionTable{options_[i]->isProtected ? OptionProtected : 0u, static_cast<uint32_t>(entries_.size()),
                              entries_.data()};
}

int32_t OptionStore::IndexOf(std::string_view name) const {
  auto it = byName_.find(Upper(name));
  return it == byName_.end() ? -1 : it->second;
}

StoredOption* OptionStore::Find(std::string_view name) {
  const int32_t i = IndexOf(name);
  return i < 0 ? nullptr : options_[static_cast<size_t>(i)].get();
}

const std::string* OptionStore::Value(std::string_view name) const {
  const int32_t i = IndexOf(name);
  return i < 0 ? nullptr : &options_[static_cast<size_t>(i)]->value;
}

void OptionStore::Set(std::string_view name, std::string value) {
  if (StoredOption* o = Find(name)) {
    o->value = std::move(value);
    return;
  }
  auto o = std::make_unique<StoredOption>();
  o->name = std::string(name);
  o->value = std::move(value);
  byName_.emplace(Upper(name), static_cast<int32_t>(options_.size()));
  options_.push_back(std::move(o));
  RebuildTable();
}

void OptionStore::Remove(std::string_view name) {
  const int32_t i = IndexOf(name);
  if (i < 0) return;
  options_.erase(options_.begin() + i);
  byName_.clear();
  for (OptionGroupNode& n : nodes_) {
    std::erase(n.options, i);
    for (int32_t& k : n.options)
      if (k > i) --k;
  }
  for (size_t k = 0; k < options_.size(); ++k) byName_.emplace(Upper(options_[k]->name), static_cast<int32_t>(k));
  RebuildTable();
}

const std::string* OptionStore::Numbered(int32_t number) const {
  auto it = numbered_.find(number);
  return it == numbered_.end() ? nullptr : &it->second;
}

// The longest text an option takes.
constexpr size_t kMaxValue = 4096;

Status OptionStore::SetChecked(std::string_view name, std::string_view value) {
  StoredOption* o = Find(name);
  if (!o) return StatusOptionNotKnown;
  if (o->isProtected) return StatusOptionProtected;
  if (value.size() > kMaxValue) return StatusOptionInvalidValue;
  if (o->flags & (OptionTrueFalse | OptionNumeric | OptionNumericAlt)) {
    int64_t n = 0;
    if (value.empty()) return StatusOptionValueMissing;
    if (!ReadNumber(value, &n)) return StatusOptionInvalidValue;
    if ((o->flags & OptionTrueFalse) && n != 0 && n != 1) return StatusOptionInvalidValue;
    if (!(o->flags & OptionTrueFalse) && (n < o->minimum || (o->maximum != 0 && n > o->maximum)))
      return StatusOptionOutOfRange;
    o->value = NumberText(n);
    return 0;
  }
  if (!o->allowed.empty()) {
    for (const std::string& a : o->allowed)
      if (SameIgnoringCase(a, value)) {
        o->value = a;
        return 0;
      }
    return StatusOptionInvalidValue;
  }
  o->value = std::string(value);
  return 0;
}

const OptionGroupNode* OptionStore::Group(int64_t key) const {
  return key >= 0 && key < static_cast<int64_t>(nodes_.size()) ? &nodes_[static_cast<size_t>(key)] : nullptr;
}


}  // namespace sim
