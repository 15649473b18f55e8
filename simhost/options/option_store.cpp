/*
 * Parses a JSON table of option groups in one pass, checks it, and then looks up and changes its
 * options by name. ReadTable drives a rapidjson parser whose events go to TableReader, which fills
 * a Parts; Finish settles the faults and ties the rows to their groups, and Take moves the result
 * into the store. The constructor picks the source: a kept table file, the data folder's JSON or
 * the embedded text. Rows refer to their texts by offset, and texts set later go to a separate
 * deque. Adding or removing an option calls RebuildTable, which marks the derived lists stale
 * until Subtree or TableFor makes them again.
 */
#include "simhost/options/option_store.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "simhost/core/data.h"
#include "simhost/core/large_pages.h"
#include "simhost/core/pools.h"
#include "simhost/io/read_file.h"
#include "simhost/options/option_table_file.h"

namespace sim {

namespace {

// True when the whole text is one decimal integer that fits 64 bits. from_chars takes no leading
// blank or plus sign, and "12x" fails because parsing stops before the end; *out may hold 12 by
// then, so it counts only on true.
bool ReadNumber(std::string_view text, int64_t* out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && at == end;
}

std::string NumberText(int64_t n) { return std::to_string(n); }

// A value of the file as far as the table reads it.
struct Item {
  enum Kind : uint8_t { Absent, Null, Truth, Integer, Number, Text, List, Object } kind = Absent;
  bool truth = false;
  int64_t integer = 0;
  std::string text;
  // Leaves truth and integer from an earlier use in place, so they may be read only when kind says
  // Truth or Integer.
  void Set(Kind k) {
    kind = k;
    text.clear();
  }
};

// An option's fields as read, the last of a name counting as in a JSON object.
struct OptionFields {
  enum Field : int8_t { None = -1, Name, Type, Description, Min, Max, Values, Default, Protected, Hidden, Value, Count };
  Item fields[Count];
  std::vector<Item> items[Count];  // the elements of a list
  // Called as each option's object opens, so that a field missing from this option is Absent
  // instead of left over from the one before.
  void Reset() {
    for (int i = 0; i < Count; ++i) {
      fields[i].Set(Item::Absent);
      items[i].clear();
    }
  }
  static Field Of(std::string_view key) {
    // In the order of the enum Field: the position found here is cast straight to a Field.
    static constexpr std::string_view names[Count] = {"name", "type",      "description", "min",    "max",
                                                      "values", "default", "protected",   "hidden", "value"};
    for (int i = 0; i < Count; ++i)
      if (key == names[i]) return static_cast<Field>(i);
    return None;
  }
};

// A group as read: what the table is made of once the whole file is read.
struct GroupRead {
  enum Listed : uint8_t { Unlisted, List, NotList };
  Item name, label, description;
  Listed groups = Unlisted, options = Unlisted;
  // Indices into TableReader's groups_, not yet nodes; Finish turns them into nodes.
  std::vector<int32_t> children;  // groups read, -1 for an element that is no object
  bool stray = false;             // an element of its options that is no object
  uint32_t optionsList = 0;       // which of its "options" counts: the last
};

}  // namespace

namespace {

// The file's events, in one pass with a small, fixed amount of memory besides the table:
// each option is read into the same fields and becomes a row as its object ends.  Faults
// are found as the old tree reader found them: the file's shape first, then the first bad
// option in the file's order, then the groups in the tree's order.
class TableReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TableReader> {
 public:
  // Group 0 stands for the file's top object, so that a top-level group has a parent like any
  // other.
  TableReader(OptionStore::Parts& parts, size_t rows) : parts_(parts) {
    groups_.emplace_back();
    from_.reserve(rows);
  }

