// What the "Prompt Box" family shares: its size rules, its placement, its OK and Cancel
// buttons at the bottom right, and the frame that the value prompts are built in.
#pragma once
#include <cstdint>

#include "host/attributes.h"
#include "module/modal_frame.h"

namespace zolzu2 {

inline constexpr char kPromptBoxName[] = "Prompt Box";

struct CellSize {
  int32_t width;
  int32_t height;
};
CellSize Cells();

// The caller's size (8 rows and 38 columns for 0), a saved "Prompt Box" size, then grown
// for small cells.  On a fixed-size display the columns become 80, and with fixedRows the
// rows half the display's.
void PromptBoxSize(int32_t* rows, int32_t* columns, bool fixedRows);
// The row and column that centre a frame of that size on the parent.
void CentreOn(const HostFrame& parent, int32_t rows, int32_t columns, int32_t* row, int32_t* column);

// Button labels of messages 614/680 (OK) and 614/681 (Cancel).
struct ButtonLabels {
  char ok[50];
  int32_t okLength;
  char cancel[50];
  int32_t cancelLength;
};
void LoadButtonLabels(ButtonLabels* labels);

// A button at (x, y): label, callback data (26), layout flag 118 = 1, and 119 = 1 when it
// is the default button.
Status AddButton(ModalFrame& frame, ControlHandle** out, int32_t x, int32_t y, const char* label, int32_t length,
                 uint32_t labelType, void* data, bool isDefault, CallbackHandle callback);
// Sets attribute 26 of a control.
void SetCallbackData(ControlHandle* control, void* data);

// The pixel size of the frame's client area.
void FrameExtent(HostFrame* frame, int32_t* width, int32_t* height);
// Puts Cancel at the bottom right (`bottom` pixels below it) and OK `gap` pixels to its
// left, both Cancel's size; answers the extent used.
void PlaceButtons(HostFrame* frame, ControlHandle* ok, ControlHandle* cancel, int32_t bottom, int32_t gap,
                  int32_t* width, int32_t* height);

// Selects the whole text of a field (Methods 13 from 0 to the end).
void SelectAllText(ControlHandle* field);

// A control's place and size in pixels, as its GetSize answers them.
struct ControlBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
ControlBox BoxOf(ControlHandle* control);
inline int32_t Top(ControlHandle* control) { return BoxOf(control).y; }
inline int32_t Bottom(ControlHandle* control) {
  const ControlBox b = BoxOf(control);
  return b.y + b.height;
}
inline int32_t Height(ControlHandle* control) { return BoxOf(control).height; }

// A text or list that a control hands out, given back when this goes.
class ControlValue {
 public:
  // A text (type 1) or a list of texts (type 23).
  ControlValue(ControlHandle* control, int16_t code, uint32_t type = AttrText);
  ~ControlValue() { ControlCleanupResources(control_, &value_, 1); }
  ControlValue(const ControlValue&) = delete;
  ControlValue& operator=(const ControlValue&) = delete;
  const char* text() const { return static_cast<const char*>(value_.pointer); }
  int32_t length() const { return length_; }
  const TextItem* items() const { return static_cast<const TextItem*>(value_.pointer); }
  int32_t count() const { return length_; }
  // Copies as much of the text as the limit allows; answers the bytes copied.
  int32_t CopyTo(char* out, int32_t limit) const;

 private:
  ControlHandle* control_;
  ControlAttribute value_;
  int32_t length_ = 0;
};

// The Save and Cancel frame of the value prompts (built, not shown; the parent not
// blocked).  Without a parent the frame stands at (row, column).
struct PromptFrame {
  ModalFrame modal;
  ControlHandle* save = nullptr;
  ControlHandle* cancel = nullptr;
  int32_t width = 0;  // the client area in pixels
  int32_t height = 0;
  CellSize cell{};
};
Status BuildPromptFrame(PromptFrame* out, HostFrame* parent, int32_t rows, int32_t columns, const char* title,
                        uint32_t icon, int32_t row, int32_t column);

}  // namespace zolzu2
