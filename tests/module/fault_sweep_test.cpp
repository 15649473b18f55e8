// Every built routine's main path, run once per host service it calls with that service
// failing: once on one call, and from that call on.  Nothing may crash, and the host's
// accounting must be clean afterwards (what the user would have answered does not count:
// a failure changes which questions are asked).
//
// A new routine adds a row to kRows (or to its part's rows, fault_sweep_*_rows.cpp): its
// name and a driver that runs its main path with the script steps that path needs.  The
// services are found by a clean run of the driver.  Each row is a test of its own, so
// that the rows run side by side; a check names every service the module calls that no
// row fails.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/attributes.h"
#include "explorer_nodes/folder_entries.h"
#include "explorer_nodes/host_folders.h"
#include "host/explorer.h"
#include "module/explorer_record.h"
#include "simhost/library/libraries.h"
#include "host/entries.h"
#include "host/files.h"
#include "host/variables.h"
#include "host/host_folders.h"
#include "host/nodes.h"
#include "host/properties.h"
#include "host/registry.h"
#include "host/regedit.h"
#include "host/library_options.h"
#include "host/selectors.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_state.h"
#include "module/member_requests.h"
#include "regedit/regedit.h"
#include "selectors/lib_option.h"
#include "simhost/library/libraries.h"
#include "simhost/commands/commands.h"
#include "simhost/files/files.h"
#include "simhost/session/session_area.h"
#include "simhost/text/text_area.h"
#include "simhost/windows/explorer_host.h"
#include "simhost/zrx/zrx_area.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/controls/tree.h"
#include "simhost/registry/registry.h"
#include "simhost/siblings/siblings.h"
#include "tests/module/fault_sweep.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"
#include "zrx/zrx.h"

namespace {

using zoltest::CallRoutine;
using zoltest::TestFrame;

// Rows that need message texts of their own put them in this set on the fresh host before they
// call the routine: the catalog box uses 1, 2 and 100, the status question 7, the text loader 3.
constexpr int32_t kSweepMessageSet = 900;

using sweep::Drive;
using sweep::Row;

// A callback that does nothing and answers 0, the value the drivers take for success.
// PromptBoxByMessage is given it so that the dialog has something to call.
Status Quiet(ControlHandle*, ControlEvent*, ControlAttribute*, int32_t) { return 0; }
// The listeners' method slot: it accepts whatever message a notification sends and answers 0, so
// what goes wrong in a notifying run comes from the failed service and not from the listener.
Status QuietMethods(ControlHandle*, int32_t, ControlAttribute*, int32_t) { return 0; }

// A control of the driver's own, told by the listener routines.
struct SweepListener {
  // The handle points back at the listener holding it and at that listener's own method table.
  // Once wired, a listener must therefore stay at its address until it is removed.
  ControlHandle handle{};
  ControlMethodTable methods{};
};

// Registers two listeners under key 7, runs `between`, then removes those that were registered.
// The rows using it do not arm themselves, so the faults also reach the adding and the removing; a
// refused add leaves a null node, which the removal skips.
void TwoListeners(Drive& d, const std::function<void(SweepListener*)>& between) {
  // The deque gets its two elements at once and is not resized afterwards, so the addresses stored
  // in the handles stay good.
  std::deque<SweepListener> ls(2);
  ListenerNode* nodes[2] = {};
  for (int i = 0; i < 2; ++i) {
    ls[i].handle.instance = &ls[i];
    ls[i].handle.methods = &ls[i].methods;
    // The callback is registered with the deque's address as its owner, which is the token
    // FreeCallbacksOf takes at the end to give back both listeners' callbacks together.
    ls[i].methods.slot[SlotMethods] = d.host.MakeHostCallback(&QuietMethods, &ls);
    CallRoutine<routine::ListenerAdd>(uint64_t{7}, &ls[i].handle, &nodes[i]);
  }
  between(&ls[0]);
  for (ListenerNode* n : nodes)
    if (n) CallRoutine<routine::ListenerRemove>(n);
  // The callbacks go last, after the removals, since a registered listener could still be reached
  // through its method slot until then. Left out, they would stay with the host and show up in its
  // accounting.
  d.host.FreeCallbacksOf(&ls);
}

// Opens an Explorer as the host's EXPROOT does, its option words current.
void OpenExplorer(Drive& d, const char* options, const char* steps) {
  auto& commands = d.host.area<sim::Commands>();
  // The command is built as text and made current the way the host would have it: with the options
  // LIB=WORK it reads EXPROOT LIB=WORK; and nothing of it is left queued once it has been taken.
  commands.Submit(std::string("EXPROOT ") + options + ";");
  commands.TakeNext();
  // The command word itself is taken off first, so that the routine starts reading at the options
  // that follow it.
  commands.NextToken();
  d.steps(steps);
  // Just the window's own run is armed. Submitting the command and queueing the steps come before
  // it, as a failure there would keep the routine from being reached at all.
  d.Arm();
  CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, nullptr, nullptr);
  d.Disarm();
}

// An Explorer opened on a folder with two files and a sub-folder, running the steps: the
// workers that have no routine of their own are reached through the commands and keys.
void FolderExplorer(Drive& d, const char* steps) {
  // The folder is a local of this function and OpenExplorer returns only when the window has
  // ended, so the files are there for as long as the window may look at them.
  zoltest::TempFolder dir;
  dir.Folder("sub");
  dir.File("a.txt");
  dir.File("b.txt");
  // The path stands in quotes, and NODE=data gives the folder's node the name that steps such as
  // node expand "data" look for in the tree.
  const std::string options = "DIR='" + dir.Path() + "' NODE=data";
  OpenExplorer(d, options.c_str(), steps);
}

// A node-list control in an Explorer frame over a folder with a file and a sub-folder; the
// body makes nodes, which are then selected, expanded and destroyed with the control.
void FolderNodes(Drive& d,
                 const std::function<void(ControlHandle*, std::vector<ControlAttribute>&, Drive&)>& body) {
  // The folder is declared before the frame, so it is removed after the frame is gone and no node
  // outlives the files it shows.
  zoltest::TempFolder dir;
  dir.Folder("sub");
  dir.File("a.txt");
  TestFrame frame("Explorer");
  ControlAttribute create[] = {AttrInt(zolzu2::attr::Width, 500),
                               AttrInt(zolzu2::attr::NodeListViewClass, ClassList)};
  ControlHandle* control = nullptr;
  HostCreateControl(&control, frame.window(), frame.window(), ClassNodeList, create, 2, nullptr);
  // Without the control there is nothing for the body to act on. The creation is not armed by the
  // rows that use this helper, so the clean path gets past here.
  if (!control) return;
  const std::string path = dir.Path();
  // The order matters to the bodies: item 0 is the parent node, null here for a node at the top,
  // item 1 the title and item 2 the path, which the disk notice rows read back. The path is
  // borrowed from the local string, not copied into the list.
  std::vector<ControlAttribute> list = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr},
                                        AttrStr(0, "Top"), AttrStr(0, path.data(), static_cast<int64_t>(path.size())),
                                        AttrStr(0, "", 0)};
  body(control, list, d);
  // The tree is asked for after the body has run, because the body is what makes the nodes to be
  // selected and expanded.
  ControlAttribute tree = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &tree, 1);
  auto& controls = d.host.area<sim::Controls>();
  // A body whose node creation failed leaves the tree without a top node; the selection is then
  // skipped and the control still comes down.
  if (auto* t = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(tree))); t && t->tree && t->tree->top) {
    // The rows that arm do so inside the body, so these two actions run with the fault lifted.
    // They show whether a node made while a service failed can still be shown and opened.
    controls.TreeSelect(*t, t->tree->top);
    controls.TreeExpand(*t, t->tree->top);
  }
  // Destroying the control is what lets go of the nodes, so it comes before the frame and the
  // folder leave scope.
  ControlDestroy(control);
}

// A host-folder root made and current, so that its list shows the folder with its first
// row selected; the body then acts on the tree, the list and the root node.
void CurrentFolder(Drive& d, const std::function<void(ControlHandle*, sim::SimControl&, sim::SimControl&, NodeRecord*)>& body) {
  // Builds on FolderNodes: its body makes the root node, selects it to get the folder's list, and
  // passes tree, list and node on. None of this is armed, so the caller's body decides which part
  // is to fail.
  FolderNodes(d, [&body](ControlHandle* control, std::vector<ControlAttribute>& list, Drive& dd) {
    CallRoutine<routine::HostFolderNodeInit>(control, list.data(), 4);
    auto& controls = dd.host.area<sim::Controls>();
    // Looks up a part of the node list, tree or view, by its attribute code: the control answers
    // with a handle, and the host's table turns that into the control the driver can act on.
    auto part = [&](int16_t code) {
      ControlAttribute a = AttrQuery(code, AttrPointer);
      ControlGetAttributes(control, &a, 1);
      return controls.Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
    };
    sim::SimControl* tree = part(zolzu2::attr::NodeListTree);
    if (!tree || !tree->tree || !tree->tree->top) return;
    NodeRecord* top = tree->tree->top;
    controls.TreeSelect(*tree, top);
    // The current folder node shows its own list.
    sim::SimControl* view = part(zolzu2::attr::NodeListView);
    // The view is fetched after the tree selection for the same reason: before it, the list would
    // not be the folder's.
    if (!view) return;
    // Rows count from 1, so this takes the first one. An empty list is left without a selection.
    if (!view->rows.empty()) controls.Select(*view, {1});
    body(control, *tree, *view, top);
  });
}

// The menu asked for on the list's first row or on the root node, and an item of it taken
// (by default a new folder made).
void FolderMenu(Drive& d, bool ofNode,
                const char* steps = "pick \"New Folder...\"\ntype \"made\" in entry#1\npress \"OK\"") {
  // The captured steps are queued right before Arm(), after the folder has been set up, so nothing
  // in the set-up can use them up.
  CurrentFolder(d, [&d, ofNode, steps](ControlHandle*, sim::SimControl& tree, sim::SimControl& view, NodeRecord* top) {
    auto& controls = d.host.area<sim::Controls>();
    d.steps(steps);
    d.Arm();
    // Two ways into the same kind of menu: for the node, the tree raises the menu event with the
    // root node's address carried as a number; for the list, its popup is asked for on the row
    // selected before.
    if (ofNode)
      controls.FireNode(tree, FolderEventMenu, 0,
                        {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(top), nullptr}});
    else
      controls.Popup(view);
    d.Disarm();
  });
}

// The window's main path: a view word, a refresh, a word nobody knows, then the close.
constexpr const char* kExplorerSteps = "command \"DETAILS\"\ncommand \"REFRESH\"\ncommand \"BOGUS\"\nclose";

// A folder of two items, a library and a nested folder, saved as WORK.DESK.MAIN with the
// nested one as WORK.DESK.SUB; the siblings installed.
struct SweepFolder {
  // The records below point into this object: items to visuals, keys and names, the folder to its
  // items. It must stay where it was constructed until the save has finished, and a copy would
  // still point into the first one.
  FolderItemVisual visuals[2] = {{"LIBRARY", 0, "", 0}, {"Folders", 0, "", 0}};
  FolderItem items[2] = {};
  FolderRecord folder{};
  char libKey[8] = "SALES";
  char subKey[16] = "WORK.DESK.SUB";
  char name[8] = "Item";

  // `without` names siblings to leave out of the installation. It is empty by default; the row
  // without a folder manager passes ZOLFM.
  explicit SweepFolder(Drive& d, std::span<const std::string> without = {}) {
    sim::InstallSiblings(d.host, without);
    // The kind is a field of eight characters filled up with blanks and has no terminating null,
    // so eight bytes are copied: LIBPTR with two blanks, FOLDPTR with one.
    std::memcpy(items[0].kind, "LIBPTR  ", 8);
    std::memcpy(items[1].kind, "FOLDPTR ", 8);
    for (int i = 0; i < 2; ++i) {
      items[i].visual = &visuals[i];
      items[i].name = name;
    }
    items[0].key = libKey;
    items[1].key = subKey;
    // The two items form a chain that can be walked both ways. The outer links stay null from the
    // zeroed records and mark its ends, and itemCount has to agree with the length of the chain,
    // 2.
    items[0].next = &items[1];
    items[1].prev = &items[0];
    folder = FolderRecord{};
    folder.itemCount = 2;
    folder.first = &items[0];
    folder.last = &items[1];
  }
  // Saves this same record under the entry name given, in the catalog WORK.DESK. The rows ignore
  // the status, since what they look at is the accounting and not the result.
  Status Save(const char* entry) {
    LibraryItemRef ref = Ref(entry);
    // The routine takes the address of a pointer, so it gets a local one and the member stays as
    // it is for the next save.
    FolderRecord* p = &folder;
    return CallRoutine<routine::FolderEntrySave>(nullptr, &ref, &p);
  }
  // Builds the reference of a FOLDER entry in WORK.DESK. Libref and type are blank-padded to
  // eight, the two names carry lengths instead: Ref("MAIN") has nameLength 4 and entryLength 4.
  // The entry name must fit its field, as it is copied by its own length.
  static LibraryItemRef Ref(const char* entry) {
    LibraryItemRef ref{};
    std::memcpy(ref.libref, "WORK    ", 8);
    ref.nameLength = 4;
    std::memcpy(ref.name, "DESK", 4);
    ref.entryLength = static_cast<int16_t>(std::strlen(entry));
    std::memcpy(ref.entryName, entry, std::strlen(entry));
    std::memcpy(ref.type, "FOLDER  ", 8);
    return ref;
  }
};
// A list of two columns and two rows, the second selected, in a frame of its own; the
// command current (its options are the routine's), and the routine run on the list.
template <class R>
void CopyList(Drive& d, const char* command) {
  TestFrame frame("Explorer");
  ControlHandle* list = nullptr;
  HostCreateControl(&list, frame.window(), frame.window(), ClassList, nullptr, 0, nullptr);
  if (!list) return;
  for (const char* title : {"Name", "Note"}) {
    ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 10), AttrStr(0, title)};
    ControlMethods(list, ListAddColumn, column, 3);
  }
  // The cell lengths are given by hand and do not count the terminator: a<b is 3 and x "y" is 5. A
  // wrong number here would make the list show other text than the literal holds.
  TextItem a[] = {{3, 0, "a<b"}, {5, 0, "x \"y\""}}, b[] = {{1, 0, "c"}, {0, 0, ""}};
  TextItem* rows[] = {a, b};
  // The row list states its shape, two rows of two cells, which must match the arrays it points
  // to.
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 2, 2, rows)};
  ControlMethods(list, ListAddRows, add, 3);
  // Rows count from 1, so the selected one is b: the text c and an empty note.
  const int32_t second[] = {2};
  ControlAttribute select = AttrArray(zolzu2::attr::Selection, AttrIntArray, 1, second);
  ControlSetAttributes(list, &select, 1);
  auto& commands = d.host.area<sim::Commands>();
  // Here the command word is left in place, unlike in OpenExplorer: the command is made current
  // and no token is taken off before the routine runs.
  commands.Submit(std::string(command) + ";");
  commands.TakeNext();
  // The list, its rows and the selection exist already, so the faults hit just the copying; the
  // list is destroyed after Disarm() with the services working again.
  d.Arm();
  CallRoutine<R>(list);
  d.Disarm();
  ControlDestroy(list);
}

// The node-list control as the key handlers see it: its window, a list with one row as
// its view and tree, and a current node.
struct KeyScene {
  // The scene is a control made by hand: the handle's instance is the scene itself and its method
  // table has the slots a handler is expected to use. KeySceneGet gets the scene back through that
  // instance.
  ControlHandle handle{};
  ControlMethodTable methods{};
  // The answers to attribute queries by attribute code. Pointers are kept as integers, the form an
  // attribute's value has.
  std::map<int16_t, int64_t> values;
};
// Answers a query from the map. A code the map does not hold gives 0, which reads as a null handle
// or a zero count; the count is checked first so that asking does not add an entry. It reports
// success in either case.
Status KeySceneGet(void* instance, ControlAttribute* list, int32_t count) {
  auto* k = static_cast<KeyScene*>(instance);
  for (int32_t i = 0; i < count; ++i) list[i].value = k->values.count(list[i].code) ? k->values[list[i].code] : 0;
  return 0;
}
// Runs a key handler against a KeyScene: a real list with one row serves as both the view and the
// tree, and the current node is an empty record. The body is armed; the list, the callback and
// anything the handler queued are cleared away after it.
void KeyEvents(Drive& d, const char* name, const char* type, const std::function<void(ControlHandle*)>& body) {
  TestFrame frame("Explorer");
  ControlHandle* view = nullptr;
  HostCreateControl(&view, frame.window(), frame.window(), ClassList, nullptr, 0, nullptr);
  if (!view) return;
  // The cells follow the order of the Explorer's lists: name, a second column, type and path. The
  // text lengths come from the arguments, so a name with an apostrophe needs no special care here.
  TextItem cells[4] = {{static_cast<uint32_t>(std::strlen(name)), 0, name}, {1, 0, "1"},
                       {static_cast<uint32_t>(std::strlen(type)), 0, type}, {0, 0, ""}};
  TextItem* rows[] = {cells};
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 1, 4, rows)};
  ControlMethods(view, ListAddRows, add, 3);
  KeyScene scene;
  // The record is zeroed but its address is not null, so a handler finds a current node without
  // any node data behind it.
  NodeRecord record{};
  scene.handle.instance = &scene;
  scene.handle.methods = &scene.methods;
  // The scene's address is the callback's owner, and FreeCallbacksOf below uses it to give the
  // callback back. Without that the handle would count as left over.
  scene.methods.slot[SlotGetAttributes] = d.host.MakeHostCallback(&KeySceneGet, &scene);
  scene.values = {{zolzu2::attr::NodeListWindow, reinterpret_cast<intptr_t>(frame.get())},
                  {zolzu2::attr::NodeListView, reinterpret_cast<intptr_t>(view)},
                  {zolzu2::attr::NodeListTree, reinterpret_cast<intptr_t>(view)},
                  {zolzu2::attr::CurrentNode, reinterpret_cast<intptr_t>(&record)}};
  d.Arm();
  body(&scene.handle);
  d.Disarm();
  // A key's action may have been submitted as a command. Here no host loop follows to run it, so
  // the queue is emptied for the accounting.
  d.host.area<sim::Commands>().TakeQueued();
  ControlDestroy(view);
  d.host.FreeCallbacksOf(&scene);
}

// A key pressed on the node of WORK's catalog Sales.
void SalesCatalogKey(ControlHandle* control, char key, NodeObject* object) {
  // Builds the node of the catalog Sales from three locals, which is enough because the handler is
  // called before they go. The libref points at a literal, blank-padded to eight.
  NodeEntry entry{};
  std::strcpy(entry.name, "Sales");
  entry.libref = "WORK    ";
  NodeData node{};
  // The object is the caller's: the row that opens the catalog passes none, the one that deletes
  // it passes an object with the libref WORK.
  node.object = object;
  node.entry = &entry;
  node.kind = NodeKindCatalog;
  NodeRecord record{};
  // The event is the key's character and the node record's address, both as integers.
  ControlAttribute event[] = {AttrInt(0, key), AttrInt(0, reinterpret_cast<intptr_t>(&record))};
  CallRoutine<routine::MemberKeyEvent>(control, &node, event);
}

// Accepts a change of attributes and drops it. The map keeps its values, so a later query gets the
// same answers as before the change.
Status KeySceneSet(void*, ControlAttribute*, int32_t) { return 0; }

