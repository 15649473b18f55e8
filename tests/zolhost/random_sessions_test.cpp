// Two sessions and a shell act on one data folder in a random order, as a store's own
// fuzzers drive it: each session from the list it showed last (it may be stale by then),
// the shell on the files themselves.  The libraries hold twins (names alike but for their
// type, or for their case where the library keeps it) and catalogs whose changes wait in
// their logs.  After every act each file the act was not aimed at is byte-identical, and
// the member it was aimed at is as a small model of the act says, or, where the member or
// its target is no longer what the session listed, the act was refused and told.
//
// A fixed seed runs in `make test`; ZOLTEST_SEED=n runs seed n for ZOLTEST_ACTS acts (2,000
// by default).  A failure prints the seed and every act up to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/library/libraries.h"
#include "tests/support/library_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"

namespace {

namespace fs = std::filesystem;
using zoltest::FolderFiles;
using zoltest::HeldFiles;
using zoltest::JoinedBoxes;
using zoltest::WriteFile;

// A member as the model knows it: its library, type and name as its library keys it.
struct Key {
  std::string libref, type, name;
  auto operator<=>(const Key&) const = default;
};

// Which writes a member's files have seen: a session that listed other numbers finds it
// changed.  Its data (a catalog's database, replaced whole), its description, and the
// changes other connections committed to a catalog.
struct Versions {
  int data = 0, description = 0, entries = 0;
  bool operator==(const Versions&) const = default;
};

struct Library {
  std::string libref;
  bool keepsCase;
  std::string title;  // of the session's Explorer on it
};

const char* ExtensionOf(const std::string& type) {
  return type == "DATA" ? "zoldat" : type == "VIEW" ? "zolview" : "zolcatdb";
}

class World {
 public:
  World(const fs::path& data, uint32_t seed) : data_(data), random_(seed) {
    libraries_ = {{"K", false, "Contents of 'K'"}};
    if (std::getenv("ZOLTEST_CASED")) libraries_.push_back({"L", true, "Contents of 'L'"});
  }

  fs::path Folder(const std::string& libref) const {
    std::string lower = libref;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return data_ / "libraries" / lower;
  }
  const Library& LibraryOf(const std::string& libref) const {
    for (const Library& l : libraries_)
      if (l.libref == libref) return l;
    return libraries_[0];
  }
  // The member's file name in its library's folder, its description's beside it.
  std::string FileOf(const Key& k) const {
    std::string name = k.name;
    if (!LibraryOf(k.libref).keepsCase)
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + "." + ExtensionOf(k.type);
  }

  // A catalog's seed: its database's name without the "db".
  std::string SeedOf(const Key& c) const {
    const std::string file = FileOf(c);
    return file.substr(0, file.size() - 2);
  }

  // What the libraries hold now, file by file.
  std::map<std::string, FolderFiles> Snapshot() const {
    std::map<std::string, FolderFiles> out;
    for (const Library& l : libraries_) out[l.libref] = HeldFiles(Folder(l.libref));
    return out;
  }

  // The data folder: K (names without case) and L (names that keep it), each with a DATA
  // and a VIEW of one name, a DATA of another, and a catalog with a change in its log; L
  // also a DATA of the first name in another case.  SRC holds what sessions paste.
  void Make() {
    WriteFile(Folder("L") / ".library.json", R"({"keepsCase": true})");
    WriteFile(Folder("SRC") / ".library.json", R"({"keepsCase": true})");
    for (const Library& l : libraries_) {
      Made({l.libref, "DATA", "Q"}, "q data of " + l.libref, "Q of " + l.libref);
      Made({l.libref, "VIEW", "Q"}, "q view of " + l.libref, "");
      Made({l.libref, "DATA", "R"}, "r data of " + l.libref, "");
      WriteFile(Folder(l.libref) / SeedOf({l.libref, "CATALOG", "C"}), zoltest::CatalogSeedOf("ORIGINAL"));
    }
    if (libraries_.size() > 1) Made({"L", "DATA", "q"}, "lower q data", "lower q");
    WriteFile(Folder("SRC") / "Q.zoldat", "src q");
    WriteFile(Folder("SRC") / "Q.zoldat.json", R"({"table": {"label": "Src Q"}})");
    WriteFile(Folder("SRC") / "S.zolview", "src view s");
    if (libraries_.size() > 1) WriteFile(Folder("SRC") / "q.zoldat", "src lower q");
    WriteFile(Folder("SRC") / "E.zolcat", zoltest::CatalogSeedOf("PASTED"));
    {
      sim::Sim host(sim::SimOptions{data_.string()});
      for (auto& [libref, library] : host.area<sim::Libraries>().All()) library.Members();
    }
    for (const Library& l : libraries_) {
      const Key c{l.libref, "CATALOG", "C"};
      fs::remove(Folder(l.libref) / SeedOf(c));
      disk_[c] = {Next(), 0, 0};
      LeaveInLog(c);
    }
  }

