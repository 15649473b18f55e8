/*
 * Checks the simulated host's core services against exact expected output: text formatting, the
 * message catalog, memory pools, callback handles, the clipboard and module loading. The plain
 * tests call the sim classes directly, while the fixture tests go through the host calls the
 * module uses and then look at the result through host(). Those calls share host state such as the
 * pending-error flag, the fault list and the live handles, so a test that provokes a failure on
 * purpose also collects or clears what it left.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "simhost/clipboard/clipboard.h"
#include "simhost/core/messages.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::HostTest;
using CoreTest = HostTest;

// Inserts are consumed left to right, one for each directive except %%, which takes none. %8b
// drops the field's trailing blank, so "ZOLHELP " comes out as "ZOLHELP", and %*s takes its length
// from the insert, so "abc" with length 2 gives "ab".
TEST(Formatter, DirectivesTakeInsertsOfTheirKind) {
  CountedName member{5, "SALES"};
  // Eight bytes with no terminator: only the length passed to ins::Field bounds the read.
  const char lib[8] = {'Z', 'O', 'L', 'H', 'E', 'L', 'P', ' '};
  Insert in[] = {ins::Field(lib, 8), ins::Counted(&member), ins::Text("abc", 2), ins::Int(-7), ins::CStr("z")};
  sim::Formatted f = sim::FormatWithInserts("%8b.%u [%*s] %d %s 100%%", in);
  ASSERT_TRUE(f.ok) << f.problem;
  EXPECT_EQ(f.text, "ZOLHELP.SALES [ab] -7 z 100%");
}

TEST(Formatter, RealAndHexadecimalInserts) {
  struct Case {
    const char* format;
    Insert insert;
    const char* text;
  };
  // %x must keep all 64 bits, %g rounds to six significant digits, and %r gives the shortest exact
  // form, including the sign of negative zero.
  const Case cases[] = {
      {"%02x", ins::Hex(0x0a), "0a"},
      {"%2x", ins::Hex(0x0a), " a"},
      {"%08X", ins::Hex(0xbeef), "0000BEEF"},
      {"%x", ins::Hex(0xffffffffffffffffull), "ffffffffffffffff"},
      {"%g", ins::Real(4294967295.0), "4.29497e+09"},
      {"%.3f", ins::Real(2.0 / 3), "0.667"},
      {"%r", ins::Real(0.1), "0.1"},
      {"%r", ins::Real(1e300), "1e300"},
      {"%r", ins::Real(-0.0), "-0"},
      {"%r", ins::Real(123456789.0), "123456789"},
  };
  for (const Case& c : cases) {
    sim::Formatted f = sim::FormatWithInserts(c.format, std::span<const Insert>(&c.insert, 1));
    ASSERT_TRUE(f.ok) << c.format << ": " << f.problem;
    EXPECT_EQ(f.text, c.text) << c.format;
  }
  // The shortest text reads back to the same bits, also far out and below the normal range.
  for (double v : {1e-40, 4.9406564584124654e-324, 1.7976931348623157e308, -2.2250738585072014e-308, 0.3}) {
    const Insert in = ins::Real(v);
    sim::Formatted f = sim::FormatWithInserts("%r", std::span<const Insert>(&in, 1));
    const double back = std::strtod(f.text.c_str(), nullptr);
    // Comparing bytes rather than values makes a difference in any single bit count, the sign of a
    // zero included. The check below it pins the exponent style: 1.7976931348623157e308 is written
    // without the plus sign that %g would put there.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << f.text;
    EXPECT_EQ(f.text.find('+'), std::string::npos) << f.text;
  }
}

// A refusal names the directive as it was written, width included, and the kind of insert it met.
// A field's length must equal the width, so three bytes under %8b fail. Flags and precision are
// accepted per directive: %02x and %.3f work in the test above, yet %05d and %.2x are unknown
// here.
TEST(Formatter, RefusesMissingOrMistypedInserts) {
  struct Case {
    const char* format;
    std::vector<Insert> inserts;
    const char* problem;
  };
  const Case cases[] = {
      {"%s and %s", {ins::CStr("a")}, "directive %s has no insert"},
      {"%d", {ins::CStr("a")}, "directive %d given a text"},
      {"%*s", {ins::CStr("a")}, "directive %*s given a text"},
      {"%8b", {ins::Int(1)}, "directive %8b given a integer"},
      {"%8b", {ins::Field("abc", 3)}, "directive %8b given a field of 3 bytes"},
      {"%n", {}, "unknown directive %n"},
      {"%b", {ins::Field("x", 1)}, "directive %b needs a width"},
      {"50%", {}, "format ends inside a directive"},
      {"%x", {ins::Int(10)}, "directive %x given a integer"},
      {"%g", {ins::Hex(10)}, "directive %g given a unsigned integer"},
      {"%.2x", {ins::Hex(10)}, "unknown directive %.2x"},
      {"%.2r", {ins::Real(1)}, "unknown directive %.2r"},
      {"%05d", {ins::Int(1)}, "unknown directive %05d"},
  };
  for (const Case& c : cases) {
    sim::Formatted f = sim::FormatWithInserts(c.format, c.inserts);
    EXPECT_FALSE(f.ok) << c.format;
    EXPECT_EQ(f.problem, c.problem) << c.format;
  }
}

TEST_F(CoreTest, SessionFormatsWriteTheWholeTextOrNothing) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  const Insert byte = ins::Hex(0x0a);
  // The format's length is 4, so the comma in "%02x," is not part of it. The answer counts
  // characters only, and the '#' surviving in the third byte shows that no terminator is added.
  EXPECT_EQ(HostSessionFormatSized(zolzu2::Session(), buffer, 3, "%02x,", 4, &byte, 1), 2);
  EXPECT_EQ(std::string(buffer, 3), "0a#");
  EXPECT_EQ(HostSessionFormatSized(zolzu2::Session(), buffer, 1, "%02x", 4, &byte, 1), -1);
  EXPECT_EQ(buffer[0], '0');  // untouched since the last call
  const Insert big = ins::Real(3e9);
  EXPECT_EQ(HostSessionFormatText(zolzu2::Session(), buffer, 12, "%g", &big, 1), 5);
  EXPECT_EQ(std::string(buffer, 5), "3e+09");

  const uint32_t seven = 7, wide = 0x12345678;
  // The four bytes are read as one number and padded to eight digits, so 7 gives "00000007".
  EXPECT_EQ(HostFormatHex(&seven, 4, 8, 0, buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "00000007");
  // Refill the buffer so that a refused call that wrote even its first digit would show up below.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(HostFormatHex(&wide, 4, 6, 0, buffer), -1);  // 8 digits do not fit 6
  EXPECT_EQ(HostFormatHex(&wide, 3, 8, 0, buffer), -1);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(HostFormatHex(&wide, 2, 4, 0, buffer), 4);  // the low two bytes
  EXPECT_EQ(std::string(buffer, 4), "5678");
}

TEST_F(CoreTest, LogLineClassAndRefusal) {
  // %2z sets the class shown as "[2]" and consumes no insert, which leaves "ON" for %s.
  EXPECT_EQ(zolzu2::LogLine("%2zEXPLORER DEBUG INFORMATION IS %s.", ins::CStr("ON")), 0);
  EXPECT_EQ(zoltest::LastOf(host().Log()), "[2] EXPLORER DEBUG INFORMATION IS ON.");
  EXPECT_EQ(zolzu2::LogLine("Drag REP is '%s'"), StatusFailed);
  // The refused line must leave exactly one fault, carrying the formatter's own problem text.
  auto faults = TakeFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("has no insert"), std::string::npos);
}

TEST_F(CoreTest, MessageTextsFromTheCatalog) {
  // Messages of the test's own: one it sets, one nobody did.
  constexpr msg::MessageId kMembers{msg::ExplorerSet, 1}, kMissing{999, 5};
  host().messages().Set(kMembers, "Library %8b has %d members.");
  char buf[64];
  int32_t n = zolzu2::MessageText(buf, sizeof buf, kMembers, ins::Field("WORK    ", 8), ins::Int(3));
  EXPECT_EQ(std::string(buf, n), "Library WORK has 3 members.");
  // The length answered never exceeds the capacity, and nothing is written past it.
  buf[7] = '#';
  // Unlike the session formats, which write nothing when the text does not fit, this call cuts it:
  // the full text has 27 characters, the capacity is 7, and 7 is returned. buf[7] is the first
  // byte past that capacity.
  n = zolzu2::MessageText(buf, 7, kMembers, ins::Field("WORK    ", 8), ins::Int(3));
  EXPECT_EQ(n, 7);
  EXPECT_EQ(buf[7], '#');
  // A message without a text still yields something readable, its number in brackets.
  n = zolzu2::MessageText(buf, sizeof buf, kMissing);
  EXPECT_EQ(std::string(buf, n), "[" + zoltest::MessageNumber(kMissing) + "]");
}

TEST_F(CoreTest, ReturnCodeTextTakesTheStatusInserts) {
  // A status of the test's own, with its text.
  constexpr Status kFolderNotEmpty = static_cast<Status>(0x8000102fu);
  host().messages().Load("status 0x8000102f ERROR: Folder %*s is not empty.\n");
  const char path[] = "/tmp/x";
  Insert in[] = {ins::Text(path, 6)};
  // The inserts are handed over ahead of time because HostReturnCodeText has no parameter for
  // them, so this call must come first.
  HostSetStatusInserts(in, 1);
  char buf[80];
  int32_t n = HostReturnCodeText(nullptr, buf, kFolderNotEmpty, sizeof buf, 0, 0);
  EXPECT_EQ(std::string(buf, n), "ERROR: Folder /tmp/x is not empty.");
  n = HostReturnCodeText(nullptr, buf, StatusCancelled, sizeof buf, 0, 0);
  EXPECT_EQ(std::string(buf, n), "WARNING: The operation was cancelled.");
}

// A catalog read into sorted tables answers as the lines say, a later line of one key
// over an earlier one; a copy shares it until it changes, and keeps what it read after
// the text and the first holder are gone.
TEST(MessagesTest, ACatalogReadsInAnyOrderAndCopiesOutliveItsText) {
  // Declared outside the block so that it outlives both the source text and the catalog it is
  // copied from.
  auto copy = std::make_unique<sim::Messages>();
  {
    sim::Messages first;
    sim::MessagesError error;
    std::string text =
        "# catalog\n9 2 nine two\n-1 5 minus\n9 1 nine one\nstatus 0x8000102f failed\nnot a line\n"
        "9 2 nine two again\r\n0 0 \n";
    // Load reports failure for "not a line", the sixth line counting the comment, but still reads
    // on: the later "9 2" line replaces the earlier one and its carriage return is dropped.
    EXPECT_FALSE(first.Load(text, &error));
    EXPECT_EQ(error.line, 6);
    // Overwrite the source so that a catalog still pointing into it would answer with question
    // marks.
    text.assign(text.size(), '?');
    *copy = first;
    // These changes come after the copy and must stay in first; the table below expects the copy
    // to keep "nine one" and "minus".
    first.Set(9, 1, "changed");
    first.Remove(-1, 5);
    EXPECT_EQ(first.Text(9, 1), "changed");
    EXPECT_EQ(first.Text(-1, 5), std::nullopt);
  }
  // An entry with an empty text, key 0 0, differs from a missing one, key 9 3, which answers
  // nullopt.
  const std::pair<std::pair<int32_t, int32_t>, std::optional<std::string_view>> cases[] = {
      {{9, 1}, "nine one"}, {{9, 2}, "nine two again"}, {{-1, 5}, "minus"}, {{0, 0}, ""}, {{9, 3}, std::nullopt},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(copy->Text(key.first, key.second), text) << key.first << " " << key.second;
  EXPECT_EQ(copy->StatusText(0x8000102fu), "failed");
  copy->SetStatusText(0x8000102fu, "again");
  EXPECT_EQ(copy->StatusText(0x8000102fu), "again");
}

TEST_F(CoreTest, IssuedMessagesReachTheTranscript) {
  host().messages().Set(msg::CounterTooLarge, "Counter %*s does not fit.");
  EXPECT_EQ(zolzu2::IssueMessage(msg::CounterTooLarge, ins::Text("NAME", 4)), 0);
  EXPECT_TRUE(host().TranscriptHas("message", zoltest::MessageNumber(msg::CounterTooLarge) + " Counter NAME does not fit."));
}

TEST_F(CoreTest, PoolsZeroFillOnRequestAndFailAfterN) {
  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  auto* zeroed = static_cast<unsigned char*>(pool->allocate(pool, 16, PoolFlagsRecord));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(zeroed[i], 0);
  // One more allocation succeeds; the one after it returns null and raises the pending-error flag.
  host().pools().FailAfter(pool, 1);
  EXPECT_NE(pool->allocate(pool, 8, 0), nullptr);
  EXPECT_EQ(HostErrorPending(), 0);
  EXPECT_EQ(pool->allocate(pool, 8, 0), nullptr);
  EXPECT_EQ(HostErrorPending(), 1);
  EXPECT_EQ(pool->free(pool, zeroed, 16, 0), 0);
  EXPECT_EQ(HostPoolDestroy(pool), 0);
  // The provoked failure left the flag set, and nothing above resets it.
  host().SetErrorPending(false);
}

TEST_F(CoreTest, AccountingNamesWhatWasLeftBehind) {
  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  CallbackHandle h = nullptr;
  // The owner is the host's record, not the pool, so destroying the pool does not release this
  // handle and it needs its own free below.
  zolzu2::MakeCallback(HostErrorPending, &h, host().HostOwnerRecord());
  void* scratch = HostAllocate(10);
  auto problems = host().Accounting();
  ASSERT_EQ(problems.size(), 3u);
  // Each phrase must match exactly one problem, so one leak reported twice cannot hide another
  // that was missed.
  for (const char* what : {"never destroyed", "scratch block", "never released"}) {
    int hits = 0;
    for (const auto& p : problems) hits += p.find(what) != std::string::npos;
    EXPECT_EQ(hits, 1) << what;
  }
  HostPoolDestroy(pool);
  HostFreeCallbackHandle(h);
  HostFree(scratch);
  EXPECT_TRUE(host().Accounting().empty());
}

TEST_F(CoreTest, DestroyingAPoolReleasesTheHandlesItOwns) {
  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  CallbackHandle h = nullptr;
  zolzu2::MakeCallback(HostErrorPending, &h, pool);
  EXPECT_EQ(host().LiveCallbacks(), 1);
  HostPoolDestroy(pool);
  EXPECT_EQ(host().LiveCallbacks(), 0);
}

// Lines are kept in blocks, each as what it shares with the line before and the rest: a
// line at a block's end, one longer than a block, empty ones, ones on either side of a
// length's one-byte limit, and ones that begin or end as the one before, or both, or are it
// or a part of it, read back whole and in order, up to the line count the open gave; an open
// starts anew.
TEST_F(CoreTest, TheClipboardKeepsEveryLineWholeAcrossItsBlocks) {
  auto& clipboard = host().area<sim::Clipboard>();
  clipboard.SetShowLines(false);
  // The count is exactly the 3000 lines of the loop plus "last", so the next write after them is
  // one too many.
  uint32_t capacity = 100000, word = 0, count = 3001;
  ASSERT_EQ(HostClipboardOpen("DEFAULT ", 2, &capacity, &word, &count, nullptr), 0);
  std::vector<std::string> lines;
  // Neighbours overlap on purpose. "abcabc" after "abcabcabc" matches six characters at the front
  // and six at the end but is only six long, so the shared parts must not be counted twice; "aa"
  // and "aXa" do the same around a middle that comes and goes.
  const std::vector<std::string> alike = {"abcabcabc", "abcabc", "abcabc", "", "abc", "aXa", "aa", "aXa", "Xaa"};
  for (int i = 0; i < 3000; ++i) {
    if (i < 1000 || i == 1500) lines.push_back(std::string(i == 1500 ? 70000 : i % 131, static_cast<char>('a' + i % 26)));
    else if (i < 2000) lines.push_back("\"M" + std::to_string(100000 + i) + "\",\"\",\"DATA\"" + std::string(i % 7, ' '));
    else lines.push_back(alike[static_cast<size_t>(i) % alike.size()]);
  }
  lines.push_back("last");
  char work[16];
  for (const std::string& line : lines)
    ASSERT_EQ(HostClipboardWrite(3, static_cast<int32_t>(line.size()), line.data(), work, nullptr), 0);
  // Refused because the count is used up; the comparison after the close also proves that "over"
  // was not stored.
  EXPECT_EQ(HostClipboardWrite(3, 4, "over", work, nullptr), StatusFailed);
  ASSERT_EQ(HostClipboardClose(nullptr), 0);
  EXPECT_EQ(clipboard.Lines(), lines);
  ASSERT_EQ(HostClipboardOpen("DEFAULT ", 2, &capacity, &word, &count, nullptr), 0);
  ASSERT_EQ(HostClipboardWrite(3, 3, "new", work, nullptr), 0);
  ASSERT_EQ(HostClipboardClose(nullptr), 0);
  EXPECT_EQ(clipboard.Lines(), std::vector<std::string>{"new"});
}

TEST_F(CoreTest, LoadModuleFindsASiblingByNameAndNumber) {
  static auto probe = +[]() -> Status { return 77; };
  host().AddSibling(sim::SiblingModule{0x30048, "ZOLTEST ", {nullptr, reinterpret_cast<RoutineEntry>(probe)}});
  EXPECT_EQ(HostLoadModule(0x30048, "ZOLTEST ", 1), 0);
  // The slot index is the low 16 bits of the module number, 0x0048 for 0x30048. Routine 1 is the
  // probe, which must be cast back to its real type before the call.
  const HostModuleSlot& slot = host().Context()->modules[0x0048];
  EXPECT_EQ(reinterpret_cast<Status (*)()>(slot.routines[1])(), 77);
  // Number and name must both match the sibling: the right number with another name fails, and so
  // does the right name with another number.
  EXPECT_EQ(HostLoadModule(0x30048, "ZOLNONE ", 1), StatusFailed);
  EXPECT_EQ(HostLoadModule(0x30049, "ZOLTEST ", 2), StatusFailed);
}

}  // namespace
