// What the user does in the Options window's list: open a group or subgroup from its row,
// change an option's value, reset it to its default, find an option by name.  The host
// checks every value; what it refuses changes nothing and is told in the refusal box.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "explorer_options/system_options.h"
#include "host/attributes.h"
#include "host/messages.h"
#include "module/dialog_builder.h"
#include "module/composite_control.h"
#include "module/host_resources.h"
#include "module/host_service_address.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// The capacities are buffer sizes in bytes. A prompt's title is read with one byte less than this,
// so that its terminator still fits; the labels and item texts travel with their length and may
// fill the whole buffer.
constexpr int32_t kPromptTextCapacity = 200;
// A free text entry is given one less than this as its maximum, and a held value of this length or
// longer is not offered for editing at all.
constexpr int32_t kResultCapacity = 256;
constexpr int32_t kNumberLimit = 15;
constexpr int32_t kFindCapacity = 50;
// Cuts the option's name in the refusal box, so that the sentence around it still has room in the
// line buffer.
constexpr int32_t kBoxNameCapacity = 40;
constexpr int32_t kBoxLineCapacity = 300;
constexpr int32_t kMinimumDigits = 3;
// A True/False choice is stored by its first character alone, so a text used here has to begin
// with the 0 or 1 to be set.
constexpr char kFalseFallback[] = "0 = False";
constexpr char kTrueFallback[] = "1 = True";

// The tree's methods take and return a node in the attribute's integer value, not in its pointer
// field. A null item therefore makes an empty place, which a method can fill and AttrValuePointer
// then reads.
ControlAttribute NodeArg(const NodeRecord* item, int16_t code = 0) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(item)),
                          nullptr};
}

// The first cell of the list's selected row, at most an option name's length; 0 when no
// row is selected.
int32_t SelectedName(ControlHandle* list, char (&name)[OptionsNameCapacity]) {
  ControlAttribute read = AttrQuery(attr::SelectedRows, AttrTextList);
  HandedOut given(list, &read, 1);
  // A value below 1 is an empty list of rows, which counts as no selection just as a failed read
  // does. The name is copied out while the handed-out attribute is still in scope, so the caller
  // keeps no pointer into it.
  if (ControlGetAttributes(list, &read, 1) != 0 || read.status != 0 || read.value < 1 || !read.pointer) return 0;
  const TextItem& first = static_cast<const TextItem*>(read.pointer)[0];
  // The copy gets no terminator, and a name may fill the buffer, so the returned length has to
  // travel with it everywhere.
  const int32_t n = static_cast<int32_t>(std::min<uint32_t>(first.length, OptionsNameCapacity));
  if (n > 0 && first.text) std::memcpy(name, first.text, static_cast<size_t>(n));
  // A cell without text also gives 0, whatever its length says, because nothing was copied to
  // name.
  return first.text ? n : 0;
}

// The row number of the list's selection; 0 for none.
int32_t SelectedRow(ControlHandle* list) {
  // Answers with a row number, while SelectedName answers with the row's text. With several rows
  // selected the first of the array counts.
  ControlAttribute read = AttrQuery(attr::Selection, AttrIntArray);
  HandedOut given(list, &read, 1);
  if (ControlGetAttributes(list, &read, 1) != 0 || read.status != 0 || read.value < 1 || !read.pointer) return 0;
  return static_cast<const int32_t*>(read.pointer)[0];
}

// The option's entry of the host's table and whether it may be changed here.
struct Described {
  // Null when the host does not know the option. The pointer leads into the host's table and is
  // not freed by this code.
  const OptionTableEntry* entry = nullptr;
  bool isProtected = false;
};
// Callers must test entry before anything else: an unknown option leaves isProtected false, which
// alone would read as changeable.
Described Describe(OptionsWindowRecord& w, const char* name, int32_t length) {
  Described d;
  int32_t index = -1;
  const OptionTable* table = nullptr;
  // The index is checked at both ends before use: the preset -1 is rejected, and so is 5 in a
  // table of 5 entries, whose last index is 4.
  if (HostOptionDescribe(name, length, 0, &index, &table, 1, w.owner) != 0 || !table || index < 0 ||
      static_cast<uint32_t>(index) >= table->count)
    return d;
  d.entry = &table->entries[index];
  // The protection is read from the table's flags, not from the entry's own flag byte.
  d.isProtected = (table->flags & OptionProtected) != 0;
  return d;
}

