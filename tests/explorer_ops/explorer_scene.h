// The Explorer control as the delete and rename of its selection see it: its window, a
// real list whose rows and selection the test sets, a tree, the kind of what the list
// shows, and the message line it is told; favourite notices are collected beside the
// path notices.
#pragma once
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "explorer_nodes/host_folders.h"
#include "host/favorites.h"
#include "host/key_events.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/explorer_ops/host_files_fixture.h"
#include "tests/support/registry_values.h"

namespace zoltest {

struct FavoriteNotice {
  uint32_t action;
  std::string data;
  bool operator==(const FavoriteNotice&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const FavoriteNotice& n) {
  return out << "{" << n.action << ", " << n.data << "}";
}

class ExplorerSceneTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    HostCreateControl(&list_, window(), window(), ClassList, nullptr, 0, nullptr);
    ASSERT_TRUE(list_);
    handle_.instance = this;
    handle_.methods = &methods_;
    methods_.slot[SlotGetAttributes] = host().MakeHostCallback(&Get, this);
    methods_.slot[SlotSetAttributes] = host().MakeHostCallback(&Set, this);
    values_ = {{attr::NodeListWindow, reinterpret_cast<intptr_t>(frame())},
               {attr::NodeListView, reinterpret_cast<intptr_t>(list_)},
               {attr::NodeListTree, reinterpret_cast<intptr_t>(list_)},
               {attr::NodeListCurrentKind, -1}};
    // The seed's favourites are not the test's.
    for (sim::RegistryView layer : {sim::RegistryView::System, sim::RegistryView::User})
      Writing(layer, [&](sim::Registry& r) { r.RemoveAt({layer, {"CORE", "EXPLORER", "FOLDERS"}}, true); });
    ASSERT_EQ(HostEventSubscribe(&owner_, zolzu2::Session(), &favorites_, nullptr), 0);
    InterestRecord wants{{FavoriteEventMask, 0, 0}};
    InterestRecord* interests[] = {&wants};
    HostEventInterests(favorites_, interests, 1);
  }
  void TearDown() override {
    HostEventUnsubscribe(favorites_);
    ControlDestroy(list_);
    host().FreeCallbacksOf(this);
    EXPECT_EQ(host().area<sim::Frames>().BusyCount(8), 0);
    HostFilesTest::TearDown();
  }

  void Kind(int64_t kind) { values_[attr::NodeListCurrentKind] = kind; }
  void Missing(int16_t code) { values_.erase(code); }
  ControlHandle* control() { return &handle_; }
  ControlHandle* list() { return list_; }

