// Name-list templates: kept for the caller, numbered as alternatives.
#include "tests/zrx/zrx_fixture.h"

namespace {

using zoltest::ZrxTest;

class TemplatesTest : public ZrxTest {
 protected:
  // Entries are eight characters, padded with blanks, and one that starts with NUL ends the table.
  // The handle is returned even when failure is expected, so that a test can read its errorNumber.
  zolzu2::ZrxPattern* CompileWithNames(const char* pattern, int32_t expected) {
    static const Name8 kNames[] = {{{'F', 'I', 'R', 'S', 'T', ' ', ' ', ' '}},
                                   {{'S', 'E', 'C', 'O', 'N', 'D', ' ', ' '}},
                                   {{'\0'}}};
    zolzu2::ZrxPattern* h = nullptr;
    EXPECT_EQ(zolzu2::zrxcomp(pattern, kNames, "", pool_, &h), expected) << pattern;
    return h;
  }
};

TEST_F(TemplatesTest, TemplatesAreKeptAndNumbered) {
  zolzu2::ZrxPattern* h = CompileWithNames("a<b> first 'x' =1-r, SECOND #n(1, 2) @5 *k", 0);
  // Mode 0 has a pattern ahead of the first name; mode 1, below, starts with a name.
  EXPECT_EQ(h->templateMode, 0);
  ASSERT_GE(h->templateItemCount, 4);
  // Index 2 is =1-r: the name itself takes item 0 and 'x' item 1.
  EXPECT_EQ(h->templateItems[2].kind, '=');
  EXPECT_EQ(h->templateItems[2].value, 1);
  EXPECT_EQ(h->templateItems[2].justify, 'r');
  ASSERT_NE(zolzu2::zrxmatch(h, "ab", -1, 1, -1), 0);
  // This 1 is the template's number, not a position: b starts at 2 in "ab".
  EXPECT_EQ(zolzu2::zrxregisters(h)[zolzu2::zrxsymbol(h, "_")->firstRegister], 1);

  h = CompileWithNames("FIRST 'x', SECOND", 0);
  EXPECT_EQ(h->templateMode, 1);
  // With nothing ahead of FIRST, even an empty text matches.
  ASSERT_NE(zolzu2::zrxmatch(h, "", 0, 1, -1), 0);
  EXPECT_EQ(zolzu2::zrxregisters(h)[zolzu2::zrxsymbol(h, "_")->firstRegister], 1);
}

TEST_F(TemplatesTest, TemplateFaults) {
  // Each pattern is paired with its errorNumber; the compile result is 1 throughout.
  const std::pair<const char*, int32_t> cases[] = {
      {"FIRST )", 12},      {"FIRST =0", 66}, {"FIRST =5", 65},         {"FIRST,", 60},
      {"FIRST, x", 60},     {"FIRST #x 1", 28}, {"FIRST =Y", 61},       {"x=<a> FIRST #x(1)", 21},
      {"FIRST *", 29},      {"FIRST (a", 30}, {"FIRST 'a", 51},
  };
  for (auto [pattern, error] : cases) {
    zolzu2::ZrxPattern* h = CompileWithNames(pattern, 1);
    EXPECT_EQ(h->errorNumber, error) << pattern;
  }
}

}  // namespace
