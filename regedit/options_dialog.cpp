// The editor's Options dialog: the stored start options (view type, full status, hex
// numbers) under CORE\REGEDIT\INIT, the session's switch that lets the system registry be
// written, and a reset to the site's options.  The view type shapes the whole tree, so a
// new one restarts the editor.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "host/messages.h"
#include "module/command_text.h"
#include "module/dialog_builder.h"
#include "module/item_state.h"
#include "module/kept_keys.h"
#include "module/routines.h"
#include "module/message_boxes.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleCapacity = 50;
constexpr int32_t kGroupCapacity = 30;
constexpr int32_t kBoxCapacity = 75;
constexpr int32_t kHelpCapacity = 150;
constexpr int32_t kResetCapacity = 50;
constexpr char kViewType[] = "Viewtype";
constexpr char kFullStatus[] = "Fullstatus";
constexpr char kViewHex[] = "Viewhex";
constexpr char kRestart[] = ";END;REGEDIT;";
constexpr int32_t kInitKeyLength = sizeof RegeditInitKey - 1;
// The items that write into the system registry, greyed while it is read-only.
constexpr int32_t kSystemItems[] = {RegeditItem2704, RegeditItem2712, RegeditItem2715, RegeditItem2716,
                                    RegeditItem2718, RegeditItem2719, RegeditItem2720, RegeditItem2721,
                                    RegeditItem2723, RegeditItem2724, RegeditItem2756};

struct OptionsRecord {
  HostFrame* frame = nullptr;
  HostFrame* window = nullptr;
  ControlHandle* viewGroup = nullptr;
  ControlHandle* systemBox = nullptr;
  ControlHandle* statusBox = nullptr;
  ControlHandle* hexBox = nullptr;
  ControlHandle* resetButton = nullptr;
  ControlHandle* okButton = nullptr;
  ControlHandle* cancelButton = nullptr;
  ControlHandle* helpButton = nullptr;
  uint32_t chosenViewType = 0;
  uint32_t resetRequested = 0;
  SessionHandle registry = nullptr;
};

OptionsRecord* RecordOf(ControlEvent* event) { return event ? static_cast<OptionsRecord*>(event->data) : nullptr; }

int32_t Length(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

uint32_t StateOf(ControlHandle* box) {
  ControlAttribute state = AttrQuery(attr::CheckState);
  if (ControlGetAttributes(box, &state, 1) != 0 || state.status != 0) return 0;
  return state.value != 0 ? 1 : 0;
}

void SetState(ControlHandle* box, uint32_t state) {
  ControlAttribute a = AttrI16(attr::CheckState, state ? 1 : 0);
  ControlSetAttributes(box, &a, 1);
}

Status OptionsOk(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";END;");
}
Status OptionsCancel(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";CANCEL;");
}
Status OptionsHelp(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";HELP;");
}

Status OptionsViewChoice(ControlHandle* group, ControlEvent* event, ControlAttribute*, int32_t) {
  OptionsRecord* r = RecordOf(event);
  if (!r) return StatusFailed;
  if (event->kind != EventPressed) return 0;
  ControlAttribute chosen = AttrQuery(attr::Selected);
  if (ControlGetAttributes(group, &chosen, 1) == 0 && chosen.status == 0)
    r->chosenViewType = static_cast<uint32_t>(chosen.value);
  return 0;
}

// The site's options from the system registry's copy; the user's copy goes on OK.  The
// dialog then shows what the editor starts with once that copy is gone: the site's values
// as far as they read, in the order the editor reads them, and the editor's own after the
// first that does not.  A site's copy that cannot be opened is told, and Reset stays.
Status OptionsReset(ControlHandle* button, ControlEvent* event, ControlAttribute*, int32_t) {
  OptionsRecord* r = RecordOf(event);
  if (!r || event->kind != EventPressed) return 0;
  OpenKey init(r->registry);
  if (HostRegistryOpenKey(r->registry, RegistryRootSystem, RegeditInitKey, kInitKeyLength, init.out()) != 0) {
    MessageBoxCatalog(r->frame, msg::RegeditResetUnread.set, msg::RegeditResetUnread.number, 1,
                      msg::RegistryTitle.number, BoxIconStop);
    return 0;
  }
  ControlAttribute off = AttrI16(attr::Enabled, 0);
  ControlSetAttributes(button, &off, 1);
  uint32_t viewType = RegeditTwoRoots, hex = 0, status = 0;
  RegeditReadOption(r->registry, init.get(), kViewType, &viewType) &&
      RegeditReadOption(r->registry, init.get(), kViewHex, &hex) &&
      RegeditReadOption(r->registry, init.get(), kFullStatus, &status);
  r->chosenViewType = viewType;
  ControlAttribute choose = AttrInt(attr::Selected, viewType);
  ControlSetAttributes(r->viewGroup, &choose, 1);
  SetState(r->hexBox, hex);
  SetState(r->statusBox, status);
  SetState(r->systemBox, 0);
  r->resetRequested = 1;
  return 0;
}

