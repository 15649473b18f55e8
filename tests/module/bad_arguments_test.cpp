// Every built routine survives bad arguments.  From the routine list, each routine is
// called once per pointer parameter with a null pointer and once per length with -1 and
// with a huge value, its other arguments sound; it must answer (a status word where it
// answers one) without a crash, a host fault or anything left behind.  A routine joins
// the sweep when its placeholder gives way to it.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/script/script.h"
#include "tests/support/host_test.h"
#include "tools/zolhost/call_table.h"

namespace {

// Beyond every fixed field and limit of the routines, and still small enough that the
// sound arguments can be that long: every block below holds this many values.
constexpr int64_t kHuge = 1 << 16;

enum class Spoil { Null, Negative, Huge };

struct Case {
  int routine;
  size_t param;
  Spoil spoil;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const calls::Routine& r : calls::kRoutines) {
    if (!r.name || r.placeholder) continue;
    // A property page's child is the host's property tree only when the host makes the
    // page; called straight through the vector, the page would get the node-list control,
    // so the sweep leaves it out.
    if (std::string_view(r.name) == "FilerefPropertiesCreate") continue;
    for (size_t i = 0; i < r.params.size(); ++i) {
      const calls::Param& p = r.params[i];
      if ((calls::IsPointer(p) && p.kind != calls::Kind::Unused) || p.kind == calls::Kind::Path)
        cases.push_back({r.number, i, Spoil::Null});
      // A path record handed over whole: its text may be missing, its length bad.
      if (p.kind == calls::Kind::Length || p.kind == calls::Kind::Path) {
        cases.push_back({r.number, i, Spoil::Negative});
        cases.push_back({r.number, i, Spoil::Huge});
      }
    }
  }
  return cases;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  const calls::Routine& r = calls::kRoutines[info.param.routine];
  const char* how = info.param.spoil == Spoil::Null ? "null" : info.param.spoil == Spoil::Negative ? "minus1" : "huge";
  return std::to_string(r.number) + "_" + r.name + "_" + r.params[info.param.param].name + "_" + how;
}

class BadArguments : public zoltest::HostTest, public testing::WithParamInterface<Case> {
 protected:
  // Zeroed storage that outlives the call.
  void* Block(size_t bytes) {
    blocks_.push_back(std::make_unique<char[]>(bytes));
    std::memset(blocks_.back().get(), 0, bytes);
    return blocks_.back().get();
  }

  // A sound argument of the parameter's kind: texts of letters, buffers and records of
  // zeros long enough for a huge length, handles the host made.
  uint64_t Sound(const calls::Param& p) {
    const size_t values = static_cast<size_t>(kHuge) + 1;
    switch (p.kind) {
      case calls::Kind::Integer:
      case calls::Kind::Unused:
      case calls::Kind::Callback:
        return 0;
      case calls::Kind::Length:
        return 8;
      case calls::Kind::TextIn: {
        auto* text = static_cast<char*>(Block(values));
        std::memset(text, 'A', values - 1);
        return reinterpret_cast<uintptr_t>(text);
      }
      case calls::Kind::TextOut:
      case calls::Kind::LengthOut:
      case calls::Kind::HandleOut:
        return reinterpret_cast<uintptr_t>(Block(values));
      case calls::Kind::Records: {
        if (p.type.depth == 1) return reinterpret_cast<uintptr_t>(Block(values * static_cast<size_t>(p.type.size)));
        // An array of pointers: each to a row of zeroed records.
        auto* rows = static_cast<void**>(Block(values * sizeof(void*)));
        void* row = Block(values * static_cast<size_t>(p.type.size));
        for (size_t i = 0; i < values; ++i) rows[i] = row;
        return reinterpret_cast<uintptr_t>(rows);
      }
      case calls::Kind::Handle:
        if (std::string_view(p.typeName) == "HostWindow*") return reinterpret_cast<uintptr_t>(Window());
        return 0;
      case calls::Kind::Path: {
        auto* path = static_cast<PathRecord*>(Block(sizeof(PathRecord)));
        path->firstLength = path->length = 8;
        const calls::Param text{"text", "const char*", calls::Kind::TextIn, {}};
        path->text = reinterpret_cast<const char*>(Sound(text));
        return reinterpret_cast<uintptr_t>(path);
      }
    }
    return 0;
  }

  // A window of a frame the host made, closed and destroyed at the end of the call.
  HostWindow* Window() {
    sim::Frames& frames = host().area<sim::Frames>();
    if (!frame_) frame_ = frames.Create("Sweep");
    return &frames.AddWindow(*frame_, 0)->record;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  sim::SimFrame* frame_ = nullptr;
};

TEST_P(BadArguments, AnswerWithoutHarm) {
  // A spoilt argument may make a routine ask what nobody scripted.
  host().area<sim::Script>().Allow(sim::UnscriptedAny);
  const Case c = GetParam();
  const calls::Routine& r = calls::kRoutines[c.routine];
  uint64_t words[calls::kMaxParams + 1] = {};
  for (size_t i = 0; i < r.params.size(); ++i) words[i] = Sound(r.params[i]);
  const uint64_t bad = c.spoil == Spoil::Null ? 0 : c.spoil == Spoil::Negative ? static_cast<uint64_t>(-1) : kHuge;
  if (r.params[c.param].kind == calls::Kind::Path) {
    auto* path = reinterpret_cast<PathRecord*>(words[c.param]);
    if (c.spoil == Spoil::Null)
      path->text = nullptr;
    else
      path->firstLength = path->length = bad;
  } else {
    words[c.param] = bad;
  }

  // Whatever window the routine opens is closed; a box is left to its default answer.
  host().area<sim::Script>().SetFeeder([this]() -> std::optional<sim::Step> {
    if (!host().area<sim::Frames>().Boxes().empty()) return std::nullopt;
    return sim::ParseStep("close").step;
  });
  const HostModuleSlot& slot = host().Context()->modules[ModuleSlotIndex(ModuleNumber)];
  const int64_t result = r.invoke(slot.routines[r.number], words);
  host().area<sim::Script>().SetFeeder(nullptr);

  if (std::string_view(r.result) == "Status") {
    EXPECT_TRUE(calls::IsStatus(static_cast<int32_t>(result))) << "answered " << result;
  }
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{});
  // A control that a create routine made when called straight through the vector is not
  // one the host made: the sweep destroys it, and the host refuses its release.  A routine
  // that hands out a frame had the host make the frame's control: the frame goes with it.
  bool handsOutFrame = false;
  for (const calls::Param& p : r.params) handsOutFrame = handsOutFrame || std::string_view(p.typeName) == "HostFrame**";
  for (size_t i = 0; i < r.params.size() && !handsOutFrame; ++i) {
    if (std::string_view(r.params[i].typeName) != "ControlHandle**" || words[i] == 0) continue;
    if (ControlHandle* made = *reinterpret_cast<ControlHandle**>(words[i])) {
      ControlDestroy(made);
      EXPECT_EQ(TakeFaults(), std::vector<std::string>{
                                  "HostReleaseInstance of something that is not a live control of the module"});
    }
  }
  for (size_t i = 0; i < r.params.size() && handsOutFrame; ++i) {
    if (std::string_view(r.params[i].typeName) != "HostFrame**" || words[i] == 0) continue;
    if (HostFrame* made = *reinterpret_cast<HostFrame**>(words[i])) {
      HostFrameClose(made);
      HostFrameDestroy(made);
    }
  }
  if (frame_) {
    host().area<sim::Frames>().Close(*frame_);
    host().area<sim::Frames>().Destroy(*frame_);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRoutine, BadArguments, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
