// What a library's folder holds, as the tests of sessions acting on it compare it: each
// file with its bytes, a catalog's database by the names of its entries.
#pragma once
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "simhost/library/catalog_store.h"
#include "tests/support/temp_folder.h"

namespace zoltest {

using FolderFiles = std::map<std::string, std::string>;  // file name -> its bytes

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// "entries:" and the names of a catalog database's entries in their order, each with its
// description after a colon when it has one; its log read with it and left as it is (a log
// there is not folded in); "unreadable" when it is none.
inline std::string EntryNames(const std::filesystem::path& database) {
  sqlite3* db = nullptr;
  std::string names = "entries:";
  // Without a log, the read's own goes when it closes, as only a writer's does.
  const bool logged = std::filesystem::exists(database.string() + "-wal");
  bool read = sqlite3_open_v2(database.c_str(), &db, logged ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr) ==
              SQLITE_OK;
  sqlite3_stmt* q = nullptr;
  if (read) {
    if (logged) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    read = sqlite3_prepare_v2(db, "SELECT name, description FROM entries ORDER BY id", -1, &q, nullptr) == SQLITE_OK;
  }
  int rc = SQLITE_DONE;
  while (read && (rc = sqlite3_step(q)) == SQLITE_ROW) {
    names += std::string(" ") + reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    const std::string description(static_cast<const char*>(sqlite3_column_blob(q, 1)) ?: "",
                                  static_cast<size_t>(sqlite3_column_bytes(q, 1)));
    if (!description.empty()) names += ":" + description;
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return read && rc == SQLITE_DONE ? names : "unreadable";
}

// Every file of a folder with its bytes, a catalog's database as its entries' names (its
// log read with it: the log and index beside a database are not listed apart).
inline FolderFiles HeldFiles(const std::filesystem::path& folder) {
  FolderFiles out;
  const std::vector<std::string> names = NamesIn(folder);
  for (const std::string& name : names) {
    const size_t dash = name.rfind('-');
    if (dash != std::string::npos && name.substr(0, dash).ends_with(sim::kCatalogStoreExtension) &&
        std::find(names.begin(), names.end(), name.substr(0, dash)) != names.end())
      continue;
    if (name.ends_with(sim::kCatalogStoreExtension)) {
      out[name] = EntryNames(folder / name);
    } else {
      out[name] = ReadFile(folder / name);
    }
  }
  return out;
}

// A catalog's seed of one SOURCE entry.
inline std::string CatalogSeedOf(const std::string& entry) {
  return R"({"entries": [{"name": ")" + entry + R"(", "type": "SOURCE", "lines": ["x"]}]})";
}

// A change committed to a catalog database's log and left there, as a session killed
// before it folded its log in leaves it: false when it cannot be made.
inline bool LeaveInLog(const std::filesystem::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  bool made = sqlite3_open(database.c_str(), &db) == SQLITE_OK;
  if (made) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    made = sqlite3_exec(db, ("PRAGMA journal_mode=WAL; " + sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  sqlite3_close(db);
  return made && std::filesystem::exists(database.string() + "-wal");
}

// The steps with each @ standing for the folder.
inline std::vector<std::string> PlacedSteps(const std::filesystem::path& folder, std::vector<std::string> lines) {
  for (std::string& line : lines)
    for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, folder.string());
  return lines;
}

}  // namespace zoltest
