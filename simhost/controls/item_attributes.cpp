/*
 * Keeps the attributes set on single items and answers them later from its own copies. A set is
 * read into a record that replaces the earlier one with the same code; an answer is sized first,
 * then written into a block the caller supplies. Equal sets are shared through a holder count and
 * copied just before a change. The table maps runs of consecutive items to one such set and splits
 * a run when a single item in it has to differ.
 */
#include "simhost/controls/item_attributes.h"

#include <cstring>

#include "simhost/controls/item_texts.h"

namespace sim {

namespace {

// Limits each buffer by itself, not the sum of a list.
constexpr uint64_t kMaxBufferBytes = uint64_t{1} << 30;

bool IsTextType(uint32_t t) { return t == AttrText || t == AttrTextAlt; }

bool ReadBuffers(const ControlAttribute& a, std::vector<std::string>& out) {
  out.clear();
  if (a.value < 0 || a.value > kMaxRows || (a.value > 0 && !a.pointer)) return false;
  const auto* buffers = static_cast<const DndBuffer*>(a.pointer);
  for (int64_t i = 0; i < a.value; ++i) {
    const DndBuffer& b = buffers[i];
    if (b.byteCount > kMaxBufferBytes || (b.byteCount > 0 && !b.data)) return false;
    out.emplace_back(static_cast<const char*>(b.data), static_cast<size_t>(b.byteCount));
  }
  return true;
}

}  // namespace

// The record is built aside and put in place last, so a failed read leaves an earlier value of the
// same code as it was. A buffer list under a code other than ItemDragData keeps just its value
// word.
bool ItemAttributes::Store(const ControlAttribute& a) {
  Kept k;
  k.code = a.code;
  k.valueType = a.valueType;
  if (IsTextType(a.valueType)) {
    std::string text;
    if (!ReadText(static_cast<uint64_t>(a.value), static_cast<const char*>(a.pointer), text)) return false;
    k.texts.push_back(std::move(text));
  } else if (a.valueType == AttrTextList) {
    if (!ReadItems(a, k.texts)) return false;
  } else if (a.valueType == AttrBufferList && a.code == ItemDragData) {
    if (!ReadBuffers(a, k.texts)) return false;
  } else {
    k.value = a.value;
  }
  Put(std::move(k));
  return true;
}

void ItemAttributes::Release() {
  if (kept_ && --kept_->holders == 0) delete kept_;
  kept_ = nullptr;
}

// With three holders, the caller leaves with a copy counted 1 and the other two stay on the old
// set, now counted 2.
std::vector<ItemAttributes::Kept>& ItemAttributes::Own() {
  if (!kept_) {
    kept_ = new Shared;
  } else if (kept_->holders > 1) {
    auto* own = new Shared{1, kept_->kept};
    --kept_->holders;
    kept_ = own;
  }
  return kept_->kept;
}

// Replacing in place keeps each code at most once and at its position, which ShareIfSame relies on
// when it compares entry by entry.
void ItemAttributes::Put(Kept k) {
  std::vector<Kept>& kept = Own();
  for (Kept& same : kept)
    if (same.code == k.code) {
      same = std::move(k);
      return;
    }
  kept.push_back(std::move(k));
}

// Order counts: the same codes set in another order compare as different, which costs the sharing
// but no data.
bool ItemAttributes::ShareIfSame(const ItemAttributes& other) {
  if (kept_ == other.kept_) return true;
  if (!kept_ || !other.kept_ || kept_->kept.size() != other.kept_->kept.size()) return false;
  for (size_t i = 0; i < kept_->kept.size(); ++i) {
    const Kept &a = kept_->kept[i], &b = other.kept_->kept[i];
    if (a.code != b.code || a.valueType != b.valueType || a.value != b.value || a.texts != b.texts) return false;
  }
  *this = other;
  return true;
}

const ItemAttributes::Kept* ItemAttributes::Find(int16_t code) const {
  if (kept_)
    for (const Kept& k : kept_->kept)
      if (k.code == code) return &k;
  return nullptr;
}

void* ItemAttributes::Pointer(int16_t code) const {
  const Kept* k = Find(code);
  return k && !HasBlock(*k) ? reinterpret_cast<void*>(static_cast<intptr_t>(k->value)) : nullptr;
}

const std::vector<std::string>* ItemAttributes::Texts(int16_t code) const {
  const Kept* k = Find(code);
  return k && (IsTextType(k->valueType) || k->valueType == AttrTextList) ? &k->texts : nullptr;
}

bool ItemAttributes::HasBlock(const Kept& k) {
  return IsTextType(k.valueType) || k.valueType == AttrTextList ||
         (k.valueType == AttrBufferList && k.code == ItemDragData);
}

// Must match the layout Answer writes: buffers of 2 and 0 bytes need two DndBuffer entries plus 3
// + 1 bytes.
size_t ItemAttributes::BlockBytes(const Kept& k) {
  if (IsTextType(k.valueType)) return k.texts.empty() ? 1 : k.texts[0].size() + 1;
  if (k.valueType == AttrTextList) return ItemsBytes({k.texts.begin(), k.texts.end()});
  size_t n = k.texts.size() * sizeof(DndBuffer);
  for (const auto& t : k.texts) n += t.size() + 1;
  return n;
}

void ItemAttributes::Answer(const Kept& k, void* block, ControlAttribute& a) {
  if (!block) {
    a.value = k.value;
    a.pointer = nullptr;
    return;
  }
  a.pointer = block;
  if (IsTextType(k.valueType)) {
    const std::string& text = k.texts.empty() ? std::string() : k.texts[0];
    std::memcpy(block, text.data(), text.size());
    a.value = static_cast<int64_t>(text.size());
    return;
  }
  a.value = static_cast<int64_t>(k.texts.size());
  if (k.valueType == AttrTextList) {
    FillItems(block, {k.texts.begin(), k.texts.end()});
    return;
  }
  auto* buffers = static_cast<DndBuffer*>(block);
  // The bytes start right behind the entry array, so one block holds both.
  char* bytes = reinterpret_cast<char*>(buffers + k.texts.size());
  for (size_t i = 0; i < k.texts.size(); ++i) {
    std::memcpy(bytes, k.texts[i].data(), k.texts[i].size());
    buffers[i] = DndBuffer{0, k.texts[i].size(), bytes};
    bytes += k.texts[i].size() + 1;
  }
}

// With runs 1-5 and 8-9, item 6 finds 8, steps back to 1 and fails because 6 > 5.
ItemAttributeTable::Runs::const_iterator ItemAttributeTable::At(uint64_t item) const {
  auto it = runs_.upper_bound(item);
  if (it == runs_.begin()) return runs_.end();
  --it;
  return item <= it->second.last ? it : runs_.end();
}

const ItemAttributes* ItemAttributeTable::Find(uint64_t item) const {
  auto it = At(item);
  return it == runs_.end() ? nullptr : &it->second.attrs;
}

// Taking item 4 out of run 1-10 leaves 1-3, 4 and 5-10. All three hold the same set until the
// caller changes one.
ItemAttributes& ItemAttributeTable::Own(uint64_t item) {
  auto found = At(item);
  if (found == runs_.end()) return runs_.emplace(item, Run{item, {}}).first->second.attrs;
  // Erasing an empty range removes nothing but turns the const iterator into a mutable one.
  auto it = runs_.erase(found, found);  // the same run, to change
  Run& run = it->second;
  // The items after keep the set in a run of their own, the items before keep this one.
  if (item < run.last) runs_.emplace_hint(std::next(it), item + 1, Run{run.last, run.attrs});
  if (item == it->first) {
    run.last = item;
    return run.attrs;
  }
  run.last = item - 1;
  return runs_.emplace_hint(std::next(it), item, Run{item, run.attrs})->second.attrs;
}

void ItemAttributeTable::Put(uint64_t item, ItemAttributes attrs) {
  if (runs_.empty() || runs_.rbegin()->second.last < item) {
    if (!runs_.empty()) {
      Run& last = runs_.rbegin()->second;
      // Only a directly following item may extend the run; after a gap, the skipped items would
      // seem to have attributes.
      if (last.last + 1 == item && attrs.ShareIfSame(last.attrs)) {
        last.last = item;
        return;
      }
    }
    runs_.emplace_hint(runs_.end(), item, Run{item, std::move(attrs)});
    return;
  }
  Own(item) = std::move(attrs);
}

// Own first narrows the run to this item; erasing by key alone would drop a whole run, or nothing
// for an item in its middle.
void ItemAttributeTable::Erase(uint64_t item) {
  if (At(item) == runs_.end()) return;
  Own(item);
  runs_.erase(item);
}

}  // namespace sim
