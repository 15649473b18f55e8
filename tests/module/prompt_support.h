// Prompt tests on the host's default display and font, with a look at the dialogs while
// they wait (prompts open over a TestFrame).
#pragma once
#include <functional>
#include <ostream>
#include <string>

#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"
#include "tests/support/test_frame.h"

namespace zoltest {

// Where OK and Cancel stand in a frame's client area.
struct ButtonPlace {
  int32_t right, bottom;  // from Cancel's right and bottom edges to the client area's
  int32_t gap;            // between OK and Cancel
  bool alike;             // OK has Cancel's size and stands on its line
  bool operator==(const ButtonPlace&) const = default;
};
inline void PrintTo(const ButtonPlace& b, std::ostream* os) {
  *os << "{right " << b.right << ", bottom " << b.bottom << ", gap " << b.gap << (b.alike ? ", alike}" : ", unlike}");
}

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
    host().EchoTranscript([kind, fragment, look, done = false](const sim::TranscriptLine& l) mutable {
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
  // Where OK and Cancel stand in the client area of the open frame with that title.
  ButtonPlace ButtonsOf(const std::string& title) {
    const sim::SimControl* ok = Control(title, "\"OK\"");
    const sim::SimControl* cancel = Control(title, "\"Cancel\"");
    const HostFrame& f = Frame(title)->record;
    const int32_t width = f.columns * display().cellWidth, height = f.rows * display().cellHeight;
    return {width - cancel->x - cancel->width, height - cancel->y - cancel->height, cancel->x - ok->x - ok->width,
            ok->y == cancel->y && ok->width == cancel->width && ok->height == cancel->height};
  }
  // The control that has the focus in its window.
  bool HasFocus(ControlHandle* handle) {
    sim::SimControl* c = host().area<sim::Controls>().Find(handle);
    return c && c->window && c->window->focus == c;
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
