// The value prompts of the "Prompt Box": one entry field (PromptBoxDialog, and
// PromptNameDialog, which makes a catalog of the name typed) or one multi-line field
// (PromptBoxText), with Save and Cancel; and the bare frame for other bodies.
#include "module/prompt_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/messages.h"
#include "module/catalogs.h"
#include "module/message_boxes.h"
#include "module/prompt_frame.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// What the field's event handlers need: the Save button to grey, and the once-flag that the two
// buttons also hold as their callback data. Both point into RunValuePrompt's locals, so they are
// good only while that call is running.
struct FieldData {
  ControlHandle* save;
  uint32_t* once;
};

// Save is available while the field holds text; Enter in a field with text saves.
Status PromptEntryEvent(ControlHandle* entry, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr || (event->kind != EventEnter && event->kind != EventTextChanged)) return 0;
  auto* data = static_cast<FieldData*>(event->data);
  ControlValue text(entry, attr::Text);
  if (event->kind == EventTextChanged) {
    // Greying follows each text change, so Save comes back as soon as one character is typed.
    ControlSetGreyed(data->save, text.length() == 0 ? 1 : 0);
  } else if (text.length() > 0 && !FixedSizeDisplay()) {
    // Enter passes the same once-flag that the Save and Cancel buttons carry, so the three share
    // one state.
    SubmitOnce(data->once, ";SAVE;");
  }
  return 0;
}

// Unlike PromptEntryEvent this leaves Enter alone, so in the multi-line field that key does not
// submit the dialog.
Status TextPromptFieldEvent(ControlHandle* field, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr || event->kind != EventTextChanged) return 0;
  auto* data = static_cast<FieldData*>(event->data);
  ControlValue text(field, attr::Text);
  ControlSetGreyed(data->save, text.length() == 0 ? 1 : 0);
  return 0;
}

// The lines of a multi-line value, each in a scratch block of its own.  Every newline
// ends a line, and text after the last one is a line too (it would be lost otherwise), so
// that the lines, each joined with its newline, give the value back.
class ValueLines {
 public:
  ValueLines() = default;
  // The destructor frees every block in blocks_, so a copied object would free them a second time.
  ValueLines(const ValueLines&) = delete;
  ValueLines& operator=(const ValueLines&) = delete;
  ~ValueLines() {
    for (void* block : blocks_) HostFree(block);
  }

  // Cuts first and allocates afterwards, so that the item array gets its exact size. "a\n\nb"
  // gives "a", an empty line and "b"; "a\n" gives only "a". On false the blocks already taken are
  // still freed by the destructor. Call it once per object, because count_ continues from where it
  // stands.
  bool Split(const char* text, int32_t length) {
    std::vector<TextPiece> pieces;
    for (int32_t at = 0; at < length;) {
      const int32_t nl = FindSubstring(text + at, length - at, "\n", 1);
      if (nl < 0) {
        pieces.push_back(TextPiece{text + at, length - at});
        break;
      }
      pieces.push_back(TextPiece{text + at, nl});
      at += nl + 1;
    }
    // An empty value is no failure: items() stays null and count() stays 0.
    if (pieces.empty()) return true;
    items_ = static_cast<TextItem*>(Keep(HostAllocate(static_cast<int64_t>(pieces.size() * sizeof(TextItem)))));
    if (items_ == nullptr) return false;
    for (const TextPiece& piece : pieces) {
      // An empty line still asks for one byte, so a null answer can be taken as a failed
      // allocation.
      auto* copy = static_cast<char*>(Keep(HostAllocate(std::max(piece.length, 1))));
      if (copy == nullptr) return false;
      if (piece.length > 0) std::memcpy(copy, piece.text, static_cast<size_t>(piece.length));
      items_[count_++] = TextItem{static_cast<uint32_t>(piece.length), 0, copy};
    }
    return true;
  }
  const TextItem* items() const { return items_; }
  int32_t count() const { return count_; }

 private:
  // Records a block for the destructor and hands it on; null passes through unrecorded, for the
  // caller to test.
  void* Keep(void* block) {
    if (block != nullptr) blocks_.push_back(block);
    return block;
  }
  std::vector<void*> blocks_;
  TextItem* items_ = nullptr;
  int32_t count_ = 0;
};

