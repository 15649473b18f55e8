/*
 * Holds the longer bodies of the resource guards, each arranged so that a second give-back does
 * nothing: a flag, a cleared control pointer or a null frame marks what is already gone.
 */
#include "module/host_resources.h"

#include <cstring>

#include "module/text.h"

namespace zolzu2 {

AssignedFileref::AssignedFileref() { SetBlankPadded(name_, ""); }

AssignedFileref::AssignedFileref(const char* name8) { std::memcpy(name_, name8, sizeof name_); }

Status AssignedFileref::Assign(const char* engine8, const char* path, int32_t length) {
  Deassign();
  // The name goes in as it stands and is the one Deassign() later uses.
  const Status s = HostAssignFileref(name_, Session(), engine8, path, length, 0);
  assigned_ = s == 0;
  return s;
}

void AssignedFileref::Deassign() {
  if (assigned_) HostDeassignFileref(name_, Session());
  assigned_ = false;
}

void HandedOut::GiveBack() {
  if (control_ == nullptr || list_ == nullptr) return;
  bool held = false;
  // The control is called only when some entry carries a pointer; plain numbers need no cleanup.
  for (int32_t i = 0; i < count_ && !held; ++i) held = list_[i].pointer != nullptr;
  if (held) ControlCleanupResources(control_, list_, count_);
  control_ = nullptr;
}

void DestroyFrame(HostFrame* frame) {
  if (frame == nullptr) return;
  // Read first, because the frame that holds this pointer is destroyed before the block is freed.
  void* saved = frame->savedState;
  if (frame->keys != nullptr) HostKeysFree(&frame->keys);
  HostFrameDestroy(frame);
  if (saved != nullptr) HostFree(saved);
}

FrameUnderConstruction::~FrameUnderConstruction() {
  if (frame_ == nullptr) return;
  DestroyFrame(frame_);
  HostSessionRefresh(Session());
}

}  // namespace zolzu2
