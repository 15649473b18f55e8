// The Explorer Options window: its frame and controls, its loop and result, the tab and
// check-box callbacks, the bottom buttons and the changed state.
#include <algorithm>
#include <array>
#include <vector>

#include "explorer_options/explorer_options.h"
#include "module/command_text.h"
#include "module/dialog_builder.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Builds the options window, runs it and reports how it ended. ExplorerOptionsWindow opens the
// frame through OpenOptionsFrame, adds the tab strip, label and list, fills the first page, and
// then adds the action row, each step using sizes of the ones before. A record on its stack holds
// the controls and the page state, and the tab and check-box callbacks reach it through their
// callback data, change it and refill the list. The bottom buttons only submit commands, and the
// command that ends the loop decides the result.
constexpr char kGeometryName[] = "Explorer Options Window";
constexpr int32_t kLabelCapacity = 50;
constexpr int32_t kTitleCapacity = 100;
constexpr int32_t kCloseCapacity = 30;
constexpr FrameKind kOptionsFrame{FrameKindDialog, 0, 4, 385};

// A non-null result also proves the event non-null, so callers test only the record. Use it just
// for controls whose callback data is the record; the bottom buttons carry the frame instead.
ExplorerOptionsRecord* RecordOf(ControlEvent* event) {
  return event != nullptr ? static_cast<ExplorerOptionsRecord*>(event->data) : nullptr;
}

void SetEnabled(ControlHandle* control, bool enabled) {
  ControlAttribute a = AttrI16(attr::Enabled, enabled ? 1 : 0);
  ControlSetAttributes(control, &a, 1);
}

void SetLabel(ControlHandle* control, msg::MessageId id, int32_t capacity) {
  char text[kTitleCapacity];
  // The capacity is capped at the size of the buffer, whatever the caller asks for.
  ControlAttribute a = AttrStr(attr::Text, text, MessageText(text, std::min(capacity, kTitleCapacity), id));
  ControlSetAttributes(control, &a, 1);
}

// Fetches the text into a scratch buffer just to measure it, so that OpenOptionsFrame can size
// buttons for labels that are set later.
int32_t Length(msg::MessageId id) {
  char text[kTitleCapacity];
  return MessageText(text, kTitleCapacity, id);
}

using HelpText = HelpLine<kTitleCapacity>;

Status Submit(ControlEvent* event, const char* command) {
  // Events other than a press are ignored, and the answer is 0 either way.
  if (event != nullptr && event->kind == EventPressed)
    SubmitAndRun(command, static_cast<int32_t>(std::char_traits<char>::length(command)));
  return 0;
}

}  // namespace

Status ExplorerOptionsOk(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return Submit(event, ";END;");
}
// Ends in StatusCancelled, since ExplorerOptionsWindow takes any end but CommandEnd as a cancel.
Status ExplorerOptionsCancel(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return Submit(event, ";CANCEL;");
}
Status ExplorerOptionsHelp(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return Submit(event, ";HELP;");
}

Status ExplorerOptionsPageChange(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  ExplorerOptionsRecord* r = RecordOf(event);
  // The event's value is the page number. Values outside the four pages are dropped before the
  // cast to unsigned, and choosing the current page again does not refill the list.
  if (r == nullptr || event->kind != EventPressed || event->value < PageMembers || event->value > PageRoots ||
      static_cast<uint32_t>(event->value) == r->page)
    return 0;
  r->page = static_cast<uint32_t>(event->value);
  ExplorerOptionsFillPage(r, static_cast<int32_t>(r->page) - 1);
  // Add works on pages 3 and 4 only, Modify and the check box on all but page 4. Reset is left
  // alone here, because it follows the check box in ExplorerOptionsToggle.
  SetEnabled(r->add, r->page == PageFiles || r->page == PageRoots);
  SetEnabled(r->modify, r->page != PageRoots);
  SetEnabled(r->toggle, r->page != PageRoots);
  return 0;
}

Status ExplorerOptionsToggle(ControlHandle* control, ControlEvent* event, ControlAttribute*, int32_t) {
  ExplorerOptionsRecord* r = RecordOf(event);
  if (r == nullptr || event->kind != EventPressed) return 0;
  // The box's own state, whatever the event says.
  ControlAttribute state = AttrQuery(attr::CheckState);
  // If the state can't be read, the record and the list stay as they are.
  if (ControlGetAttributes(control, &state, 1) != 0 || state.status != 0) return 0;
  const uint32_t unset = state.value != 0 ? 1 : 0;
  if (unset == r->showUnset) return 0;
  // Must be stored before the list is filled, since the fill filters its rows by this field.
  r->showUnset = unset;
  // Reset is off while the types without an icon are listed.
  SetEnabled(r->reset, unset == 0);
  SetLabel(r->label, unset ? msg::OptionsUnsetLabel : msg::OptionsListLabel, kLabelCapacity);
  ExplorerOptionsFillPage(r, static_cast<int32_t>(r->page) - 1);
  return 0;
}

