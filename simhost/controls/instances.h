// Objects of other host modules, made by module name (HostCreateInstance): the ZOLZCOPB
// push button, the ZOLZTABR tab control, the ZOLZCSIZ page container and the property
// pages that the tabbed property sheets hold.  Each is a control of its frame (so that
// steps name it and `show` draws it) with methods of its own.  The pages show real facts
// of their object and two take edits from the script, which they apply only when told to
// (8225): ZOLZTGEN a table's label, ZOLZTCOL a column's label, through the store.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simhost/core/sim.h"

namespace sim {

struct SimControl;
struct SimWindow;

// The classes the objects have among the frame's controls (the button is a button).
inline constexpr int32_t ObjectClassBase = 0x7a00;
// The module name of an object class ("ZOLZTABR"), or null.
const char* ObjectModuleName(int32_t cls);
// The class of a module name, or -1.
int32_t ObjectClassOf(const std::string& module);

struct ObjectState {
  std::string module;
  SimControl* control = nullptr;  // null once the control's record went
  bool released = false;
  std::vector<std::string> created;           // the creation list, entry by entry
  std::map<int16_t, std::string> attributes;  // the latest value set of each code
  std::vector<int32_t> messages;              // the Methods messages it took, in order
  // The tab control: its tabs' objects in tab order, their titles, the tab shown.
  std::vector<SimControl*> tabs;
  std::vector<std::string> titles;
  int32_t selected = 1;
  SimControl* page = nullptr;  // a container's page
  // A page's data.
  void* table = nullptr;  // 8242
  std::string memberText, path, fileref, mode;
  std::vector<std::string> facts;  // what it shows
  std::string pendingLabel;        // ZOLZTGEN
  bool labelEdited = false;
  std::vector<std::pair<std::string, std::string>> pendingColumns;  // ZOLZTCOL: name, label
  int32_t applied = 0;  // 8225 taken
};

class Objects : public Area {
 public:
  explicit Objects(Sim& sim);
  Status Create(ControlHandle** out, SimWindow& window, const std::string& module, ControlAttribute* list,
                int32_t count, CallbackHandle callback);
  // The object a control is, or null.
  ObjectState* Of(const SimControl& control);
  // Every object made, in order.
  const std::vector<std::unique_ptr<ObjectState>>& All() const { return objects_; }
  // What the user does to an object: a tab shown, an edit typed into a page.
  bool Select(SimControl& control, int32_t tab);
  bool Type(SimControl& control, const std::vector<std::string>& texts);
  // Lines that `show` draws under the object.
  std::vector<std::string> Draw(const SimControl& control) const;

  Status SetAttributes(ObjectState& o, ControlAttribute* list, int32_t count);
  Status GetAttributes(ObjectState& o, ControlAttribute* list, int32_t count);
  Status Methods(ObjectState& o, int32_t message, ControlAttribute* list, int32_t count);
  void Destroy(ObjectState& o);

  void Account(std::vector<std::string>& problems) const override;

 private:
  ObjectState& Make(SimWindow& window, const std::string& module, CallbackHandle callback);
  // A control's record is going: what names it lets go, and its object goes too once
  // given back (one never given back stays, to be reported).
  void Forgotten(SimControl& control);
  Status AddTab(ObjectState& tabs, ControlAttribute* list, int32_t count);
  void ReadFacts(ObjectState& page);
  Status Apply(ObjectState& page);
  int32_t Refuses(ObjectState& page);

  Sim& sim_;
  std::vector<std::unique_ptr<ObjectState>> objects_;
  std::map<const SimControl*, ObjectState*> byControl_;
};

void BindObjectServices(Sim& sim);

}  // namespace sim
