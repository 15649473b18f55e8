/*
 * Tests the simulated host's controls at two levels. The plain tests drive the containers under a
 * control (item texts, row cells, runs of item attributes, row lookups), often against a simple
 * vector or scan that gives the expected answer. The fixture tests make controls in a frame named
 * "Controls", change them through host calls or a script of user steps, and compare attributes,
 * transcripts and the strings that a recording callback leaves in a shared static list. Texts and
 * rows that a query hands out must go back through ControlCleanupResources, since the host counts
 * them and reports what is left.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_folders.h"
#include "module/host_calls.h"
#include "simhost/controls/item_list.h"
#include "simhost/controls/list_rows.h"
#include "simhost/controls/row_cells.h"
#include "simhost/script/script.h"
#include "tests/support/test_frame.h"

namespace {

// Codes the host keeps without knowing their meaning, and one nobody set.
constexpr int16_t kKeptNumber = 4242, kKeptText = 4243, kNeverSet = 4244;
// A class of the test's own, created by a function of the test.
constexpr int32_t kTestClass = 0x7777;

// Gives the word that recorded events start with. A kind without a case keeps its number, so an
// unexpected event shows up readably in a failed comparison.
std::string KindName(uint32_t kind) {
  switch (kind) {
    case EventPressed: return "pressed";
    case EventTextChanged: return "changed";
    case EventEnter: return "enter";
    case EventActivated: return "activated";
    case EventStepUp: return "up";
    case EventStepDown: return "down";
    default: return "kind " + std::to_string(kind);
  }
}

// The fixture for controls in one frame. Its recorder turns callback arguments into one line of
// text per event, so a test can compare a whole sequence at once.
class ControlsTest : public zoltest::FrameTest {
 protected:
  ControlsTest() : FrameTest("Controls") {}
  // The attribute list is a by-value parameter and is gone when Make returns, so the host has to
  // take what it needs during the call. A failed creation is reported without stopping the test,
  // because ASSERT cannot be used in a function that returns a value.
  ControlHandle* Make(int32_t cls, std::vector<ControlAttribute> list = {}, CallbackHandle callback = nullptr) {
    ControlHandle* c = nullptr;
    EXPECT_EQ(HostCreateControl(&c, window(), 0, cls, list.data(), static_cast<int32_t>(list.size()), callback), 0);
    return c;
  }
  // Records every event the control's callback receives.
  CallbackHandle Recorder() {
    CallbackHandle h = nullptr;
    // The callback belongs to the frame's owner, and the tests that use the handle do not free it
    // themselves.
    zolzu2::MakeCallback(&Record, &h, frame()->owner);
    return h;
  }
  // Static because the host calls it as a plain function, which is why the events it fills are
  // static too. The number of entries tells a row event from a simple one: a button press gives
  // "pressed value 1", a list selection adds icon, cells, datum and selection count.
  static Status Record(ControlHandle*, ControlEvent* event, ControlAttribute* data, int32_t count) {
    std::string e = KindName(event->kind) + " value " + std::to_string(event->value);
    if (count == RowEventEntries) {
      auto* cells = static_cast<TextItem*>(data[RowEventCells].pointer);
      e += " icon " + std::to_string(data[RowEventIcon].value) + " cells";
      // A cell is read by its length, so an empty cell adds just the blank before it: the list's
      // third row would read "c " after "cells ".
      for (int64_t i = 0; i < data[RowEventCells].value; ++i) e += " " + std::string(cells[i].text, cells[i].length);
      // The datum is left out when the pointer is null, as in the event for an emptied selection.
      if (auto* datum = static_cast<const char*>(AttrValuePointer(data[RowEventUserData]))) e += " datum " + std::string(datum);
      e += " selected " + std::to_string(data[RowEventSelection].value);
    }
    events.push_back(e);
    return 0;
  }
  // Shared by the tests of the process, so a test that compares it has to clear it before it makes
  // the events it expects.
  static inline std::vector<std::string> events;
};

// A choice's items take inserts anywhere in blocks; the blocks must split and renumber so
// that the list reads as a plain vector given the same inserts would.
TEST(ItemListTest, InsertsAnywhereReadLikeAVector) {
  // A fixed seed makes the same sequence in each run, so a failure can be repeated. The 3000
  // inserts leave 3031 items, since 31 of them carry two texts.
  std::mt19937 rng(7);
  sim::ItemList list;
  std::vector<std::string> plain;
  for (int i = 0; i < 3000; ++i) {
    // One insert in five goes to the end and the others anywhere; the + 1 lets a random place be
    // the end too, and keeps the modulus from being zero while the list is empty.
    size_t at = i % 5 == 0 ? plain.size() : rng() % (plain.size() + 1);
    std::vector<std::string> texts{std::to_string(i)};
    if (i % 97 == 0) texts.push_back("pair" + std::to_string(i));
    list.insert(at, texts.begin(), texts.end());
    plain.insert(plain.begin() + static_cast<ptrdiff_t>(at), texts.begin(), texts.end());
  }
  ASSERT_TRUE(list == plain);
  // Reading by index has to find the right block for a position, which a comparison from front to
  // back need not show, so positions across the list are read singly as well.
  for (size_t i = 0; i < plain.size(); i += 37) EXPECT_EQ(list[i], plain[i]) << i;
  // Assignment drops the 3031 items and starts again with two, so nothing of the old blocks may
  // show through.
  list = std::vector<std::string>{"a", "b"};
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b"}));
  list.clear();
  EXPECT_TRUE(list.empty() && list.begin() == list.end());
}

// A cell set past the end adds empty ones, a cell may be set from a text of the same
// block, and a change to a row is none to its copy.
TEST(RowCellsTest, SetGrowsLeavesCopiesAsTheyWereAndTextsMayComeFromIt) {
  sim::RowCells cells{"name", "", "path/name"};
  // The row has cells 0 to 2, so setting cell 5 makes it six cells long with 3 and 4 empty. The
  // text given is a view into the row itself: it must be copied before the row lets its old
  // storage go.
  cells.Set(5, cells.View(2));
  EXPECT_EQ(cells.Texts(), (std::vector<std::string>{"name", "", "path/name", "", "", "path/name"}));
  sim::RowCells copy = cells;
  // The new text does not fit in the place of the old one. The copy taken before must still read
  // "name", and cell 5 behind the changed one must keep its text.
  cells.Set(0, "a much longer name than the one before");
  EXPECT_EQ(copy[0], "name");
  EXPECT_EQ(cells.at(0), "a much longer name than the one before");
  EXPECT_EQ(cells.View(5), "path/name");
  EXPECT_THROW((void)cells.at(6), std::out_of_range);
  EXPECT_TRUE(sim::RowCells().empty());
}

// Rows filled together share one block: each row keeps its cells whatever becomes of the
// others (removed, changed, refilled from their own texts) and of the rows it came with.
TEST(RowCellsTest, RowsFilledTogetherKeepTheirCellsWhateverBecomesOfTheOthers) {
  constexpr size_t kRows = 3000;
  std::vector<std::string> names(kRows);
  // The tail of zero to six letters makes the texts differ in length, so a cell found by a fixed
  // step from its neighbour would read wrong. Row 8 is "member8x", and its three cells are
  // "member8x", an empty one and "mber8x".
  for (size_t r = 0; r < kRows; ++r) names[r] = "member" + std::to_string(r) + std::string(r % 7, 'x');
  auto text = [&](size_t r, size_t k) { return k == 1 ? std::string_view() : std::string_view(names[r]).substr(k); };
  std::vector<sim::RowCells> rows(kRows);
  sim::RowCells::Fill(kRows, 3, text, [&](size_t r) -> sim::RowCells& { return rows[r]; });
  // A copy of a row that the next line removes. It is checked last, when the rows it was filled
  // with are gone as well.
  sim::RowCells kept = rows[1500];
  // Rows 1000 to 1999 go, so rows[1000] is now the row filled as 2000. Row 999 then takes its
  // second cell from that neighbour, a text that may lie in the block both share.
  rows.erase(rows.begin() + 1000, rows.begin() + 2000);
  rows[999].Set(1, rows[1000].View(0));
  auto expect = [&](const sim::RowCells& row, size_t r, std::string_view second) {
    EXPECT_EQ(row.Texts(), (std::vector<std::string>{names[r], std::string(second), names[r].substr(2)})) << r;
  };
  for (size_t r : {size_t{0}, size_t{998}}) expect(rows[r], r, "");
  expect(rows[999], 999, names[2000]);
  expect(rows[1000], 2000, "");
  expect(rows.back(), kRows - 1, "");
  // Refilled from their own texts: every text is read before a row changes.
  sim::RowCells::Fill(2, 3, [&](size_t r, size_t k) { return rows[1 - r].View(k); },
                      [&](size_t r) -> sim::RowCells& { return rows[r]; });
  expect(rows[0], 1, "");
  expect(rows[1], 0, "");
  rows.clear();
  expect(kept, 1500, "");
}

// A row's cells read back whole, each NUL-terminated as the host hands them out, whatever
// their size (on either side of 64 KB of text), in one block with short rows before and
// after, and where a cell repeats the one above it.
TEST(RowCellsTest, RowsOfAnyTextSizeShareABlockAndReadBackWhole) {
  // 65535 is the largest length that 16 bits hold and 65536 the first that they do not; 70001 is
  // well past it, and 0 makes the long row three empty cells.
  for (const size_t total : {size_t{0}, size_t{65535}, size_t{65536}, size_t{70001}}) {
    std::string big(total, ' ');
    // The letters repeat after 23, and 65536 leaves a remainder of 9 when divided by 23, so a
    // place that lost its upper bits reads a different letter instead of matching by chance.
    for (size_t i = 0; i < total; ++i) big[i] = static_cast<char>('a' + i % 23);
    // The long text is cut at half its length, so 70001 bytes become cells of 35000 and 35001. The
    // views point into big, which has to outlive the fill and the comparisons below.
    const std::vector<std::vector<std::string_view>> texts = {
        {"m1", "", "DATA"}, {std::string_view(big).substr(0, total / 2), "", std::string_view(big).substr(total / 2)},
        {"", "x", ""}, {"m2", "x", std::string_view(big).substr(total / 2)}};
    std::vector<sim::RowCells> rows(texts.size());
    sim::RowCells::Fill(
        texts.size(), 3, [&](size_t r, size_t k) { return texts[r][k]; },
        [&](size_t r) -> sim::RowCells& { return rows[r]; });
    // Row 0 is not copied, so kept[r - 1] stands for row r, and clearing the rows leaves the
    // copies as the holders of the block.
    const std::vector<sim::RowCells> kept(rows.begin() + 1, rows.end());  // copies hold the same block
    rows.clear();
    for (size_t r = 1; r < texts.size(); ++r) {
      const sim::RowCells& row = kept[r - 1];
      ASSERT_EQ(row.size(), 3u) << total;
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(row.View(k), texts[r][k]) << total << " row " << r << " cell " << k;
        // The length does not count the closing NUL, so the byte at that place must be the NUL
        // itself, for an empty cell too.
        EXPECT_EQ(row.Items()[k].text[row.Items()[k].length], '\0') << total << " row " << r << " cell " << k;
      }
    }
  }
}

// Items given the same attributes in order share a run; an item changed, erased or given
// others later answers alone, and its neighbours keep what they had.
TEST(ItemAttributeTableTest, RunsSplitWhereOneItemChangesAndNoOtherFollows) {
  // Builds a set that holds the Record attribute alone, so two sets made from the same value are
  // equal and can share a run.
  auto set = [](int64_t value) {
    sim::ItemAttributes a;
    EXPECT_TRUE(a.Store(AttrInt(zolzu2::item::Record, value)));
    return a;
  };
  // Answers -1 both for an item the table does not know and for one whose set has no Record. Item
  // 30 is therefore looked up directly at the end.
  auto value = [](const sim::ItemAttributeTable& t, uint64_t item) -> int64_t {
    const sim::ItemAttributes* a = t.Find(item);
    return a && a->Find(zolzu2::item::Record) ? a->Find(zolzu2::item::Record)->value : -1;
  };
  sim::ItemAttributeTable table;
  for (uint64_t item = 10; item < 20; ++item) table.Put(item, set(7));
  EXPECT_EQ(table.runs(), 1u);
  table.Put(21, set(7));  // not next: a run of its own
  table.Put(22, set(8));
  EXPECT_EQ(table.runs(), 3u);
  // Own takes the item out of its run before handing out its set, so the change reaches item 15
  // and not 14 or 16, which were stored with it.
  table.Own(15).Put({zolzu2::item::Record, AttrInteger, 5, {}});
  // The reference is kept across Own(19), which splits off one more set. It has to stay valid, as
  // the check after it reads through it.
  sim::ItemAttributes& first = table.Own(10);
  first.Put({zolzu2::item::Record, AttrInteger, 1, {}});
  table.Own(19).Put({zolzu2::item::Record, AttrInteger, 9, {}});
  EXPECT_EQ(first.Find(zolzu2::item::Record)->value, 1);  // still where it was
  table.Erase(12);
  table.Put(13, set(3));
  table.Own(30);  // an item that kept none gets an empty set
  // Entry n belongs to item n + 9. Items 9 and 20 were never put and 12 was erased, so they give
  // -1; 10, 13, 15 and 19 have values of their own, and the rest of the first run still gives 7.
  const std::vector<int64_t> want = {-1, 1, 7, -1, 3, 7, 5, 7, 7, 7, 9, -1, 7, 8};
  for (uint64_t item = 9; item < 23; ++item) EXPECT_EQ(value(table, item), want[item - 9]) << item;
  // Own(30) stored a set without attributes, so the item is found though it has no Record.
  ASSERT_NE(table.Find(30), nullptr);
  EXPECT_FALSE(table.Find(30)->Has(zolzu2::item::Record));
}

// The rows' lookups are built once and followed through claims; every other change must
// make them answer as a scan of the rows would.
TEST(ListRowsTest, LookupsAnswerAsAScanWouldThroughAnyChange) {
  // The seed is fixed, so a step number in a failure names the same state in the next run. The
  // three ints serve by address alone, and having so few of them makes many rows share a key.
  std::mt19937 rng(11);
  int data[3];
  sim::ListRows rows;
  uint64_t nextItem = 1;
  // The plain answer for FirstWithoutItem: the first row in list order with this datum and no item
  // yet. It reads the rows as const, so the scan cannot itself count as a change to them.
  auto scanFirst = [&](const void* d) -> const sim::ListRow* {
    for (const sim::ListRow& r : std::as_const(rows))
      if (r.userData == d && !r.item) return &r;
    return nullptr;
  };
  auto scanItem = [&](uint64_t item) -> const sim::ListRow* {
    for (const sim::ListRow& r : std::as_const(rows))
      if (r.item == item) return &r;
    return nullptr;
  };
  for (int step = 0; step < 4000; ++step) {
    void* d = &data[rng() % 3];
    // Six of the eight draws each pick a change of their own; the other two share the default, so
    // about a quarter of the steps compare the lookups with the scans.
    switch (rng() % 8) {
      case 0: {  // rows added at once, as a fill adds them
        std::vector<sim::ListRow> made(rng() % 40);
        for (auto& r : made) r.userData = &data[rng() % 3];
        if (rows.empty()) rows = std::move(made);
        else rows.insert(rows.begin() + static_cast<ptrdiff_t>(rng() % (rows.size() + 1)), made.begin(), made.end());
        break;
      }
      case 1:
        if (!rows.empty()) {
          const size_t at = rng() % rows.size();
          rows.erase(rows.begin() + static_cast<ptrdiff_t>(at), rows.begin() + static_cast<ptrdiff_t>(at + 1));
        }
        break;
      case 2:  // a row changed in place
        if (!rows.empty()) rows[rng() % rows.size()].userData = d;
        break;
      case 3: {
        sim::ListRow r;
        r.userData = d;
        // Item numbers are handed out upwards and never reused, and 0 means that a row has no
        // item. A number below nextItem was therefore given once, though its row may be gone.
        r.item = nextItem++;
        rows.AppendWithItem(std::move(r));
        break;
      }
      case 4:
        if (!rows.empty()) {
          // Claims a row picked at random, which need not be the first one waiting for its datum,
          // so the lookup must pass over a claimed row in the middle too. A row that has an item
          // is left alone.
          sim::ListRow& r = rows.Unindexed(rng() % rows.size());
          if (!r.item) rows.Claim(r, nextItem++);
        }
        break;
      case 5:  // items deleted one after another, as a view that is left deletes them
        if (nextItem > 1) {
          std::vector<std::pair<uint64_t, bool>> erased;
          // Draws one to six numbers and works out the expected answers before anything is erased,
          // so that the erasures below run with no scan between them.
          for (int n = static_cast<int>(rng() % 6); n >= 0; --n) {
            const uint64_t item = 1 + rng() % (nextItem - 1);
            bool held = scanItem(item) != nullptr;
            // A number drawn twice in this batch can be erased just once: if item 5 is held and
            // drawn twice, the answers must be true and then false.
            for (const auto& [before, was] : erased) held = held && before != item;
            erased.emplace_back(item, held);
          }
          for (const auto& [item, held] : erased) EXPECT_EQ(rows.EraseItem(item), held);
        }
        break;
      default: {
        // The addresses are compared, not the contents, as several rows may look alike. The row
        // found is then claimed, so the next lookup for this datum has to move on to a later row.
        const sim::ListRow* want = scanFirst(d);
        sim::ListRow* got = rows.FirstWithoutItem(d);
        ASSERT_EQ(got, want) << "step " << step;
        if (got) rows.Claim(*got, nextItem++);
        // Until a number has been given, the modulus would be zero. The number drawn may belong to
        // an erased row, and then both answers must be null.
        if (nextItem > 1) {
          const uint64_t item = 1 + rng() % (nextItem - 1);
          ASSERT_EQ(rows.WithItem(item), scanItem(item)) << "step " << step;
        }
      }
    }
  }
}

TEST_F(ControlsTest, AttributesByCode) {
  ControlHandle* field = Make(ClassEntry, {AttrStr(attr::Text, "hello"), AttrInt(attr::MaxLength, 8), AttrInt(kKeptNumber, 7),
                                         AttrStr(kKeptText, "kept")});
  // One query mixes codes the host knows, codes it merely keeps and one that was not set. The call
  // as a whole still succeeds; the unset code is marked in the status of its own entry.
  ControlAttribute get[] = {AttrQuery(attr::Text, AttrText), AttrQuery(attr::MaxLength), AttrQuery(kKeptNumber),
                            AttrQuery(kKeptText, AttrText),  AttrQuery(kNeverSet),      AttrQuery(attr::Enabled, AttrShort)};
  ASSERT_EQ(ControlGetAttributes(field, get, 6), 0);
  // For a text, value holds the length and pointer the characters; for a number, value is the
  // number itself.
  EXPECT_EQ(std::string(static_cast<char*>(get[0].pointer), get[0].value), "hello");
  EXPECT_EQ(get[1].value, 8);
  EXPECT_EQ(get[2].value, 7);
  EXPECT_EQ(std::string(static_cast<char*>(get[3].pointer), get[3].value), "kept");
  EXPECT_EQ(get[4].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  EXPECT_EQ(get[5].value, 1);  // enabled

  // Handed-out texts are counted until they come back; a second return is a fault.
  EXPECT_EQ(host().area<sim::Controls>().HandedOut(), 2);
  // Taken while the two texts, the field's own and the kept one, are still out, so the accounting
  // has to name them.
  auto problems = host().Accounting();
  EXPECT_NE(std::find(problems.begin(), problems.end(),
                      "1 text (" + std::to_string(attr::Text) + ") of entry#1 handed out by the host and never given back"),
            problems.end());
  // The whole array goes back in one call, and the number entries in it cause no fault. Giving the
  // first entry back again does, and taking that fault here accounts for it.
  ASSERT_EQ(ControlCleanupResources(field, get, 6), 0);
  EXPECT_EQ(host().area<sim::Controls>().HandedOut(), 0);
  ControlCleanupResources(field, get, 1);
  EXPECT_EQ(TakeFaults().size(), 1u);

  // Enabled and SetGreyed are one state; the host's GetState answers it.
  ControlAttribute off[] = {AttrI16(attr::Enabled, 0)};
  // GetState answers 1 for a greyed control, so Enabled 0 reads back as 1, and SetGreyed with 0
  // brings it back to 0.
  ControlSetAttributes(field, off, 1);
  EXPECT_EQ(ControlGetState(field), 1);
  ControlSetGreyed(field, 0);
  EXPECT_EQ(ControlGetState(field), 0);
  // The spare slots answer "not supported", the last one 0.
  EXPECT_EQ(InvokeCallback<method::AddItem>(field->methods->slot[SlotAddItem], field, nullptr, nullptr, 0),
            StatusNotSupported);
  EXPECT_EQ(InvokeCallback<method::Any>(field->methods->slot[SlotLast]), 0);
}

// Six script steps are taken by six waits, but five events are recorded: "abcdef" has 6 bytes
// where the field takes 3, and leaves just a line in the transcript.
TEST_F(ControlsTest, TypingIsBoundedAndReachesTheCallback) {
  events.clear();
  Make(ClassEntry, {AttrInt(attr::MaxLength, 3)}, Recorder());
  Make(ClassNumber, {}, Recorder());
  Make(ClassCheckBox, {AttrStr(attr::Text, "Keep")}, Recorder());
  // A text longer than the field takes is not typed at all, and tells no callback.
  Steps("type \"abcdef\" in entry#1\ntype \"abc\" in entry#1\nenter in entry#1\nup number#1\ndown number#1\n"
        "press \"Keep\"");
  for (int i = 0; i < 6; ++i) HostFrameWaitEvent(frame());
  EXPECT_TRUE(host().TranscriptHas("event", "takes at most 3 bytes, not 6: nothing typed"));
  // A check box's press carries its new state.
  EXPECT_EQ(events, (std::vector<std::string>{"changed value 0", "enter value 0", "up value 0", "down value 0",
                                              "pressed value 1"}));
  ControlAttribute text = AttrQuery(attr::Text, AttrText);
  ControlHandle* field = Control("Controls", "entry#1")->Handle();
  ControlGetAttributes(field, &text, 1);
  EXPECT_EQ(std::string(static_cast<char*>(text.pointer), text.value), "abc");
  ControlCleanupResources(field, &text, 1);
  EXPECT_EQ(Control("Controls", "\"Keep\"")->state, 1);
}

// A field's selection as the module sets it (message 13, from 0 or 1, -1 to the end), read
// back (message 12) and drawn; a new text or typing leaves nothing selected.
TEST_F(ControlsTest, AFieldsSelectionReadsBackAndIsDrawn) {
  ControlHandle* field = Make(ClassEntry, {AttrStr(attr::Text, "quarterly")});
  // Cuts the field's line out of the drawing without its two leading blanks. When the field is not
  // drawn, it returns the whole drawing, so the failure shows what was there.
  auto drawn = [&] {
    const std::string all = sim::DrawFrames(host());
    const size_t at = all.find("  entry#1 ");
    return at == std::string::npos ? all : all.substr(at + 2, all.find('\n', at) - at - 2);
  };
  // Positions count from 1 and the end is one past the last letter taken. "quarterly" has nine
  // letters, so all of it reads as 1 to 10, and 2 to 5 takes letters 2, 3 and 4, "uar".
  const struct {
    int64_t from, to;
    int64_t first, end;  // as message 12 answers
    const char* drawn;   // what show adds to the field's line
  } cases[] = {
      {0, -1, 1, 10, " (all selected)"},
      {1, -1, 1, 10, " (all selected)"},
      {2, 5, 2, 5, " (selected \"uar\")"},
      {4, 2, 4, 4, ""},  // nothing: the caret's place
  };
  for (const auto& c : cases) {
    ControlAttribute range[] = {AttrInt(0, c.from), AttrInt(0, c.to)};
    ASSERT_EQ(ControlMethods(field, ListSelectText, range, 2), 0);
    ControlAttribute read[] = {AttrInt(0, 0), AttrInt(0, 0)};
    ASSERT_EQ(ControlMethods(field, EntryGetSelection, read, 2), 0);
    // For a range that ends before it starts, equal first and end in the table mean "nothing
    // selected". The two values read back need to agree, but their place is not checked.
    if (c.first != c.end) {
      EXPECT_EQ(read[0].value, c.first) << c.from << " " << c.to;
      EXPECT_EQ(read[1].value, c.end) << c.from << " " << c.to;
    } else {
      EXPECT_EQ(read[0].value, read[1].value) << c.from << " " << c.to;
    }
    EXPECT_EQ(drawn(), "entry#1 \"quarterly\"" + std::string(c.drawn)) << c.from << " " << c.to;
  }
  // The whole text is selected anew before each way of changing it. In the second round the field
  // already holds "annual", so typing must drop the selection even though the text stays the same.
  for (const std::string how : {"set", "typed"}) {
    ControlAttribute all[] = {AttrInt(0, 0), AttrInt(0, -1)};
    ControlMethods(field, ListSelectText, all, 2);
    if (how == "set") {
      ControlAttribute text = AttrStr(attr::Text, "annual");
      ControlSetAttributes(field, &text, 1);
    } else {
      ASSERT_TRUE(host().area<sim::Controls>().Type(*Control("Controls", "entry#1"), "annual"));
    }
    EXPECT_EQ(drawn(), "entry#1 \"annual\"") << how;
  }
}

// Starts each test with a list of two columns and three rows whose events are recorded. Rows count
// from 1, and row 3 has an empty second cell.
class ListTest : public ControlsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as Make needs the frame's window.
    ControlsTest::SetUp();
    events.clear();
    list_ = Make(ClassList, {}, Recorder());
    for (const char* heading : {"Name", "Path"}) {
      constexpr int16_t p = attr::ByPosition;
      // The entries share one code, so a message reads them by their place in the array; leaving
      // one out or swapping two would change their meaning.
      ControlAttribute column[] = {AttrInt(p, -1), AttrInt(p, 100), AttrStr(p, heading), AttrInt(p, 0), AttrI16(p, 1),
                                   AttrQuery(p, AttrCallback)};
      ASSERT_EQ(ControlMethods(list_, ListAddColumn, column, 6), 0);
    }
    static TextItem cells[3][2] = {{{1, 0, "a"}, {4, 0, "/a/x"}}, {{1, 0, "b"}, {4, 0, "/b/y"}}, {{1, 0, "c"}, {0, 0, nullptr}}};
    static TextItem* rows[3] = {cells[0], cells[1], cells[2]};
    static int32_t icons[3] = {10, 20, 30};
    // The list keeps these pointers as the rows' data and hands them back in events and row reads,
    // so what they point to must outlive this function.
    static const char* data[3] = {"cmd a", "cmd b", "cmd c"};
    constexpr int16_t p = attr::ByPosition;
    // Icons, cells and data are parallel arrays of three. The -1 in front adds the rows at the
    // end.
    ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 3, icons), AttrRowList(p, 3, 2, rows),
                              AttrArray(p, AttrNodeData, 3, data), AttrArray(p, AttrFlags16, 0, nullptr)};
    ASSERT_EQ(ControlMethods(list_, ListAddRows, add, 5), 0);
  }
  ControlHandle* list_ = nullptr;
};

// One wait takes one script step. Selecting rows 2 and 3 reports the first of them with a count of
// 2; activating "a" makes it the one selected row; an empty selection reports row 0 with no cells
// and no datum.
TEST_F(ListTest, RowsCarryTheirDataIntoEvents) {
  Steps("select 2, 3 in list#1\nactivate \"a\" in list#1\nselect none in list#1");
  HostFrameWaitEvent(frame());
  HostFrameWaitEvent(frame());
  HostFrameWaitEvent(frame());
  EXPECT_EQ(events, (std::vector<std::string>{
                        "pressed value 2 icon 20 cells b /b/y datum cmd b selected 2",
                        "activated value 1 icon 10 cells a /a/x datum cmd a selected 1",
                        "pressed value 0 icon 0 cells selected 0",
                    }));
}

TEST_F(ListTest, RowsAndSelectionAreReadBack) {
  // The rows are given as 3, 1 and must read back as 1, 3: the selection answers in list order,
  // not in the order it was set.
  int32_t chosen[] = {3, 1};
  ControlAttribute select[] = {AttrArray(attr::Selection, AttrIntArray, 2, chosen)};
  ControlSetAttributes(list_, select, 1);
  ControlAttribute get[] = {AttrQuery(attr::RowCount), AttrQuery(attr::ColumnCount), AttrQuery(attr::SelectionCount),
                            AttrQuery(attr::Selection, AttrIntArray), AttrQuery(attr::SelectedRows, AttrList)};
  ControlGetAttributes(list_, get, 5);
  EXPECT_EQ(get[0].value, 3);
  EXPECT_EQ(get[1].value, 2);
  EXPECT_EQ(get[2].value, 2);
  auto* numbers = static_cast<int32_t*>(get[3].pointer);
  EXPECT_EQ(std::vector<int32_t>(numbers, numbers + get[3].value), (std::vector<int32_t>{1, 3}));
  auto** rows = static_cast<TextItem**>(get[4].pointer);
  ASSERT_EQ(get[4].value, 2);
  // For selected rows, value counts the rows and reserved1 the cells in each. The second row of
  // the answer is the list's row 3, so its first cell is "c".
  EXPECT_EQ(get[4].reserved1, 2u);
  EXPECT_EQ(std::string(rows[1][0].text), "c");
  EXPECT_EQ(rows[1][1].length, 0u);

  constexpr int16_t p = attr::ByPosition;
  // The first entry goes in as the row number; icon, cells and datum come back in the entries
  // after it. Row 2 gives 20, "b" with "/b/y", and "cmd b".
  ControlAttribute row[] = {AttrInt(p, 2), AttrInt(p, 0), AttrQuery(p, AttrTextList), AttrQuery(p, AttrPointer),
                            AttrI16(p, 0)};
  ASSERT_EQ(ControlMethods(list_, ListReadRow, row, 5), 0);
  EXPECT_EQ(row[1].value, 20);
  EXPECT_EQ(std::string(static_cast<TextItem*>(row[2].pointer)[1].text), "/b/y");
  EXPECT_STREQ(static_cast<const char*>(AttrValuePointer(row[3])), "cmd b");
  // This message also takes the row number from the first entry. It answers 0, since rows 1 and 3
  // are selected and row 2 is not.
  EXPECT_EQ(ControlMethods(list_, ListRowSelected, row, 1), 0);
  ControlCleanupResources(list_, row, 5);
  ControlCleanupResources(list_, get, 5);

  ControlMethods(list_, ListClearRows, nullptr, 0);
  ControlGetAttributes(list_, get, 1);
  EXPECT_EQ(get[0].value, 0);
  // Row 1 was there before the list was cleared; reading it from an empty list must fail.
  row[0].value = 1;
  EXPECT_EQ(ControlMethods(list_, ListReadRow, row, 5), StatusFailed);
}

// Selected rows whose cells repeat the row before's, or are empty, read back each its own
// text; a row of fewer cells than the list's columns reads empty past its last.
TEST_F(ListTest, SelectedRowsReadBackEveryCellWhereTextsRepeat) {
  ControlMethods(list_, ListClearRows, nullptr, 0);
  static TextItem cells[5][2] = {{{1, 0, "x"}, {4, 0, "DATA"}}, {{1, 0, "y"}, {4, 0, "DATA"}},
                                 {{1, 0, "y"}, {0, 0, nullptr}}, {{4, 0, "DATA"}, {4, 0, "DATA"}},
                                 {{1, 0, "z"}, {4, 0, "VIEW"}}};
  static TextItem* rows[5] = {cells[0], cells[1], cells[2], cells[3], cells[4]};
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 0, nullptr), AttrRowList(p, 5, 2, rows)};
  ASSERT_EQ(ControlMethods(list_, ListAddRows, add, 3), 0);
  // This row brings one cell to a list of two columns, so its second cell has to read back as an
  // empty text and not as a null pointer.
  TextItem* narrow[] = {cells[4]};
  ControlAttribute one[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 0, nullptr), AttrRowList(p, 1, 1, narrow)};
  ASSERT_EQ(ControlMethods(list_, ListAddRows, one, 3), 0);
  // Row 5 is left out, so the last row of the answer is the list's row 6. Its "z" matches the cell
  // of row 5, whose "VIEW" must not turn up beside it.
  int32_t chosen[] = {1, 2, 3, 4, 6};
  ControlAttribute select[] = {AttrArray(attr::Selection, AttrIntArray, 5, chosen)};
  ControlSetAttributes(list_, select, 1);
  ControlAttribute get[] = {AttrQuery(attr::SelectedRows, AttrList)};
  ASSERT_EQ(ControlGetAttributes(list_, get, 1), 0);
  ASSERT_EQ(get[0].value, 5);
  ASSERT_EQ(get[0].reserved1, 2u);
  const std::vector<std::vector<std::string>> want = {
      {"x", "DATA"}, {"y", "DATA"}, {"y", ""}, {"DATA", "DATA"}, {"z", ""}};
  auto** got = static_cast<TextItem**>(get[0].pointer);
  for (size_t r = 0; r < want.size(); ++r)
    for (size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE("row " + std::to_string(r) + " cell " + std::to_string(k));
      ASSERT_NE(got[r][k].text, nullptr);
      EXPECT_EQ(std::string(got[r][k].text, got[r][k].length), want[r][k]);
      EXPECT_EQ(got[r][k].text[got[r][k].length], '\0');
    }
  // Rows of the answer's width are the list's own cells; the narrower one is a copy.
  const sim::ListRows& listed = host().area<sim::Controls>().Find(list_)->rows;
  // Rows 1 to 4 are selected, so answer r and list index r are the same row, and equal addresses
  // prove that no copy was made. The last answer is index 5 of the list.
  for (size_t r = 0; r < 4; ++r) EXPECT_EQ(got[r], listed[r].cells.Items()) << r;
  EXPECT_NE(got[4], listed[5].cells.Items());
  ControlCleanupResources(list_, get, 1);
}

// The rows handed out stay as they were until given back, whatever becomes of the list's
// rows meanwhile: changed, removed, the list cleared and filled again.
TEST_F(ListTest, SelectedRowsOutliveTheRowsTheyPointInto) {
  // The rows are handed out first, then replaced, deleted, cleared and added anew, and the texts
  // are read after that. They must still be the fixture's own, such as "a" and "/a/x" for row 1,
  // not "A" and "/A".
  int32_t chosen[] = {1, 2, 3};
  ControlAttribute select[] = {AttrArray(attr::Selection, AttrIntArray, 3, chosen)};
  ControlSetAttributes(list_, select, 1);
  ControlAttribute get[] = {AttrQuery(attr::SelectedRows, AttrList)};
  ASSERT_EQ(ControlGetAttributes(list_, get, 1), 0);
  ASSERT_EQ(get[0].value, 3);
  constexpr int16_t p = attr::ByPosition;
  TextItem changed[] = {{1, 0, "A"}, {2, 0, "/A"}};
  TextItem* changedRows[] = {changed};
  int32_t first[] = {1};
  ControlAttribute replace[] = {AttrArray(p, AttrIntArray, 1, first), AttrArray(p, AttrIntArray, 0, nullptr),
                                AttrRowList(p, 1, 2, changedRows)};
  ASSERT_EQ(ControlMethods(list_, ListReplaceSelectedRow, replace, 3), 0);
  ControlAttribute remove[] = {AttrInt(p, 2), AttrInt(p, 1)};
  ASSERT_EQ(ControlMethods(list_, ListDeleteRows, remove, 2), 0);
  ControlMethods(list_, ListClearRows, nullptr, 0);
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 0, nullptr), AttrRowList(p, 1, 2, changedRows)};
  ASSERT_EQ(ControlMethods(list_, ListAddRows, add, 3), 0);
  auto** got = static_cast<TextItem**>(get[0].pointer);
  const std::vector<std::vector<std::string>> want = {{"a", "/a/x"}, {"b", "/b/y"}, {"c", ""}};
  for (size_t r = 0; r < want.size(); ++r)
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(std::string(got[r][k].text, got[r][k].length), want[r][k]) << r << " " << k;
      EXPECT_EQ(got[r][k].text[got[r][k].length], '\0');
    }
  // Giving the rows back must work though the list no longer has them, and must bring the count to
  // 0 without a fault.
  ASSERT_EQ(ControlCleanupResources(list_, get, 1), 0);
  EXPECT_EQ(host().area<sim::Controls>().HandedOut(), 0);
  EXPECT_TRUE(TakeFaults().empty());
}

// A node's view gives each row an item in order, all rows naming one entry; an item for
// an entry no row shows is a row of its own.  A long list keeps every item findable.
TEST_F(ListTest, ItemsGoToTheRowsOfTheirEntryInOrderAndAreFound) {
  ControlMethods(list_, ListClearRows, nullptr, 0);
  constexpr int kRows = 5000;
  // The two ints are never read; their addresses tell one entry from another.
  static int entry, other;
  std::vector<std::string> names(kRows);
  std::vector<std::array<TextItem, 2>> cells(kRows);
  std::vector<TextItem*> rows(kRows);
  std::vector<void*> data(kRows, &entry);
  for (int i = 0; i < kRows; ++i) {
    // The vectors have their full size from the start, so the pointers taken into names and cells
    // in this loop stay good until the rows are added.
    names[i] = "m" + std::to_string(i);
    cells[i] = {TextItem{static_cast<uint32_t>(names[i].size()), 0, names[i].c_str()}, TextItem{0, 0, nullptr}};
    rows[i] = cells[i].data();
  }
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 0, nullptr), AttrRowList(p, kRows, 2, rows.data()),
                            AttrArray(p, AttrNodeData, kRows, data.data())};
  ASSERT_EQ(ControlMethods(list_, ListAddRows, add, 4), 0);
  // The first 5000 items name the entry that the rows carry and take them in order. The last one
  // names an entry without a row and adds its own, which makes 5001 rows.
  std::vector<void*> items(kRows + 1);
  for (int i = 0; i <= kRows; ++i) {
    ControlAttribute attrs[] = {AttrInt(zolzu2::item::Record, i), AttrPtr(zolzu2::item::Entry, i < kRows ? &entry : &other)};
    ASSERT_EQ(ControlAddItem(list_, &items[i], attrs, 2), 0);
  }
  ControlAttribute count = AttrQuery(attr::RowCount);
  ControlGetAttributes(list_, &count, 1);
  EXPECT_EQ(count.value, kRows + 1);
  // Looks at both ends and the middle. Item i is on row i + 1, since rows count from 1.
  for (int i : {0, 1, kRows / 2, kRows - 1, kRows}) {
    ControlAttribute record = AttrQuery(zolzu2::item::Record);
    ASSERT_EQ(ControlGetItemAttributes(list_, items[i], &record, 1), 0) << i;
    EXPECT_EQ(record.value, i);
    ControlAttribute row[] = {AttrInt(p, i + 1), AttrInt(p, 0), AttrQuery(p, AttrTextList), AttrQuery(p, AttrPointer)};
    ASSERT_EQ(ControlMethods(list_, ListReadRow, row, 4), 0);
    if (i < kRows)
      EXPECT_EQ(std::string_view(static_cast<TextItem*>(row[2].pointer)[0].text,
                                 static_cast<TextItem*>(row[2].pointer)[0].length), names[i]);
    else
      EXPECT_EQ(row[2].value, 0);  // the entry's own row: no cells
    ControlCleanupResources(list_, row, 4);
  }
  EXPECT_EQ(ControlDeleteItem(list_, items[kRows]), 0);
  // Deleting an item takes its row along, so the second try finds nothing and fails. With item 0
  // deleted as well, 5001 rows become 4999, and item 1 must be found although its row moved up.
  EXPECT_EQ(ControlDeleteItem(list_, items[kRows]), StatusFailed);
  EXPECT_EQ(ControlDeleteItem(list_, items[0]), 0);
  ControlAttribute record = AttrQuery(zolzu2::item::Record);
  ASSERT_EQ(ControlGetItemAttributes(list_, items[1], &record, 1), 0);
  EXPECT_EQ(record.value, 1);
  ControlGetAttributes(list_, &count, 1);
  EXPECT_EQ(count.value, kRows - 1);
  // A row gone from the middle: its neighbours, whose cells were made with it, keep theirs
  // and their items.
  constexpr int kMiddle = kRows / 2;
  EXPECT_EQ(ControlDeleteItem(list_, items[kMiddle]), 0);
  for (int i : {kMiddle - 1, kMiddle + 1}) {
    ASSERT_EQ(ControlGetItemAttributes(list_, items[i], &record, 1), 0) << i;
    EXPECT_EQ(record.value, i);
    // With item 0 gone, item i sits on row i. Deleting item 2500 moves the later rows up by one
    // more, so 2499 is read from row 2499 and 2501 from row 2500.
    ControlAttribute row[] = {AttrInt(p, i < kMiddle ? i : i - 1), AttrInt(p, 0), AttrQuery(p, AttrTextList)};
    ASSERT_EQ(ControlMethods(list_, ListReadRow, row, 3), 0);
    const auto* read = static_cast<TextItem*>(row[2].pointer);
    EXPECT_EQ(std::string_view(read[0].text, read[0].length), names[i]);
    ControlCleanupResources(list_, row, 3);
  }
}

// Items added with the same attributes, to rows of an entry and as rows of their own,
// each keep their own: a change to one is no change to its neighbours.
TEST_F(ListTest, ItemsAddedAlikeChangeOneByOne) {
  ControlMethods(list_, ListClearRows, nullptr, 0);
  static int entry;
  static TextItem cell[2][1] = {{{1, 0, "a"}}, {{1, 0, "b"}}};
  static TextItem* rows[2] = {cell[0], cell[1]};
  void* data[2] = {&entry, &entry};
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 0, nullptr), AttrRowList(p, 2, 1, rows),
                            AttrArray(p, AttrNodeData, 2, data)};
  ASSERT_EQ(ControlMethods(list_, ListAddRows, add, 4), 0);
  // Items 0 and 1 take the two rows of the entry. Items 2 and 3 name no entry and bring a text of
  // their own, so they pass three attributes and add rows.
  void* items[4] = {};
  for (int i = 0; i < 4; ++i) {
    TextItem own{1, 0, "c"};
    ControlAttribute attrs[] = {AttrInt(zolzu2::item::Record, 7), AttrPtr(zolzu2::item::Entry, i < 2 ? &entry : nullptr),
                                AttrArray(attr::Text, AttrText, 1, &own)};
    ASSERT_EQ(ControlAddItem(list_, &items[i], attrs, i < 2 ? 2 : 3), 0) << i;
  }
  // Changes one item of each kind and leaves the one added after it, so 0 and 2 must read 100 and
  // 102 while 1 and 3 keep 7.
  for (int changed : {0, 2}) {
    ControlAttribute set = AttrInt(zolzu2::item::Record, 100 + changed);
    ASSERT_EQ(ControlSetItemAttributes(list_, items[changed], &set, 1), 0);
  }
  for (int i = 0; i < 4; ++i) {
    ControlAttribute record = AttrQuery(zolzu2::item::Record);
    ASSERT_EQ(ControlGetItemAttributes(list_, items[i], &record, 1), 0) << i;
    EXPECT_EQ(record.value, i % 2 ? 7 : 100 + i) << i;
  }
}

TEST_F(ListTest, RowListsThatDisagreeAreRefused) {
  static TextItem cell[2] = {{1, 0, "d"}, {1, 0, "e"}};
  static TextItem* rows[1] = {cell};
  int32_t icons[2] = {1, 2};
  constexpr int16_t p = attr::ByPosition;
  // There are two icons for one row. Both messages must refuse the list with a failed status and
  // one fault each.
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 2, icons), AttrRowList(p, 1, 2, rows)};
  EXPECT_EQ(ControlMethods(list_, ListAddRows, add, 3), StatusFailed);
  EXPECT_EQ(ControlMethods(list_, ListReplaceSelectedRow, add, 3), StatusFailed);
  EXPECT_EQ(TakeFaults().size(), 2u);
}

// A pop-up menu as the module shows one: on the list's pop-up request.
Status ShowMenu(ControlHandle* list, ControlEvent* event, ControlAttribute*, int32_t) {
  // The list sends its other events to the same callback, and they must not open a menu.
  if (event->kind != EventPopupRequest) return 0;
  TextItem items[3] = {{6, 0, "&Open "}, {6, 0, "Delete"}, {5, 0, "Large"}};
  uint32_t flags[3] = {0, MenuItemGreyed, MenuItemChecked};
  int16_t codes[3] = {0, 0, 0};
  constexpr int16_t p = attr::ByPosition;
  // The last entry carries the answer: it goes in as -1, and the host writes the number of the
  // picked item there, counted from 1, or 0 when nothing was picked.
  ControlAttribute menu[] = {AttrArray(p, AttrTextList, 3, items), AttrArray(p, AttrIntArray, 3, flags),
                             AttrArray(p, AttrIntArray, 0, nullptr), AttrArray(p, AttrTextList, 0, nullptr),
                             AttrArray(p, AttrFlags16, 3, codes), AttrInt(p, -1)};
  ControlMethods(list, ListPopupMenu, menu, 6);
  zolzu2::LogLine("chosen %d", ins::Int(menu[5].value));
  return 0;
}

TEST_F(ControlsTest, PopupMenusAnswerFromTheScript) {
  ExpectUnscripted(sim::UnscriptedMenu);
  CallbackHandle menu = nullptr;
  zolzu2::MakeCallback(&ShowMenu, &menu, frame()->owner);
  Make(ClassList, {}, menu);
  // Each pick answers the popup before it, while that popup's wait is still running, so four waits
  // are enough for seven lines. The last popup has no answer, which the test declares as expected
  // at its start.
  Steps(R"(popup list#1
           pick "open"
           popup list#1
           pick 2
           popup list#1
           pick none
           popup list#1)");
  for (int i = 0; i < 4; ++i) HostFrameWaitEvent(frame());
  EXPECT_EQ(host().Log(), (std::vector<std::string>{"chosen 1", "chosen 0", "chosen 0", "chosen 0"}));
  auto menus = Transcript("menu");
  // A menu leaves two lines, what it offered and what was chosen, so the answers are at the odd
  // places. "&Open " is shown and matched without its mark and trailing blank, and in either case.
  ASSERT_EQ(menus.size(), 8u);
  EXPECT_EQ(menus[0], "\"Controls\" list#1: \"Open\", \"Delete\" (greyed), \"Large\" (checked)");
  EXPECT_EQ(menus[1], "\"Controls\" list#1 -> \"Open\"");
  EXPECT_EQ(menus[3], "\"Controls\" list#1 -> nothing (greyed item refused)");
  EXPECT_EQ(menus[5], "\"Controls\" list#1 -> nothing");
  EXPECT_EQ(menus[7], "\"Controls\" list#1 -> nothing (unscripted)");
}

TEST_F(ControlsTest, ChoicesSelectByTextOrNumber) {
  events.clear();
  TextItem names[2] = {{5, 0, "First"}, {6, 0, "Second"}};
  // A choice's press is a row event as well: the value is the item number from 1, the single cell
  // is its text, and the selection count is 1.
  Make(ClassChoice, {AttrArray(attr::Names, AttrTextList, 2, names), AttrInt(attr::Selected, 1)}, Recorder());
  Steps("select \"Second\" in choice#1\nselect 1 in choice#1");
  HostFrameWaitEvent(frame());
  HostFrameWaitEvent(frame());
  EXPECT_EQ(events, (std::vector<std::string>{"pressed value 2 icon 0 cells Second selected 1",
                                              "pressed value 1 icon 0 cells First selected 1"}));
}

TEST_F(ControlsTest, AChoiceAnswersItsItemAsTheSelectedRow) {
  TextItem names[2] = {{5, 0, "First"}, {6, 0, "Second"}};
  ControlHandle* choice = Make(ClassChoice, {AttrArray(attr::Names, AttrTextList, 2, names), AttrInt(attr::Selected, 2)});
  ControlAttribute get[] = {AttrQuery(attr::SelectionCount), AttrQuery(attr::SelectedRows, AttrList)};
  ASSERT_EQ(ControlGetAttributes(choice, get, 2), 0);
  EXPECT_EQ(get[0].value, 1);
  ASSERT_EQ(get[1].value, 1);
  EXPECT_EQ(get[1].reserved1, 1u);
  EXPECT_STREQ(static_cast<TextItem**>(get[1].pointer)[0][0].text, "Second");
  // The rows have to go back before the same query array is filled again, or the host would go on
  // counting them as handed out.
  ControlCleanupResources(choice, get, 2);
  // An item number the choice does not have selects nothing.
  ControlAttribute beyond[] = {AttrInt(attr::Selected, 5)};
  ControlSetAttributes(choice, beyond, 1);
  ASSERT_EQ(ControlGetAttributes(choice, get, 2), 0);
  EXPECT_EQ(get[0].value, 0);
  EXPECT_EQ(get[1].value, 0);
  ControlCleanupResources(choice, get, 2);
}

// A control class of the module's, made the way a composite control makes itself.
struct Composite {
  // The handle and its method table are members of the composite, and the host is given the
  // handle's address, so both last until CompositeDestroy deletes the object.
  ControlHandle handle;
  ControlMethodTable table;
  ControlHandle* entry;
  bool release;
};
// The create routine has a fixed signature, so the tests reach it through these globals. g_release
// is copied into the composite at creation; changing it later does not affect one already made.
inline bool g_release = true;
inline uint32_t g_word = 0;

// The composite does not hold the focus itself but passes it on to its entry field.
Status CompositeFocus(ControlHandle* h) { return ControlSetFocus(static_cast<Composite*>(h->instance)->entry); }

// The order matters: the child goes first, then the instance is given back while the handle still
// exists, then the callback handles in the table are freed. Deleting the composite frees h too, so
// nothing may use h afterwards.
Status CompositeDestroy(ControlHandle* h) {
  auto* c = static_cast<Composite*>(h->instance);
  ControlDestroy(c->entry);
  if (c->release) HostReleaseInstance(h);
  HostFreeCallbackHandle(c->table.slot[SlotDestroy]);
  HostFreeCallbackHandle(c->table.slot[SlotSetFocus]);
  delete c;
  return 0;
}

Status CompositeCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute*, int32_t,
                       CallbackHandle) {
  // The braces zero the whole object, so the slots that are not filled below stay null.
  auto* c = new Composite{};
  g_word = word;
  c->release = g_release;
  // The callbacks receive just the handle, and this pointer is how they get back to the composite.
  c->handle.instance = c;
  c->handle.word = word;
  c->handle.methods = &c->table;
  zolzu2::MakeCallback(&CompositeDestroy, &c->table.slot[SlotDestroy], zolzu2::HostOwnerOf());
  zolzu2::MakeCallback(&CompositeFocus, &c->table.slot[SlotSetFocus], zolzu2::HostOwnerOf());
  HostCreateControl(&c->entry, parent, 0, ClassEntry, nullptr, 0, nullptr);
  *out = &c->handle;
  return 0;
}

TEST_F(ControlsTest, ModuleClassesAreCreatedByTheirRoutine) {
  // Registering the routine under the class number comes first, because Make looks the class up
  // when it creates the control. The number also reaches the routine as its word.
  host().area<sim::Controls>().DefineClass(kTestClass, &CompositeCreate);
  ControlHandle* composite = Make(kTestClass);
  ControlHandle* button = Make(ClassButton, {AttrStr(attr::Text, "OK")});
  EXPECT_EQ(g_word, static_cast<uint32_t>(kTestClass));
  // The window belongs to the first module control made in it.
  EXPECT_EQ(HostWindowControl(window()), composite);
  // The focus held by the composite's child counts as the composite's.
  ControlSetFocus(composite);
  ControlHandle* ring[] = {composite, button};
  // The focus is in the composite's entry field, so the move starts from the composite and answers
  // index 1, the button. The same answer again shows that the call names the next control without
  // moving the focus there.
  EXPECT_EQ(HostFocusMove(window(), ring, 2, 1), 1);
  EXPECT_EQ(HostFocusMove(window(), ring, 2, 1), 1);
  EXPECT_EQ(Control("Controls", "#2")->window->focus, Control("Controls", "entry#1"));
  // Destroying the frame destroys the module control through its Destroy.
  DestroyFrame();
  EXPECT_TRUE(host().Accounting().empty());
}

TEST_F(ControlsTest, AModuleControlThatKeepsItsInstanceIsReported) {
  host().area<sim::Controls>().DefineClass(kTestClass, &CompositeCreate);
  // Set before Make, since the composite copies it when it is created. It is put back before the
  // assertions, so a failure here cannot leave later tests with composites that keep their
  // instance.
  g_release = false;
  Make(kTestClass);
  DestroyFrame();
  g_release = true;
  auto faults = TakeFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "Destroy of " + std::to_string(kTestClass) + "#1 did not give its instance back (HostReleaseInstance)");
}

}  // namespace
