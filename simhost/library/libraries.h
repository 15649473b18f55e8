// The host's libraries: each is known by its libref and holds members by type and name;
// a member of type CATALOG holds catalog entries.  A library of the data folder is the
// folder libraries/<libref>, a member one file in it whose extension gives its type;
// WORK and libraries of the embedded data are held in memory.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/library.h"
#include "simhost/core/sim.h"

// An open catalog as the host keeps it.
struct HostCatalog {
  std::string libref;
  std::string name;
  uint32_t mode = 0;
  int serial = 0;
  bool closed = false;
};

namespace sim {

struct CatalogEntry {
  std::string name;  // upper case
  std::string type;  // upper case, at most 8 characters
  std::string description;
  std::vector<std::string> lines;
};

struct Member {
  std::string name;                   // upper case
  std::string type;                   // CATALOG, DATA, ...
  std::filesystem::path file;         // empty: held in memory
  std::vector<CatalogEntry> entries;  // a catalog's entries
};

struct Library {
  std::string libref;            // upper case
  std::filesystem::path folder;  // empty: held in memory
  bool writable = true;
  std::map<std::pair<std::string, std::string>, Member> members;  // by (type, name)
};

// A libref: 1 to 8 characters, a letter or '_' first, then letters, digits or '_'.
bool IsValidLibref(std::string_view name);
// The member type that a file extension gives ("zolcat" is CATALOG); empty for none.
std::string MemberTypeOfExtension(std::string_view extension);
// The file of a member: its name in lower case with its type's extension; empty when the
// name is no valid member name (so it can never name a path) or the type has no file.
std::string MemberFileName(std::string_view name, std::string_view type);

class Libraries : public Area {
 public:
  explicit Libraries(Sim& sim);

  Library* Find(std::string_view libref);
  // Assigns a libref to a folder, or to memory when the folder is empty.
  Library& Assign(const std::string& libref, std::filesystem::path folder = {});
  Member* FindMember(Library& library, std::string_view type, std::string_view name);
  // Makes an empty catalog, written to the library's folder when it has one.
  Status CreateCatalog(Library& library, const std::string& name, Member** out);

  // HostCatalogOpen and HostCatalogClose.
  int32_t OpenCatalog(const CatalogOpenRequest& request, HostCatalog** out);
  Status CloseCatalog(HostCatalog* catalog);
  int OpenCatalogs() const;

  void Account(std::vector<std::string>& problems) const override;

 private:
  void LoadFolder(const std::filesystem::path& root);
  void LoadEmbedded();
  void AddMemberFile(Library& library, const std::string& fileName, std::string_view content,
                     const std::filesystem::path& file);
  Status WriteCatalog(const Library& library, const Member& member);

  Sim& sim_;
  std::map<std::string, Library> libraries_;
  std::deque<std::unique_ptr<HostCatalog>> catalogs_;  // closed handles stay readable
};

void BindLibraryServices(Sim& sim);

}  // namespace sim
