// Member operations over libraries in a temporary folder: names resolved among case
// variants, copies that never land on their source and replace only what the user
// allowed, and deletes and renames that never touch the profile catalog.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "explorer_ops/member_ops.h"
#include "host/messages.h"
#include "module/member_requests.h"
#include "simhost/files/files.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "simhost/text/text_area.h"
#include "tests/explorer_ops/ops_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace fs = std::filesystem;
using zoltest::CallRoutine;
using zoltest::Count;
using zoltest::Name;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return in ? s.str() : std::string("<none>");
}

// Most tests work on two libraries side by side: PLAIN, which stores names in upper case, and
// CASED, which keeps them as typed and so can hold Sales, SALES and sales together.
class MemberOpsTest : public zoltest::PlainLibraryTest {
 protected:
  void SetUp() override {
    PlainLibraryTest::SetUp();
    folder_.Folder("cased");
    sim::LibraryTraits cased;
    cased.keepsCase = true;
    libs().Attach("CASED", folder_ / "cased", cased);
  }
  void TearDown() override {
    // Each directory listing a routine opened must be closed again. This runs after every test,
    // while the host is still there to be asked.
    EXPECT_EQ(host().area<sim::Files>().LiveListings(), 0u);
    FrameTest::TearDown();
  }
  // A DATA member made as the library keeps it: a file in its folder.
  void Member(const std::string& libref, const std::string& name, const std::string& content = "x") {
    sim::Library* lib = libs().Find(libref);
    ASSERT_TRUE(lib);
    // The file name follows the library's rule for case: NEW in PLAIN becomes new.zoldat, while
    // Sales in CASED becomes Sales.zoldat.
    const std::string file = sim::MemberFileName(name, "DATA", lib->traits.keepsCase);
    // The stream is a temporary, so the file is written and closed before the member is
    // registered. Opening it truncates, which lets a test call Member() again to put the old
    // content back.
    std::ofstream(lib->folder / file, std::ios::binary) << content;
    sim::Member m;
    m.name = lib->traits.keepsCase ? name : sim::Upper(name);
    m.type = "DATA";
    m.SetFileName(file);
    m.size = content.size();
    libs().PutMember(*lib, std::move(m));
  }
  fs::path FileOf(const std::string& folder, const std::string& file) { return fs::path(folder_ / folder) / file; }
  // The catalogs SRC, empty, and DST, which holds the entry KEEP; DST's member.
  sim::Member* CatalogPair() {
    sim::Library& plain = *libs().Find("PLAIN");
    sim::Member* made = nullptr;
    EXPECT_EQ(libs().CreateCatalog(plain, "SRC", &made), 0);
    // made is overwritten here, so the caller gets DST, the catalog that copies replace, and not
    // SRC.
    EXPECT_EQ(libs().CreateCatalog(plain, "DST", &made), 0);
    KeepEntry();
    return made;
  }
  // DST holds the entry KEEP again.
  void KeepEntry() {
    // The entry marks the old state of DST. SRC is empty, so after a copy DST has no entries if it
    // was replaced and still has KEEP if it was not.
    sim::EntryLines lines;
    lines.push_back("old line");
    sim::Member* dst = libs().FindMember(*libs().Find("PLAIN"), "CATALOG", "DST");
    ASSERT_NE(dst, nullptr);
    ASSERT_EQ(libs().Catalog(*dst)->Write("KEEP", "SOURCE", lines, std::nullopt), 0);
  }
};

struct ResolveCase {
  const char* what;
  const char* libref;
  std::vector<std::string> stored;
  const char* given;
  const char* type;
  const char* list;  // the list step, or null when no list is shown
  Status expected;
  // The name as the buffer holds it after the call. The routine writes the stored spelling over
  // the given one, and leaves the given one when nothing matched or nothing was chosen.
  const char* after;
};