// The Explorer control as the deletes of its selection see it: its window, a list of
// these rows (name, second, type, path), all selected, as its view and tree, and the kind
// of what the list shows.
void ExplorerSelection(Drive& d, int64_t kind, const std::vector<std::vector<std::string>>& rows,
                       const std::function<void(ControlHandle*)>& body) {
  // Sets up a list with the given rows, all selected, and a scene that names it as view and tree,
  // then arms around the body. Callers therefore must not arm again inside the body.
  TestFrame frame("Explorer");
  ControlHandle* view = nullptr;
  HostCreateControl(&view, frame.window(), frame.window(), ClassList, nullptr, 0, nullptr);
  if (!view) return;
  // The cells live here until the function ends, because the list of rows handed to the control
  // holds pointers into them. The texts themselves belong to the caller's `rows`.
  std::deque<std::vector<TextItem>> cells;
  std::vector<TextItem*> list;
  std::vector<int32_t> numbers;
  for (const auto& r : rows) {
    auto& c = cells.emplace_back();
    // The row's pointer is taken after its last cell is in, since a vector that grows may move its
    // cells.
    for (const auto& t : r) c.push_back(TextItem{static_cast<uint32_t>(t.size()), 0, t.c_str()});
    list.push_back(c.data());
    // The size after the push is the row's number counted from 1, so two rows give 1 and 2 and the
    // selection covers both.
    numbers.push_back(static_cast<int32_t>(list.size()));
  }
  // The row list promises four cells per row, so a row passed in must have four texts, empty ones
  // included. With no rows at all the count is 0 and the list stays empty.
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                            AttrRowList(0, static_cast<int64_t>(list.size()), 4, list.data())};
  ControlMethods(view, ListAddRows, add, 3);
  ControlAttribute select = AttrArray(zolzu2::attr::Selection, AttrIntArray, static_cast<int64_t>(numbers.size()),
                                      numbers.data());
  ControlSetAttributes(view, &select, 1);
  KeyScene scene;
  scene.handle.instance = &scene;
  scene.handle.methods = &scene.methods;
  // Both slots are registered with the scene as owner, and the one FreeCallbacksOf call at the end
  // returns the pair.
  scene.methods.slot[SlotGetAttributes] = d.host.MakeHostCallback(&KeySceneGet, &scene);
  scene.methods.slot[SlotSetAttributes] = d.host.MakeHostCallback(&KeySceneSet, &scene);
  // Pointers go into the map as integers. The current kind is the one value the caller picks; with
  // it the handlers can tell what the list shows.
  scene.values = {{zolzu2::attr::NodeListWindow, reinterpret_cast<intptr_t>(frame.get())},
                  {zolzu2::attr::NodeListView, reinterpret_cast<intptr_t>(view)},
                  {zolzu2::attr::NodeListTree, reinterpret_cast<intptr_t>(view)},
                  {zolzu2::attr::NodeListCurrentKind, kind}};
  d.Arm();
  body(&scene.handle);
  d.Disarm();
  ControlDestroy(view);
  d.host.FreeCallbacksOf(&scene);
}

// A parent key for user items, with an item "Old" that holds a nested one; the body gets
// the open key, which is closed afterwards.
void ItemKey(Drive& d, const std::function<void(uint32_t)>& body) {
  // Sets the registry up through the host's own calls and ahead of Arm(), so that the parent key
  // and the old item exist in the failing runs too.
  const SessionHandle session = d.host.Session();
  uint32_t parent = 0, old = 0;
  double disposition = 0;
  // The lengths leave out the terminator and count the escaped backslash as one character: CORE, a
  // backslash and SWEEP make 10, and Old, a backslash and Inner make 9.
  HostRegistryCreateKey(session, 0, "CORE\\SWEEP", 10, &parent, &disposition, 0);
  if (!parent) return;
  HostRegistryCreateKey(session, parent, "Old\\Inner", 9, &old, &disposition, 0);
  // The nested key was opened just to create it. It is closed here, so while the body runs the
  // parent is the one key this driver holds open.
  if (old) HostRegistryCloseKey(session, old);
  d.Arm();
  body(parent);
  d.Disarm();
  // The parent is closed after Disarm(), so that this close can't be the one that is refused; a
  // key counted as open afterwards is then the routine's.
  HostRegistryCloseKey(session, parent);
}

// A folder holding a tree to copy (src/a with a file and a sub-folder) and a target
// that holds part of it already (dst/a/f1), and a frame whose window owns the questions.
void HostFiles(Drive& d, const std::function<void(const zoltest::TempFolder&, HostFrame*)>& body) {
  zoltest::TempFolder dir;
  dir.Folder("src/a/sub");
  dir.File("src/a/f1", "new");
  dir.File("src/a/sub/f2", "new");
  // The link puts a third kind of entry beside the files and the folder, which the copying and
  // deleting of the tree has to get past.
  dir.Link("src/a/link", "f1");
  dir.Folder("dst/a");
  dir.File("dst/a/f1", "old");
  // The frame is made last and so goes first; the folder is removed after no window can refer to
  // it.
  TestFrame frame("Explorer");
  d.Arm();
  body(dir, frame.get());
  d.Disarm();
}
// Describes a path held in one piece: both lengths are the whole text. The record borrows the
// characters, so the string must live through the call; the rows keep their paths in named locals
// for that.
PathRecord PathOf(const std::string& text) {
  PathRecord r{};
  r.firstLength = r.length = text.size();
  r.text = text.data();
  return r;
}

// A list of the driver's own in a frame, with a row per path under the name, description,
// type and path columns, all selected; the first row's item carries the record and the
// hint window.  `drag` gets the list and the item, the frame's owner first.
void DragList(Drive& d, const std::function<void*(HostFrame*, ControlHandle*)>& record,
              const std::function<void(ControlHandle*, void*)>& drag) {
  TestFrame frame("Explorer");
  ControlHandle* list = nullptr;
  HostCreateControl(&list, frame.window(), 0, ClassList, nullptr, 0, nullptr);
  if (!list) return;
  // The columns are added before the rows and in the same order as the cells below.
  for (const char* title : {"Name", "Description", "Type", "Path"}) {
    ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 80), AttrStr(0, title)};
    ControlMethods(list, ListAddColumn, column, 3);
  }
  // Each length matches its literal: SALES 5, CAT 3, DATA 4, CATALOG 7, and 6 for both paths. The
  // descriptions are empty, so the drag meets rows with a missing text.
  TextItem a[] = {{5, 0, "SALES"}, {0, 0, ""}, {4, 0, "DATA"}, {6, 0, "/tmp/a"}};
  TextItem b[] = {{3, 0, "CAT"}, {0, 0, ""}, {7, 0, "CATALOG"}, {6, 0, "/tmp/b"}};
  TextItem* rows[] = {a, b};
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 2, 4, rows)};
  ControlMethods(list, ListAddRows, add, 3);
  ControlMethods(list, ListSelectAll, nullptr, 0);
  // The record is asked for here and not passed in ready-made because the caller's records may
  // need the frame and the list, which exist only now.
  ControlAttribute attrs[] = {AttrPtr(zolzu2::item::Record, record(frame.get(), list)), AttrPtr(ItemHintWindow, frame.get())};
  sim::Controls& controls = d.host.area<sim::Controls>();
  // The item is given to the first row, which this call counts as 0, unlike the row numbers of a
  // selection.
  void* item = controls.GiveRowItem(*controls.Find(list), 0, attrs, 2);
  d.Arm();
  drag(list, item);
  d.Disarm();
  ControlDestroy(list);
}

// A drop on an item of the Explorer's list, which serves as its tree too: the item
// carries the buffers, the operation, the representation and the record; `drop` gets the
// scene's control, a drop event naming the node, and the item with the node beside it.
void DropOnItem(Drive& d, const std::vector<std::string>& buffers, int64_t operation, const char* representation,
                void* record, void* node, const std::function<void(ControlHandle*, NodeEvent*, ControlAttribute*)>& drop) {
  // ExplorerSelection arms around its body, so the making of the item below is part of what can
  // fail, along with the drop itself. No rows are needed, as the dropped item carries the data.
  ExplorerSelection(d, -1, {}, [&](ControlHandle* control) {
    ControlAttribute viewAttr = AttrQuery(zolzu2::attr::NodeListView, AttrPointer);
    ControlGetAttributes(control, &viewAttr, 1);
    auto* view = static_cast<ControlHandle*>(AttrValuePointer(viewAttr));
    std::vector<DndBuffer> list;
    // The buffers point at the caller's strings and take their byte counts from them, so data with
    // null bytes in it, such as member records, goes through whole. The strings must outlive the
    // drop.
    for (const std::string& b : buffers) list.push_back(DndBuffer{0, b.size(), const_cast<char*>(b.data())});
    ControlAttribute attrs[] = {
        ControlAttribute{ItemDragData, 0, AttrBufferList, 0, 0, static_cast<int64_t>(list.size()), list.data()},
        ControlAttribute{ItemDropOperation, 0, AttrMask, 0, 0, operation, nullptr},
        AttrStr(ItemDropRepresentation, representation), AttrPtr(zolzu2::item::Record, record)};
    void* item = nullptr;
    // The record is the last attribute, so a count of 3 leaves it out when the caller has none.
    ControlAddItem(view, &item, attrs, record ? 4 : 3);
    // The node travels twice, in the event and as the second argument, because the handlers are
    // given both.
    NodeEvent event{TreeEventDrop, 0, nullptr, 0, 0, reinterpret_cast<uintptr_t>(node), 0, nullptr};
    ControlAttribute args[] = {AttrPtr(0, item), AttrPtr(0, node)};
    drop(control, &event, args);
    if (item) ControlDeleteItem(view, item);
  });
}

// Two member records of WORK, A and B, as a drag hands them over.
std::string WorkRecords() {
  // Returns the bytes of two LibraryItemRef records one after the other, 2 *
  // sizeof(LibraryItemRef) in all; the drag format has no separator between them.
  std::string bytes;
  for (const char* name : {"A", "B"}) {
    // The record is zeroed first, so fields not set here, such as the entry name and its length,
    // are 0 and not left-over bytes in the buffer.
    LibraryItemRef r{};
    std::memcpy(r.libref, "WORK    ", 8);
    r.nameLength = 1;
    r.name[0] = name[0];
    std::memcpy(r.type, "DATA    ", 8);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

// Every message of a drag, the start twice, as the host may send them.
template <class R>
void DragMessages(ControlHandle* list, void* item) {
  // The second start comes after the pointer has left but before the drag has ended, so it meets
  // what the first start set up. The cancel comes last, when the drag has already been ended once.
  for (int32_t m : {DragStarts, DragDataWanted, DragOver, DragLeft, DragStarts, DragEnded, DragCancelled})
    CallRoutine<R>(m, item, list);
}

// A member list's records: its view, node info and data, living as long as the driver.
struct MemberList {
  // The three records refer to each other: data to view and info, info to the libref inside view.
  // The list item gets the address of data, so the object has to outlive the drag, and the rows
  // declare it before calling DragList.
  NodeObject view{};
  NodeEntry info{};
  NodeData data{};
  void* Make(HostFrame* frame, ControlHandle* explorer, uint32_t kind) {
    // Static, as the view keeps these pointers after Make has returned.
    static const char* const reps[RepresentationCount] = {"T", "C", "E", "O"};
    view.owner = frame->owner;
    view.explorer = explorer;
    for (int r = 0; r < RepresentationCount; ++r) view.representations[r] = reps[r];
    std::memcpy(view.libref, "WORK    ", 8);
    view.catalogLength = 3;
    std::memcpy(view.catalog, "CAT", 3);
    std::strcpy(info.name, "CAT");
    info.libref = view.libref;
    data.object = &view;
    data.entry = &info;
    // The kind says what the list holds. It is a plain field, so the member row can change it
    // between two rounds of messages without building the records again.
    data.kind = kind;
    return &data;
  }
};

// The registry editor in a node-list control of a frame of its own, with the view the
// window owns: `start` plants it (after `setUp`, whose calls do not fail), the control
// then comes down with what it made.
void RegistryEditor(Drive& d, const std::function<void(ControlHandle*)>& start,
                    const std::function<void(ControlHandle*)>& setUp = {}, bool hex = false) {
  TestFrame frame("Registry Editor");
  // The view lives in this function and the control gets its address as callback data. The control
  // must therefore be destroyed before the view is released.
  RegeditView view{};
  view.registryHandle = zolzu2::Session();
  view.viewHex = hex ? 1 : 0;
  ControlAttribute create[] = {AttrInt(zolzu2::attr::Width, 400), AttrInt(zolzu2::attr::Height, 300),
                               AttrPtr(zolzu2::attr::CallbackData, &view)};
  ControlHandle* control = nullptr;
  HostCreateControl(&control, frame.window(), frame.window(), ClassNodeList, create, 3, nullptr);
  if (!control) return;
  // The set-up runs before Arm(): rows that need the editor opened and a key selected do it here,
  // so that the faults fall on the commands alone.
  if (setUp) setUp(control);
  d.Arm();
  start(control);
  d.Disarm();
  ControlDestroy(control);
  // What the view gathered while the editor ran is released after the control is gone and with the
  // services working again.
  RegeditViewRelease(view);
}

// The Options window in a node-list control of a frame of its own, with a group expanded
// and a subgroup's options listed; the control then comes down with every node.
void OptionsWindow(Drive& d) {
  TestFrame frame("Options");
  ControlAttribute create[] = {AttrInt(zolzu2::attr::Width, 400), AttrInt(zolzu2::attr::Height, 300)};
  ControlHandle* control = nullptr;
  HostCreateControl(&control, frame.window(), frame.window(), ClassNodeList, create, 2, nullptr);
  if (!control) return;
  static char top[] = "";
  // The second attribute is the title of the top node, which is why the paths below start with
  // Options.
  ControlAttribute pair[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, top}, AttrStr(0, "Options")};
  d.Arm();
  // Opening the window, expanding the group and listing the subgroup form one armed stretch, so a
  // service used in just one of them is found by the clean run too.
  CallRoutine<routine::OptionsWindowOpen>(control, pair);
  auto& controls = d.host.area<sim::Controls>();
  ControlAttribute t = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &t, 1);
  if (sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(t)))) {
    // A node that a failure kept from being made is not found, and the step on it is left out; the
    // rest still runs.
    if (NodeRecord* group = controls.NodeByPath(*tree, {"Options", "Session and windows"})) controls.TreeExpand(*tree, group);
    if (NodeRecord* sub = controls.NodeByPath(*tree, {"Options", "Session and windows", "Display"}))
      controls.TreeSelect(*tree, sub);
  }
  d.Disarm();
  // The nodes are freed by the control's destruction, outside the armed stretch, so nodes left
  // after it come from the run before.
  ControlDestroy(control);
}

// A new binary value and a change of it through their dialogs, in the merged registry's
// CORE key.
void ValueEditing(Drive& d) {
  TestFrame frame("Registry Editor");
  RegeditView view{};
  view.registryHandle = zolzu2::Session();
  // A key node built by hand in place of one from the tree: root, path with its length, and the
  // view that owns it are set, the rest is zero.
  RegeditKeyNode node{};
  node.rootKey = RegistryRootMerged;
  std::memcpy(node.keyPath, "CORE", 4);
  node.keyPathLength = 4;
  node.ownerView = &view;
  // The steps for both dialogs are queued at once and used in order: the first run types the name
  // and 01 02, the second replaces the data with 0a. The loop below must keep that order.
  d.steps("type \"made\" in entry#1\ntype \"01 02\" in entry#2\npress \"OK\"\ntype \"0a\" in entry#2\npress \"OK\"");
  d.Arm();
  // New comes before modify because the change applies to the value that the first pass creates.
  for (int32_t flags : {zolzu2::RegeditEditNew, zolzu2::RegeditEditModify}) {
    // A change starts from the name and text of the value made first.
    const bool change = flags == zolzu2::RegeditEditModify;
    char name[RegeditTextBuffer] = {};
    // A new buffer for each pass, of the 8192 bytes that `size` announces; the two numbers have to
    // be changed together.
    std::string data(8192, '\0');
    if (change) {
      std::memcpy(name, "made", 4);
      // The dialog takes the bytes typed with a blank between them, while the stored value is
      // passed in with a comma, as 01,02. That is five characters, and the zeroed buffer ends the
      // text.
      std::memcpy(data.data(), "01,02", 5);
    }
    int32_t size = 8192, accepted = 0;
    zolzu2::RegeditEditValue(frame.get(), &node, "Binary Value", name, data.data(), &size, RegistryBinary, flags,
                             &accepted);
  }
  d.Disarm();
}

// The unsigned value dialog: a number typed in decimal and switched to hexadecimal.
void UnsignedValue(Drive& d) {
  TestFrame frame("Registry Editor");
  // The number's buffer has one byte beyond RegeditNumberText for the terminating null.
  char name[RegeditTextBuffer] = {}, data[zolzu2::RegeditNumberText + 1] = {};
  int32_t nameLength = 0, dataLength = 0, flags = 0, accepted = 0;
  uint32_t number = 0;
  // The radio button is pressed after the number is typed, so the dialog has a text to convert:
  // 255 in decimal is FF in hexadecimal.
  d.steps("type \"v\" in entry#1\ntype \"255\" in entry#2\nselect 1 in radio#1\npress \"OK\"");
  d.Arm();
  // 22 is the length of the title, Unsigned Integer Value, without a terminator.
  zolzu2::RegeditValueDialog(frame.get(), "Unsigned Integer Value", 22, name, &nameLength, data, &dataLength, &number,
                             &flags, &accepted);
  d.Disarm();
}

// The key commands of the editor on the user's key U, through its routines with the
// current item U: a new key, a copy of U pasted into U (refused), the new key deleted,
// U renamed.
void KeyCommands(Drive& d) {
  // The key is put straight into the simulated registry, not through a host service, so it counts
  // as no call and exists in each run.
  d.host.area<sim::Registry>().CreatePath(sim::RegistryKeyPath{sim::RegistryView::User, {"U"}}, nullptr);
  // Opens the editor and makes U current before anything is armed, since the commands act on the
  // current item. Without a tree it returns before queueing the steps.
  const auto setUp = [&d](ControlHandle* control) {
    CallRoutine<routine::RegeditOpen>(control, nullptr, 0);
    ControlAttribute t = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
    ControlGetAttributes(control, &t, 1);
    auto& controls = d.host.area<sim::Controls>();
    sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(t)));
    if (!tree) return;
    controls.TreeExpand(*tree, controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_USER_ROOT"}));
    if (NodeRecord* u = controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"})) controls.TreeSelect(*tree, u);
    // The steps answer the commands in the order they run: the new key's name K, an OK for the
    // refused paste, an OK for the deletion, and the new name U2. A command added in between needs
    // its step at the same place.
    d.steps("type \"K\" in entry#1\npress \"OK\"\nanswer ok\nanswer ok\ntype \"U2\" in entry#1\npress \"OK\"");
  };
  // The rename comes last, since after it the key is no longer called U and K has to be deleted
  // from the place it was made in.
  const auto commands = [](ControlHandle* control) {
    int32_t accepted = 0;
    zolzu2::RegeditNewKey(control, &accepted);
    zolzu2::RegeditCopyItem(control, 0, 1);
    // The paste aims at the very key that was copied. The refusal is meant to happen, and its
    // message is what the first of the two OK answers is for.
    zolzu2::RegeditPasteItem(control, 1);
    zolzu2::RegeditDeleteKey(control, "K", 1, &accepted);
    zolzu2::RegeditRenameItem(control, 0, 1);
  };
  RegistryEditor(d, commands, setUp);
}

