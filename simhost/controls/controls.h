// The host's controls: one generic control (attributes by code, text, grey and shown
// state, focus, rows and columns, a callback and its data, an 18-slot method table) for
// the host classes, and the class table through which the module's own control classes
// are created by their routines.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/windows.h"
#include "simhost/controls/item_attributes.h"
#include "simhost/controls/item_list.h"
#include "simhost/controls/list_rows.h"
#include "simhost/controls/row_cells.h"
#include "simhost/core/faces.h"
#include "simhost/core/retired.h"
#include "simhost/core/sim.h"

namespace sim {

// A drag that the user gives up over its target: no drop.
inline constexpr int64_t DragWithoutDrop = 0;

struct SimWindow;
struct SimFrame;
struct TreeState;  // simhost/controls/tree.h
struct PropertyTreeState;  // simhost/controls/property_tree.h
struct PropertyNode;
struct BrowseState;  // simhost/controls/browse_list.cpp
struct SimControl;
// The browsing list whose inner list (its rows) the control is; null for any other.
SimControl* BrowseListOfRows(const SimControl& c);

// An item of a list that is not one of its rows.
struct ListItem {
  uint64_t item = 0;
  ItemAttributes attrs;
};

struct ListColumn {
  std::string heading;
  int32_t width = 0;
  int32_t style = 0;  // how its cells stand: 0 to the left, 2 to the right
  CallbackHandle converter = nullptr;  // turns a cell into the number the column sorts by
};

struct SimControl {
  explicit SimControl(ControlHandle& face) : handle(face) {}
  SimControl(const SimControl&) = delete;
  SimControl& operator=(const SimControl&) = delete;
  ControlHandle& handle;  // a host control's handle, a face of its own; its instance is this record
  ControlMethodTable methods{};
  ControlHandle* moduleHandle = nullptr;  // a module control: the handle its create routine made
  SimControl* parent = nullptr;           // the module control that created this one
  void* parentArgument = nullptr;         // a module control: the frame, pane or window its creator named
  SimWindow* window = nullptr;
  int32_t cls = 0;
  int serial = 0;
  bool module = false;
  bool destroyed = false;

  CallbackHandle callback = nullptr;
  void* data = nullptr;  // CallbackData
  bool greyed = false;
  bool shown = true;
  int32_t state = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool sized = false;
  std::string text;   // Text: label, field text, lines joined by '\n'
  std::string text2;  // SecondText
  int32_t maxLength = 0;
  int32_t selectFrom = 0, selectTo = 0;
  uint64_t textWrites = 0;  // SetAttributes of its text, counted
  int32_t caret = 0;       // an entry field's insertion point (EntrySetCaret)
  char mask = 0;           // Mask: shown in place of each character typed
  bool readOnly = false;   // ReadOnly, on an entry field
  double increment = 1.0;  // Increment: a numeric field's step
  ItemList items;  // a choice's or a radio group's names
  int32_t chosen = 0;              // a choice's or a radio group's item, 1-based
  std::vector<ListColumn> columns;
  std::vector<uint32_t> menuFlags;  // the flag words of the latest pop-up menu shown
  std::vector<uint32_t> menuWords;  // and its item words
  ListRows rows;
  bool sortedByUser = false;  // a heading was clicked since the rows were last cleared
  int32_t viewMode = 0;
  std::map<int16_t, ControlAttribute> other;  // codes the host keeps without a meaning
  std::map<int16_t, std::string> otherTexts;
  std::shared_ptr<TreeState> tree;  // class 6: its nodes
  std::shared_ptr<PropertyTreeState> props;  // a property tree, its tree of nodes, or a node's list pane
  PropertyNode* paneOf = nullptr;            // a list pane: its node
  int32_t topRow = 1;                        // a list pane's position word (80)
  std::shared_ptr<BrowseState> browse;  // the browsing list: its places, rows and filters
  bool detail = false;              // a list made as the detail list (class 8)
  std::vector<ListItem> listItems;  // a detail list's items that are not rows

  ControlHandle* Handle() { return module ? moduleHandle : &handle; }
  SimFrame* Frame() const;
  // A choice or a radio group: one of its items is chosen.
  bool Chooses() const { return cls == ClassChoice || cls == ClassRadioGroup; }
};

class Controls : public Area {
 public:
  explicit Controls(Sim& sim);
  ~Controls() override;

