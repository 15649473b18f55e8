// Two sessions of zolhost on one data folder (its registry in registry.zoldb), and the test
// beside them as a third: the type editor, the Explorer Options pages and the kept-keys
// stage.  One session shows a type or a page, the other changes it, then the first acts:
// the act is refused and told, or acts on exactly what it showed, and the other's change
// is there afterwards.  A save cut off by a kill at any commit is found by the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/registry.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/type_icons.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"

namespace {

namespace fs = std::filesystem;
using zoltest::JoinedBoxes;
using zoltest::ZolhostSession;
using Lines = std::vector<std::string>;

const Lines kOpenTxt = {"submit \"EXPROOT\"", "command \"EXPOPTIONS\"", "select 3 in choice#1",
                        "select \"TXT\" in list#1", "press \"Modify...\""};
// Steps in the type editor: icon 102 chosen; an action added; the action View removed.
const Lines kChooseIcon = {"press \"Icon...\"", "\"Select an Icon\": select 1 in choice#1",
                           "\"Select an Icon\": activate 2 in list#1"};
const Lines kAddPrint = {"press \"Add...\"", "type \"&Print\" in entry#1", "type \"HARDCOPY FILE='%s'\" in entry#2",
                         "press \"OK\""};
const Lines kRemoveView = {"select 2 in list#1", "press \"Remove\"", "answer ok"};
// The editor's OK once it stored, and the windows closed; and once refused (the box
// answered, the editor and the options window cancelled).
const Lines kStored = {"press \"OK\"", "press \"Close\"", "close"};
const Lines kRefused = {"press \"OK\"", "answer ok", "press \"Cancel\"", "press \"Cancel\"", "close"};

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// What the registry holds of TXT and the Explorer's initial nodes, read by a session of
// the test's own once the others have ended.
struct Held {
  Lines menu;  // TXT's menu as the Explorer reads it: the merged values with data
  int32_t icon = 0;
  Lines init;  // CORE\EXPLORER\INIT's nodes, "name=data"
  bool staged = false;
};

Held Read(const fs::path& data) {
  sim::Sim host(sim::SimOptions{data.string()});
  sim::Registry& registry = host.area<sim::Registry>();
  Held held;
  sim::RegistryTree tree;
  if (registry.Snapshot({sim::RegistryView::Merged, {"CORE", "EXPLORER", "MENUS", "FILES", "TXT"}}, false, &tree) == 0)
    for (const sim::RegistryValueData& v : tree.values)
      if (!v.data.empty()) held.menu.push_back(v.name + "=" + v.data);
  held.icon = sim::LookupTypeIcon(registry, sim::TypeIconKind::Files, "TXT     ");
  sim::RegistryTree init;
  if (registry.Snapshot({sim::RegistryView::Merged, {"CORE", "EXPLORER", "INIT"}}, true, &init) == 0)
    for (size_t n = 1; n <= init.subkeys.size(); ++n)
      for (const sim::RegistryTree& key : init.subkeys)
        if (key.name == std::to_string(n) && !key.values.empty())
          held.init.push_back(key.values[0].name + "=" + key.values[0].data);
  sim::RegistryTree stage;
  held.staged = registry.Snapshot({sim::RegistryView::User, {"ZOLZU2.KEPT"}}, false, &stage) == 0;
  return held;
}

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Runs `save` in a session stopped after the registry's commit `commit` and kills it
// there; false when the save ended before that commit, whole.
bool SaveKilledAfterCommit(const fs::path& data, const Lines& save, int commit) {
  ZolhostSession session(data.string(), "after fdatasync registry.zoldb-wal " + std::to_string(commit));
  session.Feed(save);
  if (!session.WaitStopped()) {
    EXPECT_EQ(session.Wait(), 0);
    return false;
  }
  session.Kill();
  return true;
}

class RegistrySessions : public ::testing::Test {
 protected:
  fs::path Data(const std::string& name) {
    const fs::path data = fs::path(folder_.Path()) / name;
    fs::create_directories(data);
    return data;
  }
  zoltest::TempFolder folder_;
};

TEST_F(RegistrySessions, WhatTheOtherSessionChangedMeanwhileIsKept) {
  struct Case {
    const char* what;
    Lines shows;  // the first session, up to where it waits
    Lines theirs;  // the other session, whole; or none, and `shell` writes the store
    Lines acts;   // the first session again
    const char* told;  // the refusal it shows, or none
    std::function<void(const Held&)> check;
    std::function<void(sim::Registry&)> shell = nullptr;
  } cases[] = {
      {"the type editor: an action saved meanwhile", kOpenTxt, Join({kOpenTxt, kAddPrint, kStored}),
       Join({kRemoveView, kRefused}), "This type was changed in another session after this window read it",
       [](const Held& h) {
         EXPECT_TRUE(Has(h.menu, "2;&View=JOTTER FILE='%s' VIEWONLY"));
         EXPECT_TRUE(Has(h.menu, "3;&Print=HARDCOPY FILE='%s'"));
       }},
      {"the type editor: an action a program wrote into the store meanwhile", kOpenTxt, {},
       Join({kRemoveView, kRefused}), "This type was changed in another session after this window read it",
       [](const Held& h) { EXPECT_TRUE(Has(h.menu, "3;&Shell=SHELL '%s'")); },
       [](sim::Registry& registry) {
         const sim::RegistryKeyPath txt{sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", "TXT"}};
         ASSERT_EQ(registry.CreatePath(txt, nullptr), 0);
         ASSERT_EQ(registry.SetValueAt(txt, "3;&Shell", RegistryString, "SHELL '%s'"), 0);
       }},
      {"the type editor: an icon set meanwhile and left alone here", kOpenTxt,
       Join({kOpenTxt, kChooseIcon, kStored}), Join({kAddPrint, kStored}), nullptr,
       [](const Held& h) {
         EXPECT_EQ(h.icon, 102);
         EXPECT_TRUE(Has(h.menu, "3;&Print=HARDCOPY FILE='%s'"));
       }},
      {"the options' file types: an icon changed after the list showed it",
       {"submit \"EXPROOT\"", "command \"EXPOPTIONS\"", "select 3 in choice#1", "select \"TXT\" in list#1"},
       Join({kOpenTxt, kChooseIcon, kStored}), {"press \"Remove\"", "answer ok", "answer ok", "press \"Cancel\"", "close"},
       "The type's icon was changed in another session", [](const Held& h) { EXPECT_EQ(h.icon, 102); }},
      {"the options' initial nodes: another node switched meanwhile",
       {"submit \"EXPROOT\"", "command \"EXPOPTIONS\"", "select 4 in choice#1"},
       {"submit \"EXPROOT\"", "command \"EXPOPTIONS\"", "select 4 in choice#1", "select \"Libraries\" in list#1",
        "press \"Remove\"", "press \"Close\"", "close"},
       {"select \"Favorite Folders\" in list#1", "press \"Add...\"", "press \"Close\"", "close"}, nullptr,
       [](const Held& h) {
         EXPECT_EQ(h.init, (Lines{"Filerefs=On", "Files=On", "Libraries=Off", "Extensions=Off", "Results=Off",
                                  "SOLUTIONS=Off"}));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = Data("case" + std::to_string(++n));
    ZolhostSession first(data.string());
    first.Steps(c.shows);
    if (c.shell) {
      sim::Sim program(sim::SimOptions{data.string()});
      c.shell(program.area<sim::Registry>());
    } else {
      ZolhostSession other(data.string());
      const std::string theirs = other.Steps(c.theirs);
      EXPECT_EQ(theirs.find("ERROR"), std::string::npos) << theirs;
      EXPECT_EQ(other.Wait(), 0);
    }
    const std::string out = JoinedBoxes(first.Steps(c.acts));
    EXPECT_EQ(first.Wait(), 0);
    if (c.told != nullptr) {
      EXPECT_NE(out.find(c.told), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("[box]"), std::string::npos) << out;
    }
    const Held held = Read(data);
    EXPECT_FALSE(held.staged);
    c.check(held);
  }
}

// A stage is told apart by whether a session that runs holds it.  A save stopped after its
// stage was made holds it: another session's save waits, then is refused as busy, and
// neither the stage nor the keys change.  Once that session is killed, the stage is one a
// cut-off save left: the next save names it and stores nothing.
TEST_F(RegistrySessions, AStageOfASaveStillRunningIsToldApartFromOneAKillLeft) {
  const Lines save = Join({kOpenTxt, kRemoveView, kStored});
  const Lines another = Join({kOpenTxt, kAddPrint, kRefused});
  for (int commit = 1; commit < 30; ++commit) {
    const fs::path data = Data("stage" + std::to_string(commit));
    ZolhostSession first(data.string(), "after fdatasync registry.zoldb-wal " + std::to_string(commit));
    first.Feed(save);
    ASSERT_TRUE(first.WaitStopped()) << "the save ended before its stage was seen";
    // Stopped after this commit, the session has published the ones before it.
    const Held during = Read(data);
    if (!during.staged) {
      first.Kill();
      continue;
    }
    for (const bool running : {true, false}) {
      SCOPED_TRACE(running ? "held by the stopped session" : "left by its kill");
      if (!running) first.Kill();
      ZolhostSession next(data.string());
      const std::string out = JoinedBoxes(next.Steps(another));
      EXPECT_EQ(next.Wait(), 0);
      EXPECT_EQ(out.find("Another session is changing the registry") != std::string::npos, running) << out;
      EXPECT_EQ(out.find("A save was cut off before it ended") != std::string::npos, !running) << out;
      const Held after = Read(data);
      EXPECT_TRUE(after.staged);
      EXPECT_EQ(after.menu, during.menu);
    }
    return;
  }
  FAIL() << "no commit of the save showed its stage";
}

// A first change of a type the user has no key of (View removed from TXT), killed after
// each commit of its save in turn: TXT's menu and icon are as before or as after, or the
// stage is there and the next save names it and stores nothing.  Never a menu between
// that nothing reports.
TEST_F(RegistrySessions, AFirstSaveOfATypeKilledAtAnyCommitIsWholeOrFoundByTheNextSave) {
  const Lines save = Join({kOpenTxt, kRemoveView, kChooseIcon, kStored});
  const fs::path clean = Data("clean");
  const Held before = Read(clean);
  {
    ZolhostSession session(clean.string());
    session.Feed(save);
    ASSERT_EQ(session.Wait(), 0);
  }
  const Held after = Read(clean);
  ASSERT_NE(after.menu, before.menu);
  ASSERT_NE(after.icon, before.icon);
  bool ended = false;
  int staged = 0;
  for (int commit = 1; !ended && commit < 100; ++commit) {
    SCOPED_TRACE("killed after commit " + std::to_string(commit));
    const fs::path data = Data("commit" + std::to_string(commit));
    ended = !SaveKilledAfterCommit(data, save, commit);
    const Held held = Read(data);
    if (!held.staged) {
      EXPECT_TRUE(held.menu == before.menu || held.menu == after.menu) << ::testing::PrintToString(held.menu);
      EXPECT_TRUE((held.menu == before.menu) == (held.icon == before.icon));
      continue;
    }
    ++staged;
    ZolhostSession next(data.string());
    const std::string out = JoinedBoxes(next.Steps(Join({kOpenTxt, kAddPrint, kRefused})));
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_NE(out.find("A save was cut off before it ended"), std::string::npos) << out;
    const Held later = Read(data);
    EXPECT_EQ(later.menu, held.menu);
    EXPECT_EQ(later.icon, held.icon);
  }
  EXPECT_TRUE(ended);
  EXPECT_GT(staged, 0);
}

// A save of a type the user has keys of, killed after each commit of its save in turn:
// each slot of the stage it left names its key, and has no copy below only when that key
// did not exist, as the box that names the stage tells the user; a slot read as "it did
// not exist" would have the user delete a key that was never changed.
TEST_F(RegistrySessions, AStageLeftByAKillTellsOfEachKeyWhetherItExisted) {
  const Lines first = Join({kOpenTxt, kRemoveView, kChooseIcon, kStored});
  const Lines save = Join({kOpenTxt, kAddPrint, kStored});
  bool ended = false;
  int slots = 0;
  for (int commit = 1; !ended && commit < 100; ++commit) {
    SCOPED_TRACE("killed after commit " + std::to_string(commit));
    const fs::path data = Data("second" + std::to_string(commit));
    {
      ZolhostSession session(data.string());
      session.Feed(first);
      ASSERT_EQ(session.Wait(), 0);
    }
    ended = !SaveKilledAfterCommit(data, save, commit);
    sim::Sim host(sim::SimOptions{data.string()});
    sim::Registry& registry = host.area<sim::Registry>();
    sim::RegistryTree stage;
    if (registry.Snapshot({sim::RegistryView::User, {"ZOLZU2.KEPT"}}, true, &stage) != 0) continue;
    for (const sim::RegistryTree& slot : stage.subkeys)
      for (const sim::RegistryValueData& v : slot.values) {
        if (v.name != "Key") continue;
        ++slots;
        // The first save made the key this one changes: it existed.
        EXPECT_FALSE(slot.subkeys.empty()) << "slot " << slot.name << " names " << v.data << " with no copy";
      }
  }
  EXPECT_TRUE(ended);
  EXPECT_GT(slots, 0);
}

}  // namespace
