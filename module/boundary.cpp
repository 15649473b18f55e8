// The module's two exports, its static image records, and init and termination.
#include <cstring>

#include "host/image.h"
#include "host/services.h"
#include "module/host_calls.h"
#include "module/routine_vector.h"
#include "module/routines.h"

#define ZOL_EXPORT extern "C" __attribute__((visibility("default")))

namespace zolzu2 {

namespace {

// The only module-wide state written by the module's own code.
HostContext* g_context = nullptr;
ModuleHandle g_module = nullptr;

Status ModuleInit();

// The name is eight characters, blank padded, with no NUL. ModuleInit is declared above because
// its address is needed here, ahead of its body.
constexpr ModuleDescriptor kDescriptor = {
    0, 0xFFFF, 0x400, 0x400, {'z', 'o', 'l', 'z', 'u', '2', ' ', ' '}, 0, &ModuleInit, 4, 9683, 0x5a4f4c32, 15,
};

constexpr char kRelease[] = "R1.0.0-ZOLZU2-GA-1";  // long form: 18 characters
constexpr char kBuildPath[] = "zolzu2/module";
constexpr char kEmpty[] = "";
constexpr char kBuildBase[] = "Z1000";
constexpr char kShortTag[] = "ZU2R10";
constexpr char kComponent[] = "ZOL";
constexpr char kLongTag[] = "ZOLZU2-R1.0-RELEASE";
constexpr char kVersionWord[] = "version";
constexpr char kSeparator[] = "::";
// 26 characters of name and 39 blanks; the next text has 25 and 40, so both come to the 65
// asserted below.
constexpr char kHotfix[] = "ZOL_VERSION_HOTFIX_NUMBER=                                       ";
constexpr char kDescription[] = "VERCON_IMAGE_DESCRIPTION=                                        ";
constexpr char kPlatform[] = "LNX64";
constexpr char kBuildTimeText[] = "Mon Dec 14 12:00:00 UTC 2026";
constexpr char kNotice[] = "Copyright (c) 2026 the zolzu2 authors. All rights reserved.";
// The same moment as kBuildTimeText and the same day as the date text in kImage; no assertion ties
// the three, so they change together.
constexpr uint32_t kBuildTime = 1797249600;  // 2026-12-14 12:00:00 UTC

static_assert(sizeof(kRelease) - 1 == 18 && sizeof(kBuildBase) - 1 == 5 && sizeof(kShortTag) - 1 == 6);
static_assert(sizeof(kComponent) - 1 == 3 && sizeof(kLongTag) - 1 == 19 && sizeof(kPlatform) - 1 == 5);
static_assert(sizeof(kHotfix) - 1 == 65 && sizeof(kDescription) - 1 == 65);

constexpr VersionRecord kVersion = {
    kRelease, kBuildPath, kEmpty, kBuildTime, 0, kBuildBase, kShortTag, kComponent, kLongTag, kEmpty,
    kVersionWord, kSeparator, kEmpty, kHotfix, kEmpty, kDescription, kPlatform, kBuildTimeText, {},
};

// Holds the address of its own descriptor list, which a null entry ends; a copy of the block would
// still point into this one.
constexpr ImageInformationBlock kImage = {
    "ZOL_Image_Information=",
    0xB0BDEBED,
    8,
    "1.0",
    "ZOLZU2 R1.0.0 GA",
    0,
    "Dec 14 2026",
    {},
    &kImage.descriptors,
    kNotice,
    "001",
    {&kDescriptor, nullptr},
    kVersion,
};
static_assert(sizeof("ZOLZU2 R1.0.0 GA") - 1 == 16 && sizeof("Dec 14 2026") - 1 == 11);

Status ModuleInit() { return HostRegisterModule(ModuleNumber, &g_routineVector, g_module); }

}  // namespace

// Null until mcn_main has run.
HostContext* Context() { return g_context; }
ModuleHandle Module() { return g_module; }

Status ModuleTerm() { return HostDeregisterModule(ModuleNumber); }

}  // namespace zolzu2

HostContext* host::CurrentContext() { return zolzu2::g_context; }

// Both pointers are stored before the image is returned, since the image leads the host to
// ModuleInit, which reads the token.
ZOL_EXPORT const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module) {
  zolzu2::g_context = context;
  zolzu2::g_module = module;
  return &zolzu2::kImage;
}

// Copies the record as bytes: buffer needs room for a whole VersionRecord, and the texts it refers
// to stay in this module. No context is read, so it also works before mcn_main.
ZOL_EXPORT int32_t tkvercn1(void* buffer) {
  std::memcpy(buffer, &zolzu2::kImage.version, sizeof(VersionRecord));
  return 0;
}
