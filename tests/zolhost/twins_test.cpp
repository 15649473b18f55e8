// Twins: two members a comparison could take for one another (names alike but for case
// in a library that keeps case, a DATA or TABLE member beside a VIEW of its name, a DATA
// beside a TABLE file of its name).  Each act a user or a calling module has on a member
// (its row, its node, a drag, a paste, a selector, a routine, a sheet, a prompt) is aimed
// at one twin; afterwards that one is as the act leaves it, and the other is as it was, on
// disk and in a later session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "simhost/core/data.h"
#include "simhost/core/sim.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"
#include "tests/zolhost/library_folders.h"

namespace {

namespace fs = std::filesystem;
using zoltest::Files;
using zoltest::Held;
using zoltest::JoinedBoxes;
using zoltest::Later;
using zoltest::TableDescription;
using zoltest::Write;
using zoltest::ZolhostSession;
using sim::Lower;
using sim::Upper;

constexpr char kKeepsCase[] = R"({"keepsCase": true})";

// The host's registry with the property sheets of style V9: tabbed windows.
std::string TabbedSheets() {
  std::string registry(sim::EmbeddedDataFile("registry.zolxreg"));
  const std::string key = "[HKEY_SYSTEM_ROOT\\CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES]\n\"Style\"=string:\"V";
  const size_t at = registry.find(key);
  if (at != std::string::npos) registry.replace(at + key.size(), 1, "9");
  return registry;
}

// One member of a pair, as its library lists it.
struct Twin {
  std::string name;       // as listed
  std::string type;       // as listed
  std::string extension;  // of its data file
  std::string data;       // its data's bytes; a catalog's entries, by a blank
  std::string label;      // its description's label; empty: none
  int row = 0;            // its row in its library's list
  bool catalog() const { return type == "CATALOG"; }
  bool table() const { return type == "DATA" || type == "TABLE"; }
};

struct Pair {
  const char* what;
  bool keepsCase;
  Twin aimed, other;
  bool caseTwins() const { return Upper(aimed.name) == Upper(other.name) && aimed.name != other.name; }
};

// A library's members as they should be: their files and a later session's listing.
struct Library {
  bool keepsCase;
  std::vector<Twin> members;
  std::string Stem(const Twin& t) const { return keepsCase ? t.name : Lower(t.name); }
  Files Expected() const {
    Files out;
    if (keepsCase) out[".library.json"] = kKeepsCase;
    for (const Twin& t : members) {
      if (t.catalog()) {
        out[Stem(t) + ".zolcatdb"] = "entries:" + (t.data.empty() ? "" : " " + t.data);
        continue;
      }
      out[Stem(t) + "." + t.extension] = t.data;
      if (!t.label.empty()) out[Stem(t) + "." + t.extension + ".json"] = "";  // its label: read back
    }
    return out;
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (const Twin& t : members) {
      const std::string name = keepsCase ? t.name : Upper(t.name);
      const std::string label = t.label.empty() ? "" : " label:" + t.label;
      out.push_back(t.catalog() ? "CATALOG " + name + " entries:" + (t.data.empty() ? "" : " " + t.data)
                                : t.type + " " + name + " \"" + t.data + "\"" + label);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Its files as they are, a description's text left out (its label is read back).
  static Files Held(const fs::path& folder) {
    Files out = zoltest::Held(folder);
    for (auto& [name, text] : out)
      if (name.ends_with(".json") && name != ".library.json") text.clear();
    return out;
  }
};

// A catalog's entries, and the first by name: the first row of its node's list.
std::vector<std::string> Entries(const Twin& t) {
  std::vector<std::string> out;
  for (size_t at = 0; at < t.data.size();) {
    const size_t blank = std::min(t.data.find(' ', at), t.data.size());
    out.push_back(t.data.substr(at, blank - at));
    at = blank + 1;
  }
  return out;
}
std::string FirstEntry(const Twin& t) {
  const std::vector<std::string> all = Entries(t);
  return all.empty() ? std::string() : *std::min_element(all.begin(), all.end());
}
// The catalog with its entry `entry` renamed `to` (none: removed).
Twin WithEntry(Twin t, const std::string& entry, const std::string& to) {
  std::string data;
  for (const std::string& e : Entries(t)) {
    const std::string kept = e == entry ? to : e;
    if (!kept.empty()) data += (data.empty() ? "" : " ") + kept;
  }
  t.data = data;
  return t;
}

// A catalog twin's seed: an entry of type SOURCE for each of its entries.
std::string CatalogSeed(const Twin& t) {
  std::string entries;
  for (const std::string& e : Entries(t))
    entries += (entries.empty() ? "" : ", ") + std::string(R"({"name": ")") + e +
               R"(", "type": "SOURCE", "lines": ["x"]})";
  return R"({"entries": [)" + entries + "]}";
}

void Put(const fs::path& folder, const Library& library) {
  fs::create_directories(folder);
  if (library.keepsCase) Write(folder / ".library.json", kKeepsCase);
  for (const Twin& t : library.members) {
    const std::string stem = library.Stem(t);
    if (t.catalog()) {
      Write(folder / (stem + ".zolcat"), CatalogSeed(t));
      continue;
    }
    Write(folder / (stem + "." + t.extension), t.data);
    if (!t.label.empty())
      Write(folder / (stem + "." + t.extension + ".json"),
            t.type == "MDDB" ? R"({"mddb": {"label": ")" + t.label + R"("}})" : TableDescription(t.label));
  }
}

// A catalog's seed made its database by a first session, and then removed.
void MakeDatabases(const fs::path& data, const std::string& libref, const fs::path& folder) {
  Later(data, libref);
  for (const std::string& name : zoltest::NamesIn(folder))
    if (name.ends_with(".zolcat")) fs::remove(folder / name);
}

Twin Renamed(Twin t, const std::string& name) {
  t.name = name;
  return t;
}

using Steps = std::vector<std::string>;
// What the libraries K (the twins') and OTHER hold after an act.
using Outcome = std::pair<std::vector<Twin>, std::vector<Twin>>;

// An act aimed at the pair's `aimed` twin.
struct Act {
  const char* what;
  std::function<bool(const Pair&)> applies;
  std::function<Steps(const Pair&)> steps;
  std::function<Outcome(const Pair&)> after;
  std::function<std::string(const Pair&)> said = nullptr;  // a text the user is shown
  bool tabbedSheets = false;                               // the data folder's sheets are tabbed
  bool fromSource = false;  // the aimed twin is in library SRC; K holds the other only
  bool dropped = false;     // the aimed twin is a host file in the folder `files`; K holds the other only
};

// Its row by number (two twins may show one name): for `select`, and for `row` steps.
std::string RowNumber(const Twin& t) { return std::to_string(t.row); }
std::string Row(const Twin& t) { return "#" + RowNumber(t); }
Steps Joined(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Its row selected in K's Explorer, then the steps.
Steps OnRow(const Twin& t, const Steps& then) {
  return Joined({"submit \"EXPROOT LIB=K\"", "select " + RowNumber(t) + " in list#1"}, then);
}
// Its node (a catalog's) selected in K's Explorer, then the steps.
Steps OnNode(const Twin& t, const Steps& then) {
  return Joined({"submit \"EXPROOT LIB=K\"", "node select \"K\" \"" + t.name + "\" in tree#1"}, then);
}

Outcome Unchanged(const Pair& p) { return {{p.aimed, p.other}, {}}; }
Outcome Becomes(const Pair& p, const Twin& t) { return {{t, p.other}, {}}; }
Twin Labelled(Twin t) {
  t.label = "Pupils";
  return t;
}

bool Always(const Pair&) { return true; }
bool CaseTwins(const Pair& p) { return p.caseTwins(); }
bool Tabular(const Pair& p) { return p.aimed.table() || p.aimed.type == "VIEW"; }
bool Catalogs(const Pair& p) { return p.aimed.catalog(); }
bool BothCatalogs(const Pair& p) { return p.aimed.catalog() && p.other.catalog(); }

const Pair kPairs[] = {
    {"DATA alike but for case", true, {"q1", "DATA", "zoldat", "small", "Small", 2},
     {"Q1", "DATA", "zoldat", "big", "Big", 1}},
    {"TABLE alike but for case", true, {"q1", "TABLE", "zoltab", "small", "Small", 2},
     {"Q1", "TABLE", "zoltab", "big", "", 1}},
    {"VIEW alike but for case", true, {"q1", "VIEW", "zolview", "small", "", 2},
     {"Q1", "VIEW", "zolview", "big", "Big", 1}},
    {"MDDB alike but for case", true, {"q1", "MDDB", "zolmddb", "small", "Small", 2},
     {"Q1", "MDDB", "zolmddb", "big", "Big", 1}},
    {"ITEMSTOR alike but for case", true, {"q1", "ITEMSTOR", "zolitem", "small", "", 2},
     {"Q1", "ITEMSTOR", "zolitem", "big", "", 1}},
    {"CATALOG alike but for case", true, {"q1", "CATALOG", "zolcat", "SMALL", "", 2},
     {"Q1", "CATALOG", "zolcat", "BIG HUGE", "", 1}},
    {"CATALOG alike but for case, the capitals aimed at", true, {"Q1", "CATALOG", "zolcat", "BIG HUGE", "", 1},
     {"q1", "CATALOG", "zolcat", "SMALL", "", 2}},
    {"VIEW beside DATA", false, {"Q", "VIEW", "zolview", "view", "Viewed", 2},
     {"Q", "DATA", "zoldat", "data", "Data", 1}},
    {"DATA beside VIEW", false, {"Q", "DATA", "zoldat", "data", "Data", 1},
     {"Q", "VIEW", "zolview", "view", "Viewed", 2}},
    {"VIEW beside TABLE, names keep their case", true, {"Q", "VIEW", "zolview", "view", "Viewed", 2},
     {"Q", "TABLE", "zoltab", "table", "Tabled", 1}},
    {"CATALOG beside DATA", false, {"Q", "CATALOG", "zolcat", "SMALL", "", 1},
     {"Q", "DATA", "zoldat", "data", "Data", 2}},
    {"DATA beside CATALOG", false, {"Q", "DATA", "zoldat", "data", "Data", 2},
     {"Q", "CATALOG", "zolcat", "SMALL", "", 1}},
    {"ITEMSTOR beside VIEW", false, {"Q", "ITEMSTOR", "zolitem", "item", "", 1},
     {"Q", "VIEW", "zolview", "view", "Viewed", 2}},
    {"MDDB beside DATA, names keep their case", true, {"Q", "MDDB", "zolmddb", "cube", "Cube", 2},
     {"Q", "DATA", "zoldat", "data", "Data", 1}},
    // A DATA and a TABLE file of one name are one member: the one listed is acted on, and
    // the other file, skipped (row 0), is never touched.
    {"DATA beside a TABLE file of its name", false, {"Q", "DATA", "zoldat", "data", "", 1},
     {"Q", "TABLE", "zoltab", "skipped", "", 0}},
};

const Act kActs[] = {
    {"DELETE of its row", Always,
     [](const Pair& p) { return OnRow(p.aimed, {"command \"DELETE\"", "answer ok", "close"}); },
     [](const Pair& p) { return Outcome{{p.other}, {}}; }},
    {"RENAME of its row", Always,
     [](const Pair& p) {
       return OnRow(p.aimed, {"command \"RENAME\"", "type \"R\" in entry#1", "press \"OK\"", "close"});
     },
     [](const Pair& p) { return Becomes(p, Renamed(p.aimed, "R")); }},
    {"RENAME to its twin's name", CaseTwins,
     [](const Pair& p) {
       return OnRow(p.aimed, {"command \"RENAME\"", "type \"" + p.other.name + "\" in entry#1", "press \"OK\"",
                              "answer ok", "close"});
     },
     Unchanged, [](const Pair&) { return std::string("A member of the new name exists already."); }},
    {"PASTESELS into another library", Always,
     [](const Pair& p) {
       return OnRow(p.aimed, {"command \"COPYSELS\"", "command \"PASTESELS DEST=OTHER\"", "close"});
     },
     [](const Pair& p) { return Outcome{{p.aimed, p.other}, {p.aimed}}; }},
    {"a drag with move into another library", Always,
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT\"", "node expand \"Libraries\" in tree#1",
                    "node select \"Libraries\" \"K\" in tree#1",
                    "row drag " + Row(p.aimed) + " in list#1 onto \"Libraries\" \"Other\" in tree#1 move", "close"};
     },
     [](const Pair& p) { return Outcome{{p.other}, {p.aimed}}; }},
    {"the P key's sheet, its label changed", [](const Pair& p) { return p.aimed.table(); },
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT LIB=K\"", "row key 80 " + Row(p.aimed) + " in list#1",
                    "row expand \"Label\" in 8206#1", "type \"Pupils\"", "press \"OK\"", "press \"OK\"", "close"};
     },
     [](const Pair& p) { return Becomes(p, Labelled(p.aimed)); }},
    {"the tabbed sheet of routine 30, its label changed", Tabular,
     [](const Pair& p) {
       return Steps{"call 30 null \"K       \" name:" + p.aimed.name + " \"" + p.aimed.type + "\" null",
                    "type \"Pupils\" in ZOLZTGEN#1", "press \"OK\""};
     },
     [](const Pair& p) { return Becomes(p, Labelled(p.aimed)); }, nullptr, true},
    {"the P key's tabbed sheet, its label changed", Tabular,
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT LIB=K\"", "row key 80 " + Row(p.aimed) + " in list#1",
                    "type \"Pupils\" in ZOLZTGEN#1", "press \"OK\"", "close"};
     },
     [](const Pair& p) { return Becomes(p, Labelled(p.aimed)); }, nullptr, true},
    {"routine 9 picks it", [](const Pair& p) { return p.caseTwins() && Tabular(p); },
     [](const Pair& p) {
       return Steps{"call 9 record:MemberOrEntrySelectorRequest{mode=1 reference=MemberReference{libref=\"K\"} "
                    "flags=0x6}",
                    p.aimed.type == "VIEW" ? "select \"Data view (VIEW)\" in choice#1" : "show",
                    "select \"" + p.aimed.name + "\" in list#1", "press \"Open\""};
     },
     Unchanged, [](const Pair& p) { return "name: \"" + p.aimed.name + "\""; }},
    {"routine 9 picks it as a catalog, names lower-cased", Catalogs,
     [](const Pair& p) {
       return Steps{"call 9 record:MemberOrEntrySelectorRequest{mode=1 reference=MemberReference{libref=\"K\" "
                    "type=\"CATALOG\"} flags=0x11}",
                    "activate \"" + p.aimed.name + "\" in list#1", "select 1 in list#1", "press \"Open\""};
     },
     Unchanged,
     [](const Pair& p) { return "name: \"" + (p.keepsCase ? p.aimed.name : Lower(p.aimed.name)) + "\""; }},
    // A catalog's node, its entries and the routines on them.
    {"its node lists its entries", Catalogs, [](const Pair& p) { return OnNode(p.aimed, {"show", "close"}); },
     Unchanged,
     [](const Pair& p) {
       return std::to_string(Entries(p.aimed).size()) + " rows\n    1: \"" + FirstEntry(p.aimed) + "\"";
     }},
    {"OPENITEMS of its row", Catalogs,
     [](const Pair& p) { return OnRow(p.aimed, {"command \"OPENITEMS\"", "show", "close", "close"}); }, Unchanged,
     [](const Pair& p) {
       return std::to_string(Entries(p.aimed).size()) + " rows; details (focus)\n    1: \"" + FirstEntry(p.aimed) + "\"";
     }},
    {"DELETE of an entry in its node", Catalogs,
     [](const Pair& p) {
       return OnNode(p.aimed, {"select 1 in list#1", "command \"DELETE\"", "answer ok", "close"});
     },
     [](const Pair& p) { return Becomes(p, WithEntry(p.aimed, FirstEntry(p.aimed), "")); }},
    {"PASTESELS DEST=K.name of its twin's entry", BothCatalogs,
     [](const Pair& p) {
       return OnNode(p.other, {"select 1 in list#1", "command \"COPYSELS\"",
                               "command \"PASTESELS DEST=K." + p.aimed.name + "\"", "close"});
     },
     [](const Pair& p) {
       Twin t = p.aimed;
       t.data += " " + FirstEntry(p.other);
       return Becomes(p, t);
     }},
    {"routine 66 renames an entry", Catalogs,
     [](const Pair& p) {
       return Steps{"call 66 null name8:K name:" + p.aimed.name + " name:" + FirstEntry(p.aimed) +
                    " name8:SOURCE name:RENAMED null"};
     },
     [](const Pair& p) { return Becomes(p, WithEntry(p.aimed, FirstEntry(p.aimed), "RENAMED")); }},
    {"routine 64 deletes an entry", Catalogs,
     [](const Pair& p) {
       return Steps{"call 64 null name8:K name:" + p.aimed.name + " name:" + FirstEntry(p.aimed) +
                    " name8:SOURCE null"};
     },
     [](const Pair& p) { return Becomes(p, WithEntry(p.aimed, FirstEntry(p.aimed), "")); }},
    {"routine 17 shows an entry", Catalogs,
     [](const Pair& p) {
       return Steps{"call 17 null name8:K name:" + p.aimed.name + " name:" + FirstEntry(p.aimed) + " name8:SOURCE",
                    "show", "press \"Cancel\""};
     },
     Unchanged,
     [](const Pair& p) {
       return "\"Catalog\" \"" + p.aimed.name + "\"\n    3: \"Entry\" \"" + FirstEntry(p.aimed) + "\"";
     }},
    {"routine 59 copies it to another library", Catalogs,
     [](const Pair& p) {
       return Steps{"call 59 null name8:K name:" + p.aimed.name + " name8:OTHER name:" + p.aimed.name + " null"};
     },
     [](const Pair& p) { return Outcome{{p.aimed, p.other}, {p.aimed}}; }},
    {"the P key on its node", Catalogs,
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT LIB=K\"", "node key 80 \"K\" \"" + p.aimed.name + "\" in tree#1", "show",
                    "press \"Close\"", "close"};
     },
     Unchanged,
     [](const Pair& p) {
       return "\"Catalog\" \"" + p.aimed.name + "\"\n    3: \"Entries\" \"" + std::to_string(Entries(p.aimed).size()) +
              " in all";
     }},
    {"the R key on its node", Catalogs,
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT LIB=K\"", "node key 82 \"K\" \"" + p.aimed.name + "\" in tree#1",
                    "type \"R\"", "press \"OK\"", "close"};
     },
     [](const Pair& p) { return Becomes(p, Renamed(p.aimed, "R")); }},
    {"the D key on its node", Catalogs,
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT LIB=K\"", "node key 68 \"K\" \"" + p.aimed.name + "\" in tree#1",
                    "answer ok", "close"};
     },
     [](const Pair& p) { return Outcome{{p.other}, {}}; }},
    // A member of its name copied into the library that holds only its twin: another
    // member where names keep their case, made without a question, by every route.
    {"PASTESELS of its name beside its twin", CaseTwins,
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT LIB=SRC\"", "select \"" + p.aimed.name + "\" in list#1",
                    "command \"COPYSELS\"", "command \"PASTESELS DEST=K\"", "close"};
     },
     Unchanged, nullptr, false, true},
    {"a drag with move of its name beside its twin", CaseTwins,
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT\"", "node expand \"Libraries\" in tree#1",
                    "node select \"Libraries\" \"Src\" in tree#1",
                    "row drag \"" + p.aimed.name + "\" in list#1 onto \"Libraries\" \"K\" in tree#1 move", "close"};
     },
     Unchanged, nullptr, false, true},
    {"a host file of its name dropped beside its twin",
     [](const Pair& p) { return p.caseTwins() && (p.aimed.table() || p.aimed.catalog()); },
     [](const Pair& p) {
       return Steps{"submit \"EXPROOT\"", "command \"EXPROOT DIR=@/files\"",
                    "\"My Favorite Folders\": row drag \"" + p.aimed.name + "." + p.aimed.extension +
                        "\" in list#1 onto \"K\" in \"Libraries\": list#1",
                    "\"My Favorite Folders\": close", "close"};
     },
     [](const Pair& p) {
       Twin t = p.aimed;
       t.label.clear();  // a host file brings no description
       return Becomes(p, t);
     },
     nullptr, false, false, true},
};