  int Next() { return ++written_; }

  // A member written by the shell: its data and, when given, its description.
  void Made(const Key& k, const std::string& data, const std::string& label) {
    const fs::path file = Folder(k.libref) / FileOf(k);
    WriteFile(file.string() + ".new", data);
    fs::rename(file.string() + ".new", file);
    Versions v{Next(), 0, 0};
    if (!label.empty()) {
      WriteFile(file.string() + ".json", R"({"table": {"label": ")" + label + R"("}})");
      v.description = Next();
    }
    disk_[k] = v;
  }

  // A member's data saved anew by the shell, as an editor saves it: a new file put in its
  // place.
  void Saved(const Key& k, const std::string& data) {
    const fs::path file = Folder(k.libref) / FileOf(k);
    WriteFile(file.string() + ".new", data);
    fs::rename(file.string() + ".new", file);
    disk_[k].data = Next();
  }

  // A killed session's change of a catalog, left in its log.
  void LeaveInLog(const Key& c) {
    ASSERT_TRUE(
        zoltest::LeaveInLog(Folder(c.libref) / FileOf(c), "UPDATE entries SET name = name || 'X' WHERE id = 1"));
    ++disk_[c].entries;
  }

  std::mt19937& Random() { return random_; }
  std::map<Key, Versions>& Disk() { return disk_; }
  const std::vector<Library>& Libraries() const { return libraries_; }
  const fs::path& Data() const { return data_; }

 private:
  fs::path data_;
  std::mt19937 random_;
  std::vector<Library> libraries_;
  std::map<Key, Versions> disk_;
  int written_ = 0;
};

// A session with an Explorer on each library, and what its host holds of their members
// (what it listed, and what its own acts made since).
class Actor {
 public:
  Actor(const char* who, World& world) : who_(who), world_(world), session_(world.Data().string()) {
    for (const Library& l : world.Libraries()) {
      Run({"submit \"EXPROOT LIB=" + l.libref + "\""});
      Relisted(l.libref);
    }
  }
  std::string Who() const { return who_; }
  std::map<Key, Versions>& Listed() { return listed_; }

  // The steps one by one, each box that one leaves waiting answered OK as a user does:
  // what was printed, the boxes joined into one line each.
  std::string Run(const std::vector<std::string>& steps) {
    std::string out;
    for (const std::string& step : steps) {
      std::string said = session_.Steps({step});
      for (int i = 0; i < 3 && Waiting(said); ++i) said += session_.Steps({"answer ok"});
      out += said;
    }
    return JoinedBoxes(out);
  }
  // The list of the library's Explorer as it shows it: "TYPE NAME" by row, from 1.
  std::vector<std::string> Rows(const Library& l) {
    const std::string out = session_.Steps({"show"});
    std::vector<std::string> rows;
    const size_t frame = out.find("frame \"" + l.title + "\"");
    if (frame == std::string::npos) return rows;
    std::istringstream in(out.substr(out.find("list#1", frame)));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("    ", 0) == 0 && line.find(": \"") != std::string::npos) {
      std::vector<std::string> cells;
      for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', line.find('"', at + 1) + 1))
        cells.push_back(line.substr(at + 1, line.find('"', at + 1) - at - 1));
      if (cells.size() >= 3) rows.push_back(cells[2] + " " + cells[0]);
    }
    return rows;
  }
  // The session listed the library again: it holds what is there now.
  void Relisted(const std::string& libref) {
    std::erase_if(listed_, [&](const auto& kv) { return kv.first.libref == libref; });
    for (const auto& [k, v] : world_.Disk())
      if (k.libref == libref) listed_[k] = v;
  }
  int End() {
    for (size_t i = 0; i < world_.Libraries().size(); ++i) session_.Steps({"close"});
    return session_.Wait();
  }

 private:
  static bool Waiting(const std::string& out) {
    const size_t box = out.rfind("[box] ");
    return box != std::string::npos && out.find("\" -> ", box) == std::string::npos &&
           out.find("-> ", box) == std::string::npos;
  }
  std::string who_;
  World& world_;
  zoltest::ZolhostSession session_;
  std::map<Key, Versions> listed_;
};

// What an act is expected to do: its effect on the folders (applied to a snapshot), and
// whether it is refused, with the text that tells it.
struct Expected {
  std::string refused;  // empty: done
  std::function<void(std::map<std::string, FolderFiles>&)> effect;
};

class RandomSessions : public ::testing::Test {
 protected:
  zoltest::TempFolder dir_;
};