// The system registry's write state as the box says; false (shown) when the host refuses.
bool ApplySystemSwitch(OptionsRecord& r, RegeditView& view, RegeditKeyNode& node) {
  const uint32_t wanted = StateOf(r.systemBox);
  if (wanted == view.systemWritable) return true;
  const uint32_t access = wanted ? RegistryWritable : RegistryReadOnly;
  if (const Status s = HostRegistrySetKeyFlags(r.registry, RegistryRootSystem, nullptr, 0, RegistrySetAccess | access, 0);
      s != 0) {
    MessageBoxStatus(r.frame, s);
    if (wanted) SetState(r.systemBox, 0);
    return false;
  }
  node.rootFlags = access;
  for (int32_t item : kSystemItems) YUGRITM(r.window, item, wanted ? 0 : 1);
  view.systemWritable = wanted;
  return true;
}

// The options OK writes, in the order written.
constexpr const char* kStored[] = {kViewType, kFullStatus, kViewHex};

// Tells why the options were not stored: the host's refusal, then that nothing was.
Status NotStored(const OptionsRecord& r, Status s) {
  MessageBoxStatus(r.frame, s);
  RegeditTell(r.frame, msg::RegeditOptionsNotStored, 1);
  return s;
}

// The three options stored, or the user's copy deleted after a reset: all of it, or
// nothing and the user told so.
Status StoreOptions(OptionsRecord& r, RegeditView& view) {
  const uint32_t status = StateOf(r.statusBox), hex = StateOf(r.hexBox);
  if (r.resetRequested) {
    if (const Status s = HostRegistryDeleteKey(r.registry, RegistryRootUser, RegeditInitKey, kInitKeyLength, 0);
        s != 0 && !StatusIs(s, StatusKeyNotFound))
      return NotStored(r, s);
    view.fullStatus = status;
    view.viewHex = hex;
    return 0;
  }
  OpenKey init(r.registry);
  if (const Status s = HostRegistryOpenKey(r.registry, RegistryRootMerged, RegeditInitKey, kInitKeyLength, init.out()))
    return NotStored(r, s);
  // The user's copy of the options is kept until all three are written; copies a save cut
  // off earlier left are named, not written over.
  KeptUserKeys kept(r.registry);
  const std::string paths[] = {RegeditInitKey};
  Status s = kept.Keep(paths);
  if (kept.StageLeft()) {
    RegeditTell(r.frame, msg::KeptStageLeft, 2);
    return s;
  }
  const uint32_t values[] = {r.chosenViewType, status, hex};
  for (size_t i = 0; s == 0 && i < std::size(kStored); ++i) {
    const auto word = static_cast<int32_t>(values[i]);
    s = HostRegistrySetValue(r.registry, init.get(), kStored[i], Length(kStored[i]), RegistrySigned, &word,
                             sizeof word, 0);
  }
  if (s == 0) s = kept.Drop();
  if (s != 0) {
    init.Close();
    if (const Status back = kept.Restore()) {
      // Refused twice: what was written stays, and the user is told so.
      MessageBoxStatus(r.frame, s);
      MessageBoxStatus(r.frame, back);
      RegeditTell(r.frame, msg::RegeditOptionsPartlyStored, 1);
      return s;
    }
    return NotStored(r, s);
  }
  view.fullStatus = status;
  view.viewHex = hex;
  return 0;
}

struct Texts {
  char title[kTitleCapacity + 1] = {};
  char group[kGroupCapacity] = {};
  char choices[2][kGroupCapacity] = {};
  char boxes[3][kBoxCapacity] = {};
  char reset[kResetCapacity] = {};
};