// The registry files, Find and the Options dialog on the user's key U: an export, its
// import, a find through the dialog and Find next, and Options accepted as it stands.
void FilesFindOptions(Drive& d) {
  sim::InstallSiblings(d.host);
  d.host.area<sim::Registry>().CreatePath(sim::RegistryKeyPath{sim::RegistryView::User, {"U"}}, nullptr);
  // The folder is declared before the editor runs and outlives it, so the exported file is still
  // there when the import reads it.
  zoltest::TempFolder folder;
  const std::string file = folder / "u.zolxreg";
  const auto setUp = [&](ControlHandle* control) {
    CallRoutine<routine::RegeditOpen>(control, nullptr, 0);
    ControlAttribute t = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
    ControlGetAttributes(control, &t, 1);
    auto& controls = d.host.area<sim::Controls>();
    sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(t)));
    if (!tree) return;
    controls.TreeExpand(*tree, controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_USER_ROOT"}));
    if (NodeRecord* u = controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"})) controls.TreeSelect(*tree, u);
    // The file chooser's answer belongs to the export, as the import gets the path as an argument.
    // The following steps fill in the Find dialog, and the last OK closes the Options dialog; Find
    // next is given none.
    d.steps("choose \"" + file + "\"\npress \"Key names\"\ntype \"U\" in entry#1\npress \"Find\"\npress \"OK\"");
  };
  const auto commands = [&d, &file](ControlHandle* control) {
    ControlAttribute t = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
    ControlGetAttributes(control, &t, 1);
    sim::SimControl* tree = d.host.area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(t)));
    // The node comes from the tree's current item, which the set-up chose. Without it the commands
    // have nothing to act on and the body ends.
    RegeditKeyNode* node = tree ? zolzu2::RegeditNodeOfItem(tree->tree->current) : nullptr;
    if (!node) return;
    zolzu2::RegeditRegistryFile(control, node, zolzu2::RegeditFileCommand::Export);
    // The import reads the file the export just wrote, so the two can't change places. When the
    // export has failed, the import meets a missing or partial file, which is one more path to get
    // through.
    zolzu2::RegeditImportFile(control, nullptr, node, file.c_str(), static_cast<int32_t>(file.size()));
    // The first search opens the dialog and sets what is looked for; the next one goes on from
    // there, so it has to follow it.
    zolzu2::RegeditFindFirst(control);
    zolzu2::RegeditFindNext(control);
    zolzu2::RegeditOptionsDialog(control);
  };
  RegistryEditor(d, commands, setUp);
}

// The editor opened on the user's key U, its values v (unsigned), w and x and a subkey
// sub, and U made current.
void OnUserKeyU(Drive& d, ControlHandle* control) {
  // The key with its subkey and values is made before the editor is opened, so that the editor
  // finds them when it reads the key.
  d.host.area<sim::Registry>().CreatePath(sim::RegistryKeyPath{sim::RegistryView::User, {"U", "sub"}}, nullptr);
  const uint32_t number = 255;
  // The number is stored as its four raw bytes, the form an unsigned value has, while the other
  // two values are texts. So the value list has both kinds to show.
  zoltest::SetRegistryValue("U", "v", RegistryUnsigned,
                            std::string_view(reinterpret_cast<const char*>(&number), sizeof number),
                            sim::RegistryView::User);
  zoltest::SetRegistryText("U", "w", "two", sim::RegistryView::User);
  zoltest::SetRegistryText("U", "x", "three", sim::RegistryView::User);
  CallRoutine<routine::RegeditOpen>(control, nullptr, 0);
  ControlAttribute t = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &t, 1);
  auto& controls = d.host.area<sim::Controls>();
  sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(t)));
  if (!tree) return;
  controls.TreeExpand(*tree, controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_USER_ROOT"}));
  // Selecting U is what fills the value list, where EditorWord then looks for the rows v, w and x.
  if (NodeRecord* node = controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"}))
    controls.TreeSelect(*tree, node);
}

// A command word of the editor, as its window hands it to the current item; `row` is
// the value list's row selected first.
void EditorWord(Drive& d, ControlHandle* control, const std::string& row, const std::string& word) {
  // The view is asked for at each word, because the command before it may have changed the list.
  auto& controls = d.host.area<sim::Controls>();
  ControlAttribute v = AttrQuery(zolzu2::attr::NodeListView, AttrPointer);
  ControlGetAttributes(control, &v, 1);
  // A failure may have left the row out of the list.
  sim::SimControl* list = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(v)));
  // An empty row name means the word needs no value: the number is then 0 and the selection stays
  // as it is, as for REGOPT.
  if (const int32_t number = list && !row.empty() ? controls.RowByText(*list, row) : 0) controls.Select(*list, {number});
  auto& commands = d.host.area<sim::Commands>();
  // The word is made the current command, then the control is told to notify its current item,
  // which reads that command. The order matters: notified first, the item would find no word.
  commands.Submit(word + ";");
  commands.TakeNext();
  ControlMethods(control, NodeNotifyCurrent, nullptr, 0);
}

// Libraries SRC (a data member and a catalog of entries) and DST for the selector windows.
void SelectorLibraries(Drive& d) {
  auto& libs = d.host.area<sim::Libraries>();
  // A library found means this host has been set up already. Each run has a fresh host, so the
  // libraries are attached once per run.
  if (libs.Find("SRC") != nullptr) return;
  // Static, because the libraries stay attached to the host after this function returns and the
  // selector windows read the files later. The same folder serves later runs, which write the same
  // contents again.
  static zoltest::TempFolder dir;
  dir.Folder("src");
  dir.Folder("dst");
  dir.File("src/class.zoldat");
  // The catalog file holds one entry, prog of type source, so that the entry selector opened at
  // SRC.CAT has something to list.
  dir.File("src/cat.zolcat", R"({"entries": [{"name": "prog", "type": "source", "description": "", "lines": []}]})");
  libs.Attach("SRC", dir.Folder("src"));
  libs.Attach("DST", dir.Folder("dst"));
}

// The library or file window asked for two names, chosen by the steps.
template <class R>
void NameListWindow(Drive& d, const char* steps) {
  SelectorLibraries(d);
  TestFrame parent("Explorer");
  char* names = nullptr;
  int32_t count = 0;
  LibrarySelectorRequest q{};
  q.parent = parent.get();
  // Up to two names are asked for, the number the library row's steps select.
  q.count = 2;
  q.resultNames = &names;
  q.resultCount = &count;
  d.steps(steps);
  d.Arm();
  // The window fills `names` and `count` through the request, so both must live until it returns.
  const Status s = CallRoutine<R>(&q);
  d.Disarm();
  // The names come from the pool of the parent frame's owner and belong to the caller on success.
  // They are given back after Disarm() and before the frame goes, as the pool is reached through
  // it.
  if (s == 0) zolzu2::PoolFree(parent.get()->owner->pool, names);
}

// A selector of the class made in a frame of its own with a creation list of each kind of
// value, set again, read and destroyed.
void SelectorControl(Drive& d, int32_t cls) {
  TestFrame frame("Pick");
  // One name in capitals and one in lower case, with their lengths 10 and 8. The same two serve as
  // members, libraries, entries, files, types and catalog items.
  const TextItem names[] = {{10, 0, "WORK.CLASS"}, {8, 0, "maps.geo"}};
  // The four selector classes get this same list, so a class also meets attributes meant for the
  // others and has to pass over them.
  ControlAttribute list[] = {AttrStr(zolzu2::attr::SelectorHeading, "Choose"),
                             AttrInt(zolzu2::attr::SelectorCount, 2),
                             AttrArray(zolzu2::attr::SelectorInitialMembers, AttrTextList, 2, names),
                             AttrArray(zolzu2::attr::SelectorInitialLibraries, AttrTextList, 2, names),
                             AttrArray(zolzu2::attr::SelectorInitialEntries, AttrTextList, 2, names),
                             AttrArray(zolzu2::attr::SelectorInitialFiles, AttrTextList, 2, names),
                             AttrArray(zolzu2::attr::SelectorMemberTypes, AttrTextList, -2, names),
                             AttrArray(zolzu2::attr::SelectorCatalogItems, AttrTextList, 2, names)};
  ControlHandle* made = nullptr;
  // Creation and destruction are both armed. A refused creation leaves `made` null, and then it is
  // up to the creating routine to have cleaned up after itself.
  d.Arm();
  HostCreateControl(&made, frame.window(), frame.window(), cls, list, 8, nullptr);
  if (made) {
    // The second list changes the heading, hides the control and replaces the libraries, so values
    // taken at creation have to be let go of for new ones.
    ControlAttribute again[] = {AttrStr(zolzu2::attr::SelectorHeading, "Again"), AttrI16(zolzu2::attr::Shown, 0),
                                AttrArray(zolzu2::attr::SelectorLibraries, AttrTextList, 1, names)};
    ControlSetAttributes(made, again, 3);
    // Reading comes after the change, so the answers have to come from the replaced values.
    ControlAttribute read[] = {AttrQuery(zolzu2::attr::SelectorHeading), AttrQuery(zolzu2::attr::SelectorChosenCount)};
    ControlGetAttributes(made, read, 2);
    ControlDestroy(made);
  }
  d.Disarm();
}

// A library options control made for BASE, read, switched to PLAIN (a choice routine
// lists its encodings), browsed from and destroyed.
void LibraryOptions(Drive& d) {
  TestFrame frame("Options");
  ControlAttribute list[] = {AttrInt(zolzu2::attr::X, 10), AttrInt(zolzu2::attr::Width, 300),
                             AttrStr(zolzu2::attr::Text, "BASE")};
  ControlHandle* made = nullptr;
  // The one step answers the folder chooser that the Browse button opens further down.
  d.steps("choose \"/data\"");
  d.Arm();
  HostCreateControl(&made, frame.window(), frame.window(), ClassLibraryOptions, list, 3, nullptr);
  if (made) {
    // The focus list comes last in the array, so that the later read can leave it out by asking
    // for two attributes.
    ControlAttribute read[] = {AttrQuery(zolzu2::attr::LibraryPositional), AttrQuery(zolzu2::attr::LibraryKeywords),
                               AttrQuery(zolzu2::attr::FocusList)};
    ControlGetAttributes(made, read, 3);
    const auto* focus = static_cast<ControlHandle* const*>(read[2].pointer);
    // The value is the number of controls in the focus list and the pointer leads to their
    // handles. Item 1 is used below, so at least two are needed; a failing run may have fewer.
    if (read[2].value > 1 && focus != nullptr) {
      // The button's handler is called directly with a pressed event, which is how a press would
      // reach it.
      ControlEvent press{};
      press.kind = EventPressed;
      // The folder's Browse... button follows its field.
      zolzu2::LibOptionBrowse(focus[1], &press, nullptr, 0);
    }
    // The switch of engine replaces the option fields. The handles read before belong to BASE's
    // fields, so they must not be used from here on.
    ControlAttribute flat = AttrStr(zolzu2::attr::Text, "PLAIN");
    ControlSetAttributes(made, &flat, 1);
    ControlGetAttributes(made, read, 2);
    ControlDestroy(made);
  }
  d.Disarm();
}

// A library assignment control made, read, its engine switched to PLAIN and destroyed.
void LibraryAssignment(Drive& d) {
  TestFrame frame("New Library");
  ControlAttribute list[] = {AttrInt(zolzu2::attr::X, 10), AttrInt(zolzu2::attr::Height, 300)};
  ControlHandle* made = nullptr;
  d.Arm();
  HostCreateControl(&made, frame.window(), frame.window(), ClassLibraryAssignment, list, 2, nullptr);
  if (made) {
    // The five attributes cover what the control can say of the library: its libref, engine,
    // positional and keyword forms and whether to define it.
    ControlAttribute read[] = {AttrQuery(zolzu2::attr::LibraryLibref), AttrQuery(zolzu2::attr::LibraryEngine),
                               AttrQuery(zolzu2::attr::LibraryPositional), AttrQuery(zolzu2::attr::LibraryListForm),
                               AttrQuery(zolzu2::attr::LibraryDefine)};
    ControlGetAttributes(made, read, 5);
    // A query of its own: the handles are needed for the engine's list, the control at index 1.
    ControlAttribute focus = AttrQuery(zolzu2::attr::FocusList);
    ControlGetAttributes(made, &focus, 1);
    if (focus.value > 1 && focus.pointer != nullptr) {
      ControlHandle* engines = static_cast<ControlHandle* const*>(focus.pointer)[1];
      // Setting the selection by attribute does not tell the control that anything was pressed, so
      // the handler is called by hand below.
      ControlAttribute pick = AttrInt(zolzu2::attr::Selected, 3);
      ControlSetAttributes(engines, &pick, 1);
      // The handler finds its control through the event's data, so the callback data stored with
      // the engine list is fetched and put there, as the host would do.
      ControlAttribute data = AttrQuery(zolzu2::attr::CallbackData, AttrPointer);
      ControlGetAttributes(engines, &data, 1);
      ControlEvent event{};
      event.kind = EventPressed;
      event.data = AttrValuePointer(data);
      zolzu2::LibAssignEngineChanged(engines, &event, nullptr, 0);
    }
    // A change of position after the switch makes the control lay out the new engine's fields.
    ControlAttribute moved = AttrInt(zolzu2::attr::X, 20);
    ControlSetAttributes(made, &moved, 1);
    ControlDestroy(made);
  }
  d.Disarm();
}

// A library of members held in memory whose names keep their case, with Sales and SALES,
// and WORK.A and WORK.B.
void CaseVariants(Drive& d) {
  sim::Libraries& libs = d.host.area<sim::Libraries>();
  sim::Library& cased = libs.Assign("CASED");
  // Without this trait the library would not tell Sales and SALES apart, and the second member
  // could not stand beside the first.
  cased.traits.keepsCase = true;
  for (const char* name : {"Sales", "SALES"}) {
    // A member is built anew for each name, since the one before was moved into the library.
    sim::Member m;
    m.name = name;
    m.type = "DATA";
    libs.PutMember(cased, std::move(m));
  }
  // WORK's members have names that match exactly, for the rows that need no chooser.
  for (const char* name : {"A", "B"}) {
    sim::Member m;
    m.name = name;
    m.type = "DATA";
    libs.PutMember(*libs.Find("WORK"), std::move(m));
  }
}

// CASED.sales renamed New: Sales and SALES match it, neither exactly, and the chooser is
// answered with the first.
void RenameSales(Drive& d) {
  CaseVariants(d);
  // The step is queued before the routine runs, because sales in lower case matches both spellings
  // and the routine asks.
  d.steps("list 1");
  TestFrame window("Explorer");
  const CountedName name{5, "sales"};
  CountedName renamed{3, "New"};
  d.Arm();
  // Librefs and member types are passed blank-padded to eight characters, while the member names
  // carry their lengths.
  CallRoutine<routine::RenameMember>(window.get(), "CASED   ", &name, "DATA    ", &renamed);
  d.Disarm();
}

// The Explorer's list of WORK's members A and B, both selected, handed to routine R with
// the library's node once the user's steps are set.
template <class R>
void WorkMemberSelection(Drive& d, const std::string& steps) {
  CaseVariants(d);
  NodeEntry entry{};
  // Nine bytes are copied: the libref padded to eight and the literal's terminating null, as the
  // entry's name is a terminated text.
  std::memcpy(entry.name, "WORK    ", 9);
  NodeObject object{};
  std::memcpy(object.libref, "WORK    ", 8);
  NodeData node{};
  node.kind = NodeKindLibrary;
  node.entry = &entry;
  node.object = &object;
  d.steps(steps);
  // The selection helper arms around the call, so the driver has no Arm() of its own. The records
  // above are locals and live until it returns.
  ExplorerSelection(d, -1, {{"A", "", "DATA", ""}, {"B", "", "DATA", ""}},
                    [&](ControlHandle* control) { CallRoutine<R>(control, &node, nullptr); });
}

// The favourite EXPLORER7, named Swept, on the folder.
void SweptFavorite(const std::string& folder) {
  // The path is the folder that a row goes on to delete or rename, so the routine finds a
  // favourite that points at it. Both values belong to the same key, which is what makes it one
  // favourite.
  zoltest::SetRegistryText("CORE\\EXPLORER\\FOLDERS\\EXPLORER7", "Path", folder);
  zoltest::SetRegistryText("CORE\\EXPLORER\\FOLDERS\\EXPLORER7", "Name", "Swept");
}

// Catalogs SRC and DST of WORK, each with a SOURCE entry PROG and a GRSEG entry PIC; DST
// also holds a CLASS entry SHAPE.
void EntryCatalogs(Drive& d) {
  sim::Libraries& libs = d.host.area<sim::Libraries>();
  for (const char* name : {"SRC", "DST"}) {
    sim::Member* made = nullptr;
    libs.CreateCatalog(*libs.Find("WORK"), name, &made);
    // The entry's text is the catalog's own name, so a copy from SRC over DST changes what is
    // stored.
    sim::EntryLines lines;
    lines.push_back(name);
    sim::CatalogStore& store = *libs.Catalog(*made);
    // PROG and PIC are in both catalogs, so copying either one from SRC to DST meets an entry of
    // that name and type and has to ask.
    store.Write("PROG", "SOURCE", lines, std::nullopt);
    store.Write("PIC", "GRSEG", lines, std::nullopt);
    // SHAPE is written to DST alone, for the row that renames a class entry; no copy is involved
    // there.
    if (std::string_view(name) == "DST") store.Write("SHAPE", "CLASS", lines, std::nullopt);
  }
}


// The property entries queue their commands with style V9.
void QueuedPropertySheets(Drive& d) {
  const char key[] = "CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES";
  uint32_t k = 0;
  double disposition = 0;
  // The key is created if it is not there and opened if it is; the length leaves out the
  // terminating null that sizeof counts. The style must be set before the routine is called, since
  // it decides between a queued command and a dialog.
  HostRegistryCreateKey(zolzu2::Session(), RegistryRootMerged, key, sizeof key - 1, &k, &disposition, 0);
  HostRegistrySetValue(zolzu2::Session(), k, "Style", 5, RegistryString, "V9", 2, 0);
  // The callers arm after this, so closing the key can't be refused and nothing of the set-up is
  // counted.
  HostRegistryCloseKey(zolzu2::Session(), k);
}

// A file-reference page over a file of the test's, both nodes filled.
void FilerefPage(Drive& d) {
  zoltest::TempFolder dir;
  const std::string path = dir.File("a.txt", "some text");
  // Eight characters and the terminating null; the page below is given the eight without it.
  char name[9] = "PAGEFILE";
  // The file reference is assigned before the page is made and outside the armed stretch, so the
  // page has something to describe in the failing runs too.
  HostAssignFileref(name, zolzu2::Session(), "DISK    ", path.data(), static_cast<int32_t>(path.size()), 0);
  {
    // The frame sits in a block of its own, so that the page's window is gone before the file
    // reference is taken back.
    TestFrame frame("Fileref Properties");
    ControlAttribute list[] = {AttrInt(zolzu2::attr::X, 0), AttrInt(zolzu2::attr::Y, 0),
                               AttrInt(zolzu2::attr::Width, 300), AttrInt(zolzu2::attr::Height, 200),
                               AttrStr(zolzu2::prop::Libref, "PAGEFILE", 8)};
    ControlHandle* made = nullptr;
    d.Arm();
    if (HostCreateControl(&made, frame.window(), 0, ClassFilerefProperties, list, 5, nullptr) == 0) {
      // The page is a wrapper: the tree that the user sees is its inner control, and the nodes are
      // reached through that.
      ControlAttribute inner = AttrQuery(zolzu2::prop::InnerControl, AttrPointer);
      ControlGetAttributes(made, &inner, 1);
      sim::Controls& controls = d.host.area<sim::Controls>();
      if (sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(inner))))
        controls.PropertySelect(*tree, controls.PropertyNodeByPath(*tree, {"Contents"}));
      ControlDestroy(made);
    }
    d.Disarm();
  }
  // The reference was this driver's doing and not the page's, so it is deassigned here after
  // Disarm(); it would otherwise count as left.
  HostDeassignFileref(name, zolzu2::Session());
}