  bool Null() { return Scalar(Item::Null); }
  bool Bool(bool b) {
    if (Item* i = Scalar(Item::Truth)) i->truth = b;
    return true;
  }
  bool Int(int n) { return Integer(n); }
  bool Uint(unsigned n) { return Integer(n); }
  bool Int64(int64_t n) { return Integer(n); }
  bool Uint64(uint64_t n) { return Integer(static_cast<int64_t>(n)); }
  bool Double(double) { return Scalar(Item::Number); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (Item* i = Scalar(Item::Text)) i->text.assign(text, length);
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    // Keys inside a skipped value are ignored, so a nested "name" or "options" there cannot
    // redirect what is read. One groupKey_ serves all depths because JSON gives a key before each
    // value of an object.
    if (skip_ || levels_.empty()) return true;
    const std::string_view key(text, length);
    if (levels_.back().frame == Frame::Option) field_ = OptionFields::Of(key);
    else groupKey_ = key == "name"          ? GroupKey::Name
                     : key == "label"       ? GroupKey::Label
                     : key == "description" ? GroupKey::Description
                     : key == "groups"      ? GroupKey::Groups
                     : key == "options"     ? GroupKey::Options
                                            : GroupKey::Other;
    return true;
  }
  bool StartObject() { return Open(true); }
  bool StartArray() { return Open(false); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  // After the whole file was read: the table, or false with the reason.
  bool Finish(std::string* reason);

 private:
  // The lists and objects that are read, from outside in. While the text "x" in
  // {"groups":[{"options":[{"values":["x"]}]}]} is read, levels_ holds all six in this order.
  enum class Frame : uint8_t { Top, GroupList, Group, OptionList, Option, OptionField };
  enum class GroupKey : uint8_t { Name, Label, Description, Groups, Options, Other };
  struct Level {
    Frame frame;
    int32_t group;  // the group read it belongs to (0: the top)
  };

  bool Integer(int64_t n) {
    if (Item* i = Scalar(Item::Integer)) i->integer = n;
    return true;
  }
  // Where a value that starts here goes, or null; a list or object inside is skipped
  // unless Open pushed a level for it.
  Item* Slot(Item::Kind kind) {
    // No level is open yet, so this is the root value. Finish refuses the file if it was no
    // object.
    if (levels_.empty()) {
      topIsObject_ = kind == Item::Object;
      return nullptr;
    }
    const Level& at = levels_.back();
    GroupRead& g = groups_[static_cast<size_t>(at.group)];
    switch (at.frame) {
      case Frame::Top:
        if (groupKey_ == GroupKey::Groups) g.groups = kind == Item::List ? GroupRead::List : GroupRead::NotList;
        return nullptr;
      case Frame::GroupList:
        // The -1 keeps the bad element's place among its siblings, so that the walk in Finish
        // reports it in its turn.
        if (kind != Item::Object) g.children.push_back(-1);
        return nullptr;
      case Frame::Group:
        switch (groupKey_) {
          case GroupKey::Name: return &g.name;
          case GroupKey::Label: return &g.label;
          case GroupKey::Description: return &g.description;
          case GroupKey::Groups: g.groups = kind == Item::List ? GroupRead::List : GroupRead::NotList; break;
          case GroupKey::Options:
            g.options = kind == Item::List ? GroupRead::List : GroupRead::NotList;
            // Rows remember the number of the list they came from. If a group has "options" twice,
            // the rows of list 1 no longer match optionsList 2 and Finish drops them; the stray
            // mark of the first list goes too.
            ++g.optionsList;
            g.stray = false;
            break;
          case GroupKey::Other: break;
        }
        return nullptr;
      case Frame::OptionList:
        if (kind != Item::Object) g.stray = true;
        return nullptr;
      case Frame::Option:
        if (field_ == OptionFields::None) return nullptr;
        // A repeated key starts over: "values" ["a","b"] followed by "values" ["c"] leaves just
        // "c".
        option_.items[field_].clear();
        return &option_.fields[field_];
      case Frame::OptionField:
        // The pointer is good until the next element is added, as the vector may then move; Scalar
        // and Open use it at once.
        return &option_.items[field_].emplace_back();
    }
    return nullptr;
  }
  Item* Scalar(Item::Kind kind) {
    if (skip_) return nullptr;
    Item* i = Slot(kind);
    if (i) i->Set(kind);
    return i;
  }
  bool Open(bool object) {
    // Counts nesting while a value is skipped. For an unknown key with [[1],2] the depth goes 1,
    // 2, 1, 0, and reading resumes after the outer bracket.
    if (skip_) return ++skip_, true;
    const Item::Kind kind = object ? Item::Object : Item::List;
    const bool top = levels_.empty();
    // A copy, because the push below may move the elements of levels_.
    const Level at = top ? Level{Frame::Top, 0} : levels_.back();
    const GroupKey key = groupKey_;
    // The kind is recorded before deciding whether to descend, so a list or object in the wrong
    // field is still known by its kind when the option is checked, even though its contents are
    // skipped.
    if (Item* i = Slot(kind)) i->Set(kind);
    auto push = [&](Frame frame, int32_t group) { levels_.push_back({frame, group}); };
    if (top) {
      if (object) push(Frame::Top, 0);
      else ++skip_;
      return true;
    }
    GroupRead& g = groups_[static_cast<size_t>(at.group)];
    const bool listsGroups = (at.frame == Frame::Top || at.frame == Frame::Group) && key == GroupKey::Groups;
    if (listsGroups && !object) {
      // A second "groups" key replaces the first. The groups already read stay in groups_, but no
      // list of children leads to them, so they get no node and their rows are dropped.
      g.children.clear();
      push(Frame::GroupList, at.group);
    } else if (at.frame == Frame::Group && key == GroupKey::Options && !object) {
      push(Frame::OptionList, at.group);
    } else if (at.frame == Frame::GroupList && object) {
      const auto made = static_cast<int32_t>(groups_.size());
      // The child is linked before the new group is added: emplace_back may move groups_, after
      // which g and other references into it are no longer valid.
      groups_[static_cast<size_t>(at.group)].children.push_back(made);
      groups_.emplace_back();
      push(Frame::Group, made);
    } else if (at.frame == Frame::OptionList && object) {
      option_.Reset();
      push(Frame::Option, at.group);
    } else if (at.frame == Frame::Option && !object &&
               (field_ == OptionFields::Description || field_ == OptionFields::Values)) {
      // Just these two fields have their elements read, into items[field_]. Lists in other fields
      // are skipped after their kind is noted.
      push(Frame::OptionField, at.group);
    } else {
      ++skip_;
    }
    return true;
  }
  bool Close() {
    if (skip_) return --skip_, true;
    const Level done = levels_.back();
    levels_.pop_back();
    if (done.frame == Frame::OptionField) field_ = OptionFields::None;
    // After the first bad option no further one is read, so its reason stands. Parsing still goes
    // on, because a syntax error later in the file takes precedence over it.
    if (done.frame == Frame::Option && optionProblem_.empty()) ReadOption(done.group);
    return true;
  }
  void ReadOption(int32_t group);

  OptionStore::Parts& parts_;
  std::vector<GroupRead> groups_;  // 0: the top
  std::vector<Level> levels_;
  size_t skip_ = 0;  // the depth inside a list or object the table does not read
  GroupKey groupKey_ = GroupKey::Other;
  OptionFields::Field field_ = OptionFields::None;
  OptionFields option_;
  // Which group read and "options" list each row came from.
  std::vector<std::pair<int32_t, uint32_t>> from_;
  bool topIsObject_ = false;
  std::string optionProblem_;
};

// Turns the fields of the option that just ended into a row. All checks come before the first
// keep, so a refused option adds neither texts nor a row; it just leaves its reason in
// optionProblem_.
void TableReader::ReadOption(int32_t group) {
  using F = OptionFields;
  const Item* f = option_.fields;
  std::string& reason = optionProblem_;
  if (f[F::Name].kind != Item::Text) {
    reason = "an option without a name";
    return;
  }
  LargeText& texts = parts_.texts;
  auto keep = [&](std::string_view text) {
    // The offset is taken before the append. With 120 bytes in the block, "audio" becomes {120,
    // 5}, and it stays right when the block grows and moves.
    const OptionText t{static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(text.size())};
    texts.append(text);
    return t;
  };
  const std::string_view name = f[F::Name].text;
  auto owner = [&] { return "option \"" + std::string(name) + "\""; };
  auto fail = [&](std::string_view why) { reason = owner() + " " + std::string(why); };
  auto wrong = [&](std::string_view field, std::string_view kind) {
    // Where the file has a value of another kind than the field takes.
    reason = "holds a value of the wrong kind: \"" + std::string(field) + "\" of " + owner() + " is no " + std::string(kind);
  };
  // The length is in bytes of UTF-8: 32 ASCII letters fit, but just 16 letters of two bytes each.
  if (name.empty() || name.size() > 32) return fail("has no name of 1 to 32 characters");
  StoredOption o;
  std::string_view type = "text";
  if (f[F::Type].kind != Item::Absent) {
    if (f[F::Type].kind != Item::Text) return wrong("type", "text");
    type = f[F::Type].text;
  }
  // The type goes into both flags and flagByte. They part later: OptionHidden is put in flags
  // alone, OptionDefaultText in flagByte alone.
  if (type == "boolean") o.flags |= OptionTrueFalse, o.flagByte = OptionTrueFalse;
  else if (type == "number") o.flags |= OptionNumeric, o.flagByte = OptionNumeric;
  else if (type != "text") return fail("has no type boolean, number or text");
  if (f[F::Description].kind != Item::Absent) {
    const std::vector<Item>& d = option_.items[F::Description];
    if (f[F::Description].kind != Item::List || d.size() != 2 || d[0].kind != Item::Integer ||
        d[1].kind != Item::Integer)
      return fail("has a description that is no [set, number]");
    o.descriptionSet = static_cast<int32_t>(d[0].integer);
    o.descriptionNumber = static_cast<int32_t>(d[1].integer);
  }
  for (const auto& [bound, at] : {std::pair{"min", F::Min}, std::pair{"max", F::Max}})
    if (f[at].kind != Item::Absent && f[at].kind != Item::Integer)
      return fail(std::string("has a ") + bound + " that is no integer");
  // A missing bound becomes 0, and a maximum of 0 means there is none. So a minimum of 5 without a
  // maximum passes the next check, while 5 with a maximum of 3 fails.
  o.minimum = f[F::Min].kind == Item::Integer ? f[F::Min].integer : 0;
  o.maximum = f[F::Max].kind == Item::Integer ? f[F::Max].integer : 0;
  if (o.maximum != 0 && o.minimum > o.maximum) return fail("has a minimum above its maximum");
  if (f[F::Values].kind != Item::Absent) {
    if (f[F::Values].kind != Item::List) return fail("has values that are no list");
    for (const Item& v : option_.items[F::Values])
      if (v.kind != Item::Text) return fail("has an allowed value that is no text");
  }
  const Item& d = f[F::Default];
  // Owns the digits that defaultText views when the default is an integer, so it has to live until
  // keep has copied them.
  std::string number;
  std::string_view defaultText;
  if (d.kind == Item::Integer) {
    o.defaultNumber = d.integer;
    defaultText = number = NumberText(o.defaultNumber);
  } else if (d.kind == Item::Text) {
    defaultText = d.text;
    // An integer default of a text option does not get this mark, though its digits are kept as
    // text as well.
    if (!(o.flags & (OptionNumeric | OptionTrueFalse))) o.flagByte |= OptionDefaultText;
    // A text default of a number or boolean option must parse, and it is kept as written: "007"
    // stays "007" beside the number 7.
    if ((o.flags & (OptionNumeric | OptionTrueFalse)) && !ReadNumber(defaultText, &o.defaultNumber))
      return fail("has a default that is no number");
  } else if (d.kind != Item::Absent && d.kind != Item::Null) {
    return fail("has a default that is neither a number nor a text");
  }
  for (const auto& [flag, at] : {std::pair{"protected", F::Protected}, std::pair{"hidden", F::Hidden}})
    if (f[at].kind != Item::Absent && f[at].kind != Item::Truth) return wrong(flag, "truth value");
  o.isProtected = f[F::Protected].kind == Item::Truth && f[F::Protected].truth;
  if (f[F::Hidden].kind == Item::Truth && f[F::Hidden].truth) o.flags |= OptionHidden;
  const Item& v = f[F::Value];
  if (v.kind != Item::Absent && v.kind != Item::Null && v.kind != Item::Text && v.kind != Item::Integer)
    return fail("has a value that is no text");
  o.name = keep(name);
  o.defaultText = keep(defaultText);
  // Without a value the row shares the default's place in the block, which costs no extra text. A
  // later SetText gives the value a text of its own and leaves the default alone.
  o.value = v.kind == Item::Text      ? keep(v.text)
            : v.kind == Item::Integer ? keep(NumberText(v.integer))
                                      : o.defaultText;
  // The allowed values of one option lie next to each other. If the store has 7 and this option
  // adds 3, allowed is 7, allowedCount is 3 and its last one is at index 9.
  o.allowed = static_cast<uint32_t>(parts_.allowed.size());
  for (const Item& a : option_.items[F::Values]) parts_.allowed.push_back(keep(a.text));
  o.allowedCount = static_cast<uint32_t>(parts_.allowed.size()) - o.allowed;
  // An index into groups_ for now; Finish replaces it with the index of the node.
  o.group = group;
  parts_.options.push_back(o);
  // Pushed together with the row, so from_[i] describes options[i] until Finish closes the gaps in
  // the rows.
  from_.emplace_back(group, groups_[static_cast<size_t>(group)].optionsList);
}

// Runs once, after a parse without errors. On false the parts may be half built, so the caller has
// to discard them.
bool TableReader::Finish(std::string* reason) {
  if (!topIsObject_ || groups_[0].groups != GroupRead::List) {
    *reason = "is no JSON object with a list of groups";
    return false;
  }
  if (!optionProblem_.empty()) {
    *reason = optionProblem_;
    return false;
  }
  // The groups in the tree's order: a group, its subgroups, then its own list's faults.
  std::vector<int32_t> nodeOf(groups_.size(), -1);
  nodeOf[0] = 0;
  auto text = [](const Item& i) { return i.kind == Item::Text ? i.text : std::string(); };
  auto walk = [&](auto& self, int32_t read) -> bool {
    for (int32_t child : groups_[static_cast<size_t>(read)].children) {
      const GroupRead* g = child < 0 ? nullptr : &groups_[static_cast<size_t>(child)];
      if (!g || g->name.kind != Item::Text || g->name.text.empty()) {
        *reason = "a group without a name";
        return false;
      }
      const std::string owner = "group \"" + g->name.text + "\"";
      for (const auto& [field, item] : {std::pair{"label", &g->label}, std::pair{"description", &g->description}})
        if (item->kind != Item::Absent && item->kind != Item::Text) {
          *reason = "holds a value of the wrong kind: \"" + std::string(field) + "\" of " + owner + " is no text";
          return false;
        }
      // Nodes are numbered as the walk meets them, a parent before its children: group A holding
      // B, followed by C, gives nodes 1, 2 and 3 below the top's 0.
      const auto at = static_cast<int32_t>(parts_.nodes.size());
      nodeOf[static_cast<size_t>(child)] = at;
      OptionGroupNode node;
      node.name = g->name.text;
      node.label = text(g->label);
      node.description = text(g->description);
      node.parent = nodeOf[static_cast<size_t>(read)];
      parts_.nodes.push_back(std::move(node));
      // The parent is looked up by index again because the push_back above may have moved the
      // nodes.
      parts_.nodes[static_cast<size_t>(nodeOf[static_cast<size_t>(read)])].children.push_back(at);
      if (g->groups == GroupRead::NotList) {
        *reason = owner + " has groups that are no list";
        return false;
      }
      if (g->groups == GroupRead::List && !self(self, child)) return false;
      if (g->options == GroupRead::NotList) {
        *reason = owner + " has options that are no list";
        return false;
      }
      if (g->stray) {
        *reason = "an option without a name";
        return false;
      }
    }
    return true;
  };
  if (!walk(walk, 0)) return false;
  // The rows of the lists that count, each in its group's node, their names unique.
  LargeVector<StoredOption>& rows = parts_.options;
  size_t kept = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto [read, list] = from_[i];
    const GroupRead& g = groups_[static_cast<size_t>(read)];
    // Drops rows of a group without a node and rows of an "options" list that a later one
    // replaced.
    if (nodeOf[static_cast<size_t>(read)] < 0 || g.options != GroupRead::List || list != g.optionsList) continue;
    // Closing the gaps in place works because kept never passes i. Texts and allowed values of
    // dropped rows stay in their blocks, and no row refers to them.
    rows[kept] = rows[i];
    rows[kept].group = nodeOf[static_cast<size_t>(read)];
    ++kept;
  }
  rows.resize(kept);
  // The index is filled after the rows have moved to their final places, since it maps names to
  // row numbers.
  parts_.byName.Reset(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string_view name(parts_.texts.data() + rows[i].name.at, rows[i].name.size);
    // Each name is looked up before it is added, so it cannot match itself. Case is ignored:
    // "Mode" and "mode" count as the same option.
    const int64_t same = parts_.byName.Find(name, 0, [&](uint32_t j) {
      return SameIgnoringCase(std::string_view(parts_.texts.data() + rows[j].name.at, rows[j].name.size), name);
    });
    if (same >= 0) {
      *reason = "option \"" + std::string(name) + "\" is listed twice";
      return false;
    }
    parts_.byName.Add(static_cast<uint32_t>(i), name);
    parts_.nodes[static_cast<size_t>(rows[i].group)].options.push_back(static_cast<int32_t>(i));
  }
  return true;
}

// Reads the whole stream into the parts; false with the reason.
template <class Stream>
bool ReadTable(Stream& bytes, size_t size, OptionStore::Parts& parts, std::string* reason) {
  // Offsets into the texts must stay below the bit kSetText, which marks a text that was set
  // later; a block of that size would reach it.
  if (size >= OptionText::kSetText) {
    *reason = "is larger than the 2 GB an options file may be";
    return false;
  }
  // The texts are never longer than the file, and an option takes some 24 bytes of it at
  // least: room reserved for them costs only what is written, and nothing is copied as
  // the table grows.
  parts.texts.reserve(size);
  // For example, a file of 2,400,000 bytes reserves 100,000 rows.
  parts.options.reserve(size / 24);
  // A byte-order mark is no part of the JSON.
  for (const unsigned char mark : {0xEF, 0xBB, 0xBF}) {
    if (static_cast<unsigned char>(bytes.Peek()) != mark) break;
    bytes.Take();
  }
  TableReader reader(parts, parts.options.capacity());
  rapidjson::Reader parser;
  // The iterative parser keeps the open brackets on its own stack instead of calling itself for
  // each level. Encoding validation turns malformed UTF-8 in a text into a parse error.
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  if (parser.Parse<kFlags>(bytes, reader).IsError()) {
    *reason = "is no JSON object with a list of groups";
    return false;
  }
  return reader.Finish(reason);
}

// The file's bytes for the parser, read a block at a time from a descriptor, each block
// also into the digest.
class DigestingStream {
 public:
  using Ch = char;
  DigestingStream(int fd, OptionsDigest* digest) : fd_(fd), digest_(digest) { Refill(); }
  // A zero character is how rapidjson learns that the input has ended. A read error looks the same
  // to it, so the caller has to ask Error as well.
  Ch Peek() const { return at_ < end_ ? *at_ : '\0'; }
  Ch Take() {
    if (at_ == end_) return '\0';
    const Ch c = *at_++;
    // Refills as soon as a block is used up, not at the next Peek. So at_ equals end_ only at the
    // end of the input or after an error, and Peek can stay const.
    if (at_ == end_) Refill();
    return c;
  }
  size_t Tell() const { return before_ + static_cast<size_t>(at_ - buffer_); }
  int Error() const { return error_; }
  void SetError(int error) { error_ = error; }
  // Never written to.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  void Refill() {
    // The finished block is counted before the pointers go back to the start. After 65,536 bytes
    // taken, before_ is 65,536 and the offset 0, so Tell does not jump.
    before_ += static_cast<size_t>(end_ - buffer_);
    at_ = end_ = buffer_;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      // At the end of the file the block stays empty with error_ at 0; a failed read leaves it
      // empty with error_ set.
      if (n <= 0) return;
      end_ = buffer_ + n;
      digest_->Update(std::string_view(buffer_, static_cast<size_t>(n)));
      return;
    }
  }
  int fd_;
  OptionsDigest* digest_;
  char buffer_[1 << 16];
  char* at_ = buffer_;
  char* end_ = buffer_;
  size_t before_ = 0;
  int error_ = 0;
};

}  // namespace

