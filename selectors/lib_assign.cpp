// The library assignment control: a libref field, the list of engines, a check box and,
// below them, the chosen engine's options in an embedded library options control, which
// is made again whenever the user picks another engine.  What it hands back is exactly
// what was typed: each text a child hands out is copied and given back at once.
#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <cstring>
#include <vector>

#include "host/selectors.h"
#include "module/dialog_builder.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "selectors/lib_option.h"

namespace zolzu2 {

// Builds one composite control from labels, a libref field, an engine list, a check box and an
// embedded options form, all sharing one record. Creation fills that record, applies the caller's
// attributes, then runs the build, which works out each position once and keeps it for later
// moves. A change in the engine list comes back through a callback, which swaps the options form
// and rebuilds the focus list behind it. Reading attributes goes to the child that holds the
// answer. Teardown tolerates a half-built record, so failed creation and normal destruction share
// it.
Status LibAssignDrawRules(void* data);

namespace {

constexpr int32_t kHelpCapacity = 128;
// Kind 22 is asked for here, yet LibAssignEngineChanged returns at once on it, so the options form
// is not remade for that event.
constexpr int32_t kListEvents[] = {EventEnter, EventPressed, 22};
constexpr int16_t kChoiceEvent = 22;
// Both the length of `own` and the place where the options form's controls start in the focus
// list. A control added to `own` needs this count raised and its slot filled in Build.
constexpr int32_t kOwnFocus = 3;
constexpr char kBaseEngine[] = "BASE    ";

struct LibAssignRecord {
  CompositeCore core;
  MemoryPool* pool;  // the control's own, inside the parent's
  HostWindow* parent;
  ControlGeometry at;
  int16_t enabled;
  ControlHandle* heading1;
  ControlHandle* heading2;
  ControlHandle* librefField;
  ControlHandle* librefLabel;
  ControlHandle* engineList;
  ControlHandle* engineLabel;
  ControlHandle* options;
  ControlHandle* checkBox;
  // From here to optionsHeight the fields hold the layout. Build derives most of it from measured
  // text and Replace reads it back, so a position changed in one place must be kept here for the
  // other.
  int32_t left, top;
  int32_t librefX, engineLabelX, engineListX, checkBoxX;
  int32_t pitch, row2, rule1, rule2, row3, optionsX, row4, optionsWidth, optionsHeight;
  CallbackHandle userValue;
  void* pane;
  // Set once Replace has drawn the rules directly. Drawing after that comes through the drawRules
  // callback given to the pane.
  int32_t rulesDrawn;
  // The engine the present options form was made for, in upper case and padded with blanks to 8.
  // LibAssignEngineChanged compares the new choice with it to decide whether a new form is needed.
  char optionsEngine[8];
  int32_t optionsEngineLength;
  char defaultLabel[8];
  int32_t defaultLabelLength;
  // An array in the control's pool, handed out as it is for the focus list query. ReplaceFocusList
  // frees the old array, so a pointer got earlier does not outlive a change of engine.
  ControlHandle** focus;
  int32_t focusCount;
  ControlHandle* own[kOwnFocus];
  CallbackHandle engineChanged;
  CallbackHandle drawRules;
};

LibAssignRecord& Self(void* instance) { return *static_cast<LibAssignRecord*>(instance); }

// Returns the failure status as well as issuing the message, so that a caller can leave with it in
// one statement.
Status NoMemory() {
  IssueMessage(LibraryTextSet, libopt::NoMemory);
  return StatusFailed;
}

Status Make(LibAssignRecord& r, int32_t cls, ControlHandle** out, const std::vector<ControlAttribute>& list,
            CallbackHandle callback = nullptr) {
  const DialogControl control{.cls = cls, .out = out, .attributes = list, .callback = callback};
  return AddControls(r.parent, std::span(&control, 1));
}

// The buffer must hold kHelpCapacity characters, as that size is passed on whatever the caller
// declared.
int32_t Help(int32_t id, char* buffer) { return MessageText(buffer, kHelpCapacity, LibraryTextSet, id); }

// The control's address travels in the integer value, not in the pointer member, which stays null.
ControlAttribute LabelFor(ControlHandle* control) {
  return ControlAttribute{attr::LabelFor, 0, AttrControlHandle, 0, 0,
                          static_cast<int64_t>(reinterpret_cast<intptr_t>(control)), nullptr};
}

// A null control counts as success, so callers need not check for a child that was not made.
Status SetOne(ControlHandle* control, ControlAttribute a) {
  return control != nullptr ? ControlSetAttributes(control, &a, 1) : 0;
}

// The options control for the engine, where the build puts it.
Status MakeOptions(LibAssignRecord& r, const char* engine, int32_t length) {
  // Recorded before the form is made, in the same folded and padded shape that later comparisons
  // use: "base" is kept as "BASE" and four blanks.
  CopyBlankPadded(engine, std::min(length, 8), r.optionsEngine, 8);
  UpcaseInPlace(r.optionsEngine, 8);
  r.optionsEngineLength = std::min(length, 8);
  ControlHandle* made = nullptr;
  std::vector<ControlAttribute> list = {AttrInt(attr::X, r.optionsX),
                                        AttrInt(attr::Y, r.row4 + r.pitch),
                                        AttrInt(attr::Height, r.optionsHeight - r.pitch),
                                        AttrInt(attr::Width, r.optionsWidth),
                                        AttrStr(attr::Text, engine, length),
                                        AttrI16(attr::Layout, 1)};
  const Status s = HostCreateControl(&made, r.parent, nullptr, ClassLibraryOptions, list.data(),
                                     static_cast<int32_t>(list.size()), nullptr);
  r.options = made;
  // Success without a control is turned into a failure. The opposite case stands: a failing status
  // may come with a control in r.options, so callers look at both.
  return made == nullptr && s == 0 ? StatusFailed : s;
}

// The own three controls followed by the options control's focus list.
Status ReplaceFocusList(LibAssignRecord& r) {
  ControlAttribute list = AttrQuery(attr::FocusList);
  const Status s = r.options != nullptr ? ControlGetAttributes(r.options, &list, 1) : StatusFailed;
  // A form that is absent or cannot answer counts as having no controls, and the list is still
  // built from the control's own three.
  const int32_t theirs = s == 0 && list.status == 0 && list.pointer != nullptr ? static_cast<int32_t>(list.value) : 0;
  auto* focus = static_cast<ControlHandle**>(
      AllocatorAlloc(r.pool, static_cast<int64_t>(kOwnFocus + theirs) * sizeof(ControlHandle*), PoolFlagsRecord));
  // The new array is obtained before the old one is freed, so running out of memory leaves the
  // former list in place.
  if (focus == nullptr) return NoMemory();
  std::copy_n(r.own, kOwnFocus, focus);
  // With five controls from the form the array has eight places: 0 to 2 are the control's own and
  // 3 to 7 the form's.
  if (theirs > 0) std::copy_n(static_cast<ControlHandle* const*>(list.pointer), theirs, focus + kOwnFocus);
  if (r.focus != nullptr) PoolFree(r.pool, r.focus);
  r.focus = focus;
  r.focusCount = kOwnFocus + theirs;
  // The status of the query, not of the rebuild: the list has been replaced even when this is a
  // failure.
  return s;
}

// The engine list's items: the default label, then the engines offered for assignment.
std::vector<TextItem> EngineItems(LibAssignRecord& r, Name8** names) {
  // The items point at their texts without copying them. The caller must keep `names` and the
  // record alive until the list control has been made from them.
  std::vector<TextItem> items = {TextItem{static_cast<uint32_t>(r.defaultLabelLength), 0, r.defaultLabel}};
  const int32_t count = EngineListRead(r.pool, names, 0);
  for (int32_t i = 0; i < count && *names != nullptr; ++i)
    items.push_back(TextItem{static_cast<uint32_t>(TrimmedLength((*names)[i].text, 8)), 0, (*names)[i].text});
  // With no engine to offer, the list still has one real choice below the default label.
  if (count <= 0) items.push_back(TextItem{static_cast<uint32_t>(TrimmedLength(kBaseEngine, 8)), 0, kBaseEngine});
  return items;
}

Status Build(LibAssignRecord& r) {
  // Made first, because both the libref field and the engine list are created with it.
  if (MakeCallback(&LibAssignEngineChanged, &r.engineChanged, HostOwnerOf()) != 0) return StatusFailed;
  char sample[LabelTextCapacity];
  const int32_t sampleLength = MessageText(sample, LabelTextCapacity, LibraryTextSet, libopt::AssignSample);
  ControlHandle* probe = nullptr;
  // A throwaway text control, made only to measure the sample text. Its width becomes that of the
  // libref field, and one and a half times it that of the engine list.
  if (Make(r, ClassText, &probe, {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrStr(attr::Text, sample, sampleLength)}) != 0)
    return StatusFailed;
  const int32_t sampleWidth = BoxOf(probe).width;
  TakeDownControls(std::span<ControlHandle** const>(std::array{&probe}));

  int32_t w = 0, h = 0;
  if (PlaceMessageLabel(r.parent, &r.heading1, r.left, r.top, libopt::AssignHeading1, true, &w, &h) != 0) return StatusFailed;
  // Taken now, since the next labels overwrite w and h. With top 1 and a heading 8 high the pitch
  // is 16, which gives row2 17, row3 33, row4 49 and an options form at 65.
  r.pitch = 2 * h;
  r.rule1 = r.left + w + 2;
  r.row2 = r.top + r.pitch;
  if (PlaceMessageLabel(r.parent, &r.librefLabel, r.left + 10, r.row2, libopt::AssignLibrefLabel, true, &w, &h) != 0)
    return StatusFailed;
  // The label's indent of 10, its width and a gap of 10: with left 1 and a label 40 wide, the
  // label ends at 51 and the field starts at 61.
  r.librefX = r.left + w + 20;
  char help[kHelpCapacity];
  int32_t n = Help(libopt::AssignLibrefHelp, help);
  if (Make(r, ClassEntry, &r.librefField,
           {AttrInt(attr::X, r.librefX), AttrInt(attr::Y, r.row2), AttrInt(attr::Width, sampleWidth),
            AttrPtr(attr::CallbackData, &r), AttrInt(attr::MaxLength, 8), AttrI16(attr::Layout, 1),
            AttrStr(attr::SecondText, help, n)},
           r.engineChanged) != 0)
    return StatusFailed;
  SetOne(r.librefLabel, LabelFor(r.librefField));

  r.engineLabelX = r.librefX + sampleWidth + 30;
  if (PlaceMessageLabel(r.parent, &r.engineLabel, r.engineLabelX, r.row2, libopt::AssignEngineLabel, true, &w, &h) != 0)
    return StatusFailed;
  r.engineListX = r.engineLabelX + w + 10;
  Name8* names = nullptr;
  const std::vector<TextItem> items = EngineItems(r, &names);
  n = Help(libopt::AssignEngineHelp, help);
  const Status listMade =
      Make(r, ClassChoice, &r.engineList,
           {AttrInt(attr::X, r.engineListX), AttrInt(attr::Y, r.row2), AttrInt(attr::Width, sampleWidth + sampleWidth / 2),
            AttrI16(attr::ListValue, 0), AttrI16(attr::ListOption73, 1),
            AttrArray(attr::EventKinds, AttrIntArray, std::size(kListEvents), kListEvents), AttrInt(attr::MaxLength, 8),
            AttrStr(attr::SecondText, help, n), AttrStr(attr::Text, r.defaultLabel, r.defaultLabelLength),
            AttrArray(attr::Names, AttrTextList, static_cast<int64_t>(items.size()), items.data()),
            AttrInt(attr::Selected, 1), AttrPtr(attr::CallbackData, &r), AttrI16(attr::Layout, 1)},
           r.engineChanged);
  // Freed only after Make, as the items point into this array. EngineListRead may leave an array
  // behind even with a count of 0, so the pointer is tested and not the count.
  if (names != nullptr) PoolFree(r.pool, names);
  if (listMade != 0) return StatusFailed;
  SetOne(r.engineLabel, LabelFor(r.engineList));

  // Uses the list's measured width, not the one asked for, so the check box clears whatever size
  // the list took.
  r.checkBoxX = r.engineListX + BoxOf(r.engineList).width + 30;
  char caption[kHelpCapacity];
  const int32_t captionLength = MessageText(caption, kHelpCapacity, LibraryTextSet, libopt::AssignCheckCaption);
  n = Help(libopt::AssignCheckHelp, help);
  if (Make(r, ClassCheckBox, &r.checkBox,
           {AttrInt(attr::X, r.checkBoxX), AttrInt(attr::Y, r.row2), AttrStr(attr::SecondText, help, n),
            AttrStr(attr::Text, caption, captionLength), AttrI16(attr::Layout, 1)}) != 0)
    return StatusFailed;

  // The width follows from the contents and replaces any width the caller gave. The options form
  // and the right end of both rules depend on it.
  r.at.width = static_cast<uint32_t>(r.checkBoxX + BoxOf(r.checkBox).width + 25);
  r.optionsWidth = static_cast<int32_t>(r.at.width);
  r.row3 = r.row2 + r.pitch;
  r.row4 = r.row3 + r.pitch;
  r.optionsHeight = static_cast<int32_t>(r.at.height) - r.row3 - r.pitch;
  // Placed 12 above row4 so that its rule, drawn at row4 - 6, runs 6 below the heading's top, just
  // as the first rule does at top + 6.
  if (PlaceMessageLabel(r.parent, &r.heading2, r.optionsX, r.row4 - 12, libopt::AssignHeading2, true, &w, &h) != 0)
    return StatusFailed;
  r.rule2 = r.optionsX + w + 2;

  // An options control made with a failure of its own form is made all the same.
  if (MakeOptions(r, r.defaultLabel, r.defaultLabelLength) != 0 && r.options == nullptr) return StatusFailed;
  ControlAttribute height = AttrQuery(attr::Height);
  if (Status s = ControlGetAttributes(r.options, &height, 1); s != 0) return s;
  r.at.height = static_cast<uint32_t>(height.value);
  // Tab order, and it must be filled before ReplaceFocusList, which copies these three to the
  // front of the list.
  r.own[0] = r.librefField;
  r.own[1] = r.engineList;
  r.own[2] = r.checkBox;
  return ReplaceFocusList(r);
}

void DrawRules(LibAssignRecord& r) {
  // Leaves the same margin on the right as on the left. Both rules begin 2 past the end of their
  // heading's text.
  const int32_t right = static_cast<int32_t>(r.at.width) - r.left;
  HostPaneDrawRule(r.pane, r.rule1, r.top + 6, right, r.top + 6);
  HostPaneDrawRule(r.pane, r.rule2, r.row4 - 6, right, r.row4 - 6);
}

// Puts the children back where the build placed them.
void Replace(LibAssignRecord& r) {
  MoveControl(r.heading1, r.left, r.top);
  MoveControl(r.librefLabel, r.left + 10, r.row2);
  SetOne(r.librefLabel, LabelFor(r.librefField));
  MoveControl(r.librefField, r.librefX, r.row2);
  MoveControl(r.engineLabel, r.engineLabelX, r.row2);
  SetOne(r.engineLabel, LabelFor(r.engineList));
  MoveControl(r.engineList, r.engineListX, r.row2);
  MoveControl(r.checkBox, r.checkBoxX, r.row2);
  if (r.options != nullptr) MoveControl(r.options, r.optionsX, r.row4 + r.pitch);
  if (r.rulesDrawn == 0 && r.pane != nullptr) {
    DrawRules(r);
    r.rulesDrawn = 1;
  }
}

Status LibAssignSetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  LibAssignRecord& r = Self(instance);
  WalkAttributes(list, list != nullptr ? count : 0, [&r](const ControlAttribute& a) {
    switch (a.code) {
      case attr::Enabled: r.enabled = static_cast<int16_t>(a.value); return true;
      case attr::Shown: return true;
      default: return r.at.Set(a);
    }
  });
  // During creation the children do not exist yet and the layout is not worked out, so the
  // attributes are only stored for Build to use.
  if (!r.core.creating) Replace(r);
  return 0;
}

// The child's text in the entry, copied into the control's pool and given back to the
// child at once; null with length 0 when it is empty.
Status CopyChildText(LibAssignRecord& r, ControlHandle* child, ControlAttribute& a, char** copy, int32_t* length) {
  ControlAttribute asked = AttrQuery(attr::Text, AttrText);
  const Status s = ControlGetAttributes(child, &asked, 1);
  // Gives the child's text back when the function returns, by whichever path, so the copy below
  // has to be finished before then.
  HandedOut back(child, &asked, 1);
  *copy = nullptr;
  *length = 0;
  // The caller's entry is overwritten, its code included: it comes back as a text attribute, empty
  // until the caller of this function fills in value and pointer.
  a.code = attr::Text;
  a.valueType = AttrText;
  a.status = asked.status;
  a.value = 0;
  a.pointer = nullptr;
  // An empty text and a refusal noted only in the entry's status both return s, which may be 0. A
  // caller must therefore test the copy for null as well as the status.
  if (s != 0 || asked.status != 0 || asked.pointer == nullptr || asked.value <= 0) return s;
  *copy = static_cast<char*>(AllocatorAlloc(r.pool, asked.value, PoolFlagsText));
  // The copy belongs to the control's pool, which ReleaseParts destroys, so texts handed out must
  // not be used after the control is gone.
  if (*copy == nullptr) return NoMemory();
  std::memcpy(*copy, asked.pointer, static_cast<size_t>(asked.value));
  *length = static_cast<int32_t>(asked.value);
  return 0;
}

Status Libref(LibAssignRecord& r, ControlAttribute& a) {
  char* text = nullptr;
  int32_t length = 0;
  if (Status s = CopyChildText(r, r.librefField, a, &text, &length); s != 0 || text == nullptr) return s;
  // A field holding only blanks answers like an empty one: value 0 and a null pointer, as
  // CopyChildText left them.
  if (TrimmedLength(text, length) == 0) return 0;
  ShiftLeadingBlanks(text, length);
  a.value = length;
  a.pointer = text;
  return 0;
}

Status Engine(LibAssignRecord& r, ControlAttribute& a) {
  char* text = nullptr;
  int32_t length = 0;
  if (Status s = CopyChildText(r, r.engineList, a, &text, &length); s != 0) return s;
  if (text != nullptr) {
    UpcaseInPlace(text, length);
    ShiftLeadingBlanks(text, length);
  }
  char label[8];
  std::memcpy(label, r.defaultLabel, 8);
  UpcaseInPlace(label, 8);
  // The default label stands for no particular engine, so it is answered as one blank. Both sides
  // are in upper case by now: if the label were "Default", a typed "default" would also give " "
  // with length 1.
  if (CompareBlankPadded(text, length, label, r.defaultLabelLength) == 0) {
    auto* blank = static_cast<char*>(AllocatorAlloc(r.pool, 1, PoolFlagsText));
    if (blank == nullptr) return NoMemory();
    *blank = ' ';
    text = blank;
    length = 1;
  }
  a.value = length;
  a.pointer = text;
  return 0;
}

Status LibAssignGetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  LibAssignRecord& r = Self(instance);
  Status last = 0;
  // Points at the positional entry once it has been answered. The list form answer reads it, so
  // the positional options must come earlier in the same list; otherwise that answer is 0.
  const ControlAttribute* positional = nullptr;
  for (int32_t i = 0; list != nullptr && i < count; ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    Status s = 0;
    switch (a.code) {
      case attr::Enabled:
      case attr::Shown:
        a.valueType = AttrShort;
        a.value = r.enabled;
        // Answers made from the record skip the check after the switch, so they leave `last` as
        // the most recent child's status.
        continue;
      case attr::LibraryLibref: s = Libref(r, a); break;
      case attr::LibraryEngine: s = Engine(r, a); break;
      case attr::LibraryPositional:
      case attr::LibraryKeywords:
        a.valueType = AttrText;
        s = r.options != nullptr ? ControlGetAttributes(r.options, &a, 1) : StatusFailed;
        if (a.code == attr::LibraryPositional) positional = &a;
        break;
      case attr::LibraryDefine:
        // The check box knows the value under its own code, so the entry is rewritten before it is
        // passed on and returns with that code.
        a.code = attr::CheckState;
        a.valueType = AttrShort;
        s = ControlGetAttributes(r.checkBox, &a, 1);
        break;
      case attr::LibraryListForm: {
        a.valueType = AttrShort;
        const auto* t = positional != nullptr ? static_cast<const char*>(positional->pointer) : nullptr;
        const int64_t n = t != nullptr ? positional->value : 0;
        int64_t k = 0;
        while (k < n && t[k] == ' ') ++k;
        // Tells whether the first character that is not blank opens a parenthesis: "  (a b)" gives
        // 1, while "a (b)", an all-blank text and a missing one give 0.
        a.value = k < n && t[k] == '(' ? 1 : 0;
        continue;
      }
      case attr::FocusList:
        a.value = r.focusCount;
        a.pointer = r.focus;
        continue;
      default:
        if (!r.at.Get(a)) a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
        continue;
    }
    // A negative status ends the walk with the later entries untouched. A positive one is only
    // remembered, and a later child's status replaces it.
    if (s < 0) return s;
    last = s;
  }
  return last;
}