// A library page over a library of two levels: the library node expanded and a level
// node filled, then the page destroyed.
void LibraryPage(Drive& d) {
  zoltest::TempFolder dir;
  sim::LibraryTraits traits;
  // The library's own folder is the first level and the one added to the traits the second, so the
  // page has a library node with level nodes under it.
  traits.levels.emplace_back(dir.Folder("second"));
  d.host.area<sim::Libraries>().Attach("TWOLEVEL", dir.Folder("first"), traits);
  TestFrame frame("Library Properties");
  ControlAttribute list[] = {AttrInt(zolzu2::attr::X, 0), AttrInt(zolzu2::attr::Y, 0),
                             AttrInt(zolzu2::attr::Width, 300), AttrInt(zolzu2::attr::Height, 200),
                             AttrStr(zolzu2::prop::Libref, "TWOLEVEL", 8)};
  ControlHandle* made = nullptr;
  d.Arm();
  // The page is used only when the creation reports success; a refused one must have undone what
  // it made.
  if (HostCreateControl(&made, frame.window(), 0, ClassLibraryProperties, list, 5, nullptr) == 0) {
    ControlAttribute inner = AttrQuery(zolzu2::prop::InnerControl, AttrPointer);
    ControlGetAttributes(made, &inner, 1);
    sim::Controls& controls = d.host.area<sim::Controls>();
    if (sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(inner)));
        tree && !tree->props->top.empty()) {
      // Expanding makes the children, so the level node can't be looked for before it. The last
      // child is taken, and with services failing there may be none.
      controls.PropertyExpand(*tree, tree->props->top[0]);
      if (!tree->props->top[0]->children.empty()) controls.PropertySelect(*tree, tree->props->top[0]->children.back());
    }
    ControlDestroy(made);
  }
  d.Disarm();
}

// WORK.CATS.E, a catalog entry of one line.
void EntryInWork(Drive& d) {
  sim::Libraries& libs = d.host.area<sim::Libraries>();
  // The catalog is looked up first, so calling this twice on one host does not create it again,
  // while the entry is just written anew.
  sim::Member* catalog = libs.FindMember(*libs.Find("WORK"), "CATALOG", "CATS");
  if (!catalog) libs.CreateCatalog(*libs.Find("WORK"), "CATS", &catalog);
  sim::EntryLines lines;
  lines.push_back("x;");
  libs.Catalog(*catalog)->Write("E", "SOURCE", lines, std::nullopt);
}

// A member page on a catalog member: its tab selected, then ended with OK.
void MemberPage(Drive& d) {
  EntryInWork(d);
  TestFrame frame("Member Properties");
  ControlAttribute list[] = {AttrInt(zolzu2::attr::X, 0),           AttrInt(zolzu2::attr::Y, 0),
                             AttrInt(zolzu2::attr::Width, 300),     AttrInt(zolzu2::attr::Height, 200),
                             AttrStr(zolzu2::prop::Libref, "WORK", 4), AttrStr(zolzu2::prop::MemberName, "CATS", 4),
                             AttrStr(zolzu2::prop::Type, "CATALOG", 7)};
  ControlHandle* made = nullptr;
  d.Arm();
  if (HostCreateControl(&made, frame.window(), 0, ClassMemberProperties, list, 7, nullptr) == 0) {
    ControlAttribute inner = AttrQuery(zolzu2::prop::InnerControl, AttrPointer);
    ControlGetAttributes(made, &inner, 1);
    sim::Controls& controls = d.host.area<sim::Controls>();
    if (sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(inner)));
        tree && !tree->props->top.empty())
      controls.PropertySelect(*tree, tree->props->top[0]);
    // The END command, five characters with both semicolons, is made current before the page is
    // destroyed: the page reads how its dialog ended while it comes down, and this makes it an OK.
    HostSubmitCommand(";END;", 5, 0, 0);
    d.host.area<sim::Commands>().TakeNext();
    // Destroyed while still armed, so the writing back and the freeing done on the way down are
    // open to failures as well.
    ControlDestroy(made);
  }
  d.Disarm();
}

// A catalog-entry page: filled, its description edited, ended with OK.
void EntryPage(Drive& d) {
  EntryInWork(d);
  TestFrame frame("Entry Properties");
  ControlAttribute list[] = {AttrInt(zolzu2::attr::X, 0),         AttrInt(zolzu2::attr::Y, 0),
                             AttrInt(zolzu2::attr::Width, 300),   AttrInt(zolzu2::attr::Height, 200),
                             AttrStr(zolzu2::prop::Libref, "WORK", 4), AttrStr(zolzu2::prop::MemberName, "CATS", 4),
                             AttrStr(zolzu2::prop::EntryName, "E", 1), AttrStr(zolzu2::prop::Type, "SOURCE", 6)};
  ControlHandle* made = nullptr;
  // The steps are for the dialog that the description's row opens further down, not for the page
  // itself.
  d.steps("type \"new\" in entry#1\npress \"OK\"");
  d.Arm();
  if (HostCreateControl(&made, frame.window(), 0, ClassEntryProperties, list, 8, nullptr) == 0) {
    ControlAttribute inner = AttrQuery(zolzu2::prop::InnerControl, AttrPointer);
    ControlGetAttributes(made, &inner, 1);
    sim::Controls& controls = d.host.area<sim::Controls>();
    if (sim::SimControl* tree = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(inner)));
        tree && !tree->props->top.empty()) {
      controls.PropertySelect(*tree, tree->props->top[0]);
      // The current node is looked at after the selection; its pane and rows may be missing when
      // filling it failed.
      const sim::PropertyNode* node = tree->props->current;
      // Rows count from 1, so the number of rows is also the number of the last one: with five
      // rows, row 5. That is the row acted on, the one whose dialog the steps answer.
      if (node && node->pane && !node->pane->rows.empty())
        controls.PropertyRowAction(*tree, static_cast<int32_t>(node->pane->rows.size()), zolzu2::prop::RowAct, 0);
    }
    // As on the member page, the END command has to be current before the control is destroyed, or
    // the edit would not be taken as accepted.
    HostSubmitCommand(";END;", 5, 0, 0);
    d.host.area<sim::Commands>().TakeNext();
    ControlDestroy(made);
  }
  d.Disarm();
}

// A classic property dialog over a parent: laid out again, told of a command, ended.
void ClassicDialog(Drive& d, const std::function<void(HostFrame*)>& open) {
  // The parent is made before Arm(), so its frame exists whatever fails. Giving a routine a parent
  // is also what these rows have in common against the queued ones, which pass null.
  TestFrame parent("Explorer", 2, 5, 30, 100);
  // The events come first and the commands after them: a word the dialog does not end on, then
  // END, which does.
  d.steps("event 10\nevent 1027\nevent 1043\ncommand \"OTHER\"\ncommand \";END;\"");
  d.Arm();
  open(parent.get());
  d.Disarm();
}

// The host's national-language mode with double-byte characters, in which the module's
// text helpers go through the host's own.
void DoubleByte(Drive& d) {
  // Both settings belong to the host of this run and vanish with it, so they need no undoing. They
  // must be made before the routine's first text call.
  d.host.area<sim::TextArea>().SetNationalLanguage(true);
  d.host.area<sim::TextArea>().SetDoubleByte(true);
}

// On the hook's first event 77 of a window: what the row wants done while it runs.
std::function<void(HostFrame*)> g_during;
// A window hook that runs g_during once: the exchange empties the variable before the function is
// called, so a second event 77, or one raised while it runs, does nothing. It answers 1 to all
// events.
int32_t DuringHook(HostFrame* frame, int32_t event) {
  if (event == 77 && g_during) std::exchange(g_during, nullptr)(frame);
  return 1;
}

// The Explorer at WORK, holding A and B, with the hook.
void HookedExplorer(Drive& d, const char* steps, std::function<void(HostFrame*)> during) {
  CaseVariants(d);
  auto& commands = d.host.area<sim::Commands>();
  commands.Submit("EXPROOT LIB=WORK;");
  commands.TakeNext();
  commands.NextToken();
  d.steps(steps);
  // The function is stored before the window opens, as the hook can be called from its first event
  // on.
  g_during = std::move(during);
  d.Arm();
  CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, &DuringHook, nullptr);
  d.Disarm();
  // Cleared even though the hook empties it: a failing run may end before event 77, and the
  // function left over would then run in a later window with references to this driver's locals.
  g_during = nullptr;
}

// The patterns of the engine: one whose captures get names of the host's making, compiled
// with the backward keyword in force, and one whose captures and counter go to the host's
// variables (of each type, one the export does not know) and then to the symbol table.
void ZrxExport(Drive& d) {
  // The patterns are compiled into this pool, so they need no freeing of their own: the pool takes
  // them along when it leaves scope, after Disarm().
  zolzu2::OwnedPool pool(HostPoolCreate(nullptr, 1024, 0));
  if (!pool) return;
  d.host.area<sim::TextArea>().SetOption(OptionKeywords, "back");
  // The symbol TXT is refused with -5 in each run, the clean one included, so the last export
  // below meets a refusal that no service fault causes.
  d.host.area<sim::ZrxArea>().RefuseSymbol("TXT", -5);
  zolzu2::ZrxPattern* unnamed = nullptr;
  zolzu2::ZrxPattern* h = nullptr;
  d.Arm();
  // The first pattern has captures without names, so the compiler has to make names for them;
  // matched against 12 ab, it finds digits and then letters.
  if (zolzu2::zrxcomp("<$d+> <$a+>", nullptr, "", pool.get(), &unnamed) == 0 && unnamed)
    zolzu2::zrxmatch(unnamed, "12 ab", -1, 1, -1);
  // The second pattern names its parts: w takes letters, n digits, c is a counter set to 12 and t
  // a fixed text. In abc 42, w is abc and n is 42.
  if (zolzu2::zrxcomp("w=<$a+> ' ' n=<$d+> #c=12 t='abc'", nullptr, "", pool.get(), &h) == 0 && h) {
    char word[6];
    double number = 0, odd = 0;
    // A character variable needs a buffer and its size, a numeric one a double. The third has type
    // 9, which the export has to pass over or refuse.
    HostVariable vars[] = {{VariableCharacter, {}, sizeof word, word, nullptr, 0, 0},
                           {VariableNumeric, {}, 0, &number, nullptr, 0, 0},
                           {9, {}, 0, &odd, nullptr, 0, 0}};
    const char* names[] = {"W", "N", "C"};
    // The bindings are set on the compiled symbols. The lookup gives them as const, so the cast is
    // what allows it; a symbol that was not found is left alone.
    for (int i = 0; i < 3; ++i)
      if (const zolzu2::ZrxSymbol* s = zolzu2::zrxsymbol(h, names[i]))
        const_cast<zolzu2::ZrxSymbol*>(s)->binding = &vars[i];
    // The mode tells the match what a binding points at: a host variable for h, the name of a
    // symbol for x. The bindings therefore have to be in place before the match that uses them.
    h->exportMode = 'h';
    h->exportSwitch = 1;
    zolzu2::zrxmatch(h, "abc 42", -1, 1, -1);
    static char kWord[] = "WORD", kNumber[] = "NUM", kText[] = "TXT";
    // For the second match W, N and T are bound to names instead, so w goes to WORD, n to NUM and
    // t to the refused TXT.
    char* exported[] = {kWord, kNumber, kText};
    const char* all[] = {"W", "N", "T"};
    for (int i = 0; i < 3; ++i)
      if (const zolzu2::ZrxSymbol* s = zolzu2::zrxsymbol(h, all[i])) const_cast<zolzu2::ZrxSymbol*>(s)->binding = exported[i];
    h->exportMode = 'x';
    zolzu2::zrxmatch(h, "abc 42", -1, 1, -1);
  }
  d.Disarm();
}

