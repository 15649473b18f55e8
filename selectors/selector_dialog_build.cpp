// The Open/Save selector dialog's children: made as tables in the selector's parent window,
// laid out in three bands inside the selector's rectangle, and moved along by the parent
// window's events.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "module/dialog_builder.h"
#include "module/pool_memory.h"
#include "selectors/selector_record.h"
#include "host/selector_numbers.h"

namespace zolzu2 {

namespace {

// Texts of the selector set and their literals.
struct Text {
  msg::MessageId id;
  const char* literal;
};
constexpr Text kGoUpLong{msg::SelectorGoUpLong, "Go Up a Level"}, kGoUpShort{msg::SelectorGoUpShort, "Go Up"};
constexpr Text kLibraryLong{msg::SelectorCreateLibraryLong, "Create Library"},
    kLibraryShort{msg::SelectorCreateLibraryShort, "New Lib"};
constexpr Text kCatalogLong{msg::SelectorCreateCatalogLong, "Create Catalog"},
    kCatalogShort{msg::SelectorCreateCatalogShort, "New Cat"};
constexpr Text kToggle{msg::SelectorToggleDetails, "Toggle Details"};
constexpr Text kDescriptionLabel{msg::SelectorDescriptionLabel, "Description:"};
constexpr Text kEngineHint{msg::SelectorEngineHint, "Select an engine"}, kTypeHint{msg::SelectorTypeHint, "Select a type"};
constexpr Text kOpen{msg::SelectorOpenLabel, "Open"}, kSave{msg::SelectorSaveLabel, "Save"}, kOk{msg::SelectorOkLabel, "Ok"};
constexpr Text kCancel{msg::SelectorCancelLabel, "Cancel"}, kAdvanced{msg::SelectorAdvancedLabel, "Advanced..."},
    kBrowse{msg::SelectorBrowseLabel, "Browse..."};
// Kept without a literal, because MakeFields supplies the text of the description label in its
// place.
constexpr msg::MessageId kDescriptionHint = msg::SelectorDescriptionHint;
constexpr msg::MessageId kFilePlace = msg::RootFilerefs;
constexpr int32_t kFieldLook = 38, kLabelLook = 12;
// MakeFocusRing has ten candidates, so this holds them all; one more there could be dropped at the
// size test unless this grows too.
constexpr int32_t kRingSize = 10;

struct KindTexts {
  Text name, type, hint;
};
// Files leave the switch by break and share the last return with a value outside the enumeration,
// so three texts come back in either case.
KindTexts TextsOf(DialogKind kind) {
  switch (kind) {
    case DialogMember:
      return {{msg::SelectorMemberNameLabel, "Member Name:"},
              {msg::SelectorMemberTypeLabel, "Member Type:"},
              {msg::SelectorMemberNameHint, "Name or Libref.Name"}};
    case DialogEntry:
      return {{msg::SelectorEntryNameLabel, "Entry Name:"},
              {msg::SelectorEntryTypeLabel, "Entry Type:"},
              {msg::SelectorEntryNameHint, "Name or Libref.Catalog.Name"}};
    case DialogLibrary:
      return {{msg::SelectorLibraryNameLabel, "Library Name:"},
              {msg::SelectorEngineLabel, "Engine:"},
              {msg::SelectorNameHint, "Specify a name"}};
    case DialogFile: break;
  }
  return {{msg::SelectorFileNameLabel, "File Name:"},
          {msg::SelectorFileTypeLabel, "File Type:"},
          {msg::SelectorNameHint, "Specify a name"}};
}

// A label of the selector set, kept for the attribute lists that point at it.
struct Label {
  char text[SelectorLabelMax + 1];
  int32_t length;
  explicit Label(Text t) : length(SelectorLabel(t.id.number, t.literal, text)) {}
  // The attribute points into this object, so the label has to live until the host call that reads
  // the list has returned.
  ControlAttribute As(int16_t code) const { return AttrStr(code, text, length); }
};

bool Browsing(DialogKind kind) { return kind == DialogEntry || kind == DialogMember; }

ControlAttribute List(int16_t code, const SelectorValueList& list) {
  return AttrArray(code, AttrTextList, list.count, list.items);
}

// The dialog's callbacks, made the first time it is built.
Status MakeCallbacks(SelectorDialogRecord& d) {
  if (d.buttonCallback != nullptr) return 0;
  void* owner = HostOwnerOf();
  // The chain stops at the first failure; what was made before it stays in the record, where
  // SelectorFreeDialogData releases it.
  if (MakeCallback(&SelectorDialogHandler, &d.handlerCallback, owner) != 0 ||
      MakeCallback(&SelectorButtonAction, &d.buttonCallback, owner) != 0 ||
      MakeCallback(&SelectorNameFieldEvent, &d.nameFieldCallback, owner) != 0 ||
      MakeCallback(&SelectorDescriptionEvent, &d.descriptionCallback, owner) != 0 ||
      MakeCallback(&SelectorListEvent, &d.listCallback, owner) != 0 ||
      MakeCallback(&SelectorTypeChosen, &d.typeCallback, owner) != 0 ||
      MakeAnyArgumentsCallback(&DefaultTrueCallback, &d.filterCallback, owner) != 0)
    return StatusFailed;
  return 0;
}

// The tool buttons of the kind, each in its icon form, or its text form when the icon
// form was not made or the display is the fixed-size one.
Status MakeToolButtons(SelectorDialogRecord& d, HostWindow* window, bool fixed) {
  // icon and text are addresses of fields in the dialog record, so the loop stores each new handle
  // where layout and teardown look for it.
  struct Tool {
    ControlHandle** icon;
    ControlHandle** text;
    Text long_;
    Text short_;
    int32_t iconNumber;
    bool present;
  };
  const bool browsing = Browsing(d.kind);
  // Entry and member dialogs get all four tools, a library dialog only the create-library one and
  // a file dialog none.
  const Tool tools[] = {
      {&d.goUp, &d.goUpText, kGoUpLong, kGoUpShort, 44, browsing},
      {&d.createLibrary, &d.createLibraryText, kLibraryLong, kLibraryShort, 99, d.kind != DialogFile},
      {&d.createCatalog, &d.createCatalogText, kCatalogLong, kCatalogShort, 374, browsing},
      {&d.toggleDetails, &d.toggleDetailsText, kToggle, kToggle, 41, browsing},
  };
  for (const Tool& t : tools) {
    if (!t.present) continue;
    const Label text(t.long_);
    // The fixed-size display shows no icons: the text form is the button.
    if (!fixed) {
      const ControlAttribute attributes[] = {AttrInt(attr::IconButton, 1),  AttrI16(attr::Enabled, 0),
                                             AttrI16(attr::Shown, 0),       AttrInt(attr::IconNumber, t.iconNumber),
                                             AttrPtr(attr::CallbackData, &d), text.As(attr::SecondText),
                                             AttrI16(attr::Layout, 1)};
      // Optional, and the result of adding it is not looked at: whether the icon's handle was
      // filled decides about the text form.
      const DialogControl icon[] = {{.cls = ClassButton, .out = t.icon, .attributes = attributes,
                                     .callback = d.buttonCallback, .optional = true}};
      AddControls(window, icon);
    }
    // With an icon made there is no text form, so one handle of the pair is set and Either finds
    // it.
    if (*t.icon != nullptr) continue;
    const Label label(t.short_);
    const ControlAttribute attributes[] = {AttrI16(attr::Shown, 0),         AttrPtr(attr::CallbackData, &d),
                                           AttrI16(attr::Enabled, 0),       label.As(attr::Text),
                                           text.As(attr::SecondText),       AttrI16(attr::Layout, 1)};
    const DialogControl button[] = {
        {.cls = ClassButton, .out = t.text, .attributes = attributes, .callback = d.buttonCallback}};
    if (AddControls(window, button) != 0) return StatusFailed;
  }
  return 0;
}

// The main list, started at the libraries, or for files at the host's top place.
Status MakeMainList(SelectorDialogRecord& d, HostWindow* window) {
  SelectorControlRecord& r = *d.control;
  // A vector, because library and file dialogs append entries. The table below refers to its
  // storage, so nothing may be appended after the table is made.
  std::vector<ControlAttribute> attributes = {
      AttrI16(attr::Shown, 0),
      AttrPtr(attr::CallbackData, &d),
      AttrI16(attr::BrowseOption8233, 0),
      AttrI16(attr::BrowseEntries, d.kind == DialogEntry ? 1 : 0),
      List(attr::SelectorLibraries, r.libraries),
      AttrArray(attr::SelectorCatalogItems, AttrCatalogItems, r.catalogItems.count, r.catalogItems.items),
      List(attr::SelectorMemberTypes, r.memberTypes),
      List(attr::SelectorEntryTypes, r.names),
      List(attr::SelectorNames, r.names),
  };
  if (d.kind == DialogLibrary || d.kind == DialogFile) {
    attributes.push_back(AttrI16(attr::BrowseOption8250, 0));
    attributes.push_back(AttrInt(attr::ViewMode, 2));
  }
  if (d.kind == DialogFile) attributes.push_back(List(attr::SelectorFileValues, r.fileValues));
  attributes.push_back(AttrInt(attr::ListLook, r.count > 1 ? BrowseSeveralSelected : 0));
  attributes.push_back(AttrI16(attr::BrowseOption8298, 0));
  attributes.push_back(AttrI16(attr::BrowseOption8296, 0));
  attributes.push_back(AttrInt(attr::ViewMode, 2));
  const DialogControl list[] = {
      {.cls = ClassBrowseList, .out = &d.mainList, .attributes = attributes, .callback = d.listCallback}};
  if (AddControls(window, list) != 0) return StatusFailed;

  // A handle 0 and an empty text: the start of the libraries, or of the host's places,
  // where the counted text of a file dialog finds its top place.
  ControlAttribute start[] = {AttrPtr(attr::ByPosition, nullptr), AttrStr(attr::ByPosition, "", 0)};
  start[0].valueType = AttrNodeRecord;
  if (d.kind != DialogFile) {
    ControlMethods(d.mainList, BrowseStartLibraries, start, 2);
  } else {
    start[1].valueType = AttrTextAlt;
    ControlMethods(d.mainList, BrowseStartFiles, start, 2);
    char name[SelectorLabelMax];
    const int32_t length = MessageText(name, sizeof name, kFilePlace);
    // The null parent starts the search at the top, and the filter callback says yes to whatever
    // it is asked about.
    void* top = SelectorFindPlace(d.mainList, BrowseFindPlace, nullptr, name, length, d.filterCallback);
    // Without its top place a file dialog has nowhere to start, so the build fails here and
    // SelectorDialogRun passes the failure on.
    if (top == nullptr) return StatusFailed;
    ControlAttribute current = AttrPtr(attr::BrowsePlace, top);
    ControlMethods(d.mainList, BrowseMakeCurrent, &current, 1);
  }

  // The list's window tells of changes through a queue that the parent's frame watches.
  ControlAttribute object = AttrQuery(attr::BrowseWindowObject, AttrPointer);
  HostFrame* frame = r.parent->frame;
  void* queue = nullptr;
  // Each test guards the next: the window object is used only when the read worked and gave one.
  // If a step fails the dialog goes on without a watched queue, which is not an error.
  if (ControlGetAttributes(d.mainList, &object, 1) == 0 && object.status == 0 && AttrValuePointer(object) != nullptr &&
      frame != nullptr && HostEventQueueOfWindow(AttrValuePointer(object), &queue) == 0) {
    d.notificationHandle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(queue));
    // The frame keeps the address of a field in the dialog record, not the queue's value. The
    // record therefore has to outlive the watch, and SelectorFreeDialogData compares this address
    // before it ends the watch.
    frame->eventQueue = reinterpret_cast<void**>(&d.notificationHandle);
    frame->queueFlag = 1;
    d.queueFrame = frame;
  }
  return 0;
}

// A label, then its field or list, then the label pointed at what it names.
Status MakeRow(HostWindow* window, ControlHandle** label, const Label& text, ControlHandle** field, int32_t cls,
               std::span<const ControlAttribute> fieldAttributes, CallbackHandle callback) {
  const ControlAttribute labelAttributes[] = {AttrI16(attr::Shown, 0), AttrInt(attr::LabelLook, kLabelLook),
                                              text.As(attr::Text), AttrI16(attr::Layout, 1)};
  const DialogControl row[] = {
      {.cls = ClassText, .out = label, .attributes = labelAttributes},
      {.cls = cls, .out = field, .attributes = fieldAttributes, .callback = callback},
  };
  if (AddControls(window, row) != 0) return StatusFailed;
  ControlAttribute names = AttrPtr(attr::LabelFor, *field);
  names.valueType = AttrControlHandle;
  ControlSetAttributes(*label, &names, 1);
  return 0;
}

Status MakeFields(SelectorDialogRecord& d, HostWindow* window) {
  const SelectorControlRecord& r = *d.control;
  const KindTexts texts = TextsOf(d.kind);
  const Label hint(texts.hint);
  // The attribute lists point at these arrays, and the count in each AttrArray call has to match
  // its array: 2 for the name events and 1 for the other two.
  static constexpr int32_t kNameEvents[] = {3, 2}, kDescriptionEvents[] = {3}, kTypeEvents[] = {1};
  const ControlAttribute name[] = {AttrI16(attr::Shown, 0),         AttrInt(attr::FieldLook, kFieldLook),
                                   AttrPtr(attr::CallbackData, &d), AttrArray(attr::EventKinds, AttrIntArray, 2, kNameEvents),
                                   hint.As(attr::SecondText),       AttrI16(attr::Layout, 1)};
  // The unnamed label lives to the end of this full expression, so it is still there when
  // MakeRow's host calls read it.
  if (MakeRow(window, &d.nameLabel, Label(texts.name), &d.nameField, ClassEntry, name, d.nameFieldCallback) != 0)
    return StatusFailed;
  // A description is asked for only when an entry is saved and the option is on. Otherwise neither
  // label nor field is made, and layout and focus ring pass over the null handles.
  if (d.kind == DialogEntry && SaveMode(r) && r.descriptionOption != 0) {
    const Label label(kDescriptionLabel);
    const Label descriptionHint(Text{kDescriptionHint, label.text});
    const ControlAttribute field[] = {AttrI16(attr::Shown, 0),
                                      AttrInt(attr::FieldLook, kFieldLook),
                                      AttrPtr(attr::CallbackData, &d),
                                      AttrArray(attr::EventKinds, AttrIntArray, 1, kDescriptionEvents),
                                      descriptionHint.As(attr::SecondText),
                                      AttrI16(attr::Layout, 1)};
    if (MakeRow(window, &d.descriptionLabel, label, &d.descriptionField, ClassEntry, field, d.descriptionCallback) != 0)
      return StatusFailed;
  }
  const Label typeHint(d.kind == DialogLibrary ? kEngineHint : kTypeHint);
  const ControlAttribute type[] = {AttrI16(attr::Shown, 0),         typeHint.As(attr::SecondText),
                                   AttrI16(attr::ListValue, 0),     AttrPtr(attr::CallbackData, &d),
                                   AttrArray(attr::EventKinds, AttrIntArray, 1, kTypeEvents), AttrI16(attr::Layout, 1)};
  return MakeRow(window, &d.typeLabel, Label(texts.type), &d.typeList, ClassChoice, type, d.typeCallback);
}

Status MakeButtons(SelectorDialogRecord& d, HostWindow* window) {
  const SelectorControlRecord& r = *d.control;
  const Label ok(r.mode == SelectorModeOpen ? kOpen : r.mode == SelectorModeSave ? kSave : kOk);
  const Label cancel(kCancel), advanced(kAdvanced), browse(kBrowse);
  const ControlAttribute okAttributes[] = {AttrI16(attr::Shown, 0), AttrPtr(attr::CallbackData, &d),
                                           AttrI16(attr::Enabled, 0), ok.As(attr::Text), AttrI16(attr::Layout, 1)};
  const ControlAttribute cancelAttributes[] = {AttrI16(attr::Shown, 0), AttrPtr(attr::CallbackData, &d),
                                               cancel.As(attr::Text), AttrI16(attr::Layout, 1)};
  // Unlike its neighbours this button is created shown, though greyed; it is made only when the
  // record has an owner hook.
  const ControlAttribute advancedAttributes[] = {AttrI16(attr::Shown, 1), AttrI16(attr::Enabled, 0),
                                                 AttrPtr(attr::CallbackData, &d), advanced.As(attr::Text),
                                                 AttrI16(attr::Layout, 1)};
  const ControlAttribute browseAttributes[] = {AttrI16(attr::Shown, 0), AttrPtr(attr::CallbackData, &d),
                                               browse.As(attr::Text), AttrI16(attr::Layout, 1)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &d.ok, .attributes = okAttributes, .callback = d.buttonCallback},
      {.cls = ClassButton, .out = &d.cancel, .attributes = cancelAttributes, .callback = d.buttonCallback},
      {.cls = ClassButton, .out = &d.advanced, .attributes = advancedAttributes, .callback = d.buttonCallback,
       .skip = r.ownerHook == nullptr},
      {.cls = ClassButton, .out = &d.browse, .attributes = browseAttributes, .callback = d.buttonCallback,
       .skip = d.kind != DialogLibrary},
  };
  if (AddControls(window, buttons) != 0) return StatusFailed;
  // The column's buttons take Advanced...'s width; without it the host sizes them.
  const int32_t width = SelectorIntOf(d.advanced, attr::Width);
  ControlAttribute sized[] = {AttrI16(attr::Layout, 0), AttrInt(attr::Width, width)};
  for (ControlHandle* b : {d.advanced, d.cancel, d.ok, d.browse})
    if (b != nullptr) {
      ControlAttribute each[] = {sized[0], sized[1]};
      ControlSetAttributes(b, each, 2);
    }
  return 0;
}

