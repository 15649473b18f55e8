/*
 * Checks the text routines for comparing, trimming, folding, searching, copying, justifying,
 * joining, number conversion and option lookup. Tests that depend on the host's tables, language
 * state or options run on the TextTest fixture, and the rest call the routines without a host.
 * Most tests walk a table of inputs with results worked out by hand, while one holds the fast
 * compares against a slow reference on random texts. A fixture test that needs another language
 * state switches it in its body, so the order of its lines matters: expectations above the switch
 * hold for the state before it.
 */
#include "module/text.h"

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "simhost/text/text_area.h"
#include "tests/support/host_test.h"

namespace {

using namespace zolzu2;
using zoltest::HostTest;

class TextTest : public HostTest {
 protected:
  sim::TextArea& text() { return host().area<sim::TextArea>(); }
  // Sets both flags, because the double-byte state goes with the national language one; the upcase
  // test sets the first alone. Nothing here switches back, so single-byte expectations have to
  // come before the call.
  void DoubleByteMode() {
    text().SetNationalLanguage(true);
    text().SetDoubleByte(true);
  }
};

// The result is 0 for equal texts, otherwise the 1-based position of the first difference,
// negative when the first text sorts lower. "AB" against "ABC" compares a blank with C at the
// third byte and gives -3. Lengths are passed on explicitly, so a NUL inside a string is compared
// like any other byte.
int64_t Cbp(const std::string& a, const std::string& b) {
  return CompareBlankPadded(a.data(), static_cast<int64_t>(a.size()), b.data(), static_cast<int64_t>(b.size()));
}
// Gives the same signed position as Cbp, but on folded bytes and with 32-bit lengths.
int32_t Cic(const std::string& a, const std::string& b) {
  return CompareIgnoreCase(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()));
}
// Equality does not pad, so texts of different lengths are unequal even where Cic answers 0.
bool Eic(const std::string& a, const std::string& b) {
  return EqualIgnoreCase(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()));
}