class Twins : public ::testing::Test {
 protected:
  zoltest::TempFolder dir_;
  fs::path root() const { return fs::path(dir_.Path()); }
};

TEST_F(Twins, AnActAimedAtOneTwinActsOnItAndTheOtherIsLeftAsItWas) {
  int round = 0;
  for (const Pair& p : kPairs) {
    for (const Act& act : kActs) {
      if (!act.applies(p)) continue;
      SCOPED_TRACE(std::string(p.what) + ": " + act.what);
      const fs::path place = root() / ("case" + std::to_string(++round)), data = place / "data";
      const fs::path k = data / "libraries/k", other = data / "libraries/other", src = data / "libraries/src";
      const bool skipped = p.other.row == 0;
      Put(k, Library{p.keepsCase, act.fromSource || act.dropped ? std::vector{p.other}
                                  : skipped                       ? std::vector{p.aimed}
                                                                  : std::vector{p.aimed, p.other}});
      if (act.dropped) {
        const fs::path file = place / "files" / (p.aimed.name + "." + p.aimed.extension);
        Write(file, p.aimed.catalog() ? CatalogSeed(p.aimed) : p.aimed.data);
      }
      Put(other, Library{p.keepsCase, {}});
      if (act.fromSource) Put(src, Library{p.keepsCase, {p.aimed}});
      if (skipped) Write(k / (Lower(p.other.name) + "." + p.other.extension), p.other.data);
      if (act.tabbedSheets) Write(data / "registry.zolxreg", TabbedSheets());
      if (p.aimed.catalog() || p.other.catalog()) {
        MakeDatabases(data, "K", k);
        if (act.fromSource) MakeDatabases(data, "SRC", src);
      }

      ZolhostSession session(data.string());
      const std::string shown = session.Steps(zoltest::Placed(place, act.steps(p))), out = JoinedBoxes(shown);
      EXPECT_EQ(session.Wait(), 0) << out;
      // Nothing else is said: no refusal, no replace question, no choice among twins.
      if (act.said) {
        EXPECT_NE(shown.find(act.said(p)), std::string::npos) << shown;
      } else {
        for (const char* unsaid : {"ERROR", "exists already", "differ only in case"})
          EXPECT_EQ(out.find(unsaid), std::string::npos) << out;
      }

      const auto [inK, inOther] = act.after(p);
      Library expectK{p.keepsCase, {}}, expectOther{p.keepsCase, inOther};
      for (const Twin& t : inK)
        if (t.row != 0) expectK.members.push_back(t);
      Files kFiles = expectK.Expected();
      // A catalog's seed dropped on the library is its seed there.
      if (act.dropped && p.aimed.catalog()) kFiles[p.aimed.name + ".zolcat"] = CatalogSeed(p.aimed);
      std::vector<std::string> kListed = expectK.Listed();
      if (skipped) {
        // The skipped file stays as it is; it is the member once the listed one is gone.
        kFiles[Lower(p.other.name) + "." + p.other.extension] = p.other.data;
        if (std::none_of(expectK.members.begin(), expectK.members.end(),
                         [&](const Twin& t) { return t.table() && Upper(t.name) == Upper(p.other.name); })) {
          Library listed = expectK;
          listed.members.push_back(p.other);
          kListed = listed.Listed();
        }
      }
      EXPECT_EQ(Library::Held(k), kFiles);
      EXPECT_EQ(Library::Held(other), expectOther.Expected());
      EXPECT_EQ(Later(data, "K").members, kListed);
      EXPECT_EQ(Later(data, "OTHER").members, expectOther.Listed());
    }
  }
}

}  // namespace