TEST_F(MemberOpsTest, NamesResolveToTheStoredSpelling) {
  // Status 1 means that no member matched, which differs from StatusCancelled, where several
  // matched and the user chose none. With Sales, SALES and sales stored, "list 3" picks the third
  // and SaLeS becomes sales.
  const ResolveCase cases[] = {
      {"one match", "CASED   ", {"Sales"}, "SALES", "DATA    ", nullptr, 0, "Sales"},
      {"TABLE looked up as DATA", "CASED   ", {"Sales"}, "sales", "table   ", nullptr, 0, "Sales"},
      {"no match", "CASED   ", {"Other"}, "SALES", "DATA    ", nullptr, 1, "SALES"},
      {"a chosen variant", "CASED   ", {"Sales", "SALES", "sales"}, "SaLeS", "DATA    ", "list 3", 0, "sales"},
      {"none chosen", "CASED   ", {"Sales", "SALES", "sales"}, "SaLeS", "DATA    ", "list none", StatusCancelled,
       "SaLeS"},
      {"never looked up", "PLAIN   ", {"Other"}, "sAlEs", "DATA    ", nullptr, 0, "sAlEs"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : c.stored) Member(sim::Trimmed(c.libref, 8), name);
    host().ClearTranscript();
    // The host counts calls over the whole test, so the count before the call is needed to see
    // what this case adds.
    const int64_t lookups = host().CallCount("HostMemberMatches");
    if (c.list) Steps(c.list);
    // The buffer has no terminator; the length is passed beside it. Variants differ only in case,
    // so the stored spelling always fits in the same length.
    char name[32];
    std::memcpy(name, c.given, std::strlen(c.given));
    const int32_t length = static_cast<int32_t>(std::strlen(c.given));
    EXPECT_EQ(CallRoutine<routine::ResolveMemberName>(c.libref, name, length, c.type), c.expected);
    EXPECT_EQ(std::string(name, static_cast<size_t>(length)), c.after);
    EXPECT_EQ(Count(Transcript("message"), "614/535"), c.expected == StatusCancelled ? 1u : 0u);
    // PLAIN does not keep case, so there are no variants to choose from. The name comes back as
    // typed, sAlEs, although no such member is stored.
    if (std::string(c.libref) == "PLAIN   ") {
      EXPECT_EQ(host().CallCount("HostMemberMatches"), lookups);
    }
    // Members of one case must not reach the next. A Sales left over from the first case would
    // turn the "no match" case into a match.
    for (const auto& stored : c.stored) {
      sim::Library* lib = libs().Find(sim::Trimmed(c.libref, 8));
      libs().DropMember(*lib, *libs().FindMember(*lib, "DATA", lib->traits.keepsCase ? stored : sim::Upper(stored)));
    }
  }
}

// Only a line the user saw can be chosen: sixty variants show fifty, and the answer that
// means none touches no member.
TEST_F(MemberOpsTest, SixtyVariantsShowFiftyAndNoneDeletesNothing) {
  // Six letters have 64 patterns of upper and lower case, and each number up to 59 gives a
  // different one. Bit i raises letter i: 5 is binary 101 and gives AbCdef. ABCDEF itself would be
  // 63, so the name deleted below matches no stored spelling exactly.
  std::vector<std::string> names;
  for (int bits = 0; names.size() < 60; ++bits) {
    std::string n = "abcdef";
    for (int i = 0; i < 6; ++i)
      if (bits & (1 << i)) n[static_cast<size_t>(i)] = static_cast<char>(n[static_cast<size_t>(i)] - 32);
    names.push_back(n);
    Member("CASED", n);
  }
  Steps("list none");
  const CountedName given = Name("ABCDEF");
  int32_t state = 1;
  EXPECT_EQ(CallRoutine<routine::DeleteMember>(nullptr, "CASED   ", &given, "DATA    ", &state), StatusCancelled);
  const std::vector<std::string> shown = Transcript("chooser");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(Count({shown[0]}, "\"50. CASED   ."), 1u);
  EXPECT_EQ(Count({shown[0]}, "\"51. "), 0u);
  // Two checks back each other up: the host was never asked for an operation on a member, and each
  // of the sixty files is still in the folder.
  EXPECT_EQ(host().CallCount("HostTableMemberOperation"), 0);
  for (const auto& n : names) EXPECT_TRUE(fs::exists(FileOf("cased", n + ".zoldat"))) << n;
}

TEST_F(MemberOpsTest, DeleteAndRenameHitTheResolvedMember) {
  Member("CASED", "Sales", "kept apart");
  Member("CASED", "Other");
  const CountedName sales = Name("SALES");
  // The libref in lower case and the type TABLE are both accepted, and SALES finds the stored
  // Sales. Without a state the delete stands alone and is not part of a run.
  EXPECT_EQ(CallRoutine<routine::DeleteMember>(frame(), "cased   ", &sales, "TABLE   ", nullptr), 0);
  EXPECT_FALSE(fs::exists(FileOf("cased", "Sales.zoldat")));

  const CountedName other = Name("OTHER");
  CountedName renamed = Name("Renamed");
  EXPECT_EQ(CallRoutine<routine::RenameMember>(frame(), "CASED   ", &other, "DATA    ", &renamed), 0);
  EXPECT_TRUE(fs::exists(FileOf("cased", "Renamed.zoldat")));
  EXPECT_FALSE(fs::exists(FileOf("cased", "Other.zoldat")));
}

