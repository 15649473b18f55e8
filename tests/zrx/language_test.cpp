// The pattern language: what each form matches, and where a wrong pattern is refused.
#include "tests/zrx/zrx_fixture.h"

namespace {

using zoltest::ZrxTest;
using LanguageTest = ZrxTest;

// One row compiles a pattern with its option letters, matches one text and says whether a match is
// expected. Rows share no state, so a new form can be added anywhere in the table.
struct MatchCase {
  const char* pattern;
  const char* options;
  const char* text;
  // Whether there is a match, not where it stands: a row without "e" or an anchor passes wherever
  // in the text the match is found.
  bool matches;
};

// The table pairs a text that matches with a near miss where a limit matters: "$n" takes the eight
// characters of abcdefgh and refuses the nine of abcdefghi, and "$(2)" takes brackets nested two
// deep but not three. When a limit changes, both rows of its pair have to move.
TEST_F(LanguageTest, FormsMatchWhatTheyDescribe) {
  // Counter rows work out as sums. "(a #1)* #>2" adds one for each a, so aaa gives 3 > 2 and
  // matches, while aa gives 2 > 2 and fails. In "#=7 #>< $d > ?" the counter 7 is compared with
  // the captured digit, so 6z matches and 8z does not. In "$'xy' $1 $-1" the numbers reuse earlier
  // sets, counted from the first or back from the last.
  const MatchCase cases[] = {
      // Words ignore case, quoted text does not; the match must fill the text with "e".
      {"abc", "oe", "ABC", true},
      {"abc", "oe", "abc", true},
      {"abc", "oe", "xabc", false},
      {"abc", "oe", "abcx", false},
      {"abc", "e", "abcd", false},
      {"abc:", "oe", "abcdef", true},
      {"a:", "oe", "abc", true},
      {"a:", "oe", "xabc", false},
      {"a?c", "oe", "abc", true},
      {"a?c", "oe", "ac", false},
      {"'Ab'", "oe", "Ab", true},
      {"'Ab'", "oe", "ab", false},
      {"\"a\"\"b\"", "oe", "a\"b", true},
      {"'it''s'", "oe", "it's", true},
      {"a b", "oe", "ab", true},
      {"a b", "oe", "a b", false},
      {"a||b", "oe", "ab", true},
      {"Ab1_", "oe", "aB1_", true},
      {"x.y_1", "oe", "X.Y_1", true},
      {"a!b", "oe", "b", true},
      {"[a]b", "oe", "b", true},
      {"{a}b", "oe", "ab", true},
      {"(ab)+", "oe", "ababab", true},
      {"(ab)+", "oe", "", false},
      {"(a|b)*", "oe", "", true},
      {"(a|b)*", "oe", "abba", true},
      {"(a|b)*", "oe", "abc", false},
      {":", "oe", "", true},
      {"?", "oe", "", false},
      {"<a>*", "oe", "aaa", true},
      // List mode: blanks between items are alternatives.
      {"|red green blue", "oe", "green", true},
      {"|red green blue", "oe", "BLUE", true},
      {"|red green blue", "oe", "red green", false},
      {"|red green blue", "oe", "gre", false},
      {"|a  b", "oe", "b", true},
      {"| a b", "oe", "a", true},
      {"|a b", "oe", "ab", false},
      {"!a (b c)", "oe", "c", true},
      // Classes, sets and escapes.
      {"$d+", "oe", "2024", true},
      {"$d+", "oe", "20x4", false},
      {"^d+", "oe", "abc", true},
      {"~d+", "oe", "a1", false},
      {"$u$l$w$c", "oe", "Ab _", true},
      {"$a$i", "oe", "z_", true},
      {"$'a-f'", "oe", "c", true},
      {"$'a-f'", "oe", "g", false},
      {"$'-a'", "oe", "-", true},
      {"$'-a'", "oe", "b", false},
      {"$'a-'$'9-C'", "oe", "-A", true},
      {"$'xy' $1 $-1", "oe", "yxy", true},
      {"^'xy'+", "oe", "abc", true},
      {"^'xy'+", "oe", "abx", false},
      {"$'''\"'+", "oe", "'\"'", true},
      {"$\\t $\\N", "oe", "\t\n", true},
      // Predefined patterns.
      {"$f", "oe", "1.5E+3", true},
      {"$f", "oe", ".5", true},
      {"$f", "oe", "12.", true},
      {"$f", "oe", "7d-2", true},
      {"$f", "oe", "-1", false},
      {"$f", "oe", ".", false},
      {"$f", "oe", "1.2.3", false},
      {"$f+", "oe", "1.5 2", false},
      {"$n", "oe", "_abc123", true},
      {"$n", "oe", "abcdefgh", true},
      {"$n", "oe", "abcdefghi", false},
      {"$n", "oe", "9abc", false},
      {"$q", "oe", "'it''s'", true},
      {"$q", "oe", "\"a\"\"b\"", true},
      {"$q", "oe", "'a'\"b\"", false},
      {"$(2)", "oe", "(a(b)c)", true},
      {"$(2)", "oe", "(a(b(c)))", false},
      {"$(1)", "oe", "()", true},
      {"$[1]", "oe", "[a]", true},
      {"$[1]", "oe", "[a[b]]", false},
      {"${3}$<1>", "oe", "{{{}}}<x>", true},
      {"$(2)", "oe", "(a", false},
      // Word boundaries, by option and by pattern.
      {"cat", "p", "a cat", true},
      {"cat", "p", "concat", false},
      {"cat", "s", "cats", false},
      {"cat", "s", "the cat.", true},
      {"cat", "ps", "cat", true},
      {"$pcat$s", "", "a cat!", true},
      {"$pcat$s", "", "a cats", false},
      // Positions.
      {"@2b", "", "ab", true},
      {"@2b", "", "ba", false},
      {"b@0", "", "ab", true},
      {"b@0", "", "ba", false},
      {"a@-1", "", "ab", true},
      // Verbatim: everything literal unless a single backquote switches back.
      {"a(b*", "ve", "a(b*", true},
      {"a(b*", "ve", "ab", false},
      {"`(a)", "ve", "a", true},
      {"``(a)", "ve", "`(a)", true},
      {"$#|", "ve", "$#|", true},
      // Counters that test.
      {"(a #1)* #>2", "oe", "aaa", true},
      {"(a #1)* #>2", "oe", "aa", false},
      {"(a #x+1)* #=x #>1", "oe", "aa", true},
      {"(a #x+1)* #=x #>1", "oe", "a", false},
      {"#< $d+ > #>9", "oe", "10", true},
      {"#< $d+ > #>9", "oe", "09", false},
      {"#x=5 #=7 #>x ?", "oe", "z", true},
      {"#x=9 #=7 #>x ?", "oe", "z", false},
      {"#=7 #>< $d > ?", "oe", "6z", true},
      {"#=7 #>< $d > ?", "oe", "8z", false},
      // Anchoring from inside the pattern.
      {"$@b", "", "ab", false},
      {"$@b", "", "ba", true},
  };
  for (const MatchCase& c : cases) {
    // The trace names the row, since a failure inside the loop would otherwise show the same
    // source line for all of them.
    SCOPED_TRACE(std::string("«") + c.pattern + "» " + c.options + " on «" + c.text + "»");
    // EXPECT lets the remaining rows run after a failure, so one run shows every form that a
    // change has broken.
    EXPECT_EQ(Match(c.pattern, c.options, c.text) != 0, c.matches);
  }
}

// One row is a pattern that must be refused, with the error number and the place the handle must
// report.
struct ErrorCase {
  const char* pattern;
  const char* options;
  // Several patterns may share a number. Rows with 75 include repetitions of something that can
  // match nothing, such as ":*" or "[a]*".
  int32_t error;
  // Positions count from one, which leaves 0 free as the mark; the rows that use it all expect
  // error 1, where the pattern has nothing to match.
  int32_t position;  // 0: not checked
};

// A failed compilation still hands back a handle, and the error is read from it; the loop also
// checks that such a handle answers 0 when matched.
TEST_F(LanguageTest, WrongPatternsFailWithTheirNumberAndPosition) {
  // The position is that of the character where the error shows, blanks included. "(a*)*" is
  // refused at its outer star, character 5. Something left open is reported one past the end, so
  // "(ab", three characters long, gives 4. A name used both for a capture and a counter is
  // reported at its second use: in "x=<a> #x+1" that is the x after the #, character 8.
  const ErrorCase cases[] = {
      {"", "", 1, 0},
      {"   ", "oe", 1, 0},
      {"` `", "", 1, 0},
      {"", "ps", 1, 0},
      {"(ab", "", 30, 4},
      {"ab)", "", 74, 3},
      {")", "", 38, 1},
      {"a)", "", 74, 2},
      {"a|", "", 8, 3},
      {"(|a)", "", 38, 2},
      {"a,b", "", 76, 2},
      {"(a,b)", "", 76, 3},
      {"@3*", "", 75, 3},
      {"\\+", "", 75, 2},
      {"*a", "", 75, 1},
      {"[a]*", "", 75, 4},
      {"(a*)*", "", 75, 5},
      {"(a|[b])+", "", 75, 8},
      {":*", "", 75, 2},
      {"$p+", "", 75, 3},
      {"$'f-a'", "", 4, 5},
      {"$'a-+'", "", 4, 5},
      {"'abc", "", 51, 5},
      {"$'abc", "", 51, 6},
      {"a%", "", 13, 2},
      {"$\\x", "", 14, 3},
      {"x=<a> #x+1", "", 20, 8},
      {"#x+1 x=<a>", "", 20, 6},
      {"#x+y y='1'", "", 20, 6},
      {"x=b", "", 22, 3},
      {"a@x", "", 23, 3},
      {"$(0)", "", 24, 3},
      {"$(101)", "", 24, 3},
      {"$(x)", "", 24, 3},
      {"$(2]", "", 26, 4},
      {"$0", "", 25, 2},
      {"$'a' $3", "", 71, 7},
      {"$'a' ^-2", "", 71, 7},
      {"<a", "", 31, 3},
      {"[a", "", 32, 3},
      {"[a)", "", 32, 3},
      {"$z", "", 35, 2},
      {"$", "", 35, 2},
      {"^z", "", 36, 2},
      {"#\\3", "", 40, 2},
      {"#x>3", "", 41, 3},
      {"#x+", "", 42, 4},
      {"#+", "", 46, 3},
      {"#*-2", "", 43, 3},
      {"#/-2", "", 43, 3},
      {"#x/0", "", 44, 4},
      {"#x", "", 45, 3},
      {"#x a", "", 45, 4},
      {"#_1+1 <a>", "", 64, 7},
      // Names are cut to eight characters.
      {"longname1=<a> #longname2+1", "", 20, 16},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string("«") + c.pattern + "» " + c.options);
    zolzu2::ZrxPattern* h = Compile(c.pattern, c.options, 1);
    // ASSERT rather than EXPECT, because the lines below read through the handle.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->errorNumber, c.error);
    if (c.position) {
      EXPECT_EQ(h->errorPosition, c.position);
    }
    // A handle that did not compile is never matched.
    EXPECT_EQ(zolzu2::zrxmatch(h, "ab", 2, 1, -1), 0);
  }
}

// A null pattern must give the same error as an empty one, number 1, while null options count as
// no options and the pattern compiles.
TEST_F(LanguageTest, NullPatternAndNullOptions) {
  zolzu2::ZrxPattern* h = Compile(nullptr, "", 1);
  EXPECT_EQ(h->errorNumber, 1);
  h = Compile("a", nullptr);
  // The length -1 leaves the text's end to its terminating zero. With no options the match may
  // begin after the x, so "xa" is found.
  EXPECT_NE(zolzu2::zrxmatch(h, "xa", -1, 1, -1), 0);
}

}  // namespace
