// The levels of a library and the facts of each, as the library page walks them: level 1
// is the library's own folder, the others the folders its settings file names.  The facts
// come from the real folder each time they are asked for, in lists the caller gives back.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>

#include "simhost/library/libraries.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

// Facts per node of a list, so that a list of one level has several nodes.
constexpr size_t kItemsPerNode = 2;

Libraries& L() { return Sim::Current().area<Libraries>(); }

void Padded8(char* field, std::string_view text) {
  std::memset(field, ' ', 8);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), 8));
}

Library* Assigned(const LibraryInfo* info) {
  return info ? L().Find(Trimmed(info->libref, LibrefLength)) : nullptr;
}

size_t LevelCount(const Library& library) { return 1 + library.levelTexts.size(); }

const std::string& LevelText(const Library& library, size_t level) {
  return level <= 1 ? library.folderText : library.levelTexts[level - 2];
}

// Level 1 may change when the library may; the further levels are only read.
bool LevelReadOnly(const Library& library, size_t level) { return level > 1 || !library.writable; }

// What the host writes of a level; nothing past LibraryRequestSize.
void FillLevel(Library& library, size_t level, LibraryInfo* info) {
  const std::string& path = LevelText(library, level);
  Padded8(info->engine, library.traits.engine);
  info->path = path.c_str();
  info->pathLength = static_cast<uint32_t>(path.size());
  library.capabilities.bits = static_cast<uint8_t>(library.traits.capabilities);
  info->capabilities = library.traits.capabilities != 0 ? &library.capabilities : nullptr;
  info->levelFlags = (LevelCount(library) > 1 ? LibraryLevels : 0) | (LevelReadOnly(library, level) ? LibraryLevelReadOnly : 0);
  info->levelCount = static_cast<uint32_t>(LevelCount(library));
  Padded8(info->placeWord, library.libref);
  info->flags = library.writable ? 0 : LibraryTakesNoMembers | LibraryReadOnly;
}

size_t& Position(void** context) { return *reinterpret_cast<size_t*>(context); }

Status LevelNext(SessionHandle, void** context, LibraryInfo* info) {
  if (!context) return StatusFailed;
  Library* library = Assigned(info);
  if (!library) return StatusLibraryNotAssigned;
  const size_t next = Position(context) + 1;
  // The end of the walk is no failure; the host's word carries a bit that the mask drops.
  if (next > LevelCount(*library)) return static_cast<Status>(0x00400000u | LibraryNoMoreLevels);
  FillLevel(*library, next, info);
  Position(context) = next;
  return 0;
}

Status InfoGet(SessionHandle, LibraryInfo* info, LibraryInfoNode** list, void* context) {
  if (!list) return StatusFailed;
  *list = nullptr;
  Library* library = Assigned(info);
  if (!library) return StatusLibraryNotAssigned;
  const size_t level = std::max<size_t>(1, reinterpret_cast<size_t>(context));
  if (level > LevelCount(*library)) return StatusFailed;
  *list = L().MakeInfo(*library, level);
  return *list ? 0 : StatusLibraryNoInfo;
}

Status InfoFree(SessionHandle, LibraryInfo*, LibraryInfoNode* list, void*) {
  if (list && !L().FreeInfo(list)) {
    Sim::Current().Fault("HostLibraryInfoFree of a list the host did not give");
    return StatusFailed;
  }
  return 0;
}

std::string Modified(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return "";
  char text[32];
  std::tm utc{};
  gmtime_r(&st.st_mtime, &utc);
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc) ? text : "";
}

}  // namespace

LibraryInfoNode* Libraries::MakeInfo(Library& library, size_t level) {
  const std::string& folderText = LevelText(library, level);
  if (folderText.empty()) return nullptr;
  const fs::path folder = folderText;
  size_t members = 0;
  if (level == 1) {
    members = library.Members().size();
  } else {
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(folder, ec)) {
      const std::string extension = file.path().extension().string();
      if (!extension.empty() && !MemberTypeOfExtension(Lower(extension.substr(1))).empty()) ++members;
    }
  }
  auto made = std::make_unique<InfoList>();
  made->texts = {"Engine",  library.traits.engine,        "Folder", folderText,
                 "Members", std::to_string(members),      "Access", LevelReadOnly(library, level) ? "Read only" : "Read and write",
                 "Modified", Modified(folder)};
  const size_t items = made->texts.size() / 2;
  LibraryInfoNode* previous = nullptr;
  for (size_t first = 0; first < items; first += kItemsPerNode) {
    const size_t n = std::min(kItemsPerNode, items - first);
    auto block = std::make_unique<char[]>(sizeof(LibraryInfoNode) + n * sizeof(LibraryInfoItem));
    auto* node = new (block.get()) LibraryInfoNode{};
    node->count = static_cast<int32_t>(n);
    auto* item = reinterpret_cast<LibraryInfoItem*>(node + 1);
    for (size_t i = 0; i < n; ++i) {
      const std::string& label = made->texts[2 * (first + i)];
      const std::string& value = made->texts[2 * (first + i) + 1];
      item[i] = LibraryInfoItem{label.data(), static_cast<uint32_t>(label.size()), 0,
                                value.data(), static_cast<uint32_t>(value.size()), 0};
    }
    if (previous) previous->next = node;
    previous = node;
    made->nodes.push_back(std::move(block));
  }
  auto* head = reinterpret_cast<LibraryInfoNode*>(made->nodes.front().get());
  infoLists_[head] = std::move(made);
  return head;
}

bool Libraries::FreeInfo(LibraryInfoNode* list) { return infoLists_.erase(list) == 1; }

Status FillLibraryCheck(LibraryInfo* info) {
  Library* library = Assigned(info);
  if (!library) return StatusLibraryNotAssigned;
  FillLevel(*library, 1, info);
  return 0;
}

void BindLibraryLevelServices(Sim& sim) {
  sim.Bind<host::svc::HostLibraryLevelNext>(&LevelNext);
  sim.Bind<host::svc::HostLibraryInfoGet>(&InfoGet);
  sim.Bind<host::svc::HostLibraryInfoFree>(&InfoFree);
  // The caller lets go of the list even when the host refuses to take it back.
  sim.OnRefused<host::svc::HostLibraryInfoFree>(&InfoFree);
}

}  // namespace sim
