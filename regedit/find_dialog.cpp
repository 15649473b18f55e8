// Find: the dialog that asks for a text and the scope of the search, and the two routines
// that hand the text to the host's registry search.  The scope boxes change the view at
// once, so a box cleared stays cleared even when the dialog is then cancelled.
#include <algorithm>
#include <cstring>

#include "host/messages.h"
#include "module/dialog_builder.h"
#include "module/routines.h"
#include "module/text.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

constexpr int32_t kLabelCapacity = 30;
constexpr int32_t kHelpCapacity = 150;
// One less than the buffer: the field's maximum length, the starting text and the copy back are
// all held to it, so the last byte of a cleared RegeditTextBuffer stays zero as terminator.
constexpr int32_t kTextCapacity = RegeditTextBuffer - 1;
constexpr int32_t kScopes = 3;

// One scope box: its bit in the view's findFlags, the flag the host search takes for it, and its
// texts.
struct Scope {
  uint32_t bit;
  int32_t hostFlag;
  msg::MessageId label, help;
};
// The order counts: entry i describes boxes[i], and FindScopeToggled turns a box's index back into
// its bit. With findFlags 5 (1 + 4) the first and third boxes start ticked.
constexpr Scope kScopeBoxes[kScopes] = {
    {1, RegistryFindKeys, msg::RegeditFindKeysLabel, msg::RegeditFindKeysHelp},
    {2, RegistryFindValueNames, msg::RegeditFindNamesLabel, msg::RegeditFindNamesHelp},
    {4, RegistryFindValueData, msg::RegeditFindDataLabel, msg::RegeditFindDataHelp},
};

// The state the callbacks share. It is a local of RegeditFindDialog whose address goes to the
// controls as callback data, so it must outlive the dialog; it is declared before the Dialog
// there, hence destroyed after it.
struct FindRecord {
  HostFrame* frame = nullptr;
  HostFrame* parent = nullptr;
  ControlHandle* findButton = nullptr;
  ControlHandle* cancelButton = nullptr;
  ControlHandle* helpButton = nullptr;
  ControlHandle* field = nullptr;
  ControlHandle* boxes[kScopes] = {};
  ControlHandle* textLabel = nullptr;
  ControlHandle* scopeLabel = nullptr;
  // Find, Enter and Cancel all pass this one flag to SubmitOnce, so the three count together as a
  // single closing. Help does not use it.
  uint32_t fired = 0;
  RegeditView* view = nullptr;
};

// Null when there is no event or it carries no data, so the callbacks test the result before using
// it.
FindRecord* RecordOf(ControlEvent* event) { return event ? static_cast<FindRecord*>(event->data) : nullptr; }

void Enable(ControlHandle* control, bool enabled) {
  ControlAttribute a = AttrI16(attr::Enabled, enabled ? 1 : 0);
  ControlSetAttributes(control, &a, 1);
}

// Find with no scope would find nothing: it cancels.
void Accept(FindRecord& r) { SubmitOnce(&r.fired, r.view->findFlags == 0 ? ";CANCEL;" : ";END;"); }

Status FindPressed(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (FindRecord* r = RecordOf(event); r && event->kind == EventPressed) Accept(*r);
  return 0;
}

// Enter in the field is Find, but on the fixed-size display, where it only ends the line.
Status FindEnter(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  // Enter does not go through the Find button, so it still arrives while that button is disabled;
  // this is where the no-scope test in Accept matters.
  if (FindRecord* r = RecordOf(event); r && event->kind == EventEnter && !FixedSizeDisplay()) Accept(*r);
  return 0;
}

Status FindCancel(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (FindRecord* r = RecordOf(event); r && event->kind == EventPressed) SubmitOnce(&r->fired, ";CANCEL;");
  return 0;
}

Status FindHelp(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";HELP;");
}

