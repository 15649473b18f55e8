// The dialog that defines an index on the open table of a DATA or TABLE member: a name,
// two options and the names of the indexed columns, checked against the table's columns
// (PlanIndex) and created through the host.  A refusal is shown in a Retry/Cancel box;
// Retry goes back to the dialog with the fields as they were.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "module/dialog_builder.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/prompt_frame.h"
#include "module/text.h"
#include "properties/column_edits.h"
#include "properties/member_page.h"
#include "host/sheet_messages.h"

namespace zolzu2 {

namespace {

// Asks the user for an index definition and has the host create it, over as many attempts as the
// user wants. IndexDefinitionDialog builds the controls and runs the dialog; after OK,
// IndexDefinitionCreate reads the fields, lets PlanIndex judge them and calls the host. A refusal
// goes through IndexDialogMessage, whose answer decides whether the dialog runs again. One
// IndexDialogRecord, local to IndexDefinitionDialog, carries the table, frame and control handles
// between these steps, and the buttons keep its address as callback data.
constexpr int32_t kTitleCapacity = 256, kLabelCapacity = 200, kLineCapacity = 500;
constexpr int32_t kRows = 20, kColumns = 60;
constexpr int32_t kMargin = 30, kGap = 10, kFieldInset = 60;
constexpr int32_t kTextFieldLines = 5;
// An attribute number, not a count: columnsList sets it to kTextFieldLines.
constexpr int16_t kVisibleLines = 72;
constexpr int32_t kBusyKind = 4;
constexpr int32_t kRetryCancelQuestion = BoxIconQuestion | BoxRetryCancel;
constexpr int32_t kFirstOptionData = 20, kSecondOptionData = 30;
constexpr FrameKind kIndexDialogFrame{FrameKindIndexDialog, 0, 4, FrameIconEntryDialog};

// The buttons get its address before the handles exist; frame is set after Open and the controls
// through their .out pointers. It must stay in place until the dialog has ended.
struct IndexDialogRecord {
  void* table;
  int32_t columnCount;
  HostFrame* frame;
  ControlHandle* name;
  ControlHandle* unique;
  ControlHandle* keepsMissing;
  ControlHandle* columns;
};

// The box of a refusal, titled with the dialog's title; -1 for an id it has no lines for.
int32_t IndexDialogMessage(const IndexDialogRecord& r, int32_t id, std::string_view insert1, std::string_view insert2) {
  // The message lines point into these buffers, which must therefore last until the box has
  // closed.
  char first[kLineCapacity], second[kLineCapacity];
  MessageLine lines[2];
  uint32_t count = 1;
  auto text = [](std::string_view s) { return ins::Text(s.data(), static_cast<int64_t>(s.size())); };
  // The ids are grouped by the inserts their texts take: none, both over two lines, or the first
  // alone. A new message needs a case here, or its refusal ends the dialog without a box.
  switch (id) {
    case msg::IndexNeedsName.number:
    case msg::IndexNoSuchColumn.number:
    case msg::IndexColumnTwice.number:
      lines[0] = {static_cast<uint32_t>(MessageText(first, kLineCapacity, msg::ExplorerSet, id)), 0, first};
      break;
    case msg::IndexOneColumn.number:
      lines[0] = {static_cast<uint32_t>(MessageText(first, kLineCapacity, msg::IndexOneColumn, text(insert1))), 0,
                  first};
      lines[1] = {static_cast<uint32_t>(MessageText(second, kLineCapacity, msg::IndexOneColumnName, text(insert2))), 0,
                  second};
      count = 2;
      break;
    case msg::IndexNameTaken.number:
    case msg::IndexNameIsColumn.number:
    case msg::IndexNotDefined.number:
    case msg::IndexTableLacksColumn.number:
      lines[0] = {static_cast<uint32_t>(MessageText(first, kLineCapacity, msg::ExplorerSet, id, text(insert1))), 0,
                  first};
      break;
    default: return -1;
  }
  MessageLineList list{count, 0, lines};
  const char* title = r.frame && r.frame->title ? r.frame->title : "";
  return HostMessageBox(r.frame, &list, title, static_cast<int32_t>(StrLenSafe(title)), kRetryCancelQuestion);
}

bool Checked(ControlHandle* box) {
  ControlAttribute a = AttrQuery(attr::CheckState);
  return ControlGetAttributes(box, &a, 1) == 0 && a.value != 0;
}

// Validates the fields and creates the index; answers the button of the box it showed,
// or -1 when it showed none (created, nothing to do).
int32_t IndexDefinitionCreate(const IndexDialogRecord& r, void** identifier) {
  *identifier = nullptr;
  // The name and column texts below are views into these two values, so both must outlive the plan
  // and the host call.
  const ControlValue name(r.name, attr::Text);
  const ControlValue lines(r.columns, attr::Lines, AttrTextList);
  // A negative length is taken as 0, since the cast to size_t would turn -1 into a huge length.
  const std::string_view typed(name.text() ? name.text() : "", static_cast<size_t>(std::max(name.length(), 0)));
  // A name longer than the host's field is never cut to fit it.
  if (TrimmedLength(typed.data(), static_cast<int64_t>(typed.size())) > NameLength)
    return IndexDialogMessage(r, msg::IndexNotDefined.number, typed, {});
  std::vector<std::string_view> texts;
  for (int32_t i = 0; i < lines.count() && lines.items(); ++i)
    texts.emplace_back(lines.items()[i].text ? lines.items()[i].text : "", lines.items()[i].length);
  const IndexPlan plan = PlanIndex(r.table, r.columnCount, typed, texts);
  // This text takes a single insert, the word the plan objects to, so the word goes where the
  // other messages take the index name.
  if (plan.message == msg::IndexTableLacksColumn.number)
    return IndexDialogMessage(r, plan.message, plan.word, {});
  if (plan.message != 0) return IndexDialogMessage(r, plan.message, plan.name, plan.word);
  if (!plan.create) return -1;
  // The definition only points into the plan, which must live until HostIndexCreate returns.
  IndexDefinition definition{};
  definition.name = plan.name.data();
  definition.nameLength = static_cast<uint16_t>(plan.name.size());
  definition.columns = plan.columns.data();
  definition.columnCount = static_cast<int32_t>(plan.columns.size());
  // With the boxes as the dialog opens them, off and on, this gives IndexKeepsMissing alone; with
  // both on, the two flags are combined.
  definition.options = static_cast<uint16_t>((Checked(r.unique) ? IndexUnique : 0) | (Checked(r.keepsMissing) ? IndexKeepsMissing : 0));
  const Status s = HostIndexCreate(r.table, &definition, 0);
  if (s == 0) {
    *identifier = definition.index;
    return -1;
  }
  // A result of 0 means there is no box to show, and the dialog ends with the identifier still
  // null.
  const int32_t message = IndexCreateMessage(s, plan.columns.size());
  return message == 0 ? -1 : IndexDialogMessage(r, message, plan.name, plan.word);
}

Status IndexDialogOk(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";END;");
}
// Run then answers something other than CommandEnd, so the loop stops without another attempt.
Status IndexDialogCancel(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";CANCEL;");
}
// The fields as the dialog opened: no name, the first option off, the second on, no columns.
Status IndexDialogReset(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  // Anything but a press with the record attached is ignored. The dialog stays open, as nothing is
  // submitted.
  if (!event || event->kind != EventPressed || !event->data) return 0;
  const auto& r = *static_cast<const IndexDialogRecord*>(event->data);
  ControlAttribute name = AttrStr(attr::Text, "", 0);
  ControlSetAttributes(r.name, &name, 1);
  // These states must match the ones firstList and secondList open with.
  ControlAttribute off = AttrInt(attr::CheckState, 0), on = AttrInt(attr::CheckState, 1);
  ControlSetAttributes(r.unique, &off, 1);
  ControlSetAttributes(r.keepsMissing, &on, 1);
  ControlAttribute none = AttrArray(attr::Lines, AttrTextList, 0, nullptr);
  ControlSetAttributes(r.columns, &none, 1);
  return 0;
}

