// The option services over the option store.  What they hand out comes from the caller's
// owner's pool, so the accounting sees what is not given back.
#include <cstring>
#include <string>

#include "simhost/core/pools.h"
#include "simhost/options/option_store.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
OptionStore& O() { return S().area<OptionStore>(); }

std::string_view Name(const char* name, int32_t length) {
  return name && length > 0 ? std::string_view(name, static_cast<size_t>(length)) : std::string_view();
}

// A missing owner gives a null pool, from which Take returns null, so the services report it as
// StatusOutOfMemory.
SimPool* PoolOf(HostOwner* owner) { return owner ? S().pools().Find(owner->pool) : nullptr; }

// A block of the owner's pool holding `fixed` bytes and then the texts; null when the pool
// has no room.
char* Take(SimPool* pool, size_t bytes) {
  return pool ? static_cast<char*>(S().pools().Allocate(pool, static_cast<int64_t>(bytes), PoolFlagZeroFill)) : nullptr;
}

// Entries and texts share one block, entries first, so the caller gives back a single pointer, the
// list itself. The texts have no terminator and must be read by their lengths.
Status ChildGroups(int64_t key, int32_t* count, OptionChildEntry** list, HostOwner* owner) {
  if (!count || !list) return StatusFailed;
  *count = 0;
  *list = nullptr;
  const OptionGroupNode* node = O().Group(key);
  if (!node) return StatusFailed;
  // A group without children is a success with count 0 and a null list; no block is taken.
  if (node->children.empty()) return 0;
  // This pass must add up the same three texts that the second pass copies, or the copies would
  // overrun the block. Two children with 30 bytes of text need 2 * sizeof(OptionChildEntry) + 30.
  size_t bytes = node->children.size() * sizeof(OptionChildEntry);
  for (int32_t k : node->children) {
    const OptionGroupNode& c = *O().Group(k);
    bytes += c.name.size() + c.description.size() + c.label.size();
  }
  char* block = Take(PoolOf(owner), bytes);
  if (!block) return StatusOutOfMemory;
  auto* entries = reinterpret_cast<OptionChildEntry*>(block);
  char* text = block + node->children.size() * sizeof(OptionChildEntry);
  // Copies one text to the write position and moves that on. An empty text still gets a pointer,
  // with length 0.
  auto put = [&](const std::string& s, const char** at, uint32_t* length) {
    std::memcpy(text, s.data(), s.size());
    *at = text;
    *length = static_cast<uint32_t>(s.size());
    text += s.size();
  };
  for (size_t i = 0; i < node->children.size(); ++i) {
    const OptionGroupNode& c = *O().Group(node->children[i]);
    put(c.name, &entries[i].name, &entries[i].nameLength);
    put(c.description, &entries[i].description, &entries[i].descriptionLength);
    put(c.label, &entries[i].label, &entries[i].labelLength);
    entries[i].key = node->children[i];
  }
  *count = static_cast<int32_t>(node->children.size());
  *list = entries;
  return 0;
}

// The iterator's first word is the next position, its second the key it was started on.
Status EnumNext(OptionIterator* it, OptionFacts* facts, char* buffer, int32_t capacity, int64_t key,
                HostOwner* owner) {
  if (!it || !facts || capacity < 0 || (capacity > 0 && !buffer)) return StatusFailed;
  const OptionGroupNode* node = O().Group(key);
  // The top key is refused, so an enumeration needs a group below it.
  if (!node || key == OptionTopKey) return StatusFailed;
  // Position 0 ties the iterator to this key, so it must start zeroed. Once it has advanced, a
  // call with another key fails, because the position counts within one subtree's list.
  if (it->words[0] == 0) it->words[1] = static_cast<uint64_t>(key);
  else if (it->words[1] != static_cast<uint64_t>(key)) return StatusFailed;
  *facts = OptionFacts{};
  // A group's options are those of its whole subtree.
  const std::vector<int32_t>& all = O().Subtree(key);
  // With three options the calls deliver positions 0, 1 and 2; the fourth finds 3 >= 3 and ends,
  // as does the first call on an empty subtree.
  if (it->words[0] >= all.size()) return StatusOptionEnd;
  const StoredOption& o = O().OptionAt(all[it->words[0]]);
  const std::string_view value = O().Text(o.value), name = O().Text(o.name);
  // Tested before a block is taken and before the position moves, so the caller can repeat the
  // call with a larger buffer and get the same option.
  if (value.size() > static_cast<size_t>(capacity)) return StatusOptionInvalidValue;
  // The allowed values use the same layout as the child groups: the line records, then their
  // texts, in one block that the caller gives back through facts->allowed.
  if (o.allowedCount > 0) {
    size_t bytes = o.allowedCount * sizeof(MessageLine);
    for (uint32_t i = 0; i < o.allowedCount; ++i) bytes += O().Allowed(o, i).size();
    char* block = Take(PoolOf(owner), bytes);
    if (!block) return StatusOutOfMemory;
    auto* lines = reinterpret_cast<MessageLine*>(block);
    char* text = block + o.allowedCount * sizeof(MessageLine);
    for (uint32_t i = 0; i < o.allowedCount; ++i) {
      const std::string_view a = O().Allowed(o, i);
      std::memcpy(text, a.data(), a.size());
      lines[i] = MessageLine{static_cast<uint32_t>(a.size()), 0, text};
      text += a.size();
    }
    facts->allowed = lines;
    facts->allowedCount = static_cast<int32_t>(o.allowedCount);
  }
  // The position moves only after the last possible failure, so no option is skipped when memory
  // runs out.
  ++it->words[0];
  // The name points at the store's own text and is not part of the block, whereas the value is
  // copied into the caller's buffer without a terminator.
  facts->name = name.data();
  facts->nameLength = static_cast<uint32_t>(name.size());
  facts->flags = o.flags;
  facts->descriptionSet = o.descriptionSet;
  facts->descriptionNumber = o.descriptionNumber;
  facts->minimum = o.minimum;
  facts->maximum = o.maximum;
  // With capacity 0 the buffer may be null, so an empty value copies nothing.
  if (!value.empty()) std::memcpy(buffer, value.data(), value.size());
  facts->valueLength = static_cast<uint32_t>(value.size());
  return 0;
}