OptionStore::OptionStore(Sim& sim) : sim_(sim) {
  // The top node exists even when no table can be read, so that Group and Subtree work for key 0.
  nodes_.emplace_back();
  const std::string name = "options.json";
  std::string problem;
  int fd = -1;
  size_t size = 0;
  // Without a data folder the file counts as missing, which leads to the embedded table.
  const ReadOutcome opened = sim.Options().dataDir.empty() ? ReadOutcome::Missing
                                 : OpenOwnFile(sim.DataFilePath(name), &fd, &size, &problem, kDataTextLimit);
  if (opened == ReadOutcome::Missing) {
    // The embedded table is read once per process; each session changes its own copy.
    static std::optional<Parts> embedded;
    if (!embedded) {
      Parts parts;
      std::string reason;
      const std::string_view text = EmbeddedDataFile(name);
      rapidjson::MemoryStream bytes(text.data(), text.size());
      if (!ReadTable(bytes, text.size(), parts, &reason)) {
        sim.ReportDataProblem({name, 0, reason, true});
        return;
      }
      embedded.emplace(std::move(parts));
    }
    // The copy needs no fixing up, as rows hold offsets and indices instead of pointers.
    Parts copy = *embedded;
    std::string reason;
    Take(copy, &reason);
    return;
  }
  if (opened == ReadOutcome::Failed) {
    sim.ReportDataProblem({sim.DataFilePath(name), 0, "cannot be read: " + problem, true});
    return;
  }
  // A large file's table is kept beside it, and taken while the file is the same.
  const std::filesystem::path tablePath = sim.DataFilePath("options.zoltable");
  const bool kept = size >= kOptionTableFrom;
  OptionsDigest digest;
  if (kept) {
    Parts parts;
    // Digests the open file to its end and compares both length and digest, so a table kept for
    // other bytes is not taken.
    auto sameBytes = [&](uint64_t digested) {
      uint64_t read = 0;
      return DigestRest(fd, &digest, &read) == 0 && read == size && digest.Final() == digested;
    };
    if (ReadOptionTable(tablePath, size, sameBytes, &parts)) {
      ::close(fd);
      std::string reason;
      Take(parts, &reason);
      return;
    }
    // The comparison may have used up the file and fed the digest. Both start over, or the parser
    // would find no input and the new digest would cover the bytes twice.
    digest = OptionsDigest();
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      sim.ReportDataProblem({sim.DataFilePath(name), 0, "cannot be read: " + std::string(std::strerror(errno)), true});
      return;
    }
  }
  // Read as a stream: a large file is never held whole.  The table kept is the table of
  // the very bytes parsed, and of all of them.
  DigestingStream bytes(fd, &digest);
  Parts parts;
  std::string reason;
  const bool read = ReadTable(bytes, size, parts, &reason);
  uint64_t total = bytes.Tell();
  // The parser may stop before the end of the file. The rest is digested too, so that the digest
  // stands for the whole file.
  if (bytes.Error() == 0) bytes.SetError(DigestRest(fd, &digest, &total));
  // A failed read ends the stream early and usually shows up as broken JSON, so the read error
  // replaces that reason. If the JSON was already complete, the reason set here still stops the
  // table from being taken.
  if (bytes.Error()) reason = "cannot be read: " + std::string(std::strerror(bytes.Error()));
  ::close(fd);
  // The table is written once the whole data folder is checked (a folder the host
  // refuses is left as it was), from a copy of what was read: the store's own may change.
  std::shared_ptr<const Parts> table;
  // The copy must come before Take, which moves the parts away. If the bytes read do not add up to
  // the size found at opening, no table is kept.
  if (read && reason.empty() && kept && total == size) table = std::make_shared<const Parts>(parts);
  if (!read || !reason.empty() || !Take(parts, &reason)) {
    sim.ReportDataProblem({sim.DataFilePath(name), 0, reason, true});
    return;
  }
  if (table)
    sim.AfterDataChecked([tablePath, size, digested = digest.Final(), table] {
      WriteOptionTable(tablePath, size, digested, *table);
    });
}

