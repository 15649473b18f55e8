// Creating and changing values: the dialog of the value's type, its text checked and
// turned into the registry's bytes, and the write, again and again until one succeeds or
// the user cancels.  A change starts from the value's own text, which reads back to the
// bytes stored, so that OK without typing writes the same bytes; buffers and fields are
// sized from the value, and a value too large for a field is refused, never cut.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/fields.h"
#include "host/messages.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleCapacity = 34;
// A small buffer will do, since NameTaken asks whether the value exists and makes no use of its
// data.
constexpr int32_t kProbeSize = 20;
constexpr int32_t kNameCapacity = RegeditTextBuffer - 1;

// The data field's least capacity by type; binaries, strings and links grow with the
// caller's buffer.
int32_t Capacity(int32_t type, int32_t size) {
  // With a size of 256 a string gets 255 and a binary 256; with 10000 both get 9999. A number's
  // capacity does not depend on size, so RegeditEditValue checks that buffer beforehand.
  switch (type) {
    case RegistryBinary: return std::min(std::max(8192, size - 1), size);
    case RegistryDouble: return std::min(33, size);
    case RegistryString:
    case RegistryLink: return std::min(std::max(255, size - 1), size);
    default: return RegeditNumberText;
  }
}

int32_t BoundedLength(const char* text, int32_t capacity) {
  // Without a zero byte among the first capacity characters the length is capacity itself.
  return static_cast<int32_t>(std::find(text, text + capacity, '\0') - text);
}

// One attempt's value in the registry's form.
struct Converted {
  const void* bytes = nullptr;
  int32_t length = 0;
  int32_t word = 0;
  double real = 0;
};

// Invalid sends the user back to the dialog, while NoMemory ends the whole edit.
enum class Outcome { Ok, Invalid, NoMemory };

// `binary` holds dataLength / 2 + 1 bytes for a binary value; null when there was no room.
Outcome Convert(const RegeditView& view, int32_t type, char* data, int32_t dataLength, int32_t size,
                uint32_t number, unsigned char* binary, Converted& out) {
  switch (type) {
    case RegistrySigned: {
      const int32_t n = static_cast<int32_t>(TrimmedLength(data, dataLength));
      int32_t used = 0;
      // The character check lets an empty text or a lone minus through, so the conversion's own
      // status has to be tested as well.
      if (!RegeditCheckSignedText(data, n) || HostTextToInteger(data, n, 1, &used, &out.word) != 0)
        return Outcome::Invalid;
      out.bytes = &out.word;
      out.length = 4;
      return Outcome::Ok;
    }
    case RegistryUnsigned:
      // The dialog has read the number already. The cast keeps its bits: 4294967295 becomes -1,
      // which is the same four bytes.
      out.word = static_cast<int32_t>(number);
      out.bytes = &out.word;
      out.length = 4;
      return Outcome::Ok;
    case RegistryDouble: {
      const int32_t n = static_cast<int32_t>(TrimmedLength(data, dataLength));
      NumberReadRequest request{};
      // Width and length are both the trimmed count, so trailing blanks are not part of what is
      // read.
      request.width = static_cast<uint32_t>(n);
      request.text = data;
      request.textLength = static_cast<uint32_t>(n);
      request.result = &out.real;
      request.resultSize = sizeof(double);
      request.session = view.registryHandle;
      if (!RegeditCheckDoubleText(data, n) || HostReadNumberRequest(request) != 0) return Outcome::Invalid;
      out.bytes = &out.real;
      out.length = sizeof(double);
      return Outcome::Ok;
    }
    case RegistryBinary: {
      if (!binary) return Outcome::NoMemory;
      // A text without digits gives 0 bytes, which is stored as an empty value and is no error.
      const int32_t count = RegeditParseBinaryText(data, dataLength, binary);
      if (count < 0) return Outcome::Invalid;
      out.bytes = binary;
      out.length = count;
      return Outcome::Ok;
    }
    default:  // strings and links
      // The terminator is added when the buffer has room but is not counted in the length.
      // Trailing blanks are kept, unlike those of a number.
      if (dataLength < size) data[dataLength] = '\0';
      out.bytes = data;
      out.length = dataLength;
      return Outcome::Ok;
  }
}