TEST(CompareBlankPadded, PositionAndSignOfTheFirstDifference) {
  // Ten letters and these nine blanks put the next byte at position 20, so the difference lies
  // well past the start and behind a run of padding.
  const std::string pad9(9, ' ');
  struct Case {
    std::string a, b;
    int64_t expected;
  };
  // In the \xe9 cases thirteen letters agree and the fourteenth compares N, 0x4e, with 0xe9.
  // Unsigned, N is the lower and the answer is -14; a signed char would turn the sign round.
  const Case cases[] = {
      {"ABC", "ABC  ", 0},
      {"ABC  ", "ABC", 0},
      {"ABC", "", 1},
      {"", "ABC", -1},
      {"AB", "AB\t", 3},  // a tab sorts below the blank that pads
      {"AB\t", "AB", -3},
      {"AB", "ABC", -3},
      {"AB", std::string("AB\0", 3), 3},  // NUL does not pad
      {"", "", 0},
      {"   ", "", 0},
      // Differences past the first words, and bytes compared unsigned.
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST", 0},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLM\xe9OPQRST", -14},
      {"ABCDEFGHIJKLM\xe9OPQRST", "ABCDEFGHIJKLMNOPQRST", 14},
      {"ABCDEFGHIJ", "ABCDEFGHIJ" + pad9 + "\x01", 20},
      {"ABCDEFGHIJ" + pad9 + "Z", "ABCDEFGHIJ", 20},
      {"ABCDEFGHIJ" + pad9 + pad9, "ABCDEFGHIJ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cbp(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
  // A null text counts as empty whatever length comes with it. Against two blanks it is therefore
  // equal, and against "A" its padding blank sorts lower at position 1.
  EXPECT_EQ(CompareBlankPadded(nullptr, 5, "  ", 2), 0);
  EXPECT_EQ(CompareBlankPadded(nullptr, 5, "A", 1), -1);
}

TEST(TrimmedLength, DropsTrailingBlanksOnly) {
  struct Case {
    std::string text;
    int64_t expected;
  };
  // Only the blank is trimmed: a trailing tab counts as text, and so do leading and inner blanks.
  // "A       B" is one letter, seven blanks and one letter, so it keeps all 9 bytes.
  const Case cases[] = {
      {std::string(8, ' '), 0},
      {"A" + std::string(15, ' '), 1},
      {"AB C" + std::string(9, ' '), 4},
      {"A       B", 9},
      {"  A", 3},
      {"A\t", 2},
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimmedLength(c.text.data(), static_cast<int64_t>(c.text.size())), c.expected) << "'" << c.text << "'";
  EXPECT_EQ(TrimmedLength(nullptr, 10), 0);
  EXPECT_EQ(StrLenSafe(nullptr), 0);
  EXPECT_EQ(StrLenSafe("abc"), 3);
}

// The word-at-a-time paths against the plain definitions, on texts rich in blanks.
TEST_F(TextTest, FastComparesAgreeWithTheirDefinitions) {
  // The reference folds with the host's own table, so it makes no assumption of its own about
  // which bytes are letters.
  const uint8_t* up = host().Context()->upcaseTable;
  // Returning uint8_t makes bytes from 0x80 up compare as large values, and an index past the end
  // reads as the padding blank.
  auto padded = [](const std::string& s, size_t i) -> uint8_t { return i < s.size() ? s[i] : ' '; };
  // Walks byte by byte to the end of the longer text. For "a" and "B" it gives 1 without folding,
  // as 0x61 is above 0x42, and -1 with it, as A is below B.
  auto reference = [&](const std::string& a, const std::string& b, bool fold) -> int64_t {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      uint8_t x = padded(a, i), y = padded(b, i);
      if (fold) x = up[x], y = up[y];
      if (x != y) return x < y ? -static_cast<int64_t>(i + 1) : static_cast<int64_t>(i + 1);
    }
    return 0;
  };
  // A fixed seed repeats the same texts in each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  // Three of the ten characters are blanks, which makes blank runs common; the tab and \x01 sort
  // below a blank and \xe9 above the letters. The draw uses sizeof less one to leave out the
  // closing NUL.
  const char alphabet[] = "  aAbB\t\x01\xe9 ";
  auto random = [&] {
    std::string s(rng() % 24, ' ');
    for (char& c : s) c = alphabet[rng() % (sizeof alphabet - 1)];
    return s;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string a = random();
    // About half the pairs are a prefix of a with 0 to 11 blanks added. Two independent texts
    // mostly differ within a few bytes, so without these pairs equal texts and late differences
    // would be rare. The + 1 lets the prefix be all of a and keeps the divisor from being zero
    // when a is empty.
    std::string b = rng() % 2 ? random() : a.substr(0, rng() % (a.size() + 1)) + std::string(rng() % 12, ' ');
    ASSERT_EQ(Cbp(a, b), reference(a, b, false)) << "'" << a << "' vs '" << b << "'";
    ASSERT_EQ(Cic(a, b), reference(a, b, true)) << "'" << a << "' vs '" << b << "'";
    size_t trimmed = a.find_last_not_of(' ');
    ASSERT_EQ(TrimmedLength(a.data(), static_cast<int64_t>(a.size())), trimmed == std::string::npos ? 0 : trimmed + 1);
  }
}

TEST_F(TextTest, CaseInsensitiveCompareAndEquality) {
  EXPECT_EQ(Cic("abc", "ABD"), -3);
  EXPECT_EQ(Cic("abc", "ABC  "), 0);
  // Sixteen bytes match here in opposite case; the next line differs only in the last of its
  // sixteen, q against P, and so gives 16.
  EXPECT_EQ(Cic("ABCDEFGHIJKLmnop", "abcdefghijklMNOP"), 0);
  EXPECT_EQ(Cic("abcdefghijklmnoq", "ABCDEFGHIJKLMNOP"), 16);

  EXPECT_TRUE(Eic("abc", "ABC"));
  EXPECT_FALSE(Eic("ABC", "ABC "));  // no padding here
  EXPECT_FALSE(Eic("abd", "ABC"));
  EXPECT_TRUE(Eic("", ""));
}

