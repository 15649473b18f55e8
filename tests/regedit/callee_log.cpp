#include "tests/regedit/callee_log.h"

#include <cstring>
#include <utility>

namespace zoltest {

namespace {

struct Recorded {
  std::vector<std::string> lines;
  // Until Answer is called, recorders return 0 and report 0 in *accepted.
  Status status = 0;
  int32_t accepted = 0;
};
Recorded& R() {
  static Recorded r;
  return r;
}

std::string Path(const RegeditKeyNode* node) {
  return node ? std::string(node->keyPath, node->keyPathLength) : std::string("no node");
}

// Callees without an accepted result pass null here, and the void ones also drop the status.
Status Answered(const std::string& line, int32_t* accepted) {
  R().lines.push_back(line);
  if (accepted) *accepted = R().accepted;
  return R().status;
}

// Reads name, data and *size, so they must be valid pointers. Data counts as empty if its size is
// 0 or its first byte is zero; otherwise, or with a name given, the line ends in " (not empty)".
Status EditValue(HostFrame*, RegeditKeyNode* node, const char* title, char* name, char* data, int32_t* size,
                 int32_t type, int32_t flags, int32_t* accepted) {
  // A new value starts with no name and no data.
  const bool empty = name[0] == '\0' && (*size == 0 || data[0] == '\0');
  return Answered("editValue \"" + std::string(title) + "\" type " + std::to_string(type) + " size " +
                      std::to_string(*size) + " flags " + std::to_string(flags) + " in " + Path(node) +
                      (empty ? "" : " (not empty)"),
                  accepted);
}
Status ModifyValue(ControlHandle*, RegeditKeyNode* node, int32_t* accepted) {
  return Answered("modifyValue in " + Path(node), accepted);
}
Status NewKey(ControlHandle*, int32_t* accepted) { return Answered("newKey", accepted); }
Status DeleteKey(ControlHandle*, const char* subkey, int32_t length, int32_t* accepted) {
  // A null subkey means the current key, and length is then unused; "sub" with length 3 gives:
  // deleteKey "sub".
  return Answered(subkey ? "deleteKey \"" + std::string(subkey, length) + "\"" : "deleteKey current", accepted);
}
Status DeleteValue(ControlHandle*, RegeditKeyNode* node, int32_t* accepted) {
  return Answered("deleteValue in " + Path(node), accepted);
}
void CopyItem(ControlHandle*, int32_t kind, int32_t fromTree) {
  Answered("copyItem " + std::to_string(kind) + " " + std::to_string(fromTree), nullptr);
}
void PasteItem(ControlHandle*, int32_t fromTree) { Answered("pasteItem " + std::to_string(fromTree), nullptr); }
void RenameItem(ControlHandle*, int32_t kind, int32_t fromTree) {
  Answered("renameItem " + std::to_string(kind) + " " + std::to_string(fromTree), nullptr);
}
void RenameValueInPlace(ControlHandle*, int32_t row, const char* name, int32_t length) {
  Answered("renameValueInPlace " + std::to_string(row) + " \"" + std::string(name, length) + "\"", nullptr);
}
Status RegistryFile(ControlHandle*, RegeditKeyNode* node, zolzu2::RegeditFileCommand command) {
  // Indexed by the command's numeric value, so the order must match the enum: 1 gives "export".
  static const char* const kNames[] = {"import", "export", "uninstall", "compare"};
  return Answered(std::string("registryFile ") + kNames[static_cast<int>(command)] + " in " + Path(node), nullptr);
}
Status OptionsDialog(ControlHandle*) { return Answered("optionsDialog", nullptr); }
Status FindFirst(ControlHandle*) { return Answered("findFirst", nullptr); }
Status FindNext(ControlHandle*) { return Answered("findNext", nullptr); }

}  // namespace

CalleeLog::CalleeLog() {
  // Drops lines and answers left by an earlier CalleeLog, so one test cannot affect the next.
  R() = Recorded{};
  zolzu2::RegeditCallees& t = zolzu2::RegeditCalleeTable();
  overrides_.Set(t.editValue, &EditValue);
  overrides_.Set(t.modifyValue, &ModifyValue);
  overrides_.Set(t.newKey, &NewKey);
  overrides_.Set(t.deleteKey, &DeleteKey);
  overrides_.Set(t.deleteValue, &DeleteValue);
  overrides_.Set(t.copyItem, &CopyItem);
  overrides_.Set(t.pasteItem, &PasteItem);
  overrides_.Set(t.renameItem, &RenameItem);
  overrides_.Set(t.renameValueInPlace, &RenameValueInPlace);
  overrides_.Set(t.registryFile, &RegistryFile);
  overrides_.Set(t.optionsDialog, &OptionsDialog);
  overrides_.Set(t.findFirst, &FindFirst);
  overrides_.Set(t.findNext, &FindNext);
}

// Empties the stored lines but keeps the answers set by Answer.
std::vector<std::string> CalleeLog::Take() { return std::exchange(R().lines, {}); }

void CalleeLog::Answer(Status status, int32_t accepted) {
  R().status = status;
  R().accepted = accepted;
}

}  // namespace zoltest