// The value text the host now holds for the option; false when it cannot be read.
bool ReadValue(const char* name, int32_t length, std::string* out, Status* status) {
  // The host supplies the buffer. It is copied into out and given back at once, so the caller has
  // nothing to release. A null text with a good status counts as an empty value.
  char* text = nullptr;
  int32_t n = 0;
  *status = HostGetOptionValueText(name, length, 0, 0, OptionTextPooled, nullptr, &n, &text, Session());
  // On failure out keeps what it held, and the caller reports the status.
  if (*status != 0) return false;
  out->assign(text ? text : "", text ? static_cast<size_t>(n) : 0);
  HostPoolFree(text, &Session()->owner);
  return true;
}

// Shows the new value in the selected row's value cell only, and sizes the columns.
void ShowValue(ControlHandle* list, OptionsNodeRecord& node, const char* value, int32_t length) {
  // The row is looked up again here rather than passed in, so the selection must still be on the
  // option whose value was set. Without a selection nothing is drawn.
  int32_t row = SelectedRow(list);
  if (row == 0) return;
  // The -1 for icon and datum and the empty outer cells stand for the parts that stay as they are;
  // the middle cell alone carries the new text.
  int32_t icon = -1;
  int64_t datum = -1;
  TextItem cells[] = {{0, 0, ""}, {static_cast<uint32_t>(length), 0, value}, {0, 0, ""}};
  TextItem* rows[] = {cells};
  ControlAttribute replace[] = {AttrArray(0, AttrIntArray, 1, &row), AttrArray(0, AttrIntArray, 1, &icon),
                                AttrRowList(0, 1, 3, rows), AttrArray(0, AttrNodeData, 1, &datum)};
  ControlMethods(list, ListReplaceSelectedRow, replace, static_cast<int32_t>(std::size(replace)));
  // The new value is entered as a candidate for the longest one before the columns are sized, so
  // that the sizing can take it into account.
  OptionsTrack(node.window->longestValue, value, length);
  OptionsColumnWidths(&node);
}

// Sets the option; a refusal is told and changes nothing.
bool SetOption(OptionsWindowRecord& w, const char* name, int32_t length, const char* value, int32_t valueLength) {
  // Only a negative status counts as a refusal. A positive one passes as success, and the caller
  // goes on to show the value.
  const Status s = HostOptionSetText(name, length, 0, 0, OptionSetFromWindow, value, valueLength, w.owner);
  if (s >= 0) return true;
  OptionsErrorBox(&w, name, length, s);
  return false;
}

// Sets the option, then shows the value the host keeps (it may write it its own way).
void SetAndShowStored(ControlHandle* list, OptionsNodeRecord& node, const char* name, int32_t length,
                      const char* value, int32_t valueLength) {
  OptionsWindowRecord& w = *node.window;
  // The order is set, read back, show. After a refusal the row keeps its old text.
  if (!SetOption(w, name, length, value, valueLength)) return;
  std::string stored;
  Status s = 0;
  // The option is already set at this point. If its value cannot be read back, the user is told
  // and the row keeps the text it had.
  if (!ReadValue(name, length, &stored, &s)) {
    OptionsErrorBox(&w, name, length, s);
    return;
  }
  ShowValue(list, node, stored.data(), static_cast<int32_t>(stored.size()));
}

// The characters a number of the edit's range may take: the longer of its bounds, sign
// included, and at least three.  An option without a maximum has the largest number for
// it, so that the field cuts nothing the prompt takes.
int32_t NumberWidth(const OptionEditRecord& edit) {
  // Bounds of -5 and 10 take two characters each, so the minimum of three wins. With a maximum of
  // 100000 the width is six, and with INT64_MAX it is nineteen.
  auto digits = [](int64_t v) { return static_cast<int32_t>(std::to_string(v).size()); };
  return std::max({digits(edit.maximum), digits(edit.minimum), kMinimumDigits});
}