// A name that could reach outside the library's folder makes no file; a rename onto an
// existing member keeps both.
TEST_F(MemberOpsTest, NamesThatAreNoMemberNamesAreRefused) {
  Member("PLAIN", "A", "a");
  Member("PLAIN", "B", "b");
  const CountedName a = Name("A");
  for (const std::string bad : {"a/b", "..", "../x"}) {
    SCOPED_TRACE(bad);
    // The names are built anew for each call because the copy and the rename take them for writing
    // and may hand them back changed.
    CountedName target = Name(bad);
    // The rename reports the bad name by a status of its own, while for the copy any status but 0
    // counts as the refusal.
    EXPECT_EQ(CallRoutine<routine::RenameMember>(nullptr, "PLAIN   ", &a, "DATA    ", &target),
              StatusMemberNameInvalid);
    CountedName source = Name("A");
    target = Name(bad);
    Steps("answer ok");  // the host's refusal, shown without a window
    EXPECT_NE(CallRoutine<routine::CopyDataMembers>(nullptr, "PLAIN   ", &source, "PLAIN   ", &target, nullptr), 0);
  }
  // PLAIN stores names in upper case, so b means the member B that is there already.
  CountedName b = Name("b");
  EXPECT_TRUE(StatusIs(CallRoutine<routine::RenameMember>(nullptr, "PLAIN   ", &a, "DATA    ", &b), StatusMemberExists));
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder_.Path())) files.push_back(e.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared. The
  // recursive walk also returns the two folders, cased and plain.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.zoldat", "b.zoldat", "cased", "plain"}));
  EXPECT_EQ(Read(FileOf("plain", "b.zoldat")), "b");
}

TEST_F(MemberOpsTest, MemberOpDataOpensWithoutLookupWhenTheNameIsExact) {
  Member("CASED", "Sales");
  // Without the exact flag SALES costs one lookup and is corrected to Sales inside the request.
  // With it the name has to be the stored spelling already, and no lookup is made.
  for (bool exact : {false, true}) {
    SCOPED_TRACE(exact);
    const int64_t lookups = host().CallCount("HostMemberMatches");
    MemberOpenRequest request =
        zolzu2::MakeMemberOpenRequest("CASED   ", exact ? "Sales" : "SALES", 5, "DATA    ",
                                      exact ? TableOpenExactName | TableOpenRead : TableOpenRead);
    void* table = nullptr;
    EXPECT_EQ(CallRoutine<routine::MemberOpData>(&table, &request), 0);
    ASSERT_NE(table, nullptr);
    HostTableClose(table, 0);
    EXPECT_EQ(std::string(request.member.name, 5), "Sales");
    EXPECT_EQ(host().CallCount("HostMemberMatches") - lookups, exact ? 0 : 1);
  }
  MemberOpenRequest missing = zolzu2::MakeMemberOpenRequest("CASED   ", "NONE", 4, "DATA    ", TableOpenRead);
  // The pointer starts as something other than null, so finding null afterwards proves that the
  // routine clears it when it fails.
  void* table = reinterpret_cast<void*>(1);
  EXPECT_EQ(CallRoutine<routine::MemberOpData>(&table, &missing), zolzu2::StatusNameNotResolved);
  EXPECT_EQ(table, nullptr);
}

using MemberRequestTest = zoltest::HostTest;

TEST_F(MemberRequestTest, LongNamesTravelInTheLongNameFieldsAndTablesAsData) {
  // Forty characters do not fit the 32 of the name field. The request then points at the caller's
  // text, which must outlive it, and leaves the short field zeroed with length 0.
  const std::string forty(40, 'N');
  const MemberRequest r = zolzu2::MakeMemberRequest("work    ", forty.data(), 40, "table   ");
  EXPECT_EQ(r.flags, MemberLongName);
  EXPECT_EQ(r.longNameLength, 40);
  EXPECT_EQ(r.longName, forty.data());
  EXPECT_EQ(r.nameLength, 0);
  EXPECT_EQ(std::string(r.name, 32), std::string(32, '\0'));
  EXPECT_EQ(std::string(r.libref, 8), "WORK    ");
  EXPECT_EQ(std::string(r.type, 8), "DATA    ");
}

struct MemberSameCase {
  const char* what;
  const char* targetLibref;
  const char* target;
  // Besides the status checked, this decides how often the case runs: a refusal is tried with
  // routines 60 and 61, a success with 60 only, since a second copy to Y would find it there and
  // ask.
  Status expected;
};

