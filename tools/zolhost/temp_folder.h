// The session's temporary folder: a fresh folder that a script fills with folders and
// files to run the host on (the embedded data has no folder on disk), removed with
// everything in it when the session ends.  Its path varies from run to run, so the
// transcript prints it as a fixed token, and every entry made in it gets one fixed date.
#pragma once
#include <string>

namespace zolhost {

inline constexpr char kTempToken[] = "<temp>";

// Why a name cannot be made in the folder; empty when it can.  A name is relative and
// stays inside: no empty text, no leading "/", no NUL, no empty, "." or ".." part.
std::string RefusedName(const std::string& name);

class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder() { Remove(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Make a folder (with the parents it lacks) or a file holding `text`; the first use
  // makes the temporary folder.  An empty answer, or why nothing was made.
  std::string MakeFolder(const std::string& name);
  std::string MakeFile(const std::string& name, const std::string& text);

  // Whether the name is a file made there (not a link, not a folder).
  bool HoldsFile(const std::string& name) const;

  // Its path, empty before the first use.
  const std::string& Path() const { return path_; }
  // The text with the folder's path written as the token.
  std::string Mask(std::string text) const;
  // Removes it with everything in it, links removed and never followed.
  void Remove();

 private:
  std::string Start();
  std::string Parents(const std::string& name, bool includingLast);
  void FixDates(const std::string& name) const;
  std::string path_;
};

}  // namespace zolhost