TEST_F(TextTest, DoubleByteModeComparesWholeCharacters) {
  // The second byte of a double-byte character is not a letter to fold.
  const std::string lower = "\x82" "a", upper = "\x82" "A";
  EXPECT_EQ(Cic(lower, upper), 0);
  EXPECT_TRUE(Eic(lower, upper));
  DoubleByteMode();
  // The lead byte \x82 now takes the next byte with it, so a and A stay unfolded and differ at
  // position 2, with 0x61 above 0x41.
  EXPECT_EQ(Cic(lower, upper), 2);
  EXPECT_FALSE(Eic(lower, upper));
  // Folding still applies to the single-byte x before the pair, and blank padding still applies
  // after it.
  EXPECT_EQ(Cic("x" + lower, "X" + lower + "  "), 0);
  EXPECT_TRUE(Eic("ab", "AB"));
  EXPECT_FALSE(Eic("ab", "AB "));  // lengths differ: no host call needed
}

TEST_F(TextTest, UpcaseInPlaceFollowsTheNationalLanguageState) {
  char buffer[] = "abc\xe9z";
  // The length of 4 stops before the z, which has to stay lower case throughout. Without the
  // national language state \xe9 is left alone; with it the same byte becomes \xc9.
  UpcaseInPlace(buffer, 4);
  EXPECT_EQ(std::string(buffer), "ABC\xe9z");
  text().SetNationalLanguage(true);
  UpcaseInPlace(buffer, 4);
  EXPECT_EQ(std::string(buffer), "ABC\xc9z");
  UpcaseInPlace(buffer, 0);
  UpcaseInPlace(buffer, -1);
  // Only the national language call with a positive length reaches the host. The plain fold and
  // the lengths 0 and -1 add nothing to the count.
  EXPECT_EQ(host().CallCount("HostUpperCase"), 1);
}

TEST_F(TextTest, HostCharLengthEndsOnAWholeCharacter) {
  const char text[] = "AB\x82" "aC";
  EXPECT_EQ(HostCharLength(text, 3), 3);
  DoubleByteMode();
  // The characters now end after bytes 1, 2, 4 and 5. A length of 3 falls between \x82 and its
  // second byte and drops back to 2, while 4 and 5 stand on an end and are kept.
  EXPECT_EQ(HostCharLength(text, 3), 2);
  EXPECT_EQ(HostCharLength(text, 4), 4);
  EXPECT_EQ(HostCharLength(text, 5), 5);
}

TEST_F(TextTest, WholeCharacterLengthNeverSplitsACharacter) {
  // A limit inside a UTF-8 sequence moves back to where the sequence starts: for the three-byte
  // one at offset 1, limits 2 and 3 both give 1. A limit above the length gives the length, and a
  // negative one gives 0.
  const struct {
    const char* text;
    int32_t limit, expected;
  } cases[] = {
      {"ab\xc3\xa9z", 3, 2},           // inside a two-byte sequence
      {"ab\xc3\xa9z", 4, 4},           // after it
      {"a\xe2\x82\xacz", 2, 1},        // inside a three-byte one, at either byte
      {"a\xe2\x82\xacz", 3, 1},
      {"a\xf0\x9f\x99\x82z", 4, 1},   // inside a four-byte one
      {"ab\x82\x82z", 3, 3},           // bytes that begin no sequence: cut where they stand
      {"abc", 9, 3},                   // nothing to cut
      {"abc", -1, 0},
  };
  for (const auto& c : cases) {
    const auto length = static_cast<int32_t>(std::strlen(c.text));
    EXPECT_EQ(WholeCharacterLength(c.text, length, c.limit), c.expected) << c.text << " " << c.limit;
  }
  // In double-byte mode the host says where a character ends.
  DoubleByteMode();
  EXPECT_EQ(WholeCharacterLength("AB\x82" "aC", 5, 3), 2);
}

