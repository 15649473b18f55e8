// Registry files through the registry-file module: the file dialogs, what export, import,
// compare and uninstall do to the registry and the tree, and the failures before the
// module is reached.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "simhost/files/files.h"
#include "simhost/registry/registry_file.h"
#include "simhost/siblings/siblings.h"
#include "tests/regedit/regedit_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using zoltest::RegeditTest;
using Path = zoltest::RegeditPath;
using zoltest::kTop;
using zoltest::kUser;

const Path kApp{"ZOL_REGISTRY", "HKEY_USER_ROOT", "App"};

// Runs the four file commands on the key App of the user registry. The dialog's answer is queued,
// the word is typed, and the result is read from the file on disk, the registry, the tree and the
// module's log lines.
class RegistryFilesTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    sim::InstallSiblings(host());
    // Values whose text is easy to spoil: quotes, a percent sign and a bracket inside a string, a
    // negative number, a zero byte, and a double whose sign is lost if -0 comes back as 0.
    AddKeys(
        "[HKEY_USER_ROOT\\App]\n\"name\"=string:\"a \\\"b\\\" %]\"\n\"n\"=signed:-3\n"
        "[HKEY_USER_ROOT\\App\\Sub]\n\"bytes\"=binary:00,ff\n\"d\"=double:-0\n");
    ASSERT_EQ(Open(), 0);
    // App is looked up by its path in the tree, so its parent is expanded before it is selected.
    Expand(kUser);
    Select(kApp);
  }
  // A command with the file the dialog answers ("none": cancelled).
  void WithFile(const std::string& word, const std::string& choose) {
    // Queued before the word is typed, because the dialog opens while the command runs. The text
    // may carry a flag after the file name and, on further lines, answers to later boxes.
    Steps("choose " + choose);
    Type(word);
  }
  // Read as binary so that line ends are compared as written. A file that is not there reads as
  // empty.
  std::string File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The module's lines are known by their prefix. They pile up over the whole test, so tests look
  // at the last ones; an empty result is taken to mean that the module was not called.
  std::vector<std::string> Logged() {
    std::vector<std::string> out;
    for (const std::string& line : Transcript("log"))
      if (line.find("ZOLXAA:") != std::string::npos) out.push_back(line);
    return out;
  }
  // Goes to the registry directly, behind the editor's back, so the tree is not told.
  void RemoveApp() {
    ASSERT_EQ(host().area<sim::Registry>().RemoveAt({sim::RegistryView::User, {"App"}}, true), 0);
  }
  zoltest::TempFolder folder_;
};

// App is removed between export and import, so the import has to make each key and value anew to
// match the text taken before.
TEST_F(RegistryFilesTest, AnExportedKeyComesBackWholeAndReadsBackToTheSameBytes) {
  const std::string app = Key("HKEY_USER_ROOT\\App"), file = folder_ / "app.zolxreg";
  WithFile("REGEXPORT", "\"" + file + "\"");
  const std::string exported = File(file);
  EXPECT_NE(exported.find("[HKEY_USER_ROOT\\App\\Sub]"), std::string::npos);
  RemoveApp();
  WithFile("REGIMPORT", "\"" + file + "\"");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\App"), app);
  // The import read the roots again, so App has to be selected anew before the next export.
  Expand(kUser);
  Select(kApp);
  // The Save dialog asks before it replaces the file.
  WithFile("REGEXPORT", "\"" + file + "\"\nanswer yes");
  EXPECT_EQ(File(file), exported);
  // The Save dialog's key-only flag leaves the subkeys out.
  WithFile("REGEXPORT", "\"" + file + "\" 2\nanswer yes");
  EXPECT_EQ(File(file).find("Sub"), std::string::npos);
  // None of the four commands run here may leave its fileref assigned.
  EXPECT_EQ(host().area<sim::Files>().LiveFilerefs(), 0u);
}

