// Records whose life has ended (a closed frame, a destroyed control, a dead listener),
// kept readable for a while: a handle used after its record went still finds the record
// and its dead mark, and a test can look at what a closed window held.  Past the capacity
// the oldest goes, so that a long session keeps a bounded number; `forget` runs first, for
// the indexes that still name it.  What a module may still hold of it stays apart (faces,
// addresses held: simhost/core/faces.h, held_records.h).
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace sim {

template <class T>
class Retired {
 public:
  Retired(size_t capacity, std::function<void(T&)> forget) : capacity_(capacity), forget_(std::move(forget)) {}
  Retired(const Retired&) = delete;
  Retired& operator=(const Retired&) = delete;
  // The host is going: the records go without their hooks.
  ~Retired() = default;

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
    return it;
  }

  size_t capacity_;
  std::function<void(T&)> forget_;
  Records records_;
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
