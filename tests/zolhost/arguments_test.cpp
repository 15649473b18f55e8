// Records written by field on a runner line: each kind of field, the values refused with
// the field's name, the words a line splits into, and a record printed after a routine
// wrote into it; and the arguments of a call, refused where a length, capacity or count
// says more than a text, buffer or array holds, or a handle is of another type.
#include "tools/zolhost/arguments.h"
#include "tools/zolhost/call_arguments.h"
#include "tools/zolhost/call_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "simhost/core/sim.h"

namespace {

using host::RecordLayoutOf;

class RecordForm : public testing::Test {
 protected:
  zolhost::Record Parse(const std::string& text, const host::RecordLayout* expected = nullptr) {
    why_.clear();
    return zolhost::ParseRecord(text, expected, keep_, &why_);
  }
  template <class T>
  T& As(const std::string& text) {
    const zolhost::Record r = Parse(text, RecordLayoutOf<T>::value);
    EXPECT_EQ(why_, "") << text;
    if (!r.at) throw std::runtime_error("refused: " + why_);
    return *static_cast<T*>(r.at);
  }

  std::vector<std::unique_ptr<char[]>> kept_;
  zolhost::Keep keep_ = [this](size_t size) -> void* {
    kept_.push_back(std::make_unique<char[]>(size));  // zeroed
    return kept_.back().get();
  };
  std::string why_;
};

TEST_F(RecordForm, EachKindOfFieldIsWrittenAsItsKindSays) {
  const LibraryItemRef& ref = As<LibraryItemRef>(R"(LibraryItemRef{libref="WORK" catalog="FOLDERS" type="FOLDER"})");
  EXPECT_EQ(std::string(ref.libref, 8), "WORK    ");  // blank padded
  EXPECT_EQ(ref.nameLength, 7);                       // counted
  EXPECT_EQ(std::string(ref.name, 7), "FOLDERS");
  EXPECT_EQ(ref.entryLength, 0);  // a field not given stays zero
  EXPECT_EQ(std::string(ref.type, 8), "FOLDER  ");

  const FolderItemVisual& visual = As<FolderItemVisual>(R"(FolderItemVisual{icon="LIB" iconNumber=0x64})");
  EXPECT_EQ(std::string(visual.icon, 8), std::string("LIB\0\0\0\0\0", 8));  // NUL padded
  EXPECT_EQ(visual.iconNumber, 100u);
  EXPECT_EQ(std::string(As<FolderItemVisual>(R"(FolderItemVisual{icon="EXPLORER"})").icon, 8), "EXPLORER");

  const FolderRecord& folder = As<FolderRecord>(
      R"(FolderRecord{keyText="WORK.DESK.SUB" rows=-3 viewer="view ""one""" items=[FolderItem{name="a" ulX=1.5} FolderItem{name='b' key=null visual=FolderItemVisual{icon="X"}} FolderItem{}]})");
  EXPECT_STREQ(folder.keyText, "WORK.DESK.SUB");
  EXPECT_EQ(folder.rows, -3);
  EXPECT_STREQ(folder.viewer, "view \"one\"");
  // The chain: its ends, its count and each item's links.
  ASSERT_EQ(folder.itemCount, 3u);
  const FolderItem* a = folder.first;
  const FolderItem* b = a->next;
  EXPECT_STREQ(a->name, "a");
  EXPECT_EQ(a->ulX, 1.5);
  EXPECT_EQ(a->prev, nullptr);
  EXPECT_STREQ(b->name, "b");
  EXPECT_EQ(b->key, nullptr);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(std::string(b->visual->icon), "X");
  EXPECT_EQ(b->next, folder.last);
  EXPECT_EQ(folder.last->prev, b);
  EXPECT_EQ(folder.last->next, nullptr);
  EXPECT_EQ(folder.last->name, nullptr);

  EXPECT_EQ(As<FolderRecord>("FolderRecord{items=[]}").first, nullptr);
  EXPECT_EQ(As<CountedName>(R"(CountedName{text="DESK"})").length, 4);
}

TEST_F(RecordForm, AValueThatDoesNotFitIsRefusedWithItsFieldsName) {
  struct Case {
    std::string text;
    std::string why;
  } cases[] = {
      {R"(LibraryItemRef{catalog="ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"})",
       "field catalog \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\" is longer than the 32 characters it holds"},
      {R"(LibraryItemRef{libref="TOOLONGLIB"})", "field libref \"TOOLONGLIB\" is longer than the 8 characters it holds"},
      {"FolderRecord{keyText=\"" + std::string(128, 'K') + "\"}",
       "field keyText \"" + std::string(128, 'K') + "\" is longer than the 127 characters it holds"},
      {"FolderItem{saved=256}", "field saved needs a non-negative integer of 8 bits, not \"256\""},
      {"FolderItem{dropReps=-1}", "field dropReps needs a non-negative integer of 32 bits, not \"-1\""},
      {"FolderRecord{rows=4294967296}", "field rows needs an integer of 32 bits, not \"4294967296\""},
      {"FolderItem{ulX=wide}", "field ulX needs a number, not \"wide\""},
      {"FolderItem{ulX=inf}", "field ulX needs a number, not \"inf\""},
      {"FolderItem{name=plain}", "field name needs a quoted text or null, not \"plain\""},
      {std::string("FolderItem{name=\"a\0b\"}", 22), "field name holds a NUL"},
      {R"(FolderRecord{items=[FolderItem{} FolderItem{visual=FolderItemVisual{icon="ICONNAME9"}}]})",
       "field items[2].visual.icon \"ICONNAME9\" is longer than the 8 characters it holds"},
      {R"(FolderItem{visual=FolderItem{}})", "field visual needs FolderItemVisual, not FolderItem"},
      {R"(FolderRecord{items=FolderItem{}})", "field items needs [ and its FolderItem records ]"},
      {R"(LibraryItemRef{catalogue="X"})",
       "LibraryItemRef has no field catalogue; its fields are libref catalog entry type"},
      {R"(LibraryItemRef{libref="A" libref="B"})", "field libref is given twice"},
      {R"(LibraryItemRef{libref "A"})", "field libref needs = and a value"},
      {R"(LibraryItemRef{libref="A"} extra)", "has more after the record's closing }"},
      {R"(LibraryItemRef{libref="A)", "field libref has a quote that is not closed"},
      {"LibraryItemRef", "needs { after LibraryItemRef"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.text).at, nullptr) << c.text;
    EXPECT_EQ(why_, c.why) << c.text;
  }
  // A record other than the parameter's, and a name that is no record.
  EXPECT_EQ(Parse("FolderItem{}", RecordLayoutOf<LibraryItemRef>::value).at, nullptr);
  EXPECT_EQ(why_, "needs LibraryItemRef, not FolderItem");
  EXPECT_EQ(Parse("Nothing{}").at, nullptr);
  EXPECT_EQ(why_.rfind("no record is named Nothing; the records are CountedName LibraryItemRef", 0), 0u) << why_;
  // Records nested past any the table needs are refused, not followed down the stack.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "FolderItem{subFolder=FolderRecord{items=[";
  EXPECT_EQ(Parse(deep).at, nullptr);
  EXPECT_NE(why_.find("records nest deeper than 64"), std::string::npos) << why_;
}

// A routine reads a libref or a type as a field of its width, whatever the text given:
// a shorter text is blank padded to it, a longer one refused, and a buffer holds at least
// what the routine reads or writes through it.
TEST(CallArguments, FixedFieldsAndBuffersAreAsLargeAsWhatTheRoutineReads) {
  const struct {
    const char* text;
    std::string field, why;
  } texts[] = {
      {"SALES", "SALES   ", ""},
      {"", "        ", ""},
      {"ABCDEFGH", "ABCDEFGH", ""},
      {"ABCDEFGHI", "", "is a field of 8 characters, and \"ABCDEFGHI\" does not fit"},
  };
  for (const auto& t : texts) {
    std::string why;
    EXPECT_EQ(zolhost::FixedField(t.text, 8, &why), t.field) << t.text;
    EXPECT_EQ(why, t.why) << t.text;
  }
  const struct {
    int routine;
    const char* param;
    int64_t least;
  } buffers[] = {
      {31, "libref", LibrefLength},            {63, "type", TypeLength},
      {76, "type", TypeLength},                {82, "action", KeyActionCapacity},
      {8, "title", SelectorTitleSize},         {4, "request", sizeof(MemberSelectorRequest)},
      {55, "value", 1},                        {17, "catalog", sizeof(CountedName)},
      {65, "text", 1},
      {85, "event", KeyEventEntries * sizeof(ControlAttribute)},
      {18, "pair", 2 * sizeof(ControlAttribute)},
      // Given no count, routine 102 reads its four entries whatever the next argument says.
      {102, "list", 4 * sizeof(ControlAttribute)},
      // Records the routine reads as a node's record, an event or a drop's first entry.
      {38, "nodeData", sizeof(NodeData)},      {90, "nodeData", sizeof(NodeData)},
      {96, "nodeData", sizeof(NodeData)},      {86, "event", sizeof(NodeEvent)},
      {89, "event", sizeof(NodeEvent)},        {106, "event", sizeof(NodeEvent)},
      {106, "items", sizeof(ControlAttribute)},
  };
  for (const auto& b : buffers) {
    const calls::Routine& r = calls::kRoutines[b.routine];
    const calls::Param* p = nullptr;
    for (const calls::Param& q : r.params) p = std::string_view(q.name) == b.param ? &q : p;
    ASSERT_NE(p, nullptr) << r.name << " " << b.param;
    EXPECT_EQ(calls::LeastBytes(*p), b.least) << r.name << " " << b.param;
  }
}

// A call's arguments as the runner builds them, against no module: what Build answers.
class CallLine : public testing::Test {
 protected:
  std::string Build(const std::string& line) {
    std::vector<zolhost::Word> words;
    if (!zolhost::SplitWords(line, words) || words.size() < 2) return "bad line";
    int64_t number = 0;
    zolhost::ParseInteger(words[1].text, number);
    routine_ = &calls::kRoutines[number];
    if (words.size() - 2 != routine_->params.size()) return "wrong count";
    return arguments_.Build(*routine_, std::span(words).subspan(2), words_, outs_);
  }

  sim::Sim host_;
  zolhost::CallArguments arguments_{host_};
  const calls::Routine* routine_ = nullptr;
  uint64_t words_[calls::kMaxParams + 1] = {};
  std::vector<zolhost::CallArguments::Out> outs_;
};

TEST_F(CallLine, ALengthCapacityOrCountPastWhatTheCallHandsOverIsRefusedNamingBoth) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      // A buffer and the capacity the routine is told: its sign is a mode, 0 may stand
      // for a default; a quoted text holds its NUL too.
      {R"(call 55 null "T" 1 "P" 1 buffer:32 &0 32)", ""},
      {R"(call 55 null "T" 1 "P" 1 buffer:32 &0 1000)",
       "argument 8 (maximum) lets the routine write 1000 bytes, and argument 6 (value) holds 32"},
      {R"(call 55 null "T" 1 "P" 1 buffer:32 &0 -33)",
       "argument 8 (maximum) lets the routine write 33 bytes, and argument 6 (value) holds 32"},
      {R"(call 55 null "T" 1 "P" 1 "old" &3 4)", ""},
      {R"(call 55 null "T" 1 "P" 1 "old" &4 4)",
       "argument 7 (valueLength) is 4, past the end of argument 6 (value), which holds 3 characters"},
      {R"(call 22 null "T" 1 "a" 1 buffer:254 &0 0 "b" 1 buffer:8 &0 -8 0 &0 null)", ""},
      {R"(call 22 null "T" 1 "a" 1 buffer:253 &0 0 "b" 1 buffer:8 &0 8 0 &0 null)",
       "argument 8 (max1) lets the routine write 254 bytes, and argument 6 (value1) holds 253"},
      {R"(call 107 buffer:8 9 614 680 &0)",
       "argument 2 (size) lets the routine write 9 bytes, and argument 1 (buffer) holds 8"},
      {R"(call 118 "abc" 3 buffer:8 9 &0 1)",
       "argument 4 (capacity) lets the routine write 9 bytes, and argument 3 (output) holds 8"},
      {R"(call 20 "TXT" buffer:512 &513)",
       "argument 3 (length) lets the routine write 513 bytes, and argument 2 (command) holds 512"},
      {R"(call 25 null "T" 1 "P" 1 "L" 1 0 "Q" 1 1 "v" 1 0 buffer:16 &0 0 0 null null)",
       "argument 15 (result) needs buffer:N of at least 255 bytes, which the routine reads or writes (char*), not "
       "buffer:16"},
      // A text and its length: null is the routine's to answer; a field counts its width.
      {R"(call 70 "AB" 2 "BASE" 4 "/x" 2 "" 0 0)", ""},
      {R"(call 70 "AB" 2 "BASE" 4 "/x" 3000 "" 0 0)",
       "argument 6 (pathLength) is 3000, past the end of argument 5 (path), which holds 2 characters"},
      {R"(call 70 "AB" 2 "BASE" 5 null 3000 "" 0 0)",
       "argument 4 (engineLength) is 5, past the end of argument 3 (engine), which holds 4 characters"},
      {R"(call 70 "AB" 2 "BASE" 4 null 3000 "" 0 0)", ""},
      {R"(call 46 7 null record:CountedName{text="X"} 35)",
       "argument 4 (length) is 35, past the end of argument 3 (data), which holds 34 bytes"},
      // A count and the arrays it speaks of.
      {R"(call 48 buffer:256 buffer:16 buffer:8 2)", ""},
      {R"(call 48 buffer:256 buffer:16 buffer:4 2)",
       "argument 4 (count) asks for 2 elements of 4 bytes, and argument 3 (values32) holds 4 bytes"},
      {R"(call 10 &page null null 0 buffer:32 2 null)",
       "argument 6 (count) asks for 2 elements of 32 bytes, and argument 5 (list) holds 32 bytes"},
      // A counted name goes where a counted name, or any record, is taken.
      {R"(call 31 null "SALES   " name:Q1 name:A1)", ""},
      {R"(call 17 null "WORK" buffer:1 name:A1 "SOURCE")",
       "argument 3 (catalog) needs buffer:N of at least 34 bytes, which the routine reads or writes (const "
       "CountedName*), not buffer:1"},
      {R"(call 4 name:REQUEST)", "argument 1 (request) takes MemberSelectorRequest*, and name:NAME gives a CountedName"},
      // Fixed entries: no count handed beside them makes fewer enough.
      {R"(call 102 null buffer:128 0)", ""},
      {R"(call 102 null buffer:32 1)",
       "argument 2 (list) needs buffer:N of at least 128 bytes, which the routine reads or writes (ControlAttribute*), "
       "not buffer:32"},
      // A record, or a counted name, where any record is taken is as large as what is read.
      {R"(call 86 null record:CountedName{text="X"} buffer:40)",
       "argument 2 (event) hands over 34 bytes, and the routine reads 56 through it (void*)"},
      {R"(call 86 null name:X buffer:40)",
       "argument 2 (event) hands over 34 bytes, and the routine reads 56 through it (void*)"},
      // What a call cannot make: pointers a routine follows, a list of texts.
      {R"(call 49 buffer:16 null null null 2)",
       "argument 1 (names) takes NameCell**, pointers the routine follows, which a buffer cannot hold; give null"},
      {R"(call 25 null "T" 1 "P" 1 "L" 1 0 "Q" 1 3 "abc" 1 0 buffer:255 &0 0 0 null null)",
       "argument 12 (valueOrList) is read as a list of texts when argument 11 (controlClass) is 3; a call gives "
       "it null then"},
      {R"(call 25 null "T" 1 "P" 1 "L" 1 0 "Q" 1 3 null 1 0 buffer:255 &0 0 0 null null)", ""},
      // A record's text and the length field beside it.
      {R"(call 4 record:MemberSelectorRequest{heading="Pick" headingLength=4})", ""},
      {R"(call 4 record:MemberSelectorRequest{heading="Pick" headingLength=100000})",
       "argument 1 (request) field headingLength is 100000, past the end of heading, which holds 4 characters"},
      {R"(call 9 record:MemberOrEntrySelectorRequest{headingLength=100000})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Build(c.line), c.why) << c.line;
}

// A handle goes only where its type does: a frame is no control, a listener no frame, a
// buffer no pool.
TEST_F(CallLine, AHandleIsRefusedWhereAnotherTypeIsTaken) {
  EXPECT_EQ(Build("call 74 frame"), "argument 1 (control) takes ControlHandle*, and frame names a HostFrame*");
  EXPECT_EQ(Build("call 14 window null"), "argument 1 (window) takes HostFrame*, and window names a HostWindow*");
  // Zeros are no handle: a pool's entries would be called at address 0.
  EXPECT_EQ(Build("call 110 buffer:64 &names 0"),
            "argument 1 (pool) needs a handle an earlier call kept or null, not \"buffer:64\"");
  EXPECT_EQ(Build("call 74 buffer:64"), "");  // a control's methods are looked up, and refused when missing
  // What routine 44 stores is kept as a listener node.
  ASSERT_EQ(Build("call 44 7 buffer:32 &node"), "");
  const uintptr_t node = 0x1000;
  std::memcpy(outs_.back().at, &node, sizeof node);
  EXPECT_EQ(arguments_.Written(*routine_, outs_), "  node: kept as node\n");
  EXPECT_EQ(Build("call 74 node"), "argument 1 (control) takes ControlHandle*, and node was kept as a ListenerNode*");
  EXPECT_EQ(Build("call 45 node"), "");
  EXPECT_EQ(words_[0], node);
  // A control the host does not know (any more) leads to what was given back.
  ASSERT_EQ(Build("call 29 &gone null null 0 null 0 null"), "");
  const uintptr_t gone = 0x2000;
  std::memcpy(outs_.front().at, &gone, sizeof gone);
  EXPECT_EQ(arguments_.Written(*routine_, outs_), "  out: kept as gone\n");
  EXPECT_EQ(Build("call 74 gone"), "argument 1 (control) names gone, which is destroyed");
}

TEST_F(RecordForm, ARecordPrintsByFieldAndShowsWhatARoutineWroteIntoIt) {
  FolderRecord& folder = As<FolderRecord>(
      R"(FolderRecord{items=[FolderItem{kind="LIBPTR" name="Work" visual=FolderItemVisual{icon="LIBRARY"}}]})");
  const std::string given =
      "  items: 1\n"
      "    1: FolderItem\n"
      "      kind: \"LIBPTR\"\n"
      "      visual: FolderItemVisual\n"
      "        icon: \"LIBRARY\"\n"
      "      name: \"Work\"\n";
  EXPECT_EQ(zolhost::PrintRecord(*RecordLayoutOf<FolderRecord>::value, &folder, 2), given);

  // As a load or a save writes back: numbers, a flag, a text of its own, a second item.
  folder.writable = 1;
  folder.first->visual->iconNumber = 100;
  folder.first->saved = 1;
  char viewer[] = "a \"quoted\"\tview";
  folder.viewer = viewer;
  FolderItem second{};
  std::memcpy(second.kind, "ZOLCMD  ", 8);
  second.prev = folder.first;
  folder.first->next = folder.last = &second;
  folder.itemCount = 3;  // one more than the chain holds
  EXPECT_EQ(zolhost::PrintRecord(*RecordLayoutOf<FolderRecord>::value, &folder, 2),
            "  viewer: \"a \"\"quoted\"\"\\x09view\"\n"
            "  writable: 1\n"
            "  items: 3\n"
            "    1: FolderItem\n"
            "      kind: \"LIBPTR\"\n"
            "      visual: FolderItemVisual\n"
            "        icon: \"LIBRARY\"\n"
            "        iconNumber: 100\n"
            "      name: \"Work\"\n"
            "      saved: 1\n"
            "    2: FolderItem\n"
            "      kind: \"ZOLCMD\"\n"
            "    (the chain ends after 2)\n");

  // A counted length out of its field prints as the length, not as what lies beyond.
  LibraryItemRef& ref = As<LibraryItemRef>(R"(LibraryItemRef{catalog="A"})");
  ref.nameLength = 40;
  EXPECT_EQ(zolhost::PrintRecord(*RecordLayoutOf<LibraryItemRef>::value, &ref, 0), "catalog: length 40 (it holds 32)\n");
}

TEST_F(RecordForm, EveryPartIsVisitedOnceEvenWhenTheRecordsPointBack) {
  FolderRecord& folder = As<FolderRecord>(
      R"(FolderRecord{viewer="v" items=[FolderItem{name="a" visual=FolderItemVisual{} command=FolderItemCommand{command1="c"}} FolderItem{key="k"}]})");
  folder.last->subFolder = &folder;  // a nested folder that is the folder itself
  std::set<void*> seen;
  int visits = 0;
  zolhost::ForEachPart(*RecordLayoutOf<FolderRecord>::value, &folder, [&](void* part) {
    ++visits;
    seen.insert(part);
  });
  // viewer, two items, a's name, visual, command and its text, b's key.
  EXPECT_EQ(visits, 8);
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen.count(&folder), 0u);
  EXPECT_EQ(seen.count(folder.first->command->command1), 1u);
}

TEST(RunnerWords, ARecordIsOneWordThroughItsBracesAndQuotes) {
  std::vector<zolhost::Word> words;
  ASSERT_TRUE(zolhost::SplitWords(R"(call 37 record:R{a="x } y" b=S{c='}'}} "t ""q""" &0)", words));
  std::vector<std::string> texts;
  for (const auto& w : words) texts.push_back(w.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"call", "37", R"(record:R{a="x } y" b=S{c='}'}})", "t \"q\"", "&0"}));
  EXPECT_TRUE(words[3].quoted);
  for (const char* open : {"record:R{a=\"x\"", "record:R{a=\"}", "\"open", "x{y{z}"}) {
    words.clear();
    EXPECT_FALSE(zolhost::SplitWords(open, words)) << open;
  }
}

