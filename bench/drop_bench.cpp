// Moves by drag and drop through the module, against the tools a user would run for the
// same job, whole process against whole process.
//  - Folder: a 10,000-file tree dropped on a folder node to move (the node worker: the
//    tree copy, then the removal of the source) against `cp -r` then `rm -r`.
//  - Members: 10,000 DATA members dropped on a library node to move (routine 86: a copy
//    and a delete per member) against one `cp` of their files then one `rm`.
// Each round makes fresh sources for both sides first (untimed); the two sides take turns
// at going first.  "<job>_ratio" is the module's time over the tools' in the best round of
// each ("_mean" over the means of the rounds).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/against_tools.h"
#include "bench/bench_data.h"
#include "bench/bench_session.h"
#include "explorer_nodes/host_folders.h"
#include "explorer_ops/object_ops.h"
#include "host/explorer.h"
#include "host/host_folders.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"

namespace {

namespace fs = std::filesystem;
using zolbench::Clock;
using zolbench::Process;
using zolbench::Seconds;

// The Explorer control as a drop handler reads it: its window, and one list that is its
// tree, whose item takes the drop.
struct DropScene {
  ControlHandle handle{};
  ControlMethodTable methods{};
  HostFrame* frame = nullptr;
  ControlHandle* list = nullptr;

  // Answers a batch of attribute queries in place. A code it does not know is marked failed on
  // that attribute alone, while the call still returns 0, so one unknown query does not spoil the
  // others in the batch.
  static Status Get(void* instance, ControlAttribute* attrs, int32_t count) {
    auto* self = static_cast<DropScene*>(instance);
    for (int32_t i = 0; i < count; ++i) {
      ControlAttribute& a = attrs[i];
      if (a.code == zolzu2::attr::NodeListWindow) a.value = reinterpret_cast<intptr_t>(self->frame);
      else if (a.code == zolzu2::attr::NodeListTree || a.code == zolzu2::attr::NodeListView)
        a.value = reinterpret_cast<intptr_t>(self->list);
      else a.status = static_cast<uint32_t>(StatusFailed);
    }
    return 0;
  }
  // Accepts every attribute set on the control and drops it, so a handler may write to the control
  // without changing the scene.
  static Status Ignore(void*, ControlAttribute*, int32_t) { return 0; }

  DropScene(sim::Sim& host, HostFrame* window) : frame(window) {
    // Only the list is created through the host. The control around it is the hand-filled handle
    // below, with two method slots set and the others left zeroed.
    HostCreateControl(&list, frame->client, frame->client, ClassList, nullptr, 0, nullptr);
    // The handle and both callbacks keep this object's address, so a scene must stay where it was
    // built; a copy would still answer through the old one.
    handle.instance = this;
    handle.methods = &methods;
    methods.slot[SlotGetAttributes] = host.MakeHostCallback(&Get, this);
    methods.slot[SlotSetAttributes] = host.MakeHostCallback(&Ignore, this);
  }

