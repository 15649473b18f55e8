// Status words that cross the boundary between the module and the host.
#pragma once
#include <cstdint>

using Status = int32_t;

inline constexpr Status StatusOk = 0;
inline constexpr Status StatusFailed = static_cast<Status>(0x8000480cu);
inline constexpr Status StatusCancelled = 0x4814;
inline constexpr Status StatusAttributeUnsupported = static_cast<Status>(0x80004819u);
inline constexpr Status StatusNotSupported = 0x80b;
inline constexpr Status StatusOutOfMemory = static_cast<Status>(0x80000803u);
inline constexpr uint32_t StatusCodeMask = 0x803fffffu;
inline constexpr Status StatusKeyNotFound = static_cast<Status>(0x8001b004u);
inline constexpr Status StatusFieldOverflow = static_cast<Status>(0x8000200du);
// A control met at least one code it does not support and handled the others.
inline constexpr Status StatusAttributesIgnored = 0x481c;
// An answer entry holds a list that the control owns: give it back (CleanupResources).
inline constexpr Status StatusListReturned = 0x4825;
// A callback of the library assignment controls failed; its status is in a session variable.
inline constexpr Status StatusCallbackFailed = 0x4826;
// An engine routine or a choice routine that a library option line names failed.
inline constexpr Status StatusRoutineFailed = static_cast<Status>(0x8013d099u);
// HostLoadRoutine: no routine of that name; the routine's module cannot be loaded.
inline constexpr Status StatusRoutineNotFound = static_cast<Status>(0x80002802u);
inline constexpr Status StatusRoutineModuleMissing = static_cast<Status>(0x80002804u);

// Host statuses are compared after masking.
constexpr uint32_t StatusCode(Status s) { return static_cast<uint32_t>(s) & StatusCodeMask; }
constexpr bool StatusIs(Status s, Status expected) { return StatusCode(s) == StatusCode(expected); }

// Host files and folders.
inline constexpr Status StatusFolderExists = 0x102e;  // HostCreateFolder: the folder was there already
inline constexpr Status StatusPathInvalid = static_cast<Status>(0x80001010u);
inline constexpr Status StatusPathTooLong = static_cast<Status>(0x80001011u);  // or does not fit the buffer
inline constexpr Status StatusPathNotFound = static_cast<Status>(0x80001012u);
inline constexpr Status StatusFilerefUnassigned = static_cast<Status>(0x80001013u);
inline constexpr Status StatusNotAFolder = static_cast<Status>(0x80001014u);
inline constexpr Status StatusRenameTargetExists = static_cast<Status>(0x80001015u);
inline constexpr Status StatusAccessDenied = static_cast<Status>(0x80001016u);
inline constexpr Status StatusSameFile = static_cast<Status>(0x80001017u);
inline constexpr Status StatusRemoveFailed = static_cast<Status>(0x8000101au);
inline constexpr Status StatusHostFileError = static_cast<Status>(0x8000101du);
inline constexpr Status StatusPathExists = static_cast<Status>(0x8000102eu);
inline constexpr Status StatusFolderNotEmpty = static_cast<Status>(0x8000102fu);
inline constexpr Status StatusUnknownFormat = static_cast<Status>(0x80001030u);
inline constexpr Status StatusFormatUnreadable = static_cast<Status>(0x80001031u);
// The folder a change would be made in is not the one that was listed (another folder,
// a link, or none at its path): nothing is done in it.  Its text names the folder.
inline constexpr Status StatusFolderChanged = static_cast<Status>(0x80001032u);
// A write found the disk full (or the user's share of it used up): what it wrote is not
// kept, and nothing more fits there.
inline constexpr Status StatusDiskFull = static_cast<Status>(0x80001033u);
// A folder a copy had just made was replaced (by a link, or another folder) before
// anything was copied into it: nothing is.  Its text names it.
inline constexpr Status StatusMadeFolderReplaced = static_cast<Status>(0x80001034u);
// A move's source is not what its copy read: changed, replaced or made since.  It stays
// where it is.  Its text names it.
inline constexpr Status StatusNotWhatWasCopied = static_cast<Status>(0x80001035u);
// A folder copy that skipped entries the user let go: the copy is incomplete.
inline constexpr Status StatusPartialCopy = 0x1040;
