#include "simhost/library/libraries.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "simhost/core/data.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

constexpr std::pair<const char*, const char*> kMemberTypes[] = {
    {"zolcat", "CATALOG"}, {"zoldat", "DATA"},  {"zoltab", "TABLE"},
    {"zolview", "VIEW"},   {"zolmddb", "MDDB"}, {"zolitem", "ITEMSTOR"},
};

// A catalog file: {"entries": [{"name", "type", "description", "lines": [...]}]}.
bool ParseCatalog(std::string_view content, std::vector<CatalogEntry>& out) {
  nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  auto entries = doc.find("entries");
  if (entries == doc.end()) return true;
  if (!entries->is_array()) return false;
  for (const auto& e : *entries) {
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("type") ||
        !e["type"].is_string())
      return false;
    CatalogEntry entry{Upper(e["name"].get<std::string>()), Upper(e["type"].get<std::string>()), {}, {}};
    if (!IsValidMemberName(entry.name.data(), static_cast<int32_t>(entry.name.size())) || entry.type.empty() ||
        entry.type.size() > 8)
      return false;
    if (e.contains("description") && e["description"].is_string()) entry.description = e["description"];
    if (e.contains("lines") && e["lines"].is_array())
      for (const auto& l : e["lines"])
        if (l.is_string()) entry.lines.push_back(l.get<std::string>());
    out.push_back(std::move(entry));
  }
  return true;
}

std::string CatalogText(const Member& member) {
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& e : member.entries)
    entries.push_back({{"name", e.name}, {"type", e.type}, {"description", e.description}, {"lines", e.lines}});
  return nlohmann::json{{"entries", entries}}.dump(2) + "\n";
}

}  // namespace

bool IsValidLibref(std::string_view name) {
  return name.size() <= 8 && IsValidMemberName(name.data(), static_cast<int32_t>(name.size()));
}

std::string MemberTypeOfExtension(std::string_view extension) {
  std::string lower = Lower(extension);
  for (auto [ext, type] : kMemberTypes)
    if (lower == ext) return type;
  return {};
}

