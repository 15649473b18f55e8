// The property entries of libraries, file references and catalog entries: each decides
// between the styles first.  With style V9 it queues its DMPROPSHEET command; the classic
// dialogs are not built yet and answer StatusNotSupported.
#include "module/prop_sheet_style.h"
#include "module/routines.h"
#include "properties/prop_sheet_commands.h"

namespace zolzu2 {

namespace {

bool QueuedStyle() {
  char style[StyleLength];
  GetPropSheetStyle(style);
  return QueuedSheetStyle(style, false);
}

// Names that begin so are shown by the Fileref Property Sheet of this module.
bool SheetOfItsOwn(const char* fileref8) { return fileref8[0] == '#' || fileref8[0] == '$'; }

}  // namespace

Status PropSheetLibrary(HostFrame* window, const char* libref) {
  if (!libref) return StatusFailed;
  if (!QueuedStyle()) return StatusNotSupported;
  char command[PropSheetCommandMax + 1];
  return QueueSheetCommand(window, command, LibrarySheetCommand(libref, command, sizeof command));
}

Status PropSheetFileref(HostFrame* window, const char* fileref) {
  if (!fileref) return StatusFailed;
  if (!QueuedStyle() || SheetOfItsOwn(fileref)) return StatusNotSupported;
  char command[PropSheetCommandMax + 1];
  return QueueSheetCommand(window, command, FilerefSheetCommand(fileref, command, sizeof command));
}

Status PropSheetCatalogEntry(HostFrame* window, const char* libref, const void* catalog, const void* entry,
                             const char* type) {
  if (!libref || !catalog || !entry || !type) return StatusFailed;
  if (!QueuedStyle()) return StatusNotSupported;
  char command[PropSheetCommandMax + 1];
  return QueueSheetCommand(window, command,
                           EntrySheetCommand(libref, *static_cast<const CountedName*>(catalog),
                                             *static_cast<const CountedName*>(entry), type, command, sizeof command));
}

}  // namespace zolzu2