Status SetText(const char* name, int32_t length, int32_t, int32_t, int32_t, const char* value, int32_t valueLength,
               HostOwner*) {
  // An empty value is accepted, even as a null pointer with length 0. Calls turned away here leave
  // no transcript record; refusals by the store do.
  if (length <= 0 || !name || valueLength < 0 || (valueLength > 0 && !value)) return StatusOptionValueMissing;
  const Status s = O().SetChecked(Name(name, length), Name(value, valueLength));
  S().Record("option", std::string(Name(name, length)) + (s == 0 ? " set to " : " refused ") + "\"" +
                           std::string(Name(value, valueLength)) + "\"");
  return s;
}

Status Describe(const char* name, int32_t length, int32_t, int32_t* index, const OptionTable** table, int32_t,
                HostOwner*) {
  if (!index || !table) return StatusFailed;
  *index = O().IndexOf(Name(name, length));
  *table = O().TableFor(*index);
  // Success depends on the table alone; the index is written in either case.
  return *table ? 0 : StatusOptionNotKnown;
}

// Accepts 1 to 32 ASCII letters, digits and underscores, and a digit may come first. The explicit
// ranges keep the test independent of the locale.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

Status QueryList(const char* name, int32_t length, int32_t, int32_t, int32_t, const OptionTable** table,
                 int32_t* index) {
  if (!table || !index) return StatusFailed;
  *table = nullptr;
  *index = -1;
  // Only a malformed name is an error. A well-formed name the store does not know still returns 0,
  // so the caller has to look at the index, which is then negative.
  if (!ValidName(Name(name, length))) return StatusOptionNameInvalid;
  *index = O().IndexOf(Name(name, length));
  *table = O().TableFor(*index);
  return 0;
}

// Hands out the group, the option's name and the subgroup, in that order. Each text has its own
// block and is given back separately, unlike the single block of ChildGroups.
Status Lookup(const char* name, int32_t length, int32_t, int32_t, char** first, int32_t* firstLength, char** second,
              int32_t* secondLength, char** third, int32_t* thirdLength, HostOwner* owner) {
  char** outs[] = {first, second, third};
  int32_t* lengths[] = {firstLength, secondLength, thirdLength};
  for (int i = 0; i < 3; ++i) {
    if (!outs[i] || !lengths[i]) return StatusFailed;
    *outs[i] = nullptr;
    *lengths[i] = 0;
  }
  const int32_t index = O().IndexOf(Name(name, length));
  if (index < 0) return StatusOptionNotKnown;
  const StoredOption& o = O().OptionAt(index);
  // The group and subgroup as the Options window's tree shows them.
  auto shown = [](const OptionGroupNode& g) { return g.label.empty() ? g.name : g.label; };
  std::string texts[3] = {{}, std::string(O().Text(o.name)), {}};
  // The option's own group is the subgroup, and its parent is the group. Where that parent's key
  // is not above 0, the first text stays empty.
  if (const OptionGroupNode* sub = o.group >= 0 ? O().Group(o.group) : nullptr) {
    texts[2] = shown(*sub);
    if (const OptionGroupNode* group = sub->parent > 0 ? O().Group(sub->parent) : nullptr) texts[0] = shown(*group);
  }
  for (int i = 0; i < 3; ++i) {
    // An empty text takes no block; its output keeps the null pointer and length 0 set at the
    // start.
    if (texts[i].empty()) continue;
    char* block = Take(PoolOf(owner), texts[i].size());
    if (!block) {
      for (int k = 0; k < i; ++k)
        if (*outs[k]) S().pools().Free(PoolOf(owner), *outs[k]);
      return StatusOutOfMemory;
    }
    std::memcpy(block, texts[i].data(), texts[i].size());
    *outs[i] = block;
    *lengths[i] = static_cast<int32_t>(texts[i].size());
  }
  return 0;
}

Status PoolFree(void* block, HostOwner* owner) {
  // A null block succeeds before the owner is looked at, so callers can pass on outputs that were
  // left empty.
  if (!block) return 0;
  SimPool* pool = PoolOf(owner);
  if (!pool) return StatusFailed;
  return S().pools().Free(pool, block) == 0 ? 0 : StatusFailed;
}

}  // namespace

// The bound functions work on the store of Sim::Current(), so that must be the intended simulation
// whenever one of them is called.
void BindOptionServices(Sim& sim) {
  sim.area<OptionStore>();
  sim.Bind<host::svc::HostOptionChildGroups>(&ChildGroups);
  sim.Bind<host::svc::HostOptionEnumNext>(&EnumNext);
  sim.Bind<host::svc::HostOptionSetText>(&SetText);
  sim.Bind<host::svc::HostOptionDescribe>(&Describe);
  sim.Bind<host::svc::HostOptionQueryList>(&QueryList);
  sim.Bind<host::svc::HostOptionLookup>(&Lookup);
  sim.Bind<host::svc::HostPoolFree>(&PoolFree);
}

}  // namespace sim