  // Rows of cells in column order (name, second, type, path or description, more).
  void Rows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<TextItem*> list;
    for (const auto& r : rows) {
      auto& cells = cells_.emplace_back();
      for (const auto& c : r) {
        const std::string& kept = texts_.emplace_back(c);
        cells.push_back(TextItem{static_cast<uint32_t>(kept.size()), 0, kept.c_str()});
      }
      list.push_back(cells.data());
    }
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                              AttrRowList(0, static_cast<int64_t>(list.size()),
                                          rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size()), list.data())};
    ControlMethods(list_, ListAddRows, add, 3);
  }
  void ClearRows() { ControlMethods(list_, ListClearRows, nullptr, 0); }
  // Whether MSGCASE is on now, as a node made now reads it.
  static bool MessageCaseOn() {
    double msgcase = 0;
    HostGetOptionValue("MSGCASE", 7, 0, 0, OptionValueNumber, &msgcase, 0, zolzu2::Session());
    return msgcase != 0;
  }
  // Rows of the favourites list (Name, Path), each with the node of its favourite as the
  // favourites node lists it, selected all.
  struct FavoriteRow {
    std::string key, shown, path;
  };
  void SelectFavorites(const std::vector<FavoriteRow>& rows) {
    std::vector<TextItem*> list;
    std::vector<void*> nodes;
    std::vector<int32_t> numbers;
    for (const FavoriteRow& r : rows) {
      FavoriteNode& n = favoriteNodes_.emplace_back();
      n.path = r.path;
      std::strncpy(n.data.keyName, r.key.c_str(), sizeof n.data.keyName - 1);
      n.entry.path = n.path.c_str();
      n.entry.pathLength = static_cast<int32_t>(n.path.size());
      n.data.entry = &n.entry;
      n.data.kind = NodeKindHostFolder;
      n.data.nameUpperCased = MessageCaseOn() ? 1 : 0;
      n.extension.nodeData = reinterpret_cast<uintptr_t>(&n.data);
      n.extension.nodeKind = NodeKindHostFolder;
      nodes.push_back(&n.extension);
      auto& cells = cells_.emplace_back();
      for (const std::string* c : {&r.shown, &r.path}) {
        const std::string& kept = texts_.emplace_back(*c);
        cells.push_back(TextItem{static_cast<uint32_t>(kept.size()), 0, kept.c_str()});
      }
      list.push_back(cells.data());
      numbers.push_back(static_cast<int32_t>(numbers.size() + 1));
    }
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                              AttrRowList(0, static_cast<int64_t>(list.size()), 2, list.data()),
                              AttrArray(0, AttrNodeData, static_cast<int64_t>(nodes.size()), nodes.data()),
                              AttrArray(0, AttrFlags16, 0, nullptr)};
    ControlMethods(list_, ListAddRows, add, 5);
    Select(numbers);
  }
  // Rows by their numbers from 1.
  void Select(std::vector<int32_t> numbers) {
    selected_ = std::move(numbers);
    ControlAttribute a = AttrArray(attr::Selection, AttrIntArray, static_cast<int64_t>(selected_.size()),
                                   selected_.data());
    ControlSetAttributes(list_, &a, 1);
  }
  // A row under the cursor, as the key handlers hand it: its cells in the pointer field.
  ControlAttribute Focus(const std::vector<std::string>& row) {
    auto& cells = cells_.emplace_back();
    for (const auto& c : row) {
      const std::string& kept = texts_.emplace_back(c);
      cells.push_back(TextItem{static_cast<uint32_t>(kept.size()), 0, kept.c_str()});
    }
    ControlAttribute a = AttrQuery(0, AttrTextList);
    a.value = static_cast<int64_t>(cells.size());
    a.pointer = cells.data();
    return a;
  }

  // Rows for these paths (name, size, type, path), selected all.
  void SelectPaths(const std::vector<std::string>& paths) {
    std::vector<std::vector<std::string>> rows;
    std::vector<int32_t> numbers;
    for (const auto& p : paths) {
      rows.push_back({std::filesystem::path(p).filename().string(), "1", "", p, ""});
      numbers.push_back(static_cast<int32_t>(numbers.size() + 1));
    }
    Rows(rows);
    Select(numbers);
  }
  // How many of the boxes shown so far hold the fragment.
  size_t BoxesWith(const std::string& fragment) {
    size_t n = 0;
    for (const auto& b : Boxes()) n += b.find(fragment) != std::string::npos;
    return n;
  }
  // The name typed into a name prompt, then OK.
  static std::string Typed(const std::string& name) { return "type \"" + name + "\" in entry#1\npress \"OK\"\n"; }

  Status Delete(void* node, ControlAttribute* focus = nullptr) {
    return CallRoutine<routine::ExplorerDeleteSelections>(control(), node, focus);
  }

  std::vector<FavoriteNotice> FavoriteNotices() {
    std::vector<FavoriteNotice> out;
    BusEvent event{};
    const InterestRecord* header = nullptr;
    int64_t data = 0, length = 0;
    while (HostEventNext(favorites_, &event, &header, &data, &length) == 0)
      out.push_back({header->word[2], std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))});
    return out;
  }

  // A favourite under CORE\EXPLORER\FOLDERS.
  void Favorite(const std::string& key, const std::string& name, const std::string& path,
                sim::RegistryView layer = sim::RegistryView::Merged) {
    const std::string at = std::string(FavoriteFoldersKey) + "\\" + key;
    Writing(layer, [&](sim::Registry&) {
      SetRegistryText(at, FavoriteValuePath, path, layer);
      SetRegistryText(at, FavoriteValueName, name, layer);
    });
  }
  // Each favourite key as the merged view shows it: key -> "Name|Path|Deleted".
  std::map<std::string, std::string> Favorites() {
    sim::RegistryTree tree;
    sim::RegistryKeyPath at{sim::RegistryView::Merged, {"CORE", "EXPLORER", "FOLDERS"}};
    std::map<std::string, std::string> out;
    if (host().area<sim::Registry>().Snapshot(at, true, &tree) != 0) return out;
    for (const auto& k : tree.subkeys) {
      std::string name, path, deleted = "0";
      for (const auto& v : k.values) {
        if (v.name == FavoriteValueName) name = v.data;
        if (v.name == FavoriteValuePath) path = v.data;
        if (v.name == FavoriteValueDeleted) {
          int32_t d = 0;
          std::memcpy(&d, v.data.data(), std::min(v.data.size(), sizeof d));
          deleted = std::to_string(d);
        }
      }
      out[k.name] = name + "|" + path + "|" + deleted;
    }
    return out;
  }

  std::string line_;  // the message line as last told

  // A change of the fixture's to a layer the session may not change.
  template <class F>
  void Writing(sim::RegistryView layer, F change) {
    sim::Registry& r = host().area<sim::Registry>();
    const bool was = r.Writable(layer);
    r.SetWritable(layer, true);
    change(r);
    r.SetWritable(layer, was);
  }

 private:
  static Status Get(void* instance, ControlAttribute* list, int32_t count) {
    auto* self = static_cast<ExplorerSceneTest*>(instance);
    for (int32_t i = 0; i < count; ++i) {
      auto it = self->values_.find(list[i].code);
      if (it == self->values_.end()) list[i].status = static_cast<uint32_t>(StatusFailed);
      else list[i].value = it->second;
    }
    return 0;
  }
  static Status Set(void* instance, ControlAttribute* list, int32_t count) {
    auto* self = static_cast<ExplorerSceneTest*>(instance);
    for (int32_t i = 0; i < count; ++i)
      if (list[i].code == attr::NodeListText3)
        self->line_.assign(static_cast<const char*>(list[i].pointer), static_cast<size_t>(list[i].value));
    return 0;
  }

  struct FavoriteNode {
    zolzu2::HostFolderNodeData data{};
    HostFolderEntry entry{};
    NodeExtension extension{};
    std::string path;
  };
  std::deque<FavoriteNode> favoriteNodes_;
  ControlHandle* list_ = nullptr;
  ControlHandle handle_{};
  ControlMethodTable methods_{};
  std::map<int16_t, int64_t> values_;
  std::deque<std::vector<TextItem>> cells_;
  std::deque<std::string> texts_;
  std::vector<int32_t> selected_;
  HostOwner owner_{};
  HostListener* favorites_ = nullptr;
};

