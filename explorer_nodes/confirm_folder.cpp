// The question asked before a host file or folder is renamed onto a path that names an
// existing folder.  When it cannot be asked the answer is "do not go on".
#include <cstring>

#include "explorer_nodes/host_folders.h"
#include "host/messages.h"
#include "module/host_calls.h"
#include "module/message_boxes.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleCapacity = 128;
constexpr int32_t kTextCapacity = 512;
constexpr int32_t kQuestionStyle = BoxIconQuestion | BoxOkCancel;
constexpr int32_t kPathMax = HostPathBufferSize - 1;

}  // namespace

Status AskExistingFolder(HostFrame* window, const char* path, int32_t length) {
  // A path that does not fit is refused before anything is assigned.
  if (!path || length <= 0 || length > kPathMax) return StatusPathTooLong;
  char fileref[FilerefNameLength];
  std::memset(fileref, ' ', sizeof fileref);
  if (Status s = HostAssignFileref(fileref, Session(), FilerefEngineDisk, path, length, 0); s != 0) return s;
  Status answer = 0;
  if (HostFilerefIsFolder(fileref, Session()) == 0) {
    char* title = static_cast<char*>(HostAllocate(kTitleCapacity));
    char* text = static_cast<char*>(HostAllocate(kTextCapacity));
    if (!title || !text) {
      answer = StatusFailed;
    } else {
      const int32_t t = MessageText(title, kTitleCapacity - 1, msg::QuestionTitle);
      title[t] = '\0';
      const int32_t n = MessageText(text, kTextCapacity - 1, msg::FolderExists, ins::Text(path, length));
      text[n] = '\0';
      answer = MessageBoxText(window, text, kQuestionStyle, title) == AnswerOk ? 0 : StatusCancelled;
    }
    if (title) HostFree(title);
    if (text) HostFree(text);
  }
  HostDeassignFileref(fileref, Session());
  return answer;
}

Status ConfirmExistingHostFolder(HostFrame* window, const char* path, int32_t length) {
  return AskExistingFolder(window, path, length);
}

}  // namespace zolzu2
