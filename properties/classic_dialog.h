// The classic property dialog: a small modal frame centred on the calling window that
// holds one property page and one or two buttons, laid out by one rule and run by one
// loop.  What differs between the library, fileref, catalog-entry and member dialogs is a
// row of data (ClassicDialogKind); an entry gives its row, its title insert, its icon and
// its page's names.
#pragma once
#include <cstdint>
#include <span>

#include "host/messages.h"
#include "host/records.h"
#include "host/windows.h"
#include "module/dialog_builder.h"

namespace zolzu2 {

// A button of a classic dialog: its label and what pressing it submits.
struct ClassicButton {
  msg::MessageId label;
  EventFunction* pressed;
};

// How the buttons stand in compact mode: a cell's height above the bottom, or always
// kButtonPadding pixels.
enum class ClassicButtonRow { ByMode, Fixed };

// One row of the table of differences among the classic dialogs.
struct ClassicDialogKind {
  bool ownerCreatesFrame;  // the frame's creator: the owner, else the session
  uint32_t windowStyle;    // given when the client window is made
  std::span<const ClassicButton> buttons;  // one, or OK then Cancel
  bool labelBeforeLayout;  // the button list gives its label (43) before 118
  int32_t pageClass;
  int16_t firstControl;  // the inner control's attribute for the first focus entry
  bool fullLoop;         // the inner control takes file changes and other commands
  bool busyAroundBuild;  // busy kind 8 on after the build and off before the show; else kind 4 off
  ClassicButtonRow buttonRow;
};

extern const ClassicDialogKind kLibraryDialog;
extern const ClassicDialogKind kFilerefDialog;

struct ClassicDialogSpec {
  const ClassicDialogKind* kind = nullptr;
  HostFrame* parent = nullptr;  // centred on and blocked; null: at (0, 0), nothing blocked
  Insert titleInsert{};         // the one insert of the title
  uint32_t icon = 0;
  std::span<const ControlAttribute> pageNames{};  // after the page's geometry
  std::span<const ClassicButton> buttons{};       // none: the kind's
};

// Builds, shows and runs the dialog until a closing command or the host's close request.
// 0 however it ended (the page reads the command in its Destroy); StatusFailed when it
// cannot be built or shown, with everything made taken down again.
Status ClassicPropertyDialog(const ClassicDialogSpec& spec);

}  // namespace zolzu2
