/*
 * Opens the Explorer Options window under a script and records how it stood before it was ended.
 * Open queues the steps and installs a feeder, which first runs a change left by Midway, then
 * hands out the steps that follow it, and at last calls Look and returns the closing step. Look
 * copies the frame's controls into seen_, which the tests read after Open returns. Editor stands
 * in for the type editor and shares static members with the tests, so SetUp has to clear them each
 * time. Midway must be called before the Open it is meant for.
 */
#include "tests/explorer_options/options_fixture.h"

#include <cstring>

#include "host/registry.h"
#include "simhost/controls/controls.h"
#include "simhost/registry/type_icons.h"
#include "simhost/text/text_area.h"
#include "simhost/windows/frames.h"
#include "tests/support/registry_values.h"

namespace zoltest {

std::vector<sim::Step> ParseSteps(const std::string& text) {
  std::vector<sim::Step> steps;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A line that gives no step is dropped without notice, so the result can be shorter than the
    // text has lines.
    if (auto step = sim::ParseStep(text.substr(start, end - start)).step) steps.push_back(*step);
    start = end + 1;
  }
  return steps;
}

// Static because the callee table takes a plain function, which has no test object to reach. Their
// values would otherwise last from one test to the next.
std::vector<EditorCall> OptionsTest::calls_;
bool OptionsTest::store_ = false;
std::string OptionsTest::storeType_;

void OptionsTest::SetUp() {
  HostTest::SetUp();
  calls_.clear();
  store_ = false;
  storeType_.clear();
  // Row 5, column 10, 30 rows, 100 columns: the window's expected places are reckoned from these.
  parent_.emplace("Explorer", 5, 10, 30, 100);
  overrides_.Set(zolzu2::ExplorerOptionsCalleeTable().typeEditor, &Editor);
}

void OptionsTest::TearDown() {
  parent_.reset();
  HostTest::TearDown();
}

DisplayRecord& OptionsTest::display() { return host().area<sim::Frames>().display(); }

Status OptionsTest::Editor(int32_t mode, zolzu2::ExplorerOptionsRecord* record, char* type, char* description,
                           int32_t* icon, uint32_t* changed) {
  // Recorded before anything is written back, so the entry holds the values as the window handed
  // them over.
  calls_.push_back({mode, type, description, *icon});
  if (!store_) return 0;
  auto& registry = sim::Sim::Current().area<sim::Registry>();
  const auto kind = record->page == zolzu2::PageMembers   ? sim::TypeIconKind::Members
                    : record->page == zolzu2::PageEntries ? sim::TypeIconKind::Entries
                                                          : sim::TypeIconKind::Files;
  std::string name = mode == 1 ? storeType_ : std::string(type);
  if (mode == 1 && kind == sim::TypeIconKind::Files)
    registry.CreatePath({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", name}}, nullptr);
  std::string type8 = name;
  // Pads a short name with blanks, "CSVX" to "CSVX" and four blanks, and would cut one longer than
  // 8 bytes.
  type8.resize(8, ' ');
  sim::SetUserTypeIcon(registry, kind, type8, 700);
  // The name goes back without its padding, so the window can find the new type's row after an
  // Add.
  std::strncpy(type, name.c_str(), zolzu2::OptionsTextCapacity - 1);
  *changed = 1;
  return 0;
}

Status OptionsTest::Open(const std::string& steps, const std::string& last, uint32_t* flag) {
  // Reset first, so that seen_.open stays false when the window never comes up.
  seen_ = OptionsSeen{};
  if (!steps.empty()) Steps(steps);
  host().area<sim::Script>().SetFeeder([this, last, looked = false]() mutable -> std::optional<sim::Step> {
    if (looked) return std::nullopt;
    if (midway_) {
      // Done once, when the steps are done; the steps after it go next, one per call.
      auto run = std::move(midway_);
      midway_ = nullptr;
      run();
      for (sim::Step& step : ParseSteps(after_)) pending_.push_back(std::move(step));
      after_.clear();
    }
    if (!pending_.empty()) {
      sim::Step step = pending_.front();
      pending_.erase(pending_.begin());
      return step;
    }
    // Look has to run before the closing step is handed out, while the frame still exists. Once
    // looked is set, the feeder gives no more steps.
    looked = true;
    Look();
    return sim::ParseStep(last).step;
  });
  uint32_t unused = 7;
  const Status s = zolzu2::ExplorerOptionsWindow(parent_->get(), flag ? flag : &unused);
  // The feeder holds this test's pointer, so it is taken out as soon as the window returns.
  host().area<sim::Script>().SetFeeder(nullptr);
  return s;
}

void OptionsTest::Look() {
  sim::SimFrame* f = Frame(kOptionsTitle);
  if (!f) return;
  seen_.open = true;
  seen_.frame = f->record;
  for (sim::SimControl* c : host().area<sim::Controls>().In(*f)) {
    if (c->cls == ClassChoice) {
      seen_.tab = c->chosen;
    } else if (c->cls == ClassText) {
      seen_.label = c->text;
    } else if (c->cls == ClassCheckBox) {
      seen_.toggleSet = c->state != 0;
      seen_.toggleGreyed = c->greyed;
    } else if (c->cls == ClassList) {
      seen_.listY = c->y;
      seen_.listHeight = c->height;
      for (size_t i = 0; i < c->rows.size(); ++i) {
        const sim::ListRow& r = c->rows[i];
        seen_.rows.push_back(r.cells.at(0) + "|" + r.cells.at(1) + "|" + std::to_string(r.icon));
        // Counted from 1, as the scripts count rows.
        if (r.selected) seen_.selected.push_back(static_cast<int32_t>(i + 1));
      }
    } else if (c->cls == ClassButton) {
      // One button under two labels: "Close" takes the place of "OK" once the window is in its
      // changed state.
      if (c->text == "OK" || c->text == "Close") {
        seen_.ok = c->text;
        seen_.okX = c->x;
        seen_.okY = c->y;
        seen_.okWidth = c->width;
        seen_.okHeight = c->height;
      } else if (c->text == "Cancel") {
        seen_.cancelGreyed = c->greyed;
      } else if (c->text == "Help") {
        seen_.helpX = c->x;
      } else if (c->text == "Add...") {
        seen_.addGreyed = c->greyed;
      } else if (c->text == "Modify...") {
        seen_.modifyGreyed = c->greyed;
      } else if (c->text == "Remove") {
        seen_.resetGreyed = c->greyed;
      }
    }
  }
}

void OptionsTest::InitKeys(const std::vector<std::pair<std::string, std::string>>& keys) { SetInitialRoots(keys); }

std::vector<std::string> OptionsTest::StoredInit() {
  std::vector<std::string> out;
  sim::RegistryTree tree;
  if (registry().Snapshot({sim::RegistryView::Merged, {"CORE", "EXPLORER", "INIT"}}, true, &tree) != 0) return out;
  // Goes by the keys' numbers and not by the tree's order, so 10 follows 9. The count of keys is
  // the limit: with keys 1 and 3 alone, n stops at 2 and key 3 is left out.
  for (size_t n = 1; n <= tree.subkeys.size(); ++n)
    for (const sim::RegistryTree& key : tree.subkeys)
      if (key.name == std::to_string(n) && !key.values.empty()) {
        const auto& v = key.values[0];
        out.push_back(v.name + "=" + (v.type == RegistryString ? v.data : "(type " + std::to_string(v.type) + ")"));
      }
  return out;
}

void OptionsTest::SetSolutions(const char* value) { host().area<sim::TextArea>().SetOption(std::string("SOLUTIONS"), value); }

}  // namespace zoltest
