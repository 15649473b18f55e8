// A stand-in module for the runner's end-to-end tests: it loads like the module (mcn_main,
// descriptor, routine vector under the module's number) and offers a sample dialog and a
// message box, so that a script can drive windows before the module's own exist.
#include <cstring>

#include "host/image.h"
#include "host/services.h"
#include "tests/support/sample_dialog.h"

#define ZOL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HostContext* g_context = nullptr;
ModuleHandle g_module = nullptr;

Status Term() { return HostDeregisterModule(ModuleNumber); }

// Routine 1: (parent frame or null, title, flags) -> the dialog's status; logs the value.
Status Dialog(HostFrame* parent, const char* title, int32_t flags) {
  char value[64];
  int32_t length = 0;
  Status s = zoltest::SampleDialog(parent, title ? title : "", value, &length, sizeof value, flags);
  Insert in[] = {ins::Text(value, length)};
  if (s == 0) HostLogLine("saved \"%*s\"", in, 1);
  return s;
}

// Routine 2: (window or null, text, style) -> the button pressed.
int32_t Ask(HostFrame* window, const char* text, int32_t style) {
  MessageLine line{static_cast<uint32_t>(text ? std::strlen(text) : 0), 0, text};
  MessageLineList lines{1, 0, &line};
  return HostMessageBox(window, &lines, "Question", 8, style);
}

RoutineVector g_vector = {{0, 0, 0, 0},
                          {reinterpret_cast<RoutineEntry>(&Term), reinterpret_cast<RoutineEntry>(&Dialog),
                           reinterpret_cast<RoutineEntry>(&Ask)}};

Status Init() { return HostRegisterModule(ModuleNumber, &g_vector, g_module); }

constexpr ModuleDescriptor kDescriptor = {
    0, 0xFFFF, 0x400, 0x400, {'z', 'o', 'l', 't', 'e', 's', 't', ' '}, 0, &Init, 4, 9683, 0, 15,
};
const VersionRecord kVersion = {};
const ImageInformationBlock kImage = {
    "ZOL_Image_Information=", 0xB0BDEBED, 8, "1.0", "ZOLTEST", 0, "Dec 14 2026", {}, &kImage.descriptors,
    "test module", "001", {&kDescriptor, nullptr}, kVersion,
};

}  // namespace

HostContext* host::CurrentContext() { return g_context; }
ModuleHandle zoltest::SampleModuleHandle() { return g_module; }

ZOL_EXPORT const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module) {
  g_context = context;
  g_module = module;
  return &kImage;
}

ZOL_EXPORT int32_t tkvercn1(void* buffer) {
  std::memcpy(buffer, &kImage.version, sizeof(VersionRecord));
  return 0;
}