// Reads into parts of its own and calls Take only on success, which is why a refused text leaves
// the store as it was. Options by number are not part of the table and survive a load.
bool OptionStore::Load(std::string_view json, std::string* reason) {
  rapidjson::MemoryStream bytes(json.data(), json.size());
  Parts parts;
  return ReadTable(bytes, json.size(), parts, reason) && Take(parts, reason);
}

// Replaces all parts together, since rows, texts, allowed values and name index refer to each
// other by position. Values set before are lost with setTexts_. The parts are empty shells
// afterwards.
bool OptionStore::Take(Parts& parts, std::string* reason) {
  reason->clear();
  nodes_ = std::move(parts.nodes);
  options_ = std::move(parts.options);
  texts_ = std::move(parts.texts);
  allowed_ = std::move(parts.allowed);
  byName_ = std::move(parts.byName);
  setTexts_.clear();
  RebuildTable();
  return true;
}

std::string_view OptionStore::Text(OptionText text) const {
  // The low bits are an index into setTexts_: 0x80000003 is the fourth text set. The view is good
  // until that text is set again or the table is replaced.
  if (text.at & OptionText::kSetText) return setTexts_[text.at & ~OptionText::kSetText];
  return std::string_view(texts_).substr(text.at, text.size);
}

// The first set of a text adds an entry to setTexts_ and points the row at it; later sets
// overwrite that entry, so setting one option repeatedly does not make the deque longer.
void OptionStore::SetText(OptionText& text, std::string_view value) {
  if (text.at & OptionText::kSetText) {
    setTexts_[text.at & ~OptionText::kSetText].assign(value);
  } else {
    text.at = static_cast<uint32_t>(setTexts_.size()) | OptionText::kSetText;
    setTexts_.emplace_back(value);
  }
  text.size = static_cast<uint32_t>(value.size());
}

