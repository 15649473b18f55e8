#include "simhost/library/libraries.h"
#include "simhost/library/catalog_json.h"
#include "simhost/library/member_steps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "simhost/core/data.h"
#include "simhost/core/name_index.h"
#include "simhost/files/files.h"
#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/store/sqlite.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

// A file that went or cannot be read between listing and stat has no size, not the
// all-ones error value.
uint64_t FileSize(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// A catalog's database's identity (MemberFileIdentity), by its path; 0 when no file is there.
uint32_t IdentityAt(const std::string& file) {
  struct stat st{};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? MemberFileIdentity(st, "CATALOG") : 0;
}

uint64_t NextChange() {
  static uint64_t last = 0;
  return ++last;
}

// A library's settings are a few keys.
constexpr size_t kLibrarySettingsLimit = size_t{1} << 20;

constexpr std::pair<const char*, const char*> kMemberTypes[] = {
    {"zolcat", "CATALOG"}, {kCatalogStoreExtension, "CATALOG"}, {"zoldat", "DATA"},  {"zoltab", "TABLE"},
    {"zolview", "VIEW"},   {"zolmddb", "MDDB"}, {"zolitem", "ITEMSTOR"},
};

using Json = nlohmann::json;

// Why the reader stops: the file is valid JSON but no catalog.
struct NotACatalog {
  std::string reason;
};

// Bytes that cannot be shown as they are (a reason may quote the file) as \xHH.
std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

CatalogEntry CheckedEntry(const Json& e, size_t index) {
  auto fail = [index](const std::string& why) { return NotACatalog{"entry " + std::to_string(index + 1) + " " + why}; };
  if (!e.is_object()) throw fail("is not an object");
  auto name = e.find("name");
  auto type = e.find("type");
  if (name == e.end() || !name->is_string()) throw fail("has no name");
  if (type == e.end() || !type->is_string()) throw fail("has no type");
  CatalogEntry entry{Upper(name->get<std::string>()), Upper(type->get<std::string>()), {}, {}, {}, {}, {}, {}};
  if (!IsValidMemberName(entry.name.data(), static_cast<int32_t>(entry.name.size())))
    throw fail("has a name that is not a valid entry name: \"" + Printable(entry.name) + "\"");
  if (entry.type.empty() || entry.type.size() > 8) throw fail("has a type that is empty or longer than 8 characters");
  auto description = e.find("description");
  if (description != e.end() && description->is_string()) entry.description = description->get<std::string>();
  auto lines = e.find("lines");
  if (lines != e.end() && lines->is_array())
    for (const auto& l : *lines)
      if (l.is_string()) entry.lines.push_back(l.get<std::string>());
  auto lists = e.find("lists");
  if (lists != e.end() && !lists->is_null()) {
    std::string why;
    StoredList tree;
    if (!StoredListFromJson(*lists, &tree, &why)) throw fail("has lists that cannot be read: " + why);
    entry.lists = std::move(tree);
  }
  for (auto [key, field] : {std::pair{"created", &entry.created}, std::pair{"modified", &entry.modified}}) {
    auto date = e.find(key);
    if (date == e.end()) continue;
    double seconds = 0;
    if (!date->is_string() || !ReadDateText(date->get<std::string>(), &seconds))
      throw fail(std::string("has a \"") + key + "\" date that is not YYYY-MM-DD HH:MM:SS");
    *field = static_cast<int64_t>(seconds);
  }
  // What the host does not use is kept with the entry as it was written.
  Json extra = Json::object();
  for (auto it = e.begin(); it != e.end(); ++it)
    if (it.key() != "name" && it.key() != "type" && it.key() != "description" && it.key() != "lines" &&
        it.key() != "lists" && it.key() != "created" && it.key() != "modified")
      extra[it.key()] = it.value();
  if (!extra.empty()) entry.extra = extra.dump();
  return entry;
}

// The JSON depth of a list at `level` (the root list, level 1, is an entry's field).
constexpr int ListJsonDepth(int level) { return 2 * level + 1; }

bool ListFromJson(const Json& json, int level, StoredList* out, std::string* reason) {
  if (level > kMaxStoredListDepth) {
    *reason = "lists nested deeper than " + std::to_string(kMaxStoredListDepth);
    return false;
  }
  if (!json.is_array()) {
    *reason = "a list that is not an array";
    return false;
  }
  out->clear();
  out->reserve(json.size());
  for (const Json& j : json) {
    if (!j.is_object()) {
      *reason = "a list item that is not an object";
      return false;
    }
    StoredListItem item;
    int values = 0;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = it.value();
      if (key == "name") {
        if (!v.is_string()) {
          *reason = "an item name that is not a text";
          return false;
        }
        item.named = true;
        item.name = v.get<std::string>();
        continue;
      }
      if (key.size() != 1 || std::string_view("CNIL").find(key[0]) == std::string_view::npos) {
        *reason = "an item with the unknown field \"" + Printable(key) + "\"";
        return false;
      }
      ++values;
      item.kind = key[0];
      bool ok = true;
      switch (item.kind) {
        case 'C':
          ok = v.is_string();
          if (ok) item.text = v.get<std::string>();
          break;
        case 'N':
          ok = v.is_number();
          if (ok) item.number = v.get<double>();
          break;
        case 'I':
          if (v.is_number_unsigned()) {
            ok = v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
          } else {
            ok = v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
          }
          if (ok) item.integer = static_cast<int32_t>(v.get<int64_t>());
          break;
        case 'L':
          if (!ListFromJson(v, level + 1, &item.items, reason)) return false;
          break;
      }
      if (!ok) {
        *reason = std::string("an item of kind ") + item.kind + " whose value is not of that kind";
        return false;
      }
    }
    if (values != 1) {
      *reason = "an item without exactly one value";
      return false;
    }
    out->push_back(std::move(item));
  }
  return true;
}

