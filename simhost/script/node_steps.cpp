// Steps on tree nodes (named by their path of texts) and list rows, and posts on the event
// bus.  Each raises the event the host raises for that user action; event data as node
// classes read it: a key gives entry 0 the character and entry 1 the row or node, a
// rename entry 0 the node (or the row's user datum) and entry 1 the new name.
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
    if (w.quoted) {
      step.texts.push_back(w.text);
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

}  // namespace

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
  const NodeVerb verb = VerbOf(step);
  if (verb == NodeVerb::Drag) return ParseDrag(step, words);
  if (step.action == Action::Node && (verb == NodeVerb::Delete || verb == NodeVerb::Up || verb == NodeVerb::Sort))
    return "delete, up and sort are steps on list rows";
  size_t i = 1;
  std::string renamed;
  for (; i < words.size(); ++i) {
    const NodeWord& w = words[i];
    if (w.quoted) {
      step.texts.push_back(w.text);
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
  if (step.texts.size() < 2) return "needs the node's path or the row's text";
  if (step.action == Action::Row && step.texts.size() != 2) return "names one row";
  if (step.control.kind == ControlRef::Focused) return "which control?";
  if ((verb == NodeVerb::Rename) != !renamed.empty()) return "a rename, and only a rename, takes \"to\" a new name";
  if ((verb == NodeVerb::Key) != (step.numbers.size() == 1) || (verb != NodeVerb::Key && !step.numbers.empty()))
    return "a key, and only a key, takes one character code";
  if (!renamed.empty()) step.texts.push_back(renamed);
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
  if (verb == NodeVerb::Drag) {
    SimFrame* toFrame = step.targetFrame ? sim.area<Frames>().ByTitle(*step.targetFrame) : &frame;
    if (!toFrame) return fault("no window " + Quoted(*step.targetFrame));
    SimControl* to = step.target ? sim.area<Script>().FindControl(*toFrame, *step.target) : c;
    if (!to) return fault("no such control in " + Quoted(toFrame->title));
    const auto split = step.texts.begin() + 1 + step.numbers[0];
    auto itemOf = [&](SimControl& ctl, std::vector<std::string> path) -> void* {
      if (ctl.tree) {
        NodeRecord* node = controls.NodeByPath(ctl, path);
        return node ? node->item : nullptr;
      }
      const int32_t row = path.size() == 1 ? controls.RowByText(ctl, path[0]) : 0;
      if (!row) return nullptr;
      // A row without an item of its own is dragged, or dropped on, through the list's.
      const uint64_t item = ctl.rows[row - 1].item ? ctl.rows[row - 1].item
                            : ctl.listItems.empty() ? 0
                                                    : ctl.listItems.front().item;
      return reinterpret_cast<void*>(static_cast<uintptr_t>(item));
    };
    void* source = itemOf(*c, {step.texts.begin() + 1, split});
    void* target = itemOf(*to, {split, step.texts.end()});
    // The user reaches neither a greyed or hidden control nor a window that is closed or
    // that a modal window holds.
    const char* unreachable = c->greyed || to->greyed                                        ? "greyed"
                              : !c->shown || !to->shown || !toFrame->shown || toFrame->closed ? "hidden"
                              : sim.area<Frames>().Blocks(&toFrame->record) > 0              ? "blocked"
                                                                                              : nullptr;
    const std::string line = where + " " + controls.Describe(*c) + ": " + step.source;
    sim.Record("event", unreachable ? line + " ignored (" + unreachable + ")" : line);
    if (!source || !target) return fault("a drag from or onto no item");
    if (unreachable) return FrameEventNone;
    // The press that starts a drag selects its row, unless the row is one of the selection.
    if (const int32_t row = c->tree || step.numbers[0] != 1 ? 0 : controls.RowByText(*c, step.texts[1]);
        row > 0 && !c->rows[row - 1].selected) {
      sim.Record("event", where + " " + controls.Describe(*c) + ": select " + std::to_string(row) + " (the row pressed)");
      controls.Select(*c, {row});
    }
    controls.Drag(*c, source, *to, target, step.numbers[1]);
    return FrameEventNone;
  }
  const bool renaming = verb == NodeVerb::Rename;
  std::vector<std::string> path(step.texts.begin() + 1, step.texts.end() - (renaming ? 1 : 0));
  const std::string newName = renaming ? step.texts.back() : std::string();
  const int64_t key = verb == NodeVerb::Key ? step.numbers[0] : 0;
  sim.Record("event", where + " " + controls.Describe(*c) + ": " + step.source);
  if (c->greyed || !c->shown) return FrameEventNone;

  if (c->props) {
    // A property tree: its nodes, and the rows of the current node's list pane.
    if (step.action == Action::Node) {
      PropertyNode* node = controls.PropertyNodeByPath(*c, path);
      if (!node) return fault(controls.Describe(*c) + " has no node at that path");
      if (verb == NodeVerb::Select) controls.PropertySelect(*c, node);
      else if (verb == NodeVerb::Expand) controls.PropertyExpand(*c, node);
      else return fault("a property node is selected or expanded");
      return FrameEventNone;
    }
    const PropertyNode* current = c->props->current;
    const int32_t row = current && current->pane ? controls.RowByText(*current->pane, path[0]) : 0;
    if (!row) return fault(controls.Describe(*c) + " shows no row " + Quoted(path[0]));
    switch (verb) {
      case NodeVerb::Select: controls.PropertyRowAction(*c, row, 0, 0); break;
      case NodeVerb::Expand: controls.PropertyRowAction(*c, row, zolzu2::prop::RowAct, 0); break;
      case NodeVerb::Menu: controls.PropertyRowAction(*c, row, zolzu2::prop::RowPopup, 0); break;
      case NodeVerb::Key:
        controls.PropertyRowAction(*c, row, zolzu2::prop::RowKey, static_cast<uint32_t>(key));
        break;
      default: return fault("a row of a property tree is selected, expanded, keyed or asked for its menu");
    }
    return FrameEventNone;
  }
  if (step.action == Action::Node) {
    if (!c->tree) return fault(controls.Describe(*c) + " is not a tree");
    NodeRecord* node = controls.NodeByPath(*c, path);
    if (!node) return fault(controls.Describe(*c) + " has no node at that path");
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
    if (!controls.SortByColumn(*c, path[0])) return fault(controls.Describe(*c) + " has no column " + Quoted(path[0]));
    return FrameEventNone;
  }
  const int32_t row = controls.RowByText(*c, path[0]);
  if (!row) return fault(controls.Describe(*c) + " has no row " + Quoted(path[0]));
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
