// Dialogs as tables.  A dialog is its frame, its buttons and its body, each control a
// DialogControl written with designated initialisers and each attribute list an array, so
// that no count is written by hand.  One engine makes them in the host's order (check,
// frame, geometry, client window, buttons, block the parent, body), places the buttons,
// grows a crowded frame, shows and runs it through ModalFrame, and takes everything down
// on every path, also when building fails half way.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/attributes.h"
#include "host/messages.h"
#include "module/host_resources.h"
#include "module/modal_frame.h"

namespace zolzu2 {

using EventFunction = Status(ControlHandle*, ControlEvent*, ControlAttribute*, int32_t);

struct CellSize {
  int32_t width;
  int32_t height;
};
CellSize Cells();

// A control's y that follows an earlier control of the dialog: the attribute Y's value in
// the list plus that control's edge (or height); `absent` stands in when that control was
// not made.
enum class Edge { Bottom, Top, Height };
struct Below {
  ControlHandle* const* control = nullptr;
  Edge edge = Edge::Bottom;
  int32_t absent = 0;
};

// An entry that the builder completes (the Y of a control that follows another, the
// Width of an inset one), written where the list wants it.
inline ControlAttribute Filled(int16_t code, int64_t base = 0) { return AttrInt(code, base); }

struct DialogControl {
  int32_t cls = ClassText;
  const char* module = nullptr;  // set: an object of that host module (8 characters), made by name
  void* pane = nullptr;          // the pane such an object goes in
  ControlHandle** out = nullptr;  // where the made control goes; stays null when skipped
  std::span<const ControlAttribute> attributes{};
  std::span<const ControlAttribute> more{};  // appended: what only some forms of the dialog give
  EventFunction* event = nullptr;            // made into a callback that goes with the frame
  CallbackHandle callback = nullptr;         // or the caller's own
  Below below{};
  int32_t inset = 0;  // nonzero: as wide as the client area less this (attribute Width)
  bool skip = false;
  bool optional = false;  // a control the host cannot make stays null; the rest goes on
};

// The frame, and where it stands: centred on the parent (only its row when centreColumn
// is false), or on the display when onDisplay is set, else at (row, column).
struct DialogFrame {
  const char* title = nullptr;
  void* owner = nullptr;        // of the frame check, the frame and the callbacks
  HostFrame* parent = nullptr;  // centred on, and blocked while the dialog runs
  FrameKind kind = kDialogFrame;
  int32_t rows = 0, columns = 0;
  int32_t row = 1, column = 1;
  bool centreColumn = true;
  bool onDisplay = false;  // with a parent, centred on the display instead
  bool toolkit = false;    // the control toolkit's frame (ModalFrame::CreateToolkit); kind unused
  bool paneFirst = false;  // asks for a frame that may hold a pane first, then a plain one
  bool centreInExtent = false;  // centred in the new frame's own extent
  uint32_t windowStyle = 0;                // the client window's style when it is made
  uint32_t windowBits = WindowStyleDialog;  // then set in its style word
};

// OK and Cancel at the bottom right: Cancel 30 pixels in from the right and `bottom`
// pixels above the bottom, OK `gap` pixels to its left; both take Cancel's size.  A
// dialog without them leaves its buttons where their attributes put them.
struct ButtonBar {
  ControlHandle* const* ok = nullptr;
  ControlHandle* const* cancel = nullptr;
  int32_t bottom = 0;
  int32_t gap = 0;
};

// A frame whose buttons stand less than two rows below `lowest` grows by `growth` and has
// its buttons placed again by `bar`.
struct Room {
  ControlHandle* const* lowest = nullptr;
  double growth = 1.0;
  ButtonBar bar{};
};

struct DialogSpec {
  DialogFrame frame{};
  std::span<const DialogControl> buttons{};
  ButtonBar bar{};
  std::span<const DialogControl> body{};
  Room room{};  // none when lowest is null
};

class Dialog {
 public:
  // Frame, buttons and body (Open, then Fill).  StatusFailed takes down what was made.
  Status Build(const DialogSpec& spec);
  // The frame with its client window, the buttons, and the buttons placed.
  Status Open(const DialogSpec& spec);
  // Blocks the parent, makes the body and gives the frame room.
  Status Fill(const DialogSpec& spec);
  // More controls, in the table's order.
  Status Add(std::span<const DialogControl> controls);

