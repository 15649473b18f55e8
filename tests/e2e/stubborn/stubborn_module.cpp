// A module for zolhost's own tests, linked as the module is, with a C++ runtime of its
// own.  Its routine 55 (which takes the prompt box's parameters) opens a window whose loop
// ignores every command, the host's closing command too, but ends when a wait fails; its
// routine 21 (which the host's EXPROOT calls) opens one whose loop ignores the failures as
// well, as faulty modules would.  The host stops the first and gives up on the second;
// zolhost must end the session with an error, never hang, crash or unwind these frames.
#include <cstring>
#include <string>

#include "host/explorer.h"
#include "host/image.h"
#include "host/services.h"

#define ZOL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HostContext* g_context = nullptr;
ModuleHandle g_module = nullptr;

// A frame held as the module holds what it takes: given back when the frame on the stack
// that took it returns, and so a frame the unwinder would have to clean up.
class ShownFrame {
 public:
  explicit ShownFrame(const std::string& title) {
    if (HostFrameCreate(g_context->session, &frame_, FrameCreateModal, title.c_str(), 0) == 0 && frame_ != nullptr)
      HostFrameShow(frame_);
  }
  ~ShownFrame() {
    if (frame_ == nullptr) return;
    HostFrameClose(frame_);
    HostFrameDestroy(frame_);
  }
  ShownFrame(const ShownFrame&) = delete;
  ShownFrame& operator=(const ShownFrame&) = delete;
  HostFrame* get() const { return frame_; }

 private:
  HostFrame* frame_ = nullptr;
};

Status Stubborn(HostFrame*, const char* title, int32_t, const char*, int32_t, char*, int32_t*, int32_t) {
  const ShownFrame shown(title);
  if (shown.get() == nullptr) return StatusFailed;
  while (HostFrameWaitEvent(shown.get()) >= 0) {
  }
  return StatusFailed;
}

// The host calls a routine through its own type: the parameters must be the routine's.
void Deaf(const char*, const CountedName*, ExplorerEventHook, const char*) {
  static int made = 0;
  const ShownFrame shown("Deaf Explorer " + std::to_string(++made));
  for (;;) HostFrameWaitEvent(shown.get());
}

Status Term() { return HostDeregisterModule(ModuleNumber); }

RoutineVector MakeVector() {
  RoutineVector v{};
  v.entries[0] = reinterpret_cast<RoutineEntry>(&Term);
  v.entries[21] = reinterpret_cast<RoutineEntry>(&Deaf);
  v.entries[55] = reinterpret_cast<RoutineEntry>(&Stubborn);
  return v;
}
RoutineVector g_vector = MakeVector();

Status Init() { return HostRegisterModule(ModuleNumber, &g_vector, g_module); }

const ModuleDescriptor kDescriptor = {0, 0xFFFF, 0x400, 0x400, {'s', 't', 'u', 'b', ' ', ' ', ' ', ' '}, 0, &Init,
                                      4, 9683, 0, 15};

ImageInformationBlock MakeImage() {
  ImageInformationBlock b{};
  std::memcpy(b.tag, "ZOL_Image_Information=", 22);
  b.marker = 0xB0BDEBED;
  b.eight = 8;
  b.notice = "";
  b.descriptors[0] = &kDescriptor;
  return b;
}
ImageInformationBlock g_image = MakeImage();

}  // namespace

HostContext* host::CurrentContext() { return g_context; }

ZOL_EXPORT const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module) {
  g_context = context;
  g_module = module;
  g_image.descriptorList = &g_image.descriptors;
  return &g_image;
}

ZOL_EXPORT int32_t tkvercn1(void* buffer) {
  std::memcpy(buffer, &g_image.version, sizeof(VersionRecord));
  return 0;
}