// Rows ending in true arm themselves; around the others Run arms the whole driver, so their set-up
// through the host is failed too. The names must differ, and the part before a slash has to be the
// routine's name where the row is to count for a routine.
const Row kRows[] = {
    {"ModuleTerm", [](Drive&) { CallRoutine<routine::ModuleTerm>(); }},
    {"MessageBoxCatalog",
     [](Drive& d) {
       d.host.messages().Set(kSweepMessageSet, 1, "line 1");
       d.host.messages().Set(kSweepMessageSet, 2, "line 2");
       d.host.messages().Set(kSweepMessageSet, 100, "Catalog title");
       d.steps("answer ok");
       CallRoutine<routine::MessageBoxCatalog>(nullptr, kSweepMessageSet, 1, 2, 100, 0);
     }},
    {"MessageBoxStatus",
     [](Drive& d) {
       d.steps("answer ok");
       CallRoutine<routine::MessageBoxStatus>(nullptr, StatusFailed);
     }},
    {"PromptBox",
     [](Drive& d) {
       // The lengths go in as those of the texts and are passed by address, so the dialog can put
       // the new ones there; the typed text new happens to be 3 long as well.
       char v1[254] = "abc", v2[512] = "def";
       int32_t l1 = 3, l2 = 3;
       uint32_t changed = 0;
       d.steps("type \"new\" in entry#1\npress \"OK\"");
       CallRoutine<routine::PromptBox>(nullptr, "Prompt Box", 0, "Name:", 5, v1, &l1, 0, "Target:", 7, v2, &l2, 0, 1,
                                       &changed, nullptr);
     }},
    {"PromptBoxByMessage",
     [](Drive& d) {
       TestFrame parent("Options Window");
       // The callback belongs to the frame's address and is freed through it after Disarm(), while
       // the frame still exists.
       CallbackHandle cb = d.host.MakeHostCallback(&Quiet, &parent);
       char result[300];
       int32_t length = 0;
       d.steps("type \"72\" in entry#1\npress \"OK\"");
       d.Arm();
       // The field starts out with 80 and the steps type 72 over it. The caption lengths leave out
       // the terminator: Option: is 7 and Value: is 6.
       CallRoutine<routine::PromptBoxByMessage>(parent.get(), "Options", 0, "Option:", 7, "ROWWIDTH", 8, 0, "Value:",
                                                6, ClassEntry, "80", 2, 0, result, &length, int64_t{0}, int64_t{0},
                                                nullptr, cb);
       d.Disarm();
       d.host.FreeCallbacksOf(&parent);
     },
     true},
    {"ListenerAdd", [](Drive& d) { TwoListeners(d, [](SweepListener*) {}); }},
    {"ListenerRemove", [](Drive& d) { TwoListeners(d, [](SweepListener*) {}); }},
    {"ListenerNotify",
     [](Drive& d) {
       // The key is the 7 that TwoListeners registers under, so both listeners are told while they
       // are still registered.
       TwoListeners(d, [](SweepListener*) { CallRoutine<routine::ListenerNotify>(uint64_t{7}, nullptr, nullptr, 0u); });
     }},
    {"ListenerRemoveAll",
     [](Drive& d) {
       // The first pair is added and removed again under key 7. The listener under key 8 is then
       // taken away by its key, without a ListenerRemove for its node, which would be one removal
       // too many.
       TwoListeners(d, [](SweepListener*) {});
       std::deque<SweepListener> ls(1);
       ListenerNode* node = nullptr;
       ls[0].handle.instance = &ls[0];
       ls[0].handle.methods = &ls[0].methods;
       CallRoutine<routine::ListenerAdd>(uint64_t{8}, &ls[0].handle, &node);
       CallRoutine<routine::ListenerRemoveAll>(uint64_t{8});
     }},
    {"SortRecordsByName",
     [](Drive&) {
       // The names are out of order on purpose, so the sort has to move records and, with them,
       // the numbers in the two arrays passed along.
       const char* names[] = {"b", "a", "c"};
       NamedRecord records[3]{};
       uint64_t wide[3] = {1, 2, 3};
       uint32_t narrow[3] = {1, 2, 3};
       for (int i = 0; i < 3; ++i) {
         records[i].text = names[i];
         records[i].length = 1;
       }
       CallRoutine<routine::SortRecordsByName>(records, wide, narrow, 3);
     }},
    {"SortNamesByCollation",
     [](Drive&) {
       const std::vector<std::string> names = {"b", "a", "c"};
       std::vector<NameCell> cells = zoltest::NameCells(names);
       // The sort is given pointers to the cells, so the cells can stay in place while the order
       // changes.
       NameCell* pointers[3] = {&cells[0], &cells[1], &cells[2]};
       int32_t positions[3] = {0, 1, 2};
       uint64_t wide[3] = {};
       uint16_t narrow[3] = {};
       CallRoutine<routine::SortNamesByCollation>(pointers, positions, wide, narrow, 3);
     }},
    {"MessageBoxStatusText",
     [](Drive& d) {
       // The question is a text of the sweep's own message set, shown with the status text; the
       // yes is its answer.
       d.host.messages().Set(kSweepMessageSet, 7, "Delete it anyway?");
       d.steps("answer yes");
       CallRoutine<routine::MessageBoxStatusText>(nullptr, StatusFailed, kSweepMessageSet, 7, 0);
     }},
    {"PromptBoxDialog",
     [](Drive& d) {
       // The buffer's size is passed as 32 and the length starts as that of old, so a typed name
       // has room to be longer than the one it replaces.
       char value[32] = "old";
       int32_t length = 3;
       d.steps("type \"report\"\npress \"OK\"");
       CallRoutine<routine::PromptBoxDialog>(nullptr, "Prompt Box", 0, "New name:", 9, value, &length, 32);
     }},
    {"PromptNameDialog",
     [](Drive& d) {
       d.steps("type \"Sales\"\npress \"OK\"");
       CallRoutine<routine::PromptNameDialog>(nullptr, "WORK    ");
     }},
    {"MessageBoxText",
     [](Drive& d) {
       d.steps("answer ok");
       CallRoutine<routine::MessageBoxText>(nullptr, "Done.", 0, "Title");
     }},
    {"FocusPreviousControl",
     [](Drive& d) {
       // The frame has a single field, so the ring of controls is as short as it can be and the
       // search for the one before comes back to where it began.
       TestFrame frame("Ring");
       ControlHandle* a = nullptr;
       HostCreateControl(&a, frame.window(), 0, ClassEntry, nullptr, 0, nullptr);
       d.Arm();
       if (a) CallRoutine<routine::FocusPreviousControl>(a);
       d.Disarm();
     },
     true},
    {"FocusNextControl",
     [](Drive& d) {
       TestFrame frame("Ring");
       ControlHandle* a = nullptr;
       HostCreateControl(&a, frame.window(), 0, ClassEntry, nullptr, 0, nullptr);
       d.Arm();
       // The field is made before Arm(), and the pointer is checked because the routine is to be
       // given a real control.
       if (a) CallRoutine<routine::FocusNextControl>(a);
       d.Disarm();
     },
     true},
    {"SortNameList",
     [](Drive&) {
       const std::vector<std::string> names = {"b", "a", "c"};
       std::vector<NameCell> cells = zoltest::NameCells(names);
       uint32_t first[3] = {0, 1, 2}, second[3] = {0, 1, 2};
       CallRoutine<routine::SortNameList>(cells.data(), first, second, 3);
     }},
    {"SortNameRows",
     [](Drive&) {
       // Two rows of two cells, b x and a y. By their first cells the second row belongs in front,
       // so whole rows have to change places.
       const std::vector<std::string> first = {"b", "x"}, second = {"a", "y"};
       std::vector<NameCell> r1 = zoltest::NameCells(first), r2 = zoltest::NameCells(second);
       NameCell* rows[2] = {r1.data(), r2.data()};
       uint32_t narrow[2] = {};
       uint64_t wide[2] = {};
       CallRoutine<routine::SortNameRows>(rows, narrow, wide, 2, 2);
     }},
    {"NextUniqueNumber", [](Drive&) { CallRoutine<routine::NextUniqueNumber>(); }},
    {"EngineListRead",
     [](Drive& d) {
       // The pool is made before Arm() and owned by the driver: the names read go with it when the
       // driver returns, so they need no freeing.
       zolzu2::OwnedPool pool(HostPoolCreate(nullptr, 1024, 0));
       Name8* names = nullptr;
       d.Arm();
       if (pool) CallRoutine<routine::EngineListRead>(pool.get(), &names, 1);
       d.Disarm();
     },
     true},
    {"CompositeCreate",
     [](Drive& d) {
       TestFrame frame("Sample");
       ControlAttribute list[] = {AttrInt(zolzu2::attr::X, 20), AttrInt(zolzu2::attr::Y, 10)};
       ControlHandle* made = nullptr;
       // The host creates the class through the routine, and destroys it with the frame.
       d.Arm();
       HostCreateControl(&made, frame.window(), 0, ClassSampleComposite, list, 2, nullptr);
       d.Disarm();
     },
     true},
    {"NodeListControlCreate",
     [](Drive& d) {
       TestFrame frame("Explorer");
       ControlAttribute list[] = {AttrInt(zolzu2::attr::Width, 500),
                                  AttrInt(zolzu2::attr::NodeListViewClass, ClassList)};
       ControlHandle* made = nullptr;
       d.Arm();
       HostCreateControl(&made, frame.window(), frame.window(), ClassNodeList, list, 2, nullptr);
       d.Disarm();
     },
     true},
    {"FavoriteNodeInit",
     [](Drive& d) {
       TestFrame frame("Explorer");
       ControlAttribute size[] = {AttrInt(zolzu2::attr::Width, 400), AttrInt(zolzu2::attr::Height, 300)};
       ControlHandle* made = nullptr;
       HostCreateControl(&made, frame.window(), frame.window(), ClassNodeList, size, 2, nullptr);
       // The node is to be made at the top, so its parent is null; the title is the text the tree
       // shows.
       ControlAttribute list[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr},
                                  AttrStr(0, "Favorite Folders"), AttrInt(0, 11), AttrInt(0, 12)};
       d.Arm();
       CallRoutine<routine::FavoriteNodeInit>(made, list, 4);
       d.Disarm();
       // The control comes down after the fault is lifted, and takes with it whatever nodes the
       // routine managed to add.
       if (made) ControlDestroy(made);
     },
     true},
    {"OptionsWindowOpen", [](Drive& d) { OptionsWindow(d); }, true},
    {"RegeditOpen",
     [](Drive& d) { RegistryEditor(d, [](ControlHandle* c) { CallRoutine<routine::RegeditOpen>(c, nullptr, 0); }); },
     true},
    {"RegeditOpenKeyNode",
     [](Drive& d) {
       RegistryEditor(d, [](ControlHandle* c) {
         // The five records are the key's path, the title shown for it, a null parent node and two
         // numbers; the count passed has to stay in step with them.
         ControlAttribute records[] = {AttrStr(0, "CORE\\REGEDIT"), AttrStr(0, "Editor"),
                                       ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}, AttrInt(0, 0),
                                       AttrInt(0, 0)};
         CallRoutine<routine::RegeditOpenKeyNode>(c, records, 5);
       });
     },
     true},
    {"RegeditEditValue", [](Drive& d) { ValueEditing(d); }, true},
    {"RegeditEditValue/Unsigned", UnsignedValue, true},
    {"RegeditKeyCommands", [](Drive& d) { KeyCommands(d); }, true},
    {"RegeditFilesFindOptions", [](Drive& d) { FilesFindOptions(d); }, true},
    // The value commands on U's values, shown in hexadecimal: a copy pasted onto another
    // value, a rename, a delete.
    {"RegeditOpen/ValueCommands",
     [](Drive& d) {
       RegistryEditor(
           d,
           [&d](ControlHandle* control) {
             // The copy has to come first, as the paste needs something to paste. The rename turns
             // w into y, so no later word may look for w; the delete takes x for that reason.
             EditorWord(d, control, "v", "COPYVAL");
             EditorWord(d, control, "w", "REGPASTE");
             EditorWord(d, control, "w", "RENAMEVAL");
             EditorWord(d, control, "x", "DELVAL");
           },
           [&d](ControlHandle* control) {
             OnUserKeyU(d, control);
             // These steps belong to the last three words: an OK for the paste onto a value that
             // exists, the new name y, and an OK for the deletion. The copy asks nothing.
             d.steps("answer ok\ntype \"y\" in entry#1\npress \"OK\"\nanswer ok");
           },
           true);
     },
     true},
    // The options dialog with the system registry made writable.
    {"RegeditOpen/SystemSwitch",
     [](Drive& d) {
       RegistryEditor(
           d, [&d](ControlHandle* control) { EditorWord(d, control, "", "REGOPT"); },
           [&d](ControlHandle* control) {
             // The editor is opened and the key made current first, because the word REGOPT is
             // handed to the current item.
             OnUserKeyU(d, control);
             d.steps("press \"The system registry may be changed\"\npress \"OK\"");
           });
     },
     true},

    // Workers outside the vector, through the window that reaches them.
    {"COPYSELS",
     [](Drive& d) { FolderExplorer(d, "select \"a.txt\" \"b.txt\" in list#1\ncommand \"COPYSELS\"\nclose"); }, true},
    {"PASTESELS",
     [](Drive& d) {
       // The selection changes between the two words: a.txt is selected for the copy and the
       // folder sub for the paste, so the file goes into the folder below.
       FolderExplorer(d, "select \"a.txt\" in list#1\ncommand \"COPYSELS\"\nselect \"sub\" in list#1\n"
                         "command \"PASTESELS\"\nclose");
     },
     true},
    {"DUPSELS",
     [](Drive& d) {
       // WORK needs a member to duplicate, so the two libraries are filled before the window
       // opens; the steps then give A's copy the name C.
       CaseVariants(d);
       OpenExplorer(d, "LIB=WORK", "node select \"Work\" in tree#1\nselect \"A\" in list#1\ncommand \"DUPSELS\"\n"
                                   "type \"C\" in entry#1\npress \"OK\"\nanswer ok\nclose");
     },
     true},
    {"OPENITEM", [](Drive& d) { FolderExplorer(d, "command \"OPENITEM *.txt\"\nclose"); }, true},
    {"SELECT", [](Drive& d) { FolderExplorer(d, "command \"SELECT COL=1 a*\"\nclose"); }, true},
    {"FolderKeyEvent",
     [](Drive& d) {
       // P opens the folder's property sheet, which the first close ends.
       FolderExplorer(d, "node expand \"data\" in tree#1\nnode key \"data\" 80 in tree#1\nclose\nclose");
     },
     true},
    {"MemberListKeys",
     [](Drive& d) {
       // E on a text file runs the action the registry gives its type.
       CurrentFolder(d, [&d](ControlHandle* control, sim::SimControl&, sim::SimControl&, NodeRecord* top) {
         if (!top->extension) return;
         // The node's data is stored in the extension as an integer that holds an address, hence
         // the two casts back to a pointer.
         void* node = reinterpret_cast<void*>(static_cast<uintptr_t>(top->extension->nodeData));
         ControlAttribute key[] = {AttrInt(0, 'e'), AttrInt(0, 1)};
         d.Arm();
         zolzu2::MemberListKeys(control, node, key, 2);
         d.Disarm();
         // The action of the key may be a command. With no window loop running here nothing would
         // take it, so it is taken off the queue.
         d.host.area<sim::Commands>().TakeQueued();
       });
     },
     true},
    {"NEWFILEREF",
     [](Drive& d) {
       FolderExplorer(d, "command \"NEWFILEREF\"\ntype \"sweep\" in entry#1\ntype \"/tmp\" in entry#2\n"
                         "press \"OK\"\nclose");
       // The reference that the dialog assigns belongs to the session and not to the window, so it
       // is still there after the close. The name is the typed one in capitals, padded to eight.
       HostDeassignFileref("SWEEP   ", d.host.Session());
     },
     true},
    {"NEWPOINTER",
     [](Drive& d) {
       FolderExplorer(d, "command \"NEWPOINTER TYPE=0 KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER0'\"\n"
                         "type \"Report\" in entry#1\ntype \"/data/report.txt\" in entry#2\npress \"OK\"\nclose");
     },
     true},
    {"NEWFAVOR",
     [](Drive& d) {
       FolderExplorer(d, "command \"NEWFAVOR\"\ntype \"Sweep\" in entry#1\ntype \"/tmp\" in entry#2\npress \"OK\"\nclose");
     },
     true},
    {"ExplorerRunWindow", [](Drive& d) { OpenExplorer(d, "LIB=WORK", kExplorerSteps); }, true},
    {"ExplorerCommand", [](Drive& d) { OpenExplorer(d, "LIB=WORK", kExplorerSteps); }, true},
    {"ExplorerExecutive",
     [](Drive& d) {
       auto& commands = d.host.area<sim::Commands>();
       commands.Submit("EXECUTIVE WORK;");
       commands.TakeNext();
       commands.NextToken();
       // The posted message and the event are handled by the window's loop before the close ends
       // it, so the steps must end with the close.
       d.steps("event 1027\npost 32 4 0x100000\nclose");
       d.Arm();
       CallRoutine<routine::ExplorerExecutive>(nullptr, nullptr, nullptr);
       d.Disarm();
     },
     true},
    {"ExplorerNewChooser",
     [](Drive& d) {
       TestFrame parent;
       // The name carries its length, 5, and is passed by address beside the blank-padded libref.
       CountedName name{5, "SALES"};
       d.steps("select 2 in list#1\npress \"OK\"");
       d.Arm();
       CallRoutine<routine::ExplorerNewChooser>(parent.get(), 5, "WORK    ", &name);
       d.Disarm();
       // The host runs what was submitted once control is back with it.
       d.host.area<sim::Commands>().TakeQueued();
     },
     true},
    {"SubmitLibAssign",
     [](Drive& d) {
       d.steps("press \"Cancel\"");
       d.Arm();
       CallRoutine<routine::SubmitLibAssign>(nullptr, nullptr);
       d.Disarm();
       d.host.area<sim::Commands>().TakeQueued();
     },
     true},
    {"HostFolderNodeInit",
     [](Drive& d) { FolderNodes(d, [](ControlHandle* control, std::vector<ControlAttribute>& list, Drive& dd) {
                      // Just the making of the node is armed. The selecting, expanding and
                      // destroying that FolderNodes does afterwards then work on what a failed
                      // creation left.
                      dd.Arm();
                      CallRoutine<routine::HostFolderNodeInit>(control, list.data(), 4);
                      dd.Disarm();
                    }); },
     true},
    {"HostFolderNodeInitKeepCase",
     [](Drive& d) { FolderNodes(d, [](ControlHandle* control, std::vector<ControlAttribute>& list, Drive& dd) {
                      // The outer folder is made first and unarmed, because the routine under test
                      // makes a node inside an existing one.
                      CallRoutine<routine::HostFolderNodeInit>(control, list.data(), 4);
                      ControlAttribute tree = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
                      ControlGetAttributes(control, &tree, 1);
                      auto* t = dd.host.area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(tree)));
                      NodeRecord* root = t && t->tree ? t->tree->top : nullptr;
                      if (!root || !root->extension) return;
                      // The root's node data begins with a pointer to what the nodes of one tree
                      // have in common. It is read from there and passed on, so that the inner
                      // node joins the same tree.
                      void* shared = *reinterpret_cast<void**>(static_cast<uintptr_t>(root->extension->nodeData));
                      // The inner node's parent is the root, and its path is the folder's own,
                      // taken from the outer list's item 2.
                      std::vector<ControlAttribute> inner = {
                          ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(root), nullptr},
                          AttrStr(0, "inner"), list[2], AttrPtr(0, shared)};
                      dd.Arm();
                      CallRoutine<routine::HostFolderNodeInitKeepCase>(control, inner.data(), 0);
                      dd.Disarm();
                    }); },
     true},
    {"FilerefPropertiesCreate", [](Drive& d) { FilerefPage(d); }, true},
    {"LibraryPropertiesCreate", [](Drive& d) { LibraryPage(d); }, true},
    {"EntryPropertiesCreate", [](Drive& d) { EntryPage(d); }, true},
    {"PropSheetCatalogEntry",
     [](Drive& d) {
       EntryInWork(d);
       // The open function runs inside the armed stretch; the entry itself was written before it.
       ClassicDialog(d, [](HostFrame* parent) {
         const CountedName catalog{4, "CATS"}, entry{1, "E"};
         CallRoutine<routine::PropSheetCatalogEntry>(parent, "work    ", &catalog, &entry, "source  ");
       });
     },
     true},
    {"MemberPropertiesCreate", [](Drive& d) { MemberPage(d); }, true},
    {"PropSheetMember",
     [](Drive& d) {
       EntryInWork(d);
       ClassicDialog(d, [](HostFrame* parent) {
         // The libref is an array and not a literal, as the routine takes a pointer it could write
         // through.
         char libref[] = "work    ";
         const CountedName catalog{4, "CATS"};
         CallRoutine<routine::PropSheetMember>(parent, libref, &catalog, "CATALOG ", nullptr);
       });
     },
     true},
    {"PropSheetMemberRef",
     [](Drive& d) {
       EntryInWork(d);
       ClassicDialog(d, [](HostFrame* parent) {
         char libref[] = "work    ";
         const MemberNameRef catalog{4, "CATS"};
         CallRoutine<routine::PropSheetMemberRef>(parent, libref, &catalog, "CATALOG ", nullptr);
       });
     },
     true},
    {"PropSheetDataMember",
     [](Drive& d) {
       zoltest::TempFolder dir;
       dir.File("class.zoldat", "rows");
       // The file beside the table gives its properties. Here it has a label and no columns, so
       // the dialog describes a table with little to show.
       dir.File("class.zoldat.json", R"({"table": {"label": "Students"}})");
       d.host.area<sim::Libraries>().Attach("SCHOOL", dir.Path());
       ClassicDialog(d, [](HostFrame* parent) {
         CountedName member{5, "CLASS"};
         char libref[] = "SCHOOL  ", type[] = "DATA    ";
         CallRoutine<routine::PropSheetDataMember>(parent, libref, &member, type, nullptr);
       });
     },
     true},
    {"PropSheetLibrary",
     [](Drive& d) { ClassicDialog(d, [](HostFrame* parent) { CallRoutine<routine::PropSheetLibrary>(parent, "work    "); }); },
     true},
    {"PropSheetFileref",
     [](Drive& d) {
       zoltest::TempFolder dir;
       const std::string path = dir.File("a.txt", "some text");
       char name[9] = "SHEETREF";
       // The reference is assigned in capitals and asked for in lower case below, so the routine
       // has to find it whatever the case.
       HostAssignFileref(name, zolzu2::Session(), "DISK    ", path.data(), static_cast<int32_t>(path.size()), 0);
       ClassicDialog(d, [](HostFrame* parent) { CallRoutine<routine::PropSheetFileref>(parent, "sheetref"); });
       HostDeassignFileref(name, zolzu2::Session());
     },
     true},
    {"PropSheetLibrary/Queued",
     [](Drive& d) {
       // With this style and no parent the routine submits a command instead of showing a dialog,
       // so the row needs no steps but has a queue to empty.
       QueuedPropertySheets(d);
       d.Arm();
       CallRoutine<routine::PropSheetLibrary>(nullptr, "WORK    ");
       d.Disarm();
       d.host.area<sim::Commands>().TakeQueued();
     },
     true},
    {"PropSheetFileref/Queued",
     [](Drive& d) {
       QueuedPropertySheets(d);
       d.Arm();
       // The name has an apostrophe in it, which ends up inside the text of the queued command.
       CallRoutine<routine::PropSheetFileref>(nullptr, "MY'FILE ");
       d.Disarm();
       d.host.area<sim::Commands>().TakeQueued();
     },
     true},
    {"PropSheetCatalogEntry/Queued",
     [](Drive& d) {
       QueuedPropertySheets(d);
       // Neither the catalog nor the entry is made first: the routine just queues a command that
       // names them.
       const CountedName catalog{4, "CATS"}, entry{1, "E"};
       d.Arm();
       CallRoutine<routine::PropSheetCatalogEntry>(nullptr, "WORK    ", &catalog, &entry, "FORMAT  ");
       d.Disarm();
       d.host.area<sim::Commands>().TakeQueued();
     },
     true},
    {"HostFolderCommand", [](Drive& d) { FolderMenu(d, false); }, true},
    {"HostFolderNodeCommand", [](Drive& d) { FolderMenu(d, true); }, true},
    {"FileMenuKeyLookup",
     [](Drive&) {
       char type[8] = {'t', 'x', 't', ' ', ' ', ' ', ' ', ' '};
       char command[512];
       // The length goes in as the size of the buffer and is passed by address, so it can come
       // back as the length of the command found.
       int32_t length = sizeof command;
       CallRoutine<routine::FileMenuKeyLookup>(type, command, &length);
     }},
    {"DiskEntryHandler",
     [](Drive& d) { FolderNodes(d, [](ControlHandle* control, std::vector<ControlAttribute>& list, Drive& dd) {
                      CallRoutine<routine::HostFolderNodeInit>(control, list.data(), 4);
                      ControlAttribute tree = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
                      ControlGetAttributes(control, &tree, 1);
                      auto& controls = dd.host.area<sim::Controls>();
                      auto* t = controls.Find(static_cast<ControlHandle*>(AttrValuePointer(tree)));
                      if (!t || !t->tree || !t->tree->top) return;
                      // The root is expanded so that the tree has nodes for the folder's contents,
                      // which the notices then have to change.
                      controls.TreeExpand(*t, t->tree->top);
                      const std::string dir(static_cast<const char*>(list[2].pointer), list[2].value);
                      // Sends one notice: a head with the two lengths, then the old path and the
                      // new one without anything between them. Renaming /d/made to /d/moved gives
                      // oldLength 7 and length 8, so 15 bytes follow the head.
                      auto notice = [&](uint32_t action, const std::string& old, const std::string& path) {
                        std::string record(sizeof(PathNoticeHead), '\0');
                        PathNoticeHead head{};
                        // The notice concerns a path and no file reference, which a field full of
                        // blanks says.
                        std::memset(head.fileref, ' ', sizeof head.fileref);
                        head.oldLength = static_cast<uint32_t>(old.size());
                        head.length = static_cast<uint32_t>(path.size());
                        std::memcpy(record.data(), &head, sizeof head);
                        record += old + path;
                        const InterestRecord header{{PathNoticeKind, PathNoticeSubkind, action}};
                        // The function is called three times, so the row has three armed
                        // stretches, and the n-th call of a service is counted across the three.
                        dd.Arm();
                        CallRoutine<routine::DiskEntryHandler>(control, nullptr, &header,
                                                               reinterpret_cast<intptr_t>(record.data()),
                                                               static_cast<int64_t>(record.size()), 0);
                        dd.Disarm();
                      };
                      // The folder on the disk is changed before its notice goes out each time, as
                      // it would be with a real change, so a handler that looks at the disk finds
                      // what it was told.
                      std::filesystem::create_directory(dir + "/made");
                      notice(PathAdded, "", dir + "/made");
                      std::filesystem::rename(dir + "/made", dir + "/moved");
                      // This is the one notice with an old path; for the added and the removed
                      // folder that part is empty and its length 0.
                      notice(PathRenamed, dir + "/made", dir + "/moved");
                      std::filesystem::remove(dir + "/moved");
                      notice(PathRemoved, "", dir + "/moved");
                    }); },
     true},
    {"ConfirmExistingHostFolder",
     [](Drive& d) {
       zoltest::TempFolder dir;
       // The folder exists, so the routine has something to confirm and the queued OK is used.
       const std::string there = dir.Folder("there");
       d.steps("answer ok");
       CallRoutine<routine::ConfirmExistingHostFolder>(nullptr, there.data(), static_cast<int32_t>(there.size()));
     }},
    {"LoadMessageText",
     [](Drive& d) {
       d.host.messages().Set(kSweepMessageSet, 3, "a text");
       char buffer[64];
       int16_t code = 0;
       CallRoutine<routine::LoadMessageText>(buffer, 64, kSweepMessageSet, 3, &code);
     }},
    {"ApplyMessageCase",
     [](Drive&) {
       char text[] = "Mixed Case";
       CallRoutine<routine::ApplyMessageCase>(text, 10);
     }},
    {"GetWindowGeometry",
     [](Drive&) {
       int32_t r = 0, c = 0, rows = 8, columns = 38;
       CallRoutine<routine::GetWindowGeometry>("Prompt Box", &r, &c, &rows, &columns);
     }},
    {"PromptBoxText",
     [](Drive& d) {
       // The text has a line break in it, three characters for two lines, and the steps type two
       // lines over it.
       char value[32] = "a\nb";
       int32_t length = 3;
       d.steps("type \"x\" \"y\"\npress \"OK\"");
       CallRoutine<routine::PromptBoxText>(nullptr, "Prompt Box", 0, "Text:", 5, value, &length, 32);
     }},
    {"QuoteNameLiteral",
     [](Drive&) {
       char out[32];
       uint32_t length = 0;
       // The name has a blank in it, so it can't stand without quotes; the row for the way back
       // starts from the quoted form, 'a b'n, which has six characters.
       CallRoutine<routine::QuoteNameLiteral>("a b", 3, out, 32, &length, 0);
     }},
    {"HostPathIsFolder",
     [](Drive&) {
       zoltest::TempFolder dir;
       dir.Folder("folder");
       const std::string path = dir / "folder";
       PathRecord r{};
       r.firstLength = path.size();
       r.length = path.size();
       r.text = path.data();
       CallRoutine<routine::HostPathIsFolder>(r, "Folder  ");
     }},
    {"WriteLibraryDefinition",
     [](Drive&) {
       // Each text comes with its length: MYLIB 5, V9 2, /data 5 and RIGHTS=VIEWONLY 15. The
       // definition stays in this run's registry and goes with the host.
       CallRoutine<routine::WriteLibraryDefinition>("MYLIB", 5, "V9", 2, "/data", 5, "RIGHTS=VIEWONLY", 15, 0);
     }},
    {"SizeTextToNumber", [](Drive&) { CallRoutine<routine::SizeTextToNumber>("12K", 3); }},
    {"DateTextToNumber", [](Drive&) { CallRoutine<routine::DateTextToNumber>("2024-02-29 13:14:15", 19); }},
    {"DateTextToNumberAlt", [](Drive&) { CallRoutine<routine::DateTextToNumberAlt>("2024-02-29 13:14:15", 19); }},
    {"HostFileTypeIcon",
     [](Drive&) {
       char type[8] = {};
       CallRoutine<routine::HostFileTypeIcon>("notes.txt", 9, type);
     }},
    {"ForwardToPrintModule9",
     [](Drive& d) {
       // The routine passes its argument on to a sibling module, which must be installed for there
       // to be a receiver.
       sim::InstallSiblings(d.host);
       int argument = 0;
       CallRoutine<routine::ForwardToPrintModule9>(&argument);
     }},
    {"ForwardToPrintModule10",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       int argument = 0;
       CallRoutine<routine::ForwardToPrintModule10>(&argument);
     }},
    // The converters' handles are made once and kept for the process by design.
    {"SizeConverterHandle", [](Drive&) { CallRoutine<routine::SizeConverterHandle>(); }},
    {"DateConverterHandle", [](Drive&) { CallRoutine<routine::DateConverterHandle>(); }},
    {"DateConverterHandleAlt", [](Drive&) { CallRoutine<routine::DateConverterHandleAlt>(); }},
    {"UnquoteNameLiteral",
     [](Drive&) {
       char out[32];
       uint32_t length = 0;
       CallRoutine<routine::UnquoteNameLiteral>("'a b'n", 6, out, 32, &length);
     }},
    {"RunSourceEntry",
     [](Drive& d) {
       // WORK.Q1.REPORT.SOURCE, written through the host before the run.
       CatalogOpenRequest open{};
       // The entry is written through the host's catalog calls and before Arm(), so its text is
       // complete whichever service fails later.
       std::memcpy(open.libref, "WORK    ", 8);
       open.name = CountedName{2, "Q1"};
       open.mode = CatalogUpdate;
       CatalogHandle catalog = nullptr;
       HostCatalogOpen(&open, &catalog);
       EntryRequest request{};
       request.catalog = catalog;
       request.name = CountedName{6, "REPORT"};
       std::memcpy(request.type, "SOURCE  ", 8);
       request.mode = EntryWrite;
       EntryHandle entry = nullptr;
       HostCatalogEntryOpen(&request, &entry);
       // The texts are taken by value, which gives characters that the line record can point at
       // for the length of the write.
       for (std::string text : {"circle r=1;", "echo done"}) {
         LineRecord line{text.data(), static_cast<uint32_t>(text.size()), LineRecordKind, 0};
         HostCatalogEntryWrite(entry, &line);
       }
       // The entry is closed before the catalog that holds it, and both before the run, which
       // opens them again by name.
       HostCatalogEntryClose(entry, 0);
       HostCatalogClose(catalog, 0);
       TestFrame window("Explorer");
       const CountedName q1{2, "Q1"}, report{6, "REPORT"};
       d.Arm();
       CallRoutine<routine::RunSourceEntry>(window.get(), "WORK    ", &q1, &report);
       d.Disarm();
     },
     true},
    {"FolderEntrySave",
     [](Drive& d) {
       SweepFolder f(d);
       d.Arm();
       // The folder record is built before Arm(), so the faults strike during the save and the
       // record being saved is complete.
       f.Save("MAIN");
       d.Disarm();
     },
     true},
    {"FolderEntryLoad",
     [](Drive& d) {
       SweepFolder f(d);
       // SUB is saved first because MAIN has an item that refers to WORK.DESK.SUB; when MAIN is
       // loaded, the entry it names is there.
       f.Save("SUB");
       f.Save("MAIN");
       // The record is zeroed, as it is released below whether or not the load filled it.
       FolderRecord loaded{};
       FolderRecord* p = &loaded;
       LibraryItemRef ref = SweepFolder::Ref("MAIN");
       d.Arm();
       CallRoutine<routine::FolderEntryLoad>(nullptr, &ref, &p);
       d.Disarm();
       zolzu2::ReleaseFolder(&loaded, false);
       // Checked here, after the release: lists that are still alive now were left by the load or
       // by the two saves before it.
       if (d.host.area<sim::NamedLists>().LiveLists() != 0) ADD_FAILURE() << "named lists left";
     },
     true},
    {"CopySelectionTable", [](Drive& d) { CopyList<routine::CopySelectionTable>(d, "DMCOPYLSV"); }, true},
    {"CopySelectionRows",
     [](Drive& d) { CopyList<routine::CopySelectionRows>(d, "COPYSELS NL='<br>' FORMAT=HTML"); }, true},
    {"GetMemberKeyAction",
     [](Drive&) {
       char action[300];
       CallRoutine<routine::GetMemberKeyAction>("DATA    ", 'v', action);
     }},
    {"GetEntryKeyAction",
     [](Drive&) {
       char action[300];
       CallRoutine<routine::GetEntryKeyAction>("SOURCE  ", 'S', action);
     }},
    {"GetFileKeyAction",
     [](Drive&) {
       char action[300];
       CallRoutine<routine::GetFileKeyAction>("TXT     ", 'e', action);
     }},
    {"EntryKeyEvent",
     [](Drive& d) {
       // The member's name has an apostrophe, which the command built for the key has to carry.
       KeyEvents(d, "it's", "DATA", [](ControlHandle* control) {
         NodeObject object{};
         std::memcpy(object.libref, "WORK    ", 8);
         NodeData node{};
         node.object = &object;
         node.kind = NodeKindLibrary;
         // The event names the key and the row it was pressed on, counted from 1: the one row of
         // the list.
         ControlAttribute event[] = {AttrInt(0, 'v'), AttrInt(0, 1)};
         CallRoutine<routine::EntryKeyEvent>(control, &node, event);
       });
     },
     true},
    {"MemberKeyEvent",
     [](Drive& d) {
       // No object is given, so the handler has to take the libref from the node's entry.
       KeyEvents(d, "x", "DATA", [](ControlHandle* control) { SalesCatalogKey(control, 'o', nullptr); });
     },
     true},
    {"ExplorerNewFolderItem",
     [](Drive& d) {
       d.steps("type \"New\"\npress \"OK\"");
       // The item is to be made under Old, which the helper created with a nested key. The lengths
       // 5 and 3 are those of SWEEP and Old.
       ItemKey(d, [](uint32_t parent) { CallRoutine<routine::ExplorerNewFolderItem>(nullptr, "SWEEP", 5, parent, "Old", 3); });
     },
     true},
    {"ExplorerNewCommandItem",
     [](Drive& d) {
       d.steps("type \"Run\" in entry#1\ntype \"ls\" in entry#2\npress \"OK\"");
       // The command starts as pwd and the dialog's steps replace it with ls, under the new name
       // Run.
       ItemKey(d, [](uint32_t parent) {
         CallRoutine<routine::ExplorerNewCommandItem>(nullptr, "SWEEP", 5, parent, "Old", 3, "pwd", 3);
       });
     },
     true},
    {"ResolveMemberName",
     [](Drive& d) {
       CaseVariants(d);
       d.steps("list 2");
       // An array without a terminator, as the length is passed beside it. Both spellings of the
       // name are five characters long, so the chosen one fits in the same place.
       char name[5] = {'s', 'a', 'l', 'e', 's'};
       d.Arm();
       CallRoutine<routine::ResolveMemberName>("CASED   ", name, 5, "DATA    ");
       d.Disarm();
     },
     true},
    {"MemberOpExecute",
     [](Drive& d) {
       CaseVariants(d);
       d.steps("list 1");
       // The two requests differ in the member name alone, which makes the operation a rename
       // within CASED.
       MemberRequest from = zolzu2::MakeMemberRequest("CASED   ", "sales", 5, "DATA    ");
       MemberRequest to = zolzu2::MakeMemberRequest("CASED   ", "New", 3, "DATA    ");
       d.Arm();
       CallRoutine<routine::MemberOpExecute>(&from, &to, nullptr, 0.0, MemberOperationDefault);
       d.Disarm();
     },
     true},
    {"MemberOpDelete",
     [](Drive& d) {
       CaseVariants(d);
       // This row picks the second of the two matches and the row before the first, so both ends
       // of the chooser's list are used.
       d.steps("list 2");
       MemberRequest r = zolzu2::MakeMemberRequest("CASED   ", "sales", 5, "DATA    ");
       d.Arm();
       CallRoutine<routine::MemberOpDelete>(&r, nullptr, 0.0, MemberOperationDefault);
       d.Disarm();
     },
     true},
    {"MemberOpData",
     [](Drive& d) {
       CaseVariants(d);
       d.steps("list 1");
       MemberOpenRequest r = zolzu2::MakeMemberOpenRequest("CASED   ", "sales", 5, "DATA    ", TableOpenRead);
       void* table = nullptr;
       d.Arm();
       CallRoutine<routine::MemberOpData>(&table, &r);
       d.Disarm();
       // An opened table belongs to the caller. It is closed after Disarm(), and a failed open
       // leaves the pointer null with nothing to close.
       if (table) HostTableClose(table, 0);
     },
     true},
    {"CopyCatalogMembers",
     [](Drive& d) {
       sim::Libraries& libs = d.host.area<sim::Libraries>();
       // Both catalogs exist and are empty, so the copy has a target to ask about but no entries
       // to move.
       libs.CreateCatalog(*libs.Find("WORK"), "SRC", nullptr);
       libs.CreateCatalog(*libs.Find("WORK"), "DST", nullptr);
       d.steps("answer ok");
       TestFrame window("Explorer");
       const CountedName from{3, "SRC"}, to{3, "DST"};
       d.Arm();
       CallRoutine<routine::CopyCatalogMembers>(window.get(), "WORK    ", &from, "WORK    ", &to, nullptr);
       d.Disarm();
     },
     true},
    {"CopyDataMembers",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       d.host.area<sim::TextArea>().SetOption("GENERIC", "1");
       CaseVariants(d);
       d.steps("answer yes");
       TestFrame window("Explorer");
       // B exists in WORK already, so copying A to it asks before replacing, and the steps say
       // yes.
       CountedName from{1, "A"}, to{1, "B"};
       int32_t state = 1;
       d.Arm();
       CallRoutine<routine::CopyDataMembers>(window.get(), "WORK    ", &from, "WORK    ", &to, &state);
       d.Disarm();
     },
     true},
    {"CopyMembersOfType",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       CaseVariants(d);
       d.steps("list 1");
       TestFrame window("Explorer");
       // The source is given as sales, so the chooser comes up first. The target C does not exist
       // in WORK, so no question about replacing follows.
       CountedName from{5, "sales"};
       const CountedName to{1, "C"};
       d.Arm();
       CallRoutine<routine::CopyMembersOfType>(window.get(), "CASED   ", &from, "DATA    ", "WORK    ", &to, nullptr);
       d.Disarm();
     },
     true},
    {"DeleteMember",
     [](Drive& d) {
       CaseVariants(d);
       d.steps("list 1");
       TestFrame window("Explorer");
       const CountedName name{5, "sales"};
       // The state is passed by address, so the routine can both read how the questions stand and
       // change it.
       int32_t state = 1;
       d.Arm();
       CallRoutine<routine::DeleteMember>(window.get(), "CASED   ", &name, "DATA    ", &state);
       d.Disarm();
     },
     true},
    {"RenameMember", RenameSales, true},
    {"CopyCatalogEntries",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       EntryCatalogs(d);
       // One answer for each of the two copies below, since DST holds both entries already. Both
       // calls share one armed stretch.
       d.steps("answer ok\nanswer ok");
       TestFrame window("Explorer");
       const CountedName from{3, "SRC"}, to{3, "DST"}, prog{4, "PROG"}, pic{3, "PIC"};
       d.Arm();
       CallRoutine<routine::CopyCatalogEntries>(window.get(), "WORK    ", &from, &prog, "SOURCE  ", "WORK    ", &to,
                                                &prog, "SOURCE  ", nullptr);
       CallRoutine<routine::CopyCatalogEntries>(window.get(), "WORK    ", &from, &pic, "GRSEG   ", "WORK    ", &to,
                                                &pic, "GRSEG   ", nullptr);
       d.Disarm();
     },
     true},
    {"DeleteCatalogEntry",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       EntryCatalogs(d);
       d.steps("answer yes");
       TestFrame window("Explorer");
       // The graphics entry is not there: the run asks whether to go on.
       const CountedName cat{3, "DST"}, prog{4, "PROG"}, gone{4, "GONE"};
       // Both deletions are given the same state, so what the user answered for the missing entry
       // still holds for the second.
       int32_t state = 1;
       d.Arm();
       CallRoutine<routine::DeleteCatalogEntry>(window.get(), "WORK    ", &cat, &gone, "GRSEG   ", &state);
       CallRoutine<routine::DeleteCatalogEntry>(window.get(), "WORK    ", &cat, &prog, "SOURCE  ", &state);
       d.Disarm();
     },
     true},
    {"RenameCatalogEntry",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       EntryCatalogs(d);
       TestFrame window("Explorer");
       const CountedName cat{3, "DST"}, shape{5, "SHAPE"};
       // The new name is in mixed case and comes with a description of five characters, so the
       // entry's name and description change in one call. No question is expected and no step
       // queued.
       CountedName figure{6, "Figure"};
       DescriptionRecord about{5, "About"};
       d.Arm();
       CallRoutine<routine::RenameCatalogEntry>(window.get(), "WORK    ", &cat, &shape, "CLASS   ", &figure, &about);
       d.Disarm();
     },
     true},
    {"LibraryDefinitionExists", [](Drive&) { CallRoutine<routine::LibraryDefinitionExists>("MYLIB", 5); }},
    {"DeleteLibraryDefinition",
     [](Drive& d) {
       // The definition to delete is written ahead of Arm(), so that a failed write does not turn
       // the deletion into one of nothing.
       CallRoutine<routine::WriteLibraryDefinition>("MYLIB", 5, "V9", 2, "/data", 5, "", 0, 0);
       d.Arm();
       CallRoutine<routine::DeleteLibraryDefinition>("MYLIB", 5);
       d.Disarm();
     },
     true},
    {"HostFileCopyToFolder",
     [](Drive& d) {
       d.steps("answer ok");
       HostFiles(d, [](const zoltest::TempFolder& dir, HostFrame* window) {
         // The target folder has a file f1 already, so the copy has to ask. The paths are kept in
         // locals, as the records made from them borrow the text.
         const std::string source = dir / "src/a/f1", folder = dir / "dst/a";
         CallRoutine<routine::HostFileCopyToFolder>(PathOf(source), PathOf(folder), 1, window, 0);
       });
     },
     true},
    {"HostFileTransferItem",
     [](Drive& d) {
       d.steps("answer ok");
       HostFiles(d, [](const zoltest::TempFolder& dir, HostFrame* window) {
         // The file's name is passed apart from its folder, which lets a caller copy under a name
         // of its choice; here it is the same one, so the question comes again.
         const std::string source = dir / "src/a/f1", folder = dir / "dst/a", name = "f1";
         CallRoutine<routine::HostFileTransferItem>(PathOf(source), PathOf(folder), PathOf(name), 0, window, 0);
       });
     },
     true},
    {"HostFolderTransfer",
     [](Drive& d) {
       d.steps("answer yes\nanswer ok");
       HostFiles(d, [](const zoltest::TempFolder& dir, HostFrame* window) {
         // The folder a exists in dst, and in it f1: the yes is for going into the folder, the OK
         // for the file. The link and the sub-folder have no counterpart there.
         const std::string source = dir / "src/a", folder = dir / "dst";
         int32_t state = 1;
         CallRoutine<routine::HostFolderTransfer>(PathOf(source), PathOf(folder), window, &state);
       });
     },
     true},
    {"HostFolderTransferLevel",
     [](Drive& d) {
       d.steps("answer yes\nanswer ok");
       HostFiles(d, [](const zoltest::TempFolder& dir, HostFrame* window) {
         // One level of the same transfer: the target's name a comes separately, since the routine
         // is meant to be called again for folders further down.
         const std::string source = dir / "src/a", folder = dir / "dst", name = "a";
         int32_t state = 1;
         CallRoutine<routine::HostFolderTransferLevel>(PathOf(source), PathOf(folder), PathOf(name), window, &state);
       });
     },
     true},
    {"HostFolderDeleteTree",
     [](Drive& d) {
       HostFiles(d, [](const zoltest::TempFolder& dir, HostFrame* window) {
         // The whole source tree is deleted, with files, a link and a nested folder, so the walk
         // has to empty the inner folders before it can remove the outer ones.
         const std::string tree = dir / "src";
         CallRoutine<routine::HostFolderDeleteTree>(PathOf(tree), window);
       });
     },
     true},
    {"HostFileDelete",
     [](Drive& d) {
       zoltest::TempFolder dir;
       dir.Folder("src/a/sub");
       dir.File("src/a/f1");
       const std::string folder = dir / "src/a", file = dir.File("f2");
       // The folder is also made a favourite before the deletion, so the routine has a reference
       // to the folder to deal with as well as the folder.
       SweptFavorite(folder);
       d.steps("answer ok\nanswer yes");
       ExplorerSelection(d, ContentKindHostFiles, {{"a", "", "", folder}, {"f2", "", "", file}},
                         [](ControlHandle* control) {
                           int32_t state = 1;
                           CallRoutine<routine::HostFileDelete>(control, nullptr, nullptr, &state);
                         });
     },
     true},
    {"ExplorerDeleteSelections",
     [](Drive& d) { WorkMemberSelection<routine::ExplorerDeleteSelections>(d, "answer ok"); }, true},
    {"ExplorerDeleteSelections/Favorites",
     [](Drive& d) {
       // Two favourites are made in the registry, and the list names the second in lower case, so
       // the match with the key can't depend on the case.
       for (const char* key : {"EXPLORER7", "EXPLORER8"}) {
         zoltest::SetRegistryText(std::string("CORE\\EXPLORER\\FOLDERS\\") + key, "Path", "/p");
         zoltest::SetRegistryText(std::string("CORE\\EXPLORER\\FOLDERS\\") + key, "Name", key);
       }
       d.steps("answer ok");
       ExplorerSelection(d, ContentKindFavorites, {{"EXPLORER7", "", "", ""}, {"explorer8", "", "", ""}},
                         [](ControlHandle* control) {
                           CallRoutine<routine::ExplorerDeleteSelections>(control, nullptr, nullptr);
                         });
     },
     true},
    {"HostFileRename",
     [](Drive& d) {
       zoltest::TempFolder dir;
       const std::string folder = dir.Folder("old"), file = dir.File("f");
       SweptFavorite(folder);
       // Two things are selected, so two dialogs come up: the folder old is renamed new, then the
       // file f is renamed g. The steps have to follow the order of the rows.
       d.steps("type \"new\" in entry#1\npress \"OK\"\ntype \"g\" in entry#1\npress \"OK\"");
       ExplorerSelection(d, ContentKindHostFiles, {{"old", "", "", folder}, {"f", "", "", file}},
                         [](ControlHandle* control) {
                           CallRoutine<routine::HostFileRename>(control, nullptr, nullptr);
                         });
     },
     true},
    {"ExplorerRenameSelection",
     [](Drive& d) {
       // The first dialog gives A the name A2; the second types B for B, so a name that does not
       // change is tried as well.
       WorkMemberSelection<routine::ExplorerRenameSelection>(
           d, "type \"A2\" in entry#1\npress \"OK\"\ntype \"B\" in entry#1\npress \"OK\"");
     },
     true},
    {"FileSelectorCreate", [](Drive& d) { SelectorControl(d, ClassFileSelector); }, true},
    {"LibrarySelectorCreate", [](Drive& d) { SelectorControl(d, ClassLibrarySelector); }, true},
    {"EntrySelectorCreate", [](Drive& d) { SelectorControl(d, ClassEntrySelector); }, true},
    {"MemberSelectorCreate", [](Drive& d) { SelectorControl(d, ClassMemberSelector); }, true},
    {"LibOptionCreate", LibraryOptions, true},
    {"LibAssignCreate", LibraryAssignment, true},
    {"MemberDragSource",
     [](Drive& d) {
       d.host.area<sim::Libraries>().Assign("WORK");
       // Declared outside DragList, because the list's item keeps the address of its data until
       // the list is destroyed.
       MemberList m;
       zolzu2::ReachExplorerRecord()->explorerDebug = 1;
       DragList(d, [&](HostFrame* f, ControlHandle* c) { return m.Make(f, c, NodeKindLibrary); },
                [&](ControlHandle* list, void* item) {
                  DragMessages<routine::MemberDragSource>(list, item);
                  // The same records go through a second round as a catalog's list, so one armed
                  // stretch covers both kinds.
                  m.data.kind = NodeKindCatalog;
                  DragMessages<routine::MemberDragSource>(list, item);
                });
     },
     true},
    {"CatalogDragSource",
     [](Drive& d) {
       MemberList m;
       DragList(d, [&](HostFrame* f, ControlHandle* c) { return m.Make(f, c, NodeKindCatalog); },
                DragMessages<routine::CatalogDragSource>);
     },
     true},
    {"HostFileDndCallback",
     [](Drive& d) {
       zolzu2::HostFolderRoot root{};
       HostFolderEntry entry{};
       entry.path = "/tmp/reports";
       // The length is that of /tmp/reports, 12. The folder need not exist, as the drag hands over
       // its path and does not open it.
       entry.pathLength = 12;
       zolzu2::HostFolderNodeData node{};
       node.root = &root;
       node.entry = &entry;
       DragList(d, [&](HostFrame*, ControlHandle*) { return &node; }, DragMessages<routine::HostFileDndCallback>);
       // The paths gathered for the drag hang on the root record, which is a local here, so they
       // are freed by hand once the fault is lifted.
       zolzu2::FreeDragPaths(&root);
     },
     true},
    {"MemberDropHandler",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       CaseVariants(d);
       d.host.area<sim::Libraries>().Assign("DST");
       NodeEntry entry{};
       std::strcpy(entry.name, "DST");
       NodeData node{};
       node.kind = NodeKindLibrary;
       node.entry = &entry;
       // One buffer holds both member records, and the operation is a move, so A and B are to be
       // copied to DST and then removed from WORK. There is no record on the item; the target
       // comes from the node.
       DropOnItem(d, {WorkRecords()}, DropMove, "_DND_MEMBER", nullptr, &node,
                  [](ControlHandle* control, NodeEvent* event, ControlAttribute* item) {
                    CallRoutine<routine::MemberDropHandler>(control, event, item);
                  });
     },
     true},
    {"MemberDropHandlerAlt",
     [](Drive& d) {
       zoltest::TempFolder dir;
       dir.Folder("lib");
       const std::string file = dir.File("a.zoldat", "a");
       d.host.area<sim::Libraries>().Attach("FILES", dir / "lib");
       NodeEntry entry{};
       entry.nodeKind = NodeInfoLibrary;
       std::strcpy(entry.name, "FILES");
       // Here the target comes the other way: the item's record is the library's entry and the
       // node is null. The dropped thing is a file path and not member records.
       DropOnItem(d, {file}, DropCopy, "_DND_FILE", &entry, nullptr,
                  [](ControlHandle* control, NodeEvent* event, ControlAttribute* item) {
                    CallRoutine<routine::MemberDropHandlerAlt>(control, event, item);
                  });
     },
     true},
    {"HostFileCopyMoveFromMenu",
     [](Drive& d) {
       zoltest::TempFolder dir;
       dir.Folder("src/a/sub");
       dir.File("src/a/f1", "new");
       const std::string source = dir / "src/a", file = dir.File("src/g", "g"), target = dir.Folder("dst");
       HostFolderEntry folder{};
       folder.path = target.c_str();
       folder.pathLength = static_cast<int32_t>(target.size());
       zolzu2::HostFolderNodeData node{};
       node.entry = &folder;
       // The same node is both the item's record and the node dropped on, so the target is the
       // folder dst by either way. A folder and a file are moved together.
       DropOnItem(d, {source, file}, DropMove, "_DND_FILE", &node, &node,
                  [](ControlHandle* control, NodeEvent* event, ControlAttribute* item) {
                    CallRoutine<routine::HostFileCopyMoveFromMenu>(control, event, item);
                  });
     },
     true},
    {"FavoriteDndCallback",
     [](Drive& d) {
       HostFolderEntry favorite{};
       std::strcpy(favorite.name, "Reports");
       DragList(d, [&](HostFrame*, ControlHandle*) { return &favorite; }, DragMessages<routine::FavoriteDndCallback>);
     },
     true},
    {"FileSelectorRun",
     [](Drive& d) {
       TestFrame parent("Explorer");
       // The save comes with nothing chosen, so the window stays, and END then closes it.
       d.steps("command \";SAVE;\"\ncommand \";END;\"");
       d.Arm();
       CallRoutine<routine::FileSelectorRun>(parent.get());
       d.Disarm();
     },
     true},
    {"SelectorFrameCreate",
     [](Drive& d) {
       HostFrame* frame = nullptr;
       HostWindow* window = nullptr;
       ControlHandle* control = nullptr;
       char title[256];
       int32_t width = 0, height = 0;
       // On success the frame and the control are the caller's, and the control goes before the
       // frame that holds it. After a failure there is nothing for the driver to destroy: the
       // routine has to have undone its own steps.
       if (CallRoutine<routine::SelectorFrameCreate>(nullptr, &frame, &window, &control, &width, &height, 66u, title,
                                                     nullptr, static_cast<uint32_t>(ClassMemberSelector), nullptr, 0,
                                                     707u) == 0) {
         ControlDestroy(control);
         HostFrameDestroy(frame);
       }
     }},
    {"LibrarySelectorWindow",
     [](Drive& d) { NameListWindow<routine::LibrarySelectorWindow>(d, "select \"SRC\" \"DST\" in list#1\npress \"Ok\""); },
     true},
    {"FileSelectorWindow", [](Drive& d) { NameListWindow<routine::FileSelectorWindow>(d, "close"); }, true},
    {"MemberSelectorWindow",
     [](Drive& d) {
       SelectorLibraries(d);
       TestFrame parent("Explorer");
       char *names = nullptr, *types = nullptr, *descriptions = nullptr;
       int32_t count = 0;
       // Opened at its one library with a member preselected; a table and a catalog
       // chosen, whose descriptions are read.
       static const char kLibrary[] = "SRC     ";
       char initial[SelectorMemberTextSize + 1];
       // The name is padded with blanks to 44 characters, as the request's list of names has
       // fields of a fixed width and no terminators between them.
       std::snprintf(initial, sizeof initial, "%-44s", "SRC.CLASS");
       MemberSelectorRequest q{};
       q.parent = parent.get();
       q.count = 2;
       q.libraries = kLibrary;
       q.libraryCount = 1;
       q.initial = initial;
       q.initialCount = 1;
       q.resultNames = &names;
       q.resultCount = &count;
       q.resultTypes = &types;
       q.resultDescriptions = &descriptions;
       d.steps("select \"CLASS\" \"CAT\" in list#1\npress \"Ok\"");
       d.Arm();
       const Status s = CallRoutine<routine::MemberSelectorWindow>(&q);
       d.Disarm();
       // Names, types and descriptions are three blocks of the same pool, and a block that was not
       // filled is null and skipped.
       if (s == 0)
         for (char* block : {names, types, descriptions})
           if (block != nullptr) zolzu2::PoolFree(parent.get()->owner->pool, block);
     },
     true},
    {"EntrySelectorWindow",
     [](Drive& d) {
       SelectorLibraries(d);
       TestFrame parent("Explorer");
       char* names = nullptr;
       int32_t count = 0;
       const char catalog[42] = "SRC.CAT                                  ";
       SelectorDescriptionBuffer description{};
       EntrySelectorRequest q{};
       q.parent = parent.get();
       q.count = 1;
       // The save mode lets the user name an entry that does not exist yet, which is why a
       // description buffer goes with it.
       q.mode = SelectorModeSave;
       q.catalog = catalog;
       q.description = &description;
       q.resultNames = &names;
       q.resultCount = &count;
       d.steps("close");
       d.Arm();
       const Status s = CallRoutine<routine::EntrySelectorWindow>(&q);
       d.Disarm();
       if (s == 0) zolzu2::PoolFree(parent.get()->owner->pool, names);
     },
     true},
    {"MemberOrEntrySelectorWindow",
     [](Drive& d) {
       SelectorLibraries(d);
       TestFrame parent("Explorer");
       MemberReference ref{};
       // The reference is filled with blanks, the empty form of its text fields. That also puts
       // blanks into the length, so it has to be set to 0 afterwards.
       std::memset(&ref, ' ', sizeof ref);
       std::memcpy(ref.libref, "SRC     ", 8);
       ref.nameLength = 0;
       MemberOrEntrySelectorRequest q{};
       q.parent = parent.get();
       q.reference = &ref;
       q.flags = MemberOrEntryData;
       d.steps("close");
       d.Arm();
       CallRoutine<routine::MemberOrEntrySelectorWindow>(&q);
       d.Disarm();
     },
     true},
    {"IconSelector",
     [](Drive& d) {
       sim::InstallSiblings(d.host);
       // The setting is made before the dialog opens. The steps then switch its list to the
       // details view before an icon is chosen.
       d.host.area<sim::Frames>().display().customIcons = 1;
       d.steps("popup list#1\npick \"Details\"\nselect 2 in list#1\npress \"OK\"");
       CallRoutine<routine::IconSelector>(nullptr, 101);
     }},
    // Initialisation again after termination: the vector registered anew.
    {"ModuleInit",
     [](Drive& d) {
       // The module was initialised when the host was set up, so it is terminated first; a second
       // initialisation on top of the first would not be the path wanted.
       CallRoutine<routine::ModuleTerm>();
       const ImageInformationBlock* image = mcn_main(d.host.Context(), d.host.HostModuleHandle());
       // The image holds a list of pointers to descriptors, so the first one is reached by reading
       // the list's pointer once. Its init is the function the host calls, and the one armed here.
       auto* descriptor = *static_cast<const ModuleDescriptor* const*>(image->descriptorList);
       d.Arm();
       descriptor->init();
       d.Disarm();
     },
     true},
    // Words of the window's own: a toggle, a new object, a deselection, two copies of the
    // selection (the buffer made, then resized); the host keeps the window on CANCEL.
    {"ExplorerCommand/Words",
     [](Drive& d) {
       // The option and the windowing answer belong to this run's host and have to be in place
       // before the window handles its first command.
       d.host.area<sim::TextArea>().SetOption("DMS", "1");
       d.host.area<sim::ExplorerHost>().windowingAnswer = 1;
       HookedExplorer(d,
                      "command \"DETAILS ON\"\ncommand \"NEWOBJ\"\nselect \"A\" in list#1\ncommand \"COPYSELS\"\n"
                      "select \"A\" \"B\" in list#1\ncommand \"COPYSELS\"\ncommand \"DESELECT_ALL\"\n"
                      "command \"CANCEL\"\nclose",
                      nullptr);
     },
     true},
    {"ExplorerCommand/DoubleByte",
     [](Drive& d) {
       DoubleByte(d);
       HookedExplorer(d, "command \"DETAILS\"\ncommand \"TREE OFF\"\nclose", nullptr);
     },
     true},
    // A second window of the frame, which the loop waits on when the host says so.
    {"ExplorerRunWindow/SecondWindow",
     [](Drive& d) {
       // The steps raise event 77 twice. The first makes the second window through the hook; by
       // the second the hook's function has been used up, so no third window appears.
       HookedExplorer(d, "event 77\nevent 1005\nevent 77\nclose", [](HostFrame* frame) {
         HostWindow* second = nullptr;
         HostFrameCreateWindow(frame, &second, 1, 1, 10, 10, 0);
       });
     },
     true},
    // The window check of the host's EXECUTIVE command while a window runs: the active
    // window's number, a number without a window, a library that is not there.
    {"ExplorerExecutive/WindowCheck",
     [](Drive& d) {
       auto& commands = d.host.area<sim::Commands>();
       commands.Submit("EXECUTIVE;");
       commands.TakeNext();
       commands.NextToken();
       d.steps("event 77\nclose");
       // The session variable is set before the routine starts, while the commands themselves are
       // sent from the hook, when the window is running.
       d.host.area<sim::SessionArea>().SetVariable("__DMS_EXECUTIVE", "1");
       g_during = [&d](HostFrame*) {
         // The record is told that window 1 is the active one for the length of the three commands
         // and set back to 0 afterwards, so the window's own end finds it as it was.
         zolzu2::ReachExplorerRecord()->activeExecutive = 1;
         for (const char* argument : {"1", "6", "NOLIB"}) d.host.area<sim::ExplorerHost>().ExecutiveCommand(d.host, argument);
         zolzu2::ReachExplorerRecord()->activeExecutive = 0;
       };
       d.Arm();
       CallRoutine<routine::ExplorerExecutive>(nullptr, nullptr, &DuringHook);
       d.Disarm();
       g_during = nullptr;
     },
     true},
    // Members and entries opened by their types' commands.
    {"OPENITEM/Members",
     [](Drive& d) { HookedExplorer(d, "select \"A\" in list#1\ncommand \"OPENITEM\"\nclose", nullptr); }, true},
    {"OPENITEM/Entries",
     [](Drive& d) {
       // The catalog is made before the window is opened on it by CAT=WORK.SRC.
       EntryCatalogs(d);
       OpenExplorer(d, "CAT=WORK.SRC", "select \"PROG\" in list#1\ncommand \"OPENITEM\"\nclose");
     },
     true},
    // The node messages the control passes on to the host's node services.
    {"NodeListControlCreate/HostMessages",
     [](Drive& d) {
       TestFrame frame("Explorer");
       ControlAttribute create[] = {AttrInt(zolzu2::attr::Width, 500),
                                    AttrInt(zolzu2::attr::NodeListViewClass, ClassList)};
       ControlHandle* control = nullptr;
       HostCreateControl(&control, frame.window(), frame.window(), ClassNodeList, create, 2, nullptr);
       if (!control) return;
       d.Arm();
       // The messages go to one control one after the other, so the nodes made by the earlier ones
       // are there when the later ones come. They are freed with the control after Disarm().
       ControlAttribute one = AttrInt(0, 1);
       ControlMethods(control, NodeRootLibraries, &one, 1);
       ControlMethods(control, NodeHost2009, nullptr, 0);
       ControlAttribute refs[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}, AttrStr(0, "Filerefs")};
       ControlMethods(control, NodeRootFilerefs, refs, 2);
       ControlMethods(control, NodeHost200E, nullptr, 0);
       ControlAttribute files = ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr};
       ControlMethods(control, NodeRootFiles, &files, 1);
       d.Disarm();
       ControlDestroy(control);
     },
     true},
    // D on a library of the list of libraries: its definition deleted and it deassigned.
    {"EntryKeyEvent/DeleteLibrary",
     [](Drive& d) {
       // The library is both assigned and defined in the registry, since the key has to undo the
       // two of them; with one missing, part of the path would not run.
       d.host.area<sim::Libraries>().Assign("SALES");
       CallRoutine<routine::WriteLibraryDefinition>("SALES", 5, "", 0, "/tmp", 4, "", 0, 0);
       d.steps("answer ok");
       KeyEvents(d, "Sales", "", [](ControlHandle* control) {
         NodeData node{};
         node.kind = NodeKindLibraries;
         ControlAttribute event[] = {AttrInt(0, 'D'), AttrInt(0, 1)};
         CallRoutine<routine::EntryKeyEvent>(control, &node, event);
       });
     },
     true},
    // D on a catalog's node, confirmed.
    {"MemberKeyEvent/DeleteCatalog",
     [](Drive& d) {
       sim::Libraries& libs = d.host.area<sim::Libraries>();
       // The catalog is made in capitals while the node's entry says Sales, so the deletion has to
       // find it regardless of case.
       libs.CreateCatalog(*libs.Find("WORK"), "SALES", nullptr);
       d.steps("answer ok");
       KeyEvents(d, "x", "CATALOG", [](ControlHandle* control) {
         NodeObject object{};
         std::memcpy(object.libref, "WORK    ", 8);
         SalesCatalogKey(control, 'd', &object);
       });
     },
     true},
    // Libraries and file references deleted from their lists.
    {"ExplorerDeleteSelections/Libraries",
     [](Drive& d) {
       d.host.area<sim::Libraries>().Assign("SALES");
       d.steps("answer ok");
       NodeData node{};
       // The node's kind tells the routine that the rows are libraries, so the list's own kind is
       // passed as -1.
       node.kind = NodeKindLibraries;
       ExplorerSelection(d, -1, {{"SALES", "", "", ""}}, [&node](ControlHandle* control) {
         CallRoutine<routine::ExplorerDeleteSelections>(control, &node, nullptr);
       });
     },
     true},
    {"ExplorerDeleteSelections/Filerefs",
     [](Drive& d) {
       zoltest::TempFolder dir;
       const std::string path = dir.File("a.txt", "text");
       char name[9] = "SWEPT   ";
       HostAssignFileref(name, zolzu2::Session(), "DISK    ", path.data(), static_cast<int32_t>(path.size()), 0);
       d.steps("answer ok");
       ExplorerSelection(d, ContentKindFilerefs, {{"SWEPT", "", "", path}}, [](ControlHandle* control) {
         CallRoutine<routine::ExplorerDeleteSelections>(control, nullptr, nullptr);
       });
       // In a failing run the deletion may not have happened, so the reference is taken back here
       // as well and does not count against the module.
       HostDeassignFileref("SWEPT   ", zolzu2::Session());
     },
     true},
    // A file the system will not remove.
    {"HostFileDelete/RemoveRefused",
     [](Drive& d) {
       zoltest::TempFolder dir;
       const std::string file = dir.File("f", "text");
       // This refusal comes from the file system and is there in the clean run too, unlike a
       // service fault. So two answers are queued: one to confirm the deletion, one for the
       // message that it failed.
       d.host.area<sim::Files>().FailPath(file, sim::FileOp::Remove, EIO);
       d.steps("answer ok\nanswer ok");
       ExplorerSelection(d, ContentKindHostFiles, {{"f", "", "", file}}, [](ControlHandle* control) {
         int32_t state = 1;
         CallRoutine<routine::HostFileDelete>(control, nullptr, nullptr, &state);
       });
     },
     true},
    // A tree copied where a folder of its name is, with no window to ask in.
    {"HostFolderTransfer/NoWindow",
     [](Drive& d) {
       HostFiles(d, [](const zoltest::TempFolder& dir, HostFrame*) {
         const std::string source = dir / "src/a", folder = dir / "dst";
         int32_t state = 1;
         // The window is null, so the question about the existing folder a can't be shown and no
         // steps are queued; the routine has to settle it by itself.
         CallRoutine<routine::HostFolderTransfer>(PathOf(source), PathOf(folder), nullptr, &state);
       });
     },
     true},
    {"HostFolderNodeCommand/AssignLibrary",
     [](Drive& d) { FolderMenu(d, true, "pick \"Assign Library...\"\npress \"OK\""); }, true},
    // The notice that a root folder is gone: the window that shows only it is asked to close.
    {"DiskEntryHandler/Root",
     [](Drive& d) {
       FolderNodes(d, [](ControlHandle* control, std::vector<ControlAttribute>& list, Drive& dd) {
         CallRoutine<routine::HostFolderNodeInit>(control, list.data(), 4);
         const std::string dir(static_cast<const char*>(list[2].pointer), list[2].value);
         std::string record(sizeof(PathNoticeHead), '\0');
         PathNoticeHead head{};
         std::memset(head.fileref, ' ', sizeof head.fileref);
         // The removed path is the root's own and there is no old path, so oldLength stays 0 and
         // the record ends after this one text.
         head.length = static_cast<uint32_t>(dir.size());
         std::memcpy(record.data(), &head, sizeof head);
         record += dir;
         const InterestRecord header{{PathNoticeKind, PathNoticeSubkind, PathRemoved}};
         dd.Arm();
         CallRoutine<routine::DiskEntryHandler>(control, nullptr, &header, reinterpret_cast<intptr_t>(record.data()),
                                                static_cast<int64_t>(record.size()), 0);
         dd.Disarm();
       });
     },
     true},
    // A folder saved while the folder manager cannot be made ready.
    {"FolderEntrySave/WithoutFolderManager",
     [](Drive& d) {
       // The folder manager is left out of the siblings, so the save can't get it ready even in
       // the clean run; the sweep then fails the services on that shorter path.
       const std::string without[] = {"ZOLFM"};
       SweepFolder f(d, without);
       d.Arm();
       f.Save("MAIN");
       d.Disarm();
     },
     true},
    {"RenameMember/DoubleByte",
     [](Drive& d) {
       DoubleByte(d);
       // The same driver runs again with the host in another mode, so the services used by the
       // double-byte text helpers are counted and failed too.
       RenameSales(d);
     },
     true},
    {"RegeditOpen/DoubleByte",
     [](Drive& d) {
       DoubleByte(d);
       RegistryEditor(d, [](ControlHandle* c) { CallRoutine<routine::RegeditOpen>(c, nullptr, 0); });
     },
     true},
    {"LibOptionCreate/DoubleByte",
     [](Drive& d) {
       DoubleByte(d);
       LibraryOptions(d);
     },
     true},
    // An engine whose choices come from a routine that fails: the options cannot be made.
    {"LibAssignCreate/FailingChoices",
     [](Drive& d) {
       d.host.messages().Set(zolzu2::msg::LibraryDefinitionSet, 520, "C|0|ENC||0|0|e|@BADLIST");
       // Both messages are set before the control is made, because it reads the definitions of the
       // engines at its creation.
       d.host.messages().Set(zolzu2::msg::LibraryDefinitionSet, 521, "!");
       LibraryAssignment(d);
     },
     true},
    {"ZRX/Export", ZrxExport, true},
    // Item states kept for a batch driver when the session's pool has no memory left.
    {"YUSTITM/OutOfMemory",
     [](Drive& d) {
       d.host.area<sim::SessionArea>().SetVariable("batch_driver", "1");
       TestFrame frame("Menus");
       // From here on the session's pool gives out no more memory, which is a shortage of the pool
       // and not a failing service. It is set after the frame is made, so the frame has what it
       // needs.
       d.host.pools().FailAfter(d.host.Session()->owner.pool, 0);
       d.Arm();
       zolzu2::YUSTITM(frame.get(), 2, 1);
       zolzu2::YUGRITM(frame.get(), 3, 1);
       d.Disarm();
       // The pool's limit is lifted again before the driver returns, so the frame's end and the
       // accounting work with a usable pool.
       d.host.pools().FailAfter(d.host.Session()->owner.pool, -1);
     },
     true},
};

