// Catalog entries copied, deleted and renamed over catalogs in a temporary folder: a copy
// never lands on its source and replaces only what the user allowed, without losing the
// old target when it fails; graphics entries go through the graphics module under 8-byte
// names; a rename with a description tells the folder manager and the event bus.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/entries.h"
#include "module/host_calls.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/catalog_files.h"
#include "tests/explorer_ops/ops_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace fs = std::filesystem;
using zoltest::CallRoutine;
using zoltest::Count;
using zoltest::Name;

DescriptionRecord Description(const std::string& text) {
  DescriptionRecord d{};
  d.length = static_cast<int16_t>(text.size());
  std::memcpy(d.text, text.data(), text.size());
  return d;
}

class EntryOpsTest : public zoltest::PlainLibraryTest {
 protected:
  void SetUp() override {
    PlainLibraryTest::SetUp();
    libs().Attach("ALIAS", folder_ / "plain");
    ASSERT_EQ(HostEventSubscribe(&owner_, zolzu2::Session(), &listener_, nullptr), 0);
    InterestRecord wants{{4, 0, 0}};
    InterestRecord* interests[] = {&wants};
    HostEventInterests(listener_, interests, 1);
  }
  void TearDown() override {
    HostEventUnsubscribe(listener_);
    FrameTest::TearDown();
  }
  sim::GraphicsModule& graphics() { return host().area<sim::GraphicsModule>(); }

  sim::CatalogStore& Store(const std::string& catalog) {
    sim::Library& plain = *libs().Find("PLAIN");
    sim::Member* member = libs().FindMember(plain, "CATALOG", catalog);
    if (!member) {
      EXPECT_EQ(libs().CreateCatalog(plain, catalog, &member), 0);
    }
    return *libs().Catalog(*member);
  }
  void Entry(const std::string& catalog, const std::string& name, const std::string& type, const std::string& line,
             const std::string& description = "") {
    sim::EntryLines lines;
    lines.push_back(line);
    ASSERT_EQ(Store(catalog).Write(name, type, lines, std::nullopt), 0);
    ASSERT_EQ(Store(catalog).SetDescription(name, type, description), 0);
  }
  // The catalog's entries as its database file holds them: "NAME.TYPE line (description)".
  std::vector<std::string> OnDisk(const std::string& catalog) {
    const nlohmann::json all = zoltest::CatalogJson(fs::path(folder_ / "plain") / sim::CatalogStoreFileName(catalog));
    std::vector<std::string> out;
    if (all.is_null()) return out;
    for (const auto& e : all["entries"]) {
      std::string line = e["lines"].empty() ? "" : e["lines"][0].get<std::string>();
      out.push_back(e["name"].get<std::string>() + "." + e["type"].get<std::string>() + " " + line + " (" +
                    e["description"].get<std::string>() + ")");
    }
    return out;
  }
  // The entry-renamed posts since the last call, each its LibraryItemRef.
  std::vector<LibraryItemRef> Posts() {
    std::vector<LibraryItemRef> out;
    BusEvent event{};
    const InterestRecord* header = nullptr;
    int64_t data = 0, length = 0;
    while (HostEventNext(listener_, &event, &header, &data, &length) == 0) {
      EXPECT_EQ(length, 84);
      EXPECT_EQ(header->word[1], 4u);
      EXPECT_EQ(header->word[2], 1u);
      LibraryItemRef ref{};
      std::memcpy(&ref, reinterpret_cast<const void*>(data), sizeof ref);
      out.push_back(ref);
    }
    return out;
  }

  Status Copy(const char* libref, const std::string& catalog, const std::string& entry, const char* type,
              const char* targetLibref, const std::string& targetCatalog, const std::string& targetEntry,
              int32_t* state = nullptr, HostFrame* window = nullptr, const char* targetType = nullptr) {
    const CountedName c = Name(catalog), e = Name(entry), tc = Name(targetCatalog), te = Name(targetEntry);
    return CallRoutine<routine::CopyCatalogEntries>(window, libref, &c, &e, type, targetLibref, &tc, &te,
                                                    targetType ? targetType : type, state);
  }
  Status Delete(const std::string& catalog, const std::string& entry, const char* type, int32_t* state,
                HostFrame* window) {
    const CountedName c = Name(catalog), e = Name(entry);
    return CallRoutine<routine::DeleteCatalogEntry>(window, "PLAIN   ", &c, &e, type, state);
  }

