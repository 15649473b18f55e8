/*
 * Drives the routines for library definitions, file type icons and print forwarding through
 * CallRoutine, against a simulated host. The definition tests store with Write and then read the
 * registry back, since a status alone does not show which key was reached. Injected service
 * failures and call counts show how far a routine got before it stopped. The file type cases watch
 * the caller's buffer as well as the answer, and the forwarding cases look at the calls the
 * simulated print module recorded.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "host/registry.h"
#include "simhost/files/files.h"
#include "simhost/siblings/siblings.h"
#include "tests/simhost/registry_support.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;
using zoltest::Len;
using zoltest::OpenedKey;
using zoltest::ReadValue;

class LibraryDefinitionTest : public zoltest::HostTest {
 protected:
  Status Write(const std::string& libref, const std::string& engine, int32_t flag, const std::string& path = "/data",
               const std::string& options = "RIGHTS=VIEWONLY") {
    return CallRoutine<routine::WriteLibraryDefinition>(libref.data(), Len(libref), engine.data(), Len(engine),
                                                        path.data(), Len(path), options.data(), Len(options),
                                                        flag);
  }
};

TEST_F(LibraryDefinitionTest, ValuesGoUnderTheKeyThatTheFlagChooses) {
  struct Case {
    const char* libref;
    const char* engine;
    int32_t flag;
    const char* key;
    const char* library;
    const char* storedEngine;
  };
  // Flag 0 stores under the first parent; 5 and -1 both store under STARTUP. The key name is
  // upper-cased, while the LIBRARY value keeps its case and is blank-padded to eight. An engine is
  // padded or cut to eight: ENGINE9LONG is stored as ENGINE9L, an empty one as eight blanks.
  const Case cases[] = {
      {"mylib", "V9", 0, "CORE\\LIBRARIES\\MYLIB", "mylib   ", "V9      "},
      {"Other", "ENGINE9LONG", 5, "CORE\\LIBRARIES\\STARTUP\\OTHER", "Other   ", "ENGINE9L"},
      {"eight_ch", "", -1, "CORE\\LIBRARIES\\STARTUP\\EIGHT_CH", "eight_ch", "        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.libref);
    ASSERT_EQ(Write(c.libref, c.engine, c.flag), 0);
    OpenedKey key(RegistryRootMerged, c.key);
    ASSERT_EQ(key.status(), 0);
    EXPECT_EQ(ReadValue(*key, "LIBRARY").data, c.library);
    EXPECT_EQ(ReadValue(*key, "ENGINE").data, c.storedEngine);
    EXPECT_EQ(ReadValue(*key, "PATH").data, "/data");
    EXPECT_EQ(ReadValue(*key, "OPTIONS").data, "RIGHTS=VIEWONLY");
    EXPECT_EQ(ReadValue(*key, "PATH").type, RegistryString);
  }
}

TEST_F(LibraryDefinitionTest, AFailedWriteStopsTheRestAndClosesTheKey) {
  // The second value set is the one that fails: LIBRARY, set first, stays in the registry, and
  // ENGINE and the values after it are missing.
  host().FailService<sim::svc::HostRegistrySetValue>(2, StatusRegistryReadOnly);
  EXPECT_EQ(Write("mylib", "V9", 0), StatusRegistryReadOnly);
  OpenedKey key(RegistryRootMerged, "CORE\\LIBRARIES\\MYLIB");
  ASSERT_EQ(key.status(), 0);
  EXPECT_EQ(ReadValue(*key, "LIBRARY").status, 0);
  for (const char* name : {"ENGINE", "PATH", "OPTIONS"}) EXPECT_EQ(ReadValue(*key, name).status, StatusValueNotFound);
  EXPECT_EQ(host().CallCount("HostRegistryCloseKey"), 1);  // teardown finds no key left open
}

// A host that answers success but hands back no key has kept nothing: the caller is told
// the definition was not stored.
TEST_F(LibraryDefinitionTest, NoKeyFromTheHostIsAFailure) {
  host().Bind<sim::svc::HostRegistryCreateKey>(
      [](SessionHandle, uint32_t, const char*, int32_t, uint32_t* key, double* disposition, int32_t) -> Status {
        *key = 0;
        *disposition = 1.0;
        return 0;
      });
  EXPECT_EQ(Write("mylib", "V9", 0), StatusFailed);
  EXPECT_EQ(host().CallCount("HostRegistrySetValue"), 0);
}

// A libref is the last name of the key: it reaches no other key and is never cut.
TEST_F(LibraryDefinitionTest, LibrefsThatWouldReachAnotherKeyAreRefusedBeforeTheRegistry) {
  // Refused in turn: a backslash, which separates key names; nine characters, one too many; an
  // empty name; and a null byte inside. The last needs the explicit length 3, or the string would
  // end at the null.
  for (const std::string& bad : {std::string("a\\b"), std::string("ninechars"), std::string(), std::string("a\0b", 3)})
    EXPECT_EQ(Write(bad, "V9", 0), StatusRegistryInvalid) << bad;
  EXPECT_EQ(host().CallCount("HostRegistryCreateKey"), 0);
}

struct DefinitionCase {
  const char* what;
  std::string name;
  int32_t flag;  // where the definition is written; -1: nowhere
  Status expected;
};

// A definition is found by the libref without its trailing blanks, under the first parent
// key and then the second; a name that is no libref touches no key.
TEST_F(LibraryDefinitionTest, DefinitionsAreDeletedWhereTheyAre) {
  const DefinitionCase cases[] = {
      {"padded five letters", "sales   ", 0, 0},
      {"only under the second parent", "Other", 1, 0},
      {"under neither", "nothere", -1, StatusKeyNotFound},
  };
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // For "sales   " the last nonblank is at 4, so the first five characters stay.
    const std::string trimmed = c.name.substr(0, c.name.find_last_not_of(' ') + 1);
    if (c.flag >= 0) {
      ASSERT_EQ(Write(trimmed, "V9", c.flag), 0);
    }
    // The existence check looks under the first parent only: Other, stored with flag 1, answers 0
    // here and is still deleted by the next call.
    EXPECT_EQ(CallRoutine<routine::LibraryDefinitionExists>(c.name.data(), Len(c.name)), c.flag == 0 ? 1 : 0);
    EXPECT_TRUE(StatusIs(CallRoutine<routine::DeleteLibraryDefinition>(c.name.data(), Len(c.name)), c.expected));
    EXPECT_EQ(CallRoutine<routine::LibraryDefinitionExists>(c.name.data(), Len(c.name)), 0);
    std::string upper = trimmed;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    OpenedKey alt(RegistryRootMerged, "CORE\\LIBRARIES\\STARTUP\\" + upper);
    // For Other this shows that the key really went; in the other two cases nothing was stored
    // there.
    EXPECT_NE(alt.status(), 0);
  }
  // The cases above have already made delete calls, so the refused names are measured against this
  // count and not against zero.
  const int64_t deletes = host().CallCount("HostRegistryDeleteKey");
  ASSERT_EQ(Write("keep", "V9", 0), 0);
  for (const std::string& bad : {std::string(), std::string("        "), std::string("ninechars"), std::string("a\\b")})
    EXPECT_EQ(CallRoutine<routine::DeleteLibraryDefinition>(bad.data(), Len(bad)), StatusRegistryInvalid) << bad;
  EXPECT_EQ(host().CallCount("HostRegistryDeleteKey"), deletes);
  EXPECT_EQ(CallRoutine<routine::LibraryDefinitionExists>("keep", 4), 1);
}

// When the first parent key is not there at all, the deletion ends at once: a definition
// under the second parent is not looked for.
TEST_F(LibraryDefinitionTest, AMissingFirstParentEndsTheDeletion) {
  ASSERT_EQ(Write("other", "V9", 1), 0);
  // Points the first parent's name, taken from the catalog, at a key that does not exist; the
  // definition stored above stays under STARTUP.
  host().messages().Set(zolzu2::msg::LibraryDefinitionKey.set, zolzu2::msg::LibraryDefinitionKey.number,
                        "CORE\\NOSUCHPARENT\\");
  // Status 0 does not mean that a key was deleted: the call count and the key that still opens
  // tell what happened.
  EXPECT_EQ(CallRoutine<routine::DeleteLibraryDefinition>("other", 5), 0);
  EXPECT_EQ(host().CallCount("HostRegistryDeleteKey"), 0);
  EXPECT_EQ(OpenedKey(RegistryRootMerged, "CORE\\LIBRARIES\\STARTUP\\OTHER").status(), 0);
}

class FileTypeTest : public zoltest::HostTest {};

TEST_F(FileTypeTest, TypeAndIconComeFromTheLastComponent) {
  sim::Files& files = host().area<sim::Files>();
  const int32_t unknown = files.TypeIcon(FileTypeUnknown);
  struct Case {
    std::string name;
    const char* type;  // null: left as the caller had it
    int32_t icon;
  };
  // The last dot of the last component counts, so the dot in /dir.d/README gives no type. Types
  // are upper-cased and padded or cut to eight. A trailing dot gives a blank type with its own
  // icon lookup, unlike README, which has no dot and gets the unknown icon. With no component, or
  // one that is too long, the buffer is not written.
  const Case cases[] = {
      {"report.final.txt", "TXT     ", files.TypeIcon("TXT     ")},
      {"/home/u/.profile", ".       ", files.TypeIcon(FileTypeDot)},
      {"README", "        ", unknown},
      {"/dir.d/README", "        ", unknown},
      {"archive.verylongext", "VERYLONG", NoIcon},
      {"name.", "        ", files.TypeIcon(FileTypeBlank)},
      {"data.Csv", "CSV     ", files.TypeIcon("CSV     ")},
      {"", nullptr, unknown},
      {"/", nullptr, unknown},
      {"/x/" + std::string(PathTextSize + 1, 'n') + ".txt", nullptr, unknown},
  };
  for (const Case& c : cases) {
    char type[8];
    // The filler tells an untouched buffer from one set to blanks; all eight bytes are compared,
    // as no terminator is expected.
    std::memset(type, '#', sizeof type);
    EXPECT_EQ(CallRoutine<routine::HostFileTypeIcon>(c.name.data(), Len(c.name), type), c.icon) << c.name;
    EXPECT_EQ(std::string(type, 8), c.type ? c.type : "########") << c.name;
  }
  char type[8];
  EXPECT_EQ(CallRoutine<routine::HostFileTypeIcon>(nullptr, 5, type), unknown);
}

class PrintForwardTest : public zoltest::HostTest {};

TEST_F(PrintForwardTest, WithoutThePrintModuleBothRoutinesFail) {
  int argument = 0;
  EXPECT_EQ(CallRoutine<routine::ForwardToPrintModule9>(&argument), StatusFailed);
  EXPECT_EQ(CallRoutine<routine::ForwardToPrintModule10>(&argument), StatusFailed);
}

TEST_F(PrintForwardTest, TheArgumentReachesTheRoutineOfItsSlot) {
  sim::InstallSiblings(host());
  auto& print = host().area<sim::PrintModule>();
  print.answer = 42;
  // Two variables give two addresses, so a mixed-up argument would show.
  int first = 0, second = 0;
  EXPECT_EQ(CallRoutine<routine::ForwardToPrintModule9>(&first), 42);
  EXPECT_EQ(CallRoutine<routine::ForwardToPrintModule10>(&second), 42);
  ASSERT_EQ(print.calls.size(), 2u);
  EXPECT_EQ(print.calls[0].routine, 9u);
  EXPECT_EQ(print.calls[0].argument, &first);
  EXPECT_EQ(print.calls[1].routine, 10u);
  EXPECT_EQ(print.calls[1].argument, &second);
}

}  // namespace