// 0 when the new value's name is free; otherwise the user was told why not.
bool NameTaken(HostFrame* window, const RegeditView& view, uint32_t key, const char* name, int32_t nameLength) {
  char probe[kProbeSize];
  int32_t probeLength = kProbeSize;
  int32_t type = 0;
  const Status s =
      HostRegistryQueryValue(view.registryHandle, key, name, nameLength, &type, probe, &probeLength, RegistryReadFlags, 0);
  // A value too large for the probe exists as surely as one that fits. Other failures are taken to
  // mean that the name is free, and the write goes ahead.
  if (s != 0 && StatusCode(s) != StatusCode(StatusValueTooLarge)) return false;
  MessageBoxCatalog(window, msg::RegistryValueExists.set, msg::RegistryValueExists.number, 2,
                    msg::KeyMessageTitle.number, BoxIconStop);
  return true;
}

// Turned on after a successful write.
constexpr int32_t kEnabledAfterWrite[] = {RegeditItem2709, RegeditItem2712, RegeditItem1935, RegeditItem2723,
                                          RegeditItem1929};

}  // namespace

// Reads pairs of hexadecimal digits, with blanks and commas allowed between pairs but not inside
// one. The text 0A FF,10 gives the bytes 10, 255 and 16; A B and 123 both give -1. The output
// needs one byte for every two characters and may be partly filled when -1 comes back.
int32_t RegeditParseBinaryText(const char* text, int32_t length, unsigned char* out) {
  const auto n = static_cast<int32_t>(TrimmedLength(text, length));
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  int32_t count = 0;
  for (int32_t i = 0; i < n;) {
    if (text[i] == ' ' || text[i] == ',') {
      ++i;
      continue;
    }
    if (!hex(text[i]) || i + 1 >= n || !hex(text[i + 1])) return -1;
    out[count++] = static_cast<unsigned char>(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
    i += 2;
  }
  return count;
}

// The size of the data buffer comes in through dataSize and is not changed. A new value starts
// with an empty text whatever the buffer holds; a change starts from the name and text passed in.
// If the user cancels, the result is the status of the latest failed write, or 0 if there was
// none.
Status RegeditEditValue(HostFrame* window, RegeditKeyNode* node, const char* title, char* name, char* data,
                        int32_t* dataSize, int32_t type, int32_t flags, int32_t* accepted) {
  // The types are taken as a run of numbers from binary to link, so one outside that run gets the
  // message.
  if (type < RegistryBinary || type > RegistryLink) {
    MessageBoxText(window, "Other types Not implemented yet.", BoxIconExclamation, nullptr);
    return 0;
  }
  if (!node || !node->ownerView || !name || !data || !dataSize || !accepted) return StatusFailed;
  const int32_t size = *dataSize;
  // A number's text needs its characters and a terminator.
  if ((type == RegistrySigned || type == RegistryUnsigned) && size < RegeditNumberText + 1) return 0;
  if (size <= 0) return StatusFailed;
  const RegeditView& view = *node->ownerView;
  const bool modify = (flags & RegeditEditModify) != 0;
  const int32_t capacity = Capacity(type, size);

  // The name buffer has to hold RegeditTextBuffer bytes, so that the terminator fits even behind a
  // name of full length.
  int32_t nameLength = BoundedLength(name, kNameCapacity);
  name[nameLength] = '\0';
  int32_t dataLength = modify ? BoundedLength(data, capacity) : 0;
  // A change that fails comes back with the caller's text, in the base it is written in.
  HostBlock<char> saved;
  const int32_t savedLength = dataLength;
  // The base is kept along with the text, because FF shown again as a decimal number would be
  // refused.
  const int32_t savedBase = flags & RegeditEditHex;
  if (modify) {
    saved = HostBlock<char>(size);
    if (!saved) {
      MessageBoxStatus(window, StatusOutOfMemory);
      return StatusOutOfMemory;
    }
    std::memcpy(saved.get(), data, static_cast<size_t>(size));
  }
  // Prepares the text for another try: empty for a new value, the saved text in its saved base for
  // a change. The name is left alone.
  auto clearData = [&] {
    std::memset(data, 0, static_cast<size_t>(size));
    dataLength = 0;
    if (modify) {
      std::memcpy(data, saved.get(), static_cast<size_t>(size));
      dataLength = savedLength;
      flags = (flags & ~RegeditEditHex) | savedBase;
    }
  };
  const int32_t titleLength = title ? BoundedLength(title, kTitleCapacity) : 0;

  // The latest failed write, handed back when the user gives up, so that a cancel after a failure
  // is not taken for a plain one.
  Status last = 0;
  for (;;) {
    int32_t got = 0;
    uint32_t number = 0;
    const Status shown =
        type == RegistryUnsigned
            ? RegeditValueDialog(window, title, titleLength, name, &nameLength, data, &dataLength, &number, &flags, &got)
            : RegeditSubDialog(window, title, titleLength, name, &nameLength, data, &dataLength, capacity, flags, &got);
    // StatusFailed means that the dialog could not be run; a cancel has a status of its own and
    // returns last.
    if (shown == StatusFailed) return StatusFailed;
    if (shown != 0 || !got) return last;

    // A string's name becomes part of paths that other programs read: no key separator.
    if (type == RegistryString && std::memchr(name, '\\', static_cast<size_t>(nameLength))) {
      MessageBoxCatalog(window, msg::RegistryNameHasSeparator.set, msg::RegistryNameHasSeparator.number, 2,
                        msg::KeyMessageTitle.number, BoxIconStop);
      continue;
    }
    // Two digits make one byte, so half the text's length is enough, and the 1 keeps the size
    // above zero for an empty text. The block lasts for the round, as value.bytes points into it
    // until the write is done.
    PoolBlock<unsigned char> binary(type == RegistryBinary ? RegeditPoolOf(view) : nullptr, dataLength / 2 + 1,
                                    PoolFlagsRecord);
    Converted value;
    const Outcome outcome = Convert(view, type, data, dataLength, size, number, binary.get(), value);
    if (outcome == Outcome::NoMemory) {
      MessageBoxStatus(window, StatusOutOfMemory);
      return StatusOutOfMemory;
    }
    if (outcome == Outcome::Invalid) {
      MessageBoxCatalog(window, msg::RegistryValueDataInvalid.set, msg::RegistryValueDataInvalid.number, 1,
                        msg::RegistryTitle.number, BoxIconStop);
      clearData();
      // The name stays as typed, and this flag makes the dialog start in the data field next time.
      flags |= RegeditEditAgain;
      continue;
    }

    Status written = 0;
    bool rejected = false;
    {
      // Made anew for each try and gone before the dialog is shown again.
      RegeditNodeKey key(*node);
      if ((written = key.status()) != 0) {
        MessageBoxStatus(window, written);
        rejected = true;
      } else if ((flags & RegeditEditNew) && NameTaken(window, view, key.key(), name, nameLength)) {
        // NameTaken has told the user. The status stays 0 here, so last keeps an earlier failure
        // if there was one.
        rejected = true;
      } else {
        written = HostRegistrySetValue(view.registryHandle, key.key(), name, nameLength, type, value.bytes,
                                       value.length, 0);
        // Only a negative status is a failure; a positive one counts as written.
        if (written < 0) {
          MessageBoxStatus(window, written);
          rejected = true;
        }
      }
    }
    if (!rejected) {
      *accepted = 1;
      for (int32_t item : kEnabledAfterWrite) YUGRITM(window, item, 0);
      return written < 0 ? written : 0;
    }
    if (written != 0) last = written;
    *accepted = 0;
    // A change goes back to its saved text under the same name. A new value loses its name, which
    // may be the one already taken, but keeps its typed text, and with the flag off the dialog
    // starts in the name field.
    if (modify) {
      flags |= RegeditEditAgain;
      clearData();
    } else {
      name[0] = '\0';
      nameLength = 0;
      flags &= ~RegeditEditAgain;
    }
  }
}

// Hands out the row's own label without copying it. The unnamed value goes by a default name of
// one character, whatever label its row shows.
const char* RegeditRowValueName(const RegeditRow& row, int32_t* length) {
  if (row.unnamed) {
    *length = 1;
    return RegistryDefaultValue;
  }
  *length = row.labelLength;
  return row.label;
}

// Reads the selected row's value, turns it into text and has RegeditEditValue show and write it.
// The result is 1 when no value's row is selected, which is not a failure status.
Status RegeditModifyValue(ControlHandle* control, RegeditKeyNode* node, int32_t* accepted) {
  int32_t ignored = 0;
  // Callers may leave this out, but RegeditEditValue requires it.
  if (!accepted) accepted = &ignored;
  if (!node || !node->ownerView) return StatusFailed;
  const RegeditScene scene(control);
  HostFrame* window = scene.window();
  const RegeditView& view = *node->ownerView;
  RegeditNodeKey key(*node);
  if (key.status() != 0) {
    MessageBoxStatus(window, key.status());
    return StatusFailed;
  }
  // A subkey's row names no value, whatever value shares its name.
  const RegeditRow row = RegeditSelectedRow(scene.list());
  if (!row.value()) {
    MessageBoxCatalog(window, msg::RegistryNoValueSelected.set, msg::RegistryNoValueSelected.number, 1,
                      msg::KeyMessageTitle.number, BoxIconStop);
    return 1;
  }
  char name[RegeditTextBuffer] = {};
  int32_t nameLength = 0;
  const char* rowName = RegeditRowValueName(row, &nameLength);
  // One byte less than the zero-filled buffer, so a terminator remains behind the longest name.
  nameLength = std::min(nameLength, kNameCapacity);
  std::memcpy(name, rowName, static_cast<size_t>(nameLength));

  // The value may be gone: then there is nothing to change.
  int32_t type = 0, length = 0;
  // Asks for the type and length alone; the data is read once there is a block of that length.
  Status s = HostRegistryQueryValue(view.registryHandle, key.key(), name, nameLength, &type, nullptr, &length,
                                    RegistryReadFlags, 0);
  if (s != 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  msg::MessageId title{};
  // Links share the title of strings. A type without a title ends here, before memory is taken or
  // data read.
  switch (type) {
    case RegistryUnsigned: title = msg::RegistryUnsignedTitle; break;
    case RegistrySigned: title = msg::RegistrySignedTitle; break;
    case RegistryDouble: title = msg::RegistryDoubleTitle; break;
    case RegistryBinary: title = msg::RegistryBinaryTitle; break;
    case RegistryString:
    case RegistryLink: title = msg::RegistryStringTitle; break;
    default: MessageBoxText(window, "Command not yet implemented.", BoxIconExclamation, nullptr); return 0;
  }
  MemoryPool* pool = RegeditPoolOf(view);
  // An empty value still gets one byte, so that a null block can only mean a lack of memory.
  PoolBlock<unsigned char> bytes(pool, std::max(length, 1), PoolFlagsRecord);
  if (!bytes) {
    MessageBoxStatus(window, StatusOutOfMemory);
    return StatusOutOfMemory;
  }
  // The length goes in as the room found by the first query and comes back as the bytes read.
  s = HostRegistryQueryValue(view.registryHandle, key.key(), name, nameLength, &type, bytes.get(), &length,
                             RegistryReadFlags, 0);
  if (s != 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  std::string text;
  if (type == RegistryString || type == RegistryLink) {
    // A field's text ends at a zero byte: such a value would be saved cut.
    if (std::memchr(bytes.get(), '\0', static_cast<size_t>(length))) {
      MessageBoxCatalog(window, msg::RegistryValueDataInvalid.set, msg::RegistryValueDataInvalid.number, 1,
                        msg::RegistryTitle.number, BoxIconStop);
      return StatusFailed;
    }
    text.assign(reinterpret_cast<const char*>(bytes.get()), static_cast<size_t>(length));
  } else {
    RegeditValueText(view, type, bytes.get(), length, text);
  }
  if (text.size() > static_cast<size_t>(EntryFieldTextMax)) {
    MessageBoxStatus(window, StatusValueTooLarge);
    return StatusValueTooLarge;
  }
  // The text and its terminator, in no less room than a new value of the type gets.
  const int32_t least = type == RegistryBinary                              ? 8192
                        : type == RegistryString || type == RegistryLink    ? 256
                        : type == RegistryDouble                            ? 35
                                                                            : RegeditNumberText + 2;
  // A string of 10 characters gets the least size, 256. One of 1000 gets 1001, from which Capacity
  // makes a field of 1000, enough for the whole text.
  int32_t size = std::max(least, static_cast<int32_t>(text.size()) + 1);
  PoolBlock<char> data(pool, size, PoolFlagsRecord);
  if (!data) {
    MessageBoxStatus(window, StatusOutOfMemory);
    return StatusOutOfMemory;
  }
  // The size is at least one more than the text, so one of these zeros always ends it.
  std::memset(data.get(), 0, static_cast<size_t>(size));
  std::memcpy(data.get(), text.data(), text.size());
  char titleText[kTitleCapacity + 1] = {};
  MessageText(titleText, kTitleCapacity, title);
  // The flag has to agree with the base RegeditValueText wrote the number in from the same view. A
  // decimal 10 marked as hexadecimal would be stored as 16.
  const int32_t flags = RegeditEditModify | (type == RegistryUnsigned && view.viewHex ? RegeditEditHex : 0);
  s = RegeditEditValue(window, node, titleText, name, data.get(), &size, type, flags, accepted);
  // A cancel after a failed write comes here too, since RegeditEditValue then returns that write's
  // status.
  if (s < 0)
    MessageBoxCatalog(window, msg::RegistryValueNotChanged.set, msg::RegistryValueNotChanged.number, 1,
                      msg::KeyMessageTitle.number, BoxIconStop);
  return s;
}

}  // namespace zolzu2
