#include <cstring>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/entries.h"
#include "simhost/library/libraries.h"
#include "simhost/submit/submit.h"
#include "tests/support/catalog_files.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;
using zoltest::Counted;
using Lines = std::vector<std::string>;

class SourceRunnerTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(data_.Path() + "/libraries/sales");
    options_.dataDir = data_.Path();
    HostTest::SetUp();
  }

  // The catalog SALES.Q1 with these entries of REPORT: type and lines, each described as
  // "<type> by hand" when `described`.
  void Catalog(const std::vector<std::pair<std::string, Lines>>& entries, bool described = false) {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& [type, lines] : entries) {
      all.push_back({{"name", "report"}, {"type", type}, {"lines", lines}});
      if (described) all.back()["description"] = type + " by hand";
    }
    zoltest::WriteCatalogSeed(data_.Path() + "/libraries/sales/q1.zolcat", nlohmann::json{{"entries", all}}.dump());
    // The host reads its libraries when it starts.
    TearDown();
    HostTest::SetUp();
  }

  Status Run(HostFrame* window = nullptr, const std::string& entry = "report") {
    const CountedName catalog = Counted("q1"), name = Counted(entry);
    return CallRoutine<routine::RunSourceEntry>(window, "SALES   ", &catalog, &name);
  }

  // An entry of REPORT as the catalog holds it; none when it is missing.
  std::optional<sim::CatalogEntry> Stored(const std::string& type) {
    auto& libraries = host().area<sim::Libraries>();
    sim::Library* library = libraries.Find("SALES");
    sim::Member* member = library ? libraries.FindMember(*library, "CATALOG", "Q1") : nullptr;
    auto entries = member ? libraries.Entries(*member) : std::nullopt;
    if (entries)
      for (const auto& e : *entries)
        if (e.name == "REPORT" && e.type == type) return e;
    return std::nullopt;
  }
  std::optional<Lines> Entry(const std::string& type) {
    auto e = Stored(type);
    return e ? std::optional<Lines>(e->lines) : std::nullopt;
  }

  // What the last run read, line by line.
  Lines Read() {
    auto& all = host().area<sim::Submissions>().all();
    return all.empty() ? Lines{} : all.back()->lines;
  }

  zoltest::TempFolder data_;
};

const Lines kOldLog = {"1 old"}, kOldOutput = {"old output"};

TEST_F(SourceRunnerTest, ARunReplacesTheLogAndTheOutput) {
  Catalog({{"SOURCE", {"circle r=1;   ", "  echo hello world", "end;"}}, {"LOG", kOldLog}, {"OUTPUT", kOldOutput}});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read(), (Lines{"circle r=1;", "  echo hello world", "end;"}));
  EXPECT_EQ(Entry("LOG"), (Lines{"1 circle r=1;", "2   echo hello world", "3 end;"}));
  EXPECT_EQ(Entry("OUTPUT"), (Lines{"hello world"}));
  EXPECT_EQ(Entry("SOURCE")->size(), 3u);
  EXPECT_TRUE(host().TranscriptHas("submit", "result of 3 lines forwarded"));
}

// The captures a run writes are new entries: nothing of the earlier ones' descriptions
// stays, whether there was an earlier one or not.
TEST_F(SourceRunnerTest, ARunsCapturesAreDescribedAsNewEntries) {
  Catalog({{"SOURCE", {"echo fresh"}}});
  EXPECT_EQ(Run(), 0);
  ASSERT_TRUE(Stored("LOG"));
  const std::string fresh = Stored("LOG")->description;
  Catalog({{"SOURCE", {"echo again"}}, {"LOG", kOldLog}, {"OUTPUT", kOldOutput}}, true);
  EXPECT_EQ(Run(), 0);
  ASSERT_TRUE(Stored("LOG") && Stored("OUTPUT"));
  EXPECT_EQ(Stored("LOG")->description, fresh);
  EXPECT_EQ(Stored("OUTPUT")->description, fresh);
  EXPECT_EQ(Stored("SOURCE")->description, "SOURCE by hand");
  EXPECT_EQ(Entry("OUTPUT"), Lines{"again"});
}

