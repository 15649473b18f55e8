// Steps on tree nodes (named by their path of texts) and list rows, and posts on the event
// bus.  Each raises the event the host raises for that user action; event data as node
// classes read it: a key gives entry 0 the character and entry 1 the row or node, a
// rename entry 0 the node (or the row's user datum) and entry 1 the new name.
#include <algorithm>
#include <map>

#include "host/files.h"
#include "host/nodes.h"
#include "simhost/bus/bus.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/controls/tree.h"
#include "simhost/files/files.h"
#include "simhost/script/script.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

enum class NodeVerb { Select, Expand, Edit, Rename, Key, Menu, Properties, Drop, Delete, Up, Drag, Sort };

const std::map<std::string, NodeVerb> kNodeVerbs = {
    {"select", NodeVerb::Select}, {"expand", NodeVerb::Expand},         {"edit", NodeVerb::Edit},
    {"rename", NodeVerb::Rename}, {"key", NodeVerb::Key},               {"menu", NodeVerb::Menu},
    {"properties", NodeVerb::Properties}, {"drop", NodeVerb::Drop},     {"delete", NodeVerb::Delete},
    {"up", NodeVerb::Up},         {"drag", NodeVerb::Drag},           {"sort", NodeVerb::Sort},
};

// A node or row named by its place, #n.
bool ReadPlace(const NodeWord& w, int32_t* place) {
  int64_t n = 0;
  if (w.quoted || w.text.size() < 2 || w.text[0] != '#' ||
      !ReadStepNumber(std::string_view(w.text).substr(1), 10, 1, INT32_MAX, n).empty())
    return false;
  *place = static_cast<int32_t>(n);
  return true;
}

// A drag: the source's path (or row) with its control, "onto", the target's path (or row)
// with its control when it is another one (`in "Frame title": C` when it is in another
// window), and "move" for a move or "cancel" for a drag given up over the target.  One
// control named only at the end holds both.  numbers[0] counts the source's texts,
// numbers[1] is the operation.
std::string ParseDrag(Step& step, const std::vector<NodeWord>& words) {
  auto colon = [&](size_t i) { return i < words.size() && !words[i].quoted && words[i].text == ":"; };
  bool onto = false;
  size_t sourceTexts = 0;
  int64_t operation = DropCopy;
  for (size_t i = 1; i < words.size(); ++i) {
    const NodeWord& w = words[i];
    int32_t place = 0;
    if (w.quoted || ReadPlace(w, &place)) {
      step.texts.push_back(w.quoted ? w.text : std::string());
      step.places.push_back(place);
      if (!onto) ++sourceTexts;
    } else if (SameIgnoringCase(w.text, "onto") && !onto) {
      onto = true;
    } else if (SameIgnoringCase(w.text, "move") && onto && i + 1 == words.size()) {
      operation = DropMove;
    } else if (SameIgnoringCase(w.text, "cancel") && onto && i + 1 == words.size()) {
      operation = DragWithoutDrop;
    } else if (SameIgnoringCase(w.text, "in") && i + 1 < words.size()) {
      if (words[i + 1].quoted && colon(i + 2)) {
        if (!onto) return "the source is in the window that takes the step";
        step.targetFrame = words[i + 1].text;
        i += 2;
        if (i + 1 >= words.size()) return "\"" + *step.targetFrame + "\": needs a control";
      }
      auto ref = ParseControlRef(words[i + 1].quoted ? "\"" + words[i + 1].text + "\"" : words[i + 1].text);
      if (!ref) return Quoted(words[i + 1].text) + " names no control";
      if (onto) step.target = *ref;
      else step.control = *ref;
      ++i;
    } else {
      return Quoted(w.text) + " is not part of a drag";
    }
  }
  if (!onto || sourceTexts == 0 || step.texts.size() == sourceTexts + 1) return "drags something onto something";
  // One control named at the end holds both items.
  if (step.control.kind == ControlRef::Focused && step.target && !step.targetFrame) {
    step.control = *step.target;
    step.target.reset();
  }
  if (step.control.kind == ControlRef::Focused) return "which control?";
  step.numbers = {static_cast<int64_t>(sourceTexts), operation};
  return {};
}

// The step keeps its verb as the first text, the path (or row text) after it, and the
// new name of a rename as the last.
NodeVerb VerbOf(const Step& step) { return kNodeVerbs.at(step.texts[0]); }

