// A fresh folder of the real file system for one test, removed with everything in it
// (links are removed, never followed).
#pragma once
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zoltest {

// A file's bytes ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Every folder below `folder` and every file with its text, in name order; "<none>" when
// there is no such folder.
inline std::string TreeOf(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return "<none>";
  std::vector<std::string> items;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string below = fs::relative(it->path(), folder).string();
    const bool isFolder = it->is_directory() && !it->is_symlink();
    items.push_back(isFolder ? below + "/" : below + "=" + ReadFile(it->path()));
  }
  std::sort(items.begin(), items.end());
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

class TempFolder {
 public:
  TempFolder() {
    static int made = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("zol-files-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    text_ = path_.string();
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Made once: a caller may take data() and size() from two calls in one expression.
  const std::string& Path() const { return text_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  std::string File(const std::string& name, const std::string& content = "x") const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return *this / name;
  }
  std::string Folder(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
    return *this / name;
  }
  std::string Link(const std::string& name, const std::string& target) const {
    std::filesystem::create_symlink(target, path_ / name);
    return *this / name;
  }
  static std::string Read(const std::string& path) { return ReadFile(path); }

 private:
  std::filesystem::path path_;
  std::string text_;
};

}  // namespace zoltest
