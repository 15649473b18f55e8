// Sessions of zolhost over one data folder, as processes: two that change the registry
// and one catalog in turn and at once lose none of each other's changes, one killed in
// the middle of its changes leaves a store that opens with each change whole or absent,
// and what a killed copy left half written goes at the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "tests/support/catalog_files.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 40;  // of each program, so that a half-written log would show

// The steps of session `who`'s change number `n`: a library definition in the registry
// and a run of a program whose log and output replace two entries of SALES.Q1.
std::string RegistryStep(char who, int n) {
  const std::string libref = std::string(1, who) + std::to_string(n);
  return "call 70 \"" + libref + "\" " + std::to_string(libref.size()) + " \"V9\" 2 \"/data/" + libref + "\" " +
         std::to_string(6 + libref.size()) + " \"\" 0 0";
}
std::string CatalogStep(char who, int n) {
  return "call 31 null \"SALES   \" name:Q1 name:" + std::string(1, who) + std::to_string(n);
}

// One zolhost reading its steps from a pipe; given a stop (tests/support/stop_at.cpp), it
// stops itself just before that file call.
class Session {
 public:
  explicit Session(const std::string& data, const std::vector<std::string>& script = {}, const std::string& stop = {})
      : run_({ZOLHOST, "--module", ZOLMODULE, "--data", data}, true,
             zoltest::StopEnvironment(ZOL_STOP_AT, stop)) {
    EXPECT_EQ(run_.error(), "");
    for (const std::string& line : script) run_.WriteLine(line);
  }
  // Runs one call and answers its result line, once the session has printed it.
  std::string Call(const std::string& line) {
    run_.WriteLine(line);
    return Result();
  }
  void Send(const std::string& line) { run_.WriteLine(line); }
  // The next call's result line.
  std::string Result() {
    std::string got;
    while (run_.ReadLine(&got))
      if (got.rfind("call ", 0) == 0) return got;
    return "<ended>";
  }
  int Wait() { return run_.Wait(); }
  void Kill() { run_.Kill(); }
  bool WaitStopped() { return run_.WaitStopped(); }
  void Resume() { run_.Resume(); }

 private:
  zoltest::ProgramSession run_;
};

class TwoSessions : public ::testing::Test {
 protected:
  // SALES.Q1 holds a program for each change of each session.
  void SetUp() override {
    fs::create_directories(folder_.Path() + "/libraries/sales");
    nlohmann::json entries = nlohmann::json::array();
    for (char who : {'A', 'B'})
      for (int n = 0; n < 30; ++n) {
        std::vector<std::string> lines;
        for (int i = 0; i < kLines; ++i) lines.push_back("echo " + std::string(1, who) + std::to_string(n));
        entries.push_back({{"name", std::string(1, who) + std::to_string(n)}, {"type", "SOURCE"}, {"lines", lines}});
      }
    zoltest::WriteCatalogSeed(folder_.Path() + "/libraries/sales/q1.zolcat", nlohmann::json{{"entries", entries}}.dump());
  }

  // What the store holds of change `n` of session `who`: 2 whole, 0 absent, 1 neither.
  struct Held {
    int registry = 0, catalog = 0;
  };
  Held Check(sim::Sim& host, char who, int n) {
    const std::string name = std::string(1, who) + std::to_string(n);
    Held held;
    sim::RegistryTree tree;
    if (host.area<sim::Registry>().Snapshot({sim::RegistryView::Merged, {"CORE", "LIBRARIES", name}}, false, &tree) ==
        0) {
      held.registry = 1;
      for (const auto& v : tree.values)
        if (v.name == "PATH") held.registry = v.data == "/data/" + name ? 2 : 1;
    }
    sim::Libraries& libraries = host.area<sim::Libraries>();
    auto entries = libraries.Entries(*libraries.FindMember(*libraries.Find("SALES"), "CATALOG", "Q1"));
    for (const auto& e : entries.value())
      if (e.name == name && e.type == "LOG") held.catalog = e.lines.size() == kLines ? 2 : 1;
    return held;
  }