// The children get the logical opposite of the flag, so any nonzero flag reaches them as 0. The
// check box is not among them.
Status LibAssignPassNegatedFlag(void* instance, int32_t flag) {
  LibAssignRecord& r = Self(instance);
  for (ControlHandle* c : {r.librefField, r.engineList, r.options})
    if (c != nullptr) ControlSetState(c, !flag);
  return 0;
}

Status LibAssignPassFlag(void* instance, int32_t flag) {
  LibAssignRecord& r = Self(instance);
  for (ControlHandle* c : {r.librefField, r.engineList, r.options})
    if (c != nullptr) ControlSetGreyed(c, flag);
  return 0;
}

// The libref field speaks for the whole control, and the sense is turned back: its state 0, which
// a nonzero flag to LibAssignPassNegatedFlag sets, is answered as 1.
Status LibAssignQuery(void* instance) {
  LibAssignRecord& r = Self(instance);
  return r.librefField != nullptr && ControlGetState(r.librefField) == 0 ? 1 : 0;
}

// Everything the control made besides its core, children first.
Status ReleaseParts(LibAssignRecord& r) {
  // Addresses of the record's fields, not the handles, and some may still be null when creation
  // failed part way.
  ControlHandle** children[] = {&r.heading1,  &r.heading2,    &r.librefLabel, &r.librefField,
                                &r.engineLabel, &r.engineList, &r.checkBox,   &r.options};
  const Status s = TakeDownControls(children);
  if (r.pane != nullptr) HostPaneDestroy(std::exchange(r.pane, nullptr));
  // The watch refers to a field inside the record, so it has to end before the record itself is
  // released.
  UnwatchChildPlace(&r.options);
  // Comes after the children and the pane are gone, since they were created with these callbacks.
  ReleaseCallbacks({&r.engineChanged, &r.drawRules});
  if (r.pool != nullptr) HostPoolDestroy(std::exchange(r.pool, nullptr));
  // The array lay in the pool just destroyed.
  r.focus = nullptr;
  return s;
}

