// The dialog's children as its callbacks read and change them: a child held by another,
// texts and selections that are given back to the child they came from.
#include <cstring>
#include <string>

#include "module/host_resources.h"
#include "module/modal_frame.h"
#include "module/text.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

// Reads and changes of a child go through a ControlAttribute list built on the stack, and an
// answer counts only when the call gives 0 and, for attribute reads, the entry's status is 0 too.
// A null child is accepted and gives null, 0, false or no effect, so callers can pass controls
// that their kind of dialog lacks. ByPosition entries are arguments by order, with results coming
// back in the same array. ChildAttribute pairs such a read with its cleanup, one in the
// constructor and one in the destructor.
ControlHandle* SelectorChildOf(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code, AttrPointer);
  if (control == nullptr || ControlGetAttributes(control, &a, 1) != 0 || a.status != 0) return nullptr;
  return static_cast<ControlHandle*>(AttrValuePointer(a));
}

int32_t SelectorIntOf(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code);
  if (control == nullptr || ControlGetAttributes(control, &a, 1) != 0 || a.status != 0) return 0;
  return static_cast<int32_t>(a.value);
}

void SelectorSetOne(ControlHandle* control, ControlAttribute a) {
  if (control != nullptr) ControlSetAttributes(control, &a, 1);
}

void SelectorGrey(ControlHandle* button, bool grey) {
  if (button != nullptr) ControlSetGreyed(button, grey ? 1 : 0);
}

void SelectorSetText(ControlHandle* field, const char* text, int32_t length) {
  // A null text is sent as an empty one with length 0, whatever length came with it.
  SelectorSetOne(field, AttrStr(attr::Text, text != nullptr ? text : "", text != nullptr ? length : 0));
}

bool SelectorCurrentPlace(const SelectorDialogRecord& d, BrowsePlaceInfo* place) {
  ControlAttribute answer = AttrQuery(attr::ByPosition, AttrPointer);
  if (d.mainList == nullptr || ControlMethods(d.mainList, BrowseCurrentPlace, &answer, 1) != 0) return false;
  const auto* info = static_cast<const BrowsePlaceInfo*>(AttrValuePointer(answer));
  if (info == nullptr) return false;
  // The record is copied while the answer is at hand; place keeps its old content when the
  // function returns false.
  std::memcpy(place, info, sizeof *place);
  return true;
}

void SelectorGreyAccept(const SelectorDialogRecord& d, bool grey) {
  // With ownButtons 0 the OK button is left alone, while Advanced follows in either case.
  if (d.control->ownButtons != 0) SelectorGrey(d.ok, grey);
  SelectorGrey(d.advanced, grey);
}

void* SelectorFindPlace(ControlHandle* control, int32_t message, void* parent, const char* name, int32_t length,
                        CallbackHandle filter) {
  ControlAttribute find[] = {AttrPtr(attr::ByPosition, parent), AttrStr(attr::ByPosition, name, length),
                             AttrInt(attr::ByPosition, 2), AttrPtr(attr::ByPosition, filter),
                             AttrQuery(attr::ByPosition, AttrPointer)};
  find[0].valueType = AttrNodeRecord;
  find[1].valueType = AttrTextAlt;
  find[3].valueType = AttrCallback;
  if (control == nullptr || ControlMethods(control, message, find, 5) != 0) return nullptr;
  return AttrValuePointer(find[4]);
}

int32_t SelectorFindRow(ControlHandle* inner, const char* name, int32_t length, int32_t from) {
  ControlAttribute find[] = {AttrQuery(attr::ByPosition), AttrInt(attr::ByPosition, from),
                             AttrStr(attr::ByPosition, name, length)};
  if (inner == nullptr || ControlMethods(inner, ListFindRow, find, 3) != 0) return 0;
  return static_cast<int32_t>(find[0].value);
}

bool SelectorRowCell(ControlHandle* inner, int32_t row, int32_t cell, std::string* text) {
  text->clear();
  ControlAttribute read[] = {AttrInt(attr::ByPosition, row), AttrInt(attr::ByPosition, 0),
                             AttrQuery(attr::ByPosition, AttrTextList), AttrQuery(attr::ByPosition, AttrPointer)};
  if (inner == nullptr || ControlMethods(inner, ListReadRow, read, 4) != 0) return false;
  HandedOut cells(inner, read, 4);
  const auto* items = static_cast<const TextItem*>(read[2].pointer);
  // The entry's value is the number of cells: with 3 cells, cell 2 is the last that passes and
  // cell 3 gives false.
  if (items == nullptr || read[2].value <= cell) return false;
  // Copied into the caller's string before cells goes out of scope; a cell without text still
  // counts as read and leaves the string empty.
  if (items[cell].text != nullptr) text->assign(items[cell].text, items[cell].length);
  return true;
}

bool SelectorIsCatalogType(const TextItem& type) {
  static constexpr char kCatalog[] = "Catalog";
  constexpr uint32_t n = sizeof kCatalog - 1;
  // Accepts the bare word in upper or lower case, or the word followed by a space or a byte of
  // 0x80 and up: "CATALOG x" passes, "Catalogs" does not. The length tests come first, so that
  // type.text[n] is read only when it exists.
  return type.text != nullptr && type.length >= n && EqualIgnoreCase(type.text, n, kCatalog, n) &&
         (type.length == n || type.text[n] == ' ' || static_cast<unsigned char>(type.text[n]) >= 0x80);
}

int32_t SelectorKindCode(DialogKind kind) {
  switch (kind) {
    case DialogMember: return KindCodeMember;
    case DialogEntry: return KindCodeEntry;
    case DialogLibrary: return KindCodeLibrary;
    case DialogFile: break;
  }
  return KindCodeFile;
}

ChildAttribute::ChildAttribute(ControlHandle* child, int16_t code, uint32_t type)
    : child_(child), a_(AttrQuery(code, type)) {
  if (child_ == nullptr || ControlGetAttributes(child_, &a_, 1) != 0 || a_.status != 0) {
    // A failed read is cleared, so that the destructor finds a null pointer and hands nothing back
    // to the child.
    a_.pointer = nullptr;
    a_.value = 0;
  }
}

ChildAttribute::~ChildAttribute() {
  if (child_ != nullptr && a_.pointer != nullptr) ControlCleanupResources(child_, &a_, 1);
}

}  // namespace zolzu2