void OptionStore::Reindex() {
  // Leaves room for half as many again and 16 more, so that Set can add names without rebuilding
  // each time: 100 options ask for room for 166.
  byName_.Reset(options_.size() + options_.size() / 2 + 16);
  for (size_t k = 0; k < options_.size(); ++k) byName_.Add(static_cast<uint32_t>(k), Text(options_[k].name));
}

void OptionStore::RebuildTable() {
  tableCurrent_ = false;
  subtreesCurrent_ = false;
  entries_.clear();
  headers_.clear();
}

// The key must be that of an existing node, as it is not checked here; Group does check. The list
// returned is good until the options change.
const std::vector<int32_t>& OptionStore::Subtree(int64_t key) {
  if (!subtreesCurrent_) {
    subtreesCurrent_ = true;
    subtreeMade_.assign(nodes_.size(), false);
  }
  // Made for the groups asked for, each from its children's.
  auto make = [&](auto& self, size_t k) -> void {
    if (subtreeMade_[k]) return;
    subtreeMade_[k] = true;
    OptionGroupNode& n = nodes_[k];
    // Starting from the group's own options also discards a stale list. Own options 0 and 1 with
    // children holding 2 and then 3, 4 give 0, 1, 2, 3, 4.
    n.all = n.options;
    for (int32_t child : n.children) {
      self(self, static_cast<size_t>(child));
      const auto& more = nodes_[static_cast<size_t>(child)].all;
      n.all.insert(n.all.end(), more.begin(), more.end());
    }
  };
  make(make, static_cast<size_t>(key));
  return nodes_[static_cast<size_t>(key)].all;
}