void MakeFocusRing(SelectorDialogRecord& d) {
  const SelectorControlRecord& r = *d.control;
  MemoryPool* pool = d.poolOwner->pool;
  ControlHandle* inner = SelectorChildOf(d.mainList, attr::BrowseInnerList);
  ControlHandle* places = SelectorChildOf(d.mainList, attr::BrowsePlaces);
  if (d.focusRing != nullptr) PoolFree(pool, d.focusRing);
  // Zeroed before the allocation, so that a failure leaves a null ring with count 0 and the two
  // stay in step.
  d.focusRingCount = 0;
  d.focusRing = static_cast<ControlHandle**>(AllocatorAlloc(pool, kRingSize * sizeof(ControlHandle*), PoolFlagsRecord));
  if (d.focusRing == nullptr) return;
  const bool own = r.ownButtons != 0;
  const bool whole = d.kind == DialogLibrary || d.kind == DialogFile;
  // This is the order HostFocusMove is given, with null for a control that has no stop. With
  // ownButtons 0 the four buttons are left out: a library dialog then has at most name field, type
  // list, main list, places and inner list, five stops.
  ControlHandle* const members[] = {d.nameField,
                                    d.descriptionField,
                                    d.typeList,
                                    own ? d.ok : nullptr,
                                    own ? d.cancel : nullptr,
                                    own ? d.browse : nullptr,
                                    own ? d.advanced : nullptr,
                                    whole ? d.mainList : nullptr,
                                    places,
                                    inner};
  for (ControlHandle* m : members)
    if (m != nullptr && d.focusRingCount < kRingSize) d.focusRing[d.focusRingCount++] = m;
}

}  // namespace

