// Catalog fixtures on disk: a JSON seed written into a library's folder, and what a
// catalog's database holds, read back in the JSON form for comparisons.
#pragma once
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/library/libraries.h"

namespace zoltest {

// The database a host makes from the seed `seedFile` (NAME.zolcat): NAME.zolcatdb.
inline std::filesystem::path CatalogStoreOf(const std::filesystem::path& seedFile) {
  std::filesystem::path db = seedFile;
  db.replace_extension(std::string(".") + sim::kCatalogStoreExtension);
  return db;
}

// Writes the seed and drops the database an earlier seed made (with SQLite's files
// beside it), so that the next host takes this seed in.
inline void WriteCatalogSeed(const std::filesystem::path& seedFile, std::string_view json) {
  std::ofstream(seedFile, std::ios::binary | std::ios::trunc).write(json.data(),
                                                                    static_cast<std::streamsize>(json.size()));
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(CatalogStoreOf(seedFile).string() + suffix, ec);
}

// The catalog's entries as {"entries": [{"name", "type", "description", "lines", "lists"}]};
// null when the database cannot be read.
inline nlohmann::json CatalogJson(const std::filesystem::path& db) {
  std::string problem;
  auto store = sim::CatalogStore::Open(db, false, 1000, &problem);
  std::vector<sim::CatalogEntry> entries;
  if (!store || store->List(&entries, true) != 0) return nullptr;
  nlohmann::json all = nlohmann::json::array();
  for (const auto& e : entries) {
    nlohmann::json j{{"name", e.name}, {"type", e.type}, {"description", e.description}, {"lines", e.lines}};
    if (e.lists) j["lists"] = sim::StoredListToJson(*e.lists);
    all.push_back(std::move(j));
  }
  return {{"entries", all}};
}

}  // namespace zoltest
