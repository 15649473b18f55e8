// A name typed into the selector dialog, interpreted by the dialog's kind: the list moves
// to the library or catalog the name qualifies it with, the named row is selected, and a
// problem is reported once.  Finding a row costs one look in the list's index of names
// (a case-exact search walks only the rows of that name).
#include <algorithm>
#include <cstring>

#include "module/blank_padded.h"
#include "module/catalogs.h"
#include "module/dialog_builder.h"
#include "module/host_resources.h"
#include "module/host_calls.h"
#include "module/routines.h"
#include "module/text.h"
#include "selectors/selector_record.h"
#include "host/selector_numbers.h"

namespace zolzu2 {

namespace {

// A qualified text must be shorter than 84 characters to be parsed: 83 goes through, 84 is refused
// in Run. The same size serves the buffers that names are unquoted into.
constexpr int32_t kLongestText = 84, kLongestLibref = 8, kLongestName = 32;
constexpr int32_t kFoundByList = 1000;  // the record that tells a list event it came from here

// Problem codes.
enum Code : int32_t {
  // Problems are negative so that one result can carry either a problem or the positive count of
  // levels the name has.
  NoPlace = -1,
  LibraryTooLong = -5,
  EntryTooLong = -6,
  MemberTooLong = -7,
  FileTooLong = -8,
  NoSuchFile = -9,
  NoSuchLibrary = -10,
  NoSuchMember = -11,
  NoSuchEntry = -12,
  NotAtLibrary = -13,
  NotAtCatalog = -14,
  PeriodInMember = -15,
  CatalogMissing = -17,
};

// Serves one call: Run parses the text into parts and levels, moves the list, looks for the row
// and, on a miss, turns code into a message or an accepted name. The text is measured by length
// throughout, so it needs no terminator.
struct Resolver {
  SelectorDialogRecord& d;
  SelectorControlRecord& r;
  const char* text;
  int32_t length;
  ControlHandle* inner = nullptr;
  ControlHandle* tree = nullptr;
  BrowsePlaceInfo place{};
  bool hasPlace = false;
  // The name searched for sits in parts[2] whatever the number of levels. The library in parts[0]
  // is padded with blanks to 8, and parts[1] is filled only for a three-level entry name.
  SplitPart parts[3]{};  // library, catalog, name as the levels fill them
  // Zero means there is nothing to look for, and Run then skips Look. Move also sets it back to
  // zero when the library or catalog is not in the tree.
  int32_t levels = 0;
  // May be set while levels is above zero, as CatalogMissing is. The look still takes place, and a
  // row that is found wins over the code.
  int32_t code = 0;
  bool catalogNamed = false;  // the name gave a catalog, found or not

  HostFrame* Window() const { return r.parent != nullptr ? r.parent->frame : nullptr; }
  bool Save() const { return SaveMode(r); }

  // ---- the tree of places ----
  void* FindPlace(void* parent, const char* name, int32_t n) {
    // With no parent the search is made at the top of the tree, otherwise inside the parent, which
    // Move opens first.
    return SelectorFindPlace(tree, parent == nullptr ? BrowseFindPlace : BrowseFindInside, parent, name, n,
                             d.filterCallback);
  }
  void Open(void* place) {
    ControlAttribute a = AttrPtr(attr::ByPosition, place);
    ControlMethods(tree, BrowseOpenPlace, &a, 1);
  }
  void MakeCurrent(void* place) {
    ControlAttribute a = AttrPtr(attr::BrowsePlace, place);
    ControlMethods(tree, BrowseMakeCurrent, &a, 1);
  }
  void* Root() {
    char name[SelectorLabelMax];
    int32_t n = MessageText(name, sizeof name, msg::RootLibraries);
    // Without a message text the root is looked up under a fixed name. The 9 bytes copied leave
    // out the terminator, because n carries the length.
    if (n == 0) {
      std::memcpy(name, "Libraries", 9);
      n = 9;
    }
    return FindPlace(nullptr, name, n);
  }