TEST(TextSearch, FindersAndTheirEmptyCases) {
  // The finders answer a 0-based index, or -1 when there is none. Only the length given is
  // searched: C stands at index 2, outside the first two bytes.
  const char* abc = "ABCABC";
  EXPECT_EQ(FindByte(abc, 6, 'C'), 2);
  EXPECT_EQ(FindByte(abc, 2, 'C'), -1);
  EXPECT_EQ(FindByte(nullptr, 6, 'C'), -1);
  EXPECT_EQ(FindByte(abc, 0, 'A'), -1);

  EXPECT_EQ(SpanByte("   x", 4, ' '), 3);
  // The answer is the index of the first byte that differs, so a text made up of the byte alone
  // has none and gives -1, not its length.
  EXPECT_EQ(SpanByte("    ", 4, ' '), -1);
  EXPECT_EQ(SpanByte(nullptr, 4, ' '), -1);

  // Unlike the other finders this one answers the byte found, not its place. The last argument is
  // the answer when nothing matches or either pointer is null.
  EXPECT_EQ(FindAnyOf("R&D%", 4, "%&", 2, ' '), '&');
  EXPECT_EQ(FindAnyOf("plain", 5, "%&", 2, ' '), ' ');
  EXPECT_EQ(FindAnyOf("\xe9t", 2, "\xe9", 1, ' '), 0xe9);  // the byte's value, unsigned
  EXPECT_EQ(FindAnyOf(nullptr, 5, "%&", 2, '-'), '-');
  EXPECT_EQ(FindAnyOf("R&D", 3, nullptr, 2, '-'), '-');

  EXPECT_EQ(FindFirstNotInSet("  x", 3, " ", 1), 2);
  // With an empty set the first byte already lies outside it, so the answer is 0; an empty text
  // has no such byte and gives -1.
  EXPECT_EQ(FindFirstNotInSet("  x", 3, "", 0), 0);
  EXPECT_EQ(FindFirstNotInSet("", 0, " ", 1), -1);
  EXPECT_EQ(FindFirstNotInSet("   ", 3, " ", 1), -1);

  EXPECT_EQ(FindSubstring(abc, 6, "CA", 2), 2);
  // An empty pattern matches at the start. A length of -1 has the pattern measured up to its NUL:
  // "BC" is then found at 1, not at 0 as an empty one would be.
  EXPECT_EQ(FindSubstring(abc, 6, "CA", 0), 0);
  EXPECT_EQ(FindSubstring(abc, 6, "BC", -1), 1);
  EXPECT_EQ(FindSubstring("AB", 2, "ABC", 3), -1);
  EXPECT_EQ(FindSubstring("", 0, "A", 1), -1);
  EXPECT_EQ(FindSubstring(abc, 6, "CB", 2), -1);

  EXPECT_TRUE(AllBytesEqual('*', "***", 3));
  EXPECT_FALSE(AllBytesEqual('*', "**x", 3));
  EXPECT_TRUE(AllBytesEqual('*', "x", 0));
}

