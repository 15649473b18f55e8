// The Explorer Options window opened over a test frame, looked at while it waits, with a
// stand-in type editor that stores what a test tells it to.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "explorer_options/explorer_options.h"
#include "simhost/registry/registry.h"
#include "simhost/script/script.h"
#include "tests/support/override.h"
#include "tests/support/test_frame.h"

namespace zoltest {

inline constexpr char kOptionsTitle[] = "Explorer Options";

// The steps of a script text, one a line; blank lines and comments give none.
std::vector<sim::Step> ParseSteps(const std::string& text);

// The window as it stood when the steps were done.
struct OptionsSeen {
  bool open = false;
  std::vector<std::string> rows;  // "first|second|icon"
  std::vector<int32_t> selected;
  int32_t tab = 0;
  std::string label, ok;
  bool cancelGreyed = false, addGreyed = false, modifyGreyed = false, resetGreyed = false, toggleGreyed = false;
  bool toggleSet = false;
  HostFrame frame{};
  int32_t listY = 0, listHeight = 0, okX = 0, okY = 0, okWidth = 0, okHeight = 0, helpX = 0;
};

// What the stand-in type editor was handed, and what it does.
struct EditorCall {
  int32_t mode;
  std::string type, description;
  int32_t icon;
};

class OptionsTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the window with the parent; the steps run, the window is looked at, then
  // `last` ends it.  The result and the flag.
  Status Open(const std::string& steps, const std::string& last = "close", uint32_t* flag = nullptr);

  // Runs `change` when the steps are done (the window still waiting), then `after`.
  void Midway(std::function<void()> change, std::string after) {
    midway_ = std::move(change);
    after_ = std::move(after);
  }
  DisplayRecord& display();
  sim::Registry& registry() { return host().area<sim::Registry>(); }
  // CORE\EXPLORER\INIT replaced by keys 1..n, each {name, data}, in the system layer.
  void InitKeys(const std::vector<std::pair<std::string, std::string>>& keys);
  // Each INIT key's first value as "name=data", or "name=data (type N)" when not a string.
  std::vector<std::string> StoredInit();
  void SetSolutions(const char* value);

  // The editor stores an icon for `storeType` (files: a new key of the file-type menus
  // too) when `store` is set.
  static std::vector<EditorCall> calls_;
  static bool store_;
  static std::string storeType_;
  static Status Editor(int32_t mode, zolzu2::ExplorerOptionsRecord* record, char* type, char* description,
                       int32_t* icon, uint32_t* changed);

  OptionsSeen seen_;
  std::optional<TestFrame> parent_;
  Overrides overrides_;

 private:
  void Look();
  std::function<void()> midway_;
  std::string after_;
  std::vector<sim::Step> pending_;
};

}  // namespace zoltest
