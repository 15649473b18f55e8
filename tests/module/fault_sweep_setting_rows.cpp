// Fault sweep rows of the settings windows: the type editor of the Explorer's options and
// the Options window's edits.
#include <cstring>
#include <string>
#include <vector>

#include "explorer_options/explorer_options.h"
#include "host/attributes.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/options/option_store.h"
#include "simhost/siblings/siblings.h"
#include "tests/module/fault_sweep.h"
#include "tests/support/host_test.h"
#include "tests/support/test_frame.h"

namespace sweep {
namespace {

// Groups A and C of options of every kind; INTERNAL is never shown.
constexpr char kOptionTable[] = R"({"groups": [
  {"name": "A", "label": "Alpha", "description": "First group", "groups": [
    {"name": "A1", "label": "Alpha one", "description": "Sub one", "options": [
      {"name": "FLAG", "type": "boolean", "description": [633, 100], "default": "0"},
      {"name": "COUNT", "type": "number", "min": -100, "max": 50, "default": 7, "value": 49},
      {"name": "MODE", "type": "text", "values": ["LOW", "HIGH"], "default": "LOW"},
      {"name": "PATH", "type": "text", "default": "/tmp"}
    ]}
  ]},
  {"name": "INTERNAL", "groups": [{"name": "I1", "options": [{"name": "I", "type": "text"}]}]},
  {"name": "C", "groups": [{"name": "C1", "options": [{"name": "ONLY", "type": "text", "default": "one"}]}]}
]})";

// A type of each page given icon 102 in the editor, and OK.
void TypeIcons(Drive& d) {
  // The siblings go in ahead of the first Arm(), so whatever their installation calls is neither
  // counted by the clean run nor made to fail.
  sim::InstallSiblings(d.host);
  zoltest::TestFrame parent("Explorer Options", 2, 5, 30, 100);
  struct Type {
    uint32_t page;
    const char* type;
  };
  // Three types make three armed stretches in one run, and the count of calls runs on across them:
  // a service called twice per type has 6 calls, so its calls 1, 4 and 6 are failed, one in each
  // stretch.
  for (const Type& t : {Type{zolzu2::PageMembers, "TABLE   "}, Type{zolzu2::PageEntries, "SOURCE  "},
                        Type{zolzu2::PageFiles, "TXT"}}) {
    // The steps are handed over anew for each type. In a failing run this also drops what an
    // editor that ended early left behind, so those steps can't answer the next type's dialog.
    d.steps("press \"Icon...\"\n\"Select an Icon\": select 1 in choice#1\n\"Select an Icon\": activate 2 in list#1\n"
            "press \"OK\"");
    zolzu2::ExplorerOptionsRecord options{};
    options.frame = parent.get();
    options.page = t.page;
    char type[zolzu2::OptionsTextCapacity] = {}, description[zolzu2::OptionsTextCapacity] = {};
    // Copying at most one byte less than the zeroed buffer holds keeps a terminating null at its
    // end.
    std::strncpy(type, t.type, sizeof type - 1);
    int32_t icon = 500;
    uint32_t changed = 0;
    d.Arm();
    zolzu2::ExplorerTypeEditor(0, &options, type, description, &icon, &changed);
    d.Disarm();
  }
}

// The Options window over the table: a number stepped, a choice made, a text reset, and
// an option found from the top.
void OptionEdits(Drive& d) {
  std::string reason;
  if (!d.host.area<sim::OptionStore>().Load(kOptionTable, &reason)) return;
  zoltest::TestFrame frame("Session Options");
  ControlAttribute create[] = {AttrInt(zolzu2::attr::Width, 400), AttrInt(zolzu2::attr::Height, 300),
                               AttrInt(zolzu2::attr::NodeListTitleFlag, 1),
                               AttrInt(zolzu2::attr::NodeListMessageLine, 1)};
  ControlHandle* control = nullptr;
  HostCreateControl(&control, frame.window(), frame.window(), ClassNodeListMain, create, 4, nullptr);
  if (!control) return;
  static char top[] = "";
  ControlAttribute pair[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, top}, AttrStr(0, "Options")};
  auto& controls = d.host.area<sim::Controls>();
  // The handle is asked for at each use instead of being kept, since an action in between may give
  // the node list another view. A null answer means there is no such control to act on.
  auto part = [&](int16_t code) {
    ControlAttribute a = AttrQuery(code, AttrPointer);
    ControlGetAttributes(control, &a, 1);
    return controls.Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
  };
  // On the row of that name: the steps, then a double click or the menu.
  auto onRow = [&](const char* name, const char* steps, bool menu) {
    sim::SimControl* list = part(zolzu2::attr::NodeListView);
    // Rows are numbered from 1, so 0 stands for a missing list or a row that a failure left out;
    // the steps are then not queued either, as nothing would use them up.
    const int32_t row = list ? controls.RowByText(*list, name) : 0;
    if (!row) return;
    controls.Select(*list, {row});
    d.steps(steps);
    if (menu) {
      controls.Popup(*list);
    } else if (sim::SimControl* again = part(zolzu2::attr::NodeListView)) {
      controls.Activate(*again, controls.RowByText(*again, name));
    }
  };
  d.Arm();
  zoltest::CallRoutine<routine::OptionsWindowOpen>(control, pair);
  if (sim::SimControl* tree = part(zolzu2::attr::NodeListTree)) {
    if (NodeRecord* group = controls.NodeByPath(*tree, {"Options", "Alpha"})) controls.TreeExpand(*tree, group);
    if (NodeRecord* sub = controls.NodeByPath(*tree, {"Options", "Alpha", "Alpha one"})) controls.TreeSelect(*tree, sub);
    onRow("count", "up #6\npress \"OK\"", false);
    onRow("mode", "select \"HIGH\" in choice#1\npress \"OK\"", false);
    onRow("path", "pick 2", true);
    // The top node is made current again, so that the list fetched next belongs to it and the
    // search does not start in Alpha one.
    if (NodeRecord* options = controls.NodeByPath(*tree, {"Options"})) controls.TreeSelect(*tree, options);
    if (sim::SimControl* list = part(zolzu2::attr::NodeListView)) {
      d.steps("pick 2\ntype \"mode\" in entry#1\npress \"OK\"");
      controls.Popup(*list);
    }
  }
  d.Disarm();
  // The control comes down after Disarm(), so its tear-down succeeds and the accounting shows what
  // the armed part left.
  ControlDestroy(control);
}

// The flag true tells Run not to arm around the whole driver, which would count and fail the
// set-up's calls as well.
const Row kSettingRows[] = {
    {"ExplorerTypeEditor/Icons", TypeIcons, true},
    {"OptionsWindowOpen/Edits", OptionEdits, true},
};

}  // namespace

std::span<const Row> SettingsRows() { return kSettingRows; }

}  // namespace sweep