  // ---- the rows ----
  int32_t FindRow(const char* name, int32_t n, int32_t from) { return SelectorFindRow(inner, name, n, from); }
  // Whether the row's name is the name exactly, as blank-padded names compare.
  bool RowIsExactly(int32_t row, const char* name, int32_t n) {
    std::string cell;
    return SelectorRowCell(inner, row, 0, &cell) &&
           CompareBlankPadded(cell.data(), static_cast<int32_t>(cell.size()), name, n) == 0;
  }
  // The row of the name; where names keep their case, only a row of exactly that name.
  int32_t Search(const char* name, int32_t n, bool exact) {
    // Rows count from 1 and 0 means none. If FindRow gives rows 2, 5 and 9 and only 9 matches
    // exactly, the searches start at 1, 3 and 6 and the answer is 9. The test against first ends
    // the loop should a search come round to where it began.
    const int32_t first = FindRow(name, n, 1);
    if (!exact || first == 0 || RowIsExactly(first, name, n)) return first;
    for (int32_t row = FindRow(name, n, first + 1); row != 0 && row != first; row = FindRow(name, n, row + 1))
      if (RowIsExactly(row, name, n)) return row;
    return 0;
  }
  void Select(int32_t row) {
    ControlAttribute a[] = {AttrArray(attr::Selection, AttrIntArray, 1, &row), AttrInt(attr::TopRow, row)};
    ControlSetAttributes(inner, a, 2);
  }

  // ---- the parts of the name ----
  void Put(int32_t level, const char* part, int32_t n) {
    SplitPart& p = parts[level];
    // A part too long for its buffer is cut to one less than the buffer size, and a negative
    // length counts as zero.
    p.length = std::clamp(n, 0, static_cast<int32_t>(sizeof p.text) - 1);
    std::memcpy(p.text, part, static_cast<size_t>(p.length));
  }
  // Writes a libref in its fixed width: WORK becomes WORK and four blanks, with length 8. Whoever
  // needs the bare name must trim it, as Move does before searching the tree.
  void PutPadded(int32_t level, const char* part, int32_t n) {
    SplitPart& p = parts[level];
    std::memset(p.text, ' ', kLongestLibref);
    std::memcpy(p.text, part, static_cast<size_t>(std::min(n, kLongestLibref)));
    p.length = kLongestLibref;
  }

  // Takes the n parts of a member name and leaves either a code with levels at 0, or the parts
  // with levels at 1 or 2. A single part needs a library to be the current place.
  void ParseMember(const SplitPart& a, const SplitPart& b, int32_t n) {
    if (n == 1) {
      if (!hasPlace || place.kind != BrowsePlaceLibrary) {
        code = NotAtLibrary;
        return;
      }
      // The quotes of a name literal count in its length but not in the name, so a long text is
      // unquoted before it is judged: 35 characters that unquote to 32 pass. The literal is stored
      // as typed, and Look unquotes it again.
      if (a.length > kLongestName) {
        char plain[kLongestText];
        uint32_t plainLength = 0;
        if (UnquoteNameLiteral(a.text, a.length, plain, sizeof plain, &plainLength) == 0 ||
            static_cast<int32_t>(plainLength) > kLongestName) {
          code = MemberTooLong;
          return;
        }
      }
      Put(2, a.text, a.length);
      levels = 1;
      return;
    }
    if (a.length > kLongestLibref) {
      code = NoSuchMember;
      return;
    }
    SplitPart c{}, e{};
    // The rest after the library must not split again: for LIB.A.B it is A.B, which gives
    // PeriodInMember.
    if (SplitQualifiedName(b.text, b.length, &c, &e) > 1) {
      code = PeriodInMember;
      return;
    }
    PutPadded(0, a.text, a.length);
    Put(2, b.text, TrimmedLength(b.text, b.length));
    levels = 2;
  }

