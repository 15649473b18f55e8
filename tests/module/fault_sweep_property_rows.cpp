// Fault sweep rows of the property pages and sheets: a member page's tabs and the edits
// they write on OK, and the tabbed sheets.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/attributes.h"
#include "host/properties.h"
#include "properties/member_page.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/module/fault_sweep.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace sweep {
namespace {

namespace prop = zolzu2::prop;

constexpr char kClassTable[] = R"({"table": {"label": "Students",
  "columns": [{"name": "Id", "type": "num"}, {"name": "Name", "type": "char", "length": 8, "label": "Given"},
              {"name": "Age", "type": "num", "format": "AUTO12."}, {"name": "Height", "type": "num"}],
  "indexes": [{"name": "Name", "columns": ["Name"]}, {"name": "Trio", "columns": ["Name", "Age", "Height"], "flags": 4}],
  "namedValues": [{"name": "owner", "value": "school"}],
  "constraints": [{"name": "pk", "kind": 8, "columns": ["Id"], "flags": 4096},
                  {"name": "adult", "kind": 2, "condition": "Age > 17", "message": "Too young"},
                  {"name": "fk", "kind": 16, "columns": ["Id"], "references": "SCHOOL.MARKS", "actions": [1, 4]}]}})";
constexpr char kMarksTable[] = R"({"table": {"columns": [{"name": "Id"}],
  "constraints": [{"name": "of_class", "kind": 16, "columns": ["Id"], "references": "school.class"}]}})";
constexpr char kCube[] = R"({"mddb": {"label": "Sales cube",
  "source": {"libref": "school", "name": "Class", "type": "data"},
  "dimensions": [{"name": "Region", "number": 1, "kind": 2, "format": "$12."}],
  "measures": [{"name": "Sales", "format": "AMOUNT12.2", "statistics": 10}],
  "aggregations": [{"name": "FULL", "number": 3, "flags": 3, "dimensions": ["Region"]}]}})";

// The library SCHOOL over a folder of its own: the table CLASS with columns, indexes,
// named values and constraints, MARKS that refers to it, the MDDB CUBE and the catalog
// NOTES; the siblings installed.
struct School {
  zoltest::TempFolder dir;
  explicit School(Drive& d) {
    sim::InstallSiblings(d.host);
    dir.File("class.zoldat", "rows");
    dir.File("class.zoldat.json", kClassTable);
    dir.File("marks.zoldat", "rows");
    dir.File("marks.zoldat.json", kMarksTable);
    dir.File("cube.zolmddb", "cube");
    dir.File("cube.zolmddb.json", kCube);
    sim::Libraries& libs = d.host.area<sim::Libraries>();
    libs.Attach("SCHOOL", dir.Path());
    libs.CreateCatalog(*libs.Find("SCHOOL"), "NOTES", nullptr);
  }
};

// A member page in a frame of its own, armed from its creation to its destruction;
// `body` acts on the page's property tree.  `browse` opens it for input only.
void MemberPage(Drive& d, const std::string& libref, const std::string& name, const std::string& type, bool browse,
                const std::function<void(ControlHandle*, sim::SimControl&, HostFrame*)>& body) {
  zoltest::TestFrame frame("Member Properties");
  std::vector<ControlAttribute> list = {AttrInt(zolzu2::attr::X, 0), AttrInt(zolzu2::attr::Y, 0),
                                        AttrInt(zolzu2::attr::Width, 400), AttrInt(zolzu2::attr::Height, 200)};
  for (auto [code, text] : {std::pair{prop::Libref, &libref}, std::pair{prop::MemberName, &name},
                            std::pair{prop::Type, &type}}) {
    list.push_back(AttrStr(code, text->data(), static_cast<int64_t>(text->size())));
    list.back().valueType = AttrTextAlt;
  }
  static char kBrowse[] = "Browse";
  if (browse) list.push_back(ControlAttribute{prop::BrowseOnly, 0, AttrTerminated, 0, 0, 0, kBrowse});
  ControlHandle* page = nullptr;
  d.Arm();
  if (HostCreateControl(&page, frame.window(), nullptr, ClassMemberProperties, list.data(),
                        static_cast<int32_t>(list.size()), nullptr) == 0 &&
      page) {
    auto& p = *static_cast<zolzu2::MemberPage*>(page->instance);
    if (sim::SimControl* tree = d.host.area<sim::Controls>().Find(p.head.inner)) body(page, *tree, frame.get());
    ControlDestroy(page);
  }
  d.Disarm();
}

// The tab of that title made current and filled.
sim::PropertyNode* Tab(Drive& d, sim::SimControl& tree, const std::string& title) {
  sim::Controls& controls = d.host.area<sim::Controls>();
  sim::PropertyNode* tab = controls.PropertyNodeByPath(tree, {title});
  if (!tab || !controls.PropertySelect(tree, tab)) return nullptr;
  controls.PropertyNodeEvent(tree, tab, prop::NodeFill);
  return tab;
}

// The current tab's row given a key, or its menu's item picked, the steps answering what
// that opens; nothing when a failure left the row out.
bool HasRow(const sim::SimControl& tree, int32_t row) {
  const sim::PropertyNode* tab = tree.props->current;
  return tab && tab->pane && static_cast<int32_t>(tab->pane->rows.size()) >= row;
}
void RowKey(Drive& d, sim::SimControl& tree, int32_t row, char key, const std::string& steps) {
  if (!HasRow(tree, row)) return;
  d.steps(steps);
  d.host.area<sim::Controls>().PropertyRowAction(tree, row, prop::RowKey, static_cast<uint32_t>(key));
}
void RowMenu(Drive& d, sim::SimControl& tree, int32_t row, int32_t item, const std::string& steps) {
  if (!HasRow(tree, row)) return;
  d.steps("pick " + std::to_string(item) + "\n" + steps);
  d.host.area<sim::Controls>().PropertyRowAction(tree, row, prop::RowPopup, 0);
}