  HostOwner owner_{};
  HostListener* listener_ = nullptr;
};

struct EntrySameCase {
  const char* what;
  const char* targetLibref;
  const char* targetCatalog;
  const char* source;
  const char* target;
  const char* type;
  Status expected;
  const char* targetType = nullptr;  // the type's own when null
};

// An entry reached by another libref on its folder, or by its catalog's name in another
// case or with trailing blanks, is the same entry; graphics entries are one when their
// first 8 bytes are.  A copy keeps its source's type, so that the same name given another
// type in the same catalog is the entry itself too.
TEST_F(EntryOpsTest, AnEntryIsNeverCopiedOntoItself) {
  Entry("CAT", "PROG", "SOURCE", "source line");
  Entry("CAT", "LONGNAME", "GRSEG", "picture");
  const EntrySameCase cases[] = {
      {"libref in another case", "plain   ", "Cat", "PROG", "prog", "SOURCE  ", StatusFailed},
      {"second libref, catalog with trailing blanks", "ALIAS   ", "CAT  ", "PROG", "PROG", "SOURCE  ", StatusFailed},
      {"graphics names equal in 8 bytes", "PLAIN   ", "CAT", "LONGNAME1", "longname2", "GRSEG   ", StatusFailed},
      {"another name", "PLAIN   ", "CAT", "PROG", "PROG2", "SOURCE  ", 0},
      {"another graphics name", "PLAIN   ", "CAT", "LONGNAME1", "CHART", "GRSEG   ", 0},
      {"the same name given another type", "PLAIN   ", "CAT", "PROG", "PROG", "SOURCE  ", StatusFailed, "FORMAT  "},
  };
  for (const EntrySameCase& c : cases) {
    SCOPED_TRACE(c.what);
    host().ClearTranscript();
    if (c.expected) Steps("answer ok");
    EXPECT_EQ(Copy("PLAIN   ", "CAT", c.source, c.type, c.targetLibref, c.targetCatalog, c.target, nullptr, frame(),
                   c.targetType),
              c.expected);
    EXPECT_EQ(Count(Transcript("box"), "cannot be copied onto itself"), c.expected ? 1u : 0u);
  }
  EXPECT_EQ(OnDisk("CAT"), (std::vector<std::string>{"PROG.SOURCE source line ()", "LONGNAME.GRSEG picture ()",
                                                     "PROG2.SOURCE source line ()", "CHART.GRSEG picture ()"}));
  // Within one catalog the graphics module got the update handle in both places.
  ASSERT_EQ(graphics().copies.size(), 1u);
  EXPECT_EQ(graphics().copies[0].first, graphics().copies[0].second);
}

TEST_F(EntryOpsTest, GraphicsEntriesAreHandledUnderTheirFirst8Bytes) {
  Entry("CAT", "CHARTLON", "GRSEG", "picture");
  EXPECT_EQ(Copy("PLAIN   ", "CAT", "chartlong1", "GRSEG   ", "PLAIN   ", "OTHER", "OTHERLONGNAME"), 0);
  EXPECT_EQ(OnDisk("OTHER"), (std::vector<std::string>{"OTHERLON.GRSEG picture ()"}));
  ASSERT_EQ(graphics().copies.size(), 1u);
  EXPECT_NE(graphics().copies[0].first, graphics().copies[0].second);
  EXPECT_EQ(Delete("CAT", "CHARTLONGXYZ", "GRSEG   ", nullptr, nullptr), 0);
  EXPECT_TRUE(OnDisk("CAT").empty());
}

struct EntryReplaceCase {
  const char* what;
  bool hasState;
  int32_t state;
  const char* answer;  // null: no question
  Status expected;
  int32_t stateAfter;
  const char* target;  // the target afterwards
  bool window = true;   // a window to ask over; without one the question stands alone
};