std::string MemberFileName(std::string_view name, std::string_view type) {
  if (!IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return {};
  for (auto [ext, t] : kMemberTypes)
    if (type == t) return Lower(name) + "." + ext;
  return {};
}

Libraries::Libraries(Sim& sim) : sim_(sim) {
  const std::string& dataDir = sim_.Options().dataDir;
  std::error_code ec;
  if (!dataDir.empty() && fs::is_directory(fs::path(dataDir) / "libraries", ec))
    LoadFolder(fs::path(dataDir) / "libraries");
  else
    LoadEmbedded();
  // A session always has its temporary library and the profile catalog.
  if (!Find("WORK")) Assign("WORK");
  Library* user = Find("ZOLUSER");
  if (!user) user = &Assign("ZOLUSER");
  if (!FindMember(*user, "CATALOG", ProfileCatalog)) {
    Member profile{ProfileCatalog, "CATALOG", {}, {}};
    user->members[{"CATALOG", ProfileCatalog}] = std::move(profile);
  }
}

void Libraries::LoadFolder(const fs::path& root) {
  std::error_code ec;
  // Symbolic links are not followed: a library and its members are what the folder holds.
  for (const auto& lib : fs::directory_iterator(root, ec)) {
    if (!lib.is_directory(ec) || lib.is_symlink(ec)) continue;
    std::string libref = Upper(lib.path().filename().string());
    if (!IsValidLibref(libref) || Find(libref)) continue;
    Library& library = Assign(libref, lib.path());
    for (const auto& file : fs::directory_iterator(lib.path(), ec)) {
      if (!file.is_regular_file(ec) || file.is_symlink(ec)) continue;
      std::ifstream in(file.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      AddMemberFile(library, file.path().filename().string(), content.str(), file.path());
    }
  }
}

void Libraries::LoadEmbedded() {
  for (const std::string& name : EmbeddedDataFiles()) {
    const std::string prefix = "libraries/";
    if (name.rfind(prefix, 0) != 0) continue;
    std::string rest = name.substr(prefix.size());
    size_t slash = rest.find('/');
    if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos) continue;
    std::string libref = Upper(rest.substr(0, slash));
    if (!IsValidLibref(libref)) continue;
    Library* library = Find(libref);
    if (!library) library = &Assign(libref);
    AddMemberFile(*library, rest.substr(slash + 1), EmbeddedDataFile(name), {});
  }
}

void Libraries::AddMemberFile(Library& library, const std::string& fileName, std::string_view content,
                              const fs::path& file) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return;
  std::string name = Upper(fileName.substr(0, dot));
  std::string type = MemberTypeOfExtension(fileName.substr(dot + 1));
  if (type.empty() || !IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return;
  if (FindMember(library, type, name)) return;
  Member member{name, type, file, {}};
  if (type == "CATALOG" && !ParseCatalog(content, member.entries)) {
    sim_.Record("library", "cannot read catalog " + library.libref + "." + name + ": not a catalog file");
    return;
  }
  library.members[{type, name}] = std::move(member);
}

Library* Libraries::Find(std::string_view libref) {
  auto it = libraries_.find(Upper(libref));
  return it == libraries_.end() ? nullptr : &it->second;
}

Library& Libraries::Assign(const std::string& libref, fs::path folder) {
  Library& library = libraries_[Upper(libref)];
  library.libref = Upper(libref);
  library.folder = std::move(folder);
  return library;
}

Member* Libraries::FindMember(Library& library, std::string_view type, std::string_view name) {
  auto it = library.members.find({Upper(type), Upper(name)});
  return it == library.members.end() ? nullptr : &it->second;
}

Status Libraries::WriteCatalog(const Library& library, const Member& member) {
  if (library.folder.empty()) return 0;
  std::string fileName = MemberFileName(member.name, member.type);
  if (fileName.empty()) return StatusMemberNameInvalid;
  // Written beside the target and swapped in, so a failed write keeps what was there.
  fs::path target = library.folder / fileName;
  fs::path temporary = library.folder / ("." + fileName + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << CatalogText(member);
    if (!out.flush()) {
      std::error_code ec;
      fs::remove(temporary, ec);
      return StatusMemberWriteFailed;
    }
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return StatusMemberWriteFailed;
  }
  return 0;
}

Status Libraries::CreateCatalog(Library& library, const std::string& name, Member** out) {
  std::string upper = Upper(name);
  if (!IsValidMemberName(upper.data(), static_cast<int32_t>(upper.size()))) return StatusMemberNameInvalid;
  if (!library.writable) return StatusLibraryReadOnly;
  Member member{upper, "CATALOG", {}, {}};
  if (!library.folder.empty()) member.file = library.folder / MemberFileName(upper, "CATALOG");
  if (Status s = WriteCatalog(library, member)) return s;
  Member& made = library.members[{"CATALOG", upper}] = std::move(member);
  sim_.Record("library", "catalog " + library.libref + "." + upper + " created");
  if (out) *out = &made;
  return 0;
}

int32_t Libraries::OpenCatalog(const CatalogOpenRequest& request, HostCatalog** out) {
  *out = nullptr;
  Library* library = Find(Trimmed(request.libref, sizeof request.libref));
  if (!library) return StatusLibraryNotAssigned;
  if (request.name.length < 1 || request.name.length > 32) return StatusMemberNameInvalid;
  std::string name = Upper(std::string_view(request.name.text, static_cast<size_t>(request.name.length)));
  if (!IsValidMemberName(name.data(), static_cast<int32_t>(name.size()))) return StatusMemberNameInvalid;
  int32_t answer = 0;
  Member* member = FindMember(*library, "CATALOG", name);
  switch (request.mode) {
    case CatalogRead:
      if (!member) return StatusMemberNotFound;
      break;
    case CatalogUpdate:
      if (!library->writable) return StatusLibraryReadOnly;
      if (!member) {
        if (Status s = CreateCatalog(*library, name, &member)) return s;
        answer = CatalogCreated;
      }
      break;
    default:
      sim_.Fault("HostCatalogOpen in mode " + std::to_string(request.mode));
      return StatusFailed;
  }
  auto handle = std::make_unique<HostCatalog>();
  handle->libref = library->libref;
  handle->name = member->name;
  handle->mode = request.mode;
  handle->serial = static_cast<int>(catalogs_.size()) + 1;
  catalogs_.push_back(std::move(handle));
  *out = catalogs_.back().get();
  return answer;
}

Status Libraries::CloseCatalog(HostCatalog* catalog) {
  for (auto& c : catalogs_) {
    if (c.get() != catalog) continue;
    if (c->closed) {
      sim_.Fault("HostCatalogClose of catalog " + c->libref + "." + c->name + " closed already");
      return StatusFailed;
    }
    c->closed = true;
    return 0;
  }
  sim_.Fault("HostCatalogClose of something that is not a catalog handle");
  return StatusFailed;
}

int Libraries::OpenCatalogs() const {
  int n = 0;
  for (auto& c : catalogs_) n += c->closed ? 0 : 1;
  return n;
}

void Libraries::Account(std::vector<std::string>& problems) const {
  for (auto& c : catalogs_)
    if (!c->closed) problems.push_back("catalog " + c->libref + "." + c->name + " never closed");
}

namespace {

Libraries& L() { return Sim::Current().area<Libraries>(); }

int32_t CatalogOpen(CatalogOpenRequest* request, CatalogHandle* catalog) {
  if (!request || !catalog) {
    Sim::Current().Fault("HostCatalogOpen without a request or a place for the handle");
    return StatusFailed;
  }
  return L().OpenCatalog(*request, catalog);
}

Status CatalogClose(CatalogHandle catalog, int32_t) { return L().CloseCatalog(catalog); }

}  // namespace

void BindLibraryServices(Sim& sim) {
  // The libraries are read when the host starts, as a real host assigns them.
  sim.area<Libraries>();
  sim.Bind<host::svc::HostCatalogOpen>(&CatalogOpen);
  sim.Bind<host::svc::HostCatalogClose>(&CatalogClose);
}

}  // namespace sim