// The caller's window waits out the run blocked, and is redrawn once the run is over.
TEST_F(SourceRunnerTest, TheCallersWindowIsBlockedAndUpdatedAfterTheRun) {
  Catalog({{"SOURCE", {"echo x"}}});
  zoltest::TestFrame window;
  int64_t blockedDuringRun = -1;
  host().EchoTranscript([&](const sim::TranscriptLine& l) {
    if (l.kind == "submit" && l.text.rfind("run of", 0) == 0) blockedDuringRun = host().CallCount("HostModalBlock");
  });
  const int64_t blocks = host().CallCount("HostModalBlock"), updates = host().CallCount("HostWindowUpdate"),
                unblocks = host().CallCount("HostModalUnblock");
  EXPECT_EQ(Run(window.get()), 0);
  host().EchoTranscript(nullptr);
  EXPECT_EQ(blockedDuringRun, blocks);
  EXPECT_EQ(host().CallCount("HostModalBlock") - blocks, 1);
  EXPECT_EQ(host().CallCount("HostWindowUpdate") - updates, 1);
  EXPECT_EQ(host().CallCount("HostModalUnblock") - unblocks, 1);
}

// The reader's close gives its handles back in order and stops at the first the host
// refuses; the rest go with the submission.
TEST_F(SourceRunnerTest, TheReadersCloseStopsAtTheFirstRefusedRelease) {
  Catalog({{"SOURCE", {"echo x"}}});
  const int64_t before = host().CallCount("HostFreeCallbackHandle");
  host().FailService<sim::svc::HostFreeCallbackHandle>(1);
  EXPECT_EQ(Run(), 0);
  // The refused restart handle, then the two writers after the run.
  EXPECT_EQ(host().CallCount("HostFreeCallbackHandle") - before, 3);
  EXPECT_EQ(host().LiveCallbacks(), 0);
}

// A run that fails took place: its log and output replace the earlier ones, and explain it.
TEST_F(SourceRunnerTest, AFailedRunStillReplacesTheLogAndTheOutput) {
  Catalog({{"SOURCE", {"echo partial"}}, {"LOG", kOldLog}, {"OUTPUT", kOldOutput}});
  host().FailService<sim::svc::HostSubmitRun>(1);
  EXPECT_EQ(Run(), StatusFailed);
  EXPECT_NE(Entry("LOG"), kOldLog);
  EXPECT_NE(Entry("OUTPUT"), kOldOutput);
  EXPECT_EQ(host().area<sim::Libraries>().OpenEntries(), 0);
}

TEST_F(SourceRunnerTest, TheReaderDeliversWholeLinesWithoutTheirTrailingBlanks) {
  struct Case {
    std::string line;
    std::string delivered;
  } cases[] = {
      {"circle r=1;" + std::string(20, ' '), "circle r=1;"},
      {"echo totals of x", "echo totals of x"},  // no blank after the text: nothing cut
      {"   ", ""},
      {std::string(1024, 'a'), std::string(1024, 'a')},
      {std::string(1000, 'b') + std::string(24, ' '), std::string(1000, 'b')},
  };
  for (const Case& c : cases) {
    Catalog({{"SOURCE", {c.line}}});
    EXPECT_EQ(Run(), 0) << c.line.size();
    EXPECT_EQ(Read(), Lines{c.delivered}) << c.line.size();
  }
}