TEST(TextCopy, PadTerminateAndOverlap) {
  char field[8];
  CopyBlankPadded("LIB", 3, field, 8);
  EXPECT_EQ(std::string(field, 8), "LIB     ");
  CopyBlankPadded("LONGLIBRARY", 11, field, 8);
  EXPECT_EQ(std::string(field, 8), "LONGLIBR");
  CopyBlankPadded("X", 0, field, 8);
  EXPECT_EQ(std::string(field, 8), "        ");

  // The source begins two bytes into its own target. The text has to be moved before the padding
  // is written, since the blanks land on the last two source bytes, E and F.
  char overlap[] = "..ABCDEF";
  CopyBlankPadded(overlap + 2, 6, overlap, 8);
  EXPECT_EQ(std::string(overlap, 8), "ABCDEF  ");

  // A name set into a field is never cut: one that does not fit leaves blanks.
  EXPECT_TRUE(SetBlankPadded(field, "WORK"));
  EXPECT_EQ(std::string(field, 8), "WORK    ");
  EXPECT_TRUE(SetBlankPadded(field, "EXACTLY8"));
  EXPECT_EQ(std::string(field, 8), "EXACTLY8");
  EXPECT_FALSE(SetBlankPadded(field, "NINECHARS"));
  EXPECT_EQ(std::string(field, 8), "        ");
  // Field and value share their storage here, so the value has to survive the padding of the field
  // around it.
  char inPlace[] = "AB#######";
  EXPECT_TRUE(SetBlankPadded({inPlace, 9}, {inPlace, 2}));
  EXPECT_EQ(std::string(inPlace, 9), "AB       ");

  char text[8];
  std::memset(text, '#', sizeof text);
  // A negative size asks for a terminator: -1 - 6 leaves room for 6 bytes and a NUL at index 6.
  // The # at index 7 shows that nothing is written beyond it.
  EXPECT_EQ(CopyPadOrTerminate("ABCDEFGHIJ", 10, text, -1 - 6), 6);
  EXPECT_EQ(std::string(text, 8), std::string("ABCDEF\0#", 8));
  // A positive size pads with blanks and writes no NUL, so the F from the call before still stands
  // at index 5. The result is the number of text bytes copied, 2, without the padding.
  EXPECT_EQ(CopyPadOrTerminate("AB", 2, text, 5), 2);
  EXPECT_EQ(std::string(text, 6), "AB   F");
  EXPECT_EQ(CopyPadOrTerminate(nullptr, 4, text, 4), 0);
  EXPECT_EQ(std::string(text, 4), "    ");
  EXPECT_EQ(CopyPadOrTerminate(nullptr, 4, text, -1 - 4), 0);
  EXPECT_EQ(text[0], '\0');
}

TEST(TextJustify, ModesMoveTheTextAndReportItsPlace) {
  struct Case {
    std::string field;
    char mode;
    std::string result;
    int32_t length, start;
  };
  // Centring rounds the left share down: "AB   " has 3 spare places and starts at 1. Inner blanks
  // belong to the text, so " A B  " has length 3 and starts at 6 - 3 = 3 when moved right. An
  // unknown mode moves nothing but still reports length and start.
  const Case cases[] = {
      {"  AB  ", 'l', "AB    ", 2, 0},
      {"AB   ", 'c', " AB  ", 2, 1},
      {"AB    ", 'C', "  AB  ", 2, 2},
      {" A B  ", 'r', "   A B", 3, 3},
      {"   AB", 'R', "   AB", 2, 3},
      {"  AB ", 'x', "  AB ", 2, 2},
      {"      ", 'l', "      ", 0, 0},
      {"ABCDEF", 'c', "ABCDEF", 6, 0},
  };
  for (const Case& c : cases) {
    std::string f = c.field;
    // No case expects -1, so an output that is left unwritten shows up, even for the blank field.
    int32_t length = -1, start = -1;
    JustifyField(f.data(), static_cast<int32_t>(f.size()), c.mode, &length, &start);
    EXPECT_EQ(f, c.result) << "'" << c.field << "' " << c.mode;
    EXPECT_EQ(length, c.length) << "'" << c.field << "' " << c.mode;
    EXPECT_EQ(start, c.start) << "'" << c.field << "' " << c.mode;
  }
  char f[] = "  AB  ";
  // The call moves the text as well as measuring it.
  EXPECT_EQ(JustifiedLength(f, 6, 'l'), 2);
  EXPECT_EQ(std::string(f), "AB    ");

  char shifted[] = "   A B";
  ShiftLeadingBlanks(shifted, 6);
  EXPECT_EQ(std::string(shifted), "A B   ");
  char blanks[] = "   ";
  ShiftLeadingBlanks(blanks, 3);
  EXPECT_EQ(std::string(blanks), "   ");
}