TEST_F(EntryOpsTest, TheReplaceQuestionDrivesTheRunState) {
  const EntryReplaceCase cases[] = {
      {"no state, OK", false, 0, "ok", 0, 0, "OLD.SOURCE new (new text)"},
      {"no state, Cancel", false, 0, "cancel", StatusFailed, 0, "OLD.SOURCE old (old text)"},
      {"ask, Yes to all", true, 1, "yes-to-all", 0, 0, "OLD.SOURCE new (new text)"},
      {"ask, No", true, 1, "no", StatusFailed, 1, "OLD.SOURCE old (old text)"},
      {"ask, Cancel", true, 1, "cancel", StatusFailed, -1, "OLD.SOURCE old (old text)"},
      {"do not ask again", true, 0, nullptr, 0, 0, "OLD.SOURCE new (new text)"},
      {"no window, OK", false, 0, "ok", 0, 0, "OLD.SOURCE new (new text)", false},
      {"no window, ask, No", true, 1, "no", StatusFailed, 1, "OLD.SOURCE old (old text)", false},
  };
  Entry("SRC", "NEW", "SOURCE", "new", "new text");
  for (const EntryReplaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Store("DST").Remove("OLD", "SOURCE");
    Entry("DST", "OLD", "SOURCE", "old", "old text");
    host().ClearTranscript();
    if (c.answer) Steps(std::string("answer ") + c.answer);
    int32_t state = c.state;
    EXPECT_EQ(Copy("PLAIN   ", "SRC", "new", "SOURCE  ", "PLAIN   ", "DST", "old", c.hasState ? &state : nullptr,
                   c.window ? frame() : nullptr),
              c.expected);
    EXPECT_EQ(state, c.stateAfter);
    EXPECT_EQ(OnDisk("DST"), std::vector<std::string>{c.target});
    EXPECT_EQ(Count(Transcript("box"), c.hasState ? "Yes/Yes to all/No/Cancel" : "OK/Cancel"), c.answer ? 1u : 0u);
    EXPECT_EQ(Count(Transcript("box"), "The entry Plain.Dst.Old of type Source exists already.  Do you want to replace it?"),
              c.answer ? 1u : 0u);
  }
}

// The old target stays whole when the copy that would replace it fails, and no temporary
// entry is left behind.
TEST_F(EntryOpsTest, AFailedCopyKeepsTheTargetTheUserAgreedToReplace) {
  Entry("SRC", "NEW", "SOURCE", "new", "new text");
  Entry("DST", "OLD", "SOURCE", "old", "old text");
  Entry("SRC", "PIC", "GRSEG", "new picture");
  Entry("DST", "PIC", "GRSEG", "old picture");
  host().FailService<sim::svc::HostCatalogEntryCopy>(1, StatusMemberWriteFailed);
  graphics().FailCall(1, 1);
  Steps("answer ok\nanswer ok\nanswer ok\nanswer ok");
  EXPECT_EQ(Copy("PLAIN   ", "SRC", "NEW", "SOURCE  ", "PLAIN   ", "DST", "OLD", nullptr, frame()),
            StatusMemberWriteFailed);
  EXPECT_EQ(Copy("PLAIN   ", "SRC", "PIC", "GRSEG   ", "PLAIN   ", "DST", "PIC", nullptr, frame()),
            StatusMemberWriteFailed);
  const std::vector<std::string> kept{"OLD.SOURCE old (old text)", "PIC.GRSEG old picture ()"};
  EXPECT_EQ(OnDisk("DST"), kept);

  // A failing removal of the old target takes the copy away again.
  host().FailService<sim::svc::HostCatalogEntryDelete>(1, StatusMemberWriteFailed);
  Steps("answer ok\nanswer ok");
  EXPECT_EQ(Copy("PLAIN   ", "SRC", "NEW", "SOURCE  ", "PLAIN   ", "DST", "OLD", nullptr, frame()), StatusFailed);
  EXPECT_EQ(OnDisk("DST"), kept);
}