// A name taken since the library was listed, in another spelling than the one the host
// makes (a TABLE file beside the DATA one a copy makes, another case where names do not
// keep theirs): a RENAME onto it is refused, a paste or a drop onto it is the replace
// question for the member that is there, as for a file of exactly the name; never a
// second file of one member, and never the member that was there skipped from then on.
TEST_F(Twins, ANameTakenSinceTheListingInAnotherSpellingIsTheMemberThere) {
  struct Case {
    const char* what;
    const char* came;  // the file a shell made in K after the listing
    std::vector<std::string> steps;
    const char* answer;  // to the question; null: refused without one
    Files after;         // K's files
    std::vector<std::string> listed;
    const char* said = "exists already.  Do you want to replace it?";
    bool keepsCase = false;  // K's
  };
  const std::vector<std::string> rename = {"select \"X\" in list#1", "command \"RENAME\"", "type \"Q\" in entry#1",
                                           "press \"OK\"", "answer ok"};
  const std::vector<std::string> renameKept = {"select \"x\" in list#1", "command \"RENAME\"",
                                               "type \"Q\" in entry#1", "press \"OK\"", "answer ok"};
  const std::vector<std::string> paste = {"submit \"EXPROOT LIB=SRC\"", "select \"Q\" in list#1",
                                          "command \"COPYSELS\"", "command \"PASTESELS DEST=K\""};
  const std::vector<std::string> drop = {"submit \"EXPROOT\"", "command \"EXPROOT DIR=@/files\"",
                                         "\"My Favorite Folders\": row drag \"q.zoldat\" in list#1 onto \"K\" in "
                                         "\"Libraries\": list#1"};
  const Case cases[] = {
      {"RENAME onto a TABLE file of the name", "q.zoltab", rename, nullptr,
       {{"q.zoltab", "theirs"}, {"x.zoldat", "x"}}, {"DATA X \"x\"", "TABLE Q \"theirs\""},
       "A member of the new name exists already"},
      {"RENAME onto a file of the name in capitals", "Q.zoldat", rename, nullptr,
       {{"Q.zoldat", "theirs"}, {"x.zoldat", "x"}}, {"DATA Q \"theirs\"", "DATA X \"x\""},
       "A member of the new name exists already"},
      {"RENAME onto a file of the name with its extension in capitals", "q.ZOLDAT", rename, nullptr,
       {{"q.ZOLDAT", "theirs"}, {"x.zoldat", "x"}}, {"DATA Q \"theirs\"", "DATA X \"x\""},
       "A member of the new name exists already"},
      {"RENAME onto a file of the name with its extension in capitals, where names keep their case", "Q.ZOLDAT",
       renameKept, nullptr, {{".library.json", kKeepsCase}, {"Q.ZOLDAT", "theirs"}, {"x.zoldat", "x"}},
       {"DATA Q \"theirs\"", "DATA x \"x\""}, "A member of the new name exists already", true},
      {"PASTESELS onto a TABLE file of the name, replaced", "q.zoltab", paste, "ok",
       {{"q.zoldat", "ours"}, {"x.zoldat", "x"}}, {"DATA Q \"ours\"", "DATA X \"x\""}},
      {"PASTESELS onto a file of the name in capitals, not replaced", "Q.zoldat", paste, "cancel",
       {{"Q.zoldat", "theirs"}, {"x.zoldat", "x"}}, {"DATA Q \"theirs\"", "DATA X \"x\""}},
      {"PASTESELS onto a file of the name in capitals, replaced", "Q.zoldat", paste, "ok",
       {{"Q.zoldat", "ours"}, {"x.zoldat", "x"}}, {"DATA Q \"ours\"", "DATA X \"x\""}},
      {"PASTESELS onto a file of the name with its extension in capitals, replaced", "q.ZOLDAT", paste, "ok",
       {{"q.ZOLDAT", "ours"}, {"x.zoldat", "x"}}, {"DATA Q \"ours\"", "DATA X \"x\""}},
      {"a host file dropped onto a file of the name with its extension in capitals", "q.ZOLDAT", drop, "ok",
       {{"q.ZOLDAT", "ours"}, {"x.zoldat", "x"}}, {"DATA Q \"ours\"", "DATA X \"x\""},
       "exists already. Do you want to go on?"},
      {"a host file dropped onto a TABLE file of the name", "q.zoltab", drop, "ok",
       {{"q.zoldat", "ours"}, {"x.zoldat", "x"}}, {"DATA Q \"ours\"", "DATA X \"x\""},
       "exists already. Do you want to go on?"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root() / ("spelling" + std::to_string(++round)), data = folder / "data";
    Write(data / "libraries/k/x.zoldat", "x");
    if (c.keepsCase) Write(data / "libraries/k/.library.json", kKeepsCase);
    Write(data / "libraries/src/q.zoldat", "ours");
    Write(folder / "files/q.zoldat", "ours");
    ZolhostSession session(data.string());
    std::string out = session.Steps({"submit \"EXPROOT LIB=K\""});
    Write(data / "libraries/k" / c.came, "theirs");
    std::vector<std::string> steps = zoltest::Placed(folder, c.steps);
    if (c.answer) steps.push_back(std::string("answer ") + c.answer);
    out = JoinedBoxes(session.Steps(steps));
    session.Feed({});
    EXPECT_EQ(session.Wait(), 0) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_EQ(Held(data / "libraries/k"), c.after);
    const zoltest::LaterSession later = Later(data, "K");
    EXPECT_EQ(later.members, c.listed);
    EXPECT_EQ(later.problems, std::vector<std::string>{});
  }
}

// A name goes on as the user chose it where the library keeps case, and a TABLE member is
// a data table wherever DATA members are offered: a catalog made, a member renamed to its
// own name in another case, a selector's Open and Save.
TEST_F(Twins, ANameIsActedOnAsChosenAndATableIsADataTable) {
  struct Case {
    const char* what;
    Files before;  // the library KC's files (its names keep their case)
    std::vector<std::string> steps;
    Files after;
    const char* said;
  };
  const Files kc = {{".library.json", kKeepsCase}, {"Class.zoldat", "class"}, {"stock.zoltab", "stock"}};
  auto plus = [](Files f, const std::string& name, const std::string& text) {
    f[name] = text;
    return f;
  };
  auto minus = [](Files f, const std::string& name) {
    f.erase(name);
    return f;
  };
  // The member selector offering data tables, in Open (1) or Save (2) mode.
  auto selector = [](int mode) {
    return "call 4 record:MemberSelectorRequest{count=1 mode=" + std::to_string(mode) +
           " libraries=[\"KC\"] memberTypes=[\"DATA\"] names=out types=out}";
  };
  const Case cases[] = {
      {"New Catalog",
       kc,
       {"submit \"EXPROOT LIB=KC\"", "command \"NEWCAT\"", "type \"Plans\"", "press \"OK\"", "close"},
       plus(kc, "Plans.zolcatdb", "entries:"), "[library] catalog KC.Plans created"},
      {"RENAME to its own name in capitals",
       kc,
       {"submit \"EXPROOT LIB=KC\"", "select \"Class\" in list#1", "command \"RENAME\"",
        "type \"CLASS\" in entry#1", "press \"OK\"", "close"},
       plus(minus(kc, "Class.zoldat"), "CLASS.zoldat", "class"), "[library] DATA KC.Class renamed to CLASS"},
      {"the selector's data tables in Open mode", kc, {selector(1), "type \"kc.stock\" in entry#1", "press \"Open\""},
       kc, "names: \"KC.stock\""},
      {"the selector's data tables in Save mode", kc,
       {selector(2), "type \"stock\" in entry#1", "press \"Save\"", "answer no", "press \"Cancel\""}, kc,
       "Do you want to replace Kc.stock?"},
      {"the selector's Save question names the member as it is",
       plus(kc, "CLASS.zoldat", "capitals"),
       {selector(2), "type \"CLASS\" in entry#1", "press \"Save\"", "answer no", "press \"Cancel\""},
       plus(kc, "CLASS.zoldat", "capitals"), "Do you want to replace Kc.CLASS?"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = root() / ("chosen" + std::to_string(++round));
    for (const auto& [name, text] : c.before) Write(data / "libraries/kc" / name, text);
    ZolhostSession session(data.string());
    const std::string out = JoinedBoxes(session.Steps(c.steps));
    EXPECT_EQ(session.Wait(), 0) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(Held(data / "libraries/kc"), c.after);
  }
}
