/*
 * Builds a one-field dialog, runs it modally and hands the text back through the caller's buffer.
 * SampleDialog fills a spec of buttons and body controls, builds and shows it, then stays in the
 * dialog's Run until a command closes it. Meanwhile the events reach the callbacks here, which
 * share the DialogData on its stack.
 */
#include "tests/support/sample_dialog.h"

#include <cstring>

#include "module/dialog_builder.h"
#include "module/host_calls.h"

namespace zoltest {

namespace {

using zolzu2::DialogControl;

// The controls hold this object's address as callback data, so it must outlive the modal loop.
// save and frame are filled after Build, which makes what they point to.
struct DialogData {
  ControlHandle* save = nullptr;
  uint32_t once = 0;
  HostFrame* frame = nullptr;
};

Status MoreButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event->kind != EventPressed) return 0;
  auto* d = static_cast<DialogData*>(event->data);
  char inner[32];
  int32_t length = 0;
  // Flags of 0 leave the More... button out of the inner dialog, so nesting from here stops at one
  // level. A cancelled or failed inner dialog logs nothing and leaves the outer one running.
  Status s = SampleDialog(d->frame, "Inner", inner, &length, sizeof inner, 0);
  Insert ins[] = {ins::Text(inner, length)};
  if (s == 0) HostLogLine("inner saved \"%*s\"", ins, 1);
  return 0;
}

Status EntryEvent(ControlHandle* entry, ControlEvent* event, ControlAttribute*, int32_t) {
  auto* d = static_cast<DialogData*>(event->data);
  zolzu2::ControlValue text(entry, zolzu2::attr::Text);
  if (event->kind == EventTextChanged) ControlSetGreyed(d->save, text.length() == 0);
  // Enter does nothing on an empty field, in step with the greyed Save, and passes the same once
  // word that both buttons get as callback data.
  if (event->kind == EventEnter && text.length() > 0) zolzu2::SubmitOnce(&d->once, ";SAVE;");
  return 0;
}

}  // namespace

Status SampleDialog(HostFrame* parent, const char* title, char* value, int32_t* length, int32_t capacity,
                    int32_t flags) {
  HostBeginWindowBuild();
  DialogData data;
  ControlHandle *prompt = nullptr, *entry = nullptr, *save = nullptr, *cancel = nullptr, *more = nullptr;
  const ControlAttribute saveList[] = {AttrInt(zolzu2::attr::X, 100), AttrInt(zolzu2::attr::Y, 100),
                                       AttrStr(zolzu2::attr::Text, "Save"),
                                       AttrPtr(zolzu2::attr::CallbackData, &data.once)};
  const ControlAttribute cancelList[] = {AttrInt(zolzu2::attr::X, 200), AttrInt(zolzu2::attr::Y, 100),
                                         AttrStr(zolzu2::attr::Text, "Cancel"),
                                         AttrPtr(zolzu2::attr::CallbackData, &data.once)};
  const ControlAttribute promptList[] = {AttrInt(zolzu2::attr::X, 8), AttrInt(zolzu2::attr::Y, 16),
                                         AttrStr(zolzu2::attr::Text, "Value:")};
  const ControlAttribute entryList[] = {
      AttrInt(zolzu2::attr::X, 8), AttrInt(zolzu2::attr::Y, 40), AttrStr(zolzu2::attr::Text, value, *length),
      AttrInt(zolzu2::attr::MaxLength, capacity), AttrPtr(zolzu2::attr::CallbackData, &data)};
  const ControlAttribute moreList[] = {AttrInt(zolzu2::attr::X, 8), AttrInt(zolzu2::attr::Y, 100),
                                       AttrStr(zolzu2::attr::Text, "More..."),
                                       AttrPtr(zolzu2::attr::CallbackData, &data)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &save, .attributes = saveList, .event = &zolzu2::SaveButton},
      {.cls = ClassButton, .out = &cancel, .attributes = cancelList, .event = &zolzu2::CancelButton},
  };
  // More... is listed in either case; its skip is true when flags lacks SampleWithMore.
  const DialogControl body[] = {
      {.cls = ClassText, .out = &prompt, .attributes = promptList},
      {.cls = ClassEntry, .out = &entry, .attributes = entryList, .event = &EntryEvent},
      {.cls = ClassButton,
       .out = &more,
       .attributes = moreList,
       .event = &MoreButton,
       .skip = (flags & SampleWithMore) == 0},
  };
  // Without a parent frame the module's session is the owner.
  const zolzu2::DialogSpec spec{
      .frame = {.title = title,
                .owner = parent ? static_cast<void*>(parent->owner) : static_cast<void*>(zolzu2::Session()),
                .parent = parent,
                .rows = 8,
                .columns = 38},
      .buttons = buttons,
      .body = body,
  };
  zolzu2::Dialog dialog;
  if (dialog.Build(spec) != 0) return StatusFailed;
  data.save = save;
  data.frame = dialog.frame();
  if (dialog.Show() != 0) return StatusFailed;
  ControlSetFocus(entry);
  // The rule EntryEvent keeps on each change, applied to the starting text.
  if (*length == 0) ControlSetGreyed(save, 1);

  ControlHandle* const ring[] = {entry, save, cancel};
  // A closing by anything but CommandSave counts as cancelled and leaves value and *length as the
  // caller had them.
  if (dialog.Run(ring, entry, zolzu2::kSaveBoxClosing) != CommandSave) return StatusCancelled;
  *length = zolzu2::ControlValue(entry, zolzu2::attr::Text).CopyTo(value, capacity);
  return 0;
}

}  // namespace zoltest
