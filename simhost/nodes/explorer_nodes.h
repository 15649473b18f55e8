// The host's own node classes of the Explorer, over the catalog store: the Explorer root
// (614/11) with the favourites node below it, the libraries (614/2) with one node per
// assigned library, a library's catalogs, the file references, the results and the
// extensions (empty here) and one data set.  Each node
// carries the NodeData record that the module's command processor and key handlers read;
// when it becomes current its view lists what the store holds, the name in the first cell
// and the type in the third.
#pragma once
#include <cstdint>
#include <map>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/explorer.h"
#include "simhost/core/sim.h"

namespace sim {

// The node kinds of the host's own that the module gives no name: the Explorer root, and
// a data set (both among the kinds the command processor treats as no node).
inline constexpr uint32_t HostNodeKindDataSet = 9;
inline constexpr uint32_t HostNodeKindExplorerRoot = 10;
// The roots of results and of extensions, which this host has none of to list.
inline constexpr uint32_t HostNodeKindResults = 11;
inline constexpr uint32_t HostNodeKindExtensions = 12;

struct Library;

class ExplorerNodes : public Area {
 public:
  explicit ExplorerNodes(Sim& sim);

  // 0x2004 and 0x2015: the Explorer root, then the roots CORE\EXPLORER\INIT switches on in
  // its order (Files the favourites node below the Explorer root); the root, or the
  // libraries when asked for and built, is selected and expanded.
  void Roots(ControlHandle* control, bool librariesCurrent);
  // The favourites node under `parent` (a node record argument), named as the host names
  // it, filled by a change event for every favourite.  The event goes to this control
  // alone: the favourites nodes of other windows have their favourites already.
  void FavoritesRoot(ControlHandle* control, const ControlAttribute& parent);
  // 0x2013: {parent, shown name, kind 2 or 3, libref (8), catalog name}.
  void LibraryRoot(ControlHandle* control, ControlAttribute* list, int32_t count);
  // 0x200d: {parent, shown name}.
  void FilerefRoot(ControlHandle* control, ControlAttribute* list, int32_t count);
  // 0x2016, which the tree takes: {parent, shown name, libref (8), member name}.
  void DataSetRoot(ControlHandle* control, ControlAttribute* list, int32_t count);

  Status OnNodeEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
  Status OnViewEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);

  size_t LiveNodes() const { return nodes_.size(); }
  void Account(std::vector<std::string>& problems) const override;
  // A node's list follows its library's changes, and the module's notices of them, once
  // the node's window waits again: never under a command that walks its rows.
  void BetweenEvents() override;

 private:
  struct Node {
    NodeRecord record{};
    NodeData data{};
    NodeObject object{};
    NodeEntry entry{};
    std::string name;     // what the record shows
    std::string libref;   // upper case, trimmed
    std::string member;   // kind 3: the catalog; data set: the member
    bool expanded = false;
    CallbackHandle handler = nullptr;
    CallbackHandle viewHandler = nullptr;
    CallbackHandle drag = nullptr;     // the node's drag-and-drop callback
    CallbackHandle rowDrag = nullptr;  // that of the rows its view lists
    ControlHandle* control = nullptr;  // the node-list control it was added to
    bool initRoot = false;             // a root CORE\EXPLORER\INIT switched on
    std::deque<NodeEntry> rowEntries;  // the libraries node: its rows' records, which take drops
    // While its rows are in the view: the view, the library they list (never followed once
    // the library is gone), the rows that may have changed since, or the whole list.
    ControlHandle* filled = nullptr;
    const Library* listed = nullptr;
    std::vector<std::pair<std::string, std::string>> changed;  // (type, name)
    bool relist = false;
    // Children (catalogs of a library, libraries of the libraries node) that may have come
    // or gone since they were added.
    std::vector<std::string> children;
  };

  // Makes a node of that kind; the caller fills what the kind needs before it is added.
  std::unique_ptr<Node> Make(uint32_t kind, std::string name, const std::string& libref,
                             const std::string& member);
  // Hands the node to the control below `parent`; the node stays the host's while the tree
  // holds it.  Null when the tree did not take it.
  Node* Add(ControlHandle* control, NodeRecord* parent, std::unique_ptr<Node> node, bool sorted);
  Node* Find(const NodeEvent* event);
  // The view and the drag callbacks of a library or catalog node, once in the tree.
  void Dress(ControlHandle* control, Node& node);
  // The item callback of the module's routine R, owned by the node; null without one.
  template <class R>
  CallbackHandle DragCallback(Node& node);
  // Records in the transcript what a drop on the item hands over.
  void DescribeDrop(ControlHandle* control, ControlHandle* through, void* item);
  void ShowView(ControlHandle* control);
  void Fill(ControlHandle* control, const Node& node);
  void AddCatalogs(ControlHandle* control, Node& library);
  std::string ShownLibrary(const std::string& libref);
  // What the store's changes and the module's notices mean for the nodes that show them.
  void MemberChanged(const Library& library, std::string_view type, std::string_view name);
  void EntriesChanged(const Library& library, std::string_view catalog);
  void LibrariesChanged(std::string_view libref);
  void Noticed();
  void Subscribe();
  // Brings a node's rows and children up to what they list, its window waiting.
  void Follow(Node& node);
  void Relist(ControlHandle* control, Node& node);
  void ChangeRows(ControlHandle* control, Node& node);
  void FollowChildren(ControlHandle* control, Node& node);
  // Takes a child out of the tree, its parent made current first when the child was.
  void Remove(ControlHandle* control, Node& parent, Node& child);
  bool Pending(const Node& n) const { return n.relist || !n.changed.empty() || !n.children.empty(); }
  // A routine of the module's vector; StatusFailed when it has none.
  template <class R, class... A>
  Status CallRoutine(A... args);

  Sim& sim_;
  std::map<const void*, std::unique_ptr<Node>> nodes_;  // by their NodeData
  // The nodes whose rows are in a view, and the library nodes whose catalogs are listed:
  // a change looks at these few, not at every node.
  std::vector<Node*> filled_;
  std::vector<Node*> expanded_;
  bool pending_ = false;  // some node has changes to follow
  HostListener* listener_ = nullptr;  // of the module's member and entry notices
};

}  // namespace sim