TEST_F(RandomSessions, EveryActLandsOnWhatItsSessionShowedOrIsRefused) {
  const char* seedText = std::getenv("ZOLTEST_SEED");
  const char* actsText = std::getenv("ZOLTEST_ACTS");
  const uint32_t seed = seedText ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10)) : 20261218u;
  const int acts = actsText ? std::atoi(actsText) : seedText ? 2000 : 200;
  World world(fs::path(dir_.Path()) / "data", seed);
  world.Make();
  Actor a("A", world), b("B", world);
  std::vector<std::string> log;
  std::string last;  // what the last act printed
  auto failed = [&](const std::string& why) {
    std::string steps;
    for (const std::string& s : log) steps += "  " + s + "\n";
    return "seed " + std::to_string(seed) + ": " + why + "\nacts:\n" + steps + "the last act printed:\n" + last;
  };
  std::mt19937& random = world.Random();
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const std::vector<std::string> names = {"Q", "q", "R", "S", "T"};

  for (int n = 0; n < acts; ++n) {
    const auto before = world.Snapshot();
    auto expected = before;
    std::string refused, out;
    const int who = static_cast<int>(pick(3));
    const Library& library = world.Libraries()[pick(world.Libraries().size())];
    auto& disk = world.Disk();
    auto cased = [&](std::string name) {
      if (!library.keepsCase)
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return name;
    };
    auto filesOf = [&](const Key& k) {
      const std::string file = world.FileOf(k);
      return std::vector<std::string>{file, file + ".json"};
    };
    auto moveFiles = [&](const Key& from, const Key& to) {
      FolderFiles& f = expected[from.libref];
      const std::vector<std::string> a = filesOf(from), b = filesOf(to);
      for (size_t i = 0; i < a.size(); ++i)
        if (f.count(a[i])) {
          f[b[i]] = f[a[i]];
          f.erase(a[i]);
        }
    };
    std::string act;
    if (who == 2) {
      // The shell: a member's data saved anew, its description written, a member made or
      // removed, a catalog's change left in its log.
      std::vector<Key> here;
      for (const auto& [k, v] : disk)
        if (k.libref == library.libref) here.push_back(k);
      const int what = static_cast<int>(pick(4));
      const Key k = here.empty() ? Key{library.libref, "DATA", "Q"} : here[pick(here.size())];
      if (what == 0 && k.type != "CATALOG" && disk.count(k)) {
        act = "shell saves " + k.type + " " + k.name + " anew";
        world.Saved(k, "saved " + std::to_string(n));
      } else if (what == 1 && k.type != "CATALOG" && disk.count(k)) {
        act = "shell writes the description of " + k.type + " " + k.name;
        WriteFile(world.Folder(k.libref) / (world.FileOf(k) + ".json"),
                  R"({"table": {"label": "shell )" + std::to_string(n) + R"("}})");
        disk[k].description = world.Next();
      } else if (what == 2) {
        const Key made{library.libref, pick(2) ? "DATA" : "VIEW", cased(names[pick(names.size())])};
        if (disk.count(made)) continue;
        act = "shell makes " + made.type + " " + made.name;
        world.Made(made, "made " + std::to_string(n), pick(2) ? "made " + std::to_string(n) : "");
      } else if (what == 3 && k.type == "CATALOG") {
        act = "shell leaves a change of " + k.name + " in its log";
        world.LeaveInLog(k);
      } else if (k.type != "CATALOG" && disk.count(k)) {
        act = "shell removes " + k.type + " " + k.name;
        for (const std::string& f : filesOf(k)) fs::remove(world.Folder(k.libref) / f);
        disk.erase(k);
      } else {
        continue;
      }
      log.push_back(act);
      continue;  // what the shell did is the other sides' interference, not an act to check
    }

    Actor& actor = who == 0 ? a : b;
    auto& listed = actor.Listed();
    const std::vector<std::string> rows = actor.Rows(library);
    // The list shows what the session holds.
    std::vector<std::string> held;
    for (const auto& [k, v] : listed)
      if (k.libref == library.libref) held.push_back(k.type + " " + k.name);
    std::vector<std::string> shown = rows;
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown, held) << failed(actor.Who() + "'s list of " + library.libref + " is not what it holds");
    auto rowOf = [&](const Key& k) {
      const auto at = std::find(rows.begin(), rows.end(), k.type + " " + k.name);
      return std::to_string(at - rows.begin() + 1);
    };
    const std::string window = "\"" + library.title + "\": ";
    std::vector<Key> mine;
    for (const auto& [k, v] : listed)
      if (k.libref == library.libref && k.type != "CATALOG") mine.push_back(k);
    const int what = static_cast<int>(pick(4));
    const std::string notListed = "is not the one that was listed", gone = "The member's file is gone",
                      taken = "A member of the new name exists already";
    if (what == 0 && !mine.empty()) {
      const Key k = mine[pick(mine.size())];
      act = actor.Who() + " deletes " + k.type + " " + k.name;
      log.push_back(act);
      out = actor.Run({window + "select " + rowOf(k) + " in list#1", window + "command \"DELETE\""});
      if (!disk.count(k)) {
        listed.erase(k);
      } else if (disk[k] != listed[k]) {
        refused = notListed;
      } else {
        for (const std::string& f : filesOf(k)) expected[k.libref].erase(f);
        disk.erase(k);
        listed.erase(k);
      }
    } else if (what == 1 && !mine.empty()) {
      const Key k = mine[pick(mine.size())];
      const Key to{k.libref, k.type, cased(names[pick(names.size())])};
      if (to.name == k.name) continue;
      act = actor.Who() + " renames " + k.type + " " + k.name + " to " + to.name;
      log.push_back(act);
      out = actor.Run({window + "select " + rowOf(k) + " in list#1", window + "command \"RENAME\"",
                       "type \"" + to.name + "\" in entry#1", "press \"OK\""});
      if (listed.count(to)) {
        refused = taken;
      } else if (!disk.count(k)) {
        refused = gone;
      } else if (disk[k].data != listed[k].data) {
        refused = notListed;
      } else if (disk.count(to)) {
        refused = taken;
      } else {
        // The session's record goes along as it was: a description written since it
        // listed the member moves with it, unseen.
        moveFiles(k, to);
        disk[to] = disk[k];
        disk.erase(k);
        listed[to] = listed[k];
        listed.erase(k);
      }
    } else if (what == 2) {
      // A paste from SRC, whose members nothing changes.
      const std::vector<Key> sources = {{"SRC", "DATA", "Q"}, {"SRC", "VIEW", "S"}, {"SRC", "DATA", "q"},
                                        {"SRC", "CATALOG", "E"}};
      const Key source = sources[pick(sources.size())];
      const Key k{library.libref, source.type, cased(source.name)};
      if (source.type == "CATALOG" && (disk.count(k) || listed.count(k))) continue;  // its hold would wait
      if (source.name == "q" && (!library.keepsCase || world.Libraries().size() == 1)) continue;
      act = actor.Who() + " pastes SRC's " + source.type + " " + source.name;
      log.push_back(act);
      const Library src{"SRC", true, "Contents of 'Src'"};
      actor.Run({"submit \"EXPROOT LIB=SRC\""});
      const std::vector<std::string> srcRows = actor.Rows(src);
      const auto srcRow = std::find(srcRows.begin(), srcRows.end(), source.type + " " + source.name);
      ASSERT_NE(srcRow, srcRows.end()) << failed("SRC shows no " + source.name);
      const std::string srcWindow = "\"" + src.title + "\": ";
      out = actor.Run({srcWindow + "select " + std::to_string(srcRow - srcRows.begin() + 1) + " in list#1",
                       srcWindow + "command \"COPYSELS\"",
                       srcWindow + "command \"PASTESELS DEST=" + library.libref + "\"",
                       srcWindow + "close"});
      auto replaced = [&] {
        FolderFiles& f = expected[k.libref];
        for (const std::string& file : filesOf(k)) f.erase(file);
        const FolderFiles src = HeldFiles(world.Folder("SRC"));
        const std::string from = source.name + "." + ExtensionOf(source.type);  // SRC keeps case
        const std::string to = world.FileOf(k);
        f[to] = src.at(from);
        if (src.count(from + ".json")) f[to + ".json"] = src.at(from + ".json");
        disk[k] = {world.Next(), src.count(from + ".json") ? world.Next() : 0, 0};
        listed[k] = disk[k];
      };
      if (listed.count(k) && !disk.count(k)) {
        refused = gone;
        listed.erase(k);
      } else if (listed.count(k) && disk[k] != listed[k]) {
        refused = notListed;
      } else {
        replaced();
      }
    } else if (what == 3) {
      act = actor.Who() + " refreshes " + library.libref;
      log.push_back(act);
      out = actor.Run({window + "command \"REFRESH\""});
      actor.Relisted(library.libref);
    } else {
      continue;
    }
    last = out;
    // What the act did: the refusal it was to be, told; or no refusal, and the folders as
    // the act makes them.
    if (!refused.empty()) {
      ASSERT_NE(out.find(refused), std::string::npos) << failed("not refused as \"" + refused + "\"");
      ASSERT_EQ(world.Snapshot(), before) << failed("refused, but a file changed");
    } else {
      ASSERT_EQ(out.find("ERROR"), std::string::npos) << failed("refused");
      ASSERT_EQ(world.Snapshot(), expected) << failed("not as the act makes it");
    }
  }
  EXPECT_EQ(a.End(), 0);
  EXPECT_EQ(b.End(), 0);
}

}  // namespace