  Status Create(ControlHandle** out, SimWindow& window, void* parent, int32_t cls, ControlAttribute* list,
                int32_t count, CallbackHandle callback);
  Status Release(ControlHandle* handle);
  // A control of that class with the host's method table, for an object of another host
  // module (simhost/controls/instances.cpp), which replaces the methods it answers itself.
  SimControl& MakeObject(SimWindow& window, int32_t cls, CallbackHandle callback);
  // A release the host refused: the module has let go of the instance all the same, so the
  // host must not call it again.
  void ReleaseRefused(ControlHandle* handle);
  // Destroys what is left in the frame's windows: module controls through their Destroy,
  // then the host's own.
  void DestroyIn(SimFrame& frame);

  // A module control class: created by that routine of the module's vector, or by a
  // function (a control that a test defines).
  void DefineClass(int32_t cls, int routine);
  void DefineClass(int32_t cls, ControlCreateRoutine* create);

  // The class whose create routine that routine of the module's vector is: `cls` when it
  // is one of them, else the first; -1 when the routine creates no control class.
  int32_t ClassOfRoutine(int routine, int32_t cls) const;
  // A module control of class `cls` in the window: `call` calls the class's create
  // routine and answers its status, the control it made handed out in `made`.  The host
  // keeps that control as one it made itself (a caller that calls the routine directly
  // passes through here too), so that it goes with its window and can be named later.
  Status Creating(SimWindow& window, void* parent, int32_t cls, CallbackHandle callback,
                  const std::function<Status(ControlHandle** made)>& call, ControlHandle** out);

  SimControl* Find(const ControlHandle* handle);
  // Live controls of a frame, oldest first.
  std::vector<SimControl*> In(const SimFrame& frame) const;
  // Every control ever made in the frame, destroyed ones too, oldest first.
  std::vector<const SimControl*> EverIn(const SimFrame& frame) const;
  // Module controls that were still there when their frame went, so the host took them down.
  int TakenDownWithFrame() const { return takenDownWithFrame_; }
  std::string Describe(const SimControl& control) const;
  // The text as a person sees it: a masked field shows its mask character.
  static std::string Shown(const SimControl& control, const std::string& text);
  // A field's selected characters, 1-based: the first and one past the last; equal when
  // nothing is selected.
  static std::pair<int64_t, int64_t> Selected(const SimControl& control);
  static std::string ClassName(int32_t cls);

  // What a user does, as the script asks for it, on a control that is neither greyed nor
  // hidden.  Each answers false, with a fault, when the control cannot take it.
  bool Type(SimControl& c, const std::string& text);
  bool Enter(SimControl& c);
  bool Press(SimControl& c);
  bool Select(SimControl& c, const std::vector<int32_t>& rows);
  bool Activate(SimControl& c, int32_t row);
  bool Popup(SimControl& c);
  bool Step(SimControl& c, bool up);
  // On a property tree (simhost/controls/property_tree.cpp): a node by its path of texts
  // (each the one node of its level that shows it), made current (set up the first time,
  // then filled) or expanded; the current node's row picked, activated, asked for a menu,
  // or given a key its pane passes on.
  PropertyNode* PropertyNodeByPath(SimControl& c, const std::vector<std::string>& path);
  bool PropertySelect(SimControl& c, PropertyNode* node);
  bool PropertyExpand(SimControl& c, PropertyNode* node);
  bool PropertyRowAction(SimControl& c, int32_t row, uint32_t event, uint32_t key);
  // Raises a node event on the node's page callback, as the host does on its own.
  Status PropertyNodeEvent(SimControl& c, PropertyNode* node, uint32_t code) {
    return RaiseNodeEvent(c, node, code, false);
  }
  // The nodes drawn as indented lines; "*" marks the current one.
  std::vector<std::string> DrawPropertyTree(const SimControl& c) const;
  // The 1-based number of the first row (or choice item) whose first cell is the text; 0
  // if none.
  int32_t RowByText(const SimControl& c, const std::string& text) const;
  // The rows of a list, or the items of a choice, and whether one (from 0) shows the text
  // in its first cell.
  size_t RowCount(const SimControl& c) const { return c.Chooses() ? c.items.size() : c.rows.size(); }
  bool RowShows(const SimControl& c, size_t row, std::string_view text) const;

  void SetFocus(SimControl& c);
  int32_t FocusMove(SimWindow& window, ControlHandle** ring, int32_t count, bool forward);