// Services that take something back: refused, the thing stays with the module, so what
// the host counts as left is the refusal's doing; only faults count then.
const std::set<std::string> kGiveBack = {
    "HostCatalogClose",       "HostCatalogEntryClose",  "HostCatalogPutNamedValues", "HostClipboardClose",
    "HostCloseFolder",        "HostDeassignFileref",    "HostEventUnsubscribe",      "HostFree",
    "HostFreeCallbackHandle", "HostFreeFolderEntry",    "HostFreeSubmitContext",     "HostFreeTextMeasure",
    "HostFrameClose",         "HostFrameDestroy",       "HostListFree",              "HostMddbClose",
    "HostModalUnblock",       "HostPoolDestroy",        "HostPoolFree",              "HostPopConditionHandler",
    "HostRegistryCloseKey",   "HostRegistryRelease",    "HostReleaseFileObject",     "HostReleaseInstance",
    "HostSetBusy",            "HostTableClose",         "HostTablePutNamedValues",
};

// What a failing run must not leave: a refused step may leave the user's later steps
// aimed at controls that were never made, which is no fault of the module.
std::vector<std::string> CountingProblems(std::vector<std::string> problems, const std::string& service) {
  // Keeps the problems that count against the module. Lines starting with "fault: " are errors the
  // host noticed during the run; the others tell what was left over at the end.
  std::vector<std::string> out;
  for (auto& p : problems) {
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the line begins with the text.
    const bool fault = p.rfind("fault: ", 0) == 0;
    if (fault && p.rfind("fault: script line ", 0) == 0) continue;
    // With HostPoolFree refused, for instance, a block left over is to be expected and its line is
    // dropped, while a "fault: " line of the same run is kept.
    if (!fault && kGiveBack.count(service)) continue;
    // A frame whose close was refused is still destroyed later on, which the host notes; that note
    // follows from the refusal and would otherwise fail the row.
    if (service == "HostFrameClose" && p.find("destroyed without being closed") != std::string::npos) continue;
    // A refused entry free leaves the entry with the module; the folder's close then finds it.
    if (service == "HostFreeFolderEntry" && p.find("with entries not freed") != std::string::npos) continue;
    // A refused close leaves the clipboard open for the next copy.
    if (service == "HostClipboardClose" && p.find("clipboard opened while open") != std::string::npos) continue;
    out.push_back(std::move(p));
  }
  return out;
}