// Joins the lines, each cut to the room left and ended by a newline while a byte is left.
int32_t JoinLines(const TextItem* lines, int32_t count, char* out, int32_t capacity) {
  // Never writes more than capacity bytes and adds no terminator. With a capacity of 5, "ab" and
  // "cd" become "ab", a newline and "cd": the last newline no longer fits and is dropped.
  int32_t at = 0;
  for (int32_t i = 0; i < count && lines != nullptr; ++i) {
    // The minimum is taken in 64 bits because a line's length is unsigned; a huge one must not
    // turn negative before it is cut.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(lines[i].length, capacity - at));
    if (n > 0) std::memcpy(out + at, lines[i].text, static_cast<size_t>(n));
    at += n;
    if (at < capacity) out[at++] = '\n';
  }
  return at;
}

enum class ValueField { Entry, Lines };

// The arguments of one prompt, all borrowed from the caller. The value and its length go both
// ways: they supply the text first shown and are overwritten only when the user saves.
struct ValuePrompt {
  HostFrame* parent;
  const char* title;
  const char* prompt;
  int32_t promptLength;
  char* value;
  int32_t* length;
  int32_t maximum;  // its size bounds the value; negative selects the other field mode
  ValueField field;
  int32_t row, column;  // without a parent
};

// Builds the dialog, shows it, runs it until it closes and then copies the field back. Answers 0
// after Save, StatusCancelled after any other closing, and StatusFailed when the arguments are
// unusable or the dialog cannot be built or shown. The value's buffer must hold as many bytes as
// the size of maximum, and gets no terminator from JoinLines.
Status RunValuePrompt(const ValuePrompt& p) {
  // INT32_MIN is refused because its negation on the next line would overflow.
  if (p.maximum == 0 || p.maximum == INT32_MIN || p.value == nullptr || p.length == nullptr) return StatusFailed;
  const int32_t limit = p.maximum < 0 ? -p.maximum : p.maximum;
  // A negative length shows as empty, and one above the limit is cut to it.
  const int32_t shown = std::clamp(*p.length, 0, limit);
  // Looked up before the dialog opens, so that the focus can return to the parent's window at the
  // end; the client window is preferred to the other one.
  ControlHandle* parentControl = nullptr;
  if (p.parent != nullptr) {
    HostWindow* w = p.parent->client != nullptr ? p.parent->client : p.parent->other;
    if (w != nullptr) parentControl = HostWindowControl(w);
  }
  const bool entry = p.field == ValueField::Entry;
  const bool withPrompt = p.prompt != nullptr && p.promptLength > 0;
  // Declared ahead of the dialog and therefore destroyed after it: the attribute list of the
  // multi-line field points at these items rather than holding them.
  ValueLines lines;
  if (!entry && !lines.Split(p.value, shown)) return StatusFailed;

  HostBeginWindowBuild();
  // The width asked for depends on the prompt: 0 below 35 characters, the length plus 6 up to 73
  // (40 gives 46), and 80 from there on. PromptBoxSize gets both numbers by address and may change
  // them.
  int32_t rows = 0, columns = p.promptLength < 35 ? 0 : p.promptLength < 74 ? p.promptLength + 6 : 80;
  PromptBoxSize(&rows, &columns, true);
  ButtonLabels labels;
  LoadButtonLabels(&labels);
  const CellSize cell = Cells();
  // The buttons and the field keep this address, so it has to outlive the dialog, which is
  // declared further down.
  uint32_t once = 0;
  ControlHandle *save = nullptr, *cancel = nullptr, *prompt = nullptr, *field = nullptr;
  // The Save button does not exist yet; its handle is filled in after the build.
  FieldData data{nullptr, &once};
  const int32_t mode[2] = {p.maximum > 0 ? 2 : 3, 3};

  const ControlAttribute saveList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 100), Label(labels.ok, labels.okLength),
                                       AttrPtr(attr::CallbackData, &once), AttrI16(attr::Layout, 1)};
  const ControlAttribute cancelList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 200),
                                         Label(labels.cancel, labels.cancelLength), AttrPtr(attr::CallbackData, &once),
                                         AttrI16(attr::Layout, 1)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &save, .attributes = saveList, .more = kDefaultButton, .event = &SaveButton},
      {.cls = ClassButton, .out = &cancel, .attributes = cancelList, .event = &CancelButton},
  };
  const ControlAttribute promptList[] = {AttrInt(attr::X, cell.width), AttrInt(attr::Y, cell.height),
                                         AttrStr(attr::Text, p.prompt, p.promptLength), AttrI16(attr::Layout, 1)};
  // The field stands two rows below the prompt's height (10 pixels without a prompt).
  const Below belowPrompt{.control = &prompt, .edge = Edge::Height, .absent = 10};
  const ControlAttribute entryList[] = {AttrInt(attr::X, cell.width),
                                        Filled(attr::Y, 2 * cell.height),
                                        Filled(attr::Width),
                                        AttrStr(attr::Text, p.value, shown),
                                        AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                        AttrPtr(attr::CallbackData, &data),
                                        AttrInt(attr::MaxLength, limit),
                                        AttrI16(attr::Layout, 1)};
  const ControlAttribute linesList[] = {AttrInt(attr::X, cell.width),
                                        Filled(attr::Y, 3 * cell.height),
                                        Filled(attr::Width),
                                        AttrInt(attr::Height, 7 * cell.height),
                                        AttrArray(attr::Lines, AttrTextList, lines.count(), lines.items()),
                                        AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                        AttrPtr(attr::CallbackData, &data),
                                        AttrInt(attr::MaxLength, limit),
                                        AttrI16(attr::Layout, 1)};
  // The two lists are arrays of 8 and 9 attributes, so the conditional below needs both as spans
  // to have a single type.
  const std::span<const ControlAttribute> linesAttributes(linesList);
  const DialogControl body[] = {
      {.cls = ClassText, .out = &prompt, .attributes = promptList, .skip = !withPrompt},
      {.cls = entry ? ClassEntry : ClassMultiLine,
       .out = &field,
       .attributes = entry ? std::span<const ControlAttribute>(entryList) : linesAttributes,
       .event = entry ? &PromptEntryEvent : &TextPromptFieldEvent,
       .below = belowPrompt,
       .inset = 2 * cell.width},
  };
  // The bar gets the addresses of the button handles, since the handles are still null while the
  // specification is written.
  const DialogSpec spec{
      .frame = {.title = p.title, .owner = Session(), .parent = p.parent, .rows = rows, .columns = columns,
                .row = p.row, .column = p.column},
      .buttons = buttons,
      .bar = {.ok = &save, .cancel = &cancel, .bottom = 20, .gap = cell.width},
      .body = body,
  };
  Dialog dialog;
  if (dialog.Build(spec) != 0 || dialog.Show() != 0) return StatusFailed;
  // Must come before Run, because the field's handlers grey Save through this copy.
  data.save = save;
  SelectAllText(field);
  ControlSetFocus(field);
  // No text change has been reported for a field that starts empty, so its greyed Save has to be
  // set here; from then on the handlers keep it up to date.
  if (shown == 0 && !FixedSizeDisplay()) ControlSetGreyed(save, 1);

  ControlHandle* const ring[] = {field, save, cancel};
  Status result = StatusCancelled;
  // Any other way of closing leaves the caller's value and length as they were.
  if (dialog.Run(ring, field, kSaveBoxClosing) == CommandSave) {
    if (entry) {
      *p.length = ControlValue(field, attr::Text).CopyTo(p.value, limit);
    } else {
      ControlValue saved(field, attr::Lines, AttrTextList);
      *p.length = JoinLines(saved.items(), saved.count(), p.value, limit);
    }
    result = 0;
  }
  // Runs after Save and after Cancel alike. It must stay behind the copy above, which would
  // otherwise read the blank instead of the text typed.
  if (entry) {
    ControlAttribute blank = AttrStr(attr::Text, " ", 1);
    ControlSetAttributes(field, &blank, 1);
    if (p.parent != nullptr) {
      p.parent->state |= FrameStateRedraw;
      HostWindowUpdate(p.parent);
    }
  }
  // The dialog ends first, and only then does the focus go back to the parent's control.
  dialog.End();
  if (parentControl != nullptr) ControlSetFocus(parentControl);
  return result;
}