// A.X onto A.X is refused, also through a second libref on A's folder; A.X to A.Y is
// copied.
TEST_F(MemberOpsTest, AMemberIsNeverCopiedOntoItself) {
  // ALIAS is another libref for the folder of PLAIN. Comparing librefs would not show that ALIAS.X
  // and PLAIN.X are one file.
  ASSERT_TRUE(libs().Attach("ALIAS", folder_ / "plain"));
  Member("PLAIN", "X", "source");
  const MemberSameCase cases[] = {
      {"same libref", "PLAIN   ", "x", StatusFailed},
      {"second libref on the folder", "ALIAS   ", "X", StatusFailed},
      {"another name", "ALIAS   ", "Y", 0},
  };
  for (const MemberSameCase& c : cases) {
    SCOPED_TRACE(c.what);
    host().ClearTranscript();
    // Both refuse it the same way; the other name is copied once.
    for (int routine : c.expected ? std::vector<int>{60, 61} : std::vector<int>{60}) {
      if (c.expected) Steps("answer ok");
      CountedName source = Name("X"), target = Name(c.target);
      EXPECT_EQ(routine == 60 ? CallRoutine<routine::CopyDataMembers>(frame(), "PLAIN   ", &source, c.targetLibref,
                                                                      &target, nullptr)
                              : CallRoutine<routine::CopyMembersOfType>(frame(), "PLAIN   ", &source, "DATA    ",
                                                                        c.targetLibref, &target, nullptr),
                c.expected);
    }
    EXPECT_EQ(Count(Transcript("box"), "cannot be copied onto itself"), c.expected ? 2u : 0u);
    // The content is read after every case, because a copy that opened its own source for writing
    // could have emptied it before failing.
    EXPECT_EQ(Read(FileOf("plain", "x.zoldat")), "source");
  }
  // The copy went to ALIAS.Y, and the file turns up in the folder of PLAIN since both librefs
  // stand for it.
  EXPECT_EQ(Read(FileOf("plain", "y.zoldat")), "source");
}