// A line longer than the reader takes ends the run there: the run answers the read's
// failure, says the lines after it were not run, and its captures show what did run.
TEST_F(SourceRunnerTest, ALineThatCannotBeReadCutsTheRunShortAndIsToldAsAFailure) {
  const Lines program = {"echo one", "echo two", std::string(1025, 'x'), "echo four", "echo five"};
  for (bool window : {false, true}) {
    Catalog({{"SOURCE", program}, {"LOG", kOldLog}, {"OUTPUT", kOldOutput}});
    if (window) Steps("answer ok");
    zoltest::TestFrame frame;
    EXPECT_EQ(Run(window ? frame.get() : nullptr), StatusRecordTooLong) << window;
    EXPECT_EQ(Read(), (Lines{"echo one", "echo two"})) << window;
    EXPECT_EQ(Entry("LOG"), (Lines{"1 echo one", "2 echo two"})) << window;
    EXPECT_EQ(Entry("OUTPUT"), (Lines{"one", "two"})) << window;
    EXPECT_EQ(host().TranscriptHas("box", "Line 3 of the program could not be read: it and the lines after it were "
                                          "not run."),
              window);
    EXPECT_EQ(Transcript("return-code").size(), window ? 0u : 1u);
    EXPECT_EQ(host().area<sim::Libraries>().OpenEntries(), 0);
    EXPECT_EQ(host().LiveCallbacks(), 0);
  }
  // Read twice, the line is told once; a whole program afterwards runs as ever.
  Catalog({{"SOURCE", program}});
  host().area<sim::Submissions>().SetPasses(2);
  EXPECT_EQ(Run(), StatusRecordTooLong);
  EXPECT_EQ(Transcript("return-code").size(), 1u);
  Catalog({{"SOURCE", {"echo whole"}}});
  EXPECT_EQ(Run(), 0);
}

TEST_F(SourceRunnerTest, ARestartDeliversTheLinesAgainFromTheFirst) {
  Catalog({{"SOURCE", {"a", "b", "c"}}});
  host().area<sim::Submissions>().SetPasses(2);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read(), (Lines{"a", "b", "c", "a", "b", "c"}));
  EXPECT_EQ(Entry("LOG"), (Lines{"1 a", "2 b", "3 c"}));
}

TEST_F(SourceRunnerTest, AReadOnlyLibraryGetsNoCaptures) {
  Catalog({{"SOURCE", {"echo x"}}, {"LOG", kOldLog}});
  host().area<sim::Libraries>().Find("SALES")->writable = false;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read(), Lines{"echo x"});
  EXPECT_EQ(Entry("LOG"), kOldLog);
  EXPECT_EQ(Entry("OUTPUT"), std::nullopt);
}

TEST_F(SourceRunnerTest, FailuresKeepTheEarlierCaptures) {
  struct Case {
    const char* what;
    bool window;
    std::function<void(sim::Sim&)> spoil;
    Status status;
  } cases[] = {
      {"a missing program, reported", false, nullptr, StatusEntryNotFound},
      {"a missing program, in a box", true, nullptr, StatusEntryNotFound},
      {"a refused begin", false,
       [](sim::Sim& h) { h.FailService<sim::svc::HostSubmitBegin>(1, static_cast<int32_t>(0x8001ABCDu)); },
       static_cast<int16_t>(0xABCD)},
      {"a capture that cannot be opened", false,
       [](sim::Sim& h) { h.FailService<sim::svc::HostCatalogEntryOpen>(3); }, StatusFailed},
  };
  for (const Case& c : cases) {
    const bool missing = c.status == StatusEntryNotFound;
    Catalog({{missing ? "DATA" : "SOURCE", {"echo new"}}, {"LOG", kOldLog}, {"OUTPUT", kOldOutput}});
    if (c.spoil) c.spoil(host());
    if (c.window) Steps("answer ok");
    zoltest::TestFrame window;
    EXPECT_EQ(Run(c.window ? window.get() : nullptr), c.status) << c.what;
    EXPECT_EQ(Entry("LOG"), kOldLog) << c.what;
    EXPECT_EQ(Entry("OUTPUT"), kOldOutput) << c.what;
    EXPECT_EQ(host().area<sim::Submissions>().Live(), 0) << c.what;
    EXPECT_EQ(host().area<sim::Libraries>().OpenEntries(), 0) << c.what;
    EXPECT_EQ(host().area<sim::Libraries>().OpenCatalogs(), 0) << c.what;
    EXPECT_EQ(host().LiveCallbacks(), 0) << c.what;
    if (missing && c.window) {
      EXPECT_EQ(Transcript("box").size(), 2u) << c.what;
    }
    if (missing && !c.window) {
      EXPECT_EQ(Transcript("return-code").size(), 1u) << c.what;
    }
  }
}

}  // namespace
