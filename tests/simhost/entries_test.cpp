/*
 * Tests of a catalog's entries driven through the module's host calls: open a catalog, open an
 * entry in it, read or write its lines one record at a time, close the entry, then the catalog.
 * The helpers build the request records, and the fixture gives each test a host over a temporary
 * data folder seeded with one catalog, SALES.Q1. Writes are checked twice: by the status the calls
 * return and by reading the catalog's store from disk as JSON. Where a result must come from disk
 * and not from the host's memory, the test replaces the host with a new one over the same folder.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The libref must be blank-padded to 8 characters, since exactly 8 bytes are copied with no look
// at a terminator. A negative status fails the test but does not stop it, so the caller may go on
// with a null handle; tests that expect a refusal build the request themselves.
CatalogHandle OpenCatalog(const char* libref8, const std::string& name, uint32_t mode) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, libref8, 8);
  request.name.length = static_cast<int16_t>(name.size());
  std::memcpy(request.name.text, name.data(), name.size());
  request.mode = mode;
  CatalogHandle handle = nullptr;
  EXPECT_GE(HostCatalogOpen(&request, &handle), 0) << name;
  return handle;
}

Status OpenEntry(CatalogHandle catalog, const std::string& name, const char* type8, uint32_t mode,
                 EntryHandle* entry, uint32_t* recordLength = nullptr) {
  // The name's length is the full length given, while at most 32 bytes of text are copied.
  EntryRequest request{};
  request.catalog = catalog;
  request.name.length = static_cast<int16_t>(name.size());
  std::memcpy(request.name.text, name.data(), std::min<size_t>(name.size(), 32));
  std::memcpy(request.type, type8, 8);
  // A writer states the format and record length it wants. Other modes send zeros, and the host's
  // own record length comes back in the same request.
  request.recordFormat = mode == EntryWrite ? EntryRecordFormatLines : 0;
  request.recordLength = mode == EntryWrite ? EntryRecordLength : 0;
  request.mode = mode;
  *entry = nullptr;
  Status s = HostCatalogEntryOpen(&request, entry);
  // Read from the request after the call, because the host answers there. It is copied on a failed
  // open too.
  if (recordLength) *recordLength = request.recordLength;
  return s;
}

// The text is taken by value because the record needs a pointer to writable characters; the copy
// lives until the call has returned.
Status WriteLine(EntryHandle entry, std::string text) {
  LineRecord line{text.data(), static_cast<uint32_t>(text.size()), LineRecordKind, 0};
  return HostCatalogEntryWrite(entry, &line);
}

// Every line up to the end, and the status that ended the reading.
std::vector<std::string> ReadLines(EntryHandle entry, Status* ended = nullptr, uint32_t capacity = 1024) {
  std::vector<std::string> out;
  std::vector<char> buffer(capacity);
  for (;;) {
    // The length field goes in as the buffer's capacity and comes back as the line's length, so
    // the record is built anew on each pass. Reused, it would offer just 11 bytes after reading
    // "circle r=1;", and a longer next line would be refused.
    LineRecord line{buffer.data(), capacity, LineRecordKind, 0};
    Status s = HostCatalogEntryRead(entry, &line);
    // Any nonzero status ends the loop, a refused record as well as the plain end, so a caller
    // that cares must look at the status in ended.
    if (s != 0) {
      if (ended) *ended = s;
      return out;
    }
    // Built from pointer and length, so NUL bytes inside a line are kept.
    out.emplace_back(buffer.data(), line.length);
  }
}

// Holds the data folder and the seeded catalog for each test. The folder's name carries the
// process id, so test processes running at the same time do not share one.
class EntryTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zol-entries-" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same process id would bring its stores along, and
    // the seed below would not be what the test reads.
    fs::remove_all(root_);
    fs::create_directories(root_ / "libraries" / "sales");
    std::ofstream(root_ / "libraries" / "sales" / "q1.zolcat")
        << R"({"entries": [{"name": "report", "type": "source", "lines": ["circle r=1;", "end;"]}]})";
    options_.dataDir = root_.string();
    // Kept short because one test waits this out in full while another connection holds the
    // catalog's lock.
    options_.busyMillis = 50;
    // Runs last: the base class starts the host from options_, and the seed must already be in the
    // folder.
    HostTest::SetUp();
  }
  void TearDown() override {
    // The base class finishes with the host before the folder under it is deleted.
    HostTest::TearDown();
    fs::remove_all(root_);
  }
  // Reads the .zolcatdb store that the host fills from the .zolcat seed, so it shows what has been
  // saved and not what an open handle still holds.
  nlohmann::json CatalogFile() { return zoltest::CatalogJson(root_ / "libraries" / "sales" / "q1.zolcatdb"); }
  sim::Libraries& libraries() { return host().area<sim::Libraries>(); }
  // A fresh host over the same data folder, the module bound to it.
  void Fresh() {
    // The old host is destroyed first, so two hosts do not have the same folder open. Tests that
    // add a seed file also call this to have a host that started with the file in place.
    sim_.reset();
    HostTest::SetUp();
  }
  fs::path root_;
};

TEST_F(EntryTest, LinesAreReadInOrderThenTheEndAndARewindStartsAgain) {
  CatalogHandle cat = OpenCatalog("SALES   ", "Q1", CatalogRead);
  EntryHandle e;
  uint32_t length = 0;
  // The seed says "report" and "source"; opening "Report" shows that the case of a name does not
  // matter.
  ASSERT_EQ(OpenEntry(cat, "Report", "source  ", EntryRead, &e, &length), 0);
  EXPECT_EQ(length, EntryRecordLength);
  Status ended = 0;
  EXPECT_EQ(ReadLines(e, &ended), (std::vector<std::string>{"circle r=1;", "end;"}));
  EXPECT_EQ(StatusCode(ended), 0x1c00au);
  EXPECT_EQ(HostCatalogEntryRewind(e, 0, 1), 0);
  EXPECT_EQ(ReadLines(e).size(), 2u);
  // A record longer than the capacity is refused and stays the next one.
  ASSERT_EQ(HostCatalogEntryRewind(e, 0, 1), 0);
  // The first line has 11 bytes and the capacity is 4, so nothing is read. There is no rewind
  // before the next read, which offers exactly 11 bytes and gets that same line.
  EXPECT_TRUE(ReadLines(e, &ended, 4).empty());
  EXPECT_EQ(ended, StatusRecordTooLong);
  EXPECT_EQ(zoltest::FirstOf(ReadLines(e, &ended, 11)), "circle r=1;");
  EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

TEST_F(EntryTest, AWriteReplacesTheEntryOnlyWhenClosedWhole) {
  CatalogHandle cat = OpenCatalog("SALES   ", "Q1", CatalogUpdate);
  EntryHandle reader, writer;
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryWrite, &writer), 0);
  ASSERT_EQ(WriteLine(writer, "echo totals"), 0);
  // An empty line is a record of its own and must show up in the stored entry.
  ASSERT_EQ(WriteLine(writer, ""), 0);
  // Until the close, readers and the file see the old entry.
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryRead, &reader), 0);
  // The reader was opened after both lines were written, and still gets the two old ones.
  EXPECT_EQ(ReadLines(reader).size(), 2u);
  EXPECT_EQ(CatalogFile()["entries"][0]["lines"][0], "circle r=1;");
  EXPECT_EQ(HostCatalogEntryClose(writer, 0), 0);
  EXPECT_EQ(CatalogFile()["entries"][0]["lines"], nlohmann::json({"echo totals", ""}));
  // The name is stored in upper case, though the seed spelled it in lower case.
  EXPECT_EQ(CatalogFile()["entries"][0]["name"], "REPORT");
  // A new entry of another type goes beside it.
  ASSERT_EQ(OpenEntry(cat, "report", "log     ", EntryWrite, &writer), 0);
  ASSERT_EQ(WriteLine(writer, "1 done"), 0);
  EXPECT_EQ(HostCatalogEntryClose(writer, 0), 0);
  EXPECT_EQ(CatalogFile()["entries"].size(), 2u);
  // The type was given as "log" padded with blanks; it is stored in upper case without the
  // padding.
  EXPECT_EQ(CatalogFile()["entries"][1]["type"], "LOG");
  EXPECT_EQ(HostCatalogEntryClose(reader, 0), 0);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

TEST_F(EntryTest, AnAbandonedRefusedOrUnwritableWriteKeepsTheOldEntry) {
  CatalogHandle cat = OpenCatalog("SALES   ", "Q1", CatalogUpdate);
  // The whole catalog as it stood, compared at the end so that a change to any entry by one of the
  // three failed writes would show.
  const nlohmann::json before = CatalogFile();
  EntryHandle e;
  // Abandoned by its writer.
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryWrite, &e), 0);
  ASSERT_EQ(WriteLine(e, "lost"), 0);
  EXPECT_EQ(HostCatalogEntryClose(e, EntryCloseDiscard), 0);
  // A record longer than the record length is refused, never cut, and spoils the write.
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryWrite, &e), 0);
  EXPECT_EQ(WriteLine(e, std::string(EntryRecordLength + 1, 'x')), StatusRecordTooLong);
  // A later line that fits is still accepted. The refusal is remembered, and the close reports it
  // in place of storing an entry with a line missing.
  ASSERT_EQ(WriteLine(e, "after"), 0);
  EXPECT_EQ(HostCatalogEntryClose(e, 0), StatusEntryNotReplaced);
  // Another session holds the catalog's lock past the host's wait.
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryWrite, &e), 0);
  ASSERT_EQ(WriteLine(e, "lost too"), 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root_ / "libraries" / "sales" / "q1.zolcatdb").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. The close then
  // waits busyMillis, 50 ms here, and gives up with the busy status.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(HostCatalogEntryClose(e, 0), StatusMemberBusy);
  // Closing the connection rolls back its open transaction and frees the lock.
  sqlite3_close(other);
  EXPECT_EQ(CatalogFile(), before);
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryRead, &e), 0);
  EXPECT_EQ(ReadLines(e), (std::vector<std::string>{"circle r=1;", "end;"}));
  EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

TEST_F(EntryTest, LinesAreKeptByteForByte) {
  // Each line breaks a different shortcut: a NUL byte (hence the explicit length of 3), bytes that
  // are not valid UTF-8, a newline inside one record, an empty line, and blanks that trimming
  // would lose.
  const std::vector<std::string> lines = {std::string("a\0b", 3), "\xff\xfe", "two\nlines", "", "  "};
  CatalogHandle cat = OpenCatalog("SALES   ", "Q1", CatalogUpdate);
  EntryHandle e;
  ASSERT_EQ(OpenEntry(cat, "BYTES", "SOURCE  ", EntryWrite, &e), 0);
  for (const std::string& line : lines) ASSERT_EQ(WriteLine(e, line), 0);
  EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
  // A new host has to take the lines from the store, so the comparison covers saving and loading
  // both.
  Fresh();
  cat = OpenCatalog("SALES   ", "Q1", CatalogRead);
  ASSERT_EQ(OpenEntry(cat, "BYTES", "SOURCE  ", EntryRead, &e), 0);
  EXPECT_EQ(ReadLines(e), lines);
  EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

TEST_F(EntryTest, RefusedOpensGiveNoHandle) {
  // Opened for reading, which is what makes the EntryWrite case below a refusal. The other cases
  // separate a well-formed name or type that is not there (not found) from one that is empty,
  // blank or holds path characters (invalid).
  CatalogHandle read = OpenCatalog("SALES   ", "Q1", CatalogRead);
  struct Case {
    std::string name;
    const char* type;
    uint32_t mode;
    Status status;
  } cases[] = {
      {"MISSING", "SOURCE  ", EntryRead, StatusEntryNotFound},
      {"REPORT", "LOG     ", EntryRead, StatusEntryNotFound},
      {"REPORT", "SOURCE  ", EntryWrite, StatusLibraryReadOnly},
      {"../x", "SOURCE  ", EntryRead, StatusMemberNameInvalid},
      {"", "SOURCE  ", EntryRead, StatusMemberNameInvalid},
      {"REPORT", "a/b     ", EntryRead, StatusMemberNameInvalid},
      {"REPORT", "        ", EntryRead, StatusMemberNameInvalid},
  };
  for (const Case& c : cases) {
    EntryHandle e = reinterpret_cast<EntryHandle>(1);
    EXPECT_EQ(OpenEntry(read, c.name, c.type, c.mode, &e), c.status) << c.name << " " << c.type;
    EXPECT_EQ(e, nullptr);
  }
  EXPECT_EQ(HostCatalogClose(read, 0), 0);
}

TEST_F(EntryTest, ATreeOfListsIsStoredBesideTheLinesAndReadBack) {
  CatalogHandle cat = OpenCatalog("SALES   ", "Q1", CatalogUpdate);
  EntryHandle e;
  ASSERT_EQ(OpenEntry(cat, "DESK", "FOLDER  ", EntryWrite, &e), 0);
  sim::StoredListItem sub{true, "ITEMS", 'L', {}, 0, 0, {}};
  sub.items.push_back({true, "TYPE", 'C', "LIBPTR  ", 0, 0, {}});
  sub.items.push_back({true, "ULX", 'N', {}, 1.5, 0, {}});
  // An item without a name; its JSON has no "name" key, and it must come back as unnamed, not as
  // one with an empty name.
  sub.items.push_back({false, {}, 'I', {}, 0, -7, {}});
  // The tree is set straight on the host's live entry, and the close that follows saves it.
  libraries().LiveEntry(e, "test")->lists = sim::StoredList{sub};
  ASSERT_EQ(HostCatalogEntryClose(e, 0), 0);
  // Index 1, since the seeded REPORT entry comes first. The blanks that pad "LIBPTR" belong to the
  // text and are kept.
  EXPECT_EQ(CatalogFile()["entries"][1]["lists"],
            nlohmann::json::parse(R"([{"name": "ITEMS", "L": [{"name": "TYPE", "C": "LIBPTR  "},
                                      {"name": "ULX", "N": 1.5}, {"I": -7}]}])"));
  // Back from the file, as a fresh host reads it.
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
  Fresh();
  cat = OpenCatalog("SALES   ", "Q1", CatalogRead);
  ASSERT_EQ(OpenEntry(cat, "DESK", "FOLDER  ", EntryRead, &e), 0);
  const auto& lists = libraries().LiveEntry(e, "test")->lists;
  ASSERT_TRUE(lists.has_value());
  ASSERT_EQ(lists->size(), 1u);
  EXPECT_EQ((*lists)[0].items[1].number, 1.5);
  EXPECT_FALSE((*lists)[0].items[2].named);
  EXPECT_EQ((*lists)[0].items[2].integer, -7);
  EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

// Needs no host: the parser is called directly. Each refusal must also give a reason.
TEST(StoredListFile, TreesOfTheWrongShapeOrTooDeepAreRefused) {
  const char* bad[] = {
      R"({"C": "x"})",                      // not an array
      R"([{"name": "A"}])",                 // no value
      R"([{"C": "x", "I": 1}])",            // two values
      R"([{"I": 1.5}])",                    // not an integer
      R"([{"I": 4294967296}])",             // out of range
      R"([{"N": "1"}])",                    // not a number
      R"([{"name": 3, "C": "x"}])",         // a name that is no text
      R"([{"X": 1}])",                      // unknown kind
      R"([{"L": [{"L": {}}]}])",            // a sublist that is no array
  };
  for (const char* text : bad) {
    sim::StoredList out;
    std::string why;
    EXPECT_FALSE(sim::StoredListFromJson(nlohmann::json::parse(text), &out, &why)) << text;
    EXPECT_FALSE(why.empty());
  }
  nlohmann::json deep = nlohmann::json::array();
  // Each pass wraps the tree in one more list, starting from an empty one, so the result is one
  // level deeper than the limit. With a limit of 2 it would be [{"L": [{"L": []}]}], three lists
  // deep. Taking off the outermost list, as the last check does, leaves a tree exactly at the
  // limit, which must be accepted.
  for (int i = 0; i < sim::kMaxStoredListDepth; ++i) deep = nlohmann::json::array({{{"L", deep}}});
  sim::StoredList out;
  std::string why;
  EXPECT_FALSE(sim::StoredListFromJson(deep, &out, &why));
  EXPECT_TRUE(sim::StoredListFromJson(deep[0]["L"], &out, &why)) << why;
}

TEST_F(EntryTest, ACatalogWithAMalformedTreeIsKeptAndRefused) {
  fs::path file = root_ / "libraries" / "sales" / "bad.zolcat";
  // The item has a name but no value, one of the shapes the parser refuses.
  std::string text = R"({"entries": [{"name": "DESK", "type": "FOLDER", "lists": [{"name": "ITEMS"}]}]})";
  std::ofstream(file) << text;
  Fresh();
  // Built by hand because OpenCatalog expects success, and here the open must fail.
  CatalogOpenRequest request{};
  std::memcpy(request.libref, "SALES   ", 8);
  request.name = CountedName{3, "BAD"};
  request.mode = CatalogRead;
  CatalogHandle cat = nullptr;
  EXPECT_EQ(HostCatalogOpen(&request, &cat), StatusMemberUnreadable);
  // The seed must be left byte for byte as it was, so that its owner can still mend it.
  EXPECT_EQ(zoltest::TempFolder::Read(file.string()), text);
}

TEST_F(EntryTest, AnEntryLeftOpenIsReported) {
  CatalogHandle cat = OpenCatalog("SALES   ", "Q1", CatalogRead);
  EntryHandle e;
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryRead, &e), 0);
  // Taken while the entry is still open; the message names it as libref, catalog, entry and type.
  std::vector<std::string> problems = host().Accounting();
  EXPECT_NE(std::find(problems.begin(), problems.end(), "entry SALES.Q1.REPORT.SOURCE never closed"), problems.end());
  EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  // The handle ended with the first close, so a second one fails and is recorded as a fault, which
  // the next line collects.
  EXPECT_EQ(HostCatalogEntryClose(e, 0), StatusFailed);
  EXPECT_EQ(TakeFaults().size(), 1u);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

// The facts of a seed's entries: its dates and number as given, its size from its lines
// or from the blocks it declares.
TEST_F(EntryTest, AnOpenEntryAnswersItsFacts) {
  std::ofstream(root_ / "libraries" / "sales" / "q2.zolcat") << R"({"entries": [
    {"name": "A", "type": "SOURCE", "lines": ["12345", "678"], "created": "2020-01-02 03:04:05",
     "modified": "2021-06-07 08:09:10", "number": 7},
    {"name": "B", "type": "FORMAT", "blocks": {"size": 4096, "count": 3, "lastUsed": 100}},
    {"name": "C", "type": "SOURCE"}]})";
  Fresh();
  CatalogHandle cat = OpenCatalog("SALES   ", "Q2", CatalogRead);
  struct Case {
    const char* name;
    const char* type;
    int16_t number;
    uint32_t count, last;
  } cases[] = {{"A", "SOURCE  ", 7, 1, 8}, {"B", "FORMAT  ", 0, 3, 100}, {"C", "SOURCE  ", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryHandle e;
    ASSERT_EQ(OpenEntry(cat, c.name, c.type, EntryRead, &e), 0);
    EntryFactsRecord facts{};
    EntrySizeRecord size{};
    EXPECT_EQ(HostCatalogEntryAttr(e, EntryItemFacts, &facts), 0);
    EXPECT_EQ(HostCatalogEntryAttr(e, EntryItemSize, &size), 0);
    EXPECT_EQ(facts.number, c.number);
    EXPECT_EQ(size.blockSize, 4096u);
    EXPECT_EQ(size.blockCount, c.count);
    EXPECT_EQ(size.lastBlockUsed, c.last);
    EXPECT_EQ(HostCatalogEntryAttr(e, 99, &size), StatusFailed);
    // Picks out A, the one entry whose seed gives dates.
    if (c.number == 7) {
      double created = 0, modified = 0;
      EXPECT_EQ(HostCatalogEntryAttr(e, EntryItemCreated, &created), 0);
      EXPECT_EQ(HostCatalogEntryAttr(e, EntryItemModified, &modified), 0);
      // Seconds since 1970 with the seed's date read as UTC: 2020-01-02 00:00:00 is 1577923200,
      // and 03:04:05 adds 11045.
      EXPECT_EQ(created, 1577934245.0);
      EXPECT_EQ(modified, 1623053350.0);
    }
    EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  }
  CatalogInfoRecord info{};
  ASSERT_EQ(HostCatalogQuery(cat, CatalogQueryInfo, &info), 0);
  EXPECT_EQ(std::string(info.libref, 8), "SALES   ");
  EXPECT_EQ(std::string(info.name.text, static_cast<size_t>(info.name.length)), "Q2");
  EXPECT_EQ(info.entryCount, 3);
  uint32_t access = 0;
  ASSERT_EQ(HostCatalogQuery(cat, CatalogQueryAccess, &access), 0);
  // The handle was opened for reading, yet the answer is update: the query tells what the library
  // allows, not the mode of this open.
  EXPECT_EQ(access, EntryUpdate);
  EXPECT_EQ(HostCatalogQuery(cat, 2, &access), StatusFailed);

  // Every entry, with its type, as the host's list; the pool form filters by type.
  LookupName* list = nullptr;
  const CountedName q2{2, "Q2"};
  ASSERT_EQ(HostMemberLookup(host().area<sim::Files>().Directory(), "SALES   ", &q2, nullptr, 0, &list), 0);
  std::vector<std::string> seen;
  // One character of the name is enough because these names are one letter long; the type is a
  // fixed field of 8 characters, padded with blanks.
  for (LookupName* n = list; n; n = n->next) seen.push_back(std::string(n->name.text, 1) + std::string(n->type, 8));
  EXPECT_EQ(seen, (std::vector<std::string>{"ASOURCE  ", "BFORMAT  ", "CSOURCE  "}));
  // The list belongs to the caller after the lookup and is handed back with the same directory it
  // was asked from.
  EXPECT_EQ(HostListFree(host().area<sim::Files>().Directory(), list), 0);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

TEST_F(EntryTest, ADescriptionIsWrittenWhenItsUpdateHandleCloses) {
  const DescriptionRecord text{5, "fresh"};
  CatalogHandle cat = OpenCatalog("SALES   ", "Q1", CatalogUpdate);
  EntryHandle reading, e;
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryRead, &reading), 0);
  // The handle's own mode decides: the catalog is open for update, but this entry was opened for
  // reading.
  EXPECT_EQ(HostCatalogEntrySetAttr(0, reading, EntryItemDescription, &text), StatusLibraryReadOnly);
  EXPECT_EQ(HostCatalogEntryClose(reading, 0), 0);
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryUpdate, &e), 0);
  EXPECT_EQ(HostCatalogEntrySetAttr(0, e, EntryItemDescription, &text), 0);
  // The call above succeeded, but the new text is held with the handle until the close.
  EXPECT_EQ(CatalogFile()["entries"][0]["description"], "");
  EXPECT_EQ(HostCatalogEntryClose(e, 0), 0);
  EXPECT_EQ(CatalogFile()["entries"][0]["description"], "fresh");

  // A close the host refuses ends the handle and writes nothing.
  const DescriptionRecord other{5, "other"};
  ASSERT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryUpdate, &e), 0);
  EXPECT_EQ(HostCatalogEntrySetAttr(0, e, EntryItemDescription, &other), 0);
  // Makes the host's next entry close fail with this status, to show that the pending description
  // is dropped with the handle.
  host().FailService<sim::svc::HostCatalogEntryClose>(1, StatusMemberWriteFailed);
  EXPECT_EQ(HostCatalogEntryClose(e, 0), StatusMemberWriteFailed);
  EXPECT_EQ(CatalogFile()["entries"][0]["description"], "fresh");
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);

  // A library that takes no changes opens no entry for update.
  libraries().Find("SALES")->writable = false;
  cat = OpenCatalog("SALES   ", "Q1", CatalogRead);
  uint32_t access = 0;
  ASSERT_EQ(HostCatalogQuery(cat, CatalogQueryAccess, &access), 0);
  EXPECT_EQ(access, EntryRead);
  EXPECT_EQ(OpenEntry(cat, "REPORT", "SOURCE  ", EntryUpdate, &e), StatusLibraryReadOnly);
  EXPECT_EQ(HostCatalogClose(cat, 0), 0);
}

TEST_F(EntryTest, TheProfileCatalogStaysTheHosts) {
  CatalogHandle profile = HostProfileCatalog(zolzu2::Session());
  ASSERT_NE(profile, nullptr);
  // Asking again gives the same handle, not a second open.
  EXPECT_EQ(HostProfileCatalog(zolzu2::Session()), profile);
  CatalogInfoRecord info{};
  ASSERT_EQ(HostCatalogQuery(profile, CatalogQueryInfo, &info), 0);
  EXPECT_EQ(std::string(info.libref, 8), "ZOLUSER ");
  // The profile catalog is open at this point but is not counted as something a caller forgot to
  // close.
  EXPECT_TRUE(host().Accounting().empty());
  // The host owns this handle, so a caller's close is refused and recorded as a fault.
  EXPECT_EQ(HostCatalogClose(profile, 0), StatusFailed);
  EXPECT_EQ(TakeFaults().size(), 1u);
  // A second open of its own is the caller's to close.
  CatalogHandle second = OpenCatalog("ZOLUSER ", "PROFILE", CatalogUpdate);
  EXPECT_NE(second, profile);
  EXPECT_EQ(HostCatalogClose(second, 0), 0);
}

}  // namespace
