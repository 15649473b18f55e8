// The host's command language: commands separated by ';', tokens inside a command, and
// the quoting rule that both the command processor and the script reader follow.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr uint32_t TokenEndOfCommand = 1;
inline constexpr uint32_t TokenName = 2;
inline constexpr uint32_t TokenString = 3;
inline constexpr uint32_t TokenEndOfInput = 30;
inline constexpr uint32_t TokenSpecial = 0x10016;
inline constexpr uint32_t TokenEquals = 0xf0016;
inline constexpr uint32_t TokenPeriod = 0x150016;

struct Token {
  uint32_t kind;
  std::string text;
  bool spaced = false;  // a blank stands before it: it begins a new word
};

// Reads a quoted text that starts at text[pos] ('...' or "..."; a doubled quote inside
// stands for one) into `out` and moves pos past it.  False when the closing quote is
// missing; then everything to the end is taken.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out);

// Where the next command of `text` ends: the first ';' outside quotes, or npos.  With no
// end, `resume` (when given) gets where a scan of the text with more appended may start
// again: the text's end, or the quote that is still open.
size_t CommandEnd(std::string_view text, size_t* resume = nullptr);

// The tokens of one command (without its ';'), ended by an end-of-command token.
std::vector<Token> Tokenize(std::string_view command);

// The host's numbers of its own words beyond END, SAVE and CANCEL.  The module compares
// none of them; the host takes these words itself, even while a window waits.
enum HostWord : int32_t {
  HostWordExproot = 3101,
  HostWordExplorer = 3102,
  HostWordDlgendr = 3103,
  HostWordPropertySheet = 3104,  // DMPROPSHEET
  HostWordLibAssign = 3105,
  HostWordFileAssign = 3106,     // DMFILEASS
  HostWordExplorerOptions = 3107,  // DMEXPOPT
  HostWordXwa = 3108,
  HostWordRegedit = 3109,  // opens the registry editor's window
  HostWordOptions = 3110,  // opens the Options window
  HostWordShowTable = 3111,  // a table's or a view's rows
  HostWordJotter = 3112,     // an entry or a file in the editor
  HostWordPeruse = 3113,     // a file in the browser
  HostWordSplice = 3114,     // program text included: a file or an entry
  HostWordHardcopy = 3115,   // a member or a file printed
};

// CommandEnd, CommandSave, CommandCancel or a HostWord; 0 for a command the host does
// not know (it goes to the waiting window).
int32_t CommandNumber(const std::vector<Token>& tokens);
// Whether the number is one of the words the host takes itself.
constexpr bool IsHostWord(int32_t number) { return number >= HostWordExproot && number <= HostWordHardcopy; }

}  // namespace sim
