// The style decision of the property entries and the DMPROPSHEET commands they queue.
#include <cstring>
#include <string>
#include <vector>

#include "host/registry.h"
#include "module/host_calls.h"
#include "module/modal_frame.h"
#include "module/prop_sheet_style.h"
#include "properties/prop_sheet_commands.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/registry/registry.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"

namespace {

using zoltest::CallRoutine;
using zoltest::Counted;

using zoltest::kPropertySheetKey;

class PropSheetStyleTest : public zoltest::HostTest {
 protected:
  void SetStyleValue(const std::string& style) { zoltest::SetRegistryText(kPropertySheetKey, "Style", style); }
  void RemoveKey() { host().area<sim::Registry>().Clear(); }
  std::string Style(Status* status = nullptr) {
    char style[8];
    const Status s = zolzu2::GetPropSheetStyle(style);
    if (status) *status = s;
    return std::string(style, 8);
  }
};

TEST_F(PropSheetStyleTest, StyleFromTheRegistry) {
  RemoveKey();
  Status s = -1;
  EXPECT_EQ(Style(&s), "V8      ");  // no key: the default, and the open's status
  EXPECT_NE(s, 0);
  uint32_t key = 0;
  double disposition = 0;
  HostRegistryCreateKey(zolzu2::Session(), RegistryRootMerged, kPropertySheetKey, sizeof kPropertySheetKey - 1, &key,
                        &disposition, 0);
  HostRegistryCloseKey(zolzu2::Session(), key);
  EXPECT_EQ(Style(&s), "        ");  // a key without the value
  EXPECT_NE(s, 0);
  SetStyleValue("v9");
  EXPECT_EQ(Style(&s), "v9      ");
  EXPECT_EQ(s, 0);
  SetStyleValue("TOOLONGSTYLE");  // never cut into the field
  EXPECT_EQ(Style(&s), "        ");
  EXPECT_NE(s, 0);
}

TEST_F(PropSheetStyleTest, ClassicStylesBuildNoCommand) {
  const CountedName catalog = Counted("ARCHIVE", ' '), entry = Counted("E", ' ');
  for (const char* style : {"", "V8", "v9", "V99"}) {
    SCOPED_TRACE(style);
    if (*style) SetStyleValue(style); else RemoveKey();
    // The classic dialogs: the library's checks its libref first, the fileref's opens,
    // the catalog entry's page finds no such catalog.
    Steps("answer ok\n\"Myfile Properties\": command \";END;\"\nanswer ok");
    EXPECT_EQ(CallRoutine<routine::PropSheetLibrary>(nullptr, "NOSUCH  "), StatusFailed);
    EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "MYFILE  "), 0);
    EXPECT_EQ(CallRoutine<routine::PropSheetCatalogEntry>(nullptr, "WORK    ", &catalog, &entry, "FORMAT  "),
              StatusFailed);
  }
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(PropSheetStyleTest, StyleV9QueuesTheCommandsAndRunsNothing) {
  SetStyleValue("V9");
  const CountedName catalog = Counted("ARCHIVE", ' '), entry = Counted("MYENTRY", ' ');
  EXPECT_EQ(CallRoutine<routine::PropSheetLibrary>(nullptr, "WORK    "), 0);
  EXPECT_EQ(CallRoutine<routine::PropSheetLibrary>(nullptr, "work    "), 0);
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "myfile  "), 0);
  EXPECT_EQ(CallRoutine<routine::PropSheetCatalogEntry>(nullptr, "Work    ", &catalog, &entry, "Format  "), 0);
  const CountedName none = Counted("", ' ');
  EXPECT_EQ(CallRoutine<routine::PropSheetCatalogEntry>(nullptr, "WORK    ", &none, &none, "FORMAT  "), 0);
  EXPECT_TRUE(Transcript("command").empty());
  // A field's padding stays out: a dotted name is one word on the host's command line.
  EXPECT_EQ(TakeQueuedCommands(), (std::vector<std::string>{
                                      "DMPROPSHEET WORK TYPE=LIBRARY",
                                      "DMPROPSHEET work TYPE=LIBRARY",
                                      "DMPROPSHEET 'myfile' TYPE=FILEREF",
                                      "DMPROPSHEET Work.ARCHIVE.MYENTRY.Format",
                                      "DMPROPSHEET WORK...FORMAT",
                                  }));
  // The names of the fileref sheet of this module are not queued: the sheet opens.
  Steps("command \";CANCEL;\"\ncommand \";CANCEL;\"");
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "#LN00001"), 0);
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "$TEMP   "), 0);
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(PropSheetStyleTest, NamesReachNoFurtherThanTheirPlace) {
  SetStyleValue("V9");
  // A catalog name of length 7 in its 32-byte field prints its 7 characters only.
  CountedName catalog = Counted("ARCHIVEXYZ", ' '), entry = Counted("E", ' ');
  catalog.length = 7;
  EXPECT_EQ(CallRoutine<routine::PropSheetCatalogEntry>(nullptr, "WORK    ", &catalog, &entry, "FORMAT  "), 0);
  // A quote in a fileref name stays inside its one token.
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "A';X=1  "), 0);
  const std::vector<std::string> queued = TakeQueuedCommands();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], "DMPROPSHEET WORK.ARCHIVE.E.FORMAT");
  const std::vector<sim::Token> tokens = sim::Tokenize(queued[1]);
  ASSERT_GE(tokens.size(), 2u);
  EXPECT_EQ(tokens[1].kind, sim::TokenString);
  EXPECT_EQ(tokens[1].text, "A';X=1");

  // Names printed as they stand must be plain: each is refused with a message.
  const CountedName semicolon = Counted("A;X", ' '), fine = Counted("A", ' ');
  struct Refused {
    const char* libref;
    const CountedName* catalog;
    const CountedName* entry;
    const char* type;
  } const cases[] = {{"WO;K    ", &fine, &fine, "FORMAT  "},
                     {"WORK    ", &semicolon, &fine, "FORMAT  "},
                     {"WORK    ", &fine, &semicolon, "FORMAT  "},
                     {"WORK    ", &fine, &fine, "F\"RMAT  "},
                     {"WO RK   ", &fine, &fine, "FORMAT  "}};
  for (const Refused& c : cases) {
    Steps("answer OK");
    EXPECT_EQ(CallRoutine<routine::PropSheetCatalogEntry>(nullptr, c.libref, c.catalog, c.entry, c.type), StatusFailed);
  }
  Steps("answer OK");
  EXPECT_EQ(CallRoutine<routine::PropSheetLibrary>(nullptr, "A;END;  "), StatusFailed);
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(PropSheetStyleTest, MemberCommandQuotesTheMember) {
  char out[zolzu2::PropSheetCommandMax + 1];
  const CountedName member = Counted("My \"big\" table", ' ');
  const int32_t n = zolzu2::MemberSheetCommand("work    ", member.text, member.length, "DATA    ", out, sizeof out);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(out, n), ";DMPROPSHEET work.\"My \"\"big\"\" table\".DATA;");
  EXPECT_EQ(zolzu2::MemberSheetCommand("wo'k    ", member.text, member.length, "DATA    ", out, sizeof out), zolzu2::SheetNameRefused);
  // Never cut: a buffer too small refuses the whole command.
  EXPECT_EQ(zolzu2::MemberSheetCommand("work    ", member.text, member.length, "DATA    ", out, 20), zolzu2::SheetCommandTooLong);
}

TEST_F(PropSheetStyleTest, ButtonsSubmitOnlyWhenPressed) {
  for (uint32_t kind : {0u, 2u}) {
    ControlEvent event{};
    event.kind = kind;
    EXPECT_EQ(zolzu2::EndButton(nullptr, &event, nullptr, 0), 0);
    EXPECT_EQ(zolzu2::CancelButton(nullptr, &event, nullptr, 0), 0);
  }
  EXPECT_TRUE(TakeQueuedCommands().empty());
  EXPECT_TRUE(Transcript("command").empty());
}

}  // namespace