// The answer is a yes for the main list's filter, not a status. It takes no arguments and is
// wrapped by MakeAnyArgumentsCallback, so what the filter is called with does not matter.
Status DefaultTrueCallback() { return 1; }

// Callbacks come before the controls that carry them, and the main list before the focus ring that
// asks it for its parts. On failure nothing is undone here: what was made stays in the record for
// SelectorFreeDialogData.
Status SelectorDialogCreate(SelectorDialogRecord* dialog) {
  SelectorDialogRecord& d = *dialog;
  SelectorControlRecord& r = *d.control;
  HostWindow* window = r.parent;
  HostBeginWindowBuild();
  const bool fixed = FixedSizeDisplay();
  if (MakeCallbacks(d) != 0) return StatusFailed;
  // A registration of 0 means no handler, so a rebuild does not add a second one. Failure is put
  // up with: the field goes back to 0, which keeps teardown from removing what was never added,
  // and the dialog is built without window events.
  if (d.handlerRegistration == 0 &&
      HostWindowAddHandler(&d.handlerRegistration, window, d.handlerCallback, &d, 1) != 0)
    d.handlerRegistration = 0;
  // The text is last in the list, so that the span below can leave it off by taking 2 entries
  // instead of 3 when there is no heading.
  const ControlAttribute heading[] = {AttrI16(attr::Shown, 0), AttrI16(attr::Layout, 1),
                                      AttrStr(attr::Text, r.heading, r.heading != nullptr ? r.headingLength : 0)};
  const DialogControl headingTable[] = {
      {.cls = ClassText, .out = &d.heading, .attributes = std::span(heading, r.heading != nullptr ? 3 : 2)}};
  if (AddControls(window, headingTable) != 0 || MakeToolButtons(d, window, fixed) != 0 ||
      MakeMainList(d, window) != 0 || MakeFields(d, window) != 0 || MakeButtons(d, window) != 0)
    return StatusFailed;
  MakeFocusRing(d);
  return 0;
}