// A key of thousands of subkeys, some hidden, fills its list with each subkey opened from
// the list, and goes to its file a block at a time: the file is the key's registry file.
TEST_F(RegistryFilesTest, AKeyOfManySubkeysListsThemAndIsExportedWhole) {
  std::string keys;
  for (int i = 0; i < 3000; ++i) {
    // 7919 shares no factor with 3000, so k takes each number from 0 to 2999 once, out of order:
    // 0, 1919, 838 and so on. Odd numbers are named "Key", even ones "setting".
    const int k = (i * 7919) % 3000;
    keys += "[HKEY_USER_ROOT\\App\\Many\\" + std::string(k % 2 ? "Key" : "setting") + std::to_string(k) +
            "]\n\"v\"=string:\"" + std::string(40, static_cast<char>('a' + k % 26)) + "\"\n";
    // True for 7, 1007 and 2007, so three keys are hidden.
    if (k % 1000 == 7) keys += "\"hide_this_key\"=string:\"Y\"\n";
  }
  AddKeys(keys);
  Expand(kApp);
  Select({"ZOL_REGISTRY", "HKEY_USER_ROOT", "App", "Many"});
  const auto rows = Rows();
  // 3000 subkeys less the three hidden ones. The loop below looks for Key7 alone; this count
  // covers the other two.
  EXPECT_EQ(rows.size(), 2997u);
  for (const auto& [label, data] : rows) EXPECT_NE(label, "Key7") << "a hidden key is listed";
  const std::string file = folder_ / "many.zolxreg";
  WithFile("REGEXPORT", "\"" + file + "\"");
  sim::RegistryFile expected;
  // The expected text is made from the registry without the editor. Hiding concerns the list only:
  // the hidden keys are in the file, hence 3000 subkeys and Many itself.
  ASSERT_EQ(sim::ExportRegistryFile(host().area<sim::Registry>(), {sim::RegistryView::User, {"App", "Many"}}, false,
                                    &expected),
            0);
  EXPECT_EQ(expected.sections.size(), 3001u);  // Many and each subkey
  EXPECT_EQ(File(file), sim::WriteRegistryFile(expected));
}

TEST_F(RegistryFilesTest, CompareTellsAChangedValueAndUninstallRemovesWhatTheFileLists) {
  const std::string file = folder_ / "app.zolxreg";
  WithFile("REGEXPORT", "\"" + file + "\"");
  WithFile("REGCOMPARE", "\"" + file + "\"");
  EXPECT_EQ(zoltest::LastOf(Logged()), "ZOLXAA: the registry holds what the file says");
  // Changes n from -3 to 7, given as four bytes with the lowest first. The length is passed
  // because the zero bytes would otherwise end the string.
  ASSERT_EQ(host().area<sim::Registry>().SetValueAt({sim::RegistryView::User, {"App"}}, "n", RegistrySigned,
                                                     std::string("\x07\0\0\0", 4)),
            0);
  const std::string before = Export();
  WithFile("REGCOMPARE", "\"" + file + "\"");
  const std::vector<std::string> logged = Logged();
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[logged.size() - 2], "ZOLXAA: [HKEY_USER_ROOT\\App] \"n\" is different");
  EXPECT_EQ(logged.back(), "ZOLXAA: 1 difference(s)");
  EXPECT_EQ(Export(), before);
  // Everything the file lists goes, and App with it, being left empty.
  AddKeys("[HKEY_USER_ROOT\\Other]\n\"v\"=signed:1\n");
  // The value n now holds 7 and the file says -3, yet it goes too: uninstall goes by the names in
  // the file, not by their data. Other is not in the file and must stay.
  WithFile("REGUNINSTALL", "\"" + file + "\"");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\App"), "");
  EXPECT_NE(Key("HKEY_USER_ROOT\\Other"), "");
}

TEST_F(RegistryFilesTest, ImportAndUninstallReadTheRootsAgainExportAndCompareLeaveTheTree) {
  const std::string file = folder_ / "app.zolxreg";
  const std::vector<std::string> expanded = controls().DrawTree(Tree());
  // The export comes first because it writes the file that the other three commands read.
  for (const char* word : {"REGEXPORT", "REGCOMPARE"}) {
    WithFile(word, "\"" + file + "\"");
    EXPECT_EQ(controls().DrawTree(Tree()), expanded) << word;
  }
  for (const char* word : {"REGIMPORT", "REGUNINSTALL"}) {
    // Reading the roots again undoes the expansion, so it is made anew for each command.
    Expand(kUser);
    WithFile(word, "\"" + file + "\"");
    EXPECT_NE(Current(), "App") << word;  // the roots were read again
  }
}