// A title as the frame takes it: terminated.
template <size_t N>
const char* Terminated(char (&buffer)[N], int32_t length) {
  // The clamp keeps the terminator inside the buffer: a length of N or more overwrites the last
  // byte, and a negative one gives an empty title.
  buffer[std::clamp<int32_t>(length, 0, N - 1)] = '\0';
  return buffer;
}

}  // namespace

// The number after the title is ignored, so the title has to be terminated.
Status PromptBoxDialog(HostFrame* parent, const char* title, int32_t, const char* prompt, int32_t promptLength,
                       char* value, int32_t* valueLength, int32_t maximum) {
  return RunValuePrompt({parent, title, prompt, promptLength, value, valueLength, maximum, ValueField::Entry, 1, 1});
}

// Same contract as PromptBoxDialog, but the value may hold newlines: it is split into lines for
// the field and joined again on Save.
Status PromptBoxText(HostFrame* parent, const char* title, int32_t, const char* prompt, int32_t promptLength,
                     char* value, int32_t* valueLength, int32_t maximum) {
  return RunValuePrompt({parent, title, prompt, promptLength, value, valueLength, maximum, ValueField::Lines, 0, 0});
}

// Answers 0 only when a catalog was created. A prompt that was cancelled or failed, an empty name,
// an existing catalog and a failed creation all give StatusCancelled; the last two are also told
// in a message box.
Status PromptNameDialog(HostFrame* parent, const char* libref) {
  if (libref == nullptr) return StatusCancelled;
  // The title has one byte more than the message may fill, for its terminator; the prompt and the
  // name travel with their lengths instead.
  char title[TextBufferSize + 1], prompt[TextBufferSize], name[NameLength];
  Terminated(title, MessageText(title, TextBufferSize, msg::NewCatalogTitle.set, msg::NewCatalogTitle.number));
  const int32_t promptLength = MessageText(prompt, sizeof prompt, msg::NewCatalogPrompt.set,
                                           msg::NewCatalogPrompt.number, ins::Field(libref, LibrefLength));
  // The field opens with this message text as a proposed name, which the user may keep or replace.
  int32_t nameLength = MessageText(name, sizeof name, msg::NewCatalogName.set, msg::NewCatalogName.number);
  if (RunValuePrompt({parent, title, prompt, promptLength, name, &nameLength, static_cast<int32_t>(sizeof name),
                      ValueField::Entry, 1, 1}) != 0)
    return StatusCancelled;
  // Trailing blanks are not counted, and when nothing is left of the name no catalog is made.
  const int32_t n = JustifiedLength(name, static_cast<int32_t>(TrimmedLength(name, nameLength)), 'l');
  if (n == 0) return StatusCancelled;
  const int32_t answer = CreateCatalog(libref, name, n);
  if (answer == CatalogCreated) return 0;
  if (answer == CatalogExisted) {
    MessageBoxCatalog(parent, msg::CatalogExists.set, msg::CatalogExists.number, 1, msg::ExplorerTitle.number,
                      BoxIconStop);
  } else {
    MessageBoxStatus(parent, answer);
  }
  return StatusCancelled;
}