// The attributes of a control step: numbers, texts and lists, each in kept storage, and
// the words refused with what they should have been.
TEST_F(RecordForm, ControlAttributesTakeNumbersTextsAndLists) {
  std::vector<zolhost::Word> words;
  ASSERT_TRUE(zolhost::SplitWords(R"(control 0x2003 91=3 8204= "Pick ""one""" 8218=-{"CATALOG" 'DATA'} 8235={} 37=-0x10)",
                                  words));
  std::vector<ControlAttribute> list;
  EXPECT_EQ(zolhost::ParseAttributes(words, 2, false, keep_, list), "");
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].code, 91);
  EXPECT_EQ(list[0].value, 3);
  EXPECT_EQ(list[1].valueType, static_cast<uint32_t>(AttrTextAlt));
  EXPECT_EQ(std::string(static_cast<const char*>(list[1].pointer), list[1].value), "Pick \"one\"");
  EXPECT_EQ(list[2].valueType, static_cast<uint32_t>(AttrTextList));
  ASSERT_EQ(list[2].value, -2);
  const auto* items = static_cast<const TextItem*>(list[2].pointer);
  EXPECT_EQ(std::string(items[1].text, items[1].length), "DATA");
  EXPECT_EQ(list[3].value, 0);
  EXPECT_EQ(list[3].pointer, nullptr);
  EXPECT_EQ(list[4].value, -16);

  ASSERT_TRUE(zolhost::SplitWords("get control#1 91 8220", words = {}));
  list.clear();
  EXPECT_EQ(zolhost::ParseAttributes(words, 2, true, keep_, list), "");
  EXPECT_EQ(list.size(), 2u);

  for (const char* bad : {"set control#1 91", "set control#1 8204=", "set control#1 8218={DATA}",
                          "set control#1 x=1", "set control#1 70000=1", "set control#1 91=three",
                          "set control#1 8218={\"a\"} }"}) {
    ASSERT_TRUE(zolhost::SplitWords(bad, words = {})) << bad;
    list.clear();
    EXPECT_NE(zolhost::ParseAttributes(words, 2, false, keep_, list), "") << bad;
  }
}

}  // namespace