ControlAttribute Record(const void* p) {
  return ControlAttribute{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

int32_t PlaceOf(const Step& step, size_t i) { return i < step.places.size() ? step.places[i] : 0; }

// What a step names at one level: the item at its place, or every one that shows its text.
template <class Shows>
std::vector<size_t> Named(size_t count, int32_t place, const Shows& shows) {
  std::vector<size_t> found;
  if (place > 0) {
    if (static_cast<size_t>(place) <= count) found.push_back(static_cast<size_t>(place) - 1);
    return found;
  }
  for (size_t i = 0; i < count; ++i)
    if (shows(i)) found.push_back(i);
  return found;
}

// How to name one of several items that a text names: by its number, the first few given.
std::string NameOneOf(const std::vector<size_t>& found, bool hash, const char* by) {
  std::string out = std::string(": name one by its ") + by + ", ";
  const size_t listed = std::min<size_t>(found.size(), 4);
  for (size_t i = 0; i < listed; ++i)
    out += (i == 0 ? "" : i + 1 == listed && listed == found.size() ? " or " : ", ") + std::string(hash ? "#" : "") +
           std::to_string(found[i] + 1);
  if (listed < found.size()) out += " or another of the " + std::to_string(found.size());
  return out;
}

// How a step names a node or row: its text, or #n.
std::string AsNamed(const Step& step, size_t i) {
  return PlaceOf(step, i) ? "#" + std::to_string(PlaceOf(step, i)) : Quoted(step.texts[i]);
}

// The node of a tree, or of a property tree, at the step's path (texts from..to): at each
// level the one node the step names there.  Null with why when a level has none of it, or
// has several that show its text.
template <class Node, class LevelOf, class Shows>
Node* NodeAtPath(const Step& step, size_t from, size_t to, const std::string& control, const LevelOf& levelOf,
                 const Shows& shows, std::string* why) {
  Node* node = nullptr;
  for (size_t i = from; i < to; ++i) {
    const std::vector<Node*>& level = levelOf(node);
    const std::string& text = step.texts[i];
    const std::vector<size_t> found =
        Named(level.size(), PlaceOf(step, i), [&](size_t k) { return shows(level[k], text); });
    if (found.empty()) {
      *why = control + " has no node at that path";
      return nullptr;
    }
    if (found.size() > 1) {
      *why = control + " has " + std::to_string(found.size()) + " nodes " + Quoted(text) +
             (i == from ? std::string(" at its top") : " under " + AsNamed(step, i - 1)) +
             NameOneOf(found, true, "place there");
      return nullptr;
    }
    node = level[found[0]];
  }
  return node;
}

NodeRecord* StepTreeNode(Controls& controls, SimControl& c, const Step& step, size_t from, size_t to,
                         std::string* why) {
  return NodeAtPath<NodeRecord>(
      step, from, to, controls.Describe(c), [&](NodeRecord* parent) { return controls.TreeLevel(c, parent); },
      [&](NodeRecord* n, const std::string& text) { return controls.NodeShows(c, n, text); }, why);
}

}  // namespace

int32_t StepRow(const Controls& controls, const SimControl& c, const std::string& control, const std::string& text,
                int32_t place, bool hash, std::string* why) {
  const std::vector<size_t> found =
      Named(controls.RowCount(c), place, [&](size_t k) { return controls.RowShows(c, k, text); });
  if (found.empty()) {
    *why = control + " has no row " + (place ? "#" + std::to_string(place) : Quoted(text));
    return 0;
  }
  if (found.size() > 1) {
    *why = control + " has " + std::to_string(found.size()) + (c.Chooses() ? " items " : " rows ") + Quoted(text) +
           NameOneOf(found, hash, "number");
    return 0;
  }
  return static_cast<int32_t>(found[0] + 1);
}

bool IsNodeAction(Action a) { return a == Action::Node || a == Action::Row || a == Action::Post; }

std::string ParseNodeStep(Step& step, const std::vector<NodeWord>& words) {
  if (step.action == Action::Post) {
    for (const NodeWord& w : words) {
      if (w.quoted) {
        step.texts.push_back(w.text);
        continue;
      }
      int64_t n = 0;
      if (std::string why = ReadStepNumber(w.text, 0, INT32_MIN, UINT32_MAX, n); !why.empty())
        return Quoted(w.text) + " is " + why;
      step.numbers.push_back(n);
    }
    const bool notice = step.numbers.size() == 3 && step.numbers[0] == PathNoticeKind &&
                        step.numbers[1] == PathNoticeSubkind;
    if (notice && step.texts.size() != (step.numbers[2] == PathRenamed ? 2u : 1u))
      return "a path notice takes its path (a rename the old path, then the new one)";
    if (step.numbers.size() != 3 || (!notice && step.texts.size() > 1))
      return "needs three header words and at most one text";
    return {};
  }
  if (words.empty() || words[0].quoted || !kNodeVerbs.count(Lower(words[0].text)))
    return "needs what to do: select, expand, edit, rename, key, menu, properties, drop, drag, delete, up or sort";
  step.texts.push_back(Lower(words[0].text));
  step.places.push_back(0);
  const NodeVerb verb = VerbOf(step);
  if (verb == NodeVerb::Drag) return ParseDrag(step, words);
  if (step.action == Action::Node && (verb == NodeVerb::Delete || verb == NodeVerb::Up || verb == NodeVerb::Sort))
    return "delete, up and sort are steps on list rows";
  size_t i = 1;
  std::string renamed;
  for (; i < words.size(); ++i) {
    const NodeWord& w = words[i];
    int32_t place = 0;
    if (w.quoted || ReadPlace(w, &place)) {
      if (verb == NodeVerb::Sort && place) return "sort names its column by the heading";
      step.texts.push_back(w.quoted ? w.text : std::string());
      step.places.push_back(place);
    } else if (SameIgnoringCase(w.text, "to") && i + 1 < words.size() && words[i + 1].quoted) {
      renamed = words[++i].text;
    } else if (SameIgnoringCase(w.text, "in") && i + 2 == words.size()) {
      auto ref = ParseControlRef(words[i + 1].quoted ? "\"" + words[i + 1].text + "\"" : words[i + 1].text);
      if (!ref) return Quoted(words[i + 1].text) + " names no control";
      step.control = *ref;
      ++i;
    } else {
      int64_t n = 0;
      if (std::string why = ReadStepNumber(w.text, 0, INT32_MIN, UINT32_MAX, n); !why.empty())
        return Quoted(w.text) + (why == "not a number" ? " is not a value" : " is " + why);
      step.numbers.push_back(n);
    }
  }
  if (step.texts.size() < 2) return "needs the node's path (texts or #n) or the row's text (or #n)";
  if (step.action == Action::Row && step.texts.size() != 2) return "names one row";
  if (step.control.kind == ControlRef::Focused) return "which control?";
  if ((verb == NodeVerb::Rename) != !renamed.empty()) return "a rename, and only a rename, takes \"to\" a new name";
  if ((verb == NodeVerb::Key) != (step.numbers.size() == 1) || (verb != NodeVerb::Key && !step.numbers.empty()))
    return "a key, and only a key, takes one character code";
  if (!renamed.empty()) {
    step.texts.push_back(renamed);
    step.places.push_back(0);
  }
  return {};
}

int32_t ApplyNodeStep(Sim& sim, const Step& step, SimFrame& frame) {
  std::string where = Quoted(frame.title);
  auto fault = [&](const std::string& why) {
    sim.area<Script>().Refuse(step, why);
    return FrameEventNone;
  };
  if (step.action == Action::Post) {
    InterestRecord header{{static_cast<uint32_t>(step.numbers[0]), static_cast<uint32_t>(step.numbers[1]),
                           static_cast<uint32_t>(step.numbers[2])}};
    sim.Record("event", where + ": post");
    // A change made outside the module, announced with the record the host's own use.
    if (header.word[0] == PathNoticeKind && header.word[1] == PathNoticeSubkind) {
      const bool rename = header.word[2] == PathRenamed;
      sim.area<Files>().PostPathNotice(header.word[2], rename ? step.texts[0] : std::string(), step.texts.back());
      return FrameEventNone;
    }
    std::string data = step.texts.empty() ? std::string() : step.texts[0];
    sim.area<Bus>().Post(header, data.data(), static_cast<int64_t>(data.size()));
    return FrameEventNone;
  }
  Controls& controls = sim.area<Controls>();
  SimControl* c = sim.area<Script>().FindControl(frame, step.control);
  if (!c) return fault("no such control in " + where);
  const NodeVerb verb = VerbOf(step);
  // What a step names is found before anything is done: a step that names nothing, or
  // more than one thing, is refused with the windows as they were.
  std::string why;
  if (verb == NodeVerb::Drag) {
    SimFrame* toFrame = step.targetFrame ? sim.area<Frames>().ByTitle(*step.targetFrame) : &frame;
    if (!toFrame) return fault("no window " + Quoted(*step.targetFrame));
    SimControl* to = step.target ? sim.area<Script>().FindControl(*toFrame, *step.target) : c;
    if (!to) return fault("no such control in " + Quoted(toFrame->title));
    const size_t split = 1 + static_cast<size_t>(step.numbers[0]);
    // The item of the node or row the texts from..to name, and the row's number.
    auto itemOf = [&](SimControl& ctl, size_t from, size_t to, int32_t* row) -> void* {
      if (ctl.tree) {
        NodeRecord* node = StepTreeNode(controls, ctl, step, from, to, &why);
        return node ? node->item : nullptr;
      }
      if (to - from != 1 || ctl.cls != ClassList) return nullptr;
      *row = StepRow(controls, ctl, controls.Describe(ctl), step.texts[from], PlaceOf(step, from), true, &why);
      if (!*row) return nullptr;
      // A row without an item of its own is dragged, or dropped on, through the list's.
      const uint64_t item = ctl.rows[*row - 1].item ? ctl.rows[*row - 1].item
                            : ctl.listItems.empty() ? 0
                                                    : ctl.listItems.front().item;
      return reinterpret_cast<void*>(static_cast<uintptr_t>(item));
    };
    int32_t sourceRow = 0, targetRow = 0;
    void* source = itemOf(*c, 1, split, &sourceRow);
    void* target = source ? itemOf(*to, split, step.texts.size(), &targetRow) : nullptr;
    if (!source || !target) return fault(why.empty() ? "a drag from or onto no item" : why);
    // The user reaches neither a greyed or hidden control nor a window that is closed or
    // that a modal window holds.
    const char* unreachable = c->greyed || to->greyed                                        ? "greyed"
                              : !c->shown || !to->shown || !toFrame->shown || toFrame->closed ? "hidden"
                              : sim.area<Frames>().Blocks(&toFrame->record) > 0              ? "blocked"
                                                                                              : nullptr;
    const std::string line = where + " " + controls.Describe(*c) + ": " + step.source;
    sim.Record("event", unreachable ? line + " ignored (" + unreachable + ")" : line);
    if (unreachable) return FrameEventNone;
    // The press that starts a drag selects its row, unless the row is one of the selection.
    if (sourceRow > 0 && !c->rows[sourceRow - 1].selected) {
      sim.Record("event", where + " " + controls.Describe(*c) + ": select " + std::to_string(sourceRow) +
                              " (the row pressed)");
      controls.Select(*c, {sourceRow});
    }
    controls.Drag(*c, source, *to, target, step.numbers[1]);
    return FrameEventNone;
  }
  const bool renaming = verb == NodeVerb::Rename;
  const size_t pathEnd = step.texts.size() - (renaming ? 1 : 0);
  const std::string newName = renaming ? step.texts.back() : std::string();
  const int64_t key = verb == NodeVerb::Key ? step.numbers[0] : 0;
  auto begin = [&] {
    sim.Record("event", where + " " + controls.Describe(*c) + ": " + step.source);
    return !c->greyed && c->shown;
  };

  if (c->props) {
    // A property tree: its nodes, and the rows of the current node's list pane.
    if (step.action == Action::Node) {
      PropertyNode* node = NodeAtPath<PropertyNode>(
          step, 1, pathEnd, controls.Describe(*c),
          [&](PropertyNode* parent) -> const std::vector<PropertyNode*>& {
            return parent ? parent->children : c->props->top;
          },
          [](PropertyNode* n, const std::string& text) { return n->text == text; }, &why);
      if (!node) return fault(why);
      if (verb != NodeVerb::Select && verb != NodeVerb::Expand) return fault("a property node is selected or expanded");
      if (!begin()) return FrameEventNone;
      if (verb == NodeVerb::Select) controls.PropertySelect(*c, node);
      else controls.PropertyExpand(*c, node);
      return FrameEventNone;
    }
    const PropertyNode* current = c->props->current;
    if (!current || !current->pane) return fault(controls.Describe(*c) + " shows no row " + AsNamed(step, 1));
    const int32_t row =
        StepRow(controls, *current->pane, controls.Describe(*c), step.texts[1], PlaceOf(step, 1), true, &why);
    if (!row) return fault(why);
    uint32_t event = 0;
    switch (verb) {
      case NodeVerb::Select: break;
      case NodeVerb::Expand: event = zolzu2::prop::RowAct; break;
      case NodeVerb::Menu: event = zolzu2::prop::RowPopup; break;
      case NodeVerb::Key: event = zolzu2::prop::RowKey; break;
      default: return fault("a row of a property tree is selected, expanded, keyed or asked for its menu");
    }
    if (begin()) controls.PropertyRowAction(*c, row, event, static_cast<uint32_t>(key));
    return FrameEventNone;
  }
  if (step.action == Action::Node) {
    if (!c->tree) return fault(controls.Describe(*c) + " is not a tree");
    NodeRecord* node = StepTreeNode(controls, *c, step, 1, pathEnd, &why);
    if (!node) return fault(why);
    if (!begin()) return FrameEventNone;
    switch (verb) {
      case NodeVerb::Select: controls.TreeSelect(*c, node); break;
      case NodeVerb::Expand: controls.TreeExpand(*c, node); break;
      case NodeVerb::Edit: controls.FireNode(*c, TreeEventLabelEdit, 0, {Record(node)}); break;
      case NodeVerb::Rename:
        controls.FireNode(*c, TreeEventRenamed, 0,
                          {Record(node), AttrStr(0, newName.data(), static_cast<int64_t>(newName.size()))});
        break;
      case NodeVerb::Key: controls.FireNode(*c, TreeEventKey, key, {AttrInt(0, key), Record(node)}); break;
      case NodeVerb::Menu: controls.FireNode(*c, TreeEventMenu, 0, {Record(node)}); break;
      case NodeVerb::Properties: controls.FireNode(*c, TreeEventProperties, 0, {Record(node)}); break;
      case NodeVerb::Drop: controls.FireNode(*c, TreeEventDrop, 0, {AttrPtr(0, node->item)}); break;
      default: break;
    }
    return FrameEventNone;
  }
  if (c->cls != ClassList) return fault(controls.Describe(*c) + " has no rows");
  // A click on a column's heading: the text names the column, not a row.
  if (verb == NodeVerb::Sort) {
    if (!begin()) return FrameEventNone;
    if (!controls.SortByColumn(*c, step.texts[1]))
      return fault(controls.Describe(*c) + " has no column " + Quoted(step.texts[1]));
    return FrameEventNone;
  }
  const int32_t row = StepRow(controls, *c, controls.Describe(*c), step.texts[1], PlaceOf(step, 1), true, &why);
  if (!row) return fault(why);
  if (!begin()) return FrameEventNone;
  switch (verb) {
    case NodeVerb::Select: controls.Select(*c, {row}); break;
    case NodeVerb::Expand: controls.Activate(*c, row); break;
    case NodeVerb::Edit: controls.FireNode(*c, TreeEventLabelEdit, row, {AttrInt(0, row)}); break;
    case NodeVerb::Rename:
      // A row's rename names the row by its user datum, as its view handler reads it.
      controls.FireNode(*c, TreeEventRenamed, row,
                        {AttrPtr(0, c->rows[row - 1].userData),
                         AttrStr(0, newName.data(), static_cast<int64_t>(newName.size()))});
      break;
    case NodeVerb::Key: controls.FireNode(*c, TreeEventKey, key, {AttrInt(0, key), AttrInt(0, row)}); break;
    case NodeVerb::Menu: controls.FireNode(*c, TreeEventMenu, row, {AttrInt(0, row)}); break;
    case NodeVerb::Properties: controls.FireNode(*c, TreeEventProperties, row, {AttrInt(0, row)}); break;
    case NodeVerb::Drop: {
      // Dropped on the row's item, or on the list's own item for a row without one.
      const uint64_t item = c->rows[row - 1].item ? c->rows[row - 1].item
                            : c->listItems.empty() ? 0
                                                   : c->listItems.front().item;
      controls.FireNode(*c, TreeEventDrop, row, {AttrPtr(0, reinterpret_cast<void*>(static_cast<uintptr_t>(item)))});
      break;
    }
    case NodeVerb::Delete: controls.FireNode(*c, ListEventDeleteKey, row, {AttrInt(0, row)}); break;
    case NodeVerb::Up: controls.FireNode(*c, ListEventUp, row, {AttrInt(0, row)}); break;
    default: break;
  }
  return FrameEventNone;
}

}  // namespace sim