// Finds which box was pressed by its handle, then copies the box's own state into the view instead
// of flipping the bit, so a repeated event cannot put the two out of step.
Status FindScopeToggled(ControlHandle* box, ControlEvent* event, ControlAttribute*, int32_t) {
  FindRecord* r = RecordOf(event);
  if (!r || event->kind != EventPressed) return 0;
  const auto at = std::find(std::begin(r->boxes), std::end(r->boxes), box);
  if (at == std::end(r->boxes)) return 0;
  const uint32_t bit = kScopeBoxes[at - std::begin(r->boxes)].bit;
  ControlAttribute state = AttrQuery(attr::CheckState);
  // The call as a whole and the single attribute each have a status; if either fails, the view's
  // scope stays as it was.
  if (ControlGetAttributes(box, &state, 1) != 0 || state.status != 0) return 0;
  const bool set = state.value != 0;
  uint32_t& flags = r->view->findFlags;
  if (set == ((flags & bit) != 0)) return 0;
  if (set) {
    // Tested before the bit is added, as zero here means this is the first scope. From 0, ticking
    // the second box enables Find and gives 2; clearing it gives 2 & ~2 = 0 and disables Find
    // again.
    if (flags == 0) Enable(r->findButton, true);
    flags |= bit;
  } else {
    flags &= ~bit;
    if (flags == 0) Enable(r->findButton, false);
  }
  return 0;
}

