/*
 * Builds and tears down the node-list control and its view, puts registry text into the simulated
 * host and reads the results back for the tests. Recreate makes the control with the view's
 * address as its callback data, and Open, called after it, starts the editor. A user's steps go to
 * the simulated controls by an item's path of labels, a command word through the host's command
 * queue. What came of them is read from the tree and list controls, from the registry exported as
 * text and from the transcript.
 */
#include "tests/regedit/regedit_fixture.h"

#include <algorithm>

#include "host/explorer.h"
#include "module/host_calls.h"
#include "simhost/commands/commands.h"

namespace zoltest {

void RegeditTest::SetUp() {
  FrameTest::SetUp();
  Recreate();
}

// The control goes before the view it points to, and liveNodes must be 0 by then. The view starts
// from defaults, so options a test set in it are lost. SetUp comes here with no control, which
// skips the destroying.
void RegeditTest::Recreate() {
  if (control_) ControlDestroy(control_);
  control_ = nullptr;
  EXPECT_EQ(view_.liveNodes, 0);
  RegeditViewRelease(view_);
  view_ = RegeditView{};
  view_.registryHandle = zolzu2::Session();
  ControlAttribute create[] = {AttrInt(attr::Width, 400),
                               AttrInt(attr::Height, 300),
                               AttrInt(attr::NodeListTitleFlag, 1),
                               AttrInt(attr::NodeListMessageLine, 1),
                               AttrPtr(attr::CallbackData, &view_)};
  ASSERT_EQ(HostCreateControl(&control_, window(), window(), ClassNodeListMain, create,
                              static_cast<int32_t>(std::size(create)), nullptr),
            0);
}

void RegeditTest::TearDown() {
  // The control gives its items back, and the editor its nodes, keys and callbacks.
  if (control_) ControlDestroy(control_);
  control_ = nullptr;
  EXPECT_EQ(view_.liveNodes, 0);
  RegeditViewRelease(view_);
  FrameTest::TearDown();
}

void RegeditTest::AddKeys(const std::string& sections) {
  sim::RegistryImport options;
  options.unprefixed = sim::RegistryView::System;
  options.systemWritable = true;
  sim::RegistryFileError error;
  sim::Registry& registry = host().area<sim::Registry>();
  // The registry's own switch is put back as it was, before the status is asserted, so a failed
  // load does not leave the system registry writable.
  const bool writable = registry.Writable(sim::RegistryView::System);
  registry.SetWritable(sim::RegistryView::System, true);
  const Status s = sim::LoadRegistryText(registry, "ZOLXREG 1\n" + sections, options, &error);
  registry.SetWritable(sim::RegistryView::System, writable);
  ASSERT_EQ(s, 0) << error.line << ": " << error.message;
}

// The view type takes effect only at a start, so it is stored before Recreate and Open.
void RegeditTest::OpenMerged(const std::string& sections) {
  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n" + sections);
  Recreate();
  ASSERT_EQ(Open(), 0);
}

void RegeditTest::ResetKeys(const std::string& sections) {
  sim::RegistryFileError error;
  ASSERT_EQ(sim::ResetRegistry(host().area<sim::Registry>(), "ZOLXREG 1\n" + sections, &error), 0)
      << error.line << ": " << error.message;
}

void RegeditTest::Expand(const std::vector<std::string>& path) {
  NodeRecord* item = Item(path);
  ASSERT_NE(item, nullptr) << path.back();
  controls().TreeExpand(Tree(), item);
}

void RegeditTest::Select(const std::vector<std::string>& path) {
  NodeRecord* item = Item(path);
  ASSERT_NE(item, nullptr) << path.back();
  controls().TreeSelect(Tree(), item);
}

// The item is put ahead of the caller's attributes, and the event is fired without asking the tree
// for an expansion or selection.
void RegeditTest::Fire(uint32_t kind, const std::vector<std::string>& path, std::vector<ControlAttribute> more) {
  NodeRecord* item = Item(path);
  ASSERT_NE(item, nullptr) << path.back();
  more.insert(more.begin(), zolzu2::ItemArg(item));
  controls().FireNode(Tree(), kind, 0, more);
}

// A missing parent gives the one entry "no item X", so a comparison fails with the label in its
// message.
std::vector<std::string> RegeditTest::Children(const std::vector<std::string>& path) {
  std::vector<std::string> out;
  NodeRecord* parent = path.empty() ? nullptr : Item(path);
  if (!path.empty() && !parent) return {"no item " + path.back()};
  for (NodeRecord* r = parent ? parent->firstChild : Tree().tree->top; r; r = r->next)
    out.push_back(Tree().tree->items.at(r)->text);
  return out;
}

std::vector<std::pair<std::string, std::string>> RegeditTest::Rows() {
  std::vector<std::pair<std::string, std::string>> out;
  if (sim::SimControl* list = List())
    for (const sim::ListRow& row : list->rows) out.emplace_back(row.cells.at(0), row.cells.at(1));
  return out;
}

// 0 stands for no list or no such label; it is reported as a failure and still returned.
int32_t RegeditTest::Row(const std::string& label) {
  const int32_t row = List() ? controls().RowByText(*List(), label) : 0;
  EXPECT_NE(row, 0) << label;
  return row;
}

std::string RegeditTest::Current() {
  NodeRecord* current = Tree().tree->current;
  return current ? Tree().tree->items.at(current)->text : "none";
}

// Taking the word from the queue makes it the host's current command, which the editor reads when
// the control is notified. The word acts on the selected item, so Select comes first.
void RegeditTest::Type(const std::string& word) {
  auto& commands = host().area<sim::Commands>();
  commands.Submit(word + ";");
  commands.TakeNext();
  ControlMethods(control_, NodeNotifyCurrent, nullptr, 0);
}

std::string RegeditTest::Export() {
  std::string out;
  for (sim::RegistryView view : {sim::RegistryView::System, sim::RegistryView::User}) {
    sim::RegistryFile file;
    EXPECT_EQ(sim::ExportRegistryFile(host().area<sim::Registry>(), sim::RegistryKeyPath{view, {}}, false, &file), 0);
    out += sim::WriteRegistryFile(file);
  }
  return out;
}

// "HKEY_USER_ROOT\\App\\Sub" gives the user view and the names App, Sub. Only the first label can
// choose a view; further down, a root's label is an ordinary key name.
std::string RegeditTest::Key(const std::string& path) {
  sim::RegistryKeyPath key;
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('\\', start), path.size());
    const std::string name = path.substr(start, end - start);
    if (start == 0 && name == RegistrySystemLabel) key.view = sim::RegistryView::System;
    else if (start == 0 && name == RegistryUserLabel) key.view = sim::RegistryView::User;
    else key.names.push_back(name);
    start = end + 1;
  }
  sim::RegistryFile file;
  if (sim::ExportRegistryFile(host().area<sim::Registry>(), key, false, &file) != 0) return {};
  // The sections alone: no header line, no blank lines.
  std::string out;
  const std::string text = sim::WriteRegistryFile(file);
  // Starts after the header line. A blank line has end equal to start and is dropped; others keep
  // their newline. The loop relies on the text ending in a newline.
  for (size_t start = text.find('\n') + 1; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end > start) out += text.substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}

// An answered box has one line with " -> ". The count runs from the start of the test, so tests
// compare it with an earlier one.
size_t RegeditTest::Boxes() {
  size_t n = 0;
  for (const std::string& line : Transcript("box")) n += line.find(" -> ") != std::string::npos;
  return n;
}

size_t RegeditTest::BoxesWith(const std::string& text) {
  size_t n = 0;
  for (const std::string& line : Transcript("box")) n += line.find(text) != std::string::npos;
  return n;
}

}  // namespace zoltest
