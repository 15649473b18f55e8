// Prompt tests on the host's default display and font, with a look at the dialogs while
// they wait (prompts open over a TestFrame).
#pragma once
#include <functional>
#include <string>

#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"
#include "tests/support/test_frame.h"

namespace zoltest {

class PromptTest : public HostTest {
 protected:
  void TearDown() override {
    host().EchoTranscript(nullptr);
    HostTest::TearDown();
  }
  sim::Frames& frames() { return host().area<sim::Frames>(); }
  DisplayRecord& display() { return frames().display(); }

  // Runs `look` once, at the first transcript line of that kind that holds the fragment,
  // while the dialog that recorded it is open.
  void When(const std::string& kind, const std::string& fragment, std::function<void()> look) {
    host().EchoTranscript([this, kind, fragment, look, done = false](const sim::TranscriptLine& l) mutable {
      if (done || l.kind != kind || l.text.find(fragment) == std::string::npos) return;
      done = true;
      look();
    });
  }
  // The geometry of the newest frame with that title, also after it closed.
  std::string GeometryOf(const std::string& title) {
    const sim::SimFrame* f = frames().Made(title);
    if (!f) return "no frame";
    const HostFrame& r = f->record;
    return std::to_string(r.rows) + "x" + std::to_string(r.columns) + " at " + std::to_string(r.row) + "," +
           std::to_string(r.column);
  }
  int Count(const std::string& kind, const std::string& fragment) {
    int n = 0;
    for (const auto& l : host().Transcript())
      if (l.kind == kind && l.text.find(fragment) != std::string::npos) ++n;
    return n;
  }
  // Everything the transcript shows, for what must never be shown.
  std::string AllRecorded() {
    std::string all;
    for (const auto& l : host().Transcript()) all += l.kind + " " + l.text + "\n";
    return all;
  }
};

}  // namespace zoltest
