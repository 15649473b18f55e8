// The folder-manager bridge: ZOLFM loaded, opened, lent the host's entry points and its
// server attached, or nothing of it when an earlier step fails.
#include <string>
#include <vector>

#include "module/folder_bridge.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/host_test.h"

namespace {

// Runs the bridge with one fixed set of arguments and reads the outcome from the transcript of
// sibling calls and the entries the manager holds.
class FolderBridge : public zoltest::HostTest {
 protected:
  // The server name is padded with blanks to eight characters; the transcript shows it without
  // them.
  Status Bridge() { return zolzu2::FolderManagerBridge("Y", "N", 0, 0, "ZOLSRV  ", 0x3005a, 0x4ff, 0, 0, 0); }
  sim::FolderManager& Manager() { return host().area<sim::FolderManager>(); }
  bool NothingLent() {
    for (CallbackHandle h : Manager().lent)
      if (h) return false;
    return true;
  }
};

// No siblings are installed here, so the load itself fails and no sibling call is recorded.
TEST_F(FolderBridge, AModuleThatCannotBeLoadedIsNotCalled) {
  EXPECT_EQ(Bridge(), StatusFailed);
  EXPECT_TRUE(Transcript("sibling").empty());
  EXPECT_TRUE(NothingLent());
}

TEST_F(FolderBridge, AFailedOpenLendsNothingAndAttachesNoServer) {
  sim::InstallSiblings(host());
  // The open's own answer comes back from the bridge unchanged, and the open is the last call
  // made.
  Manager().openAnswer = 5;
  EXPECT_EQ(Bridge(), 5u);
  EXPECT_EQ(Transcript("sibling"), std::vector<std::string>{"ZOLFM open \"Y\" 0 0 \"N\" 0 1 0"});
  EXPECT_TRUE(NothingLent());
}

TEST_F(FolderBridge, LentEntriesReachTheirModulesAndRoutine60) {
  sim::InstallSiblings(host());
  // An answer other than 0 shows that the bridge returns what the attach said.
  Manager().attachAnswer = 9;
  EXPECT_EQ(Bridge(), 9u);
  EXPECT_EQ(zoltest::LastOf(Transcript("sibling")), "ZOLFM attach ZOLSRV 0x3005a status 0x0 0x4ff 0 0 0");
  // These entries are left null on purpose, so code that walks the table must test each handle
  // before it calls.
  for (int empty : {9, 33, 43, 49, 50, 56, 68}) EXPECT_EQ(Manager().lent[empty], nullptr) << "entry " << empty;
  for (CallbackHandle h : Manager().lent) {
    if (h) {
      EXPECT_EQ(h->tag, LentHostRoutineTag);
    }
  }

  // Some entries as the table gives them, ZOLFM's own among them.
  const std::pair<int, std::string> expected[] = {
      {0, "host module 76 routine 9"},   {7, "host module 72 routine 36"}, {8, "host module 70 routine 90"},
      {20, "host module 95 routine 35"}, {28, "host module 72 routine 43"}, {37, "host module 136 routine 3"},
      {48, "host module 240 routine 9"}, {55, "host module 80 routine 3"},  {67, "host module 95 routine 66"},
      {47, "ZOLFM routine 60"},
  };
  for (const auto& [entry, text] : expected) {
    // Cleared before each call, so the transcript holds the one line of the entry under test.
    host().ClearTranscript();
    EXPECT_EQ(InvokeCallback<LentHostRoutine>(Manager().lent[entry], nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr),
              0);
    EXPECT_EQ(Transcript("lent"), std::vector<std::string>{text}) << "entry " << entry;
  }
  // Every other entry reaches a stand-in too.
  host().ClearTranscript();
  int called = 0;
  for (CallbackHandle h : Manager().lent)
    if (h) {
      InvokeCallback<LentHostRoutine>(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      ++called;
    }
  // Null entries are not counted. 62 calls leaving 62 lines means that no filled entry was silent.
  EXPECT_EQ(called, 62);
  EXPECT_EQ(Transcript("lent").size(), 62u);
  EXPECT_TRUE(TakeFaults().empty());
}

TEST_F(FolderBridge, AFailedLendingIsReportedAndPassedToTheServer) {
  sim::InstallSiblings(host());
  // The service that makes the handles in bulk fails. The bridge goes on all the same: the failure
  // is set as the return code and passed to the attach as its status, while the bridge returns the
  // attach's 0.
  host().FailService<sim::svc::HostCreateCallbackHandles>(1);
  EXPECT_EQ(Bridge(), 0u);
  EXPECT_EQ(Transcript("return-code"), std::vector<std::string>{"0x8000480c"});
  EXPECT_EQ(zoltest::LastOf(Transcript("sibling")), "ZOLFM attach ZOLSRV 0x3005a status 0x8000480c 0x4ff 0 0 0");
  EXPECT_TRUE(NothingLent());

  // Routine 60 not wrapped: the other entries stay lent, entry 47 empty.
  host().ClearTranscript();
  // Routine 60 gets its handle from the single-handle service, so failing that one leaves the bulk
  // creation working.
  host().FailService<sim::svc::HostCreateCallbackHandle>(1);
  EXPECT_EQ(zolzu2::LendHostEntriesToZOLFM(), StatusFailed);
  EXPECT_EQ(Transcript("return-code"), std::vector<std::string>{"0x8000480c"});
  EXPECT_EQ(Manager().lent[ZOLFMHostCallbackEntry], nullptr);
  EXPECT_NE(Manager().lent[0], nullptr);
  // The failed call did not take back the entries it had already lent, so they are released here.
  Manager().ReleaseLent();
}

}  // namespace
