// Libraries on disk for the tests of what zolhost sessions leave there: files written
// into a data folder, what a folder holds afterwards, and what a later session lists and
// reads of a library.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/temp_folder.h"

namespace zoltest {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // file name -> its bytes

inline void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Every file of a folder with its bytes (a catalog's database as its entries' names).
inline Files Held(const fs::path& folder) {
  Files out;
  for (const std::string& name : NamesIn(folder)) {
    if (name.ends_with(sim::kCatalogStoreExtension)) {
      const nlohmann::json j = CatalogJson(folder / name);
      std::string names = "entries:";
      if (!j.is_null())
        for (const auto& e : j["entries"]) names += " " + e["name"].get<std::string>();
      out[name] = names;
    } else {
      out[name] = ReadFile(folder / name);
    }
  }
  return out;
}

// The steps with each @ standing for the folder.
inline std::vector<std::string> Placed(const fs::path& folder, std::vector<std::string> lines) {
  for (std::string& line : lines)
    for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, folder.string());
  return lines;
}

// What a later session lists in a library and reads of each member: "TYPE NAME", its
// data's bytes, its label (a table's or an MDDB's), a catalog's entries; and what it
// says of the library's files.
struct LaterSession {
  std::vector<std::string> members;
  std::vector<std::string> problems;
};
inline LaterSession Later(const fs::path& data, const std::string& libref) {
  LaterSession out;
  sim::Sim host(sim::SimOptions{data.string()});
  sim::Libraries& libraries = host.area<sim::Libraries>();
  sim::Library* library = libraries.Find(libref);
  if (!library) return out;
  for (sim::Member& m : library->Members()) {
    std::string text = m.type.str() + " " + m.name.str();
    if (!m.Unreadable().empty()) text += " unreadable";
    if (m.type == "CATALOG") {
      text += " entries:";
      if (auto entries = libraries.Entries(m))
        for (const sim::CatalogEntry& e : *entries) text += " " + e.name;
    } else {
      text += " \"" + ReadFile(sim::MemberFile(*library, m)) + "\"";
    }
    if (m.Description()) text += " label:" + m.Description()->label;
    if (m.Mddb()) text += " label:" + m.Mddb()->label;
    out.members.push_back(text);
  }
  for (const sim::DataProblem& p : host.DataProblems()) out.problems.push_back(p.file + ": " + p.reason);
  return out;
}

inline std::string Seed(const std::string& entry) {
  return R"({"entries": [{"name": ")" + entry + R"(", "type": "SOURCE", "lines": ["x"]}]})";
}

inline std::string TableDescription(const std::string& label) { return R"({"table": {"label": ")" + label + R"("}})"; }

}  // namespace zoltest