// Every row: this file's and those kept beside it.
const std::vector<Row>& AllRows() {
  // The list is put together once, at the first call, and lives until the program ends, so the
  // references that the tests hold to its rows stay good.
  static const std::vector<Row> all = [] {
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    for (std::span<const Row> more : {sweep::PropertyRows(), sweep::SettingsRows()})
      rows.insert(rows.end(), more.begin(), more.end());
    return rows;
  }();
  return all;
}

// A row's runs, each on a fresh host with the module bound and initialised.
class SweepHost : public zoltest::HostTest {
 protected:
  // Empty on purpose: the base class would make a host here, but the tests make one per run
  // through Fresh().
  void SetUp() override {}
  void TearDown() override { sim_.reset(); }
  // The old host is dropped before the base class sets up the next, so two never exist at once and
  // no state of one run reaches the following.
  void Fresh() {
    sim_.reset();
    HostTest::SetUp();
  }
  // Runs the row's driver with `arm` and `disarm` around the routine; answers what the
  // accounting finds afterwards.  A failed step may end the path before its script does:
  // `failing` drops the steps left.
  std::vector<std::string> Run(const Row& row, bool failing, std::function<void()> arm,
                               std::function<void()> disarm) {
    // Steps the driver queues are for its next action: in a failing run, those a failed
    // action left are dropped first.
    Drive d{host(),
            [this, failing](std::string_view text) {
              // Called each time a driver queues steps, not just at the start, since a driver may
              // run several dialogs and a failed one can leave steps at any of them.
              if (failing) TakePendingSteps();
              Steps(text);
            },
            arm, disarm};
    // For a driver without Arm() calls of its own the whole of it is one armed stretch. A driver
    // that arms itself must not be armed here too, or its set-up would fail.
    if (!row.arms) arm();
    row.drive(d);
    if (!row.arms) disarm();
    // A failure may end a window before the host ran what it queued; the host runs that
    // once control is back with it.
    if (failing) {
      // After a failure the driver's last steps and queued commands may be left, and they are no
      // fault of the module. In a clean run they are kept, so that leftovers are reported.
      TakePendingSteps();
      TakeQueuedCommands();
    }
    // ZOL_SWEEP_DUMP=1 shows each run's transcript.
    if (std::getenv("ZOL_SWEEP_DUMP"))
      for (const auto& l : host().Transcript()) std::printf("  %s: %s\n", l.kind.c_str(), l.text.c_str());
    // The accounting is taken after the driver has returned, when its frames, pools and folders
    // have gone out of scope and should have given everything back.
    return host().Accounting();
  }
  // The clean run, which must be clean: the services the routine calls while armed (a
  // driver may arm more than once), by their place in the service list, with how often
  // each is called.
  std::vector<std::pair<int, int64_t>> CleanRun(const Row& row) {
    // The counter is bound to the host, so the fresh one has to exist before the counter is made.
    Fresh();
    sweep::ServiceCalls calls(host());
    // A problem is reported as a failure but does not stop the run, so the services are still
    // returned and the sweep goes on with them.
    for (const auto& p : Run(row, false, [&] { calls.Arm(); }, [&] { calls.Disarm(); }))
      ADD_FAILURE() << row.name << " clean run: " << p;
    return calls.Called();
  }
};

