// Host folders alike but for blanks at an end of their names ("keep" beside "keep ", "lead"
// beside " lead"): a host path is every byte.  Through each route a user has to a folder
// (its row opened, its node, FIND, its favourite opened, DELETE, RENAME, a drag and a paste
// into its twin), the act aimed at one folder acts on that one; its twin is byte-identical
// on disk, and its favourite is the same in a later session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"

namespace {

namespace fs = std::filesystem;

using Session = zoltest::ZolhostSession;
using zoltest::TreeOf;

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The number of the row (in the first list a `show` drew) whose cells hold `cell`.
int RowShowing(const std::string& shown, const std::string& cell) {
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": \"");
    if (colon == std::string::npos || line.find("\"" + cell + "\"") == std::string::npos) continue;
    return std::stoi(line.substr(0, colon));
  }
  return 0;
}

// The favourites Aim and Twin as the Favorite Folders list of a new session shows them,
// one "Name" "Path" row a line.
std::string FavoritesOf(const fs::path& data) {
  Session later(data.string());
  const std::string shown =
      later.Steps({"submit \"EXPLORER\"", "node select \"Explorer\" \"Favorite Folders\" in tree#1", "show", "close"});
  EXPECT_EQ(later.Wait(), 0);
  std::string rows;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\"Aim\"") != std::string::npos || line.find("\"Twin\"") != std::string::npos)
      rows += line.substr(line.find('"')) + "\n";
  return rows;
}

TEST(HostFolderTwins, TheActAimedAtOneFolderLeavesItsTwinAsItWas) {
  const struct Pair {
    const char *aimed, *twin;
  } pairs[] = {{"keep", "keep "}, {"keep ", "keep"}, {" lead", "lead"}, {"lead", " lead"}};
  enum class After { Emptied, Removed, Renamed, CopiedIntoTwin, Unchanged };
  // @ stands for the aimed folder's row, node or name as the route needs it; each route
  // starts in an Explorer on fs whose top node is "fs".
  const struct Route {
    const char* name;
    std::vector<std::string> steps;
    After after;
  } routes[] = {
      {"its row opened", {"activate @row in list#1", "select 1 in list#1", "command \"DELETE\"", "answer ok"},
       After::Emptied},
      {"its node", {"node select \"fs\" #@node in tree#1", "select 1 in list#1", "command \"DELETE\"", "answer ok"},
       After::Emptied},
      {"FIND", {"command \"FIND '@name'\"", "select 1 in list#1", "command \"DELETE\"", "answer ok"},
       After::Emptied},
      {"its favourite opened",
       {"close", "submit \"EXPLORER\"", "node select \"Explorer\" \"Favorite Folders\" in tree#1",
        "activate \"Aim\" in list#1", "select 1 in list#1", "command \"DELETE\"", "answer ok"},
       After::Emptied},
      // The twin's node stays in the tree, and is the one left.
      {"DELETE",
       {"select @row in list#1", "command \"DELETE\"", "answer ok", "answer yes", "node select \"fs\" #1 in tree#1",
        "show"},
       After::Removed},
      {"RENAME", {"select @row in list#1", "command \"RENAME\"", "type \"renamed\" in entry#1", "press \"OK\""},
       After::Renamed},
      // The tree's label drops the name's outer blanks: left as it shows, it renames nothing.
      {"its node's label kept", {"node rename \"fs\" #@node to \"@label\" in tree#1"}, After::Unchanged},
      {"a drag onto its twin", {"node drag \"fs\" #@node onto \"fs\" #@twinnode in tree#1"}, After::CopiedIntoTwin},
      {"a paste into its twin",
       {"select @row in list#1", "command \"COPYSELS\"", "command \"PASTESELS DIRDEST='@twinpath'\""},
       After::CopiedIntoTwin},
  };
  zoltest::TempFolder dir;
  int round = 0;
  for (const Pair& pair : pairs)
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(route.name) + ": \"" + pair.aimed + "\" beside \"" + pair.twin + "\"");
      const fs::path root = dir / ("case" + std::to_string(++round)), folders = root / "fs";
      const fs::path aimed = folders / pair.aimed, twin = folders / pair.twin, data = root / "data";
      for (const fs::path& f : {aimed, twin, data}) fs::create_directories(f);
      std::ofstream(aimed / "aimed.txt") << "aimed";
      std::ofstream(twin / "twin.txt") << "twin";
      const std::string aimedHeld = TreeOf(aimed), twinHeld = TreeOf(twin);
      {
        Session session(data.string());
        const std::string shown = session.Steps(
            {"submit \"EXPROOT DIR=" + folders.string() + " NODE=fs\"", "command \"NEWFAVOR\"", "type \"Aim\" in entry#1",
             "type \"" + aimed.string() + "\" in entry#2", "press \"OK\"", "command \"NEWFAVOR\"",
             "type \"Twin\" in entry#1", "type \"" + twin.string() + "\" in entry#2", "press \"OK\"",
             "command \"EXPOPTIONS\"", "select 4 in choice#1", "select \"Favorite Folders\" in list#1",
             "press \"Add...\"", "press \"Close\"", "show"});
        // The tree lists the folders in byte order, and the two labels alike keep it.
        const bool aimedFirst = std::string(pair.aimed) < pair.twin;
        std::vector<std::string> steps = route.steps;
        for (std::string& step : steps) {
          for (const auto& [mark, text] :
               std::vector<std::pair<std::string, std::string>>{
                   {"@row", std::to_string(RowShowing(shown, aimed.string()))},
                   {"@twinnode", aimedFirst ? "2" : "1"},
                   {"@node", aimedFirst ? "1" : "2"},
                   {"@twinpath", twin.string()},
                   {"@name", pair.aimed},
                   {"@label", Trimmed(pair.aimed)}})
            for (size_t at; (at = step.find(mark)) != std::string::npos;) step.replace(at, mark.size(), text);
        }
        steps.push_back("close");
        const std::string out = zoltest::JoinedBoxes(session.Steps(steps));
        EXPECT_EQ(out.find("onto itself"), std::string::npos) << out;
        if (route.after == After::Removed) {
          EXPECT_NE(out.find("title \"Contents of '" + twin.string() + "'\""), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        EXPECT_EQ(session.Wait(), 0) << out;
      }
      const fs::path renamed = folders / "renamed";
      std::string aimedNow = aimedHeld, twinNow = twinHeld, aimedFavorite = aimed.string();
      switch (route.after) {
        case After::Emptied: aimedNow = ""; break;
        case After::Removed: aimedNow = "<none>", aimedFavorite.clear(); break;
        case After::Renamed: aimedNow = "<none>", aimedFavorite = renamed.string(); break;
        case After::Unchanged: break;
        case After::CopiedIntoTwin:
          twinNow = std::string(pair.aimed) + "/ " + pair.aimed + "/aimed.txt=aimed " + twinHeld;
          break;
      }
      EXPECT_EQ(TreeOf(aimed), aimedNow);
      EXPECT_EQ(TreeOf(twin), twinNow);
      EXPECT_EQ(TreeOf(renamed), route.after == After::Renamed ? aimedHeld : "<none>");
      const std::string favorites = FavoritesOf(data);
      EXPECT_EQ(favorites, (aimedFavorite.empty() ? "" : "\"Aim\" \"" + aimedFavorite + "\"\n") + "\"Twin\" \"" +
                               twin.string() + "\"\n");
    }
}

}  // namespace