// The page written back as the dialog's end does, then destroyed with the frame's page.
void EndPage(ControlHandle* page, HostFrame* frame, int32_t command) {
  zolzu2::MemberWriteBack(*static_cast<zolzu2::MemberPage*>(page->instance), frame, command);
}

// A member of SCHOOL through routine 30 with the V9 style: the tabbed sheet.
Status TabbedSheet(Drive& d, const char* name, const char* type, const std::string& steps) {
  zoltest::SetRegistryText("CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES", "Style", "V9");
  CountedName member{};
  member.length = static_cast<int16_t>(std::strlen(name));
  std::memcpy(member.text, name, std::strlen(name));
  char libref[] = "SCHOOL  ";
  std::string type8 = type;
  type8.resize(8, ' ');
  d.steps(steps);
  d.Arm();
  const Status s = zoltest::CallRoutine<routine::PropSheetDataMember>(nullptr, libref, &member, type8.data(), nullptr);
  d.Disarm();
  return s;
}

const Row kPropertyRows[] = {
    // The Columns tab: a format and an informat edited, a column renamed and labelled, a
    // column found; all written on OK.
    {"MemberPropertiesCreate/Columns",
     [](Drive& d) {
       School school(d);
       MemberPage(d, "SCHOOL", "CLASS", "DATA", false, [&d](ControlHandle* page, sim::SimControl& tree, HostFrame* frame) {
         if (!Tab(d, tree, "Columns")) return;
         RowMenu(d, tree, 3, 2, "type \"group6.1\"\npress \"OK\"");
         RowMenu(d, tree, 3, 3, "type \"n8.2\"\npress \"OK\"");
         RowKey(d, tree, 3, 'R', "type \"Years\" in entry#1\ntype \"In years\" in entry#2\npress \"OK\"");
         RowMenu(d, tree, 1, 4, "type \"Height\"\npress \"OK\"");
         EndPage(page, frame, CommandEnd);
       });
     },
     true},
    // The Indexes tab: two indexes defined, then the dialog cancelled, which removes them.
    {"MemberPropertiesCreate/Indexes",
     [](Drive& d) {
       School school(d);
       MemberPage(d, "SCHOOL", "CLASS", "DATA", false, [&d](ControlHandle* page, sim::SimControl& tree, HostFrame* frame) {
         if (!Tab(d, tree, "Indexes")) return;
         RowMenu(d, tree, 1, 2, "type \"Age\" in entry#1\npress \"OK\"");
         RowMenu(d, tree, 1, 2, "type \"Pair\" in entry#1\ntype \"Age\" \"Height\" in multiline#1\npress \"OK\"");
         EndPage(page, frame, CommandCancel);
       });
     },
     true},
    // The named values and constraints of a table, a catalog's named values, and the
    // profile catalog, which the host lends.
    {"MemberPropertiesCreate/Contents",
     [](Drive& d) {
       School school(d);
       MemberPage(d, "SCHOOL", "CLASS", "DATA", false, [&d](ControlHandle*, sim::SimControl& tree, HostFrame*) {
         Tab(d, tree, "Contents");
         Tab(d, tree, "Integrity constraints");
       });
       for (const char* library : {"SCHOOL", "ZOLUSER"})
         MemberPage(d, library, std::strcmp(library, "SCHOOL") == 0 ? "NOTES" : "PROFILE", "CATALOG", false,
                    [&d](ControlHandle*, sim::SimControl& tree, HostFrame*) { Tab(d, tree, "Contents"); });
     },
     true},
    // An MDDB's tabs, and a table opened for input only.
    {"MemberPropertiesCreate/Mddb",
     [](Drive& d) {
       School school(d);
       MemberPage(d, "SCHOOL", "CUBE", "MDDB", false, [&d](ControlHandle*, sim::SimControl& tree, HostFrame*) {
         for (sim::PropertyNode* n : std::vector<sim::PropertyNode*>(tree.props->top))
           d.host.area<sim::Controls>().PropertySelect(tree, n);
       });
       MemberPage(d, "SCHOOL", "CLASS", "DATA", true, [&d](ControlHandle*, sim::SimControl& tree, HostFrame*) {
         Tab(d, tree, "Columns");
       });
     },
     true},
    // The tabbed sheet of a table: labels edited, help asked for, OK.
    {"PropSheetDataMember/Tabbed",
     [](Drive& d) {
       School school(d);
       TabbedSheet(d, "class", "DATA",
                   "press \"Help\"\ntype \"Pupils\" in ZOLZTGEN#1\ntype \"Age\" \"Years\" in ZOLZTCOL#1\npress \"OK\"");
     },
     true},
    // The tabbed sheet of an MDDB, and of a kind of member that has none.
    {"PropSheetDataMember/TabbedMddb",
     [](Drive& d) {
       School school(d);
       TabbedSheet(d, "cube", "MDDB", "command \";CANCEL;\"");
       TabbedSheet(d, "class", "AUDIT", "answer ok");
     },
     true},
};

}  // namespace

std::span<const Row> PropertyRows() { return kPropertyRows; }

}  // namespace sweep