Status Build(Dialog& dialog, OptionsRecord& r, const RegeditView& view, Texts& t) {
  HostBeginWindowBuild();
  int32_t rows = 24, columns = 60;
  GetWindowGeometry(RegeditSubDialogName, nullptr, nullptr, &rows, &columns);
  RegeditButtonLabels labels(msg::RegeditOkLabel, msg::RegeditCancelLabel, msg::RegeditHelpLabel);
  const ControlAttribute okList[] = {labels.text(0)};
  const ControlAttribute cancelList[] = {labels.text(1)};
  const ControlAttribute helpList[] = {labels.text(2)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &r.okButton, .attributes = okList, .event = &OptionsOk},
      {.cls = ClassButton, .out = &r.cancelButton, .attributes = cancelList, .event = &OptionsCancel},
      {.cls = ClassButton, .out = &r.helpButton, .attributes = helpList, .event = &OptionsHelp},
  };
  t.title[MessageText(t.title, kTitleCapacity, msg::RegeditOptionsTitle)] = '\0';
  const DialogSpec spec{
      .frame = {.title = t.title, .owner = r.window->owner, .parent = r.window, .rows = rows, .columns = columns},
      .buttons = buttons,
  };
  if (dialog.Open(spec) != 0) return StatusFailed;
  r.frame = dialog.frame();
  RegeditSetHelp(r.frame, "OPTIONS");
  ControlHandle* row[] = {r.okButton, r.cancelButton, r.helpButton};
  for (ControlHandle* b : row) SetCallbackData(b, r.frame);
  RegeditPlaceButtons(dialog, row, labels.widest());

  const CellSize cell = dialog.cell();
  const bool fixed = FixedSizeDisplay();
  const TextItem choices[] = {
      {static_cast<uint32_t>(MessageText(t.choices[0], kGroupCapacity, msg::RegeditTwoRootsChoice)), 0, t.choices[0]},
      {static_cast<uint32_t>(MessageText(t.choices[1], kGroupCapacity, msg::RegeditMergedChoice)), 0, t.choices[1]},
  };
  HelpLine<kHelpCapacity> groupHelp(msg::RegeditViewTypeHelp);
  const ControlAttribute groupList[] = {
      AttrInt(attr::X, 10),
      AttrInt(attr::Y, 20),
      AttrStr(attr::TitleText, t.group, MessageText(t.group, kGroupCapacity, msg::RegeditViewTypeTitle)),
      AttrArray(attr::Names, AttrTextList, 2, choices),
      AttrInt(attr::Selected, r.chosenViewType),
      AttrInt(attr::NumberFlagC, 1),
      AttrI16(attr::Layout, 1),
      AttrPtr(attr::CallbackData, &r)};
  // Each box: its label, then its help line as the next text of the catalog.
  const msg::MessageId boxIds[] = {msg::RegeditSystemLabel, msg::RegeditStatusLabel, msg::RegeditHexLabel};
  HelpLine<kHelpCapacity> boxHelp[] = {HelpLine<kHelpCapacity>({boxIds[0].set, boxIds[0].number + 1}),
                                       HelpLine<kHelpCapacity>({boxIds[1].set, boxIds[1].number + 1}),
                                       HelpLine<kHelpCapacity>({boxIds[2].set, boxIds[2].number + 1})};
  const uint32_t states[] = {view.systemWritable, view.fullStatus, view.viewHex};
  ControlAttribute boxLists[3][6];
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t gap = i == 0 ? (fixed ? cell.height : cell.height / 2 + 20) : (fixed ? 0 : cell.height / 2);
    boxLists[i][0] = AttrInt(attr::X, 10);
    boxLists[i][1] = Filled(attr::Y, gap);
    boxLists[i][2] = AttrStr(attr::Text, t.boxes[i], MessageText(t.boxes[i], kBoxCapacity, boxIds[i]));
    boxLists[i][3] = AttrInt(attr::NumberFlagC, 1);
    boxLists[i][4] = AttrI16(attr::Layout, 1);
    boxLists[i][5] = AttrI16(attr::CheckState, states[i] ? 1 : 0);
  }
  // The merged view does not show the system registry as such: its box has no state.
  const int32_t systemEntries = view.viewType == RegeditMergedView ? 5 : 6;
  const int32_t resetLength = MessageText(t.reset, kResetCapacity, msg::RegeditResetLabel);
  bool userCopy = false;
  {
    OpenKey init(r.registry);
    userCopy = HostRegistryOpenKey(r.registry, RegistryRootUser, RegeditInitKey, kInitKeyLength, init.out()) == 0;
  }
  HelpLine<kHelpCapacity> resetHelp(msg::RegeditResetHelp);
  const ControlAttribute resetList[] = {AttrInt(attr::X, 10), Filled(attr::Y, 2 * cell.height),
                                        AttrInt(attr::Width, resetLength * cell.width + 4),
                                        AttrStr(attr::Text, t.reset, resetLength),
                                        AttrI16(attr::Enabled, userCopy ? 1 : 0), AttrPtr(attr::CallbackData, &r)};
  const DialogControl body[] = {
      {.cls = ClassRadioGroup, .out = &r.viewGroup, .attributes = groupList, .more = groupHelp.entry(),
       .event = &OptionsViewChoice},
      {.cls = ClassCheckBox, .out = &r.systemBox, .attributes = std::span<const ControlAttribute>(boxLists[0], static_cast<size_t>(systemEntries)),
       .more = boxHelp[0].entry(), .below = {.control = &r.viewGroup}},
      {.cls = ClassCheckBox, .out = &r.statusBox, .attributes = boxLists[1], .more = boxHelp[1].entry(),
       .below = {.control = &r.systemBox}},
      {.cls = ClassCheckBox, .out = &r.hexBox, .attributes = boxLists[2], .more = boxHelp[2].entry(),
       .below = {.control = &r.statusBox}},
      {.cls = ClassButton, .out = &r.resetButton, .attributes = resetList, .more = resetHelp.entry(),
       .event = &OptionsReset, .below = {.control = &r.hexBox}},
  };
  if (dialog.Fill(DialogSpec{.frame = spec.frame, .body = body}) != 0) return StatusFailed;
  for (ControlHandle* c : {r.viewGroup, r.systemBox, r.statusBox, r.hexBox, r.resetButton}) SetCallbackData(c, &r);
  if (dialog.Show() != 0) return StatusFailed;
  ControlSetFocus(r.viewGroup);
  return 0;
}

}  // namespace