// Owns the record of one running edit and publishes it as the window's currentEdit, where
// OptionsNumberField finds it while the prompt is open. A window has room for one edit at a time,
// since the end of an edit sets the pointer to null and restores no earlier one.
class EditRecord {
 public:
  explicit EditRecord(OptionsWindowRecord& w) : w_(w) {
    record_ = static_cast<OptionEditRecord*>(HostAllocate(sizeof(OptionEditRecord)));
    // After a failed allocation currentEdit is left as it was and get() returns null, which the
    // caller has to test.
    if (!record_) return;
    std::memset(record_, 0, sizeof *record_);
    record_->window = &w;
    w.currentEdit = record_;
  }
  ~EditRecord() {
    if (!record_) return;
    // The window lets go of the record before its memory is given back, so a later field event
    // finds null and not a freed record.
    w_.currentEdit = nullptr;
    HostFree(record_);
  }
  // A copy would free the same record a second time.
  EditRecord(const EditRecord&) = delete;
  EditRecord& operator=(const EditRecord&) = delete;
  OptionEditRecord* get() const { return record_; }

 private:
  OptionsWindowRecord& w_;
  OptionEditRecord* record_;
};

}  // namespace

// Shows a menu of two items and returns the chosen one's position, 1 or 2. A missing target, a
// failed call and a menu closed without a choice are meant to look alike to the callers, which act
// on 1 and 2 alone.
int32_t OptionsMenu(ControlHandle* target, int32_t message, msg::MessageId first, int16_t firstCode,
                    msg::MessageId second, int16_t secondCode, bool enabled) {
  if (!target) return 0;
  char texts[2][OptionsTextCapacity];
  TextItem items[2];
  int i = 0;
  for (msg::MessageId id : {first, second}) {
    const int32_t n = MessageText(texts[i], OptionsTextCapacity, id);
    // The item points into texts, so both arrays have to live until the menu call returns.
    items[i] = TextItem{static_cast<uint32_t>(n), 0, texts[i]};
    ++i;
  }
  // Both items share one state: they are enabled or greyed together.
  uint32_t states[2] = {enabled ? 0u : MenuItemGreyed, enabled ? 0u : MenuItemGreyed};
  int16_t codes[2] = {firstCode, secondCode};
  constexpr int16_t p = attr::ByPosition;
  // The method tells its arguments apart by position, so the two empty arrays must stay to keep
  // the codes fifth. The sixth is the place for the answer.
  ControlAttribute show[] = {AttrArray(p, AttrTextList, 2, items), AttrArray(p, AttrIntArray, 2, states),
                             AttrArray(p, AttrIntArray, 0, nullptr), AttrArray(p, AttrTextList, 0, nullptr),
                             AttrArray(p, AttrFlags16, 2, codes),   AttrInt(p, 0)};
  if (ControlMethods(target, message, show, static_cast<int32_t>(std::size(show))) != 0) return 0;
  return static_cast<int32_t>(show[5].value);
}

// Gives the number of the message that explains a refusal, or 0 for a status without its own
// explanation. Both syntax statuses lead to the same line.
int32_t OptionsRefusalLine(Status status) {
  switch (static_cast<Status>(StatusCode(status))) {
    case StatusOptionValueMissing: return msg::SysOptionsRefusedMissing.number;
    case StatusOptionSyntax:
    case StatusOptionSyntaxAlt: return msg::SysOptionsRefusedSyntax.number;
    case StatusOptionWarning: return msg::SysOptionsRefusedWarning.number;
    case StatusOptionOutOfRange: return msg::SysOptionsRefusedRange.number;
    case StatusOptionInvalidValue: return msg::SysOptionsRefusedChoice.number;
    case StatusOptionTooLong: return msg::SysOptionsRefusedTooLong.number;
    default: return 0;
  }
}

