// The host's Open and Save dialogs (answered by the user's choose step; Save asks before
// it replaces a file), the compare routine of the tree's finds, and library assignment
// over a host folder.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "host/services.h"
#include "simhost/core/user.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/explorer_host.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

// What the last Open dialog answered; the host keeps it until the next one.
struct OpenDialogs : Area {
  explicit OpenDialogs(Sim&) {}
  std::string chosen;
};

std::string Trimmed(const char* text, size_t n) {
  std::string s(text, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The filters as the dialog lists them: "Text files (*.txt), All Files (*)".
std::string Filters(const FileFilterList* patterns, const FileFilterList* names) {
  if (!patterns || patterns->count <= 0 || !patterns->items) return {};
  std::string out;
  for (int32_t i = 0; i < patterns->count && i < 16; ++i) {
    const MessageLine& p = patterns->items[i];
    const std::string pattern = p.text ? std::string(p.text, p.length) : std::string();
    std::string name;
    if (names && names->items && i < names->count && names->items[i].text)
      name = std::string(names->items[i].text, names->items[i].length);
    out += (i ? ", " : "") + (name.empty() ? pattern : name + " (" + pattern + ")");
  }
  return out;
}

// A Save dialog asks before it replaces a file that is there; true when the user keeps it.
bool KeepsFile(const std::string& chosen) {
  std::string resolved;
  Status s = 0;
  struct ::stat st{};
  // A path that names nothing, or a folder, replaces nothing: the write says why.
  if (!ResolvePath(chosen, &resolved, &s) || ::lstat(resolved.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return false;
  return S().area<Frames>().MessageBox({chosen + " already exists.", "Do you want to replace it?"},
                                       "Confirm Save As", BoxIconExclamation | BoxYesNo) != AnswerYes;
}

// The Open and the Save dialog: the user's choose step answers a path and, after it, the
// flags word of what the user ticked.  The Save dialog stays open while the user keeps a
// file it would replace, for another choice.
Status FileDialog(const char* service, const char* title, HostFrame* window, OpenFileResult* result,
                  const StartFolder* start, const FileFilterList* patterns, const FileFilterList* names,
                  bool save) {
  *result = OpenFileResult{};
  if (window && !S().area<Frames>().Live(window, service)) return StatusFailed;
  std::string from;
  if (start && start->path && start->length > 0) from = std::string(start->path, start->length);
  const std::string filters = Filters(patterns, names);
  S().Record("dialog", std::string(title) + (from.empty() ? "" : " from " + Quoted(from)) +
                           (filters.empty() ? "" : " with filters " + filters));
  User* user = S().user();
  std::optional<Reply> reply;
  for (;;) {
    if (user) {
      const Frames::Asking asking(S().area<Frames>(), title);
      reply = user->Choose(title);
    }
    if (!reply || reply->none || reply->texts.empty()) {
      S().Record("dialog", std::string(title) + " -> cancelled" + (reply ? "" : " (unscripted)"));
      return StatusCancelled;
    }
    if (!save || !KeepsFile(reply->texts[0])) break;
    S().Record("dialog", std::string(title) + ": " + Quoted(reply->texts[0]) + " kept; choose again");
  }
  OpenDialogs& d = S().area<OpenDialogs>();
  d.chosen = reply->texts[0];
  result->path = d.chosen.data();
  result->length = static_cast<int32_t>(d.chosen.size());
  result->flags = reply->numbers.empty() ? 0 : static_cast<uint32_t>(reply->numbers[0]);
  S().Record("dialog", std::string(title) + " -> " + Quoted(d.chosen) +
                           (result->flags ? " flags " + std::to_string(result->flags) : ""));
  return 0;
}

Status OpenFileDialog(HostFrame* window, OpenFileResult* result, int32_t, const StartFolder* start,
                      const FileFilterList* patterns, const FileFilterList* names, int32_t mode) {
  if (!result || (mode != OpenFileFile && mode != OpenFileFolder)) {
    S().Fault("HostOpenFileDialog without a result or with mode " + std::to_string(mode));
    return StatusFailed;
  }
  return FileDialog("HostOpenFileDialog", mode == OpenFileFolder ? "Browse for Folder" : "Open", window, result,
                    start, patterns, names, false);
}

Status SaveFileDialog(HostFrame* window, OpenFileResult* result, int32_t, const StartFolder* start,
                      const FileFilterList* patterns, const FileFilterList* names, int32_t mode) {
  if (!result || mode != 0) {
    S().Fault("HostSaveFileDialog without a result or with mode " + std::to_string(mode));
    return StatusFailed;
  }
  return FileDialog("HostSaveFileDialog", "Save As", window, result, start, patterns, names, true);
}

Status LibraryAssign(SessionHandle, const char* libref8, const char*, const char* path, int32_t pathLength, int32_t,
                     int32_t) {
  if (!libref8 || !path || pathLength <= 0) return StatusFailed;
  std::string libref = Trimmed(libref8, 8);
  if (libref.empty() || MakeValidName(libref, 8) != Upper(libref)) {
    S().Record("library", "assign refused for " + Quoted(libref));
    return StatusFailed;
  }
  std::filesystem::path folder(std::string(path, static_cast<size_t>(pathLength)));
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) {
    S().Record("library", Upper(libref) + " not assigned: " + Quoted(folder.string()) + " is no folder");
    return StatusLibraryNotAssigned;
  }
  S().area<Libraries>().Assign(Upper(libref), folder);
  S().Record("library", Upper(libref) + " assigned to " + Quoted(folder.string()));
  return 0;
}

}  // namespace

void BindFavoriteServices(Sim& sim) {
  namespace svc = host::svc;
  sim.Bind<svc::HostOpenFileDialog>(&OpenFileDialog);
  sim.Bind<svc::HostSaveFileDialog>(&SaveFileDialog);
  sim.Bind<svc::HostLibraryAssign>(&LibraryAssign);
}

}  // namespace sim