// Answer 8 on the first existing target replaces the later ones with no question.
TEST_F(EntryOpsTest, YesToAllReplacesTheRestOfTheRun) {
  for (const char* name : {"A", "B", "C"}) {
    Entry("SRC", name, "SOURCE", "new");
    Entry("DST", name, "SOURCE", "old");
  }
  Steps("answer yes-to-all");
  int32_t state = 1;
  for (const char* name : {"A", "B", "C"})
    EXPECT_EQ(Copy("PLAIN   ", "SRC", name, "SOURCE  ", "PLAIN   ", "DST", name, &state, frame()), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(OnDisk("DST"),
            (std::vector<std::string>{"A.SOURCE new ()", "B.SOURCE new ()", "C.SOURCE new ()"}));
  EXPECT_EQ(Count(Transcript("box"), "exists already"), 1u);
}

// An open that answers 0 without a handle is a failure, not a copy.
TEST_F(EntryOpsTest, AnOpenWithoutAHandleFails) {
  Entry("SRC", "NEW", "SOURCE", "new");
  for (int which : {0, 1}) {
    SCOPED_TRACE(which);
    if (which == 0) host().FailService<sim::svc::HostCatalogOpen>(2, 0);
    if (which == 1) host().FailService<sim::svc::HostCatalogEntryOpen>(1, 0);
    Steps("answer ok");
    EXPECT_EQ(Copy("PLAIN   ", "SRC", "NEW", "SOURCE  ", "PLAIN   ", "DST", "NEW"), StatusFailed);
    EXPECT_TRUE(OnDisk("DST").empty());
  }
}

struct RenameCase {
  const char* what;
  const char* type;
  const char* from;
  const char* to;
  int hostRenames;
  int graphicsRenames;
  const char* after;
};

TEST_F(EntryOpsTest, ARenameTouchesTheEntryOnlyWhenItsNameChanges) {
  const RenameCase cases[] = {
      {"graphics, case only", "GRSEG   ", "CHART", "chart", 0, 0, "CHART.GRSEG x ()"},
      {"graphics, past 8 bytes", "GRSEG   ", "CHART", "newchart1", 0, 1, "NEWCHART.GRSEG x ()"},
      {"source, case only", "SOURCE  ", "PROG", "prog", 1, 0, "PROG.SOURCE x ()"},
      {"source", "SOURCE  ", "PROG", "Other", 1, 0, "OTHER.SOURCE x ()"},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : OnDisk("CAT")) Store("CAT").Remove(e.substr(0, e.find('.')), e.substr(e.find('.') + 1, 5));
    Entry("CAT", c.from, sim::Trimmed(c.type, 8), "x");
    host().ClearTranscript();
    const int64_t renames = host().CallCount<sim::svc::HostCatalogEntryRename>();
    const CountedName catalog = Name("CAT"), from = Name(c.from);
    CountedName to = Name(c.to);
    EXPECT_EQ(CallRoutine<routine::RenameCatalogEntry>(frame(), "PLAIN   ", &catalog, &from, c.type, &to, nullptr), 0);
    EXPECT_EQ(host().CallCount<sim::svc::HostCatalogEntryRename>() - renames, c.hostRenames);
    EXPECT_EQ(Count(Transcript("sibling"), "ZOLXGGXL renamed"), static_cast<size_t>(c.graphicsRenames));
    EXPECT_EQ(OnDisk("CAT"), std::vector<std::string>{c.after});
  }
  // A new name of 40 bytes is cut to 32, and the caller's record says so.
  const CountedName catalog = Name("CAT"), from = Name("OTHER");
  CountedName forty = Name(std::string(32, 'N'));
  forty.length = 40;
  EXPECT_EQ(CallRoutine<routine::RenameCatalogEntry>(nullptr, "PLAIN   ", &catalog, &from, "SOURCE  ", &forty, nullptr),
            0);
  EXPECT_EQ(forty.length, 32);
  EXPECT_EQ(OnDisk("CAT"), std::vector<std::string>{std::string(32, 'N') + ".SOURCE x ()"});
  EXPECT_TRUE(Posts().empty());
}

TEST_F(EntryOpsTest, ADescribedClassRenameTellsTheFolderManagerAndTheBus) {
  Entry("CAT", "SHAPE", "CLASS", "class body", "old");
  const CountedName catalog = Name("CAT"), from = Name("SHAPE");
  CountedName to = Name("Figure");
  const DescriptionRecord about = Description("All figures");
  EXPECT_EQ(CallRoutine<routine::RenameCatalogEntry>(nullptr, "PLAIN   ", &catalog, &from, "CLASS   ", &to, &about), 0);
  EXPECT_EQ(OnDisk("CAT"), std::vector<std::string>{"FIGURE.CLASS class body (All figures)"});
  EXPECT_EQ(Count(Transcript("sibling"), "ZOLFM class entry PLAIN.CAT.Figure.CLASS changed \"All figures\""), 1u);
  const std::vector<LibraryItemRef> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(std::string(posts[0].libref, 8), "PLAIN   ");
  EXPECT_EQ(std::string(posts[0].name, static_cast<size_t>(posts[0].nameLength)), "CAT");
  EXPECT_EQ(std::string(posts[0].entryName, static_cast<size_t>(posts[0].entryLength)), "Figure");
  EXPECT_EQ(std::string(posts[0].type, 8), "CLASS   ");

  // A failing folder manager is what the caller hears; the rename, description and post stand.
  host().area<sim::FolderManager>().classChangedAnswer = StatusFailed;
  const CountedName figure = Name("FIGURE");
  CountedName shape = Name("SHAPE");
  const DescriptionRecord again = Description("Shapes");
  EXPECT_EQ(CallRoutine<routine::RenameCatalogEntry>(nullptr, "PLAIN   ", &catalog, &figure, "CLASS   ", &shape, &again),
            StatusFailed);
  EXPECT_EQ(OnDisk("CAT"), std::vector<std::string>{"SHAPE.CLASS class body (Shapes)"});
  EXPECT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Count(Transcript("sibling"), "ZOLFM class entry"), 2u);
}

