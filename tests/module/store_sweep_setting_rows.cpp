// Store sweep rows of the settings windows: the type editor of the Explorer Options window
// on TXT's menu and icon and on a new type, the Explorer Options window's own stored
// changes (an icon removed, an initial node switched), and the registry editor's Options
// dialog over the user's copy of its options and over none.
#include <cstring>
#include <string>

#include "explorer_options/explorer_options.h"
#include "module/routines.h"
#include "regedit/regedit.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/registry/registry.h"
#include "simhost/siblings/siblings.h"
#include "tests/module/store_sweep.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"

namespace storesweep {
namespace {

// Icon 102 chosen in the icon selector, and 647 (no icon of the type's own).
constexpr char kChooseIcon[] =
    "press \"Icon...\"\n\"Select an Icon\": select 1 in choice#1\n\"Select an Icon\": activate 2 in list#1\n";
constexpr char kChooseNoIcon[] =
    "press \"Icon...\"\n\"Select an Icon\": select 2 in choice#1\n\"Select an Icon\": activate 5 in list#1\n";

// Add in the editor and the Add Action prompt's steps, aimed at the prompt, so that none
// is taken by the editor when the prompt could not be shown.
std::string AddAction(const std::string& label, const std::string& command) {
  const std::string prompt = "\"Add Action\": ";
  return "press \"Add...\"\n" + prompt + "type \"" + label + "\" in entry#1\n" + prompt + "type \"" + command +
         "\" in entry#2\n" + prompt + "press \"OK\"\n";
}

// The file types TXT and MD as the Explorer shows them, and both layers of the registry.
void FileTypes(Scene& scene) {
  sim::InstallSiblings(scene.host());
  scene.Registry();
  scene.Type(sim::TypeIconKind::Files, "TXT");
  scene.Type(sim::TypeIconKind::Files, "MD");
}

// TXT as a user changed it: a menu of the user's own (its key spelled as the user typed it
// in the registry editor), with a marked action, and an icon.
void ChangedTxt(Scene& scene) {
  FileTypes(scene);
  for (const auto& [name, data] : {std::pair{"1;&Edit", "JOTTER FILE='%s'"}, std::pair{"-2;&Mine", "MINE FILE='%s'"},
                                   std::pair{"@", "MINE FILE='%s'"}})
    zoltest::SetRegistryText("CORE\\EXPLORER\\MENUS\\FILES\\Txt", name, data, sim::RegistryView::User);
  sim::SetUserTypeIcon(scene.host().area<sim::Registry>(), sim::TypeIconKind::Files, "TXT     ", 500);
}

// The type editor on the file type (adding: on a new one) showing `icon`, its windows
// taking the steps.  It answers 0 only when it says it stored; an answer of 0 with its
// changed flag clear is taken for a failure, as the Options window takes it.
Status TypeEditor(sweep::Drive& d, const char* type, int32_t icon, const std::string& steps, int32_t add = 0) {
  zolzu2::ExplorerOptionsRecord options{};
  options.page = zolzu2::PageFiles;
  char typed[zolzu2::OptionsTextCapacity] = {}, description[zolzu2::OptionsTextCapacity] = {};
  std::strncpy(typed, type, sizeof typed - 1);
  uint32_t changed = 0;
  d.steps(steps);
  const Status s = zolzu2::ExplorerTypeEditor(add, &options, typed, description, &icon, &changed);
  return s != 0 ? s : changed != 0 ? 0 : StatusFailed;
}

// The Explorer Options window; 0 only when it says that an initial node was written.
Status OptionsWindow(sweep::Drive& d, const std::string& steps) {
  uint32_t rootsChanged = 0;
  d.steps(steps);
  const Status s = zolzu2::ExplorerOptionsWindow(nullptr, &rootsChanged);
  return s != 0 ? s : rootsChanged != 0 ? 0 : StatusFailed;
}

// The registry editor as the host's REGEDIT window holds it (a frame, a node-list control
// over the window's view, the editor opened in it and its top node current), and its
// Options dialog taking the steps; the dialog's answer.
Status RegistryOptions(sweep::Drive& d, const std::string& steps) {
  d.steps(steps);
  HostFrame* frame = nullptr;
  if (Status s = HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, "Registry Editor", 0); s != 0 || !frame)
    return s != 0 ? s : StatusFailed;
  RegeditView view{};
  view.registryHandle = zolzu2::Session();
  ControlHandle* control = nullptr;
  Status s = HostFrameSetGeometry(frame, 2, 2, 30, 100);
  if (s == 0) s = HostFrameCreateWindow(frame, &frame->client, 1, 1, 999, 999, 0);
  if (s == 0) {
    ControlAttribute create[] = {AttrInt(zolzu2::attr::Width, 400), AttrInt(zolzu2::attr::Height, 300),
                                 AttrPtr(zolzu2::attr::CallbackData, &view)};
    s = HostCreateControl(&control, frame->client, frame->client, ClassNodeListMain, create, 3, nullptr);
  }
  if (s == 0 && control) s = zoltest::CallRoutine<routine::RegeditOpen>(control, nullptr, 0);
  if (s == 0 && control) {
    auto& controls = d.host.area<sim::Controls>();
    ControlAttribute tree = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
    ControlGetAttributes(control, &tree, 1);
    sim::SimControl* t = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(tree)));
    NodeRecord* top = t ? controls.NodeByPath(*t, {"ZOL_REGISTRY"}) : nullptr;
    if (top) controls.TreeSelect(*t, top);
    s = top ? zolzu2::RegeditOptionsDialog(control) : StatusFailed;
  }
  if (control) ControlDestroy(control);
  RegeditViewRelease(view);
  HostFrameClose(frame);
  HostFrameDestroy(frame);
  return s != 0 ? s : control ? 0 : StatusFailed;
}

