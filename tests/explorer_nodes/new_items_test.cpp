// NEWFILEREF, NEWFOLDER, NEWPOINTER and NEWCOMMAND: what the prompts ask, what is written
// under the parent key, what is announced, and re-edits that keep what an item holds.
#include <cstring>
#include <map>
#include <string>

#include "explorer_nodes/favorites.h"
#include "host/registry.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

SessionHandle Caller() { return sim::Sim::Current().Session(); }
int32_t Len(const std::string& s) { return static_cast<int32_t>(s.size()); }

// The routines under test are given this key already open, together with "MINE", the last part of
// its path.
constexpr char kParent[] = "CORE\\EXPLORER\\MINE";

// A test queues its prompt answers with Steps, calls one routine under parent_, then reads the
// registry and the transcripts back. The shared key is opened before each test and closed after
// it.
class NewItemsTest : public zoltest::FrameTest {
 protected:
  NewItemsTest() : FrameTest("Explorer 1") {}
  void SetUp() override {
    FrameTest::SetUp();
    double d = 0;
    ASSERT_EQ(HostRegistryCreateKey(Caller(), 0, kParent, Len(kParent), &parent_, &d, 0), 0);
  }
  void TearDown() override {
    HostRegistryCloseKey(Caller(), parent_);
    FrameTest::TearDown();
  }
  // The string values of an item (a subkey of the parent); empty when it does not exist.
  std::map<std::string, std::string> Values(const std::string& item) {
    std::map<std::string, std::string> out;
    uint32_t key = 0;
    // Either a failing status or a zero handle counts as no such item, so a missing item and one
    // without values both give an empty map.
    if (HostRegistryOpenKey(Caller(), parent_, item.data(), Len(item), &key) != 0 || key == 0) return out;
    // There is no count to run to: the index rises from 0 until the enumeration answers a nonzero
    // status.
    for (int32_t i = 0;; ++i) {
      char name[256], data[512];
      // The lengths go in as buffer sizes and come back as the lengths used, so they must be set
      // afresh on each round.
      int32_t nameLength = sizeof name, dataLength = sizeof data, type = 0;
      if (HostRegistryEnumValue(Caller(), key, i, name, &nameLength, &type, data, &dataLength, 0) != 0) break;
      out[std::string(name, nameLength)] = std::string(data, dataLength);
    }
    HostRegistryCloseKey(Caller(), key);
    return out;
  }
  // The open's status is ignored: key starts at 0 and only a handle put there counts. The path may
  // run several levels below the parent, as "Old\\Inner" does.
  bool Exists(const std::string& path) {
    uint32_t key = 0;
    HostRegistryOpenKey(Caller(), parent_, path.data(), Len(path), &key);
    if (key) HostRegistryCloseKey(Caller(), key);
    return key != 0;
  }
  // On a key that exists already this adds or replaces one value and leaves the rest, which the
  // tests use to mark an item. When name is given, value must not be null.
  void Make(const std::string& path, const char* name = nullptr, const char* value = nullptr) {
    uint32_t key = 0;
    double d = 0;
    ASSERT_EQ(HostRegistryCreateKey(Caller(), parent_, path.data(), Len(path), &key, &d, 0), 0);
    if (name) HostRegistrySetValue(Caller(), key, name, Len(name), RegistryString, value, Len(value), 0);
    HostRegistryCloseKey(Caller(), key);
  }
  // Counts over the whole transcript, so the figure adds up through a test; an unchanged count
  // after a call means that call announced nothing.
  int Posts() {
    int n = 0;
    for (const auto& line : Transcript("bus"))
      if (line.find("post {32, 2, 1} of 4 bytes") != std::string::npos) ++n;
    return n;
  }
  // Without old this asks for a new folder; with it, the named item is edited again.
  Status Folder(const char* old = nullptr) {
    return CallRoutine<routine::ExplorerNewFolderItem>(frame(), "MINE", 4, parent_, old,
                                                       old ? static_cast<int32_t>(std::strlen(old)) : 0);
  }
  Status Pointer(int32_t type) { return zolzu2::ExplorerNewPointerItem(frame(), "MINE", 4, parent_, type, nullptr, 0, nullptr, 0); }
  Status Command(const char* old = nullptr, const char* command = nullptr) {
    return CallRoutine<routine::ExplorerNewCommandItem>(
        frame(), "MINE", 4, parent_, old, old ? static_cast<int32_t>(std::strlen(old)) : 0, command,
        command ? static_cast<int32_t>(std::strlen(command)) : 0);
  }
  // Only queues the steps, so it must come before the call that shows the prompt. Answers to later
  // boxes are queued behind it with Steps.
  void Two(const std::string& name, const std::string& second) {
    Steps("type \"" + name + "\" in entry#1\ntype \"" + second + "\" in entry#2\npress \"OK\"");
  }
  uint32_t parent_ = 0;
};

// Compared as a whole map, so a value too many fails a test just as a missing one does.
const std::map<std::string, std::string> kFolderValues = {
    {"Type", "Folder"}, {"Open", "654"}, {"Icon", "654"}, {"Closed", "654"}};