// Builds a first line naming the option and, where the status has an explanation, a second one. It
// returns 0 even for a null window, so callers learn nothing from its result.
Status OptionsErrorBox(OptionsWindowRecord* window, const char* name, int32_t nameLength, Status status) {
  if (!window) return 0;
  OptionsScene scene(window->container);
  char title[kBoxLineCapacity], first[kBoxLineCapacity], second[kBoxLineCapacity];
  const int32_t t = MessageText(title, kBoxLineCapacity, msg::SysOptionsRefusedTitle);
  // The clamp makes a negative length an empty name and cuts a name of 60 characters to 40.
  const int32_t n = MessageText(first, kBoxLineCapacity, msg::SysOptionsRefused,
                                ins::Text(name, std::clamp(nameLength, 0, kBoxNameCapacity)));
  // The second line starts empty and is not counted. It joins the list once its text has been
  // read, so an unexplained status gives a box of one line.
  MessageLine lines[2] = {{static_cast<uint32_t>(n), 0, first}, {0, 0, second}};
  uint32_t count = 1;
  if (const int32_t id = OptionsRefusalLine(status); id != 0) {
    lines[1].length = static_cast<uint32_t>(MessageText(second, kBoxLineCapacity, msg::OptionsSet, id));
    count = 2;
  }
  const MessageLineList list{count, 0, lines};
  HostMessageBox(scene.window, &list, title, t, BoxIconStop);
  return 0;
}

// Serves double-click and menu for all kinds of node. In a subgroup the rows are options, so a row
// is edited or reset; in the other nodes the rows are children, so a row is opened in the tree.
Status OptionsListEvent(ControlHandle* container, NodeEvent* event, ControlAttribute*, int32_t) {
  // The host carries the node's record as an integer in the event. It describes the node whose
  // list is shown, not the selected row, whose name has to be read from the list.
  auto* node = event ? reinterpret_cast<OptionsNodeRecord*>(static_cast<uintptr_t>(event->nodeData)) : nullptr;
  OptionsScene scene(container);
  if (!node || !scene.list || !scene.tree) return StatusFailed;
  OptionsWindowRecord& w = *node->window;
  char name[OptionsNameCapacity];
  switch (event->kind) {
    case EventActivated: {
      const int32_t n = SelectedName(scene.list, name);
      if (n == 0) return StatusFailed;
      if (node->kind == OptionsSubgroup) {
        const Described d = Describe(w, name, n);
        // An unknown or protected option ends quietly: no prompt is opened and no error returned.
        if (!d.entry || d.isProtected) return 0;
        return OptionsEditValue(container, node);
      }
      if (!scene.current) return StatusFailed;
      // The current node is opened first so that its children are in the tree when the row's name
      // is looked for among them.
      OptionsOpenNode(scene.tree, scene.current);
      auto* compare = reinterpret_cast<void*>(HostServiceAddress<host::svc::HostItemTextCompare>());
      // This search goes through the children by name and is handed the host's comparison. The
      // menu's search below uses TreeFind and passes none.
      if (NodeRecord* child = OptionsFindNode(scene.tree, TreeChildByName, scene.current, name, n, compare))
        OptionsSelectNode(scene.tree, child);
      // The same status is returned whether or not a child was found.
      return StatusCancelled;
    }
    case TreeEventMenu: {
      if (node->kind == OptionsSubgroup) {
        const int32_t n = SelectedName(scene.list, name);
        // Without a row both items would act on nothing: they are greyed as for a
        // protected option.
        const Described d = n > 0 ? Describe(w, name, n) : Described{};
        // The letters are the items' codes; the result is a position. The chosen function reads
        // the selected name again and, in the case of a reset, tests the protection again.
        switch (OptionsMenu(scene.list, ListPopupMenu, msg::SysOptionsModifyItem, 'M', msg::SysOptionsResetItem, 'D',
                            d.entry && !d.isProtected)) {
          case 1: return OptionsEditValue(container, node);
          case 2: return OptionsResetValue(container, node);
          default: return 0;
        }
      }
      switch (OptionsMenu(scene.list, ListPopupMenu, msg::SysOptionsOpenItem, 'O', msg::SysOptionsFindItem, 'F', true)) {
        case 1: {
          const int32_t n = SelectedName(scene.list, name);
          if (n == 0 || !scene.current) return 0;
          // The group's subgroups are in the tree once it was expanded.
          if (node->kind == OptionsGroup && !node->expanded) OptionsExpandNode(container, node, scene.current);
          // The child is selected before it is opened, the same order as in OptionsFindOption.
          if (NodeRecord* child = OptionsFindNode(scene.tree, TreeFind, scene.current, name, n, nullptr)) {
            OptionsSelectNode(scene.tree, child);
            OptionsOpenNode(scene.tree, child);
          }
          return 0;
        }
        case 2: return OptionsFindOption(&w, container);
        default: return 0;
      }
    }
    default: return 0;
  }
}