// Builds in two steps: Open makes the frame and buttons, then Fill adds the body, whose spacing
// needs the cell size of the opened dialog. The caller must have set r.view and r.parent. Any
// failing step gives StatusFailed.
Status Build(Dialog& dialog, FindRecord& r, const char* title, const char* text) {
  // Set beforehand, so 15 by 60 stands wherever GetWindowGeometry stores nothing.
  int32_t rows = 15, columns = 60;
  GetWindowGeometry(RegeditSubDialogName, nullptr, nullptr, &rows, &columns);
  RegeditButtonLabels labels(msg::RegeditFindButton, msg::CancelLabel, msg::HelpLabel);
  // Find starts disabled when no scope is set, the same rule FindScopeToggled keeps afterwards.
  const ControlAttribute findList[] = {labels.text(0), AttrI16(attr::Enabled, r.view->findFlags != 0 ? 1 : 0),
                                       AttrPtr(attr::CallbackData, &r)};
  const ControlAttribute cancelList[] = {labels.text(1), AttrPtr(attr::CallbackData, &r)};
  const ControlAttribute helpList[] = {labels.text(2), AttrPtr(attr::CallbackData, &r)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &r.findButton, .attributes = findList, .event = &FindPressed},
      {.cls = ClassButton, .out = &r.cancelButton, .attributes = cancelList, .event = &FindCancel},
      {.cls = ClassButton, .out = &r.helpButton, .attributes = helpList, .event = &FindHelp},
  };
  const DialogSpec spec{
      .frame = {.title = title, .owner = r.parent->owner, .parent = r.parent, .rows = rows, .columns = columns},
      .buttons = buttons,
  };
  if (dialog.Open(spec) != 0) return StatusFailed;
  RegeditSetHelp(dialog.frame(), "FIND");
  ControlHandle* row[] = {r.findButton, r.cancelButton, r.helpButton};
  RegeditPlaceButtons(dialog, row, labels.widest());

  const CellSize cell = dialog.cell();
  char textLabel[kLabelCapacity], scopeLabel[kLabelCapacity];
  const ControlAttribute textLabelList[] = {
      AttrInt(attr::X, 10), AttrInt(attr::Y, 10),
      AttrStr(attr::Text, textLabel, MessageText(textLabel, kLabelCapacity, msg::RegeditFindTextLabel))};
  HelpLine<kHelpCapacity> fieldHelp(msg::RegeditFindTextHelp);
  const ControlAttribute fieldList[] = {AttrInt(attr::X, 10),
                                        Filled(attr::Y),
                                        Filled(attr::Width),
                                        AttrInt(attr::MaxLength, kTextCapacity),
                                        AttrStr(attr::Text, text, static_cast<int32_t>(strnlen(text, kTextCapacity))),
                                        AttrPtr(attr::CallbackData, &r)};
  const ControlAttribute scopeLabelList[] = {
      AttrInt(attr::X, 10), Filled(attr::Y, cell.height),
      AttrStr(attr::Text, scopeLabel, MessageText(scopeLabel, kLabelCapacity, msg::RegeditFindScopeLabel))};
  // The labels and help lines are named locals, not temporaries, because the attribute lists refer
  // to them until Fill has run.
  char boxLabels[kScopes][kLabelCapacity];
  HelpLine<kHelpCapacity> boxHelp[kScopes] = {HelpLine<kHelpCapacity>(kScopeBoxes[0].help),
                                              HelpLine<kHelpCapacity>(kScopeBoxes[1].help),
                                              HelpLine<kHelpCapacity>(kScopeBoxes[2].help)};
  ControlAttribute boxLists[kScopes][4];
  for (int32_t i = 0; i < kScopes; ++i) {
    boxLists[i][0] = AttrInt(attr::X, 20);
    boxLists[i][1] = Filled(attr::Y, cell.height / 2);
    boxLists[i][2] = AttrStr(attr::Text, boxLabels[i], MessageText(boxLabels[i], kLabelCapacity, kScopeBoxes[i].label));
    boxLists[i][3] = AttrI16(attr::CheckState, (r.view->findFlags & kScopeBoxes[i].bit) ? 1 : 0);
  }
  // Each entry is placed below the one before it. It holds the address of the handle field, not
  // the handle, since no body control exists yet when this array is made; keep the order if a
  // control is added.
  const DialogControl body[] = {
      {.cls = ClassText, .out = &r.textLabel, .attributes = textLabelList},
      {.cls = ClassEntry, .out = &r.field, .attributes = fieldList, .more = fieldHelp.entry(), .event = &FindEnter,
       .below = {.control = &r.textLabel}, .inset = 20},
      {.cls = ClassText, .out = &r.scopeLabel, .attributes = scopeLabelList, .below = {.control = &r.field}},
      {.cls = ClassCheckBox, .out = &r.boxes[0], .attributes = boxLists[0], .more = boxHelp[0].entry(),
       .event = &FindScopeToggled, .below = {.control = &r.scopeLabel}},
      {.cls = ClassCheckBox, .out = &r.boxes[1], .attributes = boxLists[1], .more = boxHelp[1].entry(),
       .event = &FindScopeToggled, .below = {.control = &r.boxes[0]}},
      {.cls = ClassCheckBox, .out = &r.boxes[2], .attributes = boxLists[2], .more = boxHelp[2].entry(),
       .event = &FindScopeToggled, .below = {.control = &r.boxes[1]}},
  };
  // Only the body is passed this time, as Open has already made the buttons.
  if (dialog.Fill(DialogSpec{.frame = spec.frame, .body = body}) != 0) return StatusFailed;
  // The box lists carry no callback data, so without this FindScopeToggled could not reach r. It
  // comes before Show, ahead of the first press.
  for (ControlHandle* c : {r.field, r.boxes[0], r.boxes[1], r.boxes[2]}) SetCallbackData(c, &r);
  r.frame = dialog.frame();
  if (dialog.Show() != 0) return StatusFailed;
  SelectAllText(r.field);
  ControlSetFocus(r.field);
  return 0;
}

// Searches for the text with the view's scope.
void Search(ControlHandle* control, const char* text, const RegeditView& view) {
  HostRegistryFind(control, text, RegeditFindHostFlags(view.findFlags));
}

}  // namespace

