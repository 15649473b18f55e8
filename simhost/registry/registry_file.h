// Registry files: the text form in which the host keeps and exchanges registry keys.
//
//   ZOLXREG 1
//   # a comment
//   [HKEY_USER_ROOT\CORE\REGEDIT\INIT]     HKEY_SYSTEM_ROOT, HKEY_USER_ROOT or none (merged)
//   "Viewtype"=signed:2
//   "Mask"=unsigned:0x0000ff00             decimal or 0x hexadecimal
//   @=string:"a \"quoted\" \\ text"        @ is the unnamed value
//   "Blob"=binary:01,02,0a
//   "Pi"=double:3.141592653589793          shortest round trip; inf, -inf, nan
//   "Target"=link:"CORE\\OTHER"
//   "Old"=-                                deletes the value
//   [-HKEY_USER_ROOT\CORE\OBSOLETE]        deletes the key with its subtree
//
// Lines end in LF or CRLF; blanks around a line are ignored.  Quoted texts escape \\, \"
// and \xHH.  Key headers percent-encode %, ], control bytes and a leading '-'.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/registry/registry.h"

namespace sim {

struct RegistryFileValue {
  RegistryValueData value;
  bool remove = false;  // delete the value
  int line = 0;
};

struct RegistryFileSection {
  RegistryKeyPath key;
  bool remove = false;  // delete the key with its subtree
  int line = 0;
  std::vector<RegistryFileValue> values;
};

struct RegistryFileError {
  int line = 0;
  std::string message;
};

struct RegistryFile {
  std::vector<RegistryFileSection> sections;
  // Lines read as they stand that may not say what their writer meant (a header whose
  // first name reads as a root the host does not have); the reader of the file tells.
  std::vector<RegistryFileError> warnings;
};

// Reads a whole file; nothing is applied.  False with the first error's line and text.
bool ParseRegistryFile(std::string_view text, RegistryFile* out, RegistryFileError* error);
std::string WriteRegistryFile(const RegistryFile& file);

// The key at `key` with its values, and its subtree unless `keyOnly`: depth first,
// subkeys sorted without regard to case, values in the order the registry lists them.
Status ExportRegistryFile(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, RegistryFile* out);
// The same written as WriteRegistryFile writes it, straight from the registry's rows, with
// the number of sections.
Status ExportRegistryText(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, std::string* text,
                          size_t* sections);
// The same in two steps, so that nothing is written for an export that cannot be taken:
// the rows, lent by the registry until its next call, then their text a block at a time
// through `put` (it answers 0, or the errno that stops the writing).
struct RegistryExport {
  const RegistryRows* rows = nullptr;
  RegistryKeyPath path;  // the key as stored
};
Status TakeRegistryExport(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, RegistryExport* out);
int WriteRegistryExport(const RegistryExport& taken, const std::function<int(std::string_view)>& put,
                        size_t* sections);

struct RegistryImport {
  RegistryView unprefixed = RegistryView::Merged;  // where sections without a root prefix go
  bool systemWritable = false;                     // system sections are refused otherwise
  // Told of each item as it is applied ("[key]" or the key and a value's name).
  std::function<void(const std::string&)> applied = nullptr;
};
// Checks the whole file against the options before it writes anything.  Deleting what
// does not exist is not an error.
Status ImportRegistryFile(Registry& registry, const RegistryFile& file, const RegistryImport& options,
                          RegistryFileError* error);
// Whether the registry holds what the file says: each key and value that is missing or
// different (and each that the file deletes but is there) is told to `difference`.
// Answers how many there were.
int CompareRegistryFile(const Registry& registry, const RegistryFile& file, const RegistryImport& options,
                        const std::function<void(const std::string&)>& difference);
// Removes the values the file lists, then the keys it lists that are left with neither
// values nor subkeys, deepest first: all of it or, at the first refusal, nothing.
// Checked against the options as an import is.
Status UninstallRegistryFile(Registry& registry, const RegistryFile& file, const RegistryImport& options,
                             RegistryFileError* error);
// Parse and import; a syntax error answers StatusRegistryInvalid.
Status LoadRegistryText(Registry& registry, std::string_view text, const RegistryImport& options,
                        RegistryFileError* error);
// Opens the registry's store (Registry::OpenStore), a new one filled from the data folder's
// registry.zolxreg or, without it, the embedded one; a seed that does not parse is
// reported with its line.
void OpenRegistryStore(Sim& sim, Registry& registry);
// The store that a seed's text fills, as a session without a data folder is given it
// (what the build makes of the embedded seed), with the warnings its reading told; false
// with the problem where it does not read or cannot be filled.
bool MakeRegistryImage(Sim& sim, std::string_view text, std::string* image, std::vector<RegistryFileError>* warnings,
                       std::string* problem);
// The host's own data and test fixtures: the registry becomes what `text` says, sections
// without a root going to the system registry, whatever the layers' access.  A file that
// does not parse leaves the registry as it was.
Status ResetRegistry(Registry& registry, std::string_view text, RegistryFileError* error);

}  // namespace sim