Json ListToJson(const StoredList& list) {
  Json out = Json::array();
  for (const StoredListItem& item : list) {
    Json j = Json::object();
    if (item.named) j["name"] = item.name;
    switch (item.kind) {
      case 'C':
        j["C"] = item.text;
        break;
      case 'N':
        j["N"] = item.number;
        break;
      case 'I':
        j["I"] = item.integer;
        break;
      default:
        j["L"] = ListToJson(item.items);
        break;
    }
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

bool StoredListFromJson(const Json& json, StoredList* out, std::string* reason) {
  return ListFromJson(json, 1, out, reason);
}

Json StoredListToJson(const StoredList& list) { return ListToJson(list); }

bool StoredListFits(const StoredList& list, int level) {
  if (level > kMaxStoredListDepth) return false;
  for (const StoredListItem& item : list) {
    if (item.kind == 'N' && !std::isfinite(item.number)) return false;
    if (item.kind == 'L' && !StoredListFits(item.items, level + 1)) return false;
  }
  return true;
}

bool ReadCatalog(std::istream& in, const std::function<bool(CatalogEntry&&)>& each,
                 const std::function<void()>& restart, std::string* reason,
                 const std::function<void(const std::string&)>& dropped) {
  return ReadCatalogWithDescription(in, each, restart, reason, nullptr, dropped);
}

bool ReadCatalogWithDescription(std::istream& in, const std::function<bool(CatalogEntry&&)>& each,
                                const std::function<void()>& restart, std::string* reason, std::string* description,
                                const std::function<void(const std::string&)>& dropped) {
  using Event = Json::parse_event_t;
  struct Stopped {};
  if (in.peek() == std::char_traits<char>::eof()) {
    *reason = "the file is empty";
    return false;
  }
  // The parser hands each value over as it completes it.  An entry is checked and taken
  // as soon as it is whole, and whatever is not needed is dropped, so the document never
  // grows: no more than one entry, and no deep nesting, is held at a time.
  std::string topKey;
  std::string entryKey;  // the entry's field being read
  bool inEntries = false;
  size_t index = 0;
  size_t droppedLines = 0;  // of the entry being read
  auto callback = [&](int depth, Event event, Json& parsed) -> bool {
    if (depth == 0 && event != Event::object_start && event != Event::object_end)
      throw NotACatalog{"the file is not a JSON object"};
    if (depth == 1 && event == Event::key) {
      topKey = parsed.get<std::string>();
      inEntries = false;
      if (dropped && topKey != "entries" && topKey != "description")
        dropped("the key \"" + Printable(topKey) + "\" is no part of a catalog and is not kept");
      if (topKey == "entries") {
        index = 0;
        if (restart) restart();  // the last "entries" counts, as for any repeated key
      }
      return true;
    }
    if (topKey == "description" && depth == 1 && event == Event::value && parsed.is_string() && description)
      *description = parsed.get<std::string>();
    if (topKey != "entries") return depth < 1 || (event != Event::value && event != Event::object_end &&
                                                   event != Event::array_end);
    if (depth == 1) {
      if (event == Event::array_start) inEntries = true;
      if (event == Event::value || event == Event::object_start) throw NotACatalog{"\"entries\" is not a list"};
      return event == Event::array_start || event == Event::key;
    }
    if (!inEntries) return true;
    if (depth == 2 && (event == Event::value || event == Event::array_end))
      throw NotACatalog{"entry " + std::to_string(index + 1) + " is not an object"};
    if (depth == 2 && event == Event::object_start) droppedLines = 0;
    if (depth == 2 && event == Event::object_end) {
      CatalogEntry entry = CheckedEntry(parsed, index++);
      if (dropped) {
        const std::string which = "entry " + std::to_string(index) + " (" + entry.name + "." + entry.type + "): ";
        auto lines = parsed.find("lines");
        if (lines != parsed.end() && !lines->is_array() && !lines->is_null())
          dropped(which + "\"lines\" is no list of texts and is not kept");
        if (droppedLines > 0)
          dropped(which + std::to_string(droppedLines) + (droppedLines == 1 ? " line is" : " lines are") +
                  " not a text and not kept");
      }
      if (each && !each(std::move(entry))) throw Stopped{};
      return false;
    }
    if (depth == 3 && event == Event::key) entryKey = parsed.get<std::string>();
    // An entry's tree of lists is kept whole, down to the depth a tree may have.
    if (entryKey == "lists" && depth >= 3) {
      if (depth > ListJsonDepth(kMaxStoredListDepth) + 2)
        throw NotACatalog{"entry " + std::to_string(index + 1) + " has lists nested deeper than " +
                          std::to_string(kMaxStoredListDepth)};
      return true;
    }
    if (entryKey == "lines" && depth == 4 &&
        ((event == Event::value && !parsed.is_string()) || event == Event::object_end || event == Event::array_end))
      ++droppedLines;
    // Inside an entry: its fields, whole down to the depth a tree may have, and the texts
    // of its lines; anything deeper is ignored.
    if (entryKey != "lines" && depth <= ListJsonDepth(kMaxStoredListDepth) + 2) return true;
    return depth < 4 || (event != Event::object_end && event != Event::array_end);
  };
  try {
    Json rest = Json::parse(in, callback, true, false);  // what is left: the top object
    (void)rest;
  } catch (const NotACatalog& e) {
    *reason = e.reason;
    return false;
  } catch (const Stopped&) {
    return false;
  } catch (const Json::exception& e) {
    std::string what = e.what();
    size_t close = what.find("] ");
    *reason = Printable(close == std::string::npos ? what : what.substr(close + 2));
    return false;
  }
  return true;
}

void MemberName::Assign(std::string_view name) {
  if (name.size() <= kInPlace) {
    bytes_.fill(0);
    std::copy(name.begin(), name.end(), bytes_.begin());
    bytes_[kInPlace] = static_cast<char>(kInPlace - name.size());
    return;
  }
  char* text = new char[name.size() + 1];
  std::copy(name.begin(), name.end(), text);
  text[name.size()] = 0;
  const uint32_t size = static_cast<uint32_t>(name.size());
  bytes_.fill(0);
  std::memcpy(bytes_.data(), &text, sizeof text);
  std::memcpy(bytes_.data() + sizeof text, &size, sizeof size);
  bytes_[kInPlace] = kFar;
}

struct TextNumbers::Known : std::unordered_map<std::string, uint32_t> {};

uint32_t TextNumbers::Number(std::string_view text, uint32_t limit, const char* what) {
  static std::mutex guard;
  std::string key(text);
  const std::lock_guard<std::mutex> hold(guard);
  if (!known_) known_ = new Known;
  if (auto known = known_->find(key); known != known_->end()) return known->second;
  const auto number = static_cast<uint32_t>(known_->size());
  if (number >= limit || (number >> kChunkBits) >= kChunks)
    throw std::length_error(std::string("more ") + what + " than the host can number");
  const std::string**& chunk = chunks_[number >> kChunkBits];
  if (!chunk) chunk = new const std::string*[size_t{1} << kChunkBits]();
  chunk[number & kChunkMask] = &known_->emplace(std::move(key), number).first->first;
  return number;
}

Member::Member(const Member& other)
    : name(other.name),
      size(other.size),
      type(other.type),
      writable(other.writable),
      identity(other.identity),
      fileKind_(other.fileKind_),
      details_(other.details_ ? std::make_unique<MemberDetails>(*other.details_) : nullptr) {}

Member& Member::operator=(const Member& other) {
  if (this != &other) *this = Member(other);
  return *this;
}

const std::string& Member::Empty() {
  static const std::string empty;
  return empty;
}

MemberDetails& Member::Details() {
  if (!details_) details_ = std::make_unique<MemberDetails>();
  return *details_;
}

namespace {

// The file a member's name and type make, its name lower-cased or as it is.
std::string MadeFileName(std::string_view name, std::string_view type, bool asIs) {
  return type == "CATALOG" ? CatalogStoreFileName(name, asIs) : MemberFileName(name, type, asIs);
}

// Whether that is the file: as MadeFileName, without making it.
bool MakesFileName(std::string_view file, std::string_view name, std::string_view type, bool asIs) {
  const char* extension = type == "CATALOG" ? kCatalogStoreExtension : nullptr;
  for (size_t i = 0; !extension && i < std::size(kMemberTypes); ++i)
    if (type == kMemberTypes[i].second) extension = kMemberTypes[i].first;
  if (!extension || file.size() != name.size() + 1 + std::strlen(extension) || file[name.size()] != '.' ||
      file.substr(name.size() + 1) != extension || !IsValidMemberName(name.data(), static_cast<int32_t>(name.size())))
    return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = asIs ? name[i] : static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    if (file[i] != c) return false;
  }
  return true;
}

}  // namespace

std::string Member::FileName() const {
  switch (Kind()) {
    case FileKind::None: return {};
    case FileKind::Lower: return MadeFileName(name, type, false);
    case FileKind::AsIs: return MadeFileName(name, type, true);
    case FileKind::Stored: break;
  }
  return details_->fileName;
}

void Member::SetFileName(std::string_view fileName) {
  if (details_) details_->fileName.clear();
  if (fileName.empty()) {
    SetKind(FileKind::None);
  } else if (MakesFileName(fileName, name, type, false)) {
    SetKind(FileKind::Lower);
  } else if (MakesFileName(fileName, name, type, true)) {
    SetKind(FileKind::AsIs);
  } else {
    Details().fileName = fileName;
    SetKind(FileKind::Stored);
  }
}

void Member::SetSeedName(std::string_view seed) {
  if (details_ || !seed.empty()) Details().seedName = seed;
}

void Member::SetUnreadable(std::string_view why) {
  if (details_ || !why.empty()) Details().unreadable = why;
}

const std::shared_ptr<CatalogStore>& Member::Store() const {
  static const std::shared_ptr<CatalogStore> none;
  return details_ ? details_->store : none;
}

void Member::SetStore(std::shared_ptr<CatalogStore> store) {
  if (details_ || store) Details().store = std::move(store);
}

const std::shared_ptr<const TableDescription>& Member::Description() const {
  static const std::shared_ptr<const TableDescription> none;
  return details_ ? details_->description : none;
}

void Member::SetDescription(std::shared_ptr<const TableDescription> description) {
  if (details_ || description) Details().description = std::move(description);
}

const std::shared_ptr<const MddbDescription>& Member::Mddb() const {
  static const std::shared_ptr<const MddbDescription> none;
  return details_ ? details_->mddb : none;
}

void Member::SetMddb(std::shared_ptr<const MddbDescription> mddb) {
  if (details_ || mddb) Details().mddb = std::move(mddb);
}

const std::shared_ptr<const std::string>& Member::DescriptionText() const {
  static const std::shared_ptr<const std::string> none;
  return details_ ? details_->descriptionText : none;
}

void Member::SetDescriptionText(std::shared_ptr<const std::string> text) {
  if (details_ || text) Details().descriptionText = std::move(text);
}

void Member::SetDescriptionDigest(uint64_t digest) {
  if (details_ || digest) Details().descriptionDigest = digest;
}

uint64_t DescriptionDigest(std::string_view text) {
  // FNV-1a: the same text gives the same digest in every session.
  uint64_t h = 14695981039346656037ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ? h : 1;
}

void Member::SetHandles(int tableHandles, bool updateHandle) {
  if (!details_ && tableHandles == 0 && !updateHandle) return;
  Details().tableHandles = tableHandles;
  details_->updateHandle = updateHandle;
}

namespace {

unsigned char Folded(unsigned char c, bool fold) { return fold ? FoldAscii(c) : c; }

// Names compared as their upper-cased forms are, where the table folds case.
int CompareNames(std::string_view a, std::string_view b, bool fold) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Folded(static_cast<unsigned char>(a[i]), fold);
    const unsigned char y = Folded(static_cast<unsigned char>(b[i]), fold);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

size_t MemberTable::Hash(std::string_view type, std::string_view key) const {
  // FNV-1a over the type, a separator and the name as it is compared.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
  for (char c : type) mix(static_cast<unsigned char>(c));
  mix(0);
  for (char c : key) mix(Folded(static_cast<unsigned char>(c), fold_));
  // Names that differ only in their last characters must not crowd into neighbouring slots.
  h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
  h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ull;
  return static_cast<size_t>(h ^ (h >> 33));
}

bool MemberTable::Same(const Member& member, std::string_view type, std::string_view key) const {
  return member.type == type && member.name.size() == key.size() &&
         (member.name == key || (fold_ && CompareNames(member.name, key, true) == 0));
}

size_t MemberTable::Slot(std::string_view type, std::string_view key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(type, key) & mask;; i = (i + 1) & mask)
    if (slots_[i] == 0 || Same(At(slots_[i] - 1), type, key)) return i;
}

void MemberTable::Rehash(size_t slots) const {
  std::vector<uint32_t> old = std::exchange(slots_, std::vector<uint32_t>(slots, 0));
  const size_t mask = slots - 1;
  auto place = [&](uint32_t record) {
    const Member& m = At(record - 1);
    size_t i = Hash(m.type, m.name) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = record;
  };
  if (!old.empty()) {
    for (uint32_t record : old)
      if (record != 0) place(record);
  } else {
    // Made for the first time: only in the records' order, where every record is a member.
    for (uint32_t record = 1; record <= made_; ++record) place(record);
  }
}

void MemberTable::Index() const {
  if (!slots_.empty() || count_ == 0) return;
  size_t slots = 16;
  while ((count_ + 1) * 2 > slots) slots *= 2;
  Rehash(slots);
}

Member* MemberTable::Find(std::string_view type, std::string_view key) const {
  if (count_ == 0) return nullptr;
  if (byRecord_ && slots_.empty()) {
    // The records are the listing: halved down to the one place the member can be.
    uint32_t low = 0, high = made_;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      const Member& m = At(mid);
      const int byType = m.type.compare(type);
      if ((byType != 0 ? byType : CompareNames(m.name, key, fold_)) < 0) low = mid + 1;
      else high = mid;
    }
    return low < made_ && Same(At(low), type, key) ? &At(low) : nullptr;
  }
  Index();
  const uint32_t record = slots_[Slot(type, key)];
  return record ? &At(record - 1) : nullptr;
}

bool MemberTable::Before(const Member& a, const Member& b) const {
  const int byType = a.type.compare(b.type);
  return byType != 0 ? byType < 0 : CompareNames(a.name, b.name, fold_) < 0;
}

