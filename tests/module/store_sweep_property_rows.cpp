// Store sweep rows of the property sheets: the classic member sheet (routine 16) of each
// table kind and each of its saving edits, the tabbed member sheet of style V9 (routine
// 30), and the catalog entry's sheet (routine 17).
#include <cstring>
#include <string>

#include "module/routines.h"
#include "simhost/library/libraries.h"
#include "tests/module/store_sweep.h"
#include "tests/support/catalog_files.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"

namespace storesweep {
namespace {

// Each row's edit must move the store away from this seed, since the sweep asserts that the clean
// run's before and after differ: the label Students becomes Pupils, Age gives up AUTO12. for
// group6.1. Only Name is indexed, which leaves Sex and Age free for a new index and makes renaming
// Name an edit of an indexed column.
constexpr char kClass[] = R"({"table": {"label": "Students",
  "columns": [{"name": "Name", "type": "char", "length": 8, "label": "Given"},
              {"name": "Sex", "type": "char", "length": 1},
              {"name": "Age", "type": "num", "length": 8, "format": "AUTO12."}],
  "indexes": [{"name": "Name", "columns": ["Name"], "flags": 2}]}})";
// The catalog reader compares an entry's lines along with its description, so a description edit
// that lost the source text would show as a store between.
constexpr char kNotes[] = R"({"entries": [{"name": "TODO", "type": "SOURCE", "description": "Things to do",
  "lines": ["first;", "second;"]}]})";

// The library SCHOOL over the scene's folder: the member CLASS of the file's kind
// (.zoldat DATA, .zoltab TABLE, .zolview VIEW) and the catalog NOTES; its files and the
// registry are what the change may touch.
void School(Scene& scene, const char* extension = "zoldat") {
  const zoltest::TempFolder& folder = scene.folder();
  // The extension has to agree with the type the row's change passes: class.zoltab, described by
  // class.zoltab.json, goes with TABLE.
  folder.File(std::string("class.") + extension, "Alfred,M,14");
  folder.File(std::string("class.") + extension + ".json", kClass);
  zoltest::WriteCatalogSeed(folder / "notes.zolcat", kNotes);
  scene.host().area<sim::Libraries>().Attach("SCHOOL", folder.Path());
  // These calls only register readers. Nothing is read until the whole setup has returned, so what
  // a setup writes after this still counts as before.
  scene.Files(folder.Path());
  // The file reader passes over catalog databases, so without this one a changed entry would go
  // unseen.
  scene.Catalog("SCHOOL", "NOTES");
  scene.Registry();
}

// The classic sheet of SCHOOL.CLASS of that type, its windows taking the steps.
Status ClassicSheet(sweep::Drive& d, const char* type, const std::string& steps) {
  char libref[] = "SCHOOL  ";
  const CountedName member = zoltest::Counted("CLASS");
  // Blank-padded to eight characters like the libref: DATA gets four blanks, TABLE three.
  std::string type8 = type;
  type8.resize(8, ' ');
  // Queued before the call, because the windows take their steps while the routine runs.
  d.steps(steps);
  return zoltest::CallRoutine<routine::PropSheetMember>(nullptr, libref, &member, type8.c_str(), nullptr);
}

// The tabbed sheet of style V9 of SCHOOL.CLASS of that type.
Status TabbedSheet(sweep::Drive& d, const char* type, const std::string& steps) {
  char libref[] = "SCHOOL  ";
  CountedName member = zoltest::Counted("CLASS");
  // This routine gets the type and the member through non-const pointers, so both are locals built
  // anew for each run.
  std::string type8 = type;
  type8.resize(8, ' ');
  d.steps(steps);
  return zoltest::CallRoutine<routine::PropSheetDataMember>(nullptr, libref, &member, type8.data(), nullptr);
}

// The style is written after School has registered the registry reader but before the first read,
// so it stands in both before and after and never counts as part of the change.
void V9(Scene& scene, const char* extension) {
  School(scene, extension);
  zoltest::SetRegistryText("CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES", "Style", "V9");
}

// The first OK closes the column's prompt, the second the sheet itself.
constexpr char kNameAndLabel[] =
    "node select \"Columns\" in 8206#1\nrow key 82 \"Age\" in 8206#1\n"
    "type \"Years\" in entry#1\ntype \"In years\" in entry#2\npress \"OK\"\npress \"OK\"";