// Opens the frame with its Save and Cancel buttons but neither fills, shows nor runs it. The
// caller goes on as ExplorerNewChooser does: give both buttons a once-flag, Fill in the body,
// Show, then Run. The handles are stored only on success.
Status OpenPromptList(Dialog& dialog, HostFrame* parent, int32_t rows, int32_t columns, const char* title,
                      int32_t icon, ControlHandle** save, ControlHandle** cancel) {
  HostBeginWindowBuild();
  PromptBoxSize(&rows, &columns, true);
  ButtonLabels labels;
  LoadButtonLabels(&labels);
  ControlHandle *ok = nullptr, *no = nullptr;
  const ControlAttribute saveList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 100), Label(labels.ok, labels.okLength),
                                       AttrI16(attr::Layout, 1)};
  const ControlAttribute cancelList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 200),
                                         Label(labels.cancel, labels.cancelLength), AttrI16(attr::Layout, 1)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &ok, .attributes = saveList, .more = kDefaultButton, .event = &SaveButton},
      {.cls = ClassButton, .out = &no, .attributes = cancelList, .event = &CancelButton},
  };
  // A copy of the usual frame kind, so that the icon changes for this dialog alone.
  FrameKind kind = kDialogFrame;
  kind.icon = static_cast<uint32_t>(icon);
  const DialogSpec spec{
      .frame = {.title = title, .owner = Session(), .parent = parent, .kind = kind, .rows = rows, .columns = columns},
      .buttons = buttons,
      .bar = {.ok = &ok, .cancel = &no, .bottom = 20, .gap = Cells().width},
  };
  if (dialog.Open(spec) != 0) return StatusFailed;
  // Until the caller gives the buttons its once-flag, they hold the frame.
  SetCallbackData(ok, dialog.frame());
  SetCallbackData(no, dialog.frame());
  *save = ok;
  *cancel = no;
  return 0;
}

// OpenPromptList for callers that work with the bare frame and window instead of a Dialog. The
// width and height may be null; the other results are stored unconditionally on success.
Status PromptListDialog(HostFrame* parent, int32_t rows, int32_t columns, HostFrame** frame, HostWindow** window,
                        const char* title, ControlHandle** save, ControlHandle** cancel, int32_t* width,
                        int32_t* height, int32_t icon) {
  Dialog dialog;
  if (OpenPromptList(dialog, parent, rows, columns, title, icon, save, cancel) != 0) return StatusFailed;
  *frame = dialog.frame();
  *window = dialog.window();
  if (width) *width = dialog.width();
  if (height) *height = dialog.height();
  // The local Dialog goes out of scope at the return, while the caller goes on using the frame and
  // window just stored, so it has to let go of them first.
  dialog.Release();
  return 0;
}

}  // namespace zolzu2
