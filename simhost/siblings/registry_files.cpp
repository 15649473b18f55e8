// The registry-file module: registry files in the host's own format, named by a fileref.
// Its messages go to the log, each line beginning "ZOLXAA:", so that no box waits for an
// answer in the middle of a batch of imports; a failure of a call made with a window (the
// registry editor's) is also shown to the user in a box.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/records.h"
#include "host/registry.h"
#include "simhost/files/files.h"
#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/registry_file.h"
#include "simhost/siblings/siblings.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

constexpr char kBoxTitle[] = "Registry File";

void Log(const std::string& text) { S().Record("log", "ZOLXAA: " + text); }

// Answers `s` after telling why.
Status Failed(HostFrame* window, const std::string& why, Status s) {
  Log(why);
  if (window) S().area<Frames>().MessageBox({why}, kBoxTitle, BoxIconStop);
  return s;
}

// The file a fileref names; empty, after saying why, when it names none.
std::string FileOf(const char* fileref8, HostFrame* window) {
  const Files::Fileref* f = fileref8 ? S().area<Files>().Find(fileref8) : nullptr;
  if (!f) {
    Failed(window,
           "the fileref " + (fileref8 ? Quoted(Trimmed(fileref8, 8)) : std::string("(none)")) + " is not assigned", 0);
    return {};
  }
  return f->path;
}

// The file read and parsed whole: nothing is applied from a file that does not read.
Status ReadFile(const char* fileref8, HostFrame* window, RegistryFile* file) {
  const std::string path = FileOf(fileref8, window);
  if (path.empty()) return StatusFilerefUnassigned;
  std::string text, problem;
  // By its path, links followed: the file the user named for the import, wherever it is.
  if (ReadWholeFile(path, &text, &problem, kDataTextLimit) != ReadOutcome::Read)
    return Failed(window, "cannot read " + Quoted(path) + (problem.empty() ? "" : ": " + problem), StatusPathNotFound);
  RegistryFileError error;
  if (!ParseRegistryFile(text, file, &error))
    return Failed(window, Quoted(path) + " line " + std::to_string(error.line) + ": " + error.message,
                  StatusRegistryInvalid);
  for (const RegistryFileError& warning : file->warnings)
    Log("warning: " + Quoted(path) + " line " + std::to_string(warning.line) + ": " + warning.message);
  return 0;
}

// Whether `target` is the registry's store in the data folder, or a file SQLite keeps
// beside it: an export written there would leave the next session no registry.  The
// folder is compared by identity, as the writer reaches it; the name without regard to
// case, as some file systems take it.
bool StoreFile(const std::string& target) {
  const std::string& dataDir = S().Options().dataDir;
  if (dataDir.empty()) return false;
  const std::filesystem::path path(target);
  struct ::stat folder{}, data{};
  if (::stat(path.parent_path().c_str(), &folder) != 0 || ::stat(dataDir.c_str(), &data) != 0 ||
      folder.st_dev != data.st_dev || folder.st_ino != data.st_ino)
    return false;
  const std::string name = path.filename().string();
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (SameIgnoringCase(name, std::string(kRegistryStoreFile) + suffix)) return true;
  return false;
}

RegistryImport Options(uint32_t systemWritable, uint32_t fullStatus) {
  RegistryImport options;
  options.systemWritable = systemWritable != 0;
  if (fullStatus) options.applied = [](const std::string& item) { Log(item); };
  return options;
}

Status Refused(HostFrame* window, const char* what, const RegistryFileError& error, Status s) {
  return Failed(window,
                std::string(what) + " refused at line " + std::to_string(error.line) + ": " + error.message +
                    "; the registry is unchanged",
                s);
}

Status ImportFile(const char* fileref8, uint32_t systemWritable, uint32_t fullStatus, int32_t, int32_t,
                  HostFrame* window, ControlHandle*) {
  RegistryFile file;
  if (Status s = ReadFile(fileref8, window, &file)) return s;
  RegistryFileError error;
  if (Status s = ImportRegistryFile(S().area<Registry>(), file, Options(systemWritable, fullStatus), &error))
    return Refused(window, "the import", error, s);
  Log("imported " + std::to_string(file.sections.size()) + " keys");
  return 0;
}

Status ExportFile(const char* fileref8, int32_t keyOnly, uint32_t rootKey, const char* keyPath, int32_t keyPathLength,
                  HostFrame* window, ControlHandle*) {
  if (!keyPath || keyPathLength < 0 || keyPathLength > RegistryPathMax) return StatusRegistryInvalid;
  const std::string_view path(keyPath, static_cast<size_t>(keyPathLength));
  // The editor's top node stands for both registries, not for a key of that name.
  if (rootKey == RegistryRootMerged && SameIgnoringCase(path, "ZOL_REGISTRY"))
    return Failed(window, "the top node names no key; choose HKEY_SYSTEM_ROOT or HKEY_USER_ROOT", StatusKeyNotFound);
  const std::string target = FileOf(fileref8, window);
  if (target.empty()) return StatusFilerefUnassigned;
  if (StoreFile(target))
    return Failed(window, Quoted(target) + " is the host's own registry store: an export cannot replace it",
                  StatusAccessDenied);
  Registry& registry = S().area<Registry>();
  RegistryKeyPath key;
  RegistryExport taken;
  size_t sections = 0;
  Status s = registry.PathBelow(rootKey, path, &key);
  if (s == 0) s = TakeRegistryExport(registry, key, keyOnly != 0, &taken);
  if (s != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(s));
    return Failed(window, "cannot export " + Quoted(std::string(path)) + " (" + code + ")", s);
  }
  // Written as it is made: a large export is never held whole.  By its path: the file the
  // user named, which the writer replaces without following a link at its name.
  const WriteOutcome written = WriteFileSafely(target, [&](int fd) {
    return WriteRegistryExport(taken, [fd](std::string_view block) { return WriteAll(fd, block); }, &sections);
  });
  if (!written.ok) return Failed(window, written.problem, StatusHostFileError);
  Log("exported " + std::to_string(sections) + " keys to " + Quoted(target));
  return 0;
}

Status CompareFile(const char* fileref8, uint32_t, HostFrame* window, ControlHandle*) {
  RegistryFile file;
  if (Status s = ReadFile(fileref8, window, &file)) return s;
  const int differences = CompareRegistryFile(S().area<Registry>(), file, RegistryImport{}, &Log);
  Log(differences == 0 ? std::string("the registry holds what the file says")
                       : std::to_string(differences) + " difference(s)");
  return differences == 0 ? 0 : StatusRegistryDiffers;
}

Status UninstallFile(const char* fileref8, uint32_t systemWritable, uint32_t fullStatus, HostFrame* window,
                     ControlHandle*) {
  RegistryFile file;
  if (Status s = ReadFile(fileref8, window, &file)) return s;
  RegistryFileError error;
  if (Status s = UninstallRegistryFile(S().area<Registry>(), file, Options(systemWritable, fullStatus), &error))
    return Refused(window, "the uninstall", error, s);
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