// Sets the option to the default held in the host's table. The node must be given, as its window
// is used without a test.
Status OptionsResetValue(ControlHandle* container, OptionsNodeRecord* node) {
  OptionsScene scene(container);
  if (!scene.list) return StatusFailed;
  char name[OptionsNameCapacity];
  const int32_t n = SelectedName(scene.list, name);
  if (n == 0) return 0;
  OptionsWindowRecord& w = *node->window;
  const Described d = Describe(w, name, n);
  if (!d.entry || d.isProtected) return 0;
  std::string value;
  if (d.entry->flagByte & OptionDefaultText)
    value.assign(d.entry->defaultText ? d.entry->defaultText : "", d.entry->defaultText ? d.entry->defaultLength : 0);
  // Tested after the text flag, so the number wins when both are set: a default number of 1
  // becomes the text 1. With neither flag the value stays empty and is sent like that.
  if (d.entry->flagByte & (OptionNumeric | OptionNumericAlt | OptionTrueFalse))
    value = std::to_string(d.entry->defaultNumber);
  // The row shows the text that was sent, without reading it back. A refused default leaves the
  // row alone.
  if (!SetOption(w, name, n, value.data(), static_cast<int32_t>(value.size()))) return 0;
  ShowValue(scene.list, *node, value.data(), static_cast<int32_t>(value.size()));
  return 0;
}

