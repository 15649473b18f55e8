// The outline kept in step node by node must match what a refill of the whole tree gives,
// and the sorted insert must put names where a walk over the siblings puts them, through
// any mix of sorted and unsorted adds, renames, deletions, selections and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "explorer/node_list.h"
#include "host/attributes.h"
#include "tests/explorer/node_list_support.h"

namespace zoltest {
namespace {

using namespace zolzu2;

std::string Trimmed(const NodeRecord* r) {
  std::string s(r->name, static_cast<size_t>(std::max(r->length, 0)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class NodeListOutlineTest : public NodeListTest {
 protected:
  // The tree in outline order, with depths.
  void Walk(NodeRecord* first, int depth, std::vector<std::pair<NodeRecord*, int>>& out) {
    for (NodeRecord* r = first; r; r = r->next) {
      out.push_back({r, depth});
      Walk(r->firstChild, depth + 1, out);
    }
  }
  std::vector<std::pair<NodeRecord*, int>> Order() {
    std::vector<std::pair<NodeRecord*, int>> out;
    Walk(Tree().tree->top, 0, out);
    return out;
  }
  // What a refill of the outline list gives for the tree as it stands.
  std::vector<std::string> Refilled() {
    std::vector<std::string> out;
    for (auto [r, depth] : Order()) out.push_back(std::string(4 * depth, ' ') + std::string(r->name, r->length));
    return out;
  }
  NodeListControl* Self() { return NodeListOf(control_); }

  // The order a walk over the siblings gives: each name before the first sibling whose
  // name sorts after it, equal names in arrival order; unsorted names go last.
  std::map<NodeRecord*, std::vector<std::string>> expected_;
};

TEST_F(NodeListOutlineTest, StepByStepMatchesARefillOfTheWholeTree) {
  Create();
  std::mt19937 rng(7);
  const std::vector<std::string> alphabet = {"a", "b", "b ", "c", "ab", "ba", "b", "cc", "a  "};
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto randomNode = [&]() -> NodeRecord* {
    auto order = Order();
    if (order.empty() || pick(4) == 0) return nullptr;
    return order[pick(order.size())].first;
  };
  // Before the first sibling whose name sorts after it.
  auto insertSorted = [](std::vector<std::string>& kids, const std::string& n) {
    kids.insert(std::find_if(kids.begin(), kids.end(), [&](const std::string& k) { return k > n; }), n);
  };
  auto trim = [](const std::string& n) { return n.substr(0, n.find_last_not_of(' ') + 1); };
  std::vector<std::string> newNames;  // names of renames outlive the tree's use of them
  newNames.reserve(1000);
  for (int step = 0; step < 400; ++step) {
    const size_t what = pick(20);
    if (what < 14) {
      NodeRecord* parent = randomNode();
      const bool sorted = pick(5) != 0;
      std::vector<std::string> names;
      for (size_t k = 1 + (pick(4) == 0 ? pick(4) : 0); k > 0; --k) names.push_back(alphabet[pick(alphabet.size())]);
      std::vector<std::string>& kids = expected_[parent];
      if (sorted) {
        std::vector<std::string> batch;
        for (auto& n : names) batch.push_back(trim(n));
        std::stable_sort(batch.begin(), batch.end());
        for (auto& n : batch) insertSorted(kids, n);
      } else {
        for (auto& n : names) kids.push_back(trim(n));
      }
      ASSERT_EQ(Add(parent, names, sorted), 0) << step;
      ASSERT_EQ(Outline().items, Refilled()) << step;
    } else if (what < 16) {
      NodeRecord* node = randomNode();
      if (!node) continue;
      auto& kids = expected_[node->parent];
      const std::string fresh = alphabet[pick(alphabet.size())] + "r";
      // Names stand for nodes in the test's model: rename only a node whose name is its own.
      if (std::count(kids.begin(), kids.end(), Trimmed(node)) != 1 || std::count(kids.begin(), kids.end(), fresh))
        continue;
      *std::find(kids.begin(), kids.end(), Trimmed(node)) = fresh;
      newNames.push_back(fresh);
      NodeRecord copy = *node;
      copy.name = newNames.back().data();
      copy.length = static_cast<int32_t>(newNames.back().size());
      ControlAttribute list[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(&copy), nullptr}};
      EXPECT_EQ(ControlMethods(control_, TreeRename, list, 1), StatusFailed);
    } else if (what < 17) {
      NodeRecord* node = randomNode();
      if (!node) continue;
      auto& kids = expected_[node->parent];
      size_t index = 0;  // its own place among siblings of equal names
      for (NodeRecord* r = node->prev; r; r = r->prev) ++index;
      ASSERT_EQ(kids.at(index), Trimmed(node));
      kids.erase(kids.begin() + static_cast<ptrdiff_t>(index));
      ControlAttribute list[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(node), nullptr}};
      ASSERT_EQ(ControlMethods(control_, TreeDelete, list, 1), 0);
      // Its descendants' lists go with it.
      std::vector<NodeRecord*> gone;
      for (auto& [p, _] : expected_)
        if (p && !Tree().tree->items.count(p)) gone.push_back(p);
      for (NodeRecord* p : gone) expected_.erase(p);
    } else {
      // Selection and clicks agree with the outline order.
      auto order = Order();
      if (order.empty()) continue;
      ASSERT_EQ(Add(nullptr, {"z"}, true), 0);  // an add brings the outline up to date
      insertSorted(expected_[nullptr], "z");
      order = Order();
      const size_t i = pick(order.size());
      ASSERT_TRUE(host().area<sim::Controls>().TreeSelect(Tree(), order[i].first));
      EXPECT_EQ(Outline().chosen, static_cast<int32_t>(i + 1)) << step;
      const size_t j = pick(order.size());
      ASSERT_TRUE(host().area<sim::Controls>().Select(Outline(), {static_cast<int32_t>(j + 1)}));
      EXPECT_EQ(Tree().tree->current, order[j].first) << step;
    }
    // The tree's order is the walk's.
    for (auto& [parent, kids] : expected_) {
      std::vector<std::string> got;
      for (const std::string& s : Children(parent)) got.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
      auto join = [](const std::vector<std::string>& v) { std::string o; for (auto& x : v) o += x + ","; return o; };
      ASSERT_EQ(got, kids) << step << " " << join(got) << "\n" << join(kids);
    }
  }
  // Every position kept in the extensions is the node's place in the outline.
  auto order = Order();
  ASSERT_EQ(Add(nullptr, {"last"}), 0);
  order = Order();
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(NodeListOutlinePosition(Self(), order[i].first->extension), i + 1);
  NodeListForgetOutline(Self());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i].first->extension->outlinePosition, i + 1);
}

}  // namespace
}  // namespace zoltest
