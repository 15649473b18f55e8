// The registry-file module: registry files in the host's own format, named by a fileref.
// Its messages go to the log, each line beginning "ZOLXAA:", so that no box waits for an
// answer in the middle of a batch of imports.
#include <cstdio>
#include <string>

#include "host/registry.h"
#include "simhost/files/files.h"
#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/registry/registry_file.h"
#include "simhost/siblings/siblings.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

void Log(const std::string& text) { S().Record("log", "ZOLXAA: " + text); }

// The file a fileref names; empty, after saying why, when it names none.
std::string FileOf(const char* fileref8) {
  const Files::Fileref* f = fileref8 ? S().area<Files>().Find(fileref8) : nullptr;
  if (!f) {
    Log("the fileref " + (fileref8 ? Quoted(Trimmed(fileref8, 8)) : std::string("(none)")) + " is not assigned");
    return {};
  }
  return f->path;
}

// The file read and parsed whole: nothing is applied from a file that does not read.
Status ReadFile(const char* fileref8, RegistryFile* file) {
  const std::string path = FileOf(fileref8);
  if (path.empty()) return StatusFilerefUnassigned;
  std::string text, problem;
  if (ReadWholeFile(path, &text, &problem) != ReadOutcome::Read) {
    Log("cannot read " + Quoted(path) + (problem.empty() ? "" : ": " + problem));
    return StatusPathNotFound;
  }
  RegistryFileError error;
  if (!ParseRegistryFile(text, file, &error)) {
    Log(Quoted(path) + " line " + std::to_string(error.line) + ": " + error.message);
    return StatusRegistryInvalid;
  }
  return 0;
}

RegistryImport Options(uint32_t systemWritable, uint32_t fullStatus) {
  RegistryImport options;
  options.systemWritable = systemWritable != 0;
  if (fullStatus) options.applied = [](const std::string& item) { Log(item); };
  return options;
}

Status Refused(const char* what, const RegistryFileError& error, Status s) {
  Log(std::string(what) + " refused at line " + std::to_string(error.line) + ": " + error.message +
      "; the registry is unchanged");
  return s;
}

Status ImportFile(const char* fileref8, uint32_t systemWritable, uint32_t fullStatus, int32_t, int32_t, HostFrame*,
                  ControlHandle*) {
  RegistryFile file;
  if (Status s = ReadFile(fileref8, &file)) return s;
  RegistryFileError error;
  if (Status s = ImportRegistryFile(S().area<Registry>(), file, Options(systemWritable, fullStatus), &error))
    return Refused("the import", error, s);
  Log("imported " + std::to_string(file.sections.size()) + " keys");
  return 0;
}

Status ExportFile(const char* fileref8, int32_t keyOnly, uint32_t rootKey, const char* keyPath, int32_t keyPathLength,
                  HostFrame*, ControlHandle*) {
  if (!keyPath || keyPathLength < 0 || keyPathLength > RegistryPathMax) return StatusRegistryInvalid;
  const std::string_view path(keyPath, static_cast<size_t>(keyPathLength));
  // The editor's top node stands for both registries, not for a key of that name.
  if (rootKey == RegistryRootMerged && SameIgnoringCase(path, "ZOL_REGISTRY")) {
    Log("the top node names no key; choose HKEY_SYSTEM_ROOT or HKEY_USER_ROOT");
    return StatusKeyNotFound;
  }
  const std::string target = FileOf(fileref8);
  if (target.empty()) return StatusFilerefUnassigned;
  Registry& registry = S().area<Registry>();
  RegistryKeyPath key;
  std::string text;
  size_t sections = 0;
  Status s = registry.PathBelow(rootKey, path, &key);
  if (s == 0) s = ExportRegistryText(registry, key, keyOnly != 0, &text, &sections);
  if (s != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(s));
    Log("cannot export " + Quoted(std::string(path)) + " (" + code + ")");
    return s;
  }
  const WriteOutcome written = WriteFileSafely(target, text);
  if (!written.ok) {
    Log(written.problem);
    return StatusHostFileError;
  }
  Log("exported " + std::to_string(sections) + " keys to " + Quoted(target));
  return 0;
}

Status CompareFile(const char* fileref8, uint32_t, HostFrame*, ControlHandle*) {
  RegistryFile file;
  if (Status s = ReadFile(fileref8, &file)) return s;
  const int differences = CompareRegistryFile(S().area<Registry>(), file, RegistryImport{}, &Log);
  Log(differences == 0 ? std::string("the registry holds what the file says")
                       : std::to_string(differences) + " difference(s)");
  return differences == 0 ? 0 : StatusRegistryDiffers;
}

Status UninstallFile(const char* fileref8, uint32_t systemWritable, uint32_t fullStatus, HostFrame*, ControlHandle*) {
  RegistryFile file;
  if (Status s = ReadFile(fileref8, &file)) return s;
  RegistryFileError error;
  if (Status s = UninstallRegistryFile(S().area<Registry>(), file, Options(systemWritable, fullStatus), &error))
    return Refused("the uninstall", error, s);
  Log("uninstalled " + std::to_string(file.sections.size()) + " keys");
  return 0;
}

}  // namespace

void standins::InstallZOLXAA(Sim& sim) {
  namespace sib = host::sib;
  SiblingModule m = NewSibling<sib::module::ZOLXAA>();
  BindSiblingRoutine<sib::ZOLXAAImportFile>(m, &ImportFile);
  BindSiblingRoutine<sib::ZOLXAAExportFile>(m, &ExportFile);
  BindSiblingRoutine<sib::ZOLXAACompareFile>(m, &CompareFile);
  BindSiblingRoutine<sib::ZOLXAAUninstallFile>(m, &UninstallFile);
  sim.AddSibling(std::move(m));
}

}  // namespace sim