TEST_F(RegistryFilesTest, NothingHappensWithoutAFileOrAKey) {
  const std::string before = Export();
  for (const char* word : {"REGIMPORT", "REGEXPORT", "REGUNINSTALL", "REGCOMPARE"}) {
    WithFile(word, "none");
    EXPECT_EQ(Export(), before) << word;
  }
  EXPECT_TRUE(Logged().empty());
  // The top node names no key: the module refuses it and writes nothing.
  Select(kTop);
  // The "answer ok" is for the box that tells of the refusal.
  const std::string file = folder_ / "top.zolxreg";
  WithFile("REGEXPORT", "\"" + file + "\"\nanswer ok");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(zoltest::LastOf(Logged()).find("the top node names no key"), std::string::npos);
}

TEST_F(RegistryFilesTest, AFilerefOrModuleThatFailsIsShownAndTheModuleIsNotCalled) {
  const std::string file = folder_ / "app.zolxreg";
  // The service to fail is a template argument, so each case wraps its call in a function. A
  // lambda without captures converts to the plain pointer.
  struct Case {
    void (*fail)(sim::Sim&);
    const char* word;
  } cases[] = {
      {[](sim::Sim& s) { s.FailService<host::svc::HostAssignFileref>(1); }, "REGIMPORT"},
      {[](sim::Sim& s) { s.FailService<host::svc::HostAssignFileref>(1); }, "REGEXPORT"},
      {[](sim::Sim& s) { s.FailService<host::svc::HostLoadModule>(1); }, "REGCOMPARE"},
      {[](sim::Sim& s) { s.FailService<host::svc::HostLoadModule>(1); }, "REGUNINSTALL"},
  };
  for (const Case& c : cases) {
    const size_t boxes = Boxes();
    c.fail(host());
    WithFile(c.word, "\"" + file + "\"\nanswer ok");
    // One more box than before: the failure is told once. No case may write the file, so it is
    // missing throughout.
    EXPECT_EQ(Boxes(), boxes + 1) << c.word;
    EXPECT_TRUE(Logged().empty()) << c.word;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.word;
  }
  // What a command had assigned before it failed must be given back as well.
  EXPECT_EQ(host().area<sim::Files>().LiveFilerefs(), 0u);
}

TEST_F(RegistryFilesTest, ASystemSectionIsRefusedWholeWhileTheSystemSwitchIsOff) {
  const std::string file =
      folder_.File("mixed.zolxreg", "ZOLXREG 1\n[HKEY_USER_ROOT\\New]\n\"v\"=signed:1\n[HKEY_SYSTEM_ROOT\\Sys]\n");
  const std::string before = Export();
  WithFile("REGIMPORT", "\"" + file + "\"\nanswer ok");
  EXPECT_EQ(Export(), before);
  EXPECT_NE(zoltest::LastOf(Logged()).find("refused at line 4"), std::string::npos) << zoltest::LastOf(Logged());
  // The user who asked for the import is told, not only the log.
  const std::vector<std::string> boxes = Transcript("box");
  // The text of the box is on the line before the last; the last line holds the answer.
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_NE(boxes[boxes.size() - 2].find("refused at line 4"), std::string::npos) << boxes[boxes.size() - 2];
  // With the switch on (and the system registry writable) it goes in, each item logged.
  view_.systemWritable = 1;
  view_.fullStatus = 1;
  // Two switches are needed: the view's, which the editor goes by, and the registry's own. The
  // registry's is turned off again after the import.
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
  WithFile("REGIMPORT", "\"" + file + "\"");
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, false);
  EXPECT_NE(Key("HKEY_SYSTEM_ROOT\\Sys"), "");
  const std::vector<std::string> logged = Logged();
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[logged.size() - 2], "ZOLXAA: [HKEY_SYSTEM_ROOT\\Sys]");
}

TEST_F(RegistryFilesTest, AnUnknownRootIsImportedAsAKeyOfThatNameWithAWarningNamingTheLine) {
  const std::string file = folder_.File("probe.zolxreg", "ZOLXREG 1\n\n[HKEY_NOWHERE\\PROBE]\n\"v\"=signed:1\n");
  WithFile("REGIMPORT", "\"" + file + "\"");
  EXPECT_NE(Key("HKEY_USER_ROOT\\HKEY_NOWHERE\\PROBE"), "");
  const std::vector<std::string> logged = Logged();
  ASSERT_GE(logged.size(), 2u);
  EXPECT_NE(logged[logged.size() - 2].find("line 3: \"HKEY_NOWHERE\" is no root"), std::string::npos)
      << logged[logged.size() - 2];
}

}  // namespace