TEST(TextJoin, PiecesSeparatorsPaddingAndTerminator) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The length is 3 + 1 + 3 + 1 + 4 = 12 and leaves out the three padding blanks. The # in the
  // last byte shows that the width of 15 is kept.
  EXPECT_EQ(JoinPieces(buffer, 15, '.', {{"LIB", 3}, {"MEM", 3}, {"DATA", 4}}), 12);
  EXPECT_EQ(std::string(buffer, 16), "LIB.MEM.DATA   #");
  EXPECT_EQ(JoinPieces(buffer, 6, '.', {{"LIB", 3}, {"MEM", 3}, {"DATA", 4}}), 6);
  EXPECT_EQ(std::string(buffer, 6), "LIB.ME");

  std::memset(buffer, '#', sizeof buffer);
  // A width of -7 leaves 6 bytes for text and one for the NUL, and a separator of -1 puts nothing
  // between the pieces, so ABCD is followed by EF.
  EXPECT_EQ(JoinPieces(buffer, -7, -1, {{"ABCD", 4}, {"EFGH", 4}}), 6);
  EXPECT_EQ(std::string(buffer, 8), std::string("ABCDEF\0#", 8));

  // A separator needs room and a following piece; an empty piece is still separated.
  EXPECT_EQ(JoinPieces(buffer, 4, '.', {{"LIB", 3}, {"M", 1}}), 4);
  EXPECT_EQ(std::string(buffer, 4), "LIB.");
  EXPECT_EQ(JoinPieces(buffer, -1 - 8, '.', {{"A", 1}, {"", 0}, {"B", 1}}), 4);
  EXPECT_STREQ(buffer, "A..B");
}

TEST(TextNumbers, IntegersIntoFields) {
  struct Case {
    int64_t value;
    int32_t width;
    std::string result;
    Status status;
  };
  // Numbers stand at the right of the field. One that does not fit fills the field with asterisks,
  // so a shortened number is never mistaken for a real one: INT_MIN needs 11 places and overflows
  // at 10.
  const Case cases[] = {
      {-5, 2, "-5", 0},
      {-5, 1, "*", StatusFieldOverflow},
      {123, 5, "  123", 0},
      {0, 3, "  0", 0},
      {12345, 4, "****", StatusFieldOverflow},
      {INT_MIN, 11, "-2147483648", 0},
      {INT_MIN, 10, "**********", StatusFieldOverflow},
      {INT_MAX, 11, " 2147483647", 0},
  };
  for (const Case& c : cases) {
    std::string field(static_cast<size_t>(c.width), '#');
    EXPECT_EQ(IntToField(static_cast<int32_t>(c.value), field.data(), c.width), c.status) << c.value;
    EXPECT_EQ(field, c.result) << c.value;
  }
  char field[21];
  EXPECT_EQ(Int64ToField(-1234, field, 4), StatusFieldOverflow);
  EXPECT_EQ(std::string(field, 4), "****");
  EXPECT_EQ(Int64ToField(INT64_MIN, field, 20), 0);
  EXPECT_EQ(std::string(field, 20), "-9223372036854775808");
  EXPECT_EQ(Int64ToField(INT64_MAX, field, 21), 0);
  EXPECT_EQ(std::string(field, 21), "  9223372036854775807");
  // A null field or a width of 0 counts as nothing to do, not as an overflow.
  EXPECT_EQ(Int64ToField(1, nullptr, 4), 0);
  EXPECT_EQ(Int64ToField(1, field, 0), 0);

  char digits[12];
  EXPECT_EQ(IntToDecimal(INT_MIN, digits), 11);
  EXPECT_EQ(std::string(digits, 11), "-2147483648");
  EXPECT_EQ(IntToDecimal(0, digits), 1);
  EXPECT_EQ(digits[0], '0');
  EXPECT_EQ(IntToDecimal(407, digits), 3);

  EXPECT_EQ(RoundHalfUp(2.5), 3.0);
  // A half goes up towards positive infinity, not away from zero, as the floor of x + 0.5 does:
  // -2.5 becomes -2.
  EXPECT_EQ(RoundHalfUp(-2.5), -2.0);
  EXPECT_EQ(RoundHalfUp(1.49), 1.0);
}

