// A module for zolhost's own tests: its routine 55 (which takes the prompt box's
// parameters) and its routine 21 (which the host's EXPROOT calls) open a window whose loop
// ignores every command, the host's closing command too, as a faulty module would.  The host stops such a loop; zolhost must end the session
// with an error rather than hang or crash.
#include <cstring>

#include "host/explorer.h"
#include "host/image.h"
#include "host/services.h"

#define ZOL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HostContext* g_context = nullptr;
ModuleHandle g_module = nullptr;

Status Stubborn(HostFrame*, const char* title, int32_t, const char*, int32_t, char*, int32_t*, int32_t) {
  HostFrame* frame = nullptr;
  if (HostFrameCreate(g_context->session, &frame, FrameCreateModal, title, 0) != 0 || frame == nullptr)
    return StatusFailed;
  HostFrameShow(frame);
  for (;;) HostFrameWaitEvent(frame);
}

// The host calls a routine through its own type: the parameters must be the routine's.
void StubbornExplorer(const char*, const CountedName*, ExplorerEventHook, const char*) {
  Stubborn(nullptr, "Stubborn Explorer", 0, nullptr, 0, nullptr, nullptr, 0);
}

Status Term() { return HostDeregisterModule(ModuleNumber); }

RoutineVector MakeVector() {
  RoutineVector v{};
  v.entries[0] = reinterpret_cast<RoutineEntry>(&Term);
  v.entries[21] = reinterpret_cast<RoutineEntry>(&StubbornExplorer);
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