void MemberTable::Reserve(size_t count) {
  chunks_.reserve((count + kChunk - 1) / kChunk);
  if (slots_.empty()) return;
  size_t slots = slots_.size();
  while (count * 2 > slots) slots *= 2;
  if (slots != slots_.size()) Rehash(slots);
}

void MemberTable::LeaveRecordOrder() {
  Index();
  byRecord_ = false;
  order_.clear();
  ordered_ = false;
}

std::pair<Member*, bool> MemberTable::Put(Member&& member) {
  // Members read from a listing, or pasted, come in order: each goes after the last
  // record, or, named as the last one is, takes its place; no lookup is needed for either.
  const bool unindexed = byRecord_ && slots_.empty();
  if (unindexed && count_ > 0 && Same(At(made_ - 1), member.type, member.name)) {
    Member& held = At(made_ - 1);
    held = std::move(member);
    return {&held, false};
  }
  const bool inOrder = byRecord_ && (count_ == 0 || Before(At(made_ - 1), member));
  if (!unindexed || !inOrder) {
    Index();
    if ((count_ + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(16, slots_.size() * 2));
  }
  size_t slot = 0;
  if (!slots_.empty()) {
    slot = Slot(member.type, member.name);
    if (slots_[slot] != 0) {
      Member& held = At(slots_[slot] - 1);
      held = std::move(member);
      return {&held, false};
    }
  }
  uint32_t record = 0;
  if (!free_.empty()) {
    record = free_.back();
    free_.pop_back();
  } else {
    if (made_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<Member[]>(kChunk));
    record = made_++;
  }
  Member& made = At(record);
  made = std::move(member);
  if (!slots_.empty()) slots_[slot] = record + 1;
  ++count_;
  if (byRecord_) {
    if (!inOrder) LeaveRecordOrder();
  } else if (ordered_ && (order_.empty() || Before(At(order_.back()), made))) {
    order_.push_back(record);
  } else {
    ordered_ = false;
  }
  return {&made, true};
}

void MemberTable::Erase(Member& member) {
  if (count_ == 0) return;
  Index();
  size_t hole = Slot(member.type, member.name);
  if (slots_[hole] == 0) return;
  const uint32_t record = slots_[hole] - 1;
  slots_[hole] = 0;
  // The members after it in its run move up, each no further than its own slot.
  const size_t mask = slots_.size() - 1;
  for (size_t i = (hole + 1) & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const Member& m = At(slots_[i] - 1);
    const size_t home = Hash(m.type, m.name) & mask;
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      slots_[hole] = slots_[i];
      slots_[i] = 0;
      hole = i;
    }
  }
  At(record) = Member();
  --count_;
  if (byRecord_ && record + 1 == made_) {
    --made_;  // the last record: the records stay the listing
    return;
  }
  if (byRecord_) {
    LeaveRecordOrder();
  } else if (ordered_ && !order_.empty() && order_.back() == record) {
    order_.pop_back();
  } else {
    ordered_ = false;
  }
  free_.push_back(record);
}

void MemberTable::FoldCase(bool fold) {
  if (fold == fold_) return;
  fold_ = fold;
  if (!slots_.empty()) Rehash(slots_.size());
  // Records in order by one comparison need not be by the other.
  if (byRecord_ && count_ > 1)
    LeaveRecordOrder();
  else
    ordered_ = false;
}

MemberTable::Iterator MemberTable::begin() {
  if (byRecord_) return Iterator(0, nullptr, this);
  if (!ordered_) {
    order_.clear();
    order_.reserve(count_);
    for (uint32_t record : slots_)
      if (record != 0) order_.push_back(record - 1);
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) { return Before(At(a), At(b)); });
    ordered_ = true;
  }
  return Iterator(0, order_.data(), this);
}

MemberTable::Iterator MemberTable::end() {
  begin();
  return Iterator(count_, byRecord_ ? nullptr : order_.data(), this);
}

bool IsTableType(std::string_view type) { return type == "DATA" || type == "TABLE" || type == "VIEW"; }
bool IsDescribedType(std::string_view type) { return IsTableType(type) || type == "MDDB"; }

std::string InFolder(const std::string& folder, std::string_view fileName) {
  if (folder.empty() || fileName.empty()) return {};
  std::string path;
  path.reserve(folder.size() + 1 + fileName.size() + sizeof kDescriptionSuffix);
  path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path += fileName;
}

std::string MemberFile(const Library& library, const Member& member) {
  return InFolder(library.folderText, member.FileName());
}
std::string SeedFile(const Library& library, const Member& member) {
  return InFolder(library.folderText, member.SeedName());
}

fs::path DescriptionFile(const Library& library, const Member& member) {
  std::string file = MemberFile(library, member);
  return file.empty() ? fs::path() : fs::path(file += kDescriptionSuffix);
}

bool IsValidLibref(std::string_view name) {
  return name.size() <= 8 && IsValidMemberName(name.data(), static_cast<int32_t>(name.size()));
}

std::string MemberTypeOfExtension(std::string_view extension) {
  std::string lower = Lower(extension);
  for (auto [ext, type] : kMemberTypes)
    if (lower == ext) return type;
  return {};
}

