/*
 * Runs small programs through the host's submit calls, with a reader and writers supplied by the
 * test, and checks what was read, logged and output. RunProgram makes the context first, because
 * the callbacks are made against it, and then begins, sets the reader, runs, ends and frees. The
 * reader callbacks find the Program through the block's state pointer, while the writers reach the
 * same one through a global.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "simhost/submit/submit.h"
#include "tests/support/host_test.h"

namespace {

// A reader over lines held by the test, with writers that collect what the run pushes.
struct Program {
  std::vector<std::string> lines;
  size_t next = 0;
  int restarts = 0, closes = 0;
  int32_t overlong = 0;  // nonzero: the first line claims this length
  std::vector<std::string> log, output;
};

Status Restart(SourceReaderBlock* reader) {
  auto* p = static_cast<Program*>(reader->state);
  p->next = 0;
  ++p->restarts;
  return 0;
}
// Hands out a pointer into the test's own strings, so the lines must stay unchanged while a run
// lasts. The end is reported once next reaches the size, which for an empty program is the first
// call.
Status NextLine(void* state, const char** line, int32_t* length, int32_t* flag) {
  auto* p = static_cast<Program*>(state);
  *flag = 0;
  if (p->next == p->lines.size()) return ReaderEnd;
  const std::string& s = p->lines[p->next++];
  *line = s.data();
  *length = p->overlong ? p->overlong : static_cast<int32_t>(s.size());
  return ReaderLine;
}
Status Close(SourceReaderBlock* reader) {
  ++static_cast<Program*>(reader->state)->closes;
  return 0;
}
// The writers get no pointer to the program from the block, so RunProgram sets this before a run
// can write.
Program* g_program = nullptr;
Status Log(SubmitContext*, void*, const char* text, int32_t length) {
  g_program->log.emplace_back(text, static_cast<size_t>(length));
  return 0;
}
Status Output(SubmitContext*, void*, const char* text, int32_t length) {
  g_program->output.emplace_back(text, static_cast<size_t>(length));
  return 0;
}

class SubmitTest : public zoltest::HostTest {
 protected:
  // Creates, begins, runs, ends and frees a submission of the program.
  Status RunProgram(Program& p, SubmitResult* result, bool free = true) {
    g_program = &p;
    SubmitContext* context = nullptr;
    if (Status s = HostCreateSubmitContext(zolzu2::SessionOwnerWord(), zolzu2::Session(), 0, 0, 1024, &context))
      return s;
    SourceReaderBlock block{};
    block.flags = SourceReaderFlags;
    block.state = &p;
    block.restart = host().MakeHostCallback(&Restart, context);
    block.nextLine = host().MakeHostCallback(&NextLine, context);
    block.close = host().MakeHostCallback(&Close, context);
    block.logWriter = host().MakeHostCallback(&Log, context);
    block.outputWriter = host().MakeHostCallback(&Output, context);
    Status s = HostSubmitBegin(context, 1, 0, 0);
    // Each step is taken only if the one before returned 0, so s keeps the first failure; the end
    // call is made either way.
    if (s == 0) s = HostSubmitSetReader(context, &block);
    if (s == 0) s = HostSubmitRun(context, result);
    HostSubmitEnd(context);
    if (free) HostFreeSubmitContext(context);
    return s;
  }
};

TEST_F(SubmitTest, ARunReadsEveryLineAndWritesTheLogAndTheOutput) {
  Program p;
  p.lines = {"circle r=1;", "  echo hello world", "echoes", "ECHO", "end;"};
  SubmitResult result{};
  ASSERT_EQ(RunProgram(p, &result), 0);
  EXPECT_EQ(p.restarts, 1);
  EXPECT_EQ(p.closes, 1);
  EXPECT_EQ(result.lines, 5);
  EXPECT_EQ(result.outputs, 2);
  EXPECT_EQ(p.log, (std::vector<std::string>{"1 circle r=1;", "2   echo hello world", "3 echoes", "4 ECHO", "5 end;"}));
  EXPECT_EQ(p.output, (std::vector<std::string>{"hello world", ""}));
  // The context's handles went with it.
  EXPECT_EQ(host().LiveCallbacks(), 0);
}

TEST_F(SubmitTest, ALineLongerThanTheCapacityIsAFaultAndEndsTheRun) {
  Program p;
  p.lines = {"circle r=1;", "y"};
  // One more than the 1024 given when the context was created. The run still returns 0; the
  // refusal shows as a fault and as no line counted.
  p.overlong = 1025;
  SubmitResult result{};
  EXPECT_EQ(RunProgram(p, &result), 0);
  EXPECT_EQ(result.lines, 0);
  EXPECT_EQ(p.closes, 1);
  ASSERT_EQ(TakeFaults().size(), 1u);
}

TEST_F(SubmitTest, AContextNeverFreedIsLeftBehind) {
  Program p;
  p.lines = {"x"};
  SubmitResult result{};
  EXPECT_EQ(RunProgram(p, &result, false), 0);
  std::vector<std::string> problems = host().Accounting();
  EXPECT_NE(std::find(problems.begin(), problems.end(), "submit context #1 never freed"), problems.end());
  auto& all = host().area<sim::Submissions>().all();
  ASSERT_FALSE(all.empty());
  // RunProgram does not hand its context out, so the test finds it in the host's own list and
  // frees it there.
  HostFreeSubmitContext(&all.front()->record);
}

}  // namespace