// Finds the selected option's facts by walking through the subgroup, then opens the prompt that
// suits it. The kinds are tried in a fixed order: True/False, a list of allowed values, a number,
// free text. The first match decides, so a numeric option with allowed values gets the list.
Status OptionsEditValue(ControlHandle* container, OptionsNodeRecord* node) {
  if (!node) return StatusFailed;
  OptionsScene scene(container);
  if (!scene.list) return StatusFailed;
  char name[OptionsNameCapacity];
  const int32_t nameLength = SelectedName(scene.list, name);
  if (nameLength == 0) return 0;
  OptionsWindowRecord& w = *node->window;
  // Made before the option is looked up, so a failure ends the edit before any prompt appears. It
  // is handed to the number prompt alone.
  OwnedCallback field;
  if (MakeCallback(&OptionsNumberField, field.out(), HostOwnerOf()) != 0) return StatusFailed;

  // The option as the host lists it now.
  std::vector<char> value(OptionsValueBuffer);
  OptionFacts facts{};
  MessageLine* allowed = nullptr;
  // Holds the address of the pointer and not its value, because allowed is filled later, in the
  // loop. Whatever it holds on any return is then freed.
  struct FreeAllowed {
    MessageLine** list;
    HostOwner* owner;
    ~FreeAllowed() { HostPoolFree(*list, owner); }
  } freeAllowed{&allowed, w.owner};
  OptionIterator it{};
  bool found = false;
  // Each step writes its value text into the same buffer, so the loop must stop at the match for
  // value to belong to it. The allowed list of an option passed over is freed at once; the match's
  // list is kept for the prompt.
  while (!found) {
    facts = OptionFacts{};
    if (HostOptionEnumNext(&it, &facts, value.data(), OptionsValueBuffer, node->key, w.owner) != 0) break;
    // Case is ignored because the list shows option names in lower case.
    found = EqualIgnoreCase(facts.name, static_cast<int32_t>(facts.nameLength), name, nameLength);
    if (found) allowed = facts.allowed;
    else HostPoolFree(facts.allowed, w.owner);
  }
  // The option may have gone from the host's enumeration since the list was filled; nothing is
  // shown then.
  if (!found) return 0;

  // Declared after value and allowed, so it is destroyed before them and the record's pointer into
  // the value buffer does not outlive the buffer.
  EditRecord edit(w);
  OptionEditRecord* r = edit.get();
  if (!r) return StatusFailed;
  r->nameLength = static_cast<int16_t>(nameLength);
  std::memcpy(r->name, name, static_cast<size_t>(nameLength));
  // Not a copy: the record points into the vector, which must not be resized during the edit.
  r->value = value.data();
  r->valueLength = static_cast<int32_t>(facts.valueLength);
  r->minimum = facts.minimum;
  // A maximum of 0 means no upper bound. Left as 0 it would block every step up from 0 in the
  // number field.
  r->maximum = facts.maximum != 0 ? facts.maximum : INT64_MAX;
  r->trueFalse = (facts.flags & OptionTrueFalse) ? 1 : 0;
  char title[kPromptTextCapacity], nameLabel[kPromptTextCapacity], valueLabel[kPromptTextCapacity];
  // The prompt's frame takes its title as a terminated text.
  const int32_t t = MessageText(title, kPromptTextCapacity - 1, msg::SysOptionsModifyItem);
  title[t] = '\0';
  const int32_t l1 = MessageText(nameLabel, kPromptTextCapacity, msg::SysOptionsNameLabel);
  const int32_t l2 = MessageText(valueLabel, kPromptTextCapacity, msg::SysOptionsValueLabel);
  char result[kResultCapacity];
  int32_t resultLength = 0;
  // All prompts share result and resultLength. The kind is noted in the record before the box
  // opens. For a choice, resultLength goes in as the position to preselect and comes back as the
  // length of the chosen text.
  auto prompt = [&](int32_t kind, const void* shown, int32_t shownLength, int32_t maximum) {
    r->kind = kind;
    return PromptBoxByMessage(scene.window, title, t, nameLabel, l1, name, nameLength, nameLength, valueLabel, l2,
                              kind, shown, shownLength, maximum, result, &resultLength, 0, 0, node,
                              kind == ClassNumber ? field.get() : nullptr);
  };

  if (r->trueFalse) {
    char texts[2][kPromptTextCapacity];
    TextItem items[2];
    const msg::MessageId ids[2] = {msg::SysOptionsFalseItem, msg::SysOptionsTrueItem};
    const char* fallbacks[2] = {kFalseFallback, kTrueFallback};
    for (int i = 0; i < 2; ++i) {
      const int32_t n = OptionsCatalogText(texts[i], kPromptTextCapacity, ids[i], fallbacks[i]);
      items[i] = TextItem{static_cast<uint32_t>(n), 0, texts[i]};
    }
    // Positions count from 1: a held 1 preselects the second item, True, and anything else the
    // first, False.
    resultLength = EqualIgnoreCase(r->value, r->valueLength, "1", 1) ? 2 : 1;
    if (prompt(ClassChoice, items, 2, 0) != 0 || resultLength <= 0) return 0;
    // One character is sent and shown: choosing the text 1 = True stores just 1.
    if (SetOption(w, name, nameLength, result, 1)) ShowValue(scene.list, *node, result, 1);
    return 0;
  }
  if (facts.allowedCount > 0 && allowed) {
    resultLength = 0;
    // The host takes an allowed value in any case, so the value held may differ in case
    // from the list's: it is preselected all the same.
    for (int32_t i = 0; i < facts.allowedCount && resultLength == 0; ++i)
      if (EqualIgnoreCase(allowed[i].text, static_cast<int32_t>(allowed[i].length), r->value, r->valueLength))
        resultLength = i + 1;
    // Without a match the list opens with nothing preselected. With the values NO and YES and a
    // held yes, it opens on position 2.
    if (prompt(ClassChoice, allowed, facts.allowedCount, 0) != 0 || resultLength <= 0) return 0;
    // The chosen text is one of the host's own spellings, so it is shown without being read back.
    if (SetOption(w, name, nameLength, result, resultLength)) ShowValue(scene.list, *node, result, resultLength);
    return 0;
  }
  if (facts.flags & (OptionNumeric | OptionNumericAlt)) {
    if (prompt(ClassNumber, r->value, r->valueLength, kNumberLimit) != 0) return 0;
    // The host may write the typed number in another form, so the stored text is what the row
    // gets.
    SetAndShowStored(scene.list, *node, name, nameLength, result, resultLength);
    return 0;
  }
  // A held value of 256 characters would not fit the result buffer. It is refused instead of being
  // cut, since confirming a cut text would store it; 255 is the longest that can be edited.
  if (r->valueLength >= kResultCapacity) {
    OptionsErrorBox(&w, name, nameLength, StatusOptionTooLong);
    return 0;
  }
  if (prompt(ClassEntry, r->value, r->valueLength, kResultCapacity - 1) != 0) return 0;
  // An empty entry is refused here with the missing-value line, and the host is not asked.
  if (resultLength == 0) {
    OptionsErrorBox(&w, name, nameLength, StatusOptionValueMissing);
    return 0;
  }
  SetAndShowStored(scene.list, *node, name, nameLength, result, resultLength);
  return 0;
}