  // Only library.catalog.entry gives three levels. A single part needs a catalog to be the current
  // place, and any other number of parts ends as CatalogMissing, unless a length problem outranks
  // it.
  void ParseEntry(const SplitPart& a, const SplitPart& b, int32_t n) {
    if (n == 1) {
      if (!hasPlace || place.kind != BrowsePlaceCatalog) {
        code = NotAtCatalog;
        return;
      }
      Put(2, a.text, a.length);
      levels = 1;
      return;
    }
    if (a.length == 0 || a.length > kLongestLibref) {
      code = NoSuchLibrary;
      return;
    }
    PutPadded(0, a.text, a.length);
    SplitPart c{}, e{}, rest{}, more{};
    // For LIB.CAT.ENT, b is CAT.ENT, which splits into c and e. When e splits once more there are
    // too many parts, and b is then kept whole as the name.
    const int32_t m = SplitQualifiedName(b.text, b.length, &c, &e);
    const bool further = m == 2 && SplitQualifiedName(e.text, e.length, &rest, &more) > 1;
    const SplitPart& entry = m == 2 ? e : b;
    if (m == 2 && !further) {
      if (c.length > kLongestName) {
        code = NoSuchEntry;
      } else {
        Put(1, c.text, c.length);
        Put(2, e.text, e.length);
        levels = 3;
        catalogNamed = true;
      }
    } else {
      Put(2, b.text, b.length);
      levels = 2;
      // The code is set but levels stays at 2, so the list still moves to the library and the name
      // is still looked for there. The message comes only if no row is found.
      code = CatalogMissing;
    }
    // When saving, an entry name over 32 characters outranks the codes set above. Zero levels keep
    // the list where it is and skip the look. A three-level name is left out here, because Report
    // has its entry part checked by the host.
    if (Save() && levels != 3 && entry.length > kLongestName) {
      code = EntryTooLong;
      levels = 0;
    } else if (code == NoSuchEntry) {
      levels = 0;
    }
  }

  // Moves the list to the library (and catalog) of a qualified name.
  void Move() {
    // A name without a library is looked for in the list as it stands. Below this, each place is
    // opened before its children are searched, so the order of root, library and catalog matters.
    if (levels < 2) return;
    void* root = Root();
    if (root == nullptr) return;
    Open(root);
    const int32_t librefLength = TrimmedLength(parts[0].text, kLongestLibref);
    void* library = FindPlace(root, parts[0].text, librefLength);
    if (library == nullptr) {
      code = NoSuchLibrary;
      levels = 0;
      return;
    }
    Show(library);
    if (levels < 3) return;
    void* catalog = FindPlace(library, parts[1].text, parts[1].length);
    if (catalog == nullptr) {
      code = NoSuchMember;
      // The library is already showing by now. Only levels is cleared: parts and catalogNamed
      // stay, because AskCreateCatalog makes the catalog from them.
      levels = 0;
      return;
    }
    Show(catalog);
  }
  void Show(void* place) {
    Open(place);
    MakeCurrent(place);
  }

  // Whether names keep their case in the library searched: the one typed, else the one
  // shown.
  bool KeepsCase() const {
    // place was read before Move and is not read again, so it still describes the earlier library.
    // A qualified name must therefore be judged by its own libref.
    if (levels >= 2) return HostLibraryKeepsNameCase(parts[0].text) != 0;
    return hasPlace && place.libref[0] != '\0' && HostLibraryKeepsNameCase(place.libref) != 0;
  }

  bool Look() {
    const SplitPart& name = parts[2];
    // Librefs and filerefs are tried first padded to 8 characters and then trimmed, so the row is
    // found whichever way the index holds the name.
    if (d.kind == DialogLibrary || d.kind == DialogFile) {
      char padded[kLongestLibref];
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, name.text, static_cast<size_t>(std::min(name.length, kLongestLibref)));
      int32_t row = Search(padded, kLongestLibref, false);
      if (row == 0) row = Search(name.text, TrimmedLength(name.text, name.length), false);
      return Found(row);
    }
    char plain[kLongestText];
    uint32_t plainLength = 0;
    const char* wanted = name.text;
    int32_t wantedLength = name.length;
    // A text that does not unquote is searched as typed. Three-level names are not unquoted at
    // all.
    if (levels < 3 && UnquoteNameLiteral(name.text, name.length, plain, sizeof plain, &plainLength) != 0) {
      wanted = plain;
      wantedLength = static_cast<int32_t>(plainLength);
    }
    return Found(Search(wanted, wantedLength, KeepsCase()));
  }

  // Besides answering, a hit selects the row, updates the buttons and sets accepted. With
  // noOwnButtons it also calls the list's handler directly with a press event, marked by
  // kFoundByList so the handler can tell it from a real one.
  bool Found(int32_t row) {
    if (row == 0) return false;
    Select(row);
    if (r.ownButtons != 0) SelectorGrey(d.ok, false);
    SelectorGrey(d.advanced, false);
    if (r.noOwnButtons != 0) {
      ControlEvent event{EventPressed, 0, &d, 0};
      ControlAttribute told = AttrInt(kFoundByList, 1);
      SelectorListEvent(d.mainList, &event, &told, 1);
    }
    d.accepted = 1;
    return true;
  }

