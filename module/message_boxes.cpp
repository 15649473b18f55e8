/*
 * Builds the lines of a message box in local storage and hands them to HostMessageBox. The
 * catalog, question and caller's-text boxes return the host's answer, while the two plain status
 * boxes drop it and return 0. The three status boxes share one path: prologue, split the status
 * text, then add their own lines behind the split ones. A MessageLine only points at its text, so
 * each buffer has to live until HostMessageBox returns.
 */
#include "module/message_boxes.h"

#include <algorithm>
#include <cstring>

#include "module/host_calls.h"
#include "module/modal_frame.h"
#include "module/pool_memory.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kStatusTextCapacity = 1024;
// A longer status text is split at its first blank from this column on.
constexpr int32_t kOneLineLength = 60;
constexpr int32_t kSplitFrom = 55;

constexpr int32_t kMaxCatalogLines = 25;
constexpr int32_t kCatalogTitleCapacity = 200;
constexpr int32_t kQuestionCapacity = 256;
constexpr int32_t kQuestionTitleCapacity = 128;

constexpr char kStatusTitle[] = "Message";

void Prologue() {
  if ((Display().flags & DisplayNoBoxPrologue) == 0) HostMessageBoxDisplayPrologue();
  HostMessageBoxPrologue();
}

// The lines point into this object's own text, so a copy of the struct would still refer to the
// first one's buffer; it is therefore filled in place by reference.
struct StatusText {
  char text[kStatusTextCapacity];
  MessageLine lines[2];
  uint32_t count;
};

// The text of a status word as one line, or as two when it is long and has a blank late
// enough to break at; the blank itself is shown on neither line.
void SplitStatusText(Status status, StatusText& out) {
  int32_t n = HostReturnCodeText(nullptr, out.text, status, kStatusTextCapacity, 0, 0);
  // The answer is held to 0..1023 so that the terminator stays inside the buffer. The length is
  // then measured afresh, which ends the text at an earlier zero byte if it has one.
  n = std::clamp(n, 0, kStatusTextCapacity - 1);
  out.text[n] = '\0';
  const auto length = static_cast<int32_t>(StrLenSafe(out.text));
  out.lines[0] = MessageLine{static_cast<uint32_t>(length), 0, out.text};
  out.count = 1;
  if (length <= kOneLineLength) return;
  const int32_t blank = FindByte(out.text + kSplitFrom, length - kSplitFrom, ' ');
  if (blank < 0) return;
  // For 80 bytes with the first late blank at column 58, FindByte answers 3 and at is 58: the
  // first line takes 58 bytes, the second the 21 from column 59.
  const int32_t at = kSplitFrom + blank;
  out.lines[0].length = static_cast<uint32_t>(at);
  out.lines[1] = MessageLine{static_cast<uint32_t>(length - at - 1), 0, out.text + at + 1};
  out.count = 2;
}

}  // namespace

int32_t MessageBoxCatalog(HostFrame* window, int32_t set, int32_t firstId, int32_t count, int32_t titleId,
                          int32_t style) {
  // The bound is the size of the lines array. A count of 0 passes and gives a box with a title and
  // no lines.
  if (count < 0 || count > kMaxCatalogLines) return -1;
  Prologue();

  const char* text = nullptr;
  int32_t length = 0;
  // The title is copied out before the loop, which reuses text and length for the lines.
  if (HostMessageTextPointer(set, titleId, &text, &length) != 0) return -1;
  char title[kCatalogTitleCapacity] = {};
  const int32_t titleLength = std::clamp(length, 0, kCatalogTitleCapacity);
  std::memcpy(title, text, static_cast<size_t>(titleLength));

  // Each line is a copy of its own, since the host's catalog texts are only lent.
  MemoryPool* pool = SessionPool();
  MessageLine lines[kMaxCatalogLines];
  int32_t made = 0;
  // Frees the first `made` blocks. As made is captured by reference, the same code serves a
  // failure halfway and the normal end.
  auto giveBack = [&] {
    for (int32_t i = 0; i < made; ++i) PoolFree(pool, const_cast<char*>(lines[i].text));
  };
  for (; made < count; ++made) {
    char* block = nullptr;
    if (HostMessageTextPointer(set, firstId + made, &text, &length) == 0)
      block = static_cast<char*>(AllocatorAlloc(pool, int64_t{length} + 1, PoolFlagsRecord));
    // Reached with a null block both when the text is not found and when memory runs out. Line
    // `made` has no block yet, so it is rightly left out of the freeing.
    if (!block) {
      giveBack();
      return -1;
    }
    std::memcpy(block, text, static_cast<size_t>(length));
    lines[made] = MessageLine{static_cast<uint32_t>(length), 0, block};
  }

  MessageLineList list{static_cast<uint32_t>(count), 0, lines};
  const int32_t answer = HostMessageBox(window, &list, title, titleLength, style);
  giveBack();
  return answer;
}

Status MessageBoxStatus(HostFrame* window, Status status) {
  Prologue();
  StatusText split;
  SplitStatusText(status, split);
  MessageLineList list{split.count, 0, split.lines};
  HostMessageBox(window, &list, kStatusTitle, sizeof kStatusTitle - 1,
                 status < 0 ? BoxIconStop : BoxIconExclamation);
  return 0;
}

Status MessageBoxStatusNote(HostFrame* window, Status status, const char* note, int32_t length) {
  Prologue();
  StatusText split;
  SplitStatusText(status, split);
  MessageLine lines[3] = {split.lines[0], split.lines[1]};
  // split.count is 1 or 2, so the note directly follows the status text; a negative length makes
  // it an empty line.
  lines[split.count] = MessageLine{static_cast<uint32_t>(std::max(length, 0)), 0, note};
  MessageLineList list{split.count + 1, 0, lines};
  HostMessageBox(window, &list, kStatusTitle, sizeof kStatusTitle - 1, status < 0 ? BoxIconStop : BoxIconExclamation);
  return 0;
}

int32_t MessageBoxStatusText(HostFrame* window, Status status, int32_t set, int32_t id, int32_t style) {
  Prologue();
  StatusText split;
  SplitStatusText(status, split);
  // Four slots cover the longest case: two status lines, the blank spacer and the question.
  MessageLine lines[4] = {split.lines[0], split.lines[1]};
  uint32_t count = split.count;
  lines[count++] = MessageLine{1, 0, " "};
  char question[kQuestionCapacity];
  lines[count++] = MessageLine{static_cast<uint32_t>(MessageText(question, kQuestionCapacity - 1, set, id)), 0, question};

  char title[kQuestionTitleCapacity];
  const int32_t titleLength = MessageText(title, kQuestionTitleCapacity - 1, msg::QuestionTitle);
  title[titleLength] = '\0';

  // Only a style of 0 gets the icon chosen by the status sign and the Yes/No buttons; any other
  // style must bring its own buttons.
  if (style == 0) style = (status < 0 ? BoxIconStop : BoxIconExclamation) | BoxYesNo;
  MessageLineList list{count, 0, lines};
  return HostMessageBox(window, &list, title, titleLength, style);
}

int32_t MessageBoxText(HostFrame* window, const char* text, int32_t style, const char* title) {
  MessageLine line{static_cast<uint32_t>(StrLenSafe(text)), 0, text};
  MessageLineList list{1, 0, &line};
  return HostMessageBox(window, &list, title, static_cast<int32_t>(StrLenSafe(title)), style);
}

}  // namespace zolzu2