// The number prompt's field calls this on its own events. It reaches the limits by way of the
// callback data: node, then window, then the window's currentEdit.
Status OptionsNumberField(ControlHandle* field, ControlEvent* event, ControlAttribute*, int32_t) {
  if (!field || !event) return StatusFailed;
  ControlAttribute read[] = {AttrQuery(attr::CallbackData, AttrPointer), AttrQuery(attr::Text, AttrText),
                             AttrQuery(attr::ControlClass)};
  HandedOut given(field, read, static_cast<int32_t>(std::size(read)));
  ControlGetAttributes(field, read, static_cast<int32_t>(std::size(read)));
  auto* node = static_cast<OptionsNodeRecord*>(AttrValuePointer(read[0]));
  if (read[0].status != 0 || !node) return StatusFailed;
  // Events of other controls, or those arriving while no edit is running, are passed over without
  // an error.
  if (read[2].value != ClassNumber || !node->window || !node->window->currentEdit) return 0;
  const OptionEditRecord& edit = *node->window->currentEdit;
  const auto* text = static_cast<const char*>(read[1].pointer);
  // An unreadable text counts as an empty field.
  const int32_t length = read[1].status == 0 && text ? static_cast<int32_t>(read[1].value) : 0;
  auto show = [&](const char* t, int32_t n) {
    ControlAttribute set = AttrStr(attr::Text, t, n);
    ControlSetAttributes(field, &set, 1);
  };
  switch (event->kind) {
    case EventStepUp:
    case EventStepDown: {
      // An empty field steps from 0, so with a maximum of at least 1 the first step up shows 1.
      int64_t v = 0;
      // Text that is not a number stays as typed; the step does nothing.
      if (length > 0 && HostTextToInteger64(text, length, 1, nullptr, &v) != 0) return 0;
      // A step goes by one and stops at the bound; from beyond it, it never leads further away.
      if (event->kind == EventStepUp && v < edit.maximum) ++v;
      else if (event->kind == EventStepDown && v > edit.minimum) --v;
      const std::string s = std::to_string(v);
      show(s.data(), static_cast<int32_t>(s.size()));
      return 0;
    }
    case EventTextChanged: {
      const int32_t width = NumberWidth(edit);
      // A cut text is exactly width long, so if writing it back raises another change event, that
      // one ends here.
      if (length <= width) return 0;
      // Keeps the first characters: with a width of 3, 1234 becomes 123. This limits the length
      // and not the value, so 999 passes for a maximum of 100 and is left to the host to judge.
      show(text, width);
      // Puts the caret behind the last kept character, so typing goes on at the end.
      ControlAttribute caret = AttrInt(attr::Caret, width + 1);
      ControlSetAttributes(field, &caret, 1);
      ControlSetFocus(field);
      return 0;
    }
    default: return 0;
  }
}