Status LibAssignDestroy(ControlHandle* control) {
  LibAssignRecord& r = *InstanceOf<LibAssignRecord>(control);
  const Status s = ReleaseParts(r);
  // Both releases run whatever the first returned. The combined value says only that something
  // failed, as two different codes may be mixed in it.
  return s | ReleaseComposite(r.core);
}

// A named array because a string literal cannot be a template argument.
constexpr char kLibAssignName[] = "LibAssign";
using NotTaken = MethodsNotTaken<kLibAssignName>;

constexpr CompositeMethodSet kMethods = {
    .setAttributes = &LibAssignSetAttributes,
    .getAttributes = &LibAssignGetAttributes,
    .setState = &LibAssignPassNegatedFlag,
    .setGreyed = &LibAssignPassFlag,
    .getState = &LibAssignQuery,
    .destroy = &LibAssignDestroy,
    .methods = &NotTaken::Methods,
    .getSize = &NotTaken::GetSize,
    .setSize = &NotTaken::SetSize,
    .cleanupResources = &NotTaken::CleanupResources,
    .setFocus = &NotTaken::SetFocus,
};

}  // namespace

Status LibAssignDrawRules(void* data) {
  auto* r = static_cast<LibAssignRecord*>(data);
  // The pane is missing where creation found no use for one, and then there is nothing to draw on.
  if (r != nullptr && r->pane != nullptr) DrawRules(*r);
  return 0;
}

