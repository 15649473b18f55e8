/*
 * Exercises the simulated host's services as module code calls them: the used flag in a module
 * slot, a service with nothing bound, an injected failure, and callback handles checked by
 * signature and life. A refused call leaves a text in the fault list, and TakeFaults empties that
 * list, so a test takes the faults after a refusal it expects.
 */
#include <cstring>

#include "module/host_calls.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::HostTest;
using ServicesTest = HostTest;

Status AddTwo(int32_t a, int32_t b) { return a + b; }
Status NoArguments() { return 42; }

TEST_F(ServicesTest, CallSetsTheUsedFlagOfItsModule) {
  HostModuleSlot& common = host().Context()->modules[39];
  // Cleared first, so the 1 read below comes from the MessageText call.
  common.used = 0;
  char buf[8];
  zolzu2::MessageText(buf, sizeof buf, 1, 1);
  EXPECT_EQ(common.used, 1);
}

TEST_F(ServicesTest, UnboundServiceAnswersNotSupportedAndIsRecorded) {
  host().Bind<host::svc::HostErrorPending>(nullptr);
  EXPECT_EQ(HostErrorPending(), StatusNotSupported);
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"unimplemented service HostErrorPending"});
}

TEST_F(ServicesTest, InjectedFailureFiresOnTheNthCallOnly) {
  // The second of the three calls fails: b is null, and c shows that the injection is spent after
  // one hit.
  host().FailService<sim::svc::HostAllocate>(2);
  void* a = HostAllocate(8);
  void* b = HostAllocate(8);
  void* c = HostAllocate(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  HostFree(a);
  HostFree(c);
}

TEST_F(ServicesTest, CallbackHandlesCheckSignatureAndLife) {
  CallbackHandle h = nullptr;
  ASSERT_EQ(zolzu2::MakeCallback(&AddTwo, &h, host().HostOwnerRecord()), 0);
  EXPECT_EQ(InvokeCallback<Status(int32_t, int32_t)>(h, 2, 3), 5);
  // The wrong signature is refused, not called.
  EXPECT_EQ(InvokeCallback<Status(void*)>(h, nullptr), StatusFailed);
  // Taking this fault empties the list, so the one counted below belongs to the released handle.
  ASSERT_EQ(TakeFaults().size(), 1u);
  ASSERT_EQ(HostFreeCallbackHandle(h), 0);
  EXPECT_EQ(InvokeCallback<Status(int32_t, int32_t)>(h, 2, 3), StatusFailed);
  auto faults = TakeFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("released"), std::string::npos);

  // A method that takes any arguments is called without them.
  CallbackHandle any = nullptr;
  ASSERT_EQ(zolzu2::MakeAnyArgumentsCallback(&NoArguments, &any, host().HostOwnerRecord()), 0);
  EXPECT_EQ(InvokeCallback<Status(void*, int32_t)>(any, nullptr, 7), 42);
  HostFreeCallbackHandle(any);
}

TEST_F(ServicesTest, CallbackTableLeavesEmptyEntriesEmpty) {
  // The middle entry is null with tag 0: the call still returns 0, and that entry's handle comes
  // out null.
  RoutineEntry fns[3] = {reinterpret_cast<RoutineEntry>(&AddTwo), nullptr, reinterpret_cast<RoutineEntry>(&NoArguments)};
  uint64_t tags[3] = {host::SignatureTag<Status(int32_t, int32_t)>(), 0, host::AnyArgumentsTag};
  CallbackHandle out[3];
  ASSERT_EQ(HostCreateCallbackHandles(fns, tags, out, 3, host().HostOwnerRecord(), zolzu2::Module()), 0);
  EXPECT_NE(out[0], nullptr);
  EXPECT_EQ(out[1], nullptr);
  EXPECT_EQ(InvokeCallback<Status()>(out[2]), 42);
  HostFreeCallbackHandle(out[0]);
  HostFreeCallbackHandle(out[2]);
}

}  // namespace