TEST_F(EntryOpsTest, AFailedGraphicsDeleteInARunAsksWhetherToGoOn) {
  Entry("CAT", "PIC1", "GRSEG", "p");
  Entry("CAT", "PIC2", "GRSEG", "p");
  graphics().FailCall(2, 1);
  Steps("answer yes");
  int32_t state = 1;
  EXPECT_EQ(Delete("CAT", "PIC1", "GRSEG   ", &state, frame()), StatusMemberWriteFailed);
  EXPECT_EQ(state, 0);
  // Later failures of the run are only shown.
  graphics().FailCall(2, 1);
  Steps("answer ok");
  EXPECT_EQ(Delete("CAT", "PIC2", "GRSEG   ", &state, frame()), StatusMemberWriteFailed);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(Count(Transcript("box"), "go on with the others"), 1u);

  graphics().FailCall(2, 1);
  Steps("answer no");
  state = 1;
  EXPECT_EQ(Delete("CAT", "PIC1", "GRSEG   ", &state, frame()), StatusMemberWriteFailed);
  EXPECT_EQ(state, -1);
  EXPECT_EQ(OnDisk("CAT"), (std::vector<std::string>{"PIC1.GRSEG p ()", "PIC2.GRSEG p ()"}));

  // A host delete that fails is only shown, and without a window not even that.
  host().ClearTranscript();
  state = 1;
  EXPECT_TRUE(StatusIs(Delete("CAT", "MISSING", "SOURCE  ", &state, nullptr), StatusEntryNotFound));
  EXPECT_TRUE(StatusIs(Delete("CAT", "MISSING", "SOURCE  ", nullptr, nullptr), StatusEntryNotFound));
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(Transcript("box").empty());
  EXPECT_EQ(Delete("CAT", "pic1", "GRSEG   ", nullptr, nullptr), 0);
  EXPECT_EQ(OnDisk("CAT"), std::vector<std::string>{"PIC2.GRSEG p ()"});

  // With a window, a failing host delete in a run is shown, never asked about; a catalog
  // that does not open is asked about.
  Steps("answer ok");
  EXPECT_TRUE(StatusIs(Delete("CAT", "MISSING", "SOURCE  ", &state, frame()), StatusEntryNotFound));
  EXPECT_EQ(state, 1);
  EXPECT_EQ(Transcript("box").size(), 2u);  // shown and answered
  host().FailService<sim::svc::HostCatalogOpen>(1, StatusMemberWriteFailed);
  Steps("answer yes");
  EXPECT_EQ(Delete("CAT", "PIC2", "SOURCE  ", &state, frame()), StatusMemberWriteFailed);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(Count(Transcript("box"), "go on with the others"), 1u);
}

// The description is written after the rename: when it cannot be, that is shown and
// answered, the rename stands, and neither the folder manager nor the bus hears of it.
TEST_F(EntryOpsTest, ADescriptionThatCannotBeWrittenAfterARenameIsShown) {
  Entry("CAT", "SHAPE", "CLASS", "class body", "old");
  host().FailService<sim::svc::HostCatalogEntrySetAttr>(1, StatusMemberWriteFailed);
  Steps("answer ok");
  const CountedName catalog = Name("CAT"), from = Name("SHAPE");
  CountedName to = Name("FIGURE");
  const DescriptionRecord about = Description("All figures");
  EXPECT_EQ(CallRoutine<routine::RenameCatalogEntry>(frame(), "PLAIN   ", &catalog, &from, "CLASS   ", &to, &about),
            StatusMemberWriteFailed);
  EXPECT_EQ(OnDisk("CAT"), std::vector<std::string>{"FIGURE.CLASS class body (old)"});
  EXPECT_EQ(Transcript("box").size(), 2u);
  EXPECT_EQ(Count(Transcript("sibling"), "ZOLFM class entry"), 0u);
  EXPECT_TRUE(Posts().empty());
}

}  // namespace
