#include "tests/support/sample_dialog.h"

#include <algorithm>
#include <cstring>

#include "module/host_calls.h"

namespace zoltest {

namespace {

struct DialogData {
  ControlHandle* save = nullptr;
  uint32_t once = 0;
  HostFrame* frame = nullptr;
};

template <class F>
CallbackHandle Callback(F* function, void* owner) {
  CallbackHandle h = nullptr;
  zolzu2::MakeCallback(function, &h, owner);
  return h;
}

void SubmitOnce(DialogData* d, const char* command) {
  if (d->once) return;
  d->once = 1;
  HostSubmitCommand(command, static_cast<int32_t>(std::strlen(command)), 0, 0);
  HostRunCommands();
}

Status SaveButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event->kind == EventPressed) SubmitOnce(static_cast<DialogData*>(event->data), ";SAVE;");
  return 0;
}

Status CancelButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event->kind == EventPressed) SubmitOnce(static_cast<DialogData*>(event->data), ";CANCEL;");
  return 0;
}

Status MoreButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event->kind != EventPressed) return 0;
  auto* d = static_cast<DialogData*>(event->data);
  char inner[32];
  int32_t length = 0;
  Status s = SampleDialog(d->frame, "Inner", inner, &length, sizeof inner, 0);
  Insert ins[] = {ins::Text(inner, length)};
  if (s == 0) HostLogLine("inner saved \"%*s\"", ins, 1);
  return 0;
}

Status EntryEvent(ControlHandle* entry, ControlEvent* event, ControlAttribute*, int32_t) {
  auto* d = static_cast<DialogData*>(event->data);
  ControlAttribute text = AttrQuery(43, AttrText);
  ControlGetAttributes(entry, &text, 1);
  if (event->kind == EventTextChanged) ControlSetGreyed(d->save, text.value == 0);
  if (event->kind == EventEnter && text.value > 0) SubmitOnce(d, ";SAVE;");
  ControlCleanupResources(entry, &text, 1);
  return 0;
}

}  // namespace

Status SampleDialog(HostFrame* parent, const char* title, char* value, int32_t* length, int32_t capacity,
                    int32_t flags) {
  HostBeginWindowBuild();
  void* owner = parent ? static_cast<void*>(parent->owner) : static_cast<void*>(host::CurrentContext()->session);
  if (HostFrameCheck(owner, 0) != 0) return StatusFailed;
  HostFrame* frame = nullptr;
  if (HostFrameCreate(owner, &frame, FrameCreateModal, title, 0) != 0) return StatusFailed;
  frame->kind = 14;
  frame->options |= 5;
  frame->icon = 625;
  const int32_t rows = 8, columns = 38;
  int32_t row = parent ? parent->row + parent->rows / 2 - rows / 2 : 1;
  int32_t column = parent ? parent->column + parent->columns / 2 - columns / 2 : 1;
  HostFrameSetGeometry(frame, row, column, rows, columns);
  HostWindow* window = nullptr;
  auto fail = [&](bool blocked) {
    HostFrameDestroy(frame);
    if (blocked) HostModalUnblock(parent);
    return StatusFailed;
  };
  if (HostFrameCreateWindow(frame, &window, 1, 1, 999, 999, 0) != 0) return fail(false);
  window->style |= WindowStyleDialog;
  frame->client = window;
  HostWindowUpdate(frame);

  // The callbacks go with the frame's owner, so they go with the frame.
  DialogData data;
  data.frame = frame;
  ControlHandle *prompt = nullptr, *entry = nullptr, *save = nullptr, *cancel = nullptr, *more = nullptr;
  ControlAttribute promptList[] = {AttrInt(37, 8), AttrInt(38, 16), AttrStr(43, "Value:")};
  ControlAttribute entryList[] = {AttrInt(37, 8), AttrInt(38, 40), AttrStr(43, value, *length), AttrInt(70, capacity),
                                  AttrPtr(26, &data)};
  ControlAttribute saveList[] = {AttrInt(37, 100), AttrInt(38, 100), AttrStr(43, "Save"), AttrPtr(26, &data)};
  ControlAttribute cancelList[] = {AttrInt(37, 200), AttrInt(38, 100), AttrStr(43, "Cancel"), AttrPtr(26, &data)};
  ControlAttribute moreList[] = {AttrInt(37, 8), AttrInt(38, 100), AttrStr(43, "More..."), AttrPtr(26, &data)};
  if (HostCreateControl(&prompt, window, 0, ClassText, promptList, 3, nullptr) != 0 ||
      HostCreateControl(&save, window, 0, ClassButton, saveList, 4, Callback(&SaveButton, frame->owner)) != 0 ||
      HostCreateControl(&cancel, window, 0, ClassButton, cancelList, 4, Callback(&CancelButton, frame->owner)) != 0 ||
      HostCreateControl(&entry, window, 0, ClassEntry, entryList, 5, Callback(&EntryEvent, frame->owner)) != 0)
    return fail(false);
  if ((flags & SampleWithMore) &&
      HostCreateControl(&more, window, 0, ClassButton, moreList, 4, Callback(&MoreButton, frame->owner)) != 0)
    return fail(false);
  data.save = save;

  HostModalBlock(parent);
  if (HostFrameShow(frame) != 0) return fail(true);
  ControlSetFocus(entry);
  if (*length == 0) ControlSetGreyed(save, 1);

  ControlHandle* ring[] = {entry, save, cancel};
  Status result = StatusCancelled;
  for (bool done = false; !done;) {
    frame->state &= ~FrameStateEvent;
    int32_t event = HostFrameWaitEvent(frame);
    if (event == FrameEventFocusNext || event == FrameEventFocusPrevious) {
      if (!HostFocusMove(window, ring, 3, event == FrameEventFocusNext)) ControlSetFocus(entry);
    } else if (event == FrameEventCommand) {
      int32_t number = HostCurrentCommandToken()->number;
      if (number == CommandSave) {
        ControlAttribute text = AttrQuery(43, AttrText);
        ControlGetAttributes(entry, &text, 1);
        int32_t n = static_cast<int32_t>(std::min<int64_t>(text.value, capacity));
        std::memcpy(value, text.pointer, static_cast<size_t>(n));
        *length = n;
        ControlCleanupResources(entry, &text, 1);
        result = 0;
        done = true;
      } else if (number == CommandHostClose || number == CommandEnd || number == CommandCancel) {
        done = true;
      }
    }
  }
  HostFrameClose(frame);
  HostFrameDestroy(frame);
  HostSessionRefresh(host::CurrentContext()->session);
  HostModalUnblock(parent);
  return result;
}

}  // namespace zoltest
