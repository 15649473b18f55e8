// The registry's storage: the keys and values of one layer.  Each list keeps insertion
// order and finds names without regard to case (the host's upper-case table: ASCII).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sim::reg {

constexpr unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
bool SameName(std::string_view a, std::string_view b);
// Orders without regard to case, then by the bytes, so that the order is total.
bool NameLess(std::string_view a, std::string_view b);

struct FoldHash {
  size_t operator()(std::string_view s) const;
};
struct FoldEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

// Stamps are never reused: a cache that remembers the stamps of the lists it was built
// from holds exactly as long as they are unchanged.
uint64_t NextStamp();

// Items in insertion order.  A removal leaves a hole that is squeezed out once holes are
// half the slots, so walks stay linear and removals cost O(1) amortised.
template <class T>
class NamedList {
 public:
  NamedList() : stamp_(NextStamp()) {}
  NamedList(const NamedList&) = delete;
  NamedList& operator=(const NamedList&) = delete;

  T* Find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
  }
  T* Add(std::unique_ptr<T> item) {
    T* p = item.get();
    p->slot = slots_.size();
    slots_.push_back(std::move(item));
    index_.emplace(std::string_view(p->name), p);
    Touch();
    return p;
  }
  std::unique_ptr<T> Take(T* item) {
    index_.erase(std::string_view(item->name));
    std::unique_ptr<T> out = std::move(slots_[item->slot]);
    ++holes_;
    if (holes_ * 2 > slots_.size()) Squeeze();
    Touch();
    return out;
  }
  // A new spelling or a new name; the item keeps its place.
  void Rename(T* item, std::string name) {
    index_.erase(std::string_view(item->name));
    item->name = std::move(name);
    index_.emplace(std::string_view(item->name), item);
    Touch();
  }
  // The item under a new name in `to`; within one list it keeps its place.
  T* MoveTo(T* item, NamedList& to, std::string name) {
    if (&to == this) {
      Rename(item, std::move(name));
      return item;
    }
    std::unique_ptr<T> moved = Take(item);
    moved->name = std::move(name);
    return to.Add(std::move(moved));
  }
  void Touch() { stamp_ = NextStamp(); }

  size_t size() const { return index_.size(); }
  uint64_t stamp() const { return stamp_; }
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& s : slots_)
      if (s) f(s.get());
  }

 private:
  void Squeeze() {
    size_t n = 0;
    for (auto& s : slots_) {
      if (!s) continue;
      s->slot = n;
      slots_[n++] = std::move(s);
    }
    slots_.resize(n);
    holes_ = 0;
  }

  std::vector<std::unique_ptr<T>> slots_;
  size_t holes_ = 0;
  std::unordered_map<std::string_view, T*, FoldHash, FoldEqual> index_;  // views into the items' names
  uint64_t stamp_;
};

struct Value {
  std::string name;
  int32_t type = 0;
  std::string data;
  size_t slot = 0;
};

struct Key {
  std::string name;  // as spelled when it was made; empty for a layer's root
  Key* parent = nullptr;
  size_t slot = 0;
  NamedList<Key> subkeys;
  NamedList<Value> values;
};

}  // namespace sim::reg
