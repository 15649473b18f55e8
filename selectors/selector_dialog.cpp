// The Open/Save selector dialog's record: made for its selector control in the control's
// parent window, and taken down with the control.
#include <utility>

#include "module/composite_control.h"
#include "module/dialog_builder.h"
#include "module/pool_memory.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

namespace {

// Makes the dialog record, hangs it on its control and runs the build steps in the order they
// depend on each other; the freeing routines later empty it. Record, result rows, focus ring and
// type cells belong to the pool found through poolOwner. SelectorFreeDialogData takes down the
// children and clears the pointers to the data it frees, yet leaves the record's own block and its
// notification callback to the control's destroy method, which calls it before freeing those two.
void FreeCells(MemoryPool* pool, SelectorCell* cells, int32_t count) {
  if (cells == nullptr) return;
  for (int32_t i = 0; i < count; ++i)
    if (cells[i].text != nullptr) PoolFree(pool, const_cast<char*>(cells[i].text));
  PoolFree(pool, cells);
}

MemoryPool* DialogPool(const SelectorDialogRecord* dialog) { return dialog->poolOwner->pool; }

// Widths and heights of no more character cells than these are raised to them.
constexpr int32_t kDefaultWidthCells = 62, kLeastWidthCells = 15;
constexpr int32_t kDefaultHeightCells = 15, kLeastHeightCells = 10;

// With a cell of 8, width 0 becomes 62 * 8 = 496, width 100 is raised to 15 * 8 = 120 and width
// 300 stays. A negative value also ends at the least size.
int32_t Sized(int32_t value, uint32_t cell, int32_t defaultCells, int32_t leastCells) {
  const auto c = static_cast<int32_t>(cell);
  if (value == 0) return defaultCells * c;
  return value < leastCells * c ? leastCells * c : value;
}

}  // namespace

Status SelectorDialogRun(HostWindow* parent, SelectorControlRecord* record, DialogKind kind, void* notificationData,
                         CallbackHandle notificationCallback) {
  MemoryPool* pool = WindowPool(parent);
  if (pool == nullptr) return StatusFailed;
  auto* dialog = static_cast<SelectorDialogRecord*>(AllocatorAlloc(pool, sizeof(SelectorDialogRecord), PoolFlagsRecord));
  if (dialog == nullptr) return StatusFailed;
  dialog->kind = kind;
  dialog->control = record;
  dialog->notificationData = notificationData;
  dialog->notificationCallback = notificationCallback;
  dialog->poolOwner = parent->frame->owner;
  // From here the control holds the dialog, so a failure further down frees nothing here: the
  // control's destroy method finds it.
  record->dialog = dialog;
  SelectorControlRecord& r = *record;
  r.width = Sized(r.width, r.cellWidth, kDefaultWidthCells, kLeastWidthCells);
  r.height = Sized(r.height, r.cellHeight, kDefaultHeightCells, kLeastHeightCells);
  if (SelectorDialogCreate(dialog) != 0) return StatusFailed;
  // The layout measures the children, so it can run only once they exist.
  SelectorDialogLayout(dialog);
  SelectorTypeLists(dialog);
  SelectorPreselect(dialog);
  // Both flags are sent from the record after the children have been placed and filled, so the
  // finished dialog takes them on as a whole.
  ControlAttribute shown[] = {AttrI16(attr::Shown, static_cast<int16_t>(r.shown))};
  SelectorApplyAttributes(record, shown, 1);
  ControlAttribute enabled[] = {AttrI16(attr::Enabled, static_cast<int16_t>(r.enabled))};
  SelectorApplyAttributes(record, enabled, 1);
  if (dialog->nameField != nullptr) ControlSetFocus(dialog->nameField);
  return 0;
}

Status SelectorFreeResultRows(SelectorDialogRecord* dialog) {
  if (dialog->resultRows == nullptr) return 0;
  MemoryPool* pool = DialogPool(dialog);
  // A row is one block with its cells' texts.
  for (int32_t i = 0; i < dialog->resultRowCount; ++i) PoolFree(pool, dialog->resultRows[i]);
  PoolFree(pool, dialog->resultRows);
  // Cleared so that a second call returns at the first test.
  dialog->resultRows = nullptr;
  dialog->resultRowCount = 0;
  dialog->resultCells = 0;
  return 0;
}

Status SelectorFreeDialogData(SelectorControlRecord* record) {
  SelectorDialogRecord* d = record->dialog;
  if (d == nullptr) return 0;
  MemoryPool* pool = DialogPool(d);
  SelectorFreeResultRows(d);
  if (d->focusRing != nullptr) PoolFree(pool, d->focusRing);
  d->focusRing = nullptr;
  d->focusRingCount = 0;
  FreeCells(pool, d->typeItems, d->typeItemCount);
  d->typeItems = nullptr;
  d->typeItemCount = 0;
  // The registration is zeroed as it is handed over, so it is removed once at most. It goes before
  // the children, so that window events no longer reach a half-emptied record.
  if (d->handlerRegistration != 0) HostWindowRemoveHandler(std::exchange(d->handlerRegistration, 0));
  // The frame stops watching the queue whose handle goes with the record.
  if (d->queueFrame != nullptr && d->queueFrame->eventQueue == reinterpret_cast<void**>(&d->notificationHandle)) {
    d->queueFrame->eventQueue = nullptr;
    d->queueFrame->queueFlag = 0;
  }
  d->queueFrame = nullptr;
  ControlHandle** const children[] = {
      &d->heading,   &d->goUp,          &d->goUpText,      &d->createLibrary,     &d->createLibraryText,
      &d->createCatalog, &d->createCatalogText, &d->toggleDetails, &d->toggleDetailsText, &d->mainList,
      &d->nameLabel, &d->nameField,     &d->descriptionLabel, &d->descriptionField, &d->typeLabel,
      &d->typeList,  &d->ok,            &d->cancel,        &d->advanced,          &d->browse,
  };
  const Status s = TakeDownControls(children);
  // Callbacks are released after the controls that carry them. The notification callback is not
  // among them; it goes just before the dialog's block.
  ReleaseCallbacks({&d->handlerCallback, &d->buttonCallback, &d->nameFieldCallback, &d->descriptionCallback,
                    &d->listCallback, &d->typeCallback, &d->filterCallback});
  return s;
}

}  // namespace zolzu2