struct Text200 {
  explicit Text200(msg::MessageId id) : length(MessageText(text, kLabelCapacity, id)) {}
  char text[kLabelCapacity];
  int32_t length;
};

}  // namespace

void* IndexDefinitionDialog(ControlHandle* inner, void* table, uint32_t columnCount, MemoryPool*) {
  ControlAttribute ask = AttrQuery(prop::Window, AttrPointer);
  if (inner) ControlGetAttributes(inner, &ask, 1);
  auto* parent = ask.status == 0 ? static_cast<HostFrame*>(AttrValuePointer(ask)) : nullptr;
  IndexDialogRecord r{table, static_cast<int32_t>(columnCount), nullptr, nullptr, nullptr, nullptr, nullptr};
  char title[kTitleCapacity];
  // One byte is held back for the terminator: of 256, the message may take 255.
  const int32_t titleLength = MessageText(title, kTitleCapacity - 1, msg::DefineIndexTitle);
  title[titleLength] = '\0';
  const Text200 ok(msg::SheetOkLabel), reset(msg::IndexResetLabel), cancel(msg::SheetCancelLabel);
  const int32_t longest = std::max({ok.length, reset.length, cancel.length});
  const CellSize cell = Cells();
  // Fits the longest of the three labels: with cells 8 wide and 6 characters, 8 * 6 + 10 = 58.
  const int32_t buttonWidth = cell.width * longest + 10;

  BusyEnds busy(kBusyKind);
  HostBeginWindowBuild();
  ControlHandle *okButton = nullptr, *resetButton = nullptr, *cancelButton = nullptr;
  // Position 0, 0 is provisional; the buttons are placed once the dialog's size is known.
  auto button = [&](const Text200& label, void* data) {
    return std::vector<ControlAttribute>{AttrInt(attr::X, 0),           AttrInt(attr::Y, 0),
                                         AttrInt(attr::Width, buttonWidth), AttrInt(attr::LineLength, longest),
                                         Label(label.text, label.length), AttrPtr(attr::CallbackData, data)};
  };
  // Kept in named vectors, because spec refers to them in Open and again in Fill; temporaries
  // would be gone by then.
  const std::vector<ControlAttribute> okList = button(ok, &r), resetList = button(reset, &r),
                                      cancelList = button(cancel, &r);
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &okButton, .attributes = okList, .event = &IndexDialogOk},
      {.cls = ClassButton, .out = &resetButton, .attributes = resetList, .event = &IndexDialogReset},
      {.cls = ClassButton, .out = &cancelButton, .attributes = cancelList, .event = &IndexDialogCancel},
  };
  const Text200 nameLabel(msg::IndexNameLabel), firstOption(msg::IndexUniqueLabel),
      secondOption(msg::IndexKeepsMissingLabel), columnsLabel(msg::IndexColumnsLabel);
  ControlHandle *label1 = nullptr, *label2 = nullptr;
  const ControlAttribute label1List[] = {AttrInt(attr::X, kMargin), AttrInt(attr::Y, kGap),
                                         Label(nameLabel.text, nameLabel.length)};
  const ControlAttribute nameList[] = {AttrInt(attr::X, kMargin), Filled(attr::Y, kGap), Filled(attr::Width),
                                       AttrInt(attr::MaxLength, NameLength)};
  const ControlAttribute firstList[] = {AttrInt(attr::X, kMargin), Filled(attr::Y, kGap),
                                        Label(firstOption.text, firstOption.length), AttrInt(attr::CheckState, 0),
                                        AttrInt(attr::CallbackData, kFirstOptionData)};
  const ControlAttribute secondList[] = {AttrInt(attr::X, kMargin), Filled(attr::Y, kGap),
                                         Label(secondOption.text, secondOption.length), AttrInt(attr::CheckState, 1),
                                         AttrInt(attr::CallbackData, kSecondOptionData)};
  const ControlAttribute label2List[] = {AttrInt(attr::X, kMargin), Filled(attr::Y, kGap),
                                         Label(columnsLabel.text, columnsLabel.length)};
  const ControlAttribute columnsList[] = {AttrInt(attr::X, kMargin), Filled(attr::Y, kGap), Filled(attr::Width),
                                          AttrInt(attr::Height, kTextFieldLines * cell.height),
                                          AttrInt(kVisibleLines, kTextFieldLines)};
  // The .below fields take the address of a handle, since the handles are still null here. Each
  // control comes after the one it is placed under, so that handle is set in time.
  const DialogControl body[] = {
      {.cls = ClassText, .out = &label1, .attributes = label1List},
      {.cls = ClassEntry, .out = &r.name, .attributes = nameList, .below = {.control = &label1}, .inset = kFieldInset},
      {.cls = ClassCheckBox, .out = &r.unique, .attributes = firstList, .below = {.control = &r.name}},
      {.cls = ClassCheckBox, .out = &r.keepsMissing, .attributes = secondList, .below = {.control = &r.unique}},
      {.cls = ClassText, .out = &label2, .attributes = label2List, .below = {.control = &r.keepsMissing}},
      {.cls = ClassMultiLine, .out = &r.columns, .attributes = columnsList, .below = {.control = &label2},
       .inset = kFieldInset},
  };
  const DialogSpec spec{
      .frame = {.title = title, .owner = Session(), .parent = parent, .kind = kIndexDialogFrame, .rows = kRows,
                .columns = kColumns},
      .buttons = buttons,
      .body = body,
  };
  Dialog dialog;
  // Open comes before the layout code, which needs the buttons and the dialog's size; Fill adds
  // the body afterwards. A failure in either answers null, as a cancelled dialog does.
  if (dialog.Open(spec) != 0) return nullptr;
  r.frame = dialog.frame();
  // The three buttons on one line at the bottom right, each as wide as the longest label.
  const int32_t width = dialog.width() ? dialog.width() : kColumns * cell.width;
  // A height of 0 is replaced by one reckoned from the cells: 20 rows of height 16 give 320.
  const int32_t height = dialog.height() ? dialog.height() : kRows * cell.height;
  const int32_t buttonHeight = Height(cancelButton), step = buttonWidth + cell.width / 2;
  const int32_t top = height - buttonHeight - 10;
  // Placed from the right edge leftwards. With width 480, buttons 58 and cells 8 wide, step is 62:
  // Cancel stands at 418, Reset at 356 and OK at 294, with gaps of 4.
  int32_t left = width - buttonWidth - cell.width / 2;
  for (ControlHandle* b : {cancelButton, resetButton, okButton}) {
    ControlSetSize(b, left, top, buttonWidth, buttonHeight);
    left -= step;
  }
  if (dialog.Fill(spec) != 0) return nullptr;
  int32_t scratch = 0;
  HostTableAttribute(table, TableIndexesDefinable, &scratch);
  busy.Now();
  if (dialog.Show() != 0) return nullptr;
  ControlSetFocus(okButton);
  // Built only after Fill, because it copies the handles, and those of the body are null until
  // then.
  ControlHandle* const ring[] = {okButton, resetButton, cancelButton, r.name, r.unique, r.keepsMissing, r.columns};
  void* identifier = nullptr;
  // Each OK makes one attempt, and only a Retry answer runs the same dialog again, which is why
  // the fields keep their contents. Success, Cancel in the box and a refusal without a box all
  // leave the loop.
  while (dialog.Run(ring, okButton, kOkBoxClosing) == CommandEnd)
    if (IndexDefinitionCreate(r, &identifier) != AnswerRetry) break;
  // Ended only after the loop, since an attempt reads the controls and its box uses the frame.
  dialog.End();
  // Null unless the host created an index, as each attempt clears it first.
  return identifier;
}

}  // namespace zolzu2
