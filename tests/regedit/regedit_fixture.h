// The registry editor in a node-list control of a test's frame, with the view the
// embedding window owns, and the registry filled from registry-file text.
#pragma once
#include <string>
#include <vector>

#include "host/regedit.h"
#include "regedit/regedit.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/registry/registry_file.h"
#include "tests/support/test_frame.h"

namespace zoltest {

// Items of the tree by their path of labels.
using RegeditPath = std::vector<std::string>;
inline const RegeditPath kTop{"ZOL_REGISTRY"};
inline const RegeditPath kSystem{"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT"};
inline const RegeditPath kUser{"ZOL_REGISTRY", "HKEY_USER_ROOT"};
inline const RegeditPath kRegedit{"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "CORE", "REGEDIT"};
inline const RegeditPath kSamples{"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "CORE", "REGEDIT", "SAMPLES"};
// The user key that tests of changes add.
inline const RegeditPath kUserU{"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"};

class RegeditTest : public FrameTest {
 protected:
  static constexpr char kTitle[] = "Registry Editor";
  RegeditTest() : FrameTest(kTitle) {}
  void SetUp() override;
  void TearDown() override;

  // Sections in registry-file form added to the seed (unprefixed: the system registry).
  void AddKeys(const std::string& sections);
  // The registry is exactly these sections.
  void ResetKeys(const std::string& sections);
  Status Open() { return CallRoutine<routine::RegeditOpen>(control_, nullptr, 0); }
  // A fresh control and view, for a second start in one test.
  void Recreate();
  // The editor started again on the merged view, these sections added first.
  void OpenMerged(const std::string& sections);

  sim::Controls& controls() { return host().area<sim::Controls>(); }
  sim::SimControl& Tree() { return *Control(kTitle, "tree#1"); }
  sim::SimControl* List() { return Control(kTitle, "list#1"); }
  NodeRecord* Item(const std::vector<std::string>& path) { return controls().NodeByPath(Tree(), path); }
  RegeditKeyNode* Node(const std::vector<std::string>& path) { return zolzu2::RegeditNodeOfItem(Item(path)); }
  // The tree's expansion and selection as a user makes them.
  void Expand(const std::vector<std::string>& path);
  void Select(const std::vector<std::string>& path);
  // The tree's event on an item, whether or not the tree thinks it expanded.
  void Fire(uint32_t kind, const std::vector<std::string>& path, std::vector<ControlAttribute> more = {});
  // The labels of an item's children in the tree's order (top level for an empty path).
  std::vector<std::string> Children(const std::vector<std::string>& path);
  // The value list's rows: label, then data text.
  std::vector<std::pair<std::string, std::string>> Rows();
  int32_t Grey(int32_t item) { return Frame(kTitle)->menuItems[item].grey; }
  // The value list's row of that label, selected.
  int32_t Row(const std::string& label);
  void SelectRow(const std::string& label) { controls().Select(*List(), {Row(label)}); }
  // The label of the tree's current item.
  std::string Current();
  // A command word as the window hands it to the current item.
  void Type(const std::string& word);
  // Both registries as registry-file text.
  std::string Export();
  // A key with its subtree as the sections of a registry file, named as the tree shows it below the
  // top ("HKEY_USER_ROOT\\U"); empty when there is no such key.
  std::string Key(const std::string& path);
  // Boxes answered since the test began; those with the text.
  size_t Boxes();
  size_t BoxesWith(const std::string& text);

  RegeditView view_{};
  ControlHandle* control_ = nullptr;
};

}  // namespace zoltest