// Null for an index out of range. The pointer is good until an option is added or removed or the
// table is replaced. A changed value does not make it stale, since the entries hold no values.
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
    const StoredOption& o = options_[i];
    OptionTableEntry& e = entries_[i];
    const std::string_view name = Text(o.name), defaultText = Text(o.defaultText);
    e.name = name.data();
    e.nameLength = static_cast<uint32_t>(name.size());
    e.flagByte = o.flagByte;
    e.defaultText = defaultText.data();
    e.defaultLength = static_cast<uint32_t>(defaultText.size());
    e.defaultNumber = o.defaultNumber;
  }
  // A second loop over the same rows: each header points at the one shared array of entries and
  // differs from the others just in its protected flag.
  for (size_t i = 0; i < options_.size(); ++i)
    headers_[i] = OptionTable{options_[i].isProtected ? OptionProtected : 0u, static_cast<uint32_t>(entries_.size()),
                              entries_.data()};
}

int32_t OptionStore::IndexOf(std::string_view name) const {
  // With no options the name index may never have been set up, so it is not asked.
  if (options_.empty()) return -1;
  return static_cast<int32_t>(
      byName_.Find(name, 0, [&](uint32_t i) { return SameIgnoringCase(Text(options_[i].name), name); }));
}

StoredOption* OptionStore::Find(std::string_view name) {
  const int32_t i = IndexOf(name);
  return i < 0 ? nullptr : &options_[static_cast<size_t>(i)];
}

