// The records a module reads through a handle (a frame's, a window's, an owner's, a
// control's, a callback's, a pool's entry points), kept apart from what the host keeps
// about them.  A face's address is handed out once and never again: a handle kept past its
// window's end reads a dead record and is refused, and never reaches memory given back or
// another window's record.
//
// The faces of a kind lie in a stretch of address space reserved for them, each page
// holding whole faces.  A dead face reads as the host left it while its page is among the
// kKeptPages whose faces died last; older pages of dead faces are given back to the system
// and made unreadable, and should a stale handle touch one, the fault is caught there: the
// page is mapped again, filled with the kind's dead record, and the read goes on.  A long
// session so keeps the pages of its live faces and of the last dead ones, and a byte or
// two for every page it ever made.  Under the address sanitizer no page is given back, and
// what is not handed out is poisoned; under valgrind none is given back either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <type_traits>

namespace sim {

class FaceSpace {
 public:
  // Faces of `size` bytes aligned to `align`, at most a page each; a face of a page given
  // back reads as the `size` bytes at `dead`.
  FaceSpace(size_t size, size_t align, const void* dead);
  ~FaceSpace();
  FaceSpace(const FaceSpace&) = delete;
  FaceSpace& operator=(const FaceSpace&) = delete;

  // A zero-filled face; throws std::bad_alloc when the stretch is used up.
  void* Make();
  // The host is done with the face: no code of its own touches it from now on.
  void Bury(const void* face);
  // The number of a face made here, in the order made; false for any other address.
  bool Number(const void* face, size_t* number) const;
  void* At(size_t number) const { return Page(number / perPage_) + number % perPage_ * stride_; }
  // The span of the faces made so far.
  uintptr_t Low() const { return reinterpret_cast<uintptr_t>(base_); }
  uintptr_t High() const { return reinterpret_cast<uintptr_t>(Page(made_ / perPage_ + 1)); }

  static constexpr size_t kKeptPages = 16;

  // The fault handler's side: fills the page at `at` with dead faces when it is one this
  // space gave back.
  bool Revive(uintptr_t at);

 private:
  static constexpr uint16_t kGivenBack = 0xFFFF;  // a page's count: given back, unreadable
  static constexpr uint16_t kRevived = 0xFFFE;    // mapped again, all dead faces
  char* Page(size_t page) const { return base_ + page * pageSize_; }
  void Died(size_t page);
  void GiveBack(size_t page);

  size_t size_, stride_, pageSize_, perPage_;
  char* base_ = nullptr;
  size_t reserved_ = 0;   // bytes of address space
  size_t readable_ = 0;   // bytes from base_ made readable so far
  size_t made_ = 0;       // faces handed out
  uint16_t* counts_ = nullptr;  // per page: its live faces, or kGivenBack or kRevived
  std::deque<size_t> dead_;     // pages whose faces all died, not given back yet, oldest first
  std::unique_ptr<unsigned char[]> image_;  // a page of dead faces
  int registered_ = -1;  // its place among the spaces the fault handler looks in
};

template <class T>
class Faces {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  // `dead`: what a face long dead reads as.
  explicit Faces(const T& dead = T{}) : space_(sizeof(T), alignof(T), &dead) {}
  T& Make() { return *new (space_.Make()) T{}; }
  void Bury(const T& face) { space_.Bury(&face); }
  bool Number(const T* face, size_t* number) const { return space_.Number(face, number); }
  T& At(size_t number) const { return *static_cast<T*>(space_.At(number)); }
  uintptr_t Low() const { return space_.Low(); }
  uintptr_t High() const { return space_.High(); }

 private:
  FaceSpace space_;
};

}  // namespace sim
