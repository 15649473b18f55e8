/*
 * Builds modal dialogs from tables of control entries. Open creates and places the window, then
 * adds the buttons; Fill blocks the parent, adds the body and enlarges the dialog when the body
 * comes too near the buttons. Fill must follow Open, because inset body controls take their width
 * from the frame that PlaceButtons measured. Once the window exists, a failure in either step ends
 * it. AddControls puts the same kind of entries into a window that already exists, and the
 * remaining functions centre frames and measure or read controls.
 */
#include "module/dialog_builder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "module/text.h"

namespace zolzu2 {

namespace {

// The entry of the list with that code, appended when the list has none.
ControlAttribute& Entry(std::vector<ControlAttribute>& list, int16_t code) {
  // The first match wins. The reference is valid only until the list grows again, so it has to be
  // used at once.
  for (ControlAttribute& a : list)
    if (a.code == code) return a;
  return list.emplace_back(AttrInt(code, 0));
}

// The entry's attributes with what the builder completes: the Y below another control and
// the Width of an inset one.
void Complete(const DialogControl& c, std::vector<ControlAttribute>& scratch, int32_t width) {
  // Works on a copy, so the entry's own attribute tables stay unchanged and can be used again.
  scratch.assign(c.attributes.begin(), c.attributes.end());
  scratch.insert(scratch.end(), c.more.begin(), c.more.end());
  if (c.below.control != nullptr) {
    ControlHandle* above = *c.below.control;
    int32_t edge = c.below.absent;
    if (above != nullptr) {
      const ControlBox box = BoxOf(above);
      edge = c.below.edge == Edge::Top ? box.y : c.below.edge == Edge::Height ? box.height : box.y + box.height;
    }
    // The entry's own Y acts as a distance from the edge. With Y = 10 below a control at y 40 and
    // 25 high, the result is 75 from its bottom, 50 for Edge::Top and 35 for Edge::Height. A
    // control that was not made gives the absent value instead.
    Entry(scratch, attr::Y).value += edge;
  }
  if (c.inset != 0) Entry(scratch, attr::Width).value = width - c.inset;
}

// A first row or column that keeps a frame of `size` cells within the display's `cells`,
// from the first one on: a frame larger than the display starts at its first cell.
int32_t OnDisplay(int32_t first, int32_t size, int32_t cells) {
  // The lower bound is applied last so that it wins. On 24 cells a frame of 20 wanted at 9 goes to
  // 5; for a frame of 30 the upper bound is -5 and the result is 1.
  return std::max(1, std::min(first, cells - size + 1));
}

}  // namespace

CellSize Cells() {
  const DisplayRecord* d = &Display();
  return CellSize{d->cellWidth, d->cellHeight};
}

Status Dialog::Build(const DialogSpec& spec) { return Open(spec) != 0 ? StatusFailed : Fill(spec); }

Status Dialog::Open(const DialogSpec& spec) {
  spec_ = spec.frame;
  cell_ = Cells();
  const Status made = spec_.toolkit ? modal_.CreateToolkit(spec_.owner, spec_.title)
                                    : modal_.Create(spec_.owner, spec_.title, spec_.kind, spec_.paneFirst);
  if (made != 0) return StatusFailed;
  // The order matters: the frame gets its size before the client is made, and the client is there
  // before controls are added.
  if (Place() != 0 || modal_.MakeClient(spec_.windowStyle, spec_.windowBits) != 0 || Add(spec.buttons) != 0) {
    modal_.End();
    return StatusFailed;
  }
  PlaceButtons(spec.bar);
  return 0;
}

Status Dialog::Fill(const DialogSpec& spec) {
  modal_.BlockParent(spec_.parent);
  if (Add(spec.body) != 0 || MakeRoom(spec.room) != 0) {
    modal_.End();
    return StatusFailed;
  }
  return 0;
}

Status Dialog::Add(std::span<const DialogControl> controls) {
  // Entries are made in table order, so a control can stand below another only when that one comes
  // earlier in the table or already exists.
  for (const DialogControl& c : controls)
    if (Make(c) != 0) return StatusFailed;
  return 0;
}

Status Dialog::Make(const DialogControl& c) {
  ControlHandle* made = nullptr;
  ControlHandle** out = c.out != nullptr ? c.out : &made;
  *out = nullptr;
  // The place is emptied before the skip, so that a control below this one finds null and not an
  // old handle.
  if (c.skip) return 0;
  Complete(c, scratch_, width_);
  CallbackHandle callback = c.callback;
  if (c.event != nullptr && modal_.Callback(c.event, &callback) != 0) return StatusFailed;
  const auto count = static_cast<int32_t>(scratch_.size());
  const Status s = c.module != nullptr ? modal_.AddInstance(out, c.module, c.pane, scratch_.data(), count, callback)
                                       : modal_.AddControl(out, c.cls, scratch_.data(), count, callback);
  // Optional excuses only the control itself; a callback that could not be made has already failed
  // the call above.
  return c.optional ? 0 : s;
}

Status AddControls(HostWindow* window, std::span<const DialogControl> controls) {
  std::vector<ControlAttribute> scratch;
  for (const DialogControl& c : controls) {
    ControlHandle* made = nullptr;
    ControlHandle** out = c.out != nullptr ? c.out : &made;
    *out = nullptr;
    if (c.skip) continue;
    // No dialog is there to make the callback, so an entry has to bring a finished handle.
    // Controls made before a refused entry stay in their places for the caller to take down.
    if (c.event != nullptr) return StatusFailed;
    Complete(c, scratch, 0);
    const Status s =
        HostCreateControl(out, window, nullptr, c.cls, scratch.data(), static_cast<int32_t>(scratch.size()), c.callback);
    // A positive status passes as long as a handle came back.
    if (s < 0 || *out == nullptr) {
      *out = nullptr;
      if (!c.optional) return StatusFailed;
    }
  }
  return 0;
}

Status TakeDownControls(std::span<ControlHandle** const> made) {
  Status s = 0;
  // Last made goes first, and each place is already null while its control is being destroyed. The
  // statuses are ORed, so the result tells failure from success but need not be any one control's
  // code.
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (**it != nullptr) s |= ControlDestroy(std::exchange(**it, nullptr));
  return s;
}

Status Dialog::Place() {
  // These stand when no centring applies. centreInExtent is tested first; the other two ways need
  // a parent, and without centreColumn the column stays as given here.
  int32_t row = spec_.row, column = spec_.column;
  if (spec_.centreInExtent) {
    ControlExtent extent{};
    HostGetControlExtent(frame(), &extent);
    const DisplayRecord& display = Display();
    row = OnDisplay((extent.row + extent.rows - spec_.rows) / 2, spec_.rows, display.rows);
    column = OnDisplay((extent.column + extent.columns - spec_.columns) / 2, spec_.columns, display.columns);
  } else if (spec_.parent != nullptr && spec_.onDisplay)
    CentreOnDisplay(spec_.rows, spec_.columns, &row, &column);
  else if (spec_.parent != nullptr)
    CentreOn(*spec_.parent, spec_.rows, spec_.columns, &row, spec_.centreColumn ? &column : nullptr);
  return modal_.Place(row, column, spec_.rows, spec_.columns);
}

void Dialog::PlaceButtons(const ButtonBar& bar) {
  // Measured before the early return, because Complete needs the width even in a dialog that lacks
  // one of the buttons.
  FrameExtent(frame(), &width_, &height_);
  ControlHandle* ok = bar.ok != nullptr ? *bar.ok : nullptr;
  ControlHandle* cancel = bar.cancel != nullptr ? *bar.cancel : nullptr;
  if (ok == nullptr || cancel == nullptr) return;
  const ControlBox size = BoxOf(cancel);
  ControlAttribute placed = AttrI16(attr::Layout, 0);
  ControlSetAttributes(cancel, &placed, 1);
  placed = AttrI16(attr::Layout, 0);
  ControlSetAttributes(ok, &placed, 1);
  // Both buttons take the size of cancel. In a frame 600 wide with buttons of 80 and a gap of 10,
  // cancel starts at 490 and ok at 400.
  const int32_t cancelX = width_ - size.width - 30;
  const int32_t buttonY = height_ - size.height - bar.bottom;
  ControlSetSize(cancel, cancelX, buttonY, size.width, size.height);
  ControlSetSize(ok, cancelX - size.width - bar.gap, buttonY, size.width, size.height);
}

Status Dialog::MakeRoom(const Room& room) {
  // Without both controls there is nothing to compare, and a cell height of 0 would divide by zero
  // below.
  if (room.lowest == nullptr || *room.lowest == nullptr || room.bar.cancel == nullptr || *room.bar.cancel == nullptr ||
      cell_.height <= 0)
    return 0;
  // Compares whole text rows. With cells 20 high and cancel at 300 (row 15), a lowest control at
  // 260 (row 13) leaves room, while one at 280 (row 14) makes the dialog grow.
  if (Top(*room.bar.cancel) / cell_.height > Top(*room.lowest) / cell_.height + 1) return 0;
  // Grows once, without testing again. Place then centres by the new row count, and the buttons
  // follow to the new bottom edge.
  spec_.rows = static_cast<int32_t>(spec_.rows * room.growth);
  if (Place() != 0) return StatusFailed;
  PlaceButtons(room.bar);
  return 0;
}

void CentreOn(const HostFrame& parent, int32_t rows, int32_t columns, int32_t* row, int32_t* column) {
  const DisplayRecord& display = Display();
  // Each half is rounded down by itself: a parent at row 3 with 25 rows and a dialog of 10 give 3
  // + 12 - 5 = 10.
  if (row) *row = OnDisplay(parent.row + parent.rows / 2 - rows / 2, rows, display.rows);
  if (column) *column = OnDisplay(parent.column + parent.columns / 2 - columns / 2, columns, display.columns);
}

void CentreOnDisplay(int32_t rows, int32_t columns, int32_t* row, int32_t* column) {
  const DisplayRecord& display = Display();
  *row = OnDisplay((display.rows - rows) / 2 + 1, rows, display.rows);
  *column = OnDisplay((display.columns - columns) / 2 + 1, columns, display.columns);
}

void FrameExtent(HostFrame* frame, int32_t* width, int32_t* height) {
  ControlExtent extent{};
  HostGetControlExtent(frame, &extent);
  *width = extent.width;
  *height = extent.height;
  // When either size is 0, both are worked out from cells, with one row added to the height: 20
  // rows of 16 pixels give 336.
  if (*width == 0 || *height == 0) {
    const CellSize cell = Cells();
    *height = (extent.rows + 1) * cell.height;
    *width = extent.columns * cell.width;
  }
}

void SetCallbackData(ControlHandle* control, void* data) {
  ControlAttribute a = AttrPtr(attr::CallbackData, data);
  ControlSetAttributes(control, &a, 1);
}

void SelectAllText(ControlHandle* field) {
  ControlAttribute range[] = {AttrInt(attr::ByPosition, 0), AttrInt(attr::ByPosition, -1)};
  ControlMethods(field, ListSelectText, range, 2);
}

ControlBox BoxOf(ControlHandle* control) {
  ControlBox b;
  ControlGetSize(control, &b.x, &b.y, &b.width, &b.height);
  return b;
}

ControlValue::ControlValue(ControlHandle* control, int16_t code, uint32_t type)
    : value_(AttrQuery(code, type)), handedOut_(control, &value_, 1) {
  // A failed call, a refused entry, a null pointer and a negative length all end as length 0, so
  // callers need to test only the length.
  if (ControlGetAttributes(control, &value_, 1) != 0 || value_.status != 0 || value_.pointer == nullptr ||
      value_.value < 0) {
    value_.value = 0;
  }
  length_ = static_cast<int32_t>(std::min<int64_t>(value_.value, INT32_MAX));
}

int32_t ControlValue::CopyTo(char* out, int32_t limit) const {
  const int32_t n = WholeCharacterLength(text(), length_, limit);
  // With nothing to copy the pointer may be null, and memcpy must not be given one even for 0
  // bytes. No terminator is written, so the caller has to use the answered length.
  if (n > 0) std::memcpy(out, text(), static_cast<size_t>(n));
  return n;
}

}  // namespace zolzu2
