// The host-folder menu items that ask for a name before they act: assign a library or a
// fileref, add a favourite folder, make a new folder.
#include <algorithm>
#include <cstring>
#include <string>

#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folder_menus.h"
#include "host/favorites.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kText = 260;
constexpr int32_t kValueCapacity = 256;
// One less than kValueCapacity, so the longest entry still leaves a byte free in the 256-byte
// buffer.
constexpr int32_t kFolderNameMax = 255;
constexpr char kNoEngine[] = "        ";
constexpr char kDiskEngine[] = "DISK    ";

namespace text {
constexpr int32_t FavoriteTitle = 94, LibraryTitle = 199, LibraryPrompt = 200, FilerefTitle = 201, FilerefPrompt = 202,
                  LibrefInUse = 204, FavoriteMenu = 215, NewFolder = 344, FolderExists = 359, FavoritePrompt = 583,
                  BadFolderName = 653, FavoriteExists = 658, TooLong = 757, FileExists = 762, FilerefInUse = 767;
}  // namespace text

// A catalog text of set 614, NUL-terminated; its length.
template <class... I>
int32_t Text0(char* buffer, int32_t number, I... inserts) {
  // The buffer must hold kText bytes: the message may fill 259 of them, and the last is kept for
  // the NUL.
  const int32_t n = MessageText(buffer, kText - 1, msg::ExplorerSet, number, inserts...);
  buffer[n] = '\0';
  return n;
}

// A field's name for an insert: without trailing blanks, NUL-terminated.
std::string Shown8(const char* field) {
  // Fields are blank-padded and carry no NUL, so the length has to come from trimming: "SALES   "
  // gives "SALES".
  return std::string(field, static_cast<size_t>(TrimmedLength(field, LibrefLength)));
}


}  // namespace

// Converts the name in place and copies it to field, so text and field end up alike. Both must
// have room for LibrefLength characters, and text must be blank-padded that far, because the copy
// takes the full width whatever the length.
void LibrefField(char* text, int32_t* length, char* field) {
  // A name that starts with a digit is passed on one character longer, taking in a padding blank:
  // "1abc" goes in with length 4 and is converted with 5. A name already at LibrefLength stays at
  // that length.
  if (*length > 0 && (Context()->charClassTable[static_cast<uint8_t>(text[0])] & CharClassDigit)) {
    *length = std::min(*length + 1, LibrefLength);
  }
  HostMakeValidName(2, text, *length, text, LibrefLength);
  std::memcpy(field, text, LibrefLength);
}

// Builds the name first offered in the assign dialogs and returns its length without trailing
// blanks. The proposal needs LibrefLength + 1 bytes. The order matters: the text is cut and
// padded, upcased, made valid, and measured again before the case of its tail is changed, since
// the conversion may alter the length.
int32_t ProposeName8(const char* name, int32_t length, char* proposal) {
  int32_t n = std::clamp(length, 0, LibrefLength);
  SetBlankPadded({proposal, LibrefLength + 1}, {name, static_cast<size_t>(n)});
  UpcaseInPlace(proposal, n);
  HostMakeValidName(2, proposal, n, proposal, LibrefLength);
  n = static_cast<int32_t>(TrimmedLength(proposal, LibrefLength));
  HostLowerCaseTail(proposal, n);
  return n;
}

// Asks until the libref is free or the user gives up, then assigns it to the path. A failed
// assignment is reported and ends the dialog; it does not ask again.
void FolderMenuAssignLibrary(HostFrame* window, const char* name, int32_t length, const char* path,
                             int32_t pathLength) {
  char proposal[kText];
  int32_t n = ProposeName8(name, length, proposal);
  char title[kText], prompt[kText];
  const int32_t titleLength = Text0(title, text::LibraryTitle), promptLength = Text0(prompt, text::LibraryPrompt);
  for (;;) {
    if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, proposal, &n, LibrefLength) != 0) return;
    n = std::clamp(n, 0, LibrefLength);
    // Pads in place over whatever the dialog left behind the entered characters, as LibrefField
    // reads the full width.
    SetBlankPadded({proposal, LibrefLength + 1}, {proposal, static_cast<size_t>(n)});
    char libref[LibrefLength];
    LibrefField(proposal, &n, libref);
    HostFolderEntry* held = nullptr;
    HostLibraryLockHolders(Session()->directory, 0, 0, libref, 1, &held);
    // A non-empty list means the libref is in use. The holder keeps the list for the length of
    // this if statement, also across the continue.
    if (FolderListing holders(held); holders.get()) {
      char message[kText];
      // The temporary string lives until the end of this full expression, so its pointer stays
      // good while the message is formatted.
      Text0(message, text::LibrefInUse, ins::CStr(Shown8(libref).c_str()));
      MessageBoxText(window, message, BoxIconStop, title);
      // LibrefField has rewritten the proposal, so its length is measured again; the next prompt
      // offers the converted name, not the one typed.
      n = static_cast<int32_t>(TrimmedLength(proposal, LibrefLength));
      continue;
    }
    if (Status s = HostLibraryAssign(Session(), libref, kNoEngine, path, pathLength, 0, 0); s != 0)
      MessageBoxStatus(window, s);
    return;
  }
}