// The routine a row drives: its name up to a "/" that tells rows of one routine apart.
std::string RoutineOf(const Row& row) {
  // Without a slash the search gives the end-of-string mark, and the substring is then the full
  // name: ModuleTerm stays as it is, while RegeditOpen/DoubleByte becomes RegeditOpen.
  const std::string_view name = row.name;
  return std::string(name.substr(0, name.find('/')));
}

TEST(FaultSweepRows, EveryBuiltRoutineHasARow) {
  // Two sets with different uses: one holds the routine names, where several rows may share one,
  // the other the full names, where a repeat is an error.
  std::set<std::string> rows, names;
  for (const Row& r : AllRows()) {
    rows.insert(RoutineOf(r));
    EXPECT_TRUE(names.insert(r.name).second) << "two rows named " << r.name;
  }
  // Entries without a name and placeholders need no row. For the others a missing row is a
  // failure, so a routine can't be added without one.
  for (const routine::Entry& e : routine::kAll)
    if (e.name && !e.placeholder) {
      EXPECT_TRUE(rows.count(e.name)) << "no sweep row for routine " << e.number;
    }
}

// The services the module calls are the service names its sources use: every wrapper
// call names its service, and a name in a comment or a text is not a use.  A source file
// is any .h or .cpp in a folder of the module's sources (the build lists them), so a new
// file or folder of the module is scanned without a change here.
std::set<std::string> ServicesTheModuleCalls() {
  std::set<std::string> services, used;
  for (const host::ServiceId& s : host::kServices) services.insert(s.name);
  std::set<std::filesystem::path> folders;
  std::ifstream list(ZOL_MODULE_SOURCES);
  // A list that can't be read is a failure of its own; otherwise the set would be empty and the
  // test that compares against it would pass for nothing.
  EXPECT_TRUE(list) << "cannot read " << ZOL_MODULE_SOURCES;
  // The list names source files, and their folders are what is kept. The set makes each folder
  // count once however many files it has.
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) folders.insert(std::filesystem::path(line).parent_path());
  // The files right inside each folder are read, not those of its sub-folders; a sub-folder is
  // covered when the build lists a source in it.
  for (const auto& folder : folders)
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      const std::string ext = file.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream in(file.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string word;
      // Ends the word read so far: it is noted if it is a service's full name, so a longer name
      // that merely contains one does not count. Then the word starts over.
      auto end = [&] {
        if (services.count(word)) used.insert(word);
        word.clear();
      };
      // Goes through the text once by character, gathering words and jumping over comments and
      // quoted texts, so a name found in those is not taken for a use.
      for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
          word += c;
          continue;
        }
        // Any character that can't be part of a name ends the word, and this comes before the
        // jump, so a word right in front of a comment or a quote is still noted.
        end();
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
          // The position moves to the line's end, and the loop's own step then passes it. A
          // comment on the last line has no end to find.
          i = text.find('\n', i);
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
          i = text.find("*/", i + 2);
          if (i != std::string::npos) ++i;
        } else if (c == '"' || c == '\'') {
          // Runs to the matching quote and steps over the character behind a backslash, so an
          // escaped quote does not end the text. The same loop serves both kinds of quote.
          for (++i; i < text.size() && text[i] != c; ++i)
            if (text[i] == '\\') ++i;
        }
        // This must come before the loop's step: the not-found mark is the largest value, so
        // adding 1 would make it 0 and the scan would start the file again without end.
        if (i == std::string::npos) break;
      }
      // A name that ends with the file has no character after it to close it, so it is closed
      // here.
      end();
    }
  return used;
}

// Every service the module calls is failed by some row: the names of those no row
// calls, so that a new service call comes with a row (or a wider path) that fails it.
TEST_F(SweepHost, EveryServiceTheModuleCallsFailsInSomeRow) {
  // A service called in a row's clean run counts as failed, because the sweep fails the first call
  // of each of those. So the clean runs are enough and nothing is made to fail here.
  std::set<std::string> failed;
  for (const Row& row : AllRows())
    for (auto [service, calls] : CleanRun(row)) failed.insert(host::kServices[service].name);
  // The missing names are gathered into one text, so that a failure shows the whole list at once
  // and not just the first.
  std::string missing;
  for (const std::string& s : ServicesTheModuleCalls())
    if (!failed.count(s)) missing += " " + s;
  EXPECT_TRUE(missing.empty()) << "no row fails:" << missing;
}

// Joins the per-run host with a row as the parameter; that makes a test per row.
class FaultSweep : public SweepHost, public testing::WithParamInterface<Row> {};

// The row's clean run tells which services the routine calls; each then fails on its
// first call, its last and one between, once and from then on.
TEST_P(FaultSweep, MainPathSurvivesEveryFailingService) {
  const Row& row = GetParam();
  // The clean run's list is complete before the first failing run starts, so the fresh hosts made
  // inside the loop do not disturb it.
  for (auto [service, calls] : CleanRun(row)) {
    // With 5 calls the ones failed are 1, 3 and 5, each once and lasting, so a service called that
    // often takes 6 runs. With 1 call there are 2.
    for (int64_t nth : sweep::CallsToFail(calls)) {
      for (bool lasting : {false, true}) {
        Fresh();
        // A failure can bring up questions that the row has no steps for. Those are allowed here,
        // while the clean run keeps to its script.
        host().area<sim::Script>().Allow(sim::UnscriptedAny);
        // The fault is made after Fresh(), as it is tied to the host of this run and starts
        // counting at 0 there.
        sweep::ServiceFault fault(host(), static_cast<host::ServiceIndex>(service), nth, lasting);
        // The driver goes through the same path as in the clean run, with the fault in place of
        // the counter. What the accounting then finds is filtered by the service that failed, and
        // the rest is reported with service, mode and call.
        for (const auto& p : CountingProblems(Run(row, true, [&] { fault.Arm(); }, [&] { fault.Disarm(); }),
                                              host::kServices[service].name))
          ADD_FAILURE() << row.name << " with " << host::kServices[service].name << " failing "
                        << (lasting ? "from" : "on") << " call " << nth << ": " << p;
      }
    }
  }
}

// Makes one test for each row. Test names may hold letters, digits and underscores, so other
// characters are replaced: ExplorerCommand/Words is run as ExplorerCommand_Words. Two names that
// differ just in such a character would come out alike.
INSTANTIATE_TEST_SUITE_P(Rows, FaultSweep, testing::ValuesIn(AllRows()), [](const testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