TEST(TextNumbers, ParseIntegerStates) {
  struct Case {
    const char* text;
    int32_t length;
    int32_t signs;
    ParseIntegerState state;
    int32_t value, used;
  };
  // The used count covers leading blanks, the sign and the digits, so "  -12" uses 5. Blanks may
  // stand between sign and digits but end a number once digits have begun. An overflow uses all
  // its digits and gives the value 0. With signs at 0 a leading sign is not consumed. A length of
  // -1 reads up to the NUL.
  const Case cases[] = {
      {"  -12", 5, 1, ParsedNumber, -12, 5},
      {"12ab", 4, 1, ParsedNumber, 12, 2},
      {"-", 1, 1, ParsedSignOnly, 0, 1},
      {"2147483648", 10, 1, ParsedOverflow, 0, 10},
      {"2147483647", 10, 1, ParsedNumber, 2147483647, 10},
      {"+7", 2, 0, ParsedSignOnly, 0, 0},
      {"+7", 2, 1, ParsedNumber, 7, 2},
      {" - 7", 4, 1, ParsedNumber, -7, 4},
      {"12 3", 4, 1, ParsedNumber, 12, 2},
      {"--1", 3, 1, ParsedSignOnly, 0, 1},
      {"12+", 3, 0, ParsedNumber, 12, 2},
      {"abc", 3, 1, ParsedNothing, 0, 0},
      {"   ", 3, 1, ParsedNothing, 0, 3},
      {"42", 0, 1, ParsedNothing, 0, 0},
      {"-42 and more", -1, 1, ParsedNumber, -42, 3},
      {"", -1, 1, ParsedNothing, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t used = -1, value = -1;
    EXPECT_EQ(ParseInteger(c.text, c.length, c.signs, &used, &value), c.state) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(used, c.used) << "'" << c.text << "'";
  }
}

TEST_F(TextTest, OptionKeywordIsFoundAsAWord) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  // The answer is the number after the equals sign, 1 for the bare word and 0 for no match. An
  // asterisk marks an abbreviation, so BA* matches where BAC does not. Letters before the word or
  // an underscore after it make it another word.
  const Case cases[] = {
      {"trace BACK=3 x", 3},
      {"BA*", 1},
      {"BACKUP", 0},
      {"BAC", 0},
      {"back", 1},
      {"noback back_up", 0},
      {"back=2 other back=5", 5},  // the last match wins
      {"back=x", 0},
      {"  back,", 1},
      {"", 0},
  };
  for (const Case& c : cases) {
    text().SetOption(OptionKeywords, c.value);
    EXPECT_EQ(HostOptionHasKeyword("back"), c.expected) << "'" << c.value << "'";
  }
  text().SetOption(OptionKeywords, "BACK");
  EXPECT_EQ(HostOptionHasKeyword("- back"), 1);
  text().RemoveOption(OptionKeywords);
  EXPECT_EQ(HostOptionHasKeyword("back"), 0);
}

TEST_F(TextTest, OptionKeywordTellsTheHostOfAFindInOrder) {
  text().SetOption(OptionKeywords, "x");
  // A value without the keyword must leave the transcript empty, so that the list below comes from
  // the second lookup alone.
  EXPECT_EQ(HostOptionHasKeyword("back"), 0);
  EXPECT_TRUE(host().TranscriptOf("option").empty());
  text().SetOption(OptionKeywords, "back");
  EXPECT_EQ(HostOptionHasKeyword("back"), 1);
  EXPECT_EQ(host().TranscriptOf("option"),
            (std::vector<std::string>{"found bracket 0 -1", "found call 0 28 1", "found bracket 0 0"}));
}

TEST_F(TextTest, OptionValueOfAFullBufferStaysInsideIt) {
  // 1019 bytes, a blank and the four letters make 1024, with the keyword at the very end, so
  // losing even the last byte would lose the match.
  text().SetOption(OptionKeywords, std::string(1019, 'x') + " back");
  EXPECT_EQ(HostOptionHasKeyword("back"), 1);
  // A longer value is refused by the host rather than cut; it holds no keyword then.
  text().SetOption(OptionKeywords, std::string(1021, 'x') + " back");
  EXPECT_EQ(HostOptionHasKeyword("back"), 0);
}

}  // namespace