// Writes a favourite for the folder and then announces it by an event. A name already taken leads
// to a question and, on OK, to a prompt for another one.
void FolderMenuAddFavorite(HostFrame* window, const char* name, int32_t length, const char* path, int32_t pathLength) {
  char value[kText];
  // The folder's name is only offered as the favourite's: cut to what a Name keeps, never
  // inside a character.
  const std::string given(name ? name : "", static_cast<size_t>(WholeCharacterLength(name, length, FavoriteNameMax)));
  // The insert points into given, which therefore has to outlive the formatting call. Passing the
  // name through "%s" keeps a percent sign in a folder name from being read as a directive.
  const Insert insert = ins::Text(given.data(), static_cast<int64_t>(given.size()));
  int32_t n = HostFormatText(value, kText - 1, "%s", &insert, 1);
  n = std::clamp(n, 0, kText - 1);
  char title[kText], prompt[kText];
  const int32_t titleLength = Text0(title, text::FavoriteMenu), promptLength = Text0(prompt, text::FavoritePrompt);
  if (FavoriteFolderScan(value, n) != 0) {
    const int32_t answer = MessageBoxCatalog(window, msg::ExplorerSet, text::FavoriteExists, 1, text::FavoriteTitle,
                                             BoxIconExclamation | BoxOkCancel);
    // Only OK asks for another name; anything else writes nothing.
    if (answer != AnswerOk) return;
    for (;;) {
      // Cleared on each round, so a refused name is not offered again.
      char entered[kValueCapacity] = {};
      int32_t enteredLength = 0;
      // At most the name a favourite keeps, as NEWFAVOR and the rename ask for it: its node
      // is found again by that name.
      if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, entered, &enteredLength, FavoriteNameMax) !=
          0)
        return;
      enteredLength = std::clamp(enteredLength, 0, FavoriteNameMax);
      // A non-zero scan result means the name is taken. An empty or taken name just brings the
      // prompt back; cancelling is the way out.
      if (enteredLength == 0 || FavoriteFolderScan(entered, enteredLength) != 0) continue;
      // No NUL is added here: from now on n alone tells where the name ends.
      std::memcpy(value, entered, static_cast<size_t>(enteredLength));
      n = enteredLength;
      break;
    }
  }
  char keyName[FavoriteKeyNameCapacity];
  int32_t keyLength = 0;
  if (Status s = WriteNewFavorite(value, n, path, pathLength, keyName, &keyLength); s != 0) {
    MessageBoxStatus(window, s);
    return;
  }
  const InterestRecord header{{FavoriteEventMask, FavoriteSubkindFolder, FavoriteFlagAdded}};
  // Posted after the write has succeeded, with the key name that the write returned. Without a
  // window the event goes to the session instead of the window's owner.
  HostEventPost(window ? static_cast<void*>(window->owner) : static_cast<void*>(Session()), &header, keyName, keyLength);
}