  zoltest::TempFolder folder_;
};

TEST_F(TwoSessions, EveryChangeThatAnsweredOkIsKeptWhateverTheInterleaving) {
  // Which session takes each step; "|" ends the first session before the second starts.
  const char* orders[] = {"AAAA|BBBB", "ABABABAB", "AABBAABB", "ABBAABBA", "BBBBAAAA"};
  int round = 0;
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    const std::string data = folder_.Path() + "/round" + std::to_string(++round);
    fs::create_directories(data);
    fs::copy(folder_.Path() + "/libraries", data + "/libraries", fs::copy_options::recursive);
    std::unique_ptr<Session> sessions[2];
    int next[2] = {0, 0};
    std::vector<std::pair<char, int>> done;
    for (const char* p = order; *p; ++p) {
      if (*p == '|') {
        EXPECT_EQ(sessions[0]->Wait(), 0);
        sessions[0].reset();
        continue;
      }
      const int who = *p - 'A';
      if (!sessions[who]) sessions[who] = std::make_unique<Session>(data);
      const int n = next[who]++;
      EXPECT_NE(sessions[who]->Call(RegistryStep(*p, n)).find("StatusOk"), std::string::npos);
      EXPECT_NE(sessions[who]->Call(CatalogStep(*p, n)).find("StatusOk"), std::string::npos);
      done.emplace_back(*p, n);
    }
    for (auto& s : sessions) {
      if (s) {
        EXPECT_EQ(s->Wait(), 0);
      }
    }
    sim::Sim host(sim::SimOptions{data});
    ASSERT_TRUE(host.DataProblems().empty());
    for (const auto& [who, n] : done) {
      Held held = Check(host, who, n);
      EXPECT_EQ(held.registry, 2) << who << n;
      EXPECT_EQ(held.catalog, 2) << who << n;
    }
  }
}

TEST_F(TwoSessions, TwoSessionsRunningAtOnceKeepAllTheirChanges) {
  std::vector<std::string> scripts[2];
  for (int who = 0; who < 2; ++who)
    for (int n = 0; n < 30; ++n) {
      scripts[who].push_back(RegistryStep(static_cast<char>('A' + who), n));
      scripts[who].push_back(CatalogStep(static_cast<char>('A' + who), n));
    }
  {
    Session a(folder_.Path(), scripts[0]), b(folder_.Path(), scripts[1]);
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
  }
  sim::Sim host(sim::SimOptions{folder_.Path()});
  ASSERT_TRUE(host.DataProblems().empty());
  for (char who : {'A', 'B'})
    for (int n = 0; n < 30; ++n) {
      Held held = Check(host, who, n);
      EXPECT_EQ(held.registry, 2) << who << n;
      EXPECT_EQ(held.catalog, 2) << who << n;
    }
}

TEST_F(TwoSessions, AKilledSessionLeavesEachChangeWholeOrAbsentAndNoTemporary) {
  std::vector<std::string> script;
  for (int n = 0; n < 30; ++n) {
    script.push_back(RegistryStep('A', n));
    script.push_back(CatalogStep('A', n));
  }
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause(0, 60000);  // microseconds
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    {
      Session killed(folder_.Path(), script);
      std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
      killed.Kill();
    }
    {
      sim::Sim host(sim::SimOptions{folder_.Path()});
      ASSERT_TRUE(host.DataProblems().empty());
      for (int n = 0; n < 30; ++n) {
        Held held = Check(host, 'A', n);
        EXPECT_NE(held.catalog, 1) << n;
        EXPECT_NE(held.registry == 1 && held.catalog == 2, true) << n;
      }
    }
    // Once a session has opened and closed the store again, nothing but it is left.
    for (const auto& e : fs::recursive_directory_iterator(folder_.Path())) {
      const std::string name = e.path().filename().string();
      if (e.is_directory()) continue;
      EXPECT_TRUE(name == "registry.zoldb" || name == "q1.zolcat" || name == "q1.zolcatdb") << name;
    }
  }
}

