// The host's property tree (class 8206): a tree of property nodes, each with the two
// callbacks its page gave and a list pane of its own, set up the first time the node is
// selected and filled each time it is.  The tree of nodes (attribute 8200) is a control
// of its own; the list panes are host lists.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/properties.h"

namespace sim {

struct SimControl;

struct PropertyNode {
  uint32_t id = 0;
  std::string text;
  PropertyNodeDescriptor descriptor{};  // the host's copy; its address is the node's reference
  void* userData = nullptr;
  CallbackHandle page = nullptr;
  CallbackHandle second = nullptr;
  PropertyNode* parent = nullptr;
  std::vector<PropertyNode*> children;
  SimControl* pane = nullptr;    // made when the node is first set up
  std::vector<uint16_t> keys;    // the keys its pane passes on
  bool expanded = false;
  bool gone = false;
};

struct PropertyTreeState {
  SimControl* control = nullptr;  // the property tree itself
  SimControl* tree = nullptr;     // its tree of nodes
  std::deque<std::unique_ptr<PropertyNode>> nodes;
  std::vector<PropertyNode*> top;
  PropertyNode* current = nullptr;
  PropertyNode* settingUp = nullptr;  // whose set-up event runs: Methods 8193 answers its pane
  std::unordered_map<const void*, PropertyNode*> byReference;
  std::string paneTitle;
  // Every message the property tree or its tree of nodes took, in order, with the one it
  // reached: a page that sends one to the other is seen.
  struct Received {
    const SimControl* control;
    int32_t message;
  };
  std::vector<Received> received;

  // The node a reference names: the host's descriptor of it, or a caller's descriptor that
  // the host wrote the reference into.  Null for anything else.
  PropertyNode* Resolve(const void* p) const {
    if (!p) return nullptr;
    auto it = byReference.find(p);
    if (it == byReference.end()) it = byReference.find(static_cast<const PropertyNodeDescriptor*>(p)->node);
    return it == byReference.end() || it->second->gone ? nullptr : it->second;
  }
};

}  // namespace sim