  // Methods of the host's controls.
  Status SetAttributes(SimControl& c, ControlAttribute* list, int32_t count);
  Status GetAttributes(SimControl& c, ControlAttribute* list, int32_t count);
  Status Methods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count);
  Status Cleanup(SimControl& c, ControlAttribute* list, int32_t count);
  void GetSize(SimControl& c, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const;
  void Destroy(SimControl& c);

  int HandedOut() const { return static_cast<int>(handedOut_.size()); }
  void Account(std::vector<std::string>& problems) const override;

  // A destroyed control stays readable (a handle used after it went is still caught, a
  // test can read what a closed window held) until its frame goes for good or kGoneKept
  // newer ones have been destroyed; `hook` runs before its record goes, for what still
  // names it.
  static constexpr size_t kGoneKept = 512;
  void OnForget(std::function<void(SimControl&)> hook) { forgetHooks_.push_back(std::move(hook)); }
  // Who builds the node of a data set that a tree is asked for (the host's node classes),
  // for the node-list control of the tree's window.
  using DataSetRootBuilder = std::function<void(ControlHandle* control, ControlAttribute* list, int32_t count)>;
  void OnDataSetRoot(DataSetRootBuilder build) { dataSetRoot_ = std::move(build); }

 private:
  struct ModuleClass {
    int routine = -1;
    ControlCreateRoutine* create = nullptr;
  };
  SimControl& Make(SimWindow& window, int32_t cls, bool module);
  void MakeMethods(SimControl& c);
  Status CreateModule(const ModuleClass& entry, ControlHandle** out, SimWindow& window, void* parent, int32_t cls,
                      ControlAttribute* list, int32_t count, CallbackHandle callback);

  Status Fire(SimControl& c, uint32_t kind, int64_t value, int32_t row);
  void* HandOut(SimControl& c, size_t bytes, std::string what);
  Status AddRows(SimControl& c, ControlAttribute* list, int32_t count);
  Status ReplaceRows(SimControl& c, ControlAttribute* list, int32_t count);
  Status ReadRow(SimControl& c, ControlAttribute* list, int32_t count);
  Status PopupMenu(SimControl& c, ControlAttribute* list, int32_t count);
  std::vector<int32_t> Selection(const SimControl& c) const;
  // The tree (simhost/controls/tree.cpp) and the item slots of trees and lists.
  void MakeTree(SimControl& c);
  void MakePropertyTree(SimControl& c);
  bool PropertySetAttribute(SimControl& c, ControlAttribute& a);
  bool PropertyGetAttribute(SimControl& c, ControlAttribute& a);
  Status PropertyMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count, bool* handled);
  void DestroyPropertyTree(SimControl& c);
  Status PaneMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count, bool* handled);
  Status RaiseNodeEvent(SimControl& c, PropertyNode* node, uint32_t code, bool second, uint32_t key = 0);
  void DropNodes(SimControl& c, const std::vector<PropertyNode*>& gone);
  void MakeItemMethods(SimControl& c);
  bool TreeSetAttribute(SimControl& c, ControlAttribute& a);
  bool TreeGetAttribute(SimControl& c, ControlAttribute& a);
  Status TreeMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count);
  void* TreeAnswer(SimControl& c, NodeRecord* node, const char* what);
  // The browsing list (simhost/controls/browse_list.cpp).
  void MakeBrowse(SimControl& c);
  bool BrowseSetAttribute(SimControl& c, ControlAttribute& a);
  bool BrowseGetAttribute(SimControl& c, ControlAttribute& a);
  // The browsing list's messages, and those its tree of places and inner list answer in
  // their own way; `handled` false leaves the message to the tree or list.
  Status BrowseMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count, bool* handled);
  void DestroyBrowse(SimControl& c);
  // What the browsing list does itself with an event of its rows that its callback left to
  // it (StatusNotSupported): a row opened that is a library or catalog becomes the place.
  Status BrowseDefault(SimControl& inner, uint32_t kind, int32_t row, Status answered);

 public:
  // The place a browsing list shows, as a person reads it ("Libraries > WORK").
  std::string BrowsePlaceName(const SimControl& c) const;
  // A browsing list's tree of places drawn as indented lines, "*" on the current place;
  // nothing for any other control.
  std::vector<std::string> DrawPlaces(const SimControl& c) const;
  // The browsing list's copy of the filter of that code: its names, empty for none.
  std::vector<std::string> BrowseFilter(const SimControl& c, int16_t code) const;

 private:
  // Lists (simhost/controls/content_lists.cpp): what a tree and a list share with the
  // node-list control.
  Status ListMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count, bool* handled);
  bool ListGetAttribute(SimControl& c, ControlAttribute& a);

 public:
  // An event of a node-list control's child: a NodeEvent-sized record whose node-data
  // field holds attribute 26 as well.
  Status FireNode(SimControl& c, uint32_t kind, int64_t value, std::vector<ControlAttribute> entries);
  // What a user does to a tree node (by its path of texts, each the one node of its level
  // that shows it; null when a text names none or more than one) or a list row.
  NodeRecord* NodeByPath(SimControl& tree, const std::vector<std::string>& path);
  // The nodes of one level of a tree (below `parent`; null: its top), in their order, and
  // whether one shows the text: its text, whole or less its trailing blanks.
  std::vector<NodeRecord*> TreeLevel(SimControl& tree, NodeRecord* parent);
  bool NodeShows(const SimControl& tree, NodeRecord* node, std::string_view text) const;
  bool TreeSelect(SimControl& tree, NodeRecord* node);
  bool TreeExpand(SimControl& tree, NodeRecord* node);
  // The tree drawn as indented lines; "*" marks the current node, "+" a collapsed one.
  std::vector<std::string> DrawTree(const SimControl& tree) const;
  // A drag from an item (a tree's node or a list's row item) onto another, with the
  // operation the user chose (DropMove or DropCopy, or DragWithoutDrop when the user gives
  // it up over the target); true when it ended in a drop.
  bool Drag(SimControl& from, void* source, SimControl& to, void* target, int64_t operation);
  // Calls an item's callback, when it has one, with a drag message.
  Status TellItem(SimControl& c, void* item, int32_t message);
  struct KeptItem {
    ItemAttributes* attrs = nullptr;
    int32_t row = 0;  // of a list's item: its row
  };
  // Stores an item's attributes as copies; one that cannot be read gets a failed status.
  void StoreItemAttributes(SimControl& c, ItemAttributes& kept, ControlAttribute* list, int32_t count);
  // Answers a get of an item's attributes: texts, lists and buffers in blocks handed out,
  // which the item's release method (or CleanupResources) gives back.
  void AnswerItemAttributes(SimControl& c, const ItemAttributes& kept, ControlAttribute* list, int32_t count);
  KeptItem ItemOf(SimControl& c, void* item);
  // Sorts the rows by the column of that heading, through its converter when it has one
  // (ascending, equal keys keep their order); false when the list has no such column.
  bool SortByColumn(SimControl& c, const std::string& heading);
  // Rows that go and rows that come in one pass over the list, so that a batch of changes
  // costs the list's length once rather than once per change: `gone` are rows (from 0),
  // each of `added` comes before the row (from 0, as the rows were) that it names, those
  // for one place in their order.  The rows that stay keep their items and selection.
  // Answers where each added row now stands, in the order of their places.
  std::vector<size_t> ChangeRows(SimControl& c, std::vector<size_t> gone,
                                 std::vector<std::pair<size_t, ListRow>> added);
  // The host's own rows: the row (from 0) gets an item, if it has none, with these
  // attributes; its handle, or null when the list has no such row.
  void* GiveRowItem(SimControl& c, size_t row, ControlAttribute* list, int32_t count);
  // Item slots of a list: an item is a row, named by a handle that stays with it.
  Status AddListItem(SimControl& c, void** item, ControlAttribute* list, int32_t count);
  Status SetListItem(SimControl& c, void* item, ControlAttribute* list, int32_t count);
  Status GetListItem(SimControl& c, void* item, ControlAttribute* list, int32_t count);
  // The attributes of an item the list holds, a row's or its own, to change; null when it
  // holds no such item.
  ItemAttributes* OwnAttributes(SimControl& c, void* item);
  // An item method called for an item the list does not hold: a fault of the caller.
  Status NotHeld(const SimControl& c);
  Status DeleteListItem(SimControl& c, void* item);

 private:

  // Marks the control destroyed and moves it among the gone ones.
  void Bury(SimControl& c);
  void ForgetRecord(SimControl& c);

  Sim& sim_;
  // What the handle of a control whose record went calls: every method refused.
  HostCallback deadMethod_{};
  ControlMethodTable deadMethods_{};
  // Made before the records that refer to them, so that they go after them.
  Faces<ControlHandle> faces_;
  std::map<int, std::unique_ptr<SimControl>> live_;  // by serial: oldest first
  Retired<SimControl> gone_;
  int made_ = 0;
  std::vector<std::function<void(SimControl&)>> forgetHooks_;
  DataSetRootBuilder dataSetRoot_;
  int takenDownWithFrame_ = 0;
  std::unordered_map<const ControlHandle*, SimControl*> index_;
  std::map<int32_t, ModuleClass> classes_;
  std::vector<SimControl*> creating_;  // module controls whose create routine runs
  struct Handout {
    SimControl* control;  // null once the control's record went: `of` says which it was
    std::string what;
    std::string of;
    size_t bytes = 0;
    // The blocks of list rows it points into, each held once: they outlive the rows.
    std::vector<RowCells> holds;
  };
  std::unordered_map<void*, Handout> handedOut_;
  // The latest small blocks given back, kept allocated a while so that no other block can
  // take their addresses: a text at one of them is surely a second release.
  struct Released {
    void* block;
    size_t bytes;
  };
  std::deque<Released> released_;
  size_t releasedBytes_ = 0;
  void Release(void* block, size_t bytes);
};

}  // namespace sim