void ExplorerOptionsChanged(ExplorerOptionsRecord* record) {
  // Only the text changes: the button still submits the same command as OK.
  SetLabel(record->ok, msg::OptionsCloseLabel, kCloseCapacity);
  SetEnabled(record->cancel, false);
}

// Opens the frame with its three bottom buttons and leaves their handles and common size in b. The
// size is written last, so after a failure b->width and b->height must not be used.
Status OpenOptionsFrame(Dialog& dialog, HostFrame* parent, const char* title, int32_t rows, int32_t columns,
                        OptionsButtons* b) {
  const bool fixed = FixedSizeDisplay();
  HostBeginWindowBuild();
  // A saved position is never used: the window stands centred on its parent.
  GetWindowGeometry(kGeometryName, nullptr, nullptr, &rows, &columns);

  char ok[kLabelCapacity], cancel[kLabelCapacity], help[kLabelCapacity];
  const int32_t okLength = MessageText(ok, kLabelCapacity, msg::OkLabel);
  const int32_t cancelLength = MessageText(cancel, kLabelCapacity, msg::CancelLabel);
  const int32_t helpLength = MessageText(help, kLabelCapacity, msg::HelpLabel);

  // These positions are placeholders. The real ones need the window's width and height, known only
  // once it is open, and are set at the end.
  const ControlAttribute okList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 50), AttrStr(attr::Text, ok, okLength)};
  const ControlAttribute cancelList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 100),
                                         AttrStr(attr::Text, cancel, cancelLength)};
  const ControlAttribute helpList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 150),
                                       AttrStr(attr::Text, help, helpLength)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &b->ok, .attributes = okList, .event = &ExplorerOptionsOk},
      {.cls = ClassButton, .out = &b->cancel, .attributes = cancelList, .event = &ExplorerOptionsCancel},
      {.cls = ClassButton, .out = &b->help, .attributes = helpList, .event = &ExplorerOptionsHelp},
  };
  // The spec points to the button lists and texts above, so those locals must live until Open
  // returns. Without a parent the session is the owner.
  const DialogSpec spec{.frame = {.title = title,
                                  .owner = parent != nullptr ? static_cast<void*>(parent->owner)
                                                             : static_cast<void*>(Session()),
                                  .parent = parent,
                                  .kind = kOptionsFrame,
                                  .rows = rows,
                                  .columns = columns,
                                  .paneFirst = true},
                        .buttons = buttons};
  if (dialog.Open(spec) != 0) return StatusFailed;
  HostFrame* frame = dialog.frame();
  SetBlankPadded(frame->helpLibrary.text, "ZOLHELP");
  // The lengths must agree with the texts set beside them: 4 for BASE, 8 for EXPLORER.
  frame->helpCatalog.length = 4;
  SetBlankPadded(frame->helpCatalog.text, "BASE");
  frame->helpEntry.length = 8;
  SetBlankPadded(frame->helpEntry.text, "EXPLORER");
  SetBlankPadded(frame->helpType.text, "OPTIONS");
  // The handles exist only after Open, so the data can't be set earlier.
  for (ControlHandle* button : {b->ok, b->cancel, b->help}) SetCallbackData(button, frame);

  // The bottom buttons, right-aligned on one row.
  const CellSize cell = dialog.cell();
  const int32_t W = dialog.width(), H = dialog.height();
  int32_t w = 0, bh = 0, gap = 0, margin = 0;
  if (!fixed) {
    // At least 12 characters wide. Labels of other buttons are measured too, because the action
    // row takes the same width and OK may later turn into Close. With a longest label of 12 and
    // cells 8 wide, w is 12 * 8 + 4 = 100.
    int32_t longest = 12;
    for (int32_t n : {okLength, cancelLength, helpLength, Length(msg::OptionsAddLabel), Length(msg::OptionsModifyLabel),
                      Length(msg::OptionsResetLabel), Length(msg::OptionsLongestLabel), Length(msg::OptionsCloseLabel)})
      longest = std::max(longest, n);
    w = longest * cell.width + 4;
    bh = Height(b->cancel) + 4;
    gap = 20;
    margin = 10;
  } else {
    // Here only the three bottom labels count, since the action buttons get no explicit width on a
    // fixed-size display.
    w = std::max({okLength, cancelLength, helpLength}) * cell.width;
    bh = cell.height;
    gap = 2 * cell.width;
    margin = cell.height;
  }
  // Placed from the right edge inwards. With W = 480, w = 100 and gap = 20, Help stands at 360,
  // Cancel at 240 and OK at 120, which leaves 20 free at the right.
  const int32_t buttonY = H - (margin + bh);
  ControlSetSize(b->help, W - (gap + w), buttonY, w, bh);
  ControlSetSize(b->cancel, W - 2 * (gap + w), buttonY, w, bh);
  ControlSetSize(b->ok, W - 3 * (gap + w), buttonY, w, bh);
  b->width = w;
  b->height = bh;
  return 0;
}

