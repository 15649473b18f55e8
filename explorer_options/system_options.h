// The Options window: the host's system options as a tree of groups and subgroups in a
// node-list control its caller hands over, with a list of the shown node's children or
// options beside it, and what the user does to that list (edit, reset, find).
#pragma once
#include <cstdint>

#include "explorer_options/explorer_options.h"
#include "host/nodes.h"
#include "host/options.h"
#include "host/messages.h"
#include "host/windows.h"

namespace zolzu2 {

// The kinds of the tree's nodes.
enum OptionsNodeKind : uint32_t { OptionsRoot = 100, OptionsGroup = 101, OptionsSubgroup = 102 };

inline constexpr int32_t OptionsNameCapacity = 32;
inline constexpr int32_t OptionsValueBuffer = 0x3000;
// The host's busy state while a worker runs.
inline constexpr int32_t OptionsBusy = 4;

// The longest text of a column since the columns were last sized.
struct OptionsTracker {
  int32_t length;
  char text[OptionsTextCapacity];
};

struct OptionsNodeBatch;

}  // namespace zolzu2

// One open Options window; the root node owns it.
struct OptionsWindowRecord {
  ControlHandle* container;
  HostOwner* owner;  // the container's window's: pool of what the option services hand out
  FontRecord font;
  const DisplayRecord* display;
  CallbackHandle nodeEvents;  // one pair for every node, released with the root
  CallbackHandle listEvents;
  zolzu2::OptionsTracker longestName;
  zolzu2::OptionsTracker longestDescription;
  zolzu2::OptionsTracker longestValue;
  struct OptionEditRecord* currentEdit;
  int32_t titleLength;
  char title[zolzu2::OptionsTextCapacity];
};

// One node of the tree, handed back by the node-list control as the event's datum.
struct OptionsNodeRecord {
  OptionsWindowRecord* window;
  uint32_t ownsWindow;
  uint32_t kind;
  const char* name;  // texts of the parent's child list (the root's: the window's title)
  int32_t nameLength;
  int32_t descriptionLength;
  const char* description;
  const char* label;
  int32_t labelLength;
  uint32_t shownCount;
  int64_t key;
  OptionChildEntry* children;  // fetched on first need, given back with the node
  int32_t childCount;
  uint32_t optionCount;
  uint32_t expanded;
  uint32_t childrenFetched;
  NodeRecord* item;  // the tree's record of the node
  zolzu2::OptionsNodeBatch* batch;
};

// The edit under way, kept in the window's currentEdit while its prompt is open.
struct OptionEditRecord {
  OptionsWindowRecord* window;
  int16_t nameLength;
  char name[zolzu2::OptionsNameCapacity];
  int32_t valueLength;
  const char* value;
  int32_t kind;  // ClassEntry, ClassChoice or ClassNumber
  uint32_t trueFalse;
  int64_t minimum;
  int64_t maximum;  // INT64_MAX without one
};

namespace zolzu2 {

// ---- the tree and its lists ----

Status OptionsNodeEvent(ControlHandle* container, NodeEvent* event, ControlAttribute* data, int32_t flag);
Status OptionsExpandNode(ControlHandle* container, OptionsNodeRecord* node, NodeRecord* parent);
Status OptionsListChildren(ControlHandle* container, OptionsNodeRecord* node);
Status OptionsListOptions(ControlHandle* container, OptionsNodeRecord* node);
void OptionsColumnWidths(OptionsNodeRecord* node);
// The catalog's text, or the fallback when the catalog has none; answers its length.
int32_t OptionsCatalogText(char* out, int32_t capacity, msg::MessageId id, const char* fallback);
// Notes a text in a tracker when it is longer than what it holds.
void OptionsTrack(OptionsTracker& tracker, const char* text, int32_t length);

// What the list handler and the workers read of the container.
struct OptionsScene {
  explicit OptionsScene(ControlHandle* container);
  HostFrame* window = nullptr;
  ControlHandle* list = nullptr;
  ControlHandle* tree = nullptr;
  NodeRecord* current = nullptr;
};

// The tree's node below `parent` (null: the top) whose text is `text`, by tree message 38
// or 22 with the compare routine (null: the tree's own); null when none.
NodeRecord* OptionsFindNode(ControlHandle* tree, int32_t message, NodeRecord* parent, const char* text, int32_t length,
                            void* compare);
// Makes the node current (46), then opens it (24), or the other way round.
void OptionsSelectNode(ControlHandle* tree, NodeRecord* node);
void OptionsOpenNode(ControlHandle* tree, NodeRecord* node);

// ---- the list's actions ----

Status OptionsListEvent(ControlHandle* container, NodeEvent* event, ControlAttribute* data, int32_t flag);
Status OptionsEditValue(ControlHandle* container, OptionsNodeRecord* node);
Status OptionsResetValue(ControlHandle* container, OptionsNodeRecord* node);
Status OptionsNumberField(ControlHandle* field, ControlEvent* event, ControlAttribute* list, int32_t count);
Status OptionsErrorBox(OptionsWindowRecord* window, const char* name, int32_t nameLength, Status status);
Status OptionsFindOption(OptionsWindowRecord* window, ControlHandle* container);
// The second line of the refusal box for a status; 0 for none.
int32_t OptionsRefusalLine(Status status);
// A two-item pop-up menu on the tree or the list; answers the item chosen, 0 for none.
int32_t OptionsMenu(ControlHandle* target, int32_t message, msg::MessageId first, int16_t firstCode,
                    msg::MessageId second, int16_t secondCode, bool enabled);

}  // namespace zolzu2