// What the member routines show by whether they were given a window: a refused copy, a
// cancelled choice among case variants and a failed rename.  Without a window the data
// copy and the rename leave the telling to their caller, while the copy of a member of a
// type refuses its own source with a box of no parent.
TEST_F(MemberOpsTest, TheBoxesOfTheCopiesAndTheRenameByTheirWindow) {
  ASSERT_TRUE(libs().Attach("ALIAS", folder_ / "plain"));
  Member("PLAIN", "X", "source");
  Member("PLAIN", "TAKEN");
  for (const char* name : {"Sales", "SALES", "sales"}) Member("CASED", name);
  const auto copy = [&](int routine, bool window, const char* libref, const char* name, const char* targetLibref,
                        const char* targetName) {
    // Every call gets fresh names, as the copies may rewrite the ones they are given.
    CountedName source = Name(name), target = Name(targetName);
    HostFrame* owner = window ? frame() : nullptr;
    return routine == 60 ? CallRoutine<routine::CopyDataMembers>(owner, libref, &source, targetLibref, &target, nullptr)
                         : CallRoutine<routine::CopyMembersOfType>(owner, libref, &source, "DATA    ", targetLibref,
                                                                   &target, nullptr);
  };
  const auto rename = [&](bool window) {
    const CountedName x = Name("X");
    CountedName taken = Name("TAKEN");
    return CallRoutine<routine::RenameMember>(window ? frame() : nullptr, "PLAIN   ", &x, "DATA    ", &taken);
  };
  const std::string itself = "cannot be copied onto itself";
  const struct {
    const char* situation;
    std::function<Status()> call;
    // What the user does, in the order the questions come: "list none" leaves the chooser without
    // a choice, and "answer ok" closes the box after it. An empty text means that no question may
    // come up.
    const char* steps;
    Status expected;
    std::vector<std::string> boxes;
  } cases[] = {
      {"data copy onto itself, a window", [&] { return copy(60, true, "PLAIN   ", "X", "ALIAS   ", "X"); },
       "answer ok", StatusFailed, {itself}},
      {"data copy onto itself, no window", [&] { return copy(60, false, "PLAIN   ", "X", "ALIAS   ", "X"); }, "",
       StatusFailed, {}},
      {"typed copy onto itself, no window", [&] { return copy(61, false, "PLAIN   ", "X", "ALIAS   ", "X"); },
       "answer ok", StatusFailed, {itself}},
      {"data copy, no variant chosen, a window", [&] { return copy(60, true, "CASED   ", "SaLeS", "PLAIN   ", "S"); },
       "list none\nanswer ok", StatusCancelled, {"The operation was cancelled."}},
      {"data copy, no variant chosen, no window", [&] { return copy(60, false, "CASED   ", "SaLeS", "PLAIN   ", "S"); },
       "list none", StatusCancelled, {}},
      {"typed copy, no variant chosen, a window", [&] { return copy(61, true, "CASED   ", "SaLeS", "PLAIN   ", "S"); },
       "list none\nanswer ok", StatusCancelled, {"The operation was cancelled."}},
      {"typed copy, no variant chosen, no window", [&] { return copy(61, false, "CASED   ", "SaLeS", "PLAIN   ", "S"); },
       "list none", StatusCancelled, {}},
      {"rename onto a member, a window", [&] { return rename(true); }, "answer ok", StatusMemberExists,
       {"A member of the new name exists already."}},
      {"rename onto a member, no window", [&] { return rename(false); }, "", StatusMemberExists, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    host().ClearTranscript();
    if (*c.steps) Steps(c.steps);
    EXPECT_TRUE(StatusIs(c.call(), c.expected));
    std::vector<std::string> boxes;
    // Transcript lines holding the mark \" -> are left out, so that the count below is one of the
    // boxes the case expects.
    for (const std::string& b : Transcript("box"))
      if (b.find("\" -> ") == std::string::npos) boxes.push_back(b);
    // The counts must agree before the loop, which uses the same index for both lists.
    ASSERT_EQ(boxes.size(), c.boxes.size()) << ::testing::PrintToString(boxes);
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_NE(boxes[i].find(c.boxes[i]), std::string::npos) << boxes[i];
  }
  // None of the calls may have touched the source or made the target S, whichever way they ended.
  EXPECT_EQ(Read(FileOf("plain", "x.zoldat")), "source");
  EXPECT_FALSE(fs::exists(FileOf("plain", "s.zoldat")));
}

struct MemberReplaceCase {
  const char* what;
  bool hasState;
  // The run state is 1 while each replacement is asked about, 0 once the user said yes to all, and
  // -1 after Cancel, which tells the caller to stop. Yes and No leave it at 1.
  int32_t state;
  const char* answer;  // null: no question
  Status expected;
  int32_t stateAfter;
  const char* content;
};

TEST_F(MemberOpsTest, TheReplaceQuestionDrivesTheRunState) {
  const MemberReplaceCase cases[] = {
      {"no state, OK", false, 0, "ok", 0, 0, "new"},
      {"no state, Cancel", false, 0, "cancel", StatusFailed, 0, "old"},
      {"ask, Yes", true, 1, "yes", 0, 1, "new"},
      {"ask, Yes to all", true, 1, "yes-to-all", 0, 0, "new"},
      {"ask, No", true, 1, "no", StatusFailed, 1, "old"},
      {"ask, Cancel", true, 1, "cancel", StatusFailed, -1, "old"},
      {"do not ask again", true, 0, nullptr, 0, 0, "new"},
  };
  // The option is set before the copies and read after each one, which shows that a copy leaves it
  // as the user had it.
  host().area<sim::TextArea>().SetOption("GENERIC", "1");
  for (const MemberReplaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are written again for every case, since a case that replaced OLD would otherwise
    // leave "new" there for the next one.
    Member("PLAIN", "NEW", "new");
    Member("PLAIN", "OLD", "old");
    host().ClearTranscript();
    if (c.answer) Steps(std::string("answer ") + c.answer);
    int32_t state = c.state;
    CountedName source = Name("new"), target = Name("old");
    // Whether a state is passed also picks the question: with one the box offers four answers,
    // without one only OK and Cancel. In the cases without it, state simply keeps its 0.
    EXPECT_EQ(CallRoutine<routine::CopyDataMembers>(frame(), "PLAIN   ", &source, "PLAIN   ", &target,
                                                    c.hasState ? &state : nullptr),
              c.expected);
    EXPECT_EQ(state, c.stateAfter);
    EXPECT_EQ(Read(FileOf("plain", "old.zoldat")), c.content);
    EXPECT_EQ(std::string(target.text, 3), "OLD");  // upper-cased for the caller
    // A case without an answer counts no box at all: state 0 replaces OLD without asking.
    EXPECT_EQ(Count(Transcript("box"), c.hasState ? "Yes/Yes to all/No/Cancel" : "OK/Cancel"), c.answer ? 1u : 0u);
    EXPECT_EQ(*host().area<sim::TextArea>().Option("GENERIC"), "1");
  }
}

// A file that came to the target's name after the library was listed is no member the
// copy knew of: the host replaces nothing, and the user is asked as for a listed member.
TEST_F(MemberOpsTest, AFileThatCameAfterTheListingIsAskedAboutBeforeItIsReplaced) {
  sim::Library& plain = *libs().Find("PLAIN");
  sim::Member* made = nullptr;
  ASSERT_EQ(libs().CreateCatalog(plain, "SRC", &made), 0);
  // 59 copies catalogs, 60 data members and 61 members of a named type. All three must behave
  // alike here.
  for (int routine : {59, 60, 61}) {
    for (const char* answer : {"cancel", "ok"}) {
      SCOPED_TRACE(std::to_string(routine) + " " + answer);
      Member("PLAIN", "NEW", "new");
      // Each round gets a name of its own, such as late60ok, so the library cannot know it from an
      // earlier round.
      const std::string late = "late" + std::to_string(routine) + answer;
      const fs::path file = FileOf("plain", late + (routine == 59 ? ".zolcatdb" : ".zoldat"));
      if (routine == 59) {
        std::string problem;
        // The catalog is written straight to its file, past the library, which therefore has no
        // member of that name. The store goes out of scope before the copy starts.
        auto store = sim::CatalogStore::Open(file, true, 5000, &problem);
        ASSERT_TRUE(store && store->SeedEmpty(&problem)) << problem;
        sim::EntryLines lines;
        lines.push_back("theirs");
        ASSERT_EQ(store->Write("KEEP", "SOURCE", lines, std::nullopt), 0);
      } else {
        std::ofstream(file) << "theirs";
      }
      host().ClearTranscript();
      Steps(std::string("answer ") + answer);
      const bool replace = std::string(answer) == "ok";
      CountedName source = Name(routine == 59 ? "SRC" : "NEW"), target = Name(late.c_str());
      const Status s =
          routine == 59   ? CallRoutine<routine::CopyCatalogMembers>(frame(), "PLAIN   ", &source, "PLAIN   ", &target,
                                                                     nullptr)
          : routine == 60 ? CallRoutine<routine::CopyDataMembers>(frame(), "PLAIN   ", &source, "PLAIN   ", &target,
                                                                  nullptr)
                          : CallRoutine<routine::CopyMembersOfType>(frame(), "PLAIN   ", &source, "DATA    ",
                                                                    "PLAIN   ", &target, nullptr);
      EXPECT_EQ(s, replace ? 0 : StatusFailed);
      EXPECT_EQ(Count(Transcript("box"), "exists already.  Do you want to replace it?"), 1u);
      if (routine == 59) {
        auto entries = libs().Entries(*libs().FindMember(plain, "CATALOG", late));
        ASSERT_TRUE(entries);
        // SRC has no entries, so an empty target means it was replaced, and one with entries is
        // still the catalog put there above.
        EXPECT_EQ(entries->empty(), replace);
      } else {
        EXPECT_EQ(Read(file), replace ? "new" : "theirs");
      }
    }
  }
}

// Called without a window, every copy routine still asks before it replaces: the
// question goes up without a parent, and only OK replaces.
TEST_F(MemberOpsTest, WithoutAWindowTheReplaceQuestionIsStillAsked) {
  sim::Library& plain = *libs().Find("PLAIN");
  CatalogPair();
  for (int routine : {59, 60, 61}) {
    for (const char* answer : {"cancel", "ok"}) {
      SCOPED_TRACE(std::to_string(routine) + " " + answer);
      Member("PLAIN", "NEW", "new");
      // The OK round of routine 60 leaves "new" in OLD and that of 59 empties DST. Both targets
      // are therefore set up again before every round.
      Member("PLAIN", "OLD", "old");
      KeepEntry();
      host().ClearTranscript();
      Steps(std::string("answer ") + answer);
      const bool replace = std::string(answer) == "ok";
      CountedName source = Name(routine == 59 ? "SRC" : "NEW"), target = Name(routine == 59 ? "DST" : "OLD");
      const Status s =
          routine == 59   ? CallRoutine<routine::CopyCatalogMembers>(nullptr, "PLAIN   ", &source, "PLAIN   ", &target,
                                                                     nullptr)
          : routine == 60 ? CallRoutine<routine::CopyDataMembers>(nullptr, "PLAIN   ", &source, "PLAIN   ", &target, nullptr)
                          : CallRoutine<routine::CopyMembersOfType>(nullptr, "PLAIN   ", &source, "DATA    ", "PLAIN   ",
                                                                    &target, nullptr);
      EXPECT_EQ(s, replace ? 0 : StatusFailed);
      // No state is passed either, so the question is the plain one with two answers.
      EXPECT_EQ(Count(Transcript("box"), "OK/Cancel"), 1u);
      if (routine == 59) {
        auto entries = libs().Entries(*libs().FindMember(plain, "CATALOG", "DST"));
        ASSERT_TRUE(entries);
        EXPECT_EQ(entries->empty(), replace);
      } else {
        EXPECT_EQ(Read(FileOf("plain", "old.zoldat")), replace ? "new" : "old");
      }
    }
  }
}

// A data copy from a library that does not keep names as typed hands both names back
// upper-cased; from one that keeps them, as they were given.
TEST_F(MemberOpsTest, ADataCopyHandsBackTheNamesItUsed) {
  Member("PLAIN", "SRC");
  Member("CASED", "Src");
  const struct {
    const char* libref;
    const char* source;
    const char* target;
    const char* sourceAfter;
    const char* targetAfter;
  } cases[] = {
      {"PLAIN   ", "src", "copy", "SRC", "COPY"},
      {"CASED   ", "Src", "cOpy", "Src", "cOpy"},
  };
  for (const auto& c : cases) {
    // Both names are passed for writing. In PLAIN, src and copy come back as SRC and COPY, the
    // spelling under which the members were used.
    CountedName source = Name(c.source), target = Name(c.target);
    EXPECT_EQ(CallRoutine<routine::CopyDataMembers>(frame(), c.libref, &source, c.libref, &target, nullptr), 0)
        << c.libref;
    EXPECT_EQ(std::string(source.text, static_cast<size_t>(source.length)), c.sourceAfter);
    EXPECT_EQ(std::string(target.text, static_cast<size_t>(target.length)), c.targetAfter);
  }
}

// The replace question names the target in message case where its library does not keep
// names as typed, as given where it does; a catalog always in message case.
TEST_F(MemberOpsTest, TheReplaceQuestionNamesTheTargetInMessageCase) {
  Member("PLAIN", "SRC");
  Member("PLAIN", "OLD");
  Member("CASED", "Src");
  Member("CASED", "oLd");
  sim::Member* made = nullptr;
  ASSERT_EQ(libs().CreateCatalog(*libs().Find("CASED"), "Cat", &made), 0);
  ASSERT_EQ(libs().CreateCatalog(*libs().Find("CASED"), "oLdcat", &made), 0);
  ASSERT_EQ(libs().CreateCatalog(*libs().Find("PLAIN"), "CAT", &made), 0);
  ASSERT_EQ(libs().CreateCatalog(*libs().Find("PLAIN"), "OLDCAT", &made), 0);
  const struct {
    int routine;
    const char* libref;
    const char* source;
    const char* target;
    // With "0" a name that may be re-cased shows as Old, with "1" as OLD. In CASED the value makes
    // no difference, and oLd stays oLd.
    const char* msgcase;
    const char* shown;
  } cases[] = {
      {60, "PLAIN   ", "src", "old", "0", ".Old exists already"},
      {60, "PLAIN   ", "src", "old", "1", ".OLD exists already"},
      {61, "PLAIN   ", "src", "old", "0", ".Old exists already"},
      {60, "CASED   ", "Src", "oLd", "0", ".oLd exists already"},
      {61, "CASED   ", "Src", "oLd", "1", ".oLd exists already"},
      {59, "PLAIN   ", "cat", "oldcat", "0", ".Oldcat exists already"},
      // Re-cased, a catalog's name would be another's where names keep their case.
      {59, "CASED   ", "Cat", "oLdcat", "1", ".oLdcat exists already"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.routine) + " " + c.libref + c.target + " MSGCASE " + c.msgcase);
    host().area<sim::TextArea>().SetOption("MSGCASE", c.msgcase);
    host().ClearTranscript();
    // Cancel keeps every target in place, so all cases can share the members made at the top.
    Steps("answer cancel");
    CountedName source = Name(c.source), target = Name(c.target);
    const Status s =
        c.routine == 59   ? CallRoutine<routine::CopyCatalogMembers>(frame(), c.libref, &source, c.libref, &target, nullptr)
        : c.routine == 60 ? CallRoutine<routine::CopyDataMembers>(frame(), c.libref, &source, c.libref, &target, nullptr)
                          : CallRoutine<routine::CopyMembersOfType>(frame(), c.libref, &source, "DATA    ", c.libref,
                                                                    &target, nullptr);
    EXPECT_EQ(s, StatusFailed);
    EXPECT_EQ(Count(Transcript("box"), c.shown), 1u);
  }
}