  Status Show() { return modal_.Show(); }
  int32_t Run(std::span<ControlHandle* const> ring, ControlHandle* fallback, std::span<const int32_t> closing) {
    return modal_.Run(ring.data(), static_cast<int32_t>(ring.size()), fallback, closing);
  }
  void End() { modal_.End(); }
  // Blocks the parent the frame names until End.
  void BlockParent() { modal_.BlockParent(spec_.parent); }
  void LeaveBlockToHost() { modal_.LeaveBlockToHost(); }
  // Hands the frame, unshown and its parent not blocked, to a caller that ends it.
  void Release() { modal_.Release(); }

  HostFrame* frame() const { return modal_.frame(); }
  HostWindow* window() const { return modal_.window(); }
  bool admittedWithPane() const { return modal_.admittedWithPane(); }
  CellSize cell() const { return cell_; }
  int32_t width() const { return width_; }  // the client area in pixels
  int32_t height() const { return height_; }

 private:
  Status Place();
  void PlaceButtons(const ButtonBar& bar);
  Status MakeRoom(const Room& room);
  Status Make(const DialogControl& control);

  ModalFrame modal_;
  DialogFrame spec_{};
  CellSize cell_{};
  int32_t width_ = 0, height_ = 0;
  std::vector<ControlAttribute> scratch_;
};

// A control's help line from the catalog, as the entry a DialogControl's `more` takes;
// none when the catalog's text is empty.
template <int32_t Capacity>
struct HelpLine {
  explicit HelpLine(msg::MessageId id) : length(MessageText(text, Capacity, id)) {}
  std::span<const ControlAttribute> entry() {
    attribute = AttrStr(attr::SecondText, text, length);
    return length > 0 ? std::span<const ControlAttribute>(&attribute, 1) : std::span<const ControlAttribute>();
  }
  char text[Capacity];
  int32_t length;
  ControlAttribute attribute{};
};

// Controls of a table made in a window the builder does not own (a composite control's
// parent window, beside what else the window holds).  The callbacks are the caller's
// (`callback`; an entry with an `event` is refused), since they go with the caller and not
// with a frame.  Each made control goes where its entry's `out` says, so the caller holds
// what it must take down.  StatusFailed at the first control that cannot be made (other
// than an optional one); what was made stays.
Status AddControls(HostWindow* window, std::span<const DialogControl> controls);
// Destroys the controls that such tables made, newest first, and clears their fields;
// the window's other controls stay.  Answers the OR of the Destroy statuses.
Status TakeDownControls(std::span<ControlHandle** const> made);

// The row and column that centre a frame of that size on the parent, moved as little as
// keeps it on the display.
void CentreOn(const HostFrame& parent, int32_t rows, int32_t columns, int32_t* row, int32_t* column);
// The same on the display, never above or left of its first cell.
void CentreOnDisplay(int32_t rows, int32_t columns, int32_t* row, int32_t* column);
// The pixel size of the frame's client area.
void FrameExtent(HostFrame* frame, int32_t* width, int32_t* height);
// Sets the CallbackData of a control.
void SetCallbackData(ControlHandle* control, void* data);
// Selects the whole text of a field (ListSelectText from 0 to the end).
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
  ControlValue(const ControlValue&) = delete;
  ControlValue& operator=(const ControlValue&) = delete;
  const char* text() const { return static_cast<const char*>(value_.pointer); }
  int32_t length() const { return length_; }
  const TextItem* items() const { return static_cast<const TextItem*>(value_.pointer); }
  int32_t count() const { return length_; }
  // Copies as much of the text as the limit allows, never part of a character; answers
  // the bytes copied.
  int32_t CopyTo(char* out, int32_t limit) const;

 private:
  ControlAttribute value_;
  HandedOut handedOut_;
  int32_t length_ = 0;
};

}  // namespace zolzu2
