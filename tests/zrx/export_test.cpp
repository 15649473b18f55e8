// Exporting a match's captures and counters into host variables and the symbol table.
#include <cstring>

#include "host/variables.h"
#include "simhost/zrx/zrx_area.h"
#include "tests/zrx/zrx_fixture.h"
#include "zrx/engine.h"

namespace {

using zoltest::ZrxTest;

class ExportTest : public ZrxTest {
 protected:
  // Binds each name to an export name (mode 'x') and switches the export on.
  zolzu2::ZrxPattern* CompileForSymbols(const char* pattern,
                                        std::initializer_list<std::pair<const char*, const char*>> names) {
    zolzu2::ZrxPattern* h = Compile(pattern, "");
    for (auto [name, exportName] : names)
      const_cast<zolzu2::ZrxSymbol*>(zolzu2::zrxsymbol(h, name))->binding = const_cast<char*>(exportName);
    h->exportMode = 'x';
    h->exportSwitch = 1;
    return h;
  }
  sim::ZrxArea& symbols() { return host().area<sim::ZrxArea>(); }
};

TEST_F(ExportTest, OffByDefault) {
  zolzu2::ZrxPattern* h = Compile("n=<$d+>", "");
  EXPECT_EQ(h->exportSwitch, 0);
  EXPECT_NE(zolzu2::zrxmatch(h, "x42", -1, 1, -1), 0);
  EXPECT_EQ(host().CallCount("HostStepSymbolTable"), 0);
  EXPECT_EQ(host().CallCount("HostSymbolSet"), 0);
}

TEST_F(ExportTest, CapturesCountersAndNameTextsByName) {
  zolzu2::ZrxPattern* h = CompileForSymbols("n=<$d+> #c=12 t='abc' #neg=-7",
                                            {{"N", "NUM"}, {"C", "CNT"}, {"T", "TXT"}, {"NEG", "NEG"}});
  EXPECT_EQ(zolzu2::zrxmatch(h, "x 42 y", -1, 1, -1), 1);
  auto expected = std::map<std::string, std::string>{{"NUM", "42"}, {"CNT", "12"}, {"TXT", "abc"}, {"NEG", "-7"}};
  EXPECT_EQ(symbols().Symbols(), expected);
}

TEST_F(ExportTest, RefusedSymbolsAreReportedAndTheRestGoOn) {
  zolzu2::ZrxPattern* h = CompileForSymbols("a=<?> b=<?> c=<?>", {{"A", "A"}, {"B", "B"}, {"C", "C"}});
  symbols().RefuseSymbol("A", -5);
  EXPECT_EQ(zolzu2::zrxmatch(h, "xyz", -1, 1, -1), -5);
  EXPECT_TRUE(host().TranscriptHas("message", zoltest::MessageNumber(msg::SymbolReadOnly)));
  EXPECT_EQ(symbols().Symbols().size(), 2u);

  // A table that is gone stops the export.
  symbols().RefuseSymbol("B", -3);
  EXPECT_EQ(zolzu2::zrxmatch(h, "xyz", -1, 1, -1), -1);
  EXPECT_TRUE(host().TranscriptHas("message", zoltest::MessageNumber(msg::SymbolTableGone)));
}

Status ReadTimesTen(const char* text, int32_t length, int32_t width, int32_t decimals, double* value) {
  double v = 0;
  if (width != length || decimals != 0 || length == 0) return StatusFailed;
  for (int32_t i = 0; i < length; ++i) v = v * 10 + (text[i] - '0');
  *value = v * 10;
  return 0;
}

TEST_F(ExportTest, IntoHostVariables) {
  zolzu2::ZrxPattern* h = Compile("w=<$a+> ' ' n=<$d+> #c=12 #big=123456", "");
  char word[6], big[3];
  double number = 0, counter = 0, tens = 0;
  HostVariable vars[] = {
      {VariableCharacter, {}, sizeof word, word, nullptr, 0, 0},
      {VariableNumeric, {}, 0, &number, nullptr, 0, 0},
      {VariableNumeric, {}, 0, &counter, nullptr, 0, 0},
      {VariableCharacter, {}, sizeof big, big, nullptr, 0, 0},
      {VariableNumeric, {}, 0, &tens, host().MakeHostCallback(&ReadTimesTen, this), 0, 0},
  };
  const char* names[] = {"W", "N", "C", "BIG"};
  for (int i = 0; i < 4; ++i) const_cast<zolzu2::ZrxSymbol*>(zolzu2::zrxsymbol(h, names[i]))->binding = &vars[i];
  h->exportMode = 'h';
  h->exportSwitch = 1;

  // The counter that does not fit its field is reported; the rest are stored.
  EXPECT_EQ(zolzu2::zrxmatch(h, "abc 42", -1, 1, -1), -4);
  EXPECT_EQ(std::string(word, sizeof word), "abc   ");
  EXPECT_EQ(number, 42.0);
  EXPECT_EQ(counter, 12.0);
  EXPECT_EQ(std::string(big, sizeof big), "***");
  EXPECT_TRUE(host().TranscriptHas("message", zoltest::MessageNumber(msg::CounterTooLarge)));
  EXPECT_EQ(symbols().LastReturnCode(), StatusFieldOverflow);

  // A capture that its variable cannot take as a number.
  const_cast<zolzu2::ZrxSymbol*>(zolzu2::zrxsymbol(h, "BIG"))->binding = nullptr;
  const_cast<zolzu2::ZrxSymbol*>(zolzu2::zrxsymbol(h, "N"))->binding = &vars[4];
  const_cast<zolzu2::ZrxSymbol*>(zolzu2::zrxsymbol(h, "W"))->binding = &vars[1];
  EXPECT_EQ(zolzu2::zrxmatch(h, "abc 42", -1, 1, -1), -4);
  EXPECT_EQ(tens, 420.0);
  EXPECT_TRUE(host().TranscriptHas("message", zoltest::MessageNumber(msg::CaptureNotNumber)));
  host().FreeCallback(vars[4].informat);

  // A variable of a type the export does not know is told to the host's diagnostics.
  const_cast<zolzu2::ZrxSymbol*>(zolzu2::zrxsymbol(h, "N"))->binding = nullptr;
  vars[1].type = 9;
  EXPECT_EQ(zolzu2::zrxmatch(h, "abc 42", -1, 1, -1), 1);
  EXPECT_TRUE(host().TranscriptHas("diagnostic", "zrxexpo: sym->type=9"));
}

TEST_F(ExportTest, AccumulatesIntoTheSnapshot) {
  zolzu2::ZrxPattern* h = CompileForSymbols("(a=<$d> | b=<$a>)", {{"A", "A"}, {"B", "B"}});
  h->exportAccumulate = 1;
  EXPECT_EQ(zolzu2::zrxmatch(h, "x", -1, 1, -1), 1);
  EXPECT_EQ(zolzu2::zrxmatch(h, "5", -1, 1, -1), 1);
  EXPECT_TRUE(symbols().Symbols().empty());
  // Both captures now hold what their last match left; the text they point into is the last.
  EXPECT_EQ(zolzu2::zrx::zrxexpo(h, "5", 1), 0);
  EXPECT_EQ(symbols().Symbols().at("A"), "5");
  EXPECT_EQ(symbols().Symbols().at("B"), "5");
}

}  // namespace