// A copy onto a member writes it under a temporary name first.  One killed before the
// temporary takes the member's name leaves it and the old member whole, and the next
// session that uses the library removes it; a live session's copy keeps its own while
// another session uses the library, and completes.
TEST_F(TwoSessions, AKilledCopysTemporaryGoesAtTheNextUseALiveCopysStaysAndCompletes) {
  const fs::path sales = folder_.Path() + "/libraries/sales", big = folder_.Path() + "/libraries/big";
  fs::create_directories(big);
  auto makeCatalog = [](const fs::path& file, const std::string& entry, size_t count, const std::string& line) {
    sim::EntryLines lines;
    for (size_t i = 0; i < count; ++i) lines.push_back(line);
    std::string problem;
    auto store = sim::CatalogStore::Open(file, true, 5000, &problem);
    ASSERT_TRUE(store && store->SeedEmpty(&problem)) << problem;
    ASSERT_EQ(store->Write(entry, "SOURCE", lines, std::nullopt), 0);
  };
  makeCatalog(big / "big.zolcatdb", "E", 64, std::string(1 << 10, 'x'));
  for (const char* kind : {"killed", "resumed"})
    makeCatalog(sales / (kind + std::string(".zolcatdb")), "OLD", 1, "old");
  const std::vector<std::string> usesSales = {"catalog SALES.Q1"};
  EXPECT_EQ(Session(folder_.Path(), usesSales).Wait(), 0);  // the stores made from their seeds
  auto temporaries = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(sales))
      if (sim::IsWriterTemporary(e.path().filename().string())) out.push_back(e.path().filename().string());
    return out;
  };
  for (const std::string copy : {"killed", "resumed"}) {
    SCOPED_TRACE(copy);
    const bool killed = copy == "killed";
    // Stopped with the copy whole under its temporary name, just before it takes the member's.
    Session copying(folder_.Path(), {}, "renameat " + copy + ".zolcatdb");
    copying.Send("call 59 null name8:BIG name:BIG name8:SALES name:" + copy + " &1");
    copying.Send("answer yes");  // to the question whether to replace it
    ASSERT_TRUE(copying.WaitStopped());
    const std::vector<std::string> made = temporaries();
    ASSERT_EQ(made.size(), 1u);
    // Another session uses the library while the copy is half done.
    EXPECT_EQ(Session(folder_.Path(), usesSales).Wait(), 0);
    EXPECT_EQ(temporaries(), made);
    if (killed) {
      copying.Kill();
      EXPECT_EQ(temporaries(), made);
      EXPECT_EQ(Session(folder_.Path()).Wait(), 0);
      EXPECT_EQ(temporaries(), made);
      EXPECT_EQ(Session(folder_.Path(), usesSales).Wait(), 0);
    } else {
      copying.Resume();
      EXPECT_NE(copying.Result().find("StatusOk"), std::string::npos);
      EXPECT_EQ(copying.Wait(), 0);
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    sim::Sim host(sim::SimOptions{folder_.Path()});
    EXPECT_TRUE(host.DataProblems().empty());
    sim::Libraries& libraries = host.area<sim::Libraries>();
    sim::Member* member = libraries.FindMember(*libraries.Find("SALES"), "CATALOG", copy);
    ASSERT_NE(member, nullptr);
    sim::EntryContent content;
    if (killed) {
      ASSERT_EQ(libraries.Catalog(*member)->Read("OLD", "SOURCE", &content), 0);
      EXPECT_EQ(content.lines.ToVector(), std::vector<std::string>{"old"});
    } else {
      ASSERT_EQ(libraries.Catalog(*member)->Read("E", "SOURCE", &content), 0);
      EXPECT_EQ(content.lines.size(), 64u);
    }
  }
}

}  // namespace
