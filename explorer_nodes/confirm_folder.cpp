// The question asked before a host file or folder is renamed onto a path that names an
// existing folder.  When it cannot be asked the answer is "do not go on": going on would
// rename onto the folder without the user's consent.
#include <cstring>

#include "explorer_nodes/host_folders.h"
#include "host/messages.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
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
  AssignedFileref fileref;
  if (Status s = fileref.Assign(FilerefEngineDisk, path, length); s != 0) return s;
  if (HostFilerefIsFolder(fileref.name(), Session()) != 0) return 0;
  HostBlock<char> title(kTitleCapacity), text(kTextCapacity);
  if (!title || !text) return StatusFailed;
  const int32_t t = MessageText(title.get(), kTitleCapacity - 1, msg::QuestionTitle);
  title[t] = '\0';
  const int32_t n = MessageText(text.get(), kTextCapacity - 1, msg::FolderExists, ins::Text(path, length));
  text[n] = '\0';
  return MessageBoxText(window, text.get(), kQuestionStyle, title.get()) == AnswerOk ? 0 : StatusCancelled;
}

Status ConfirmExistingHostFolder(HostFrame* window, const char* path, int32_t length) {
  return AskExistingFolder(window, path, length);
}

}  // namespace zolzu2