  // ---- reports ----
  // Two lines under the problem title, the first with the insert (the typed text when
  // none is given); answers the button pressed.
  int32_t Box(msg::MessageId firstId, msg::MessageId secondId, Insert insert = {}, int32_t style = BoxIconStop) {
    if (insert.kind == 0) insert = ins::Text(text, length);
    char first[SelectorLabelMax], second[SelectorLabelMax], title[SelectorLabelMax];
    // Filling this array also writes the texts: each MessageText call fills its buffer and returns
    // the length stored beside it. The buffers are locals and must outlive the message box call.
    MessageLine lines[] = {{static_cast<uint32_t>(MessageText(first, sizeof first, firstId, insert)), 0, first},
                           {static_cast<uint32_t>(MessageText(second, sizeof second, secondId)), 0, second}};
    MessageLineList list{2, 0, lines};
    const int32_t titleLength = MessageText(title, sizeof title, msg::SelectorProblemTitle);
    return HostMessageBox(Window(), &list, title, titleLength, style);
  }
  void OneLine(msg::MessageId id, const char* insert, int32_t insertLength) {
    // The extra byte holds the terminator even when MessageText fills all of SelectorLabelMax.
    char line[SelectorLabelMax + 1], title[SelectorLabelMax + 1];
    line[MessageText(line, SelectorLabelMax, id, ins::Text(insert, insertLength))] = '\0';
    title[MessageText(title, SelectorLabelMax, msg::SelectorProblemTitle)] = '\0';
    MessageBoxText(Window(), line, BoxIconStop, title);
  }

  // One line under the problem title.
  void Tell(msg::MessageId line) {
    MessageBoxCatalog(Window(), line.set, line.number, 1, msg::SelectorProblemTitle.number, BoxIconStop);
  }

  // The question whether to make the catalog that an entry name names.
  int32_t AskCreateCatalog() {
    // With catalogItems present no catalog is offered; the user is only told that the name does
    // not exist.
    if (r.catalogItems.count != 0) {
      Box(msg::SelectorNotExisting, msg::SelectorNotExistingHint);
      return code;
    }
    const SplitPart& catalog = parts[1];
    const bool named = catalogNamed && catalog.length > 0;
    const Insert insert = named ? ins::Text(catalog.text, catalog.length) : ins::Text(text, length);
    // The box is shown before named is tested, so a yes without a catalog name ends the same way
    // as a no.
    if (Box(msg::SelectorNotExisting, msg::SelectorCreateItQuestion, insert, BoxIconStop | BoxYesNo) != AnswerYes || !named) {
      SelectAllText(d.nameField);
      return code;
    }
    // The catalog is made and closed at once; only a handle the host gave is closed.
    const int32_t made = CreateCatalog(parts[0].text, catalog.text, catalog.length);
    if (made == CatalogExisted) {
      MessageBoxCatalog(Window(), msg::CatalogExists.set, msg::CatalogExists.number, 1, msg::ExplorerTitle.number, BoxIconStop);
      return 0;
    }
    // Levels was cleared by Move, so the result itself has to say 3. That makes
    // SelectorResolveName hand out all three parts; a failed creation replaces it with the
    // negative status.
    int32_t result = 3;
    if (made < 0) {
      MessageBoxStatus(Window(), made);
      result = made;
    }
    if (void* root = Root()) {
      if (void* library = FindPlace(root, parts[0].text, TrimmedLength(parts[0].text, kLongestLibref)))
        MakeCurrent(library);
    }
    SelectAllText(d.nameField);
    return result;
  }

