// Text services of the simulated host: collation, national-language and double-byte
// text, integers in text, option texts and member-name checks.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "simhost/core/sim.h"

namespace sim {

class TextArea : public Area {
 public:
  explicit TextArea(Sim& sim);

  // The display manager's national-language state and its double-byte mode.
  void SetNationalLanguage(bool on);
  void SetDoubleByte(bool on);
  // The national-language record's double-byte character set: 1 to 4, or 0 for none.
  void SetDoubleByteCode(int code);

  // System options as text, by number; an option never set does not exist.  They live
  // in the option store (simhost/options), as do the options by name.
  void SetOption(int32_t number, std::string value);
  void RemoveOption(int32_t number);
  const std::string* Option(int32_t number) const;
  // System options by name (names compare ignoring case).
  void SetOption(const std::string& name, std::string value);
  void RemoveOption(const std::string& name);
  const std::string* Option(std::string_view name) const;

 private:
  Sim& sim_;
};

// A menu item text read by the syntax of host/menu_items.h.
struct MenuItemParts {
  int16_t code = 0;      // the mnemonic, upper-cased; 0 without one
  int32_t word = 0;      // the item word
  int32_t position = 0;  // 1-based; negative: greyed; 0: none asked for
  size_t labelAt = 0;    // where the label begins
};
MenuItemParts ParseMenuItem(std::string_view text);
// The label as a menu shows it: no prefix, no mnemonic marks, no trailing blanks.
std::string MenuItemShown(std::string_view text);

// The double-byte character set: a lead byte starts a two-byte character.
bool IsDbcsLeadByte(uint8_t byte);

// The host's rule for a plain member name: 1 to 32 characters, a letter or '_' first,
// then letters, digits or '_'.
bool IsValidMemberName(const char* name, int32_t length);

void BindTextServices(Sim& sim);

}  // namespace sim
