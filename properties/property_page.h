// The property pages (control classes 8200 to 8203): composite controls whose one child,
// the host's property tree, shows everything.  Every page record starts with PageHead;
// the frame keeps the geometry and the two 16-bit values, answers the attributes of its
// class and passes three methods on to the child.
#pragma once
#include <cstdint>
#include <string>

#include "host/properties.h"
#include "module/composite_control.h"

namespace zolzu2 {

// The names a page's creator gives it, by class.
enum PageNameCodes : uint32_t {
  PageTakesLibref = 1,       // 8241
  PageTakesName = 2,         // 8242: a member or catalog name
  PageTakesEntry = 4,        // 8243
  PageTakesType = 8,         // 8244
  PageAcceptsInner = 16,     // 8249 set: taken and ignored
  PageTakesBrowseOnly = 32,  // 8251
};

struct PageNames {
  char libref[LibrefLength];
  int16_t nameLength;
  char name[NameLength];
  int16_t entryLength;
  char entry[NameLength];
  char type[TypeLength];
  uint32_t browseOnly;
};

struct PageHead {
  CompositeCore core;  // its `creating` is set while the creation list is applied
  ControlGeometry at;
  int32_t value0;   // attribute 0, sign-extended from 16 bits
  int32_t value61;  // attribute 61, the same
  uint32_t codes;   // PageNameCodes of the class
  PageNames names;
  ControlHandle* inner;    // the property tree
  CallbackHandle events;  // the tree's callback, given back when the tree goes
};

// What makes one page class: its record, its names, its node set-up, its own Destroy
// steps, and the list-pane option of its property tree (attribute 105).
struct PageClass {
  int64_t recordSize;
  uint32_t codes;
  int32_t treeViewMode;
  // Before the child is made, with the creation list applied: a failure ends the creation
  // with nothing made.  May be null.
  Status (*check)(PageHead& page, HostWindow* parent);
  // After the child is made: take what the creation list gave and add the nodes.  A
  // failure ends the creation with nothing left.
  Status (*build)(PageHead& page, HostWindow* parent, const ControlAttribute* list, int32_t count);
  const CompositeMethodSet* methods;
  // Gives back what `check` took when the creation fails after it.  May be null.
  void (*release)(PageHead& page);
};

// The frame's methods, shared by every page class.
Status PageSetAttributes(void* instance, ControlAttribute* list, int32_t count);
Status PageGetAttributes(void* instance, ControlAttribute* list, int32_t count);
Status PageSetState(void* instance, int32_t flag);
Status PageSetGreyed(void* instance, int32_t value);
Status PageGetState(void* instance);
Status PageMethods(ControlHandle* control, int32_t message, ControlAttribute* list, int32_t count);
Status PageCleanupResources(ControlHandle* control, ControlAttribute* list, int32_t count);
Status PageSetFocus(ControlHandle* control);
// Whether the page names ZOLUSER.PROFILE, the catalog the host keeps open, in any case.
bool IsProfileCatalog(const PageNames& n);

// Tells that none of the changes to the member libref.name was saved, with the host's
// reason: what a member's page or sheet shows when its OK could not write them.
void ShowMemberChangesNotSaved(HostFrame* window, Status why, const char* libref8, const char* name,
                               int32_t nameLength);

// The common end of a page's Destroy: the child goes, the handle back to the host, the
// record and handle to the pool, and the tree's callback back to the host.  The nodes'
// callbacks stay with their owner.
Status PageDestroyCommon(PageHead& page);

// A page's Destroy that has nothing of its own to give back.
Status PageDestroy(ControlHandle* control);

// The methods of a page class: the frame's, and its Destroy.
constexpr CompositeMethodSet PageMethodSet(method::Destroy* destroy) {
  return CompositeMethodSet{
      .setAttributes = &PageSetAttributes,
      .getAttributes = &PageGetAttributes,
      .setState = &PageSetState,
      .setGreyed = &PageSetGreyed,
      .getState = &PageGetState,
      .destroy = destroy,
      .methods = &PageMethods,
      .getSize = &ControlGetGeometry,
      .setSize = &ControlSetGeometry,
      .cleanupResources = &PageCleanupResources,
      .setFocus = &PageSetFocus,
      // Past the item slots a page answers nothing: not supported.
      .lastIsSpare = true,
  };
}

// Date-times by the host's date-time format, DateTextWidth characters left-justified;
// blanks where the host has no such format (the window is told once), or for 0, a date
// the item does not have.
inline constexpr int32_t DateTextWidth = 19;
class DateTexts {
 public:
  explicit DateTexts(HostFrame* window);
  std::string Of(double value) const;

 private:
  HostFrame* window_;
  bool known_ = false;
  int32_t id_ = 0;
};

// The create routine's common steps, with the page's own between them.
Status CreatePage(const PageClass& cls, ControlHandle** out, HostWindow* parent, uint32_t word,
                  ControlAttribute* list, int32_t count);

}  // namespace zolzu2