TEST_F(NewItemsTest, FoldersAreWrittenOnceAndNeverOverAnotherItem) {
  Steps("type \"Docs\"\npress \"OK\"");
  EXPECT_EQ(Folder(), 0);
  EXPECT_EQ(Values("Docs"), kFolderValues);
  EXPECT_EQ(Posts(), 1);
  // The same name again: told, nothing written, nothing announced.
  Make("Docs", "Extra", "kept");
  // "DOCS" collides with "Docs": names are matched without regard to case.
  Steps("type \"DOCS\"\npress \"OK\"\nanswer ok");
  EXPECT_EQ(Folder(), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("box", "A folder of that name exists already."));
  // The marker value survives only if the refused call left the existing key alone.
  EXPECT_EQ(Values("Docs").at("Extra"), "kept");
  EXPECT_EQ(Posts(), 1);
  // A name with the key separator is refused and asked for again.
  Steps("type \"a\\b\"\npress \"OK\"\nanswer ok\npress \"Cancel\"");
  EXPECT_EQ(Folder(), StatusFailed);
  // Both levels are checked, since a key path "a\\b" would make "a" and then "b" inside it.
  EXPECT_FALSE(Exists("a"));
  EXPECT_FALSE(Exists("a\\b"));
}

TEST_F(NewItemsTest, ReEditsKeepTheItemWhole) {
  Make("Old", "Type", "Folder");
  Make("Old\\Inner", "Type", "Command");
  Make("Other", "Type", "Folder");
  // The same name in another case: the values rewritten in place, nothing removed.
  Steps("type \"OLD\"\npress \"OK\"");
  EXPECT_EQ(Folder("Old"), 0);
  EXPECT_EQ(Values("Old"), kFolderValues);
  EXPECT_TRUE(Exists("Old\\Inner"));
  // Onto another item: refused, both as they were.
  Steps("type \"Other\"\npress \"OK\"\nanswer ok");
  EXPECT_EQ(Folder("Old"), StatusFailed);
  EXPECT_TRUE(Exists("Old\\Inner"));
  EXPECT_EQ(Values("Other"), (std::map<std::string, std::string>{{"Type", "Folder"}}));
  // The key cannot be made: the old item stays under its old name.
  host().FailService<host::svc::HostRegistryCreateKey>(1);
  // The failure is armed only now because Make creates its keys through the same service.
  Steps("type \"Renamed\"\npress \"OK\"\nanswer ok");
  EXPECT_NE(Folder("Old"), 0);
  EXPECT_TRUE(Exists("Old\\Inner"));
  EXPECT_FALSE(Exists("Renamed"));
  // A new name: the item moves with what it holds.
  Steps("type \"Renamed\"\npress \"OK\"");
  EXPECT_EQ(Folder("Old"), 0);
  EXPECT_FALSE(Exists("Old"));
  // The subkey has to arrive with its parent; rewriting the four values under the new name would
  // not be enough.
  EXPECT_TRUE(Exists("Renamed\\Inner"));
  EXPECT_EQ(Values("Renamed"), kFolderValues);
}

TEST_F(NewItemsTest, PointersSplitTheirTargetByType) {
  Two("Class", "WORK.CLASS");
  Steps("answer ok");
  // Type 1 needs three parts and "WORK.CLASS" has two. The call ends after the message, with no
  // second prompt to answer.
  EXPECT_EQ(Pointer(1), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("box", "library, member and type"));
  EXPECT_FALSE(Exists("Class"));
  Two("Class", "WORK.CLASS.DATA");
  EXPECT_EQ(Pointer(1), 0);
  EXPECT_EQ(Values("Class"), (std::map<std::string, std::string>{
                                 {"Type", "Pointer"}, {"Library", "WORK"}, {"Member", "CLASS"}, {"MemType", "DATA"}}));
  Two("Src", "WORK.'my.cat'n.PROG.SOURCE");
  EXPECT_EQ(Pointer(2), 0);
  // The dot inside the quotes does not split: the target gives four parts, WORK, 'my.cat'n, PROG
  // and SOURCE, where cutting at every dot would give five.
  EXPECT_EQ(Values("Src").at("Member"), "'my.cat'n");
  EXPECT_EQ(Values("Src").at("EntType"), "SOURCE");
  Two("Report", "/data/report.txt");
  EXPECT_EQ(Pointer(0), 0);
  // The file type is the extension in upper case, txt becoming TXT, while the path keeps its own
  // case.
  EXPECT_EQ(Values("Report"), (std::map<std::string, std::string>{
                                  {"Type", "Pointer"}, {"File", "/data/report.txt"}, {"FileType", "TXT"}}));
  Two("Readme", "/data/README");
  EXPECT_EQ(Pointer(0), 0);
  // Without an extension the value is still written, but empty; at() would throw if it were
  // absent.
  EXPECT_EQ(Values("Readme").at("FileType"), "");
  EXPECT_EQ(Posts(), 4);
  // An existing name is refused.
  Two("Readme", "/data/other");
  Steps("answer ok");
  EXPECT_EQ(Pointer(0), StatusFailed);
  EXPECT_EQ(Values("Readme").at("File"), "/data/README");
  // A type that has no pointer: prompted without title or Browse, nothing written or told.
  Two("Five", "x");
  EXPECT_EQ(Pointer(5), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("frame", "shown \"\""));
  EXPECT_FALSE(host().TranscriptHas("frame", "Browse"));
  EXPECT_FALSE(Exists("Five"));
  EXPECT_EQ(Posts(), 4);
}