// The old catalog stays whole when the copy that replaces it fails.
TEST_F(MemberOpsTest, AFailedCatalogReplaceKeepsTheOldCatalog) {
  sim::Library& plain = *libs().Find("PLAIN");
  sim::Member* made = CatalogPair();
  ASSERT_NE(made, nullptr);
  const fs::path target = sim::MemberFile(plain, *made);
  // Only the copy onto the file of DST fails, so everything before it, the question included, runs
  // as usual.
  host().area<sim::Files>().FailPath(target.string(), sim::FileOp::Copy, EIO);
  // Two answers are needed: the first agrees to the replacement, the second closes the box that
  // reports the failure.
  Steps("answer ok\nanswer ok");
  const CountedName source = Name("Src"), dst = Name("Dst");
  EXPECT_EQ(CallRoutine<routine::CopyCatalogMembers>(frame(), "PLAIN   ", &source, "plain   ", &dst, nullptr),
            StatusFailed);
  auto entries = libs().Entries(*libs().FindMember(plain, "CATALOG", "DST"));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "KEEP");
  // A failed copy must also leave none of the writer's temporary files in the library's folder.
  for (const auto& e : fs::directory_iterator(folder_ / "plain"))
    EXPECT_FALSE(sim::IsWriterTemporary(e.path().filename().string())) << e.path();

  // Without the fault the copy replaces it.
  Steps("answer ok");
  EXPECT_EQ(CallRoutine<routine::CopyCatalogMembers>(frame(), "PLAIN   ", &source, "PLAIN   ", &dst, nullptr), 0);
  entries = libs().Entries(*libs().FindMember(plain, "CATALOG", "DST"));
  ASSERT_TRUE(entries);
  // SRC is empty, so the missing KEEP shows that the old catalog has really been replaced.
  EXPECT_TRUE(entries->empty());
}