// Asks for a name, has the host tell its group and subgroup, then walks the tree down to it and
// selects its row. Each level is opened before the next is looked for.
Status OptionsFindOption(OptionsWindowRecord* window, ControlHandle* container) {
  if (!window) return StatusFailed;
  OptionsScene scene(container);
  char title[kPromptTextCapacity], label[kPromptTextCapacity], name[kFindCapacity];
  // The prompt's frame takes its title as a terminated text.
  const int32_t t = MessageText(title, kPromptTextCapacity - 1, msg::SysOptionsFindTitle);
  title[t] = '\0';
  const int32_t l = MessageText(label, kPromptTextCapacity, msg::SysOptionsNameLabel);
  int32_t n = 0;
  if (PromptBoxDialog(scene.window, title, t, label, l, name, &n, kFindCapacity) != 0) return 0;
  // Trailing blanks are dropped, so a name of blanks alone ends the search like an empty one.
  n = TrimmedLength(name, n);
  if (n <= 0) return 0;
  const OptionTable* table = nullptr;
  int32_t index = -1;
  // A negative status returns here, before the lookup below hands out texts that would have to be
  // freed.
  if (Status s = HostOptionQueryList(name, n, 0, 0, 0, &table, &index); s < 0) return s;
  // The lookup fills these from the host's pool. They are freed at the end of the function, so no
  // return may be added in between.
  char *group = nullptr, *own = nullptr, *subgroup = nullptr;
  int32_t groupLength = 0, ownLength = 0, subgroupLength = 0;
  const Status looked = HostOptionLookup(name, n, 0, 0, &group, &groupLength, &own, &ownLength, &subgroup,
                                         &subgroupLength, window->owner);
  bool shown = false;
  if (looked == 0 && groupLength > 0 && ownLength > 0 && scene.tree) {
    // The first argument names no node; the second is the empty place for the answer, a node
    // record whose item is the root.
    ControlAttribute top[] = {NodeArg(nullptr), NodeArg(nullptr)};
    NodeRecord* root = nullptr;
    {
      // The root is taken out inside this block, while the answer is still held.
      HandedOut given(scene.tree, top, 2);
      if (ControlMethods(scene.tree, TreeParentOrTop, top, 2) == 0)
        if (const auto* r = static_cast<const NodeRecord*>(AttrValuePointer(top[1]))) root = static_cast<NodeRecord*>(r->item);
    }
    NodeRecord* g = root ? OptionsFindNode(scene.tree, TreeFind, root, group, groupLength, nullptr) : nullptr;
    if (g) {
      OptionsSelectNode(scene.tree, g);
      // Opening the group brings its subgroups into the tree; without it the search below could
      // miss them.
      OptionsOpenNode(scene.tree, g);
    }
    NodeRecord* sub = g && subgroupLength > 0 ? OptionsFindNode(scene.tree, TreeFind, g, subgroup, subgroupLength, nullptr)
                                              : nullptr;
    if (sub) {
      OptionsSelectNode(scene.tree, sub);
      OptionsOpenNode(scene.tree, sub);
      // Counts as shown from here on, even if the row itself is not found afterwards.
      shown = true;
      // The list now shows the subgroup's options, their names lower-cased.
      OptionsScene now(container);
      char lower[OptionsNameCapacity];
      // Limits the name to the size of lower, which is also the longest name the list rows are
      // read with.
      const int32_t m = std::min<int32_t>(static_cast<int32_t>(TrimmedLength(own, ownLength)), OptionsNameCapacity);
      if (now.list && HostLowerCaseText(own, m, lower, OptionsNameCapacity) == 0) {
        ControlAttribute find[] = {AttrInt(0, 0), AttrInt(0, 1), AttrStr(0, lower, m)};
        // The first argument comes back as the row number; 0 means that no row matched and the
        // selection stays.
        if (ControlMethods(now.list, ListFindRow, find, 3) == 0 && find[0].value > 0) {
          int32_t row = static_cast<int32_t>(find[0].value);
          // The row is also made the top one, so that it is visible in a long list.
          ControlAttribute set[] = {AttrArray(attr::Selection, AttrIntArray, 1, &row), AttrInt(attr::TopRow, row)};
          ControlSetAttributes(now.list, set, 2);
        }
      }
    }
  }
  // The box belongs to a lookup the host refused, and repeats the name as typed, without its
  // trailing blanks.
  if (!shown && looked != 0) {
    char first[kBoxLineCapacity], second[kBoxLineCapacity];
    const int32_t a = MessageText(first, kBoxLineCapacity, msg::SysOptionsNotFound, ins::Text(name, n));
    const int32_t b = MessageText(second, kBoxLineCapacity, msg::SysOptionsNotFoundHint);
    MessageLine lines[2] = {{static_cast<uint32_t>(a), 0, first}, {static_cast<uint32_t>(b), 0, second}};
    const MessageLineList list{2, 0, lines};
    HostMessageBox(scene.window, &list, title, t, BoxIconStop);
  }
  for (char* text : {group, own, subgroup}) HostPoolFree(text, window->owner);
  return 0;
}

}  // namespace zolzu2