// Makes a folder inside the one fileref8 points to, in this order: get an allowed name, join it to
// the path, check that nothing is there, create it. tooLongFrom only chooses the message when
// joining fails.
void FolderMenuNewFolder(HostFrame* window, const char* fileref8, const char* engine8, int32_t tooLongFrom) {
  char title[kText];
  const int32_t titleLength = Text0(title, text::NewFolder);
  char value[kValueCapacity] = {};
  int32_t n = 0;
  for (;;) {
    // The title doubles as the prompt. value and n live outside the loop, so after a refusal the
    // box opens with the previous entry.
    if (PromptBoxDialog(window, title, titleLength, title, titleLength, value, &n, kFolderNameMax) != 0 || n <= 0)
      return;
    n = std::clamp(n, 0, kFolderNameMax);
    n = JustifiedLength(value, n, 'l');
    // The name becomes one component inside the node's folder, or nothing is made.
    if (!FileNameComponentAllowed(value, n)) {
      if (MessageBoxCatalog(window, msg::ExplorerSet, text::BadFolderName, 1, text::FavoriteTitle,
                            BoxIconStop | BoxOkCancel) == AnswerCancel)
        return;
      continue;
    }
    break;
  }
  FileInfoRecord info{};
  if (HostFileInfo(0, fileref8, Session(), FileInfoPath, 0, &info) != 0 || !info.path) return;
  // Copied so that the host calls below work on text this function owns; a negative length counts
  // as empty.
  const std::string folder(info.path, static_cast<size_t>(std::max(info.pathLength, 0)));
  const auto folderLength = static_cast<int32_t>(folder.size());
  char joined[PathTextSize];
  int32_t joinedLength = sizeof joined;
  if (Status s = HostJoinPath(joined, &joinedLength, value, n, nullptr, folder.data(), folderLength); s != 0) {
    // The separator is not counted: with tooLongFrom 255, a folder path of 250 and a name of 10
    // give 260 and the too-long message, while 240 and 10 show the host's own status.
    if (folderLength + n >= tooLongFrom) {
      MessageBoxCatalog(window, msg::ExplorerSet, text::TooLong, 1, text::FavoriteTitle, BoxIconStop);
    } else {
      MessageBoxStatus(window, s);
    }
    return;
  }
  {
    // The fileref only tests the path.
    AssignedFileref probe;
    if (Status s = probe.Assign(kDiskEngine, joined, joinedLength); s != 0) {
      MessageBoxStatus(window, s);
      return;
    }
    // For both calls 0 means yes. The probe ends with this block, before the folder is created.
    const char* field = probe.name();
    // A file of that name is refused too, with its own message: no folder can be made there.
    if (HostFilerefIsFolder(field, Session()) == 0 || HostFilerefExists(field, Session()) == 0) {
      // Starts zeroed, so unless the folder attribute is reported the message speaks of a file.
      FileInfoRecord what{};
      HostFileInfo(0, field, Session(), FileInfoAttributes, 0, &what);
      const int32_t message = (what.attributes & FileAttributeFolder) ? text::FolderExists : text::FileExists;
      MessageBoxCatalog(window, msg::ExplorerSet, message, 1, text::FavoriteTitle, BoxIconStop);
      return;
    }
  }
  char made[PathTextSize];
  int32_t madeLength = sizeof made;
  // Folder and name are handed over separately; the joined path served the checks above.
  if (Status s = HostCreateFolder(made, &madeLength, folder.data(), folderLength, value, n, engine8, Session()); s != 0)
    MessageBoxStatus(window, s);
}

// Works like FolderMenuAssignLibrary, except that a fileref in use may be replaced after a
// question.
void FolderMenuAssignFileref(HostFrame* window, const char* name, int32_t length, const char* path,
                             int32_t pathLength) {
  char proposal[kText];
  int32_t n = ProposeName8(name, length, proposal);
  char title[kText], prompt[kText];
  const int32_t titleLength = Text0(title, text::FilerefTitle), promptLength = Text0(prompt, text::FilerefPrompt);
  for (;;) {
    if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, proposal, &n, FilerefNameLength) != 0) return;
    n = std::clamp(n, 0, FilerefNameLength);
    SetBlankPadded({proposal, FilerefNameLength + 1}, {proposal, static_cast<size_t>(n)});
    // The conversion runs on a copy, so the proposal keeps what the user typed for another round.
    char entered[FilerefNameLength + 1];
    std::memcpy(entered, proposal, sizeof entered);
    char field[FilerefNameLength];
    HostMakeValidName(2, entered, n, entered, FilerefNameLength);
    std::memcpy(field, entered, FilerefNameLength);
    // Here 0 means the fileref is already assigned, so the user decides: Yes drops the old
    // assignment before the new one is made under the same name.
    if (HostFindFileref(field, Session()) == 0) {
      char message[kText];
      Text0(message, text::FilerefInUse, ins::CStr(Shown8(field).c_str()));
      const int32_t answer = MessageBoxText(window, message, BoxIconStop | BoxYesNoCancel, title);
      if (answer == AnswerNo) continue;  // asked again with the name as entered
      if (answer != AnswerYes) return;   // only Yes replaces the assigned fileref
      HostDeassignFileref(field, Session());
    }
    if (Status s = HostAssignFileref(field, Session(), kNoEngine, path, pathLength, 0); s != 0)
      MessageBoxStatus(window, s);
    return;
  }
}

}  // namespace zolzu2