Status ExplorerOptionsWindow(HostFrame* parent, uint32_t* rootsChanged) {
  // Cleared first, so a failure or a cancel reports 0; the record's value is passed on only after
  // a normal end.
  if (rootsChanged != nullptr) *rootsChanged = 0;
  // One byte longer than the capacity, so a title that fills all 50 still has room for its
  // terminator.
  char title[kLabelCapacity + 1];
  title[MessageText(title, kLabelCapacity, msg::OptionsTitle)] = '\0';
  const bool fixed = FixedSizeDisplay();

  // The callbacks hold a pointer to this record, so it must outlive the window; the dialog is
  // declared after it and is therefore destroyed first. Zeroed handles let the first fill see
  // which controls don't exist yet.
  ExplorerOptionsRecord r{};
  r.parent = parent;
  Dialog dialog;
  OptionsButtons b;
  if (OpenOptionsFrame(dialog, parent, title, 24, fixed ? 70 : 60, &b) != 0) {
    IssueMessage(msg::OptionsNotOpened);
    return StatusFailed;
  }
  r.frame = dialog.frame();
  r.ok = b.ok;
  r.cancel = b.cancel;
  r.help = b.help;
  const CellSize cell = dialog.cell();
  const int32_t W = dialog.width(), H = dialog.height();
  const int32_t w = b.width, bh = b.height;

  // The tab strip and the label above the list.
  void* record = &r;
  HelpText tabHelp(msg::OptionsTabHelp), listHelp(msg::OptionsListHelp);
  const ControlAttribute tabList[] = {AttrPtr(attr::CallbackData, record), AttrInt(attr::X, 10), AttrInt(attr::Y, 20),
                                      Filled(attr::Width), AttrI16(attr::ListValue, 0), AttrI16(attr::Layout, 1)};
  char labelText[kLabelCapacity];
  const ControlAttribute labelList[] = {
      AttrInt(attr::X, 10), Filled(attr::Y, cell.height + 20),
      AttrStr(attr::Text, labelText, MessageText(labelText, kLabelCapacity, msg::OptionsListLabel)),
      AttrI16(attr::Layout, 1)};
  // The label names the tab by the address of its handle, which is still null while this array is
  // built. The tab has to stay ahead of it.
  const DialogControl head[] = {
      {.cls = ClassChoice, .out = &r.tab, .attributes = tabList, .more = tabHelp.entry(),
       .event = &ExplorerOptionsPageChange, .inset = 20},
      {.cls = ClassText, .out = &r.label, .attributes = labelList, .below = {&r.tab, Edge::Height}},
  };
  if (dialog.Fill(DialogSpec{.body = head}) != 0) return StatusFailed;
  char titles[4][kTitleCapacity];
  TextItem tabs[4];
  // The order must match the page numbers, because ExplorerOptionsPageChange takes the chosen
  // value as the page.
  const msg::MessageId tabIds[4] = {msg::OptionsTabMembers, msg::OptionsTabEntries, msg::OptionsTabFiles,
                                    msg::OptionsTabRoots};
  for (int i = 0; i < 4; ++i)
    tabs[i] = TextItem{static_cast<uint32_t>(MessageText(titles[i], kTitleCapacity, tabIds[i])), 0, titles[i]};
  ControlAttribute tabSet[] = {AttrArray(attr::Names, AttrTextList, 4, tabs), AttrInt(attr::Selected, 1)};
  ControlSetAttributes(r.tab, tabSet, 2);

  // The list between the label and the action row.
  const int32_t listY = Bottom(r.label);
  // Room for the action row, the check box and the bottom buttons. With bh = 24 and cells 16 high,
  // 72 + 40 = 112 is kept free below the list.
  const int32_t reserved = fixed ? 6 * cell.height : 3 * bh + 5 * cell.height / 2;
  const ControlAttribute listList[] = {AttrInt(attr::X, 10), AttrInt(attr::Y, listY), AttrInt(attr::Width, W - 20),
                                       AttrInt(attr::Height, H - listY - reserved), AttrPtr(attr::CallbackData, record),
                                       AttrI16(attr::Layout, 1)};
  const DialogControl listControl[] = {
      {.cls = ClassList, .out = &r.list, .attributes = listList, .more = listHelp.entry(),
       .event = &ExplorerOptionsPopupMenu}};
  if (dialog.Add(listControl) != 0) return StatusFailed;
  // The width is read back from the list itself. At 460 the columns get 153 and 301, a third and
  // just under two thirds.
  const int32_t listWidth = BoxOf(r.list).width;
  char heading[2][kTitleCapacity];
  const int32_t widths[2] = {listWidth / 3, 2 * listWidth / 3 - 5};
  const msg::MessageId headingIds[2] = {msg::OptionsColumnType, msg::OptionsColumnDescription};
  for (int i = 0; i < 2; ++i)
    AddListColumn(r.list, widths[i], heading[i], MessageText(heading[i], kTitleCapacity, headingIds[i]), 1);
  ControlAttribute view = AttrInt(attr::ViewMode, 2);
  ControlSetAttributes(r.list, &view, 1);

  r.page = PageMembers;
  // The check box doesn't exist yet, and the fill skips it while its handle is null.
  ExplorerOptionsFillPage(&r, 0);

  // The action row under the list, the check box a row lower.
  const int32_t g = (W - 30 - 3 * w) / 2;
  HelpText addHelp(msg::OptionsAddHelp), modifyHelp(msg::OptionsModifyHelp), resetHelp(msg::OptionsResetHelp),
      toggleHelp(msg::OptionsToggleHelp);
  char addText[kLabelCapacity], modifyText[kLabelCapacity], resetText[kLabelCapacity], toggleText[kLabelCapacity];
  // The returned list points to the caller's text buffer, so each button needs a buffer of its own
  // that lives until the controls are added.
  const auto action = [&](int32_t x, char* text, msg::MessageId id) {
    std::vector<ControlAttribute> list = {AttrPtr(attr::CallbackData, record), AttrInt(attr::X, x),
                                          Filled(attr::Y, cell.height / 2),
                                          AttrStr(attr::Text, text, MessageText(text, kLabelCapacity, id))};
    if (fixed) {
      list.push_back(AttrI16(attr::Layout, 1));
    } else {
      list.push_back(AttrInt(attr::Width, w));
      list.push_back(AttrInt(attr::Height, bh));
    }
    return list;
  };
  std::vector<ControlAttribute> addList = action(10, addText, msg::OptionsAddLabel);
  // Matches page 1, where Add is off; the page callback sets this only when the page changes.
  addList.push_back(AttrI16(attr::Enabled, 0));
  const std::vector<ControlAttribute> modifyList = action(10 + w + g, modifyText, msg::OptionsModifyLabel);
  const std::vector<ControlAttribute> resetList = action(10 + 2 * (w + g), resetText, msg::OptionsResetLabel);
  // Starts below the buttons: with cells 16 high and bh = 24, the buttons cover 8 to 32 under the
  // list and the box starts at 48.
  const ControlAttribute toggleList[] = {
      AttrPtr(attr::CallbackData, record), AttrInt(attr::X, 10), Filled(attr::Y, cell.height / 2 + bh + cell.height),
      AttrStr(attr::Text, toggleText, MessageText(toggleText, kLabelCapacity, msg::OptionsToggleLabel)),
      AttrI16(attr::Layout, 1)};
  const DialogControl actions[] = {
      {.cls = ClassButton, .out = &r.add, .attributes = addList, .more = addHelp.entry(),
       .event = &ExplorerOptionsAdd, .below = {&r.list}},
      {.cls = ClassButton, .out = &r.modify, .attributes = modifyList, .more = modifyHelp.entry(),
       .event = &ExplorerOptionsModify, .below = {&r.list}},
      {.cls = ClassButton, .out = &r.reset, .attributes = resetList, .more = resetHelp.entry(),
       .event = &ExplorerOptionsReset, .below = {&r.list}},
      {.cls = ClassCheckBox, .out = &r.toggle, .attributes = toggleList, .more = toggleHelp.entry(),
       .event = &ExplorerOptionsToggle, .below = {&r.list}},
  };
  if (dialog.Add(actions) != 0 || dialog.Show() != 0) return StatusFailed;

  // The array copies the handles, so it can be built only after all the controls exist.
  ControlHandle* const ring[] = {r.tab, r.list, r.add, r.modify, r.reset, r.toggle, r.ok, r.cancel, r.help};
  if (dialog.Run(ring, r.tab, kOkBoxClosing) != CommandEnd) return StatusCancelled;
  if (rootsChanged != nullptr) *rootsChanged = r.rootsChanged;
  return 0;
}

}  // namespace zolzu2
