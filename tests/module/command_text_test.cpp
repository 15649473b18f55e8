/*
 * Checks how text is quoted for a host command and how a command is submitted. The quoted result
 * is fed to the simulated host's own tokenizer, so the two must agree on what ends a string.
 */
#include <string>

#include "module/command_text.h"
#include "simhost/commands/tokenizer.h"
#include "tests/support/host_test.h"

namespace {

TEST(CommandText, QuotedTextsComeBackAsOneToken) {
  for (std::string text : {"plain", "", "a;b", "it's", "say \"hi\"", "''", "/tmp/x y/;END;", "';CANCEL;'"}) {
    for (char quote : {'\'', '"'}) {
      char out[64];
      int32_t n = zolzu2::QuoteCommandText(text.data(), static_cast<int32_t>(text.size()), quote, out, sizeof out);
      ASSERT_GT(n, 0) << text;
      std::string command = "PASTESELS DIRDEST=" + std::string(out, n);
      // A semicolon inside the quotes must not end the command, or the rest of the path would run
      // as a command of its own.
      EXPECT_EQ(sim::CommandEnd(command), std::string::npos) << command;
      auto tokens = sim::Tokenize(command);
      ASSERT_EQ(tokens.size(), 5u) << command;
      EXPECT_EQ(tokens[3].kind, sim::TokenString);
      EXPECT_EQ(tokens[3].text, text) << command;
    }
  }
}

TEST(CommandText, ATextThatDoesNotFitIsRefused) {
  char out[6];
  // Four characters and two quotes fill the six bytes exactly, with no room for a terminator; five
  // characters would need seven.
  EXPECT_EQ(zolzu2::QuoteCommandText("abcd", 4, '\'', out, 6), 6);
  EXPECT_EQ(zolzu2::QuoteCommandText("abcde", 5, '\'', out, 6), -1);
  EXPECT_EQ(zolzu2::QuoteCommandText("ab'c", 4, '\'', out, 6), -1);  // the doubled quote does not fit
  EXPECT_EQ(zolzu2::QuoteCommandText("ab", 2, '`', out, 6), -1);
}

using SubmitTest = zoltest::HostTest;

TEST_F(SubmitTest, SubmitAndRunReachesTheHost) {
  // Queued before the submit, since the dialog opens while the command runs.
  Steps("press \"Cancel\"");  // the host's New Library dialog
  EXPECT_EQ(zolzu2::SubmitAndRun(";LIBASSIGN;", 11), 0);
  EXPECT_EQ(Transcript("command"), (std::vector<std::string>{"LIBASSIGN (3105)", "CANCEL (3030)"}));
}

}  // namespace