std::string MemberFileName(std::string_view name, std::string_view type, bool keepsCase) {
  if (!IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return {};
  for (auto [ext, t] : kMemberTypes)
    if (type == t) return (keepsCase ? std::string(name) : Lower(name)) + "." + ext;
  return {};
}

std::string CatalogStoreFileName(std::string_view name, bool keepsCase) {
  if (!IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return {};
  return (keepsCase ? std::string(name) : Lower(name)) + "." + kCatalogStoreExtension;
}

Libraries::Libraries(Sim& sim) : sim_(sim) {
  const std::string& dataDir = sim_.Options().dataDir;
  fs::path root = fs::path(dataDir) / "libraries";
  std::error_code ec;
  // A data folder without libraries takes the embedded ones; anything else at that name
  // is a mistake the user must see, not a reason to run on other libraries.
  if (dataDir.empty() || !fs::exists(fs::symlink_status(root, ec))) {
    LoadEmbedded();
  } else if (fs::is_directory(root, ec)) {
    LoadFolder(root);
  } else {
    sim_.ReportDataProblem({root.string(), 0, "is not a folder of libraries", true});
  }
  // A session always has its temporary library and the profile catalog.  Looking them up
  // reads their folders, which writes (a catalog's store made from its seed): not before
  // the data folder is checked.
  sim_.AfterDataChecked([this] {
    if (!Find("WORK")) Assign("WORK");
    Library* user = Find("ZOLUSER");
    if (!user) user = &Assign("ZOLUSER");
    if (!FindMember(*user, "CATALOG", ProfileCatalog)) {
      Member profile;
      profile.name = ProfileCatalog;
      profile.type = "CATALOG";
      Member& made = PutMember(*user, std::move(profile));
      OpenStore(*user, made);
    }
  });
  Files& files = sim_.area<Files>();
  files.OnFileCopied([this](const std::string& path) { FileArrived(path); });
  files.KeepFolders({[this](const std::string& path) { return MemberFileNamed(path); },
                     [this](const std::string& target, int source, const std::function<int(int)>& fill) {
                       return CopyOntoMember(target, source, fill);
                     },
                     [this](int at, const std::string& name, const std::string& path, const struct stat& opened,
                            std::string* bytes) { return CatalogWithLog(at, name, path, opened, bytes); }});
}

void Libraries::FileArrived(const fs::path& file) {
  struct stat folder{};
  if (::stat(file.parent_path().c_str(), &folder) != 0) return;
  for (auto& [key, library] : libraries_) {
    struct stat st{};
    if (library.folder.empty() || ::stat(library.folder.c_str(), &st) != 0 || st.st_dev != folder.st_dev ||
        st.st_ino != folder.st_ino)
      continue;
    // A library not read yet finds the file when it is.
    if (!library.unread_) TakeIn(library, file.filename().string(), AT_FDCWD, file.string());
    return;
  }
}

Member* Libraries::TakeIn(Library& library, const std::string& fileName, int at, const std::string& path) {
  if (fileName.size() > std::strlen(kDescriptionSuffix) && fileName.ends_with(kDescriptionSuffix)) {
    library.looseDescriptions.insert(fileName.substr(0, fileName.size() - std::strlen(kDescriptionSuffix)));
    return nullptr;
  }
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const std::string extension = Lower(fileName.substr(dot + 1));
  const std::string type = MemberTypeOfExtension(extension);
  const std::string name = library.traits.keepsCase ? fileName.substr(0, dot) : Upper(fileName.substr(0, dot));
  if (type.empty() || !IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return nullptr;
  struct stat st{};
  if (::fstatat(at, at == AT_FDCWD ? path.c_str() : fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
  Member* member = Namesake(library, type, NameKey(library, name));
  // A file that names a member another file is (a name of another case, TABLE beside
  // DATA) is none: nothing acts on it.
  if (member && member->FileName() != fileName && member->SeedName() != fileName &&
      !(type == "CATALOG" && member->type == "CATALOG" && extension != kCatalogStoreExtension &&
        member->SeedName().empty() && member->FileName() == CatalogStoreFileName(name, library.traits.keepsCase))) {
    sim_.ReportDataProblem({path, 0,
                            "skipped: it names the member " + member->name.str() + ", as " + member->FileName() +
                                " does; only " + member->FileName() + " is used (the library " + library.libref + ")",
                            false});
    return nullptr;
  }
  if (member == nullptr) {
    Member made;
    made.name = name;
    made.type = type;
    const bool seed = type == "CATALOG" && extension != kCatalogStoreExtension;
    made.SetFileName(seed ? CatalogStoreFileName(name, library.traits.keepsCase) : fileName);
    if (seed) made.SetSeedName(fileName);
    member = &PutMember(library, std::move(made));
    // As a read of the folder takes it: what is no file is listed and never written.
    const char* unusable = S_ISLNK(st.st_mode)    ? "a symbolic link, which is not followed"
                           : !S_ISREG(st.st_mode) ? "not a regular file"
                                                  : nullptr;
    if (unusable && type == "CATALOG") Unreadable(library, *member, path, unusable);
    else if (unusable) member->SetUnreadable(unusable);
    else if (type == "CATALOG") OpenStore(library, *member);
  }
  if (type != "CATALOG" && member->Unreadable().empty() && member->FileName() == fileName) {
    member->size = static_cast<uint64_t>(st.st_size);
    member->identity = MemberFileIdentity(st, type);
  }
  return member;
}

void Libraries::LoadFolder(const fs::path& root) {
  // One listing, each library's folder made once from its name: a data folder of many
  // libraries costs little more than its listing at every start.
  DIR* dir = ::opendir(root.c_str());
  if (!dir) {
    sim_.ReportDataProblem({root.string(), 0, std::string("cannot be listed: ") + std::strerror(errno), true});
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, &::closedir);
  std::string base = root.string();
  if (!base.empty() && base.back() != '/') base += '/';
  const size_t baseLength = base.size();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Symbolic links are not followed: a library and its members are what the folder holds.
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st{};
      folder = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!folder) continue;
    std::string libref = Upper(name);
    if (!IsValidLibref(libref) || libraries_.count(libref)) {
      sim_.ReportDataProblem(
          {InFolder(root.string(), name), 0,
           libraries_.count(libref) ? "skipped: it names the library " + libref + " as another folder does"
                                    : "skipped: \"" + std::string(name) +
                                          "\" is no libref: 1 to 8 letters, digits or _, not beginning with a digit",
           false});
      continue;
    }
    base.resize(baseLength);
    base += name;
    LoadLibrary(Assign(libref, fs::path(base)), ::dirfd(dir), name);
  }
}

bool ReadLibrarySettings(std::istream& in, const fs::path& folder, LibraryTraits* traits, std::string* reason) {
  const Json j = Json::parse(in, nullptr, false);
  auto fail = [reason](const std::string& why) {
    *reason = why;
    return false;
  };
  if (j.is_discarded() || !j.is_object()) return fail("is no JSON object");
  LibraryTraits read = *traits;
  for (const auto& [key, value] : j.items()) {
    if (key == "readOnly" || key == "keepsCase") {
      if (!value.is_boolean()) return fail("\"" + key + "\" is not true or false");
      (key == "readOnly" ? read.readOnly : read.keepsCase) = value.get<bool>();
    } else if (key == "engine") {
      if (!value.is_string() || value.get<std::string>().empty() || value.get<std::string>().size() > 8)
        return fail("\"engine\" is not a name of 1 to 8 characters");
      read.engine = Upper(value.get<std::string>());
    } else if (key == "capabilities") {
      if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX)
        return fail("\"capabilities\" is not a 32-bit number");
      read.capabilities = value.get<uint32_t>();
    } else if (key == "levels") {
      if (!value.is_array()) return fail("\"levels\" is not a list of folders");
      read.levels.clear();
      for (const Json& level : value) {
        if (!level.is_string() || level.get<std::string>().empty()) return fail("\"levels\" holds no folder name");
        const fs::path p = level.get<std::string>();
        read.levels.push_back(p.is_relative() ? (folder / p).lexically_normal() : p);
      }
    }
  }
  *traits = std::move(read);
  return true;
}

void Libraries::LoadLibrary(Library& library) { LoadLibrary(library, AT_FDCWD, {}); }

void Libraries::LoadLibrary(Library& library, int at, std::string_view name) {
  std::string settings = library.folderText;
  if (!settings.empty() && settings.back() != '/') settings += '/';
  settings += kLibrarySettingsFile;
  // Most libraries have none: the look costs a short walk from the open folder.
  const std::string relative = name.empty() ? settings : std::string(name) + '/' + kLibrarySettingsFile;
  struct stat st{};
  if (!library.folder.empty() && ::fstatat(at, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Read within the folder, never through a link and never waiting on a fifo.
    const int folder = name.empty() ? ::open(library.folderText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                    : ::openat(at, std::string(name).c_str(),
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::string text, problem;
    const ReadOutcome read =
        folder < 0 ? ReadOutcome::Failed
                   : ReadWholeFileIn(folder, kLibrarySettingsFile, &text, &problem, kLibrarySettingsLimit);
    if (folder >= 0) ::close(folder);
    if (read != ReadOutcome::Read) problem = "cannot be read" + (problem.empty() ? std::string() : ": " + problem);
    std::istringstream in(text);
    if (read != ReadOutcome::Read || !ReadLibrarySettings(in, library.folder, &library.traits, &problem)) {
      // Settings that cannot be read leave it unknown what may be written there.
      library.writable = false;
      sim_.ReportDataProblem({settings, 0, problem, false});
    }
  }
  if (library.traits.readOnly) library.writable = false;
  library.levelTexts.clear();
  for (const fs::path& level : library.traits.levels) library.levelTexts.push_back(level.string());
  library.unread_ = this;
}

MemberTable& Library::Members() {
  members_.FoldCase(!traits.keepsCase);
  if (Libraries* reader = std::exchange(unread_, nullptr)) {
    reader->lastFolder_.reset();
    reader->ReadMembers(*this);
  }
  return members_;
}

namespace {

// What a file of a library's folder is to the library: a note of a change under way, a
// member's description, the host's own (its writer's temporary, a store's journal or log,
// the folder's dot entries), a file of a member, or nothing, with why.
struct FolderFile {
  enum Kind { StepNote, Description, Temporary, HostsOwn, MemberFile, Skipped } kind = Skipped;
  std::string_view described;  // a description's member file
  uint8_t type = 0;            // a member's, in kMemberTypes
  bool seed = false;           // a catalog's seed
  std::string name;            // the member's, as the library keys it
  std::string why;             // why it makes no member
};

FolderFile FileOfFolder(std::string_view fileName, bool keepsCase) {
  FolderFile f;
  constexpr std::string_view descriptionSuffix = kDescriptionSuffix;
  if (IsMemberStepNote(fileName)) {
    f.kind = FolderFile::StepNote;
  } else if (fileName.size() > descriptionSuffix.size() && fileName.ends_with(descriptionSuffix)) {
    f.kind = FolderFile::Description;
    f.described = fileName.substr(0, fileName.size() - descriptionSuffix.size());
  } else if (IsWriterTemporary(fileName)) {
    f.kind = FolderFile::Temporary;
  } else if (db::IsDatabaseCompanion(fileName) || fileName == "." || fileName == "..") {
    f.kind = FolderFile::HostsOwn;
  } else {
    const size_t dot = fileName.rfind('.');
    const std::string_view stem = fileName.substr(0, dot);
    const std::string extension = dot == std::string_view::npos ? std::string() : Lower(fileName.substr(dot + 1));
    const auto type = std::find_if(std::begin(kMemberTypes), std::end(kMemberTypes),
                                   [&](const auto& t) { return extension == t.first; });
    f.name = keepsCase ? std::string(stem) : Upper(stem);
    if (type == std::end(kMemberTypes)) {
      f.why = extension.empty() ? "has no extension that gives a member type"
                                : "has an extension (." + extension + ") that gives no member type";
    } else if (!IsValidMemberName(f.name.data(), static_cast<int32_t>(f.name.size()))) {
      f.why = "\"" + std::string(stem) +
              "\" is no member name: 1 to 32 letters, digits or _, not beginning with a digit";
    } else {
      f.kind = FolderFile::MemberFile;
      f.type = static_cast<uint8_t>(type - std::begin(kMemberTypes));
      f.seed = std::string_view(type->second) == "CATALOG" && extension != kCatalogStoreExtension;
    }
  }
  return f;
}

// One listing of a library's open folder, each file but a note told to `each` as what it
// is.  A change of a member that a kill cut between its files is finished or undone first
// (simhost/library/member_steps.h), and the folder listed again from the start, `restart`
// told; the plans of those another session has under way are `live`, so that the member
// is read as the change will leave it, whole; the notes that cannot be acted on are
// `left`, with why, and stay as they are.
template <class Each, class Restart>
void ListLibraryFolder(const Library& library, DIR* dir, std::vector<MemberStepPlan>* live,
                       std::vector<std::pair<std::string, std::string>>* left, const Each& each,
                       const Restart& restart) {
  std::vector<std::string> steps;
  const bool keepsCase = library.traits.keepsCase;
  for (bool again = true; again;) {
    again = false;
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view fileName = e->d_name;
      FolderFile f = FileOfFolder(fileName, keepsCase);
      if (f.kind != FolderFile::StepNote) each(fileName, f);
      else if (library.writable) steps.emplace_back(fileName);
    }
    live->clear();
    left->clear();
    for (const std::string& step : steps) {
      const MemberStepRepair repair = RepairMemberStep(::dirfd(dir), keepsCase, step);
      if (repair.outcome == MemberStepRepair::Gone) {
        again = true;
        continue;
      }
      if (repair.outcome == MemberStepRepair::Left) {
        left->emplace_back(step, repair.why);
        continue;
      }
      MemberStepPlan plan;
      if (ReadMemberStepNote(::dirfd(dir), keepsCase, step, &plan)) live->push_back(std::move(plan));
    }
    steps.clear();
    if (again) {
      restart();
      ::rewinddir(dir);
    }
  }
}

}  // namespace

void Libraries::TellLeftNote(const Library& library, const std::string& note, const std::string& why) {
  const std::string path = InFolder(library.folderText, note);
  if (!notesTold_.insert(path).second) return;
  sim_.ReportDataProblem({path, 0,
                          "the note of a change of a member of the library " + library.libref +
                              " that was cut off is left as it is, and not acted on: " + why,
                          false});
}

Status Libraries::StepRefused(const Library& library, std::string_view member, const MemberStepNote& note,
                              int error) {
  if (error != ENOTRECOVERABLE) return MemberWriteStatusOf(error, library);
  TellLeftNote(library, note.LeftNote(), note.LeftWhy());
  sim_.NameInStatus(StatusMemberStepLeft, {library.libref + "." + std::string(member),
                                           InFolder(library.folderText, note.LeftNote()), note.LeftWhy()});
  return StatusMemberStepLeft;
}

// The notes a listing left, named, and kept for what the library makes of its files.
void Libraries::NoteLeftNotes(Library& library, const std::vector<std::pair<std::string, std::string>>& left) {
  library.leftNotes.clear();
  for (const auto& [note, why] : left) {
    library.leftNotes.insert(note);
    TellLeftNote(library, note, why);
  }
}

void Libraries::ReadMembers(Library& library) {
  readThisTurn_.insert(library.libref);
  DIR* dir = ::opendir(library.folder.c_str());
  if (!dir) {
    // Nothing is known of what it holds, so nothing is made in it.
    library.writable = false;
    sim_.ReportDataProblem({library.folder.string(), 0, std::string("cannot be listed: ") + std::strerror(errno), false});
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, &::closedir);
  // What is listed is what changes may act on (FolderForChange), the host's own copies
  // into the folder (a file dropped on the library) included.
  struct stat listed{}, named{};
  if (::fstat(::dirfd(dir), &listed) == 0) {
    library.listed = FolderIdentity::Of(
        listed, ::lstat(library.folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode));
    std::error_code ec;
    std::string absolute = fs::absolute(library.folder, ec).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    if (!ec) sim_.area<Files>().NoteListed(absolute, *library.listed);
  }
  // Names from one listing, facts from one stat each relative to the folder: as `ls -l`
  // reads a folder.  A description is known from the listing, not looked for per member.
  // A large library lists many files: each is a few numbers over one block of names.
  struct Found {
    uint32_t at = 0;  // in `texts`: the file's name, then the member's name
    uint16_t fileLength = 0, nameLength = 0;
    uint8_t type = 0;  // in kMemberTypes
    bool seed = false;
  };
  std::vector<Found> found;
  std::string texts;
  auto fileOf = [&texts](const Found& f) { return std::string_view(texts).substr(f.at, f.fileLength); };
  auto nameOf = [&texts](const Found& f) {
    return std::string_view(texts).substr(f.at + f.fileLength, f.nameLength);
  };
  auto typeOf = [](const Found& f) { return std::string_view(kMemberTypes[f.type].second); };
  std::unordered_set<std::string> described;  // files that have a description beside them
  std::vector<std::pair<std::string, std::string>> skipped;  // files that make no member, and why
  std::vector<MemberStepPlan> live;
  std::vector<std::pair<std::string, std::string>> left;
  ListLibraryFolder(
      library, dir, &live, &left,
      [&](std::string_view fileName, FolderFile& f) {
        switch (f.kind) {
          case FolderFile::Description: described.emplace(f.described); break;
          // What a killed copy left; a live one's stays.
          case FolderFile::Temporary: RemoveOrphanTemporary(library.folder / fileName); break;
          case FolderFile::Skipped: skipped.emplace_back(fileName, std::move(f.why)); break;
          case FolderFile::MemberFile:
            found.push_back({static_cast<uint32_t>(texts.size()), static_cast<uint16_t>(fileName.size()),
                             static_cast<uint16_t>(f.name.size()), f.type, f.seed});
            (texts += fileName) += f.name;
            break;
          default: break;
        }
      },
      [&] {
        found.clear();
        texts.clear();
        described.clear();
        skipped.clear();
      });
  NoteLeftNotes(library, left);
  // A member's files, whatever the case of their names where case is not kept, side by
  // side: a catalog may have its database and its seed, and nothing else may name the same
  // member (DATA and TABLE are one kind).  Of two files that would, one is the member's
  // (the one whose name the host makes from the member's, else DATA before TABLE, else the
  // first by its bytes) and the others are skipped: nothing acts on them.
  auto kindOf = [&](const Found& f) { return MemberKind(typeOf(f)); };
  // Whether the file's name is the one the host makes from the member's name.
  auto madeName = [&](const Found& f) {
    return f.seed ? fileOf(f) == MemberFileName(nameOf(f), "CATALOG", library.traits.keepsCase)
                  : MakesFileName(fileOf(f), nameOf(f), typeOf(f), library.traits.keepsCase);
  };
  std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
    if (const int byKind = kindOf(a).compare(kindOf(b)); byKind != 0) return byKind < 0;
    if (const int byName = nameOf(a).compare(nameOf(b)); byName != 0) return byName < 0;
    if (a.seed != b.seed) return b.seed;
    const bool madeA = madeName(a), madeB = madeName(b);
    if (madeA != madeB) return madeA;
    if (const int byType = typeOf(a).compare(typeOf(b)); byType != 0) return byType < 0;
    return fileOf(a) < fileOf(b);
  });
  struct Listed {
    uint32_t file = 0, seed = 0;  // in `found`; kNone for none
  };
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<Listed> members;
  members.reserve(found.size());
  bool mixed = false;  // DATA and TABLE both listed: the members are put in their order
  for (size_t first = 0, last = 0; first < found.size(); first = last) {
    Listed member{kNone, kNone};
    for (last = first; last < found.size() && kindOf(found[last]) == kindOf(found[first]) &&
                       nameOf(found[last]) == nameOf(found[first]);
         ++last) {
      uint32_t& taken = found[last].seed ? member.seed : member.file;
      if (taken == kNone) {
        taken = static_cast<uint32_t>(last);
        continue;
      }
      const std::string used(fileOf(found[taken]));
      skipped.emplace_back(fileOf(found[last]),
                           "it names the member " + std::string(nameOf(found[taken])) + ", as " + used + " does (" +
                               (library.traits.keepsCase ? "a DATA and a TABLE member of one name are one member"
                                                         : "names alike but for case are one member, and a DATA and a "
                                                           "TABLE member of one name too") +
                               "); only " + used + " is used");
    }
    mixed = mixed || (member.file != kNone && typeOf(found[member.file]) == "TABLE");
    members.push_back(member);
  }
  if (mixed) {
    auto typeAndName = [&](const Listed& l) {
      const Found& f = found[l.file != kNone ? l.file : l.seed];
      return std::pair(typeOf(f), nameOf(f));
    };
    std::sort(members.begin(), members.end(),
              [&](const Listed& a, const Listed& b) { return typeAndName(a) < typeAndName(b); });
  }
  // What makes no member is said once, as the library is first used; a folder of many
  // such files names the first of them and counts the rest.
  constexpr size_t kSkippedNamed = 20;
  std::sort(skipped.begin(), skipped.end());
  for (size_t i = 0; i < std::min(skipped.size(), kSkippedNamed); ++i)
    sim_.ReportDataProblem({InFolder(library.folderText, skipped[i].first), 0,
                            "skipped: " + skipped[i].second + " (the library " + library.libref + ")", false});
  if (skipped.size() > kSkippedNamed)
    sim_.ReportDataProblem({library.folderText, 0,
                            "skipped " + std::to_string(skipped.size() - kSkippedNamed) +
                                " more files that make no member of the library " + library.libref, false});
  library.members_.Reserve(library.members_.size() + members.size());
  const int at = ::dirfd(dir);
  // Only names and sizes are read here; a catalog's database is opened (and made from
  // its seed when it has none), a member of another type is not opened at all.
  auto inFolder = [&library](std::string_view fileName) { return InFolder(library.folderText, fileName); };
  for (const Listed& l : members) {
    const Found& used = found[l.file != kNone ? l.file : l.seed];
    Member made;
    made.type = typeOf(used);
    made.name = nameOf(used);
    Member& member = PutMember(library, std::move(made));
    if (l.seed != kNone) member.SetSeedName(fileOf(found[l.seed]));
    member.SetFileName(l.file != kNone ? std::string(fileOf(found[l.file]))
                                       : CatalogStoreFileName(member.name, library.traits.keepsCase));
    struct stat st{};
    const std::string usedName(fileOf(used));
    const bool link = ::fstatat(at, usedName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    const char* unusable = link                  ? "a symbolic link, which is not followed"
                           : !S_ISREG(st.st_mode) ? "not a regular file"
                                                  : nullptr;
    if (unusable && member.type == "CATALOG") {
      // A catalog is opened now: the user hears of it now, not at each use.
      Unreadable(library, member, inFolder(usedName), unusable);
    } else if (unusable) {
      member.SetUnreadable(unusable);
    } else {
      member.size = static_cast<uint64_t>(st.st_size);
      // A catalog's is its database's, which may be made from its seed now.
      if (member.type == "CATALOG") OpenStore(library, member);
      else member.identity = MemberFileIdentity(st, member.type);
    }
    if (!member.Unreadable().empty() || !IsDescribedType(member.type) || l.file == kNone) continue;
    const std::string dataFile(fileOf(found[l.file]));
    const std::string describedBy = ReadListedDescription(library, member, at, dataFile, described.contains(dataFile), live);
    if (!describedBy.empty()) described.erase(describedBy);
  }
  library.looseDescriptions.insert(described.begin(), described.end());
}

std::string Libraries::ReadListedDescription(Library& library, Member& member, int at, const std::string& dataFile,
                                             bool listed, const std::vector<MemberStepPlan>& live) {
  std::string name = dataFile + kDescriptionSuffix;
  // A copy in place whose description is not yet beside it has the note's; a rename not
  // yet made has its description where the change moved it meanwhile.
  for (const MemberStepPlan& plan : live) {
    if (plan.file != dataFile) continue;
    const bool committed = MemberStepCommitted(at, plan);
    if (plan.kind == MemberStepPlan::Copy && committed) {
      if (plan.description) {
        LoadDescription(library, member, *plan.description, InFolder(library.folderText, name));
        member.SetDescriptionDigest(DescriptionDigest(*plan.description));
      }
      return dataFile;
    }
    if (plan.kind != MemberStepPlan::Rename || committed) continue;
    struct stat st{};
    for (const MemberStepPlan::Other& o : plan.others)
      if (o.name == name && ::fstatat(at, o.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
          ::fstatat(at, o.to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        name = o.to;
        listed = true;
      }
  }
  if (!listed) return {};
  // Read within the folder as listed, never through a link and never waiting on what is
  // no file: the description is what the folder holds.
  std::string text, problem;
  if (ReadWholeFileIn(at, name, &text, &problem, kDescriptionLimit) != ReadOutcome::Read)
    problem = problem.empty() ? "cannot be read" : "is " + problem;
  if (problem.empty()) {
    LoadDescription(library, member, text, InFolder(library.folderText, name));
    member.SetDescriptionDigest(DescriptionDigest(text));
  } else {
    UnreadableTable(library, member, InFolder(library.folderText, name), problem);
  }
  return name.substr(0, name.size() - std::strlen(kDescriptionSuffix));
}

Member* Libraries::TakeInAppeared(Library& library, int at, const std::string& fileName) {
  const uint64_t before = library.changes;
  Member* m = TakeIn(library, fileName, at, InFolder(library.folderText, fileName));
  if (!m || library.changes == before || !IsDescribedType(m->type) || !m->Unreadable().empty()) return m;
  struct stat st{};
  const bool described = !library.looseDescriptions.count(fileName) &&
                         ::fstatat(at, (fileName + kDescriptionSuffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  ReadListedDescription(library, *m, at, fileName, described, {});
  return m;
}

namespace {

// Each file of the open folder `at` that is a member's file as a listing names it (in any
// case of its extension too), told to `each` with its member's type and name; `each`
// answers whether to go on.
template <class Each>
void EachMemberFileIn(int at, bool keepsCase, const Each& each) {
  const int fd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir && fd >= 0) ::close(fd);
  if (!dir) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, &::closedir);
  while (const dirent* e = ::readdir(dir)) {
    const FolderFile f = FileOfFolder(e->d_name, keepsCase);
    if (f.kind == FolderFile::MemberFile && !each(std::string_view(e->d_name), kMemberTypes[f.type].second, f.name))
      return;
  }
}

}  // namespace

std::string Libraries::MemberFileIn(const Library& library, int at, std::string_view type, const std::string& name,
                                    std::string_view self) {
  const std::string kind(MemberKind(Upper(type))), key = NameKey(library, name);
  std::string found;
  EachMemberFileIn(at, library.traits.keepsCase, [&](std::string_view file, std::string_view t, const std::string& n) {
    if (file != self && n == key && MemberKind(t) == kind) found = file;
    return found.empty();
  });
  return found;
}

Member* Libraries::TakeInOtherSpelling(Library& library, int at, std::string_view type, const std::string& name) {
  if (library.folder.empty() || at < 0) return nullptr;
  const auto emplaced = unlisted_.try_emplace(&library);
  auto& unlisted = emplaced.first->second;
  const bool first = emplaced.second;
  // Read in this turn, the library knows its folder as it is.
  if (first && readThisTurn_.count(library.libref) == 0)
    EachMemberFileIn(at, library.traits.keepsCase, [&](std::string_view file, std::string_view t, const std::string& n) {
      if (!Namesake(library, t, n)) unlisted.emplace(std::pair{std::string(MemberKind(t)), n}, file);
      return true;
    });
  const auto it = unlisted.find({std::string(MemberKind(Upper(type))), NameKey(library, name)});
  if (it == unlisted.end()) return nullptr;
  const std::string fileName = it->second;
  unlisted.erase(it);
  return TakeInAppeared(library, at, fileName);
}

void Libraries::Relist(Library& library) {
  if (library.folder.empty() || library.unread_ || !library.listed || !readThisTurn_.insert(library.libref).second)
    return;
  Status why = 0;
  const int held = FolderForChange(library, &why);
  const int fd = held < 0 ? -1 : ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, &::closedir);
  MemberTable& members = library.Members();
  // One listing: each file a member still has is marked by its record, a file that makes a
  // member not there comes in, a description is noted.
  std::vector<Member*> there, bySeed;  // by their files, or their seeds alone
  std::vector<std::string> seeds, came, described;  // what came: catalogs' seeds, other files
  std::vector<std::string> others;  // a member's name but none of its files (a clash)
  std::vector<MemberStepPlan> live;
  std::vector<std::pair<std::string, std::string>> left;
  // A file at a member's name that is not the one listed is another member: the old
  // one went and the new one came.
  auto listedFile = [&](const Member& m, std::string_view fileName) {
    if (!m.Unreadable().empty() || m.identity == 0) return true;
    struct stat st{};
    return ::fstatat(::dirfd(dir), std::string(fileName).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && MemberFileIdentity(st, m.type) == m.identity;
  };
  ListLibraryFolder(
      library, dir, &live, &left,
      [&](std::string_view fileName, const FolderFile& f) {
        if (f.kind == FolderFile::Description) described.emplace_back(f.described);
        if (f.kind != FolderFile::MemberFile) return;
        if (Member* m = Namesake(library, kMemberTypes[f.type].second, f.name)) {
          if (m->FileName() == fileName && (listedFile(*m, fileName) || IsOpen(library, *m))) there.push_back(m);
          else if (m->FileName() == fileName) others.emplace_back(fileName);
          else if (m->SeedName() == fileName) bySeed.push_back(m);
          else others.emplace_back(fileName);
        } else {
          (f.seed ? seeds : came).emplace_back(fileName);
        }
      },
      [&] { there.clear(), bySeed.clear(), seeds.clear(), came.clear(), described.clear(), others.clear(); });
  NoteLeftNotes(library, left);
  std::sort(there.begin(), there.end());
  std::sort(bySeed.begin(), bySeed.end());
  auto marked = [](const std::vector<Member*>& list, const Member* m) {
    return std::binary_search(list.begin(), list.end(), m);
  };
  // What went: a member none of whose files is listed, or a catalog whose database went
  // from beside its seed (its seed comes in again, as at a first read).  One held open,
  // or held in memory, stays.
  std::vector<Member*> gone;
  if (there.size() != members.size())
    for (Member& m : members)
      if (!marked(there, &m) && !(marked(bySeed, &m) && !m.Store()) && !m.FileName().empty() && !IsOpen(library, m))
        gone.push_back(&m);
  for (Member* m : gone) {
    if (marked(bySeed, m)) seeds.push_back(m->SeedName());
    DropMember(library, *m);
  }
  // A file of a member's name that the member did not use comes in once the member went.
  for (std::string& file : others) {
    const FolderFile f = FileOfFolder(file, library.traits.keepsCase);
    if (!Namesake(library, kMemberTypes[f.type].second, f.name)) (f.seed ? seeds : came).push_back(std::move(file));
  }
  // What came, taken in as a file made in the folder is, a catalog's seed before its
  // database so that the member has both; with its description, as a first read reads it.
  seeds.insert(seeds.end(), came.begin(), came.end());
  std::sort(described.begin(), described.end());
  for (const std::string& file : seeds) {
    const uint64_t before = library.changes;
    Member* m = TakeIn(library, file, ::dirfd(dir), InFolder(library.folderText, file));
    if (library.changes != before && m && IsDescribedType(m->type) && m->Unreadable().empty())
      ReadListedDescription(library, *m, ::dirfd(dir), file,
                            std::binary_search(described.begin(), described.end(), file), live);
  }
  // A description written, changed or removed since by another session or a shell is
  // taken as it is now, but beside a table open here.
  for (Member* kept : there) {
    Member& m = *kept;
    // What another session committed to a catalog is what the user sees listed now.
    if (m.type == "CATALOG" && m.Store()) m.SetListedVersion(m.Store()->CommittedVersion());
    if (!IsDescribedType(m.type) || !m.Unreadable().empty() || IsOpen(library, m)) continue;
    const bool listed = std::binary_search(described.begin(), described.end(), m.FileName());
    std::string text, problem;
    if (listed && ReadWholeFileIn(::dirfd(dir), m.FileName() + kDescriptionSuffix, &text, &problem, kDescriptionLimit) ==
                      ReadOutcome::Read && DescriptionDigest(text) == m.DescriptionDigest())
      continue;
    if (!listed && m.DescriptionDigest() == 0) continue;
    m.SetDescription(nullptr);
    m.SetMddb(nullptr);
    m.SetDescriptionDigest(0);
    ReadListedDescription(library, m, ::dirfd(dir), m.FileName(), listed, live);
  }
  // A description is loose while no member of its file is there.
  library.looseDescriptions.clear();
  for (const std::string& file : described) {
    const size_t dot = file.rfind('.');
    const Member* m =
        dot == std::string::npos
            ? nullptr
            : members.Find(MemberTypeOfExtension(file.substr(dot + 1)), std::string_view(file).substr(0, dot));
    if (!m || m->FileName() != file) library.looseDescriptions.insert(file);
  }
}

bool Libraries::OpenStore(Library& library, Member& member) {
  std::string problem;
  if (library.folder.empty() || member.FileName().empty()) {
    member.SetStore(CatalogStore::Empty(&problem));
    if (member.Store()) return true;
    member.SetUnreadable(problem);
    return false;
  }
  const std::string file = MemberFile(library, member), seed = SeedFile(library, member);
  // Only a seed: a seed that is no catalog makes no database, and stays as it is.
  std::error_code ec;
  const bool made = fs::exists(fs::symlink_status(file, ec));
  if (!made && !seed.empty() && library.leftNotes.contains(MemberStepNoteName(member.type, member.name))) {
    // A change cut off that the host cannot finish names it: a database made of the seed
    // now would be a second catalog where the change left one.
    Unreadable(library, member, seed,
               "no database is made of it while the note " + MemberStepNoteName(member.type, member.name) +
                   " of a change of the catalog that was cut off is left beside it");
    return false;
  }
  if (!made && !seed.empty()) {
    const std::unique_ptr<std::istream> in = OpenSeed(library, member, &problem);
    if (!in) return Unreadable(library, member, seed, problem), false;
    // The database is made from it now: what it holds that no entry keeps is told once.
    std::vector<DataProblem> dropped;
    const auto drop = [&](const std::string& what) { dropped.push_back({seed, 0, what, false}); };
    // Of entries of one name and type the store keeps the first (CatalogStore::Seed).
    std::unordered_map<std::string, size_t> first;
    size_t index = 0;
    const auto each = [&](CatalogEntry&& e) {
      const auto [kept, isFirst] = first.try_emplace(e.name + '.' + e.type, ++index);
      if (!isFirst)
        drop("entry " + std::to_string(index) + " (" + kept->first + ") is not kept: entry " +
             std::to_string(kept->second) + " before it has that name and type");
      return true;
    };
    const auto restart = [&] { first.clear(), index = 0; };
    if (!ReadCatalog(*in, each, restart, &problem, drop)) return Unreadable(library, member, seed, problem), false;
    for (DataProblem& d : dropped) sim_.ReportDataProblem(std::move(d));
  }
  auto store = CatalogStore::Open(file, !made, sim_.Options().busyMillis, &problem);
  if (!store) {
    // A database the host cannot read is the user's; the host does not run on it.
    member.SetUnreadable(problem);
    sim_.ReportDataProblem({file, 0, problem, true});
    return false;
  }
  bool opened = store->Seed(
      [&](std::string* reason) -> std::unique_ptr<std::istream> {
        if (seed.empty()) return std::make_unique<std::istringstream>(R"({"entries": []})");
        return OpenSeed(library, member, reason);
      },
      &problem);
  if (!opened) return Unreadable(library, member, seed.empty() ? file : seed, problem), false;
  member.size = FileSize(file);
  member.identity = IdentityAt(file);
  member.SetListedVersion(store->CommittedVersion());
  member.SetStore(std::move(store));
  return true;
}

std::unique_ptr<std::istream> Libraries::OpenSeed(Library& library, const Member& member, std::string* problem) {
  Status why = 0;
  const int folder = FolderForChange(library, &why);
  int fd = -1;
  size_t size = 0;
  if (folder < 0) *problem = "cannot be opened: its library's folder cannot be reached as it was listed";
  else if (OpenForReadingIn(folder, member.SeedName(), &fd, &size, problem, kCatalogFileLimit) == ReadOutcome::Read)
    return std::make_unique<FileInput>(fd);
  else if (problem->empty()) *problem = "cannot be opened: it is gone";
  else *problem = "cannot be opened: " + *problem;
  return nullptr;
}

namespace {

// An embedded catalog's database as the first session of the process to use it has it:
// the build's store of its seed, dated then.  The embedded seeds are checked by the
// build: one that cannot be read is a fault of the build, not of the user's data.
std::shared_ptr<const std::string> EmbeddedCatalogImage(const std::string& name, std::string_view content) {
  static std::map<std::string, std::shared_ptr<const std::string>> images;
  if (auto image = images.find(name); image != images.end()) return image->second;
  std::string reason;
  const EmbeddedStore* made = EmbeddedStoreOf(name);
  std::string image = CatalogStore::EmbeddedImage(made ? made->image : std::string_view(), content, &reason);
  if (image.empty()) throw std::runtime_error("embedded catalog " + name + ": " + reason);
  return images.emplace(name, std::make_shared<const std::string>(std::move(image))).first->second;
}

}  // namespace

void Libraries::LoadEmbedded() {
  std::vector<std::string> descriptions;
  for (const std::string& name : EmbeddedDataFiles()) {
    if (name.ends_with(kDescriptionSuffix)) {
      descriptions.push_back(name);
      continue;
    }
    const std::string prefix = "libraries/";
    if (name.rfind(prefix, 0) != 0) continue;
    std::string rest = name.substr(prefix.size());
    size_t slash = rest.find('/');
    if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos) continue;
    std::string libref = Upper(rest.substr(0, slash));
    if (!IsValidLibref(libref)) continue;
    Library* library = Find(libref);
    if (!library) library = &Assign(libref);
    Member* member = AddMember(*library, rest.substr(slash + 1));
    if (!member) continue;
    std::string_view content = EmbeddedDataFile(name);
    member->size = content.size();
    if (member->type != "CATALOG") continue;
    // The embedded data is the same for every session of the process: filled when a
    // session first uses it, once, and copied.  Most sessions never open these catalogs.
    member->SetStore(CatalogStore::FromImageMaker([name, content] { return EmbeddedCatalogImage(name, content); }));
  }
  for (const std::string& name : descriptions) {
    const std::string memberFile = name.substr(0, name.size() - std::strlen(kDescriptionSuffix));
    const size_t slash = memberFile.rfind('/'), dot = memberFile.rfind('.');
    const size_t libStart = std::strlen("libraries/");
    if (slash == std::string::npos || dot == std::string::npos || dot < slash || slash < libStart) continue;
    Library* library = Find(memberFile.substr(libStart, slash - libStart));
    Member* member = library ? FindMember(*library, MemberTypeOfExtension(memberFile.substr(dot + 1)),
                                          memberFile.substr(slash + 1, dot - slash - 1))
                             : nullptr;
    if (!member || !IsDescribedType(member->type)) continue;
    // Descriptions are never changed in place: every session shares the one read.
    static std::map<std::string, std::pair<std::shared_ptr<const TableDescription>, std::shared_ptr<const MddbDescription>>>
        read;
    if (auto known = read.find(name); known != read.end()) {
      member->SetDescription(known->second.first);
      member->SetMddb(known->second.second);
      if (member->Mddb()) member->SetDescriptionText(std::make_shared<const std::string>(EmbeddedDataFile(name)));
      continue;
    }
    LoadDescription(*library, *member, EmbeddedDataFile(name), name);
    // An MDDB's description has no writer: its copies write the text it was read from.
    if (member->Mddb()) member->SetDescriptionText(std::make_shared<const std::string>(EmbeddedDataFile(name)));
    if (member->Unreadable().empty() && (member->Description() || member->Mddb()))
      read.emplace(name, std::make_pair(member->Description(), member->Mddb()));
  }
}

void Libraries::LoadDescription(const Library& library, Member& member, std::string_view text,
                                const std::string& file) {
  std::string reason;
  if (member.type == "MDDB") {
    auto mddb = std::make_shared<MddbDescription>();
    if (ReadMddbDescription(text, mddb.get(), &reason)) {
      member.SetMddb(std::move(mddb));
      return;
    }
    UnreadableTable(library, member, file, reason);
    return;
  }
  auto description = std::make_shared<TableDescription>();
  if (ReadTableDescription(text, description.get(), &reason)) {
    member.SetDescription(std::move(description));
    return;
  }
  UnreadableTable(library, member, file, reason);
}

void Libraries::UnreadableTable(const Library& library, Member& member, const std::string& file,
                                const std::string& reason) {
  member.SetUnreadable("its description " + reason);
  sim_.ReportDataProblem({file, 0,
                          (member.type == "MDDB" ? "database " : "table ") + library.libref + "." + member.name +
                              " cannot be read (" + member.Unreadable() +
                              "); it is kept as it is and nothing is written to it",
                          false});
}

Member* Libraries::AddMember(Library& library, const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return nullptr;
  std::string name = Upper(fileName.substr(0, dot));
  std::string type = MemberTypeOfExtension(fileName.substr(dot + 1));
  if (type.empty() || !IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return nullptr;
  if (FindMember(library, type, name)) return nullptr;
  Member made;
  made.name = name;
  made.type = type;
  return &PutMember(library, std::move(made));
}

void Libraries::Unreadable(const Library& library, Member& member, const fs::path& file, const std::string& reason) {
  member.SetUnreadable(reason);
  member.SetStore(nullptr);
  sim_.ReportDataProblem({file.string(), 0,
                          "catalog " + library.libref + "." + member.name + " cannot be read (" + reason +
                              "); it is kept as it is and nothing is written to it",
                          false});
}

CatalogStore* Libraries::Catalog(Member& member) {
  if (member.type != "CATALOG" || !member.Unreadable().empty()) return nullptr;
  return member.Store().get();
}

std::optional<std::vector<CatalogEntry>> Libraries::Entries(Member& member) {
  CatalogStore* store = Catalog(member);
  std::vector<CatalogEntry> entries;
  if (!store || store->List(&entries, true) != 0) return std::nullopt;
  return entries;
}

Library* Libraries::Find(std::string_view libref) {
  std::string key = Upper(libref);
  if (auto alias = aliases_.find(key); alias != aliases_.end()) key = alias->second;
  auto it = libraries_.find(key);
  if (it == libraries_.end()) return nullptr;
  // Looking a library up is using it: whether it can be written depends on its listing.
  it->second.Members();
  return &it->second;
}

Library* Libraries::Attach(const std::string& libref, const fs::path& folder, LibraryTraits traits) {
  const std::string name = Upper(libref);
  if (Find(name)) return nullptr;
  struct stat wanted{};
  if (::stat(folder.c_str(), &wanted) == 0)
    for (auto& [key, library] : libraries_) {
      struct stat st{};
      if (library.folder.empty() || ::stat(library.folder.c_str(), &st) != 0) continue;
      if (st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino) {
        aliases_[name] = key;
        return &library;
      }
    }
  Library& library = Assign(name, folder);
  library.traits = std::move(traits);
  LoadLibrary(library);
  return &library;
}

Library& Libraries::Assign(const std::string& libref, fs::path folder) {
  Library& library = libraries_[Upper(libref)];
  library.libref = Upper(libref);
  library.folder = std::move(folder);
  // The help library is the host's own: nothing of the user's is written into it.
  library.writable = library.libref != "ZOLHELP";
  library.folderText = library.folder.string();
  library.listed.reset();
  ForgetHeldFolders();
  library.changes = NextChange();
  if (watcher_.libraries) watcher_.libraries(library.libref);
  return library;
}

bool Libraries::Deassign(std::string_view libref) {
  const std::string upper = Upper(libref);
  bool gone = aliases_.erase(upper) > 0;
  if (!gone) {
    ForgetHeldFolders();
    gone = libraries_.erase(upper) > 0;
  }
  if (gone && watcher_.libraries) watcher_.libraries(upper);
  return gone;
}

void Libraries::EntriesChanged(std::string_view libref, std::string_view catalog) {
  if (!watcher_.entries) return;
  if (Library* library = Find(libref)) watcher_.entries(*library, Upper(catalog));
}

std::string Libraries::NameKey(const Library& library, std::string_view name) {
  return library.traits.keepsCase ? std::string(name) : Upper(name);
}

Member* Libraries::FindMember(Library& library, std::string_view type, std::string_view name) {
  // The table folds case where names do not keep theirs: the name needs no upper-casing.
  // Where they keep it, a name of another case is another member, never this one.
  return Namesake(library, Upper(type), name);
}

std::vector<Member*> Libraries::Matches(Library& library, std::string_view type, std::string_view name) {
  std::vector<Member*> out;
  library.Members();
  if (!library.traits.keepsCase) {
    if (Member* m = FindMember(library, type, name)) out.push_back(m);
    return out;
  }
  const std::string upperType = Upper(type), upperName = Upper(name);
  for (const std::string_view kind : {std::string_view(upperType), KindFellow(upperType)}) {
    if (kind.empty()) continue;
    auto [first, last] = library.folded.equal_range({std::string(kind), upperName});
    for (auto it = first; it != last; ++it) out.push_back(it->second);
  }
  return out;
}

Member& Libraries::PutMember(Library& library, Member member) {
  auto [put, made] = library.Members().Put(std::move(member));
  if (made) library.changes = NextChange();
  if (made && library.traits.keepsCase) library.folded.emplace(std::pair{put->type, Upper(put->name)}, put);
  if (made && watcher_.member) watcher_.member(library, put->type, put->name);
  return *put;
}

void Libraries::DropMember(Library& library, Member& member) {
  auto [first, last] = library.folded.equal_range({member.type, Upper(member.name)});
  for (auto it = first; it != last; ++it)
    if (it->second == &member) {
      library.folded.erase(it);
      break;
    }
  const MemberType type = member.type;
  const MemberName name = member.name;
  if (copied_ && copied_->member == &member) copied_.reset();
  library.Members().Erase(member);
  library.changes = NextChange();
  if (watcher_.member) watcher_.member(library, type, name);
}

bool Libraries::IsOpen(const Library& library, const Member& member) const {
  if (member.TableHandles() > 0) return true;
  if (member.type != "CATALOG") return false;
  for (auto& c : catalogs_)
    if (!c->closed && !c->hostsOwn && c->libref == library.libref && c->name == member.name) return true;
  return false;
}

Status Libraries::CreateCatalog(Library& library, const std::string& name, Member** out) {
  // Made under the name as the library keeps it: its file, its member and what is said.
  const std::string key = NameKey(library, name);
  const bool keeps = library.traits.keepsCase;
  if (!IsValidMemberName(key.data(), static_cast<int32_t>(key.size()))) return StatusMemberNameInvalid;
  if (!library.writable) return StatusLibraryReadOnly;
  // Callers look first; an unreadable member is the user's and stays.
  if (Member* existing = FindMember(library, "CATALOG", key))
    return existing->Unreadable().empty() ? StatusFailed : StatusMemberUnreadable;
  Member member;
  member.name = key;
  member.type = "CATALOG";
  std::string problem;
  if (library.folder.empty()) {
    if (!OpenStore(library, member)) return StatusMemberWriteFailed;
  } else {
    // A seed made since the start is the user's, not a catalog to write over; a database
    // made since, by another session, is the catalog.
    std::error_code ec;
    const fs::path seed = library.folder / MemberFileName(key, "CATALOG", keeps);
    member.SetFileName(CatalogStoreFileName(key, keeps));
    const std::string file = MemberFile(library, member);
    const bool other = fs::exists(fs::symlink_status(file, ec));
    if (fs::exists(fs::symlink_status(seed, ec)) || (other && !fs::is_regular_file(fs::symlink_status(file, ec)))) {
      sim_.Record("library", "catalog " + library.libref + "." + key + " not made: something is at its name");
      return StatusMemberUnreadable;
    }
    // Made by its path, as the rest of it is.
    if (!other) {
      const int at = ::open(library.folderText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const Status held = at >= 0 ? ClearCatalogName(library, at, member.FileName()) : 0;
      if (at >= 0) ::close(at);
      if (held) return held;
    }
    auto store = CatalogStore::Open(file, !other, sim_.Options().busyMillis, &problem);
    if (!store || !store->SeedEmpty(&problem)) {
      sim_.Record("library", "catalog " + library.libref + "." + key + " not made: " + problem);
      return other ? StatusMemberUnreadable : StatusMemberWriteFailed;
    }
    member.size = FileSize(file);
    member.identity = IdentityAt(file);
    member.SetListedVersion(store->CommittedVersion());
    member.SetStore(std::move(store));
  }
  Member& made = PutMember(library, std::move(member));
  sim_.Record("library", "catalog " + library.libref + "." + key + " created");
  if (out) *out = &made;
  return 0;
}

int32_t Libraries::OpenCatalog(const CatalogOpenRequest& request, HostCatalog** out) {
  *out = nullptr;
  Library* library = Find(Trimmed(request.libref, sizeof request.libref));
  if (!library) return StatusLibraryNotAssigned;
  if (request.name.length < 1 || request.name.length > 32) return StatusMemberNameInvalid;
  const std::string name =
      NameKey(*library, std::string_view(request.name.text, static_cast<size_t>(request.name.length)));
  if (!IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return StatusMemberNameInvalid;
  int32_t answer = 0;
  Member* member = FindMember(*library, "CATALOG", name);
  // One made since the listing in another spelling is the catalog: never made again beside.
  if (!member && request.mode == CatalogUpdate && !library->folder.empty()) {
    Status why = 0;
    const int at = FolderForChange(*library, &why);
    if (at >= 0) member = TakeInOtherSpelling(*library, at, "CATALOG", name);
  }
  if (member && !member->Unreadable().empty()) {
    sim_.Record("library", "catalog " + library->libref + "." + name + " refused: it cannot be read (" +
                               member->Unreadable() + ")");
    return StatusMemberUnreadable;
  }
  switch (request.mode) {
    case CatalogRead:
      if (!member) return StatusMemberNotFound;
      break;
    case CatalogUpdate:
      if (!library->writable) return StatusLibraryReadOnly;
      if (!member) {
        if (Status s = CreateCatalog(*library, name, &member)) return s;
        answer = CatalogCreated;
      }
      break;
    default:
      sim_.Fault("HostCatalogOpen in mode " + std::to_string(request.mode));
      return StatusFailed;
  }
  auto handle = std::make_unique<HostCatalog>();
  handle->libref = library->libref;
  handle->name = member->name;
  handle->mode = request.mode;
  handle->serial = ++catalogsMade_;
  catalogs_.push_back(std::move(handle));
  *out = catalogs_.back().get();
  return answer;
}

Status Libraries::CloseCatalog(HostCatalog* catalog) {
  for (auto& c : catalogs_) {
    if (c.get() != catalog) continue;
    if (c->hostsOwn) {
      sim_.Fault("HostCatalogClose of the profile catalog, which the host keeps open");
      return StatusFailed;
    }
    c->closed = true;
    Retire(catalogs_, catalog, closedCatalogs_);
    return 0;
  }
  if (const HostCatalog* c = FindRetired(closedCatalogs_, catalog))
    sim_.Fault("HostCatalogClose of catalog " + c->libref + "." + c->name + " closed already");
  else
    sim_.Fault("HostCatalogClose of something that is not a catalog handle");
  return StatusFailed;
}

int Libraries::OpenCatalogs() const {
  int n = 0;
  for (auto& c : catalogs_) n += c->closed || c->hostsOwn ? 0 : 1;
  return n;
}

std::vector<std::string> Libraries::Holders(std::string_view libref) const {
  std::vector<std::string> out;
  for (auto& c : catalogs_)
    if (!c->closed && !c->hostsOwn && SameIgnoringCase(c->libref, libref)) out.push_back("catalog " + c->libref + "." + c->name);
  for (auto& e : entries_)
    if (!e->closed && SameIgnoringCase(e->libref, libref))
      out.push_back("entry " + e->libref + "." + e->catalog + "." + e->name + "." + e->type);
  return out;
}

int Libraries::FolderForChange(Library& library, Status* why) {
  *why = 0;
  for (const auto& [held, fd] : heldFolders_)
    if (held == &library) return fd;
  library.Members();
  if (!library.listed) {
    *why = StatusMemberWriteFailed;
    return -1;
  }
  bool changed = false;
  int error = 0;
  const int fd = Files::OpenListedFolder(library.folderText, *library.listed, &changed, &error);
  if (fd < 0) {
    if (!changed) {
      *why = StatusMemberWriteFailed;
      return -1;
    }
    sim_.NameInStatus(StatusLibraryChanged, {library.folderText, library.libref});
    *why = StatusLibraryChanged;
    return -1;
  }
  heldFolders_.emplace_back(&library, fd);
  return fd;
}

void Libraries::ForgetHeldFolders() {
  for (const auto& held : heldFolders_) ::close(held.second);
  heldFolders_.clear();
  lastFolder_.reset();
}

void Libraries::Account(std::vector<std::string>& problems) const {
  for (auto& c : catalogs_)
    if (!c->closed && !c->hostsOwn) problems.push_back("catalog " + c->libref + "." + c->name + " never closed");
  for (auto& e : entries_)
    if (!e->closed)
      problems.push_back("entry " + e->libref + "." + e->catalog + "." + e->name + "." + e->type + " never closed");
  for (auto& d : dirs_)
    if (!d->closed) problems.push_back("listing of catalog " + d->catalog + " never closed");
  if (!infoLists_.empty()) problems.push_back(std::to_string(infoLists_.size()) + " library facts lists never freed");
}

namespace {

Libraries& L() { return Sim::Current().area<Libraries>(); }

int32_t CatalogOpen(CatalogOpenRequest* request, CatalogHandle* catalog) {
  if (!request || !catalog) {
    Sim::Current().Fault("HostCatalogOpen without a request or a place for the handle");
    return StatusFailed;
  }
  return L().OpenCatalog(*request, catalog);
}

Status CatalogClose(CatalogHandle catalog, int32_t) { return L().CloseCatalog(catalog); }

}  // namespace

void BindLibraryServices(Sim& sim) {
  // The libraries are read when the host starts, as a real host assigns them.
  sim.area<Libraries>();
  sim.Bind<host::svc::HostCatalogOpen>(&CatalogOpen);
  sim.Bind<host::svc::HostCatalogClose>(&CatalogClose);
  // A close the host refused still ends the caller's hold on the catalog.
  sim.OnRefused<host::svc::HostCatalogClose>(&CatalogClose);
  BindEntryServices(sim);
  BindCatalogListingServices(sim);
  BindMemberServices(sim);
  BindTableServices(sim);
}

}  // namespace sim