struct ProfileCase {
  const char* what;
  int routine;  // 63 or 67
  const char* libref;
  const char* name;
  const char* type;
  const char* refusal;  // the box's text, or null when the member goes
};

TEST_F(MemberOpsTest, TheProfileCatalogIsNeverDeletedOrRenamed) {
  // Libref, name and type are compared without regard to case, and all three have to match: the
  // last case deletes a DATA member called PROFILE from the same library.
  const ProfileCase cases[] = {
      {"delete", 63, "ZOLUSER ", "PROFILE", "CATALOG ", "cannot be deleted or replaced"},
      {"delete, any case", 63, "Zoluser ", "Profile", "catalog ", "cannot be deleted or replaced"},
      {"rename, any case", 67, "zoluser ", "Profile", "CATALOG ", "cannot be renamed"},
      {"a DATA member of that name", 63, "ZOLUSER ", "PROFILE", "DATA    ", nullptr},
  };
  sim::Library& user = *libs().Find("ZOLUSER");
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The DATA member is put back before every case, so the refused cases can also show that they
    // did not remove it by mistake.
    sim::Member data;
    data.name = "PROFILE";
    data.type = "DATA";
    libs().PutMember(user, std::move(data));
    host().ClearTranscript();
    if (c.refusal) Steps("answer ok");
    const CountedName name = Name(c.name);
    CountedName renamed = Name("OTHER");
    const Status s = c.routine == 63
                         ? CallRoutine<routine::DeleteMember>(frame(), c.libref, &name, c.type, nullptr)
                         : CallRoutine<routine::RenameMember>(frame(), c.libref, &name, c.type, &renamed);
    EXPECT_EQ(s, c.refusal ? StatusFailed : 0);
    // Where nothing is refused, the search is for any box that names the library, and there must
    // be none.
    EXPECT_EQ(Count(Transcript("box"), c.refusal ? c.refusal : "ZOLUSER"), c.refusal ? 1u : 0u);
    EXPECT_TRUE(libs().FindMember(user, "CATALOG", "PROFILE"));
    // The DATA member is gone exactly in the case that was not refused; the catalog of the same
    // name stays in all of them.
    EXPECT_EQ(libs().FindMember(user, "DATA", "PROFILE") != nullptr, c.refusal != nullptr);
  }
}

TEST_F(MemberOpsTest, AFailedDeleteInARunAsksWhetherToGoOn) {
  Member("PLAIN", "A");
  const CountedName a = Name("A");
  for (const char* answer : {"yes", "no"}) {
    SCOPED_TRACE(answer);
    // The fault is set anew in each round, so both deletes fail at removing the file.
    host().area<sim::Files>().FailPath(FileOf("plain", "a.zoldat").string(), sim::FileOp::Remove, EIO);
    Steps(std::string("answer ") + answer);
    int32_t state = 1;
    EXPECT_EQ(CallRoutine<routine::DeleteMember>(frame(), "PLAIN   ", &a, "DATA    ", &state), StatusMemberWriteFailed);
    // The status is the same for both answers, so only the state tells the caller whether to
    // continue: No sets it to -1, Yes leaves it at 1.
    EXPECT_EQ(state, std::string(answer) == "no" ? -1 : 1);
    EXPECT_TRUE(fs::exists(FileOf("plain", "a.zoldat")));
  }
  // The transcript is not cleared between the rounds, so one question from each adds up to two.
  EXPECT_EQ(Count(Transcript("box"), "go on with the others"), 2u);
}

}  // namespace