// ---- layout ----

namespace {

ControlHandle* Either(ControlHandle* icon, ControlHandle* text) { return icon != nullptr ? icon : text; }

void Place(ControlHandle* c, int32_t x, int32_t y) {
  if (c == nullptr) return;
  ControlAttribute a[] = {AttrInt(attr::X, x), AttrInt(attr::Y, y)};
  ControlSetAttributes(c, a, 2);
}
void SetInt(ControlHandle* c, int16_t code, int32_t value) { SelectorSetOne(c, AttrInt(code, value)); }

// Rule for a label beside its field: centred on a taller field, else on the row's bottom.
void PlaceLabel(ControlHandle* label, int32_t x0, int32_t bottom, int32_t fieldHeight) {
  if (label == nullptr) return;
  const int32_t h = Height(label);
  // With bottom 300, a field of 24 and a label of 16 the label's top is 300 - 12 - 8 = 280, 4
  // below the field's top at 276. A label as tall as the field or taller ends on the bottom line.
  Place(label, x0, fieldHeight > h ? bottom - fieldHeight / 2 - h / 2 : bottom - h);
}

}  // namespace

// Runs after the build and again on a resize or font change, starting from the record's position
// and size. The order matters: the top band gives the height at which the button column begins,
// the column gives the right edge, the bottom rows give the name field's top, and the main list
// takes what is left between them.
Status SelectorDialogLayout(SelectorDialogRecord* dialog) {
  SelectorDialogRecord& d = *dialog;
  SelectorControlRecord& r = *d.control;
  const bool fixed = FixedSizeDisplay();
  const bool browsing = Browsing(d.kind);
  // Zero from the start, so a font that cannot be read leads to the display's cell below.
  FontRecord font{};
  HostGetFont(CurrentFont, &font);
  r.cellWidth = static_cast<uint32_t>(font.charWidth);
  r.cellHeight = static_cast<uint32_t>(font.ascent + font.descent);
  int32_t cw = font.charWidth, ch = font.ascent + font.descent;
  if (cw == 0 || ch == 0) {
    cw = Display().cellWidth;
    ch = Display().cellHeight;
  }
  // A display that reports no cell either: one pixel, never a division by zero.
  cw = std::max(cw, 1);
  ch = std::max(ch, 1);
  const int32_t x0 = static_cast<int32_t>(r.x), y0 = static_cast<int32_t>(r.y);
  const int32_t gap = fixed ? cw : 3;

  // Top band: the heading and the tool buttons.
  SetInt(d.heading, attr::X, x0);
  const ControlBox head = d.heading != nullptr ? BoxOf(d.heading) : ControlBox{};
  if (d.heading != nullptr && r.heading != nullptr) SelectorSetOne(d.heading, AttrStr(attr::Text, r.heading, r.headingLength));
  int32_t hmax = head.height;
  ControlHandle* up = browsing ? Either(d.goUp, d.goUpText) : nullptr;
  ControlHandle* toggle = browsing ? Either(d.toggleDetails, d.toggleDetailsText) : nullptr;
  ControlHandle* library = Either(d.createLibrary, d.createLibraryText);
  ControlHandle* catalog = browsing ? Either(d.createCatalog, d.createCatalogText) : nullptr;
  int32_t wUp = 0, wToggle = 0, wLibrary = 0, wCatalog = 0;
  for (auto [button, width] : {std::pair{up, &wUp}, std::pair{toggle, &wToggle}, std::pair{library, &wLibrary},
                               std::pair{catalog, &wCatalog}}) {
    if (button == nullptr) continue;
    SetInt(button, attr::Y, y0 + 10);
    const ControlBox b = BoxOf(button);
    *width = b.width;
    hmax = std::max(hmax, b.height);
  }
  // With y0 at 8 and a tallest item of 24 the list and the button column begin at 8 + 24 + 20 =
  // 52.
  const int32_t ct = y0 + hmax + 20;
  int32_t right = x0 + r.width;

  // The OK/Cancel column.
  if (r.ownButtons != 0) {
    int32_t bw = 0;
    ControlHandle* const column[] = {d.ok, d.cancel, d.advanced, d.kind == DialogLibrary ? d.browse : nullptr};
    for (ControlHandle* b : column)
      if (b != nullptr) bw = std::max(bw, BoxOf(b).width);
    for (ControlHandle* b : column) SetInt(b, attr::Width, bw);
    // From the selector's own left edge, as the rest of the layout.
    int32_t bx = x0 + r.width - bw - 10;
    // The go-up button's width, taken four times, stands for the row of tools. With x0 8, width
    // 496, heading 400, tool 24 and buttons 80 this is 8 + 400 + 10 + 96 + 80 + 10 = 604. The
    // right edge at 504 falls short by 100, so the width grows by 113 to 609 and bx becomes 8 +
    // 609 - 80 - 10 = 527.
    const int32_t needed = x0 + head.width + 10 + 4 * wUp + bw + 10;
    if (!fixed && x0 + r.width < needed) {
      r.width += needed - (x0 + r.width) + 13;
      bx = x0 + r.width - bw - 10;
    }
    int32_t y = ct;
    for (ControlHandle* b : column) {
      if (b == nullptr) continue;
      Place(b, bx, y);
      y += Height(b) + 10;
    }
    // One cell of space stays between the list and the column: 527 - 8 = 519.
    right = bx - cw;
  }

  // The tool buttons from the right.
  int32_t c = right;
  // Sets a button to the left of the last one and moves c past it. With c 519, an icon 24 wide and
  // a gap of 3 the button goes to 495 and c to 492; a text form takes a double gap and c ends at
  // 489. A missing tool has width 0 and leaves c as it is.
  auto place = [&](ControlHandle* button, int32_t width, bool textForm) {
    if (button != nullptr) SetInt(button, attr::X, c - width);
    if (button != nullptr || width != 0) c -= width + (textForm && button != nullptr ? 2 * gap : gap);
  };
  if (browsing && !fixed) place(toggle, wToggle, d.toggleDetails == nullptr);
  if (browsing) {
    place(up, wUp, d.goUp == nullptr);
    place(catalog, wCatalog, d.createCatalog == nullptr);
  }
  SetInt(library, attr::X, c - wLibrary);
  c -= wLibrary + gap;
  d.headingLimit = c;
  if (d.heading != nullptr) {
    ControlAttribute a[] = {AttrInt(attr::Width, c - x0), AttrInt(attr::Y, y0 - 10 + hmax)};
    ControlSetAttributes(d.heading, a, 2);
  }

  // Bottom rows, upward from B.
  const int32_t bottom = y0 + r.height;
  // The widest label decides where the fields begin, so their left edges line up: with x0 8, a
  // label of 90 and a cell of 8 that is 106.
  int32_t labels = 0;
  for (ControlHandle* l : {d.typeLabel, d.nameLabel, d.descriptionLabel})
    if (l != nullptr) labels = std::max(labels, BoxOf(l).width);
  const int32_t fx = x0 + labels + cw;
  const int32_t th = d.typeList != nullptr ? Height(d.typeList) : 0;
  const int32_t nfh = d.nameField != nullptr ? Height(d.nameField) : 0;
  const int32_t dfh = d.descriptionField != nullptr ? Height(d.descriptionField) : 0;
  PlaceLabel(d.typeLabel, x0, bottom, th);
  int32_t tw = 0;
  if (d.typeList != nullptr) {
    ControlAttribute a[] = {AttrInt(attr::X, fx), AttrInt(attr::Y, bottom - th), AttrInt(attr::Width, right - fx)};
    ControlSetAttributes(d.typeList, a, 3);
    // Read back after the change instead of reused from the request, so that name and description
    // fields follow the width the type list reports.
    tw = BoxOf(d.typeList).width;
  }
  const int32_t rb = bottom - th - 10;
  int32_t nameBottom = rb;
  if (d.descriptionField != nullptr) {
    PlaceLabel(d.descriptionLabel, x0, rb, dfh);
    nameBottom = rb - dfh - 10;
  }
  PlaceLabel(d.nameLabel, x0, nameBottom, nfh);
  // Goes upward in steps of the name field's height plus 10, description first. With bottom 248
  // and heights of 24 it starts at 224, puts the description at 190 and the name at 156; without a
  // description the name takes 190.
  int32_t fieldY = bottom - th;
  for (ControlHandle* f : {d.descriptionField, d.nameField}) {
    if (f == nullptr) continue;
    fieldY -= nfh + 10;
    ControlAttribute a[] = {AttrInt(attr::X, fx), AttrInt(attr::Y, fieldY), AttrInt(attr::Width, tw)};
    ControlSetAttributes(f, a, 3);
  }
  if (d.mainList != nullptr) {
    const int32_t nameY = d.nameField != nullptr ? Top(d.nameField) : bottom;
    // The height is a whole number of text rows plus 7. With ct 52, nameY 156 and ch 16 there are
    // 94 / 16 = 5 rows, so 80 + 7 = 87. The 7 fits within the 10 kept free above the name field.
    ControlAttribute a[] = {AttrInt(attr::X, x0), AttrInt(attr::Y, ct), AttrInt(attr::Width, right - x0),
                            AttrInt(attr::Height, ch * ((nameY - 10 - ct) / ch) + 7)};
    ControlSetAttributes(d.mainList, a, 4);
    // The name part gets 25 cells or three tenths of the list, whichever is more: at 511 wide with
    // 8-pixel cells that is 200, since 153 is less.
    if (browsing)
      SetInt(d.mainList, attr::BrowseNameWidth,
             std::max(25 * cw, static_cast<int32_t>(0.3 * static_cast<double>(right - x0))));
    // On this display the fields are measured against the list as it came out, so that their right
    // edges meet its right edge. They were given one left edge, so one start value serves all
    // three.
    if (fixed) {
      const ControlBox list = BoxOf(d.mainList);
      const int32_t from = d.descriptionField != nullptr ? BoxOf(d.descriptionField).x
                                                          : d.nameField != nullptr ? BoxOf(d.nameField).x : fx;
      for (ControlHandle* f : {d.nameField, d.descriptionField, d.typeList})
        SetInt(f, attr::Width, list.x + list.width - from);
    }
  }
  return 0;
}

Status SelectorDialogHandler(HostWindow*, void* data, int32_t event) {
  auto* d = static_cast<SelectorDialogRecord*>(data);
  if (d == nullptr) return 0;
  switch (event) {
    case FrameEventFocusNext:
    case FrameEventFocusPrevious:
      // Both directions share this branch: next passes 1 and previous 0.
      HostFocusMove(d->control->parent, d->focusRing, d->focusRingCount, event == FrameEventFocusNext ? 1 : 0);
      break;
    case FrameEventResized:
    case FrameEventFontChanged: SelectorDialogLayout(d); break;
    default:
      // The handler is registered before the list is made, so an event in between finds no list
      // and is dropped.
      if (d->mainList != nullptr) ControlMethods(d->mainList, BrowseWindowEvent, nullptr, 0);
      break;
  }
  return 0;
}

}  // namespace zolzu2