Status RegeditOptionsDialog(ControlHandle* control) {
  const RegeditScene scene(control);
  RegeditKeyNode* node = RegeditNodeOfItem(scene.current());
  if (!node || !node->ownerView || !scene.window() || !scene.window()->owner) return StatusFailed;
  RegeditView& view = *node->ownerView;
  RegeditReadViewOptions(&view);

  OptionsRecord r;
  r.window = scene.window();
  r.registry = view.registryHandle;
  r.chosenViewType = view.viewType;
  {
    OpenKey init(r.registry);
    uint32_t stored = 0;
    if (HostRegistryOpenKey(r.registry, RegistryRootMerged, RegeditInitKey, kInitKeyLength, init.out()) == 0 &&
        RegeditReadOption(r.registry, init.get(), kViewType, &stored))
      r.chosenViewType = stored;
  }
  Dialog dialog;
  Texts texts;
  if (Build(dialog, r, view, texts) != 0) return StatusFailed;
  ControlHandle* ring[] = {r.viewGroup, r.systemBox,    r.statusBox,   r.hexBox,
                           r.resetButton, r.okButton, r.cancelButton, r.helpButton};
  for (;;) {
    const int32_t closing = dialog.Run(ring, r.viewGroup, kOkBoxClosing);
    // An OK the host could not show stores nothing, and the user hears so.
    if (closing == CommandUnread) return NotStored(r, StatusFailed);
    if (closing != CommandEnd) return StatusCancelled;
    if (ApplySystemSwitch(r, view, *node)) break;
  }
  if (const Status s = StoreOptions(r, view)) return s;
  if (view.viewType != r.chosenViewType) {
    // The restart goes to the editor's window, so the dialog is gone first.
    dialog.End();
    SubmitAndRun(kRestart, sizeof kRestart - 1);
  }
  return 0;
}

}  // namespace zolzu2