  // Whether a member name the list does not show is taken all the same.
  bool MemberAccepted() {
    const char* libref = levels == 2 ? parts[0].text : place.libref;
    // With no levels there is no parsed name to check, so the library alone decides.
    if (levels == 0) return KeepsCase();
    // A library that keeps the case of names takes any name here. Elsewhere the name must unquote
    // to at least one character and pass the host's check for a data member.
    if (libref[0] != '\0' && HostLibraryKeepsNameCase(libref) != 0) return true;
    MemberNameRequest check{};
    std::memcpy(check.libref, libref[0] != '\0' ? libref : "        ", LibrefLength);
    std::memcpy(check.type, "DATA    ", TypeLength);
    uint32_t plainLength = 0;
    UnquoteNameLiteral(parts[2].text, parts[2].length, check.name.text, sizeof check.name.text, &plainLength);
    check.name.length = static_cast<int16_t>(plainLength);
    return plainLength > 0 && HostCheckMemberName(&check) == 0;
  }

  // Answers the negative code after a message, or levels when a missing name is acceptable, as a
  // new name is when saving. The cases that call ReportAs lead to cases that do not, so it goes
  // only one step deeper.
  int32_t Report() {
    const bool save = Save();
    switch (code) {
      case LibraryTooLong: Box(msg::SelectorBadLibraryName, msg::SelectorLibraryNameHint); return code;
      case EntryTooLong:
        // Unless the dialog saves, a name that is too long is simply one that cannot exist, and it
        // gets that message.
        if (!save) return ReportAs(NoSuchEntry);
        Box(msg::SelectorBadEntryName, msg::SelectorEntryNameLimit);
        return code;
      case MemberTooLong:
        if (!save) return ReportAs(NoSuchMember);
        Box(msg::SelectorBadMemberName, msg::SelectorMemberNameLimit);
        return code;
      case FileTooLong:
        if (!save) return ReportAs(NoSuchFile);
        Box(msg::SelectorBadFileName, msg::SelectorFileNameHint);
        return code;
      case NoSuchFile:
        // Saving, a file the list does not show is the new file's name.
        if (save) return levels > 0 ? levels : code;
        Box(msg::SelectorNoSuchFile, msg::SelectorNoSuchFileHint);
        return code;
      case NoSuchLibrary:
        // So is a library a library dialog saves; the libref of a qualified name is not.
        if (save && d.kind == DialogLibrary) return levels > 0 ? levels : code;
        Box(msg::SelectorNotLibrary, msg::SelectorNotLibraryHint);
        return code;
      case NoSuchMember:
        if (save) {
          // In an entry dialog this code comes from Move and means the catalog is missing, not the
          // entry.
          if (d.kind == DialogEntry) return AskCreateCatalog();
          if (MemberAccepted()) return levels;
          OneLine(msg::SelectorBadMemberName, text, length);
          return code;
        }
        // acceptNew lets an unknown member through without a message. An entry dialog outside open
        // mode asks about making the catalog whether or not it is set.
        if (r.acceptNew != 0) {
          if (d.kind == DialogEntry && r.mode != SelectorModeOpen) return AskCreateCatalog();
          return levels;
        }
        if (d.kind == DialogEntry && r.mode != SelectorModeOpen) return AskCreateCatalog();
        Box(msg::SelectorNotExisting, msg::SelectorNotExistingHint);
        return code;
      case NoSuchEntry:
        if (save) {
          const SplitPart& entry = parts[2];
          // A single part is checked as the whole typed text, a three-level name by its entry part
          // alone. With any other number of levels the name is refused.
          const bool whole = levels == 1;
          if ((whole && HostCheckName(NameKindEntry, text, length) == 0) ||
              (levels == 3 && HostCheckName(NameKindEntry, entry.text, entry.length) == 0))
            return levels;
          OneLine(msg::SelectorBadEntryName, text, length);
          return code;
        }
        if (r.acceptNewEntry != 0) return levels;
        Box(msg::SelectorNoSuchEntry, msg::SelectorNoSuchEntryHint);
        return code;
      case PeriodInMember: Tell(msg::SelectorPeriodInMember); return code;
      case CatalogMissing: Tell(msg::SelectorNameTheCatalog); return code;
      // NotAtLibrary and NotAtCatalog end here: the caller gets the code, but no message is shown.
      default: return code;
    }
  }
  int32_t ReportAs(int32_t other) {
    code = other;
    return Report();
  }

