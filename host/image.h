// The static records that the host reads from the module image.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/status.h"

using ModuleInitEntry = Status (*)();

// Fields are laid out so that no implicit padding arises: the 8-byte name starts at 12 and ends at
// 20, and the four bytes of zero20 bring the init pointer to its 8-byte boundary at 24.
struct ModuleDescriptor {
  uint16_t zero;
  uint16_t allOnes;  // 0xFFFF
  uint32_t word4;    // 0x400
  uint32_t word8;    // 0x400
  // All eight bytes may be name characters, so it must be read by length, not as a C string.
  char name[8];      // blank padded
  uint32_t zero20;
  ModuleInitEntry init;
  uint32_t word32;  // 4
  uint32_t word36;  // 9683
  uint32_t identification;
  uint32_t word44;  // 15
};
// The sizes and offsets hold only with 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(ModuleDescriptor) == 48);
static_assert(offsetof(ModuleDescriptor, name) == 12 && offsetof(ModuleDescriptor, init) == 24);
static_assert(offsetof(ModuleDescriptor, word32) == 32 && offsetof(ModuleDescriptor, word44) == 44);

struct VersionRecord {
  const char* release;        // long form, 18 characters
  const char* buildPath;
  const char* empty16;
  uint32_t buildTime;         // seconds since 1970-01-01 00:00 UTC
  // Fills bytes 28 to 31, so that the pointers resume at 32.
  uint32_t zero28;
  const char* buildBase;      // 5 characters
  const char* shortTag;       // 6 characters
  const char* component;      // 3 characters
  const char* longTag;        // 19 characters
  const char* empty64;
  const char* versionWord;    // "version"
  const char* separator;      // "::"
  const char* empty88;
  const char* hotfix;         // 65 characters
  const char* empty104;
  const char* description;    // 65 characters
  const char* platform;       // 5 characters
  const char* buildTimeText;  // "Www Mmm dd hh:mm:ss ZZZ yyyy"
  // Nine 8-byte words from offset 136 bring the record to 208 bytes.
  uint64_t zero136[9];
};
static_assert(sizeof(VersionRecord) == 208);
static_assert(offsetof(VersionRecord, buildTime) == 24 && offsetof(VersionRecord, buildBase) == 32);
static_assert(offsetof(VersionRecord, hotfix) == 96 && offsetof(VersionRecord, buildTimeText) == 128);

struct ImageInformationBlock {
  // The text takes 22 bytes, which leaves exactly two for the NULs.
  char tag[24];               // "ZOL_Image_Information=" and two NULs
  uint32_t marker;            // 0xB0BDEBED
  uint32_t eight;             // 8
  char productVersion[6];
  char release[18];           // 16 characters
  uint16_t zero56;
  char buildDate[12];         // "Mmm dd yyyy"
  // Runs from 70 to 88, where the next pointer is aligned.
  uint8_t zero70[18];
  // Points into this same block, so a bytewise copy would still refer to the original's array.
  const void* descriptorList; // the descriptors field below
  const char* notice;
  char level[8];              // "001"
  // Room for one module and the ending null; a longer array would move version away from offset
  // 128.
  const ModuleDescriptor* descriptors[2];  // null-ended list
  VersionRecord version;
};
static_assert(sizeof(ImageInformationBlock) == 336);
static_assert(offsetof(ImageInformationBlock, marker) == 24 && offsetof(ImageInformationBlock, productVersion) == 32);
static_assert(offsetof(ImageInformationBlock, release) == 38 && offsetof(ImageInformationBlock, zero56) == 56);
static_assert(offsetof(ImageInformationBlock, buildDate) == 58 && offsetof(ImageInformationBlock, zero70) == 70);
static_assert(offsetof(ImageInformationBlock, descriptorList) == 88 && offsetof(ImageInformationBlock, notice) == 96);
static_assert(offsetof(ImageInformationBlock, level) == 104 && offsetof(ImageInformationBlock, descriptors) == 112);
static_assert(offsetof(ImageInformationBlock, version) == 128);

inline constexpr uint32_t ModuleNumber = 0x201de;

// Declared without a body, since the entry points below pass these types only by pointer.
struct HostContext;
struct HostModuleToken;
extern "C" {
using McnMainEntry = const ImageInformationBlock* (*)(HostContext* context, HostModuleToken* module);
using VersionEntry = int32_t (*)(void* buffer);
}