// The editor's options in the user's registry, as an earlier session left them.
void UserOptions(Scene& scene) {
  scene.Registry();
  zoltest::SetRegistryText("CORE\\REGEDIT\\INIT", "Viewhex", "no", sim::RegistryView::User);
  zoltest::SetRegistryNumber("CORE\\REGEDIT\\INIT", "Fullstatus", 1, sim::RegistryView::User);
}

// The merged view and hexadecimal numbers chosen, and OK.
constexpr char kMergedAndHex[] = "select 2 in radio#1\npress checkbox#3\npress \"OK\"";

const Row kRows[] = {
    {"TypeEditor/RemoveSystemAction", FileTypes,
     [](sweep::Drive& d) { return TypeEditor(d, "TXT", 23, "select 2 in list#1\npress \"Remove\"\nanswer ok\npress \"OK\""); },
     true},
    {"TypeEditor/AddActionAfterEdit", FileTypes,
     [](sweep::Drive& d) {
       return TypeEditor(d, "TXT", 23,
                         "select 1 in list#1\n" + AddAction("&Print", "HARDCOPY FILE='%s'") + "press \"OK\"");
     },
     true},
    {"TypeEditor/DefaultActionOfUsersType", ChangedTxt,
     [](sweep::Drive& d) { return TypeEditor(d, "TXT", 500, "select 1 in list#1\npress \"Set Default\"\npress \"OK\""); },
     true},
    {"TypeEditor/RemoveSystemIcon", FileTypes,
     [](sweep::Drive& d) { return TypeEditor(d, "TXT", 23, std::string(kChooseNoIcon) + "press \"OK\"\nanswer yes"); },
     true},
    {"TypeEditor/ChangeIcon", FileTypes,
     [](sweep::Drive& d) { return TypeEditor(d, "TXT", 23, std::string(kChooseIcon) + "press \"OK\""); }, true},
    {"TypeEditor/ResetUsersType", ChangedTxt,
     [](sweep::Drive& d) { return TypeEditor(d, "TXT", 500, "press \"Reset\"\nanswer ok\npress \"OK\""); }, true},
    // The Add Action prompt and the icon selector come up at once: one the host could not
    // show is told, and OK stores the rest.
    {"TypeEditor/NewType", FileTypes,
     [](sweep::Drive& d) {
       return TypeEditor(d, "", NoIcon,
                         "type \"MD\" in entry#1\ntype \"Markdown\" in entry#2\n" + std::string(kChooseIcon) +
                             AddAction("&Open", "JOTTER FILE='%s'") + "press \"OK\"",
                         1);
     },
     true, true},
    {"ExplorerOptions/RemoveIcon", FileTypes,
     [](sweep::Drive& d) {
       d.steps("select 3 in choice#1\nselect \"TXT\" in list#1\npress \"Remove\"\nanswer ok\npress \"Close\"");
       return zolzu2::ExplorerOptionsWindow(nullptr, nullptr);
     }},
    {"ExplorerOptions/InitialNodeOn", [](Scene& s) { s.Registry(); },
     [](sweep::Drive& d) {
       return OptionsWindow(d, "select 4 in choice#1\nselect \"Extensions\" in list#1\npress \"Add...\"\npress \"Close\"");
     },
     true},
    {"RegeditOptions/NoUserCopy", [](Scene& s) { s.Registry(); },
     [](sweep::Drive& d) { return RegistryOptions(d, kMergedAndHex); }, true},
    {"RegeditOptions/OverUserCopy", UserOptions, [](sweep::Drive& d) { return RegistryOptions(d, kMergedAndHex); },
     true},
    // Reset reads the site's options at once: a refusal there is told, and OK then stores
    // the options shown.
    {"RegeditOptions/Reset", UserOptions,
     [](sweep::Drive& d) { return RegistryOptions(d, "press \"Reset\"\npress \"OK\""); }, true, true},
};

}  // namespace

std::span<const Row> SettingRows() { return kRows; }

}  // namespace storesweep