  // Returns the levels of a name found or accepted, a negative problem, or 0 for a miss kept
  // quiet. Passing 1 as report is what turns a plain miss into a message; problems met while
  // parsing or moving are reported either way.
  int32_t Run(int32_t report) {
    d.accepted = 0;
    const int32_t firstDot = [this] {
      for (int32_t i = 0; i < length; ++i)
        if (text[i] == '.') return i;
      return -1;
    }();
    inner = SelectorChildOf(d.mainList, attr::BrowseInnerList);
    if (d.kind == DialogLibrary || d.kind == DialogFile) {
      if (length > kLongestLibref) {
        code = d.kind == DialogLibrary ? (Save() ? LibraryTooLong : NoSuchLibrary) : (Save() ? FileTooLong : NoSuchFile);
      } else if (length > 0) {
        Put(2, text, length);
        levels = 1;
      }
    } else {
      tree = SelectorChildOf(d.mainList, attr::BrowsePlaces);
      hasPlace = SelectorCurrentPlace(d, &place);
      if (!hasPlace) return NoPlace;
      SplitPart a{}, b{};
      const int32_t n = SplitQualifiedName(text, length, &a, &b);
      // Only a name without its library needs a library shown: a qualified name moves
      // the list itself.
      if (n == 1 && place.libref[0] == '\0' && r.dialogBuilt != 0) {
        MessageBoxCatalog(Window(), msg::SelectorChooseLibrary.set, msg::SelectorChooseLibrary.number, 1,
                          msg::SelectorChooseLibraryTitle.number, BoxIconStop);
        return NoPlace;
      }
      if (Root() == nullptr) return NoPlace;
      if (length >= kLongestText) {
        code = d.kind == DialogMember ? MemberTooLong : EntryTooLong;
      } else {
        // Trailing blanks are dropped first so that they do not count against the length limits.
        a.length = TrimmedLength(a.text, a.length);
        if (d.kind == DialogMember) ParseMember(a, b, n);
        else ParseEntry(a, b, n);
      }
      Move();
    }
    if (levels > 0 && length > 0 && Look()) return levels;

    // Not found, or nothing to look for.
    if (firstDot >= 0 && firstDot == length - 1) {
      // The text's first period is also its last character, as in WORK. where the period is at 4
      // and the length is 5. It is accepted without a message, though no row was selected.
      d.accepted = 1;
    } else if (r.dialogBuilt == 0 && !Save() &&
               (r.defaultLibrary.text[0] > ' ' || r.catalogName.length > 0 || r.initialEntries.count != 0)) {
      d.accepted = 1;
    }
    // Clearing the list keeps a row chosen earlier from standing in for the name that was not
    // found.
    if (r.count == 1 && inner != nullptr) ControlMethods(inner, ListClearSelection, nullptr, 0);
    if (d.accepted != 0) return code;
    if (code == 0) {
      if (report != 1) return 0;
      code = d.kind == DialogLibrary  ? NoSuchLibrary
             : d.kind == DialogFile   ? NoSuchFile
             : d.kind == DialogMember ? NoSuchMember
                                      : NoSuchEntry;
    }
    return Report();
  }
};

}  // namespace

// A null text counts as empty, and a null output buffer is skipped. Without a dialog or its
// control the answer is NoPlace and the buffers are left untouched.
int32_t SelectorResolveName(SelectorDialogRecord* dialog, const char* text, int32_t length, int32_t report,
                            SplitPart* first, SplitPart* second, SplitPart* third) {
  if (dialog == nullptr || dialog->control == nullptr) return NoPlace;
  Resolver resolve{*dialog, *dialog->control, text != nullptr ? text : "", text != nullptr ? std::max(length, 0) : 0};
  const int32_t result = resolve.Run(report);
  // The parts go to the buffers of the levels: one level fills the first, two the first
  // and second, three all three.
  SplitPart* out[] = {first, second, third};
  // A result that is not positive can still come with parts: an unknown single name leaves levels
  // at 1, so the caller gets the name along with the problem.
  const int32_t levels = result > 0 ? result : resolve.levels;
  for (int32_t level = 0; level < levels && level < 3; ++level) {
    // Closes the gap left by an unused catalog: LIB.MEM gives the padded LIB from parts[0] to
    // first and MEM from parts[2] to second.
    const SplitPart& from = levels == 1 ? resolve.parts[2] : levels == 2 && level == 1 ? resolve.parts[2]
                                                                                       : resolve.parts[level];
    if (out[level] != nullptr) *out[level] = from;
  }
  return result;
}

}  // namespace zolzu2