const std::string* OptionStore::Value(std::string_view name) const {
  const int32_t i = IndexOf(name);
  if (i < 0) return nullptr;
  shown_.assign(Text(options_[static_cast<size_t>(i)].value));
  return &shown_;
}

// Sets without the checks of SetChecked, so even a protected option is changed. A new option gets
// the defaults of StoredOption: a text option, in no group and therefore in no subtree list.
void OptionStore::Set(std::string_view name, std::string value) {
  if (StoredOption* o = Find(name)) {
    SetText(o->value, value);
    return;
  }
  StoredOption o;
  SetText(o.name, name);
  SetText(o.value, value);
  options_.push_back(o);
  // The row is already in options_, so Reindex covers the new name too; adding it again would
  // enter it twice.
  if (options_.size() > byName_.Capacity()) Reindex();
  else byName_.Add(static_cast<uint32_t>(options_.size() - 1), name);
  RebuildTable();
}

void OptionStore::Remove(std::string_view name) {
  const int32_t i = IndexOf(name);
  if (i < 0) return;
  // Later rows move down by one, so each stored row number above i has to follow: removing 2 from
  // a group with 1, 2, 4 leaves 1, 3. The name index holds such numbers as well and is built anew.
  options_.erase(options_.begin() + i);
  for (OptionGroupNode& n : nodes_) {
    std::erase(n.options, i);
    for (int32_t& k : n.options)
      if (k > i) --k;
  }
  Reindex();
  RebuildTable();
}