  // An item that took a drop of the buffers; given back with ControlDeleteItem.
  void* Item(const std::vector<DndBuffer>& buffers, int64_t operation, const char* representation) {
    // For the buffer list the integer value carries the number of buffers and the pointer carries
    // the array. The callers keep the buffers and their bytes alive until the item is deleted.
    ControlAttribute attrs[] = {
        ControlAttribute{ItemDragData, 0, AttrBufferList, 0, 0, static_cast<int64_t>(buffers.size()),
                         const_cast<DndBuffer*>(buffers.data())},
        ControlAttribute{ItemDropOperation, 0, AttrMask, 0, 0, operation, nullptr},
        AttrStr(ItemDropRepresentation, representation)};
    void* item = nullptr;
    ControlAddItem(list, &item, attrs, 3);
    return item;
  }
};

void MoveFolderByDrop(benchmark::State& state) {
  const fs::path& tree = zolbench::FileTree();
  const fs::path work = fs::temp_directory_path() / "zol-bench-drop-folder";
  sim::Sim host;
  HostFrame* frame = zolbench::StartWithFrame(host, "Explorer");
  DropScene scene(host, frame);
  const fs::path byModule = work / "module", byTool = work / "tool";
  const std::string moduleSource = (byModule / "from" / "tree").string();
  const std::string toolSource = (byTool / "from" / "tree").string();
  const std::string moduleTarget = (byModule / "to").string(), toolTarget = (byTool / "to").string();
  std::vector<double> moduleRounds, toolRounds;
  bool failed = false;
  int round = 0;
  for (auto _ : state) {
    // Leftovers must go first: a tree still in the target from the round before would satisfy the
    // arrival check at the end of this one.
    fs::remove_all(work);
    for (const fs::path& side : {byModule, byTool}) {
      fs::create_directories(side / "from");
      fs::create_directories(side / "to");
      // A result of 0 seconds from Process counts as failure. As "from" already exists, cp puts
      // the tree inside it, and the source paths above rely on that copy being called "tree".
      failed |= Process({"cp", "-r", tree.string(), (side / "from").string()}) == 0;
    }
    // Eight characters padded with a blank and no terminating null, so it is copied by size and
    // not as a string.
    char fileref[8] = {'D', 'R', 'O', 'P', 'D', 'I', 'R', ' '};
    host.area<sim::Files>().Assign(fileref, moduleTarget);
    zolzu2::HostFolderNodeData node{};
    std::memcpy(node.fileref, fileref, sizeof fileref);
    const std::vector<DndBuffer> buffers = {DndBuffer{0, moduleSource.size(), const_cast<char*>(moduleSource.data())}};
    void* item = scene.Item(buffers, DropMove, DragRepresentationFile);
    // The node's address travels twice, as an integer in the event and as a pointer in the second
    // argument, and both must name the same node.
    NodeEvent event{TreeEventDrop, 0, nullptr, 0, 0, reinterpret_cast<uintptr_t>(&node), 0, nullptr};
    ControlAttribute args[] = {AttrPtr(0, item), AttrPtr(0, &node)};
    const bool moduleFirst = round++ % 2 == 0;
    double m = 0, t = 0;
    for (int side = 0; side < 2; ++side) {
      // In round 0 moduleFirst is true, so side 0 runs the module and side 1 the tools. In round 1
      // it is false, so side 0 fails the test and the tools run first.
      if ((side == 0) == moduleFirst) {
        const auto t0 = Clock::now();
        failed |= zolzu2::HostFileCopyMove(&scene.handle, &event, args, 2) != 0;
        m = Seconds(t0);
      } else {
        t = Process({"cp", "-r", toolSource, toolTarget + "/"});
        t += Process({"rm", "-r", toolSource});
      }
    }
    ControlDeleteItem(scene.list, item);
    host.area<sim::Files>().Deassign(fileref);
    // The move counts only if the source is gone and a nested folder near the end of the tree has
    // arrived.
    failed |= fs::exists(moduleSource) || !fs::exists(moduleTarget + "/tree/folder_9/sub_8");
    moduleRounds.push_back(m);
    toolRounds.push_back(t);
    host.ClearTranscript();
    // Google Benchmark is given the module's seconds alone; the tools' seconds reach the report
    // through toolRounds.
    state.SetIterationTime(m);
  }
  fs::remove_all(work);
  if (failed) state.SkipWithError("a move failed");
  zolbench::ReportRounds(state, "move", moduleRounds, "cp_rm", toolRounds);
}

void MoveMembersByDrop(benchmark::State& state) {
  const fs::path& members = zolbench::MemberFolder();
  const fs::path work = fs::temp_directory_path() / "zol-bench-drop-members";
  sim::Sim host;
  HostFrame* frame = zolbench::StartWithFrame(host, "Explorer");
  sim::InstallSiblings(host);
  DropScene scene(host, frame);
  auto& libraries = host.area<sim::Libraries>();
  std::vector<std::string> files;
  std::string records;
  for (int i = 0; i < zolbench::kMembers; ++i) {
    const std::string name = zolbench::MemberName(i);
    files.push_back(sim::MemberFileName(name, "DATA", false));
    // Records are appended as raw bytes, back to back, so the buffer's length is the member count
    // times the record size. Zeroing first leaves no stray bytes after a short name, whose length
    // is stored apart.
    LibraryItemRef r{};
    std::memcpy(r.libref, "SRC     ", 8);
    r.nameLength = static_cast<int16_t>(name.size());
    std::memcpy(r.name, name.data(), name.size());
    std::memcpy(r.type, "DATA    ", 8);
    records.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  NodeEntry target{};
  std::strcpy(target.name, "DST");
  NodeData node{};
  node.kind = NodeKindLibrary;
  // The node holds only a pointer to its entry, so target has to outlive every drop on the node.
  node.entry = &target;
  const fs::path byModule = work / "module", byTool = work / "tool";
  std::vector<double> moduleRounds, toolRounds;
  bool failed = false;
  int round = 0;
  for (auto _ : state) {
    // Both libraries are released before their folders are deleted and attached again once the
    // folders are refilled, so neither stays assigned across the change.
    libraries.Deassign("SRC");
    libraries.Deassign("DST");
    fs::remove_all(work);
    for (const fs::path& side : {byModule, byTool}) {
      fs::create_directories(side / "to");
      // Here "from" must not exist beforehand: cp then makes it the copy itself, with the member
      // files directly inside. Were it created like "to", they would land one folder deeper and
      // the library would not find them.
      failed |= Process({"cp", "-r", members.string(), (side / "from").string()}) == 0;
    }
    failed |= libraries.Attach("SRC", byModule / "from") == nullptr || libraries.Attach("DST", byModule / "to") == nullptr;
    const std::vector<DndBuffer> buffers = {DndBuffer{0, records.size(), records.data()}};
    void* item = scene.Item(buffers, DropMove, "_DND_MEMBER");
    NodeEvent event{TreeEventDrop, 0, nullptr, 0, 0, reinterpret_cast<uintptr_t>(&node), 0, nullptr};
    // Unlike the folder handler, this one gets the item as its only argument and finds the node
    // through the event.
    ControlAttribute arg = AttrPtr(0, item);
    const bool moduleFirst = round++ % 2 == 0;
    double m = 0, t = 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == moduleFirst) {
        const auto t0 = Clock::now();
        failed |= zolbench::Call<routine::MemberDropHandler>(host, &scene.handle, static_cast<void*>(&event), &arg) != 0;
        m = Seconds(t0);
      } else {
        // Building these long argument lists costs the tools nothing, as only the seconds Process
        // returns are added up.
        std::vector<std::string> copy = {"cp"}, remove = {"rm"};
        for (const std::string& f : files) {
          copy.push_back((byTool / "from" / f).string());
          remove.push_back((byTool / "from" / f).string());
        }
        copy.push_back((byTool / "to").string());
        t = Process(copy) + Process(remove);
      }
    }
    ControlDeleteItem(scene.list, item);
    // Each source folder held nothing but member files, so a file left on either side means an
    // incomplete move.
    failed |= !fs::is_empty(byModule / "from") || !fs::is_empty(byTool / "from");
    moduleRounds.push_back(m);
    toolRounds.push_back(t);
    host.ClearTranscript();
    state.SetIterationTime(m);
  }
  libraries.Deassign("SRC");
  libraries.Deassign("DST");
  fs::remove_all(work);
  if (failed) state.SkipWithError("a move failed");
  zolbench::ReportRounds(state, "move", moduleRounds, "cp_rm", toolRounds);
}

}  // namespace

// Manual time makes the benchmark use the value set in each round, leaving out the preparation.
// With four rounds each side goes first twice.
BENCHMARK(MoveFolderByDrop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(MoveMembersByDrop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

BENCHMARK_MAIN();