// The scene with the sibling modules and a library MYLIB of DATA members, shown by the
// node that the routines are given.
class MyLibSceneTest : public ExplorerSceneTest {
 protected:
  void SetUp() override {
    ExplorerSceneTest::SetUp();
    sim::InstallSiblings(host());
  }
  sim::Libraries& libs() { return host().area<sim::Libraries>(); }
  // MYLIB assigned to a new folder of that name in the temporary folder, and the node set
  // to show it.
  sim::Library* AttachMyLib(const std::string& folder) {
    sim::Library* lib = libs().Attach("MYLIB", dir_.Folder(folder));
    entry_ = NodeEntry{};
    std::memcpy(entry_.name, "MYLIB   ", 9);
    object_ = NodeObject{};
    std::memcpy(object_.libref, "MYLIB   ", 8);
    node_.kind = NodeKindLibrary;
    node_.entry = &entry_;
    node_.object = &object_;
    return lib;
  }
  // A DATA member of MYLIB, its file of one byte written.
  void PutDataMember(const std::string& name) {
    sim::Library* lib = libs().Find("MYLIB");
    const std::string file = sim::MemberFileName(name, "DATA", false);
    std::ofstream(lib->folder / file) << "x";
    sim::Member m;
    m.name = name;
    m.type = "DATA";
    m.SetFileName(file);
    m.size = 1;
    libs().PutMember(*lib, std::move(m));
  }
  bool HasDataMember(const std::string& name) {
    sim::Library* lib = libs().Find("MYLIB");
    return lib && libs().FindMember(*lib, "DATA", name) != nullptr;
  }

  NodeData node_{};
  NodeEntry entry_{};
  NodeObject object_{};
};

}  // namespace zoltest
