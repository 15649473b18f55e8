// What the "Prompt Box" family shares: its size rules and its button labels.
#pragma once
#include <algorithm>
#include <cstdint>

#include "module/dialog_builder.h"

namespace zolzu2 {

inline constexpr char kPromptBoxName[] = "Prompt Box";

// The caller's size (8 rows and 38 columns for 0), a saved "Prompt Box" size, then grown
// for small cells.  On a fixed-size display the columns become 80, and with fixedRows the
// rows half the display's.
void PromptBoxSize(int32_t* rows, int32_t* columns, bool fixedRows);

// The labels of OK and Cancel.
struct ButtonLabels {
  char ok[50];
  int32_t okLength;
  char cancel[50];
  int32_t cancelLength;
};
void LoadButtonLabels(ButtonLabels* labels);

// A label as a button takes it (its Text, of the type given).
inline ControlAttribute Label(const char* text, int32_t length, uint32_t type = AttrText) {
  return ControlAttribute{
      attr::Text, 0, type, 0, 0, text != nullptr ? std::max(length, 0) : 0, const_cast<char*>(text)};
}

// Marks the default button.  A constant in the image: loading the module runs nothing.
inline constexpr ControlAttribute kDefaultButton[] = {
    ControlAttribute{attr::DefaultButton, 0, AttrShort, 0, 0, 1, nullptr}};

}  // namespace zolzu2