const std::string* OptionStore::Numbered(int32_t number) const {
  auto it = numbered_.find(number);
  return it == numbered_.end() ? nullptr : &it->second;
}

// The longest text an option takes.
constexpr size_t kMaxValue = 4096;

// The order of the checks decides which status a caller sees: a protected option answers so even
// for a value that is too long. The stored value changes only when 0 is returned.
Status OptionStore::SetChecked(std::string_view name, std::string_view value) {
  StoredOption* o = Find(name);
  if (!o) return StatusOptionNotKnown;
  if (o->isProtected) return StatusOptionProtected;
  if (value.size() > kMaxValue) return StatusOptionInvalidValue;
  if (o->flags & (OptionTrueFalse | OptionNumeric | OptionNumericAlt)) {
    int64_t n = 0;
    // An empty value counts as missing just for numbers and booleans; a text option without
    // allowed values accepts it.
    if (value.empty()) return StatusOptionValueMissing;
    // A number too large for 64 bits fails here as invalid, not as out of range.
    if (!ReadNumber(value, &n)) return StatusOptionInvalidValue;
    if ((o->flags & OptionTrueFalse) && n != 0 && n != 1) return StatusOptionInvalidValue;
    // The minimum holds even when the file gave none, as it is then 0 and -1 is refused. With
    // minimum 10 and maximum 0, 9 is out of range and 5000 passes.
    if (!(o->flags & OptionTrueFalse) && (n < o->minimum || (o->maximum != 0 && n > o->maximum)))
      return StatusOptionOutOfRange;
    // Stores the number written anew instead of the caller's text, so "007" is read back as "7".
    SetText(o->value, NumberText(n));
    return 0;
  }
  if (o->allowedCount > 0) {
    for (uint32_t k = 0; k < o->allowedCount; ++k)
      if (SameIgnoringCase(Allowed(*o, k), value)) {
        // Stores the spelling of the list: where "auto" is allowed, "AUTO" is accepted and read
        // back as "auto".
        SetText(o->value, Allowed(*o, k));
        return 0;
      }
    return StatusOptionInvalidValue;
  }
  SetText(o->value, value);
  return 0;
}

// Null for a key outside the nodes. The pointer is good until the table is replaced; its list
// "all" is filled only once Subtree was asked for that group or one above it.
const OptionGroupNode* OptionStore::Group(int64_t key) const {
  return key >= 0 && key < static_cast<int64_t>(nodes_.size()) ? &nodes_[static_cast<size_t>(key)] : nullptr;
}

}  // namespace sim