// Translates bit by bit through the table: 3 gives RegistryFindKeys | RegistryFindValueNames, 0
// gives 0, and bits outside the table are dropped.
int32_t RegeditFindHostFlags(uint32_t findFlags) {
  int32_t flags = 0;
  for (const Scope& s : kScopeBoxes)
    if (findFlags & s.bit) flags |= s.hostFlag;
  return flags;
}

// `text` is both the starting text and the result, and must have RegeditTextBuffer bytes, as all
// of them are cleared on acceptance. `textLength` is only written. On cancel or failure both stay
// untouched; an accepted blank text gives length 0 with `accepted` 1.
Status RegeditFindDialog(HostFrame* parent, const char* title, int32_t, RegeditView* view, char* text,
                         int32_t* textLength, int32_t* accepted) {
  // Cleared before the checks, so every early return reads as not accepted.
  if (accepted) *accepted = 0;
  if (!parent || !parent->owner || !view || !text || !textLength || !accepted) return StatusFailed;
  FindRecord r;
  r.parent = parent;
  r.view = view;
  Dialog dialog;
  if (Build(dialog, r, title, text) != 0) return StatusFailed;
  // Made after Build, which fills in the handles.
  ControlHandle* ring[] = {r.field, r.boxes[0], r.boxes[1], r.boxes[2], r.findButton, r.cancelButton, r.helpButton};
  if (dialog.Run(ring, r.field, kOkBoxClosing) != CommandEnd) return StatusCancelled;
  char scratch[RegeditTextBuffer] = {};
  const ControlValue value(r.field, attr::Text);
  const int32_t copied = value.CopyTo(scratch, kTextCapacity);
  if (copied > 0) {
    // The length stops at the first zero byte and then loses trailing blanks: "abc  " is 5 bytes
    // copied and gives 3. A text of blanks gives 0.
    const auto n = static_cast<int32_t>(TrimmedLength(scratch, strnlen(scratch, static_cast<size_t>(copied))));
    std::memset(text, 0, RegeditTextBuffer);
    std::memcpy(text, scratch, static_cast<size_t>(n));
    *textLength = n;
  } else {
    *textLength = 0;
  }
  *accepted = 1;
  return 0;
}

// Asks with an empty field each time, searches, then keeps the text in the view for
// RegeditFindNext. A cancelled dialog returns its status and leaves the remembered text alone.
Status RegeditFindFirst(ControlHandle* control) {
  const RegeditScene scene(control);
  RegeditKeyNode* node = RegeditNodeOfItem(scene.current());
  if (!node || !node->ownerView) return StatusFailed;
  RegeditView& view = *node->ownerView;
  char title[kLabelCapacity + 1] = {};
  const int32_t titleLength = MessageText(title, kLabelCapacity, msg::RegistryFindTitle);
  char text[RegeditTextBuffer] = {};
  int32_t length = RegeditTextBuffer;
  int32_t accepted = 0;
  const Status s = RegeditFindDialog(scene.window(), title, titleLength, &view, text, &length, &accepted);
  // A blank text is neither searched for nor remembered.
  if (s != 0 || !accepted || length <= 0 || length >= RegeditTextBuffer) return s;
  Search(control, text, view);
  // Cleared first so no tail of a longer text survives: "key" over "registry" would otherwise read
  // "keyistry".
  std::memset(view.findText, 0, sizeof view.findText);
  std::memcpy(view.findText, text, static_cast<size_t>(length));
  return 0;
}

// Repeats the remembered text without a dialog, but with the scope as it is now, which even a
// cancelled dialog may have changed. Before any search has been made it does nothing and returns
// 0.
Status RegeditFindNext(ControlHandle* control) {
  const RegeditScene scene(control);
  RegeditKeyNode* node = RegeditNodeOfItem(scene.current());
  if (!node || !node->ownerView) return StatusFailed;
  const RegeditView& view = *node->ownerView;
  if (view.findText[0] == '\0') return 0;
  Search(control, view.findText, view);
  return 0;
}

}  // namespace zolzu2
