// Records whose life has ended (a closed frame, a destroyed control, a dead listener),
// kept readable for a while: a handle used after its record went still finds the record
// and its dead mark, and a test can look at what a closed window held.  Past the capacity
// the oldest goes, so that a long session keeps a bounded number; `forget` runs first, for
// the indexes that still name it.  A record whose address is the module's handle (an open
// catalog, a listener: handles the module only hands back, never reads) is ended but its
// bytes stay, so that a handle kept too long is never a new record's.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sim {

// What becomes of a record that goes: freed, or ended with its address kept taken.
enum class Afterwards { Free, KeepAddress };

template <class T>
class Retired {
 public:
  Retired(size_t capacity, std::function<void(T&)> forget, Afterwards afterwards = Afterwards::Free)
      : capacity_(capacity), forget_(std::move(forget)), afterwards_(afterwards) {}
  Retired(const Retired&) = delete;
  Retired& operator=(const Retired&) = delete;
  // The host is going: the records go without their hooks.
  ~Retired() {
    for (void* bytes : bytes_) ::operator delete(bytes);
  }

  T& Keep(std::unique_ptr<T> record) {
    T& kept = *record;
    records_.push_back(std::move(record));
    while (records_.size() > capacity_) Drop(records_.begin());
    return kept;
  }
  // Forgets the records the predicate picks, whatever their age.
  template <class P>
  void DropIf(P picks) {
    for (auto it = records_.begin(); it != records_.end();) it = picks(**it) ? Drop(it) : std::next(it);
  }
  // Oldest first.
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }
  size_t size() const { return records_.size(); }

 private:
  using Records = std::deque<std::unique_ptr<T>>;
  typename Records::iterator Drop(typename Records::iterator it) {
    std::unique_ptr<T> gone = std::move(*it);
    it = records_.erase(it);
    if (forget_) forget_(*gone);
    if (afterwards_ == Afterwards::KeepAddress) {
      T* ended = gone.release();
      ended->~T();
      bytes_.push_back(ended);
    }
    return it;
  }

  size_t capacity_;
  std::function<void(T&)> forget_;
  Afterwards afterwards_;
  Records records_;
  std::vector<void*> bytes_;  // of records ended: the storage `new T` gave them
};

// Moves a record out of the live ones (a sequence of unique_ptr) into `to`; false when
// `live` does not hold it.
template <class Live, class T>
bool Retire(Live& live, const T* record, Retired<T>& to) {
  for (auto it = live.begin(); it != live.end(); ++it)
    if (it->get() == record) {
      std::unique_ptr<T> moved = std::move(*it);
      live.erase(it);
      to.Keep(std::move(moved));
      return true;
    }
  return false;
}

// The retired record at that address, or null.
template <class T>
const T* FindRetired(const Retired<T>& retired, const void* record) {
  for (const auto& r : retired)
    if (r.get() == record) return r.get();
  return nullptr;
}

}  // namespace sim