Status LibAssignEngineChanged(ControlHandle* child, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event != nullptr && event->kind == kChoiceEvent) return 0;
  ControlAttribute data = AttrQuery(attr::CallbackData, AttrPointer);
  if (Status s = ControlGetAttributes(child, &data, 1); s != 0) return s;
  auto* r = static_cast<LibAssignRecord*>(AttrValuePointer(data));
  // The libref field shares this callback and the same callback data, so its events arrive here
  // too and are dropped.
  if (r == nullptr || child != r->engineList) return 0;
  ControlAttribute answer{};
  char* text = nullptr;
  int32_t length = 0;
  if (Status s = CopyChildText(*r, r->engineList, answer, &text, &length); s != 0) return s;
  // MakeOptions keeps the engine in upper case, so without this a name typed in lower case would
  // seem to be a new engine and the form, with what was typed in it, would be thrown away.
  UpcaseInPlace(text, length);
  // Whole names, as the options control compares them.
  if (CompareBlankPadded(text, std::min(length, 8), r->optionsEngine, 8) == 0) return 0;
  // The old form goes before the new one is made, as both use the same field and the same place in
  // the window.
  DestroyChildren({&r->options});
  // The old form's controls are gone: the focus list keeps only the control's own three
  // until it follows the new form.
  if (r->focus != nullptr) r->focusCount = kOwnFocus;
  const Status made = MakeOptions(*r, text, length);
  if (made == 0) return ReplaceFocusList(*r);
  if (Status s = SetErrorCode(made); s != 0) return s;
  // An options control made with a failure of its own still stands, whatever the failure:
  // the list follows it.
  if (r->options != nullptr) {
    if (Status s = ReplaceFocusList(*r); s != 0) return s;
  }
  // Reported even when the new form stands and the focus list has been rebuilt, so the failure of
  // making it is not lost.
  return StatusCallbackFailed;
}