TEST_F(NewItemsTest, CommandsKeepTheirIcon) {
  Two("Run", "ls -l");
  EXPECT_EQ(Command(), 0);
  EXPECT_EQ(Values("Run"), (std::map<std::string, std::string>{{"Type", "Command"}, {"Command", "ls -l"}, {"Icon", "70"}}));
  // Replaces the default icon 70 with 12, so that the rename below shows whether the icon is
  // carried over or set anew.
  Make("Run", "Icon", "12");
  Make("Run\\Sub");
  Two("Go", "pwd");
  EXPECT_EQ(Command("Run", "ls -l"), 0);
  EXPECT_EQ(Values("Go"), (std::map<std::string, std::string>{{"Type", "Command"}, {"Command", "pwd"}, {"Icon", "12"}}));
  EXPECT_TRUE(Exists("Go\\Sub"));
  EXPECT_EQ(Posts(), 2);
}

class NewFilerefTest : public NewItemsTest {
 protected:
  void SetUp() override {
    NewItemsTest::SetUp();
    main_.handle.instance = &main_;
    main_.handle.methods = &main_.methods;
    // The callback is registered under this fixture as its owner, by which TearDown frees it while
    // the host is still in use.
    main_.methods.slot[SlotGetAttributes] = host().MakeHostCallback(&Get, this);
    main_.window = frame();
  }
  void TearDown() override {
    host().FreeCallbacksOf(this);
    NewItemsTest::TearDown();
  }
  struct Main {
    ControlHandle handle{};
    ControlMethodTable methods{};
    HostFrame* window = nullptr;
  };
  // The instance is the Main set in SetUp. The window attribute gets the test's frame and any
  // other code gets 0, with success reported throughout.
  static Status Get(void* instance, ControlAttribute* list, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      list[i].value = list[i].code == zolzu2::attr::NodeListWindow
                          ? reinterpret_cast<intptr_t>(static_cast<Main*>(instance)->window)
                          : 0;
    return 0;
  }
  Status New() { return zolzu2::ExplorerNewFileref(&main_.handle, nullptr); }
  Main main_;
};

TEST_F(NewFilerefTest, NamesAreMadeValidAndFreeBeforeTheyAreAssigned) {
  Two("1abc", "/tmp");
  EXPECT_EQ(New(), 0);
  // Shortcut names are looked up as eight characters padded with blanks. "1abc" is upper-cased and
  // gets a leading underscore, and no message is scripted for it.
  EXPECT_EQ(HostFindFileref("_1ABC   ", Caller()), 0);
  // Corrected by the host: told, and the corrected name offered with the path kept.
  Two("a-b", "/tmp/x");
  Steps("answer ok\npress \"OK\"");
  EXPECT_EQ(New(), 0);
  EXPECT_TRUE(host().TranscriptHas("box", "'a-b' is not a valid file shortcut name"));
  FileInfoRecord info{};
  ASSERT_EQ(HostFileInfo(0, "A_B     ", Caller(), FileInfoPath, 0, &info), 0);
  // The second prompt was accepted untouched, so this path can only be the one typed at first.
  EXPECT_EQ(std::string(info.path, info.pathLength), "/tmp/x");
  // Assigned already: told, asked again with the path kept.
  char name[9] = "DATA1   ";
  ASSERT_EQ(HostAssignFileref(name, Caller(), "        ", "/tmp", 4, 0), 0);
  Two("data1", "/tmp/y");
  // Only the name is typed again; "/tmp/y" has to come from the path the prompt kept.
  Steps("answer ok\ntype \"data2\" in entry#1\npress \"OK\"");
  EXPECT_EQ(New(), 0);
  EXPECT_TRUE(host().TranscriptHas("box", "The file shortcut DATA1 is assigned already"));
  ASSERT_EQ(HostFileInfo(0, "DATA2   ", Caller(), FileInfoPath, 0, &info), 0);
  EXPECT_EQ(std::string(info.path, info.pathLength), "/tmp/y");
  // A lone underscore is no name: told as a taken one, and asked again.
  Two("_", "/tmp/z");
  Steps("answer ok\npress \"Cancel\"");
  EXPECT_EQ(New(), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("box", "The file shortcut _ is assigned already"));
  EXPECT_NE(HostFindFileref("_       ", Caller()), 0);
  Steps("press \"Cancel\"");
  EXPECT_EQ(New(), StatusFailed);
  // Each must de-assign with 0, which also shows that DATA1 outlived the refused attempt to reuse
  // its name.
  for (const char* f : {"_1ABC   ", "A_B     ", "DATA2   ", "DATA1   "}) EXPECT_EQ(HostDeassignFileref(f, Caller()), 0);
}

}  // namespace
