// The Open/Save selector dialog's record: made for its selector control in the control's
// parent window, and taken down with the control.
#include <utility>

#include "module/composite_control.h"
#include "module/pool_memory.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

namespace {

void FreeCells(MemoryPool* pool, SelectorCell* cells, int32_t count) {
  if (cells == nullptr) return;
  for (int32_t i = 0; i < count; ++i)
    if (cells[i].text != nullptr) PoolFree(pool, const_cast<char*>(cells[i].text));
  PoolFree(pool, cells);
}

MemoryPool* DialogPool(const SelectorDialogRecord* dialog) { return dialog->poolOwner->pool; }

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
  record->dialog = dialog;
  return 0;
}

Status SelectorDialogLayout(SelectorDialogRecord*) {
  // The dialog places no child of its own: those an owner sees stay where they were put.
  return 0;
}

Status SelectorFreeResultRows(SelectorDialogRecord* dialog) {
  if (dialog->resultRows == nullptr) return 0;
  MemoryPool* pool = DialogPool(dialog);
  for (int32_t i = 0; i < dialog->resultRowCount; ++i) FreeCells(pool, dialog->resultRows[i], dialog->resultCells);
  PoolFree(pool, dialog->resultRows);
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
  ControlHandle** const children[] = {
      &d->goUp,           &d->goUpText,      &d->createLibrary, &d->createLibraryText, &d->createCatalog,
      &d->createCatalogText, &d->toggleDetails, &d->toggleDetailsText, &d->heading,   &d->nameLabel,
      &d->descriptionLabel, &d->typeLabel,    &d->typeList,      &d->nameField,       &d->descriptionField,
      &d->mainList,       &d->ok,            &d->cancel,        &d->advanced,        &d->browse,
  };
  Status s = 0;
  for (ControlHandle** child : children)
    if (*child != nullptr) s |= ControlDestroy(std::exchange(*child, nullptr));
  return s;
}

}  // namespace zolzu2