Status LibAssignCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                       int32_t count, CallbackHandle callback) {
  if (out == nullptr) return StatusFailed;
  auto* r = NewComposite<LibAssignRecord>(parent, word, kMethods);
  if (r == nullptr) return NoMemory();
  // The options control is a composite the host may take down first.
  WatchChildPlace(&r->options);
  r->userValue = callback;
  // Has to come before the geometry is read below, since these attributes fill r->at.
  ApplyCreationAttributes(r->core, list, list != nullptr ? count : 0);
  r->parent = parent;
  r->defaultLabelLength = MessageText(r->defaultLabel, 8, LibraryTextSet, libopt::DefaultLabel);
  // Pads in place, so that all 8 bytes can be copied and put in upper case later without regard to
  // the label's length.
  CopyBlankPadded(r->defaultLabel, r->defaultLabelLength, r->defaultLabel, 8);
  r->pool = HostCreateSubPool(r->core.pool, 1024, 2);
  Status s = r->pool != nullptr ? 0 : StatusFailed;
  // Made before the pane, which takes it at creation.
  if (s == 0 && MakeCallback(&LibAssignDrawRules, &r->drawRules, HostOwnerOf()) != 0) s = StatusFailed;
  // Where "abc" measures no more than 3, a character takes one unit and no pane is made, so no
  // rules are drawn. The result of the call is not kept: later code tests r->pane instead.
  if (s == 0 && MeasureTextWidth("abc", 3) > 3)
    HostPaneCreate(parent, &r->pane, 1, 1, static_cast<int32_t>(r->at.width), static_cast<int32_t>(r->at.height), 1,
                   r->drawRules, r);
  r->left = static_cast<int32_t>(r->at.x) + 1;
  r->top = static_cast<int32_t>(r->at.y) + 1;
  r->optionsX = r->left;
  if (s == 0) s = Build(*r);
  if (s != 0) {
    // Parts first, as they are reached through the record that AbandonComposite gives up. On this
    // path `out` is left unwritten.
    ReleaseParts(*r);
    AbandonComposite(r->core);
    return StatusFailed;
  }
  *out = r->core.handle;
  return 0;
}

}  // namespace zolzu2