// Names must stay distinct once each character that is not a letter or digit becomes an
// underscore, as they also name the tests. Rows that leave out the flags are held to before or
// after in every run, but their status is not checked on a refusal.
const Row kRows[] = {
    {"PropSheetMember/DataLabel", [](Scene& s) { School(s); },
     [](sweep::Drive& d) {
       return ClassicSheet(d, "DATA", "row expand \"Label\" in 8206#1\ntype \"Pupils\"\npress \"OK\"\npress \"OK\"");
     }},
    {"PropSheetMember/TableLabel", [](Scene& s) { School(s, "zoltab"); },
     [](sweep::Drive& d) {
       return ClassicSheet(d, "TABLE", "row expand \"Label\" in 8206#1\ntype \"Pupils\"\npress \"OK\"\npress \"OK\"");
     }},
    {"PropSheetMember/DataNameAndLabel", [](Scene& s) { School(s); },
     [](sweep::Drive& d) { return ClassicSheet(d, "DATA", kNameAndLabel); }},
    {"PropSheetMember/TableNameAndLabel", [](Scene& s) { School(s, "zoltab"); },
     [](sweep::Drive& d) { return ClassicSheet(d, "TABLE", kNameAndLabel); }},
    {"PropSheetMember/ViewNameAndLabel", [](Scene& s) { School(s, "zolview"); },
     [](sweep::Drive& d) { return ClassicSheet(d, "VIEW", kNameAndLabel); }},
    {"PropSheetMember/DataFormat", [](Scene& s) { School(s); },
     [](sweep::Drive& d) {
       return ClassicSheet(d, "DATA",
                           "node select \"Columns\" in 8206#1\nrow menu \"Age\" in 8206#1\npick \"Format\"\n"
                           "type \"group6.1\"\npress \"OK\"\npress \"OK\"");
     }},
    {"PropSheetMember/DataIndex", [](Scene& s) { School(s); },
     [](sweep::Drive& d) {
       // Pair covers Sex and Age, so it stands beside the seeded index on Name.
       return ClassicSheet(d, "DATA",
                           "node select \"Indexes\" in 8206#1\nrow menu \"Name\" in 8206#1\npick \"Define Index\"\n"
                           "type \"Pair\" in entry#1\ntype \"Sex\" \"Age\" in multiline#1\npress \"OK\"\npress \"OK\"");
     }},
    // A label, and two columns edited: OK writes all of them or none.
    {"PropSheetMember/DataLabelAndColumns", [](Scene& s) { School(s); },
     [](sweep::Drive& d) {
       // Order matters: Age is renamed first, so the format step must look for Years. With
       // savingOnly set, a refusal before the last step, say at the Format prompt, may leave the
       // other edits saved without failing the row.
       return ClassicSheet(d, "DATA",
                           "row expand \"Label\" in 8206#1\ntype \"Pupils\"\npress \"OK\"\n"
                           "node select \"Columns\" in 8206#1\nrow key 82 \"Age\" in 8206#1\n"
                           "type \"Years\" in entry#1\ntype \"In years\" in entry#2\npress \"OK\"\n"
                           "row menu \"Years\" in 8206#1\npick \"Format\"\ntype \"group6.1\"\npress \"OK\"\n"
                           "row key 82 \"Name\" in 8206#1\ntype \"First\" in entry#1\npress \"OK\"\npress \"OK\"");
     },
     false, true},
    {"PropSheetDataMember/TabbedData", [](Scene& s) { V9(s, "zoldat"); },
     [](sweep::Drive& d) {
       // Both edits are typed into the sheet's own tables, so a single OK ends the steps.
       return TabbedSheet(d, "DATA",
                          "type \"Pupils\" in ZOLZTGEN#1\ntype \"Age\" \"Years\" in ZOLZTCOL#1\npress \"OK\"");
     },
     true},
    {"PropSheetDataMember/TabbedView", [](Scene& s) { V9(s, "zolview"); },
     [](sweep::Drive& d) {
       return TabbedSheet(d, "VIEW",
                          "type \"Pupils\" in ZOLZTGEN#1\ntype \"Age\" \"Years\" in ZOLZTCOL#1\npress \"OK\"");
     },
     true},
    {"PropSheetCatalogEntry/Description", [](Scene& s) { School(s); },
     [](sweep::Drive& d) {
       // Only the description changes, from Things to do to Things done; the entry is found by
       // catalog, name and padded type.
       char libref[] = "SCHOOL  ";
       const CountedName catalog = zoltest::Counted("NOTES"), entry = zoltest::Counted("TODO");
       d.steps("row expand \"Description:\" in 8206#1\ntype \"Things done\" in entry#1\npress \"OK\"\npress \"OK\"");
       return zoltest::CallRoutine<routine::PropSheetCatalogEntry>(nullptr, libref, &catalog, &entry, "SOURCE  ");
     }},
};

}  // namespace

// The span views a static array, so it stays valid after the return.
std::span<const Row> PropertySheetRows() { return kRows; }

}  // namespace storesweep
