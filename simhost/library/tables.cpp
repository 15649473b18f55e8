// Open tables: a handle works on copies of the member's description.  Column edits
// (rename, label, format, informat) change the handle's working copy, which describe, find
// and the index list read at once; HostColumnUpdate commits a column, the label attribute
// and the index services commit at once, into the base that HostTableEndUpdate writes
// through WriteFileSafely.  So a failed write or a cancelled dialog leaves the member as it
// was, and an edit never committed is never written.  Committed renames wait beside the
// base and are made together when it is written, so that a name one column gave up can be
// another's and two columns can swap names.  HostTableClose drops both copies.  A member
// has at most one handle that may change it, and none in a library that takes no changes;
// input handles refuse every change.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include <sys/stat.h>

#include "host/tables.h"
#include "simhost/core/held_records.h"
#include "simhost/core/retired.h"
#include "simhost/files/files.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/library/named_values.h"
#include "simhost/text/text_area.h"

// One table handle.
struct HostTable : sim::HeldAtOwnAddress {
  std::string libref;  // upper case
  std::string name;    // as the library stores it
  std::string type;    // DATA, TABLE or VIEW
  bool update = false;
  bool committed = false;  // a change waits for HostTableEndUpdate
  bool closed = false;
  // What an update describes: the member's file as it was opened, and the description the
  // handle's copies were made of (its digest; 0: none).
  sim::FileVersion data;
  uint64_t describedBy = 0;
  sim::TableDescription copy;  // what the handle shows, with its edits
  sim::TableDescription base;  // the member with what was committed: what is written
  // Names HostColumnUpdate committed, by column number; the base keeps the old ones until
  // HostTableEndUpdate renames the columns together.
  std::map<int32_t, std::string> committedNames;
  // What the handle handed out, living as long as it does.
  struct DescribedColumn {
    ColumnDescription record{};
    char name[ColumnNameMax + 1]{};
    char label[TableLabelLength + 1]{};
    char format[ColumnFormatMax + 1]{};
    char informat[ColumnFormatMax + 1]{};
  };
  std::unordered_map<int32_t, std::unique_ptr<DescribedColumn>> described;
  std::unordered_map<const ColumnDescription*, int32_t> numberOf;
  // Indexes this handle made, by identifier (their names upper case); those not yet
  // written, so that one made and removed again writes nothing.
  std::unordered_map<void*, std::string> madeIndexes;
  std::set<void*> unwrittenIndexes;
  std::vector<std::vector<uint64_t>> indexList;  // the last HostTableIndexList's entries
  std::vector<int32_t> sort;
  // The constraint chain HostTableTabQuery made last, and what its entries point at.
  struct Chain {
    std::vector<ConstraintEntry> entries;
    std::deque<ReferringEntry> referring;
    std::deque<std::string> texts;
    std::deque<std::vector<int16_t>> columns;
  } chain;
};

namespace sim {

namespace {

namespace fs = std::filesystem;

Sim& S() { return Sim::Current(); }
Libraries& L() { return S().area<Libraries>(); }

// The handles, and the last data member opened (an open without a name opens it again).
class Tables : public Area {
 public:
  explicit Tables(Sim&) {}
  std::vector<std::unique_ptr<HostTable>> handles;  // open ones
  Retired<HostTable> closed{64, {}};  // kept readable a while
  std::string lastLibref, lastName, lastType;
  CallbackHandle nodeHandler = nullptr;
  uintptr_t indexSerial = 0;  // identifiers of the indexes made, never reused

  HostTable* Live(void* table, const char* service) {
    for (auto& h : handles)
      if (h.get() == table && !h->closed) return h.get();
    S().Fault(std::string(service) + " of something that is not an open table");
    return nullptr;
  }
  void Account(std::vector<std::string>& problems) const override {
    for (auto& h : handles)
      if (!h->closed) problems.push_back("table " + h->libref + "." + h->name + " never closed");
  }
};

Tables& T() { return S().area<Tables>(); }

// The open word decides the kind of handle; the name-resolution bit is the caller's own.
enum class OpenKind { Refused, Read, Update };
OpenKind KindOfWord(uint32_t word) {
  switch (word & ~TableOpenExactName) {
    case TableOpenUpdate:
    case TableOpenUpdateShort: return OpenKind::Update;
    case TableOpenRead:
    case TableOpenExistsTest: return OpenKind::Read;
    default: return OpenKind::Refused;
  }
}

// The member a request names (a lookup of DATA or TABLE finds either, one kind in a
// library).  A request without a type names a table of any kind, only while one kind has
// a member of that name: two would be a guess (StatusMemberAmbiguous).
Member* FindTable(Library& library, const std::string& type, const std::string& name, Status* why) {
  *why = StatusMemberNotFound;
  if (!type.empty()) return L().FindMember(library, type, name);
  Member* data = L().FindMember(library, "DATA", name);
  Member* view = L().FindMember(library, "VIEW", name);
  if (data && view) {
    S().NameInStatus(StatusMemberAmbiguous, {library.libref + "." + name, "DATA, VIEW"});
    *why = StatusMemberAmbiguous;
    return nullptr;
  }
  return data ? data : view;
}

Member* MemberOf(const HostTable& t) {
  Library* library = L().Find(t.libref);
  return library ? L().FindMember(*library, t.type, t.name) : nullptr;
}

void Padded(char* field, size_t width, std::string_view text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

Status TableOpen(void** table, MemberOpenRequest* request) {
  if (!table) return StatusFailed;
  *table = nullptr;
  if (!request) return StatusFailed;
  const OpenKind kind = KindOfWord(request->openFlags);
  if (kind == OpenKind::Refused) {
    S().Fault("HostTableOpen with the open word " + std::to_string(request->openFlags));
    return StatusFailed;
  }
  MemberRequest& r = request->member;
  const bool longName = (r.flags & MemberLongName) != 0;
  const int32_t length = longName ? r.longNameLength : r.nameLength;
  const char* text = longName ? r.longName : r.name;
  std::string libref = Upper(Trimmed(r.libref, LibrefLength));
  std::string type = Upper(Trimmed(r.type, TypeLength));
  std::string name;
  Tables& tables = T();
  if (length == 0 && !longName) {
    // No name: the session's last data member.
    if (tables.lastName.empty()) return StatusMemberNotFound;
    if (libref.empty()) libref = tables.lastLibref;
    name = tables.lastName;
    type = tables.lastType;
  } else {
    if (!text || length < 1 || length > NameLength) return StatusMemberNameInvalid;
    name.assign(text, static_cast<size_t>(length));
  }
  Library* library = L().Find(libref);
  if (!library) return StatusLibraryNotAssigned;
  Status why = 0;
  Member* m = FindTable(*library, type, name, &why);
  if (!m) return why;
  if (!m->Unreadable().empty()) return StatusMemberUnreadable;
  if (kind == OpenKind::Update) {
    if (!library->writable) return StatusLibraryReadOnly;
    if (m->UpdateHandle()) return StatusTableBusy;
  }
  auto h = std::make_unique<HostTable>();
  h->libref = library->libref;
  h->name = m->name;
  h->type = m->type;
  h->update = kind == OpenKind::Update;
  if (h->update) {
    h->data = L().Opened(*library, *m);
    h->describedBy = m->DescriptionDigest();
  }
  if (m->Description()) h->copy = *m->Description();
  h->copy.Reindex();
  h->base = h->copy;
  h->base.Reindex();
  m->SetHandles(m->TableHandles() + 1, m->UpdateHandle() || h->update);
  tables.lastLibref = h->libref;
  tables.lastName = h->name;
  tables.lastType = h->type;
  // The member opened, as the library names it.
  Padded(r.libref, LibrefLength, library->libref);
  r.flags = static_cast<uint16_t>(r.flags & ~MemberLongName);
  r.longName = nullptr;
  r.longNameLength = 0;
  r.nameLength = static_cast<int16_t>(m->name.size());
  std::memset(r.name, 0, sizeof r.name);
  std::memcpy(r.name, m->name.data(), m->name.size());
  *table = h.get();
  tables.handles.push_back(std::move(h));
  return 0;
}

Status TableClose(void* table, int32_t) {
  HostTable* t = T().Live(table, "HostTableClose");
  if (!t) return StatusFailed;
  t->closed = true;
  if (Member* m = MemberOf(*t)) {
    m->SetHandles(m->TableHandles() - 1, m->UpdateHandle() && !t->update);
  }
  // The copies and everything handed out go with the handle.
  t->copy = TableDescription{};
  t->base = TableDescription{};
  t->described.clear();
  t->numberOf.clear();
  t->indexList.clear();
  t->chain = HostTable::Chain{};
  Retire(T().handles, t, T().closed);
  return 0;
}

Status ColumnCount(void* table, int32_t* count) {
  HostTable* t = T().Live(table, "HostTableColumnCount");
  if (!t || !count) return StatusFailed;
  *count = static_cast<int32_t>(t->copy.columns.size());
  return 0;
}

void FillInfo(HostTable& t, TableInfoRecord* info) {
  const TableDescription& d = t.copy;
  *info = TableInfoRecord{};
  Padded(info->libref, sizeof info->libref, t.libref);
  info->nameLength = static_cast<int16_t>(t.name.size());
  std::memcpy(info->name, t.name.data(), t.name.size());
  Padded(info->type, sizeof info->type, t.type);
  Library* library = L().Find(t.libref);
  Padded(info->engine, sizeof info->engine, library ? library->traits.engine : std::string());
  info->rows = d.rows;
  info->deletedRows = d.deletedRows;
  info->pages = d.pages;
  info->pageSize = d.pageSize;
  info->rowLength = d.rowLength;
  info->created = d.created;
  info->modified = d.modified;
  // A description without dates: the member's file tells when it was last changed; when
  // it was made is not known, and stays 0.
  if (d.modified == 0 && library)
    if (const Member* m = MemberOf(t); m) {
      struct stat st {};
      const std::string file = MemberFile(*library, *m);
      if (!file.empty() && ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        info->modified = static_cast<double>(st.st_mtime);
    }
  info->columns = static_cast<int32_t>(d.columns.size());
  info->labelLength = static_cast<int16_t>(d.label.size());
  std::memcpy(info->label, d.label.data(), d.label.size());
  t.sort = d.sort;
  info->sortCount = static_cast<int32_t>(t.sort.size());
  info->sort = t.sort.empty() ? nullptr : t.sort.data();
  info->flags = (d.reusesSpace ? TableReusesSpace : 0u) | (d.pointAccess ? TablePointAccess : 0u) |
                (d.compression.empty() ? 0u : TableCompressed);
  Padded(info->compression, sizeof info->compression, d.compression);
  info->auditFlags = d.auditFlags;
}

Status TableAttribute(void* table, int32_t code, void* value) {
  HostTable* t = T().Live(table, "HostTableAttribute");
  if (!t || !value) return StatusFailed;
  switch (code) {
    case TableInfo: FillInfo(*t, static_cast<TableInfoRecord*>(value)); return 0;
    case TableLibref: Padded(static_cast<char*>(value), LibrefLength, t->libref); return 0;
    case TableMemberName: {
      auto* name = static_cast<CountedName*>(value);
      *name = CountedName{};
      name->length = static_cast<int16_t>(t->name.size());
      std::memcpy(name->text, t->name.data(), t->name.size());
      return 0;
    }
    case TableLabel: {
      auto* label = static_cast<TableLabelText*>(value);
      *label = TableLabelText{};
      label->length = static_cast<int16_t>(t->copy.label.size());
      std::memcpy(label->text, t->copy.label.data(), t->copy.label.size());
      return 0;
    }
    case TableSetLabel: {
      const auto* label = static_cast<const TableLabelText*>(value);
      if (!t->update) return StatusLibraryReadOnly;
      if (label->length < 0 || label->length > TableLabelLength) return StatusFailed;
      std::string text(label->text, static_cast<size_t>(label->length));
      if (!IsStorableText(text)) return StatusTextNotStorable;
      text.erase(text.find_last_not_of(' ') + 1);
      t->copy.label = text;
      t->base.label = std::move(text);
      t->committed = true;
      return 0;
    }
    case TableIndexCount:
      // A view takes no indexes of its own; data members may be given their first.
      *static_cast<int32_t*>(value) =
          t->type == "VIEW" ? static_cast<int32_t>(t->copy.indexes.size()) : std::max<int32_t>(1, static_cast<int32_t>(t->copy.indexes.size()));
      return 0;
    case TableIndexesDefinable: *static_cast<int32_t*>(value) = t->update ? 1 : 0; return 0;
    case TableConstraintCount:
      *static_cast<int32_t*>(value) = static_cast<int32_t>(t->copy.constraints.size());
      return 0;
    default: return StatusNotSupported;
  }
}

// Copies text into a description's buffer; the buffers are as wide as the store allows.
void Put(char* buffer, size_t capacity, const std::string& text, char** pointer, int16_t* length) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  *pointer = buffer;
  *length = static_cast<int16_t>(n);
}

void Describe(HostTable::DescribedColumn& slot, const TableColumn& c) {
  ColumnDescription& d = slot.record;
  d.type = c.numeric ? ColumnNumeric : ColumnCharacter;
  d.length = c.length;
  Put(slot.name, sizeof slot.name, c.name, &d.name, &d.nameLength);
  Put(slot.label, sizeof slot.label, c.label, &d.label, &d.labelLength);
  Put(slot.format, sizeof slot.format, c.format.name, &d.format, &d.formatLength);
  Put(slot.informat, sizeof slot.informat, c.informat.name, &d.informat, &d.informatLength);
  d.formatWidth = c.format.width;
  d.formatDecimals = c.format.decimals;
  d.informatWidth = c.informat.width;
  d.informatDecimals = c.informat.decimals;
}

Status ColumnDescribe(void* table, int32_t number, ColumnDescription** description) {
  HostTable* t = T().Live(table, "HostColumnDescribe");
  if (!t || !description) return StatusFailed;
  *description = nullptr;
  if (number < 1 || number > static_cast<int32_t>(t->copy.columns.size())) return StatusNoSuchColumn;
  auto& slot = t->described[number];
  if (!slot) {
    // Made once: an edit written into it stays until HostColumnUpdate takes it.
    slot = std::make_unique<HostTable::DescribedColumn>();
    Describe(*slot, t->copy.columns[static_cast<size_t>(number - 1)]);
    t->numberOf[&slot->record] = number;
  }
  *description = &slot->record;
  return 0;
}

// A description this handle gave, and its column's number; 0 for anything else.
int32_t NumberOf(HostTable& t, const ColumnDescription* d, const char* service) {
  auto it = t.numberOf.find(d);
  if (it != t.numberOf.end()) return it->second;
  S().Fault(std::string(service) + " of a description the table did not give");
  return 0;
}

// After an edit: the description shows the column as the copy now holds it.
void Redescribe(HostTable& t, int32_t number) {
  if (auto it = t.described.find(number); it != t.described.end())
    Describe(*it->second, t.copy.columns[static_cast<size_t>(number - 1)]);
}

// Old column names, upper case, and the new names they take.
using Renames = std::unordered_map<std::string, std::string>;

// Index columns are kept by name: renamed columns rename them too, all at once, so that
// two columns that swap names keep their indexes.  A simple index bears its column's name
// and takes the new one.
void RenameInIndexes(nlohmann::json& indexes, const Renames& renamed) {
  auto newName = [&renamed](const nlohmann::json& name) -> const std::string* {
    if (!name.is_string()) return nullptr;
    auto to = renamed.find(Upper(name.get<std::string>()));
    return to == renamed.end() ? nullptr : &to->second;
  };
  for (nlohmann::json& index : indexes) {
    if (!index.is_object()) continue;
    auto columns = index.find("columns");
    if (columns == index.end() || !columns->is_array()) continue;
    if (auto name = index.find("name"); columns->size() == 1 && name != index.end() && name->is_string() &&
                                        (*columns)[0].is_string() &&
                                        SameIgnoringCase(name->get<std::string>(), (*columns)[0].get<std::string>()))
      if (const std::string* to = newName(*name)) *name = *to;
    for (nlohmann::json& c : *columns)
      if (const std::string* to = newName(c)) c = *to;
  }
}

// Renames column `number` of a description, its indexes with it.
void RenameColumn(TableDescription& d, int32_t number, const std::string& name) {
  const std::string old = d.columns[static_cast<size_t>(number - 1)].name;
  if (old == name) return;
  d.Rename(number, name);
  RenameInIndexes(d.indexes, Renames{{Upper(old), name}});
}

Status ColumnFind(void* table, const char* name, int32_t length, int32_t* number, int32_t) {
  HostTable* t = T().Live(table, "HostColumnFind");
  if (!t || !number) return StatusFailed;
  if (!name || length < 1 || length > ColumnNameMax) return StatusNoSuchColumn;
  const int32_t found = t->copy.Find(std::string_view(name, static_cast<size_t>(length)));
  if (found == 0) return StatusNoSuchColumn;
  *number = found;
  return 0;
}

// The column an edit names, on a handle that may change it.
Status EditTarget(void* table, const ColumnDescription* d, const char* service, HostTable** t, int32_t* number) {
  *t = T().Live(table, service);
  if (!*t || !d) return StatusFailed;
  *number = NumberOf(**t, d, service);
  if (*number == 0) return StatusFailed;
  return (*t)->update ? 0 : StatusLibraryReadOnly;
}

Status ColumnRename(void* table, ColumnDescription* d, const char* name, int32_t length) {
  HostTable* t = nullptr;
  int32_t number = 0;
  if (const Status s = EditTarget(table, d, "HostColumnRename", &t, &number); s != 0) return s;
  if (!name || !IsValidMemberName(name, length)) return StatusColumnNameInvalid;
  const std::string wanted(name, static_cast<size_t>(length));
  const int32_t holder = t->copy.Find(wanted);
  if (holder != 0 && holder != number) return StatusColumnNameUsed;
  RenameColumn(t->copy, number, wanted);
  Redescribe(*t, number);
  return 0;
}

Status ColumnSetLabel(void* table, ColumnDescription* d, const char* label, int32_t length) {
  HostTable* t = nullptr;
  int32_t number = 0;
  if (const Status s = EditTarget(table, d, "HostColumnSetLabel", &t, &number); s != 0) return s;
  if (length < 0 || length > TableLabelLength || (length > 0 && !label)) return StatusFailed;
  const std::string_view text(label ? label : "", static_cast<size_t>(length));
  if (!IsStorableText(text)) return StatusTextNotStorable;
  t->copy.columns[static_cast<size_t>(number - 1)].label = text;
  Redescribe(*t, number);
  return 0;
}

// The name given, with the width and decimals the description holds.
Status SetFormatOf(void* table, ColumnDescription* d, const char* name, int32_t length, bool informat) {
  HostTable* t = nullptr;
  int32_t number = 0;
  const char* service = informat ? "HostColumnSetInformat" : "HostColumnSetFormat";
  if (const Status s = EditTarget(table, d, service, &t, &number); s != 0) return s;
  if (length < 0 || length > ColumnFormatMax || (length > 0 && !name)) return StatusFailed;
  std::string text = Upper(std::string_view(name ? name : "", static_cast<size_t>(length)));
  text.erase(text.find_last_not_of(' ') + 1);
  const int16_t width = informat ? d->informatWidth : d->formatWidth;
  const int16_t decimals = informat ? d->informatDecimals : d->formatDecimals;
  TableColumn& c = t->copy.columns[static_cast<size_t>(number - 1)];
  (informat ? c.informat : c.format) = ColumnFormat{std::move(text), std::max<int16_t>(width, 0),
                                                    std::max<int16_t>(decimals, 0)};
  Redescribe(*t, number);
  return 0;
}
Status ColumnSetFormat(void* table, ColumnDescription* d, const char* name, int32_t length) {
  return SetFormatOf(table, d, name, length, false);
}
Status ColumnSetInformat(void* table, ColumnDescription* d, const char* name, int32_t length) {
  return SetFormatOf(table, d, name, length, true);
}

// A text of a description, refused when its length does not fit what it may hold.
bool Take(const char* text, int16_t length, int32_t limit, std::string* out) {
  if (length < 0 || length > limit || (length > 0 && !text)) return false;
  out->assign(text ? text : "", static_cast<size_t>(length));
  return true;
}

bool SameFormat(const ColumnFormat& a, const ColumnFormat& b) {
  return a.name == b.name && a.width == b.width && a.decimals == b.decimals;
}

// Commits column `number` as the description holds it.  A column that holds no change
// commits nothing, on any handle.  A new name another column of the open table shows is
// refused; a committed one waits in committedNames until HostTableEndUpdate, which refuses
// to write two columns of one name.
Status ColumnUpdate(void* table, int32_t number, ColumnDescription* d) {
  HostTable* t = T().Live(table, "HostColumnUpdate");
  if (!t || !d) return StatusFailed;
  if (number < 1 || number > static_cast<int32_t>(t->copy.columns.size())) return StatusNoSuchColumn;
  const size_t i = static_cast<size_t>(number - 1);
  TableColumn c = t->copy.columns[i];
  if (!Take(d->name, d->nameLength, ColumnNameMax, &c.name) || !IsValidColumnName(c.name) ||
      !Take(d->label, d->labelLength, TableLabelLength, &c.label) ||
      !Take(d->format, d->formatLength, ColumnFormatMax, &c.format.name) ||
      !Take(d->informat, d->informatLength, ColumnFormatMax, &c.informat.name))
    return StatusFailed;
  if (!IsStorableText(c.label)) return StatusTextNotStorable;
  c.format = {Upper(c.format.name), std::max<int16_t>(d->formatWidth, 0), std::max<int16_t>(d->formatDecimals, 0)};
  c.informat = {Upper(c.informat.name), std::max<int16_t>(d->informatWidth, 0),
                std::max<int16_t>(d->informatDecimals, 0)};
  TableColumn& base = t->base.columns[i];
  const auto pending = t->committedNames.find(number);
  const std::string& committedName = pending != t->committedNames.end() ? pending->second : base.name;
  if (c.name == committedName && c.label == base.label && SameFormat(c.format, base.format) &&
      SameFormat(c.informat, base.informat))
    return 0;
  if (!t->update) return StatusLibraryReadOnly;
  if (const int32_t holder = t->copy.Find(c.name); holder != 0 && holder != number) return StatusColumnNameUsed;
  const std::string name = c.name;
  c.name = base.name;
  base = c;
  if (name == base.name) {
    t->committedNames.erase(number);
  } else {
    t->committedNames[number] = name;
  }
  TableColumn& shown = t->copy.columns[i];
  c.name = shown.name;
  shown = c;
  RenameColumn(t->copy, number, name);
  Redescribe(*t, number);
  t->committed = true;
  return 0;
}

// The base with the committed renames made together, its indexes following their columns;
// false, naming it, when two columns would then share a name.
bool WithCommittedNames(const HostTable& t, TableDescription* out, std::string* clash) {
  *out = t.base;
  if (t.committedNames.empty()) return true;
  Renames renamed;
  for (const auto& [number, name] : t.committedNames) {
    TableColumn& c = out->columns[static_cast<size_t>(number - 1)];
    renamed.emplace(Upper(c.name), name);
    c.name = name;
  }
  std::set<std::string> names;
  for (const TableColumn& c : out->columns)
    if (!names.insert(Upper(c.name)).second) {
      *clash = c.name;
      return false;
    }
  RenameInIndexes(out->indexes, renamed);
  out->Reindex();
  return true;
}

// The handle's copies as the member holds them again.
void DropCommitted(HostTable& t) {
  const Member* m = MemberOf(t);
  t.base = m && m->Description() ? *m->Description() : TableDescription{};
  t.base.Reindex();
  t.copy = t.base;
  t.copy.Reindex();
  t.committedNames.clear();
  t.committed = false;
  t.madeIndexes.clear();
  t.unwrittenIndexes.clear();
  for (auto& [number, slot] : t.described)
    if (number <= static_cast<int32_t>(t.copy.columns.size())) Describe(*slot, t.copy.columns[static_cast<size_t>(number - 1)]);
}

Status TableEndUpdate(void* table, int32_t commit) {
  HostTable* t = T().Live(table, "HostTableEndUpdate");
  if (!t) return StatusFailed;
  if (!t->update || (!t->committed && t->unwrittenIndexes.empty())) return 0;
  if (commit != TableEndCommit) {
    DropCommitted(*t);
    return 0;
  }
  Library* library = L().Find(t->libref);
  Member* m = library ? L().FindMember(*library, t->type, t->name) : nullptr;
  if (!m) return StatusMemberNotFound;
  const std::string what = "table " + t->libref + "." + t->name;
  TableDescription written;
  if (std::string clash; !WithCommittedNames(*t, &written, &clash)) {
    S().Record("library", what + " description not written: two columns would be named " + clash);
    return StatusColumnNameUsed;
  }
  if (const fs::path file = DescriptionFile(*library, *m); !file.empty()) {
    int error = 0;
    if (S().area<Files>().PathFails(file.string(), FileOp::Create, &error)) {
      S().Record("library", what + " description not written: the write failed");
      return StatusMemberWriteFailed;
    }
    const std::optional<std::string> text = WriteTableDescription(written);
    if (!text) {
      S().Record("library", what + " description not written: a text of it is not UTF-8");
      return StatusMemberWriteFailed;
    }
    // Only while the member is the one opened: never beside another, never without one.
    if (const Status s = L().WriteDescription(*library, *m, t->data, t->describedBy, *text)) return s;
  }
  t->base = std::move(written);
  t->committedNames.clear();
  m->SetDescription(std::make_shared<const TableDescription>(t->base));
  t->committed = false;
  t->unwrittenIndexes.clear();
  S().Record("library", what + " description written");
  return 0;
}

// A table's constraints in its description: {"name", "kind", "columns": [names] or, for
// kind 2, "condition": text, "actions": [first, second], "references": "LIBREF.TABLE"
// (and "key": the name of the constraint it refers to, its primary key when absent),
// "flags", "message"}.  A column the table lacks counts as number 0.
std::string Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
int32_t Int(const nlohmann::json& j, const char* key, int32_t fallback = 0) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int32_t>() : fallback;
}
int32_t Action(const nlohmann::json& c, size_t which) {
  auto it = c.find("actions");
  return it != c.end() && it->is_array() && it->size() > which && (*it)[which].is_number_integer()
             ? (*it)[which].get<int32_t>()
             : 0;
}

// "LIBREF.TABLE" split and upper-cased; false when it is not of that form.
bool SplitReference(const std::string& text, std::string* libref, std::string* name) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot > LibrefLength || text.size() - dot - 1 > NameLength ||
      dot + 1 == text.size())
    return false;
  *libref = Upper(text.substr(0, dot));
  *name = text.substr(dot + 1);
  return true;
}

// The constraints of every table of the assigned libraries that refer to a constraint of
// `libref`.`name`, by the upper-cased name of the constraint they refer to.
struct Referrer {
  std::string libref, table;
  const nlohmann::json* constraint;
};
std::map<std::string, std::vector<Referrer>> ReferrersOf(const std::string& libref, const std::string& name,
                                                         const TableDescription& own) {
  // Walks every table once, so that a query costs the size of the libraries' constraints.
  std::string primary;
  for (const auto& c : own.constraints)
    if (c.is_object() && Int(c, "kind") == ConstraintPrimaryKey) {
      primary = Upper(Text(c, "name"));
      break;
    }
  std::map<std::string, std::vector<Referrer>> out;
  for (auto& [key, library] : L().All())
    for (const Member& m : library.Members()) {
      if (!IsTableType(m.type) || !m.Description()) continue;
      for (const auto& c : m.Description()->constraints) {
        std::string refLibref, refName;
        if (!c.is_object() || !SplitReference(Text(c, "references"), &refLibref, &refName) || refLibref != libref ||
            Upper(refName) != Upper(name))
          continue;
        const std::string target = c.contains("key") ? Upper(Text(c, "key")) : primary;
        if (!target.empty()) out[target].push_back({library.libref, m.name, &c});
      }
    }
  return out;
}

Status TableTabQuery(ConstraintEntry* first) {
  if (!first) return StatusFailed;
  HostTable* t = T().Live(first->table, "HostTableTabQuery");
  if (!t || first->sizeWord != ConstraintSizeWord) return StatusFailed;
  const auto& list = t->copy.constraints;
  if (list.empty()) return StatusEndOfListing;
  HostTable::Chain chain;
  chain.entries.assign(list.size(), ConstraintEntry{});
  const auto referrers = ReferrersOf(t->libref, t->name, t->copy);
  auto text = [&](std::string s, size_t limit) -> std::string& {
    s.resize(std::min(s.size(), limit));
    return chain.texts.emplace_back(std::move(s));
  };
  auto numbers = [&](const nlohmann::json& c, const TableDescription& in) -> std::vector<int16_t>& {
    auto& out = chain.columns.emplace_back();
    if (auto cols = c.find("columns"); cols != c.end() && cols->is_array())
      for (const auto& col : *cols) out.push_back(static_cast<int16_t>(col.is_string() ? in.Find(col.get<std::string>()) : 0));
    return out;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& c = list[i];
    ConstraintEntry& e = chain.entries[i];
    e.next = i + 1 < list.size() ? &chain.entries[i + 1] : nullptr;
    if (!c.is_object()) continue;
    const std::string& name = text(Text(c, "name"), NameLength);
    e.name = name.data();
    e.nameLength = static_cast<int16_t>(name.size());
    e.kind = Int(c, "kind", ConstraintNotNull);
    if (e.kind == ConstraintCheck) {
      e.columns = text(Text(c, "condition"), SIZE_MAX).c_str();
    } else {
      const auto& cols = numbers(c, t->copy);
      e.columns = cols.data();
      e.columnCount = static_cast<int32_t>(cols.size());
    }
    e.action1 = Action(c, 0);
    e.action2 = Action(c, 1);
    std::string refLibref, refName;
    if (SplitReference(Text(c, "references"), &refLibref, &refName)) {
      std::memcpy(e.refLibref, refLibref.data(), refLibref.size());
      std::memset(e.refLibref + refLibref.size(), ' ', LibrefLength - refLibref.size());
      e.refNameLength = static_cast<int16_t>(refName.size());
      std::memcpy(e.refName, refName.data(), refName.size());
    }
    e.flags = Int(c, "flags");
    const std::string& message = text(Text(c, "message"), SIZE_MAX);
    e.message = message.data();
    e.messageLength = static_cast<int32_t>(message.size());
    ReferringEntry** link = &e.referring;
    if (auto found = referrers.find(Upper(name)); found != referrers.end())
      for (const Referrer& r : found->second) {
        ReferringEntry& entry = chain.referring.emplace_back();
        std::memset(entry.libref, ' ', LibrefLength);
        std::memcpy(entry.libref, r.libref.data(), std::min<size_t>(r.libref.size(), LibrefLength));
        entry.tableNameLength = static_cast<int16_t>(std::min<size_t>(r.table.size(), NameLength));
        std::memcpy(entry.tableName, r.table.data(), static_cast<size_t>(entry.tableNameLength));
        const std::string own = Text(*r.constraint, "name");
        entry.nameLength = static_cast<int32_t>(std::min<size_t>(own.size(), NameLength));
        std::memcpy(entry.name, own.data(), static_cast<size_t>(entry.nameLength));
        entry.action1 = Action(*r.constraint, 0);
        entry.action2 = Action(*r.constraint, 1);
        // The entry's columns as this table numbers them: the key columns it matches.
        const auto& cols = numbers(*r.constraint, t->copy);
        entry.columns = cols.data();
        entry.columnCount = static_cast<int32_t>(cols.size());
        *link = &entry;
        link = &entry.next;
      }
  }
  t->chain = std::move(chain);
  void* handle = first->table;
  *first = t->chain.entries.front();
  first->table = handle;
  first->sizeWord = ConstraintSizeWord;
  return 0;
}

// Cuts the condition into lines of at most `width` characters, at a blank where one is
// near enough; each line is one block of the caller's pool, the line's record and then
// its text.
Status MemberTabRows(SessionHandle, MemoryPool* pool, const void* condition, int32_t width, int32_t maxLines,
                     int32_t* count, ConditionLine** first, void*, void*, int32_t) {
  if (!pool || !count || !first || width < 1 || maxLines < 1) return StatusFailed;
  *count = 0;
  *first = nullptr;
  std::string_view rest = condition ? static_cast<const char*>(condition) : "";
  ConditionLine** link = first;
  while (!rest.empty() && *count < maxLines) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) break;
    size_t n = std::min<size_t>(rest.size(), static_cast<size_t>(width));
    if (n < rest.size()) {
      const size_t blank = rest.substr(0, n + 1).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) n = blank;
    }
    auto* line = static_cast<ConditionLine*>(pool->allocate(pool, static_cast<int64_t>(sizeof(ConditionLine) + n + 1), PoolFlagsRecord));
    if (!line) return StatusOutOfMemory;
    char* at = reinterpret_cast<char*>(line + 1);
    std::memcpy(at, rest.data(), n);
    line->text = at;
    line->length = static_cast<int32_t>(n);
    *link = line;
    link = &line->next;
    ++*count;
    rest.remove_prefix(n);
  }
  return 0;
}

// An index of a description: {"name", "columns": [names], "flags"}.
struct IndexFacts {
  std::string name;
  std::vector<std::string> columns;
  uint16_t flags = 0;
};
IndexFacts FactsOf(const nlohmann::json& j) {
  IndexFacts f;
  if (!j.is_object()) return f;
  if (auto n = j.find("name"); n != j.end() && n->is_string()) f.name = n->get<std::string>();
  if (auto c = j.find("columns"); c != j.end() && c->is_array())
    for (const auto& name : *c) f.columns.push_back(name.is_string() ? name.get<std::string>() : std::string());
  if (auto fl = j.find("flags"); fl != j.end() && fl->is_number_unsigned()) f.flags = static_cast<uint16_t>(fl->get<uint64_t>());
  return f;
}

Status TableIndexList(void* table, IndexListEntry** list) {
  HostTable* t = T().Live(table, "HostTableIndexList");
  if (!t || !list) return StatusFailed;
  *list = nullptr;
  t->indexList.clear();
  if (t->copy.indexes.empty()) return StatusEndOfListing;
  t->indexList.reserve(t->copy.indexes.size());
  IndexListEntry* previous = nullptr;
  for (const nlohmann::json& j : t->copy.indexes) {
    const IndexFacts f = FactsOf(j);
    const size_t bytes = sizeof(IndexListEntry) + IndexColumnStride * f.columns.size();
    t->indexList.emplace_back((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    auto* e = reinterpret_cast<IndexListEntry*>(t->indexList.back().data());
    // Shown, not acted on by name alone: a longer name than the field shows its start.
    e->nameLength = static_cast<int16_t>(std::min<size_t>(f.name.size(), NameLength));
    std::memcpy(e->name, f.name.data(), static_cast<size_t>(e->nameLength));
    e->flags = f.flags;
    e->columnCount = static_cast<int32_t>(f.columns.size());
    for (size_t i = 0; i < f.columns.size(); ++i) {
      const int32_t number = t->copy.Find(f.columns[i]);
      std::memcpy(reinterpret_cast<char*>(e) + sizeof *e + IndexColumnStride * i, &number, sizeof number);
    }
    (previous ? previous->next : *list) = e;
    previous = e;
  }
  return 0;
}

Status TableGetNamedValues(void* table, NamedValueBlock** list) {
  if (!list) return StatusFailed;
  *list = nullptr;
  HostTable* t = T().Live(table, "HostTableGetNamedValues");
  if (!t) return StatusFailed;
  NamedValueList values;
  for (const auto& v : t->copy.namedValues)
    if (v.is_object()) values.emplace_back(Text(v, "name"), Text(v, "value"));
  *list = S().area<NamedValueLists>().Give(values, "table " + t->libref + "." + t->name);
  return 0;
}

Status TablePutNamedValues(void* table, NamedValueBlock* list) {
  NamedValueList values, given;
  if (!S().area<NamedValueLists>().Take(list, "HostTablePutNamedValues", &values, &given)) return StatusFailed;
  HostTable* t = T().Live(table, "HostTablePutNamedValues");
  if (!t) return StatusFailed;
  // An unchanged list is no change, and asks nothing of an input handle.
  if (values == given) return 0;
  if (!t->update) return StatusLibraryReadOnly;
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [name, value] : values) out.push_back({{"name", name}, {"value", value}});
  // Committed at once, as the label is: the base is what HostTableEndUpdate writes.
  t->copy.namedValues = out;
  t->base.namedValues = std::move(out);
  t->committed = true;
  return 0;
}

Status IndexCreate(void* table, IndexDefinition* def, int32_t) {
  HostTable* t = T().Live(table, "HostIndexCreate");
  if (!t || !def) return StatusFailed;
  def->index = nullptr;
  if (!t->update) return StatusLibraryReadOnly;
  const auto columnCount = static_cast<int32_t>(t->copy.columns.size());
  if (def->columnCount < 1 || def->columnCount > columnCount || !def->columns) return StatusFailed;
  std::vector<int32_t> numbers(def->columns, def->columns + def->columnCount);
  std::set<int32_t> seen;
  for (int32_t n : numbers)
    if (n < 1 || n > columnCount || !seen.insert(n).second) return StatusFailed;
  if (!def->name || !IsValidMemberName(def->name, def->nameLength)) return StatusIndexNameInvalid;
  const std::string name(def->name, def->nameLength);
  const TableColumn& first = t->copy.columns[static_cast<size_t>(numbers[0] - 1)];
  if (numbers.size() == 1 && !SameIgnoringCase(name, first.name)) return StatusIndexNotItsColumn;
  // A composite index may not take a column's name either.
  if (numbers.size() > 1 && t->copy.Find(name) != 0) return StatusIndexNameUsed;
  for (const nlohmann::json& j : t->copy.indexes) {
    const IndexFacts f = FactsOf(j);
    if (SameIgnoringCase(f.name, name)) return StatusIndexNameUsed;
    std::vector<int32_t> theirs;
    for (const std::string& c : f.columns) theirs.push_back(t->copy.Find(c));
    if (theirs == numbers) return StatusIndexAlreadyThere;
  }
  const uint16_t flags = def->options & (IndexUnique | IndexKeepsMissing);
  for (TableDescription* view : {&t->copy, &t->base}) {
    nlohmann::json columns = nlohmann::json::array();
    for (int32_t n : numbers) columns.push_back(view->columns[static_cast<size_t>(n - 1)].name);
    view->indexes.push_back({{"name", name}, {"columns", std::move(columns)}, {"flags", flags}});
  }
  void* id = reinterpret_cast<void*>(++T().indexSerial);
  t->madeIndexes.emplace(id, Upper(name));
  t->unwrittenIndexes.insert(id);
  def->index = id;
  return 0;
}

// Only an index this handle made can be removed through it.
Status IndexDelete(void* table, void* index) {
  HostTable* t = T().Live(table, "HostIndexDelete");
  if (!t) return StatusFailed;
  auto it = t->madeIndexes.find(index);
  if (it == t->madeIndexes.end()) return StatusFailed;
  for (TableDescription* view : {&t->copy, &t->base}) {
    auto& list = view->indexes;
    for (auto j = list.begin(); j != list.end(); ++j)
      if (SameIgnoringCase(FactsOf(*j).name, it->second)) {
        list.erase(j);
        break;
      }
  }
  if (t->unwrittenIndexes.erase(index) == 0) t->committed = true;
  t->madeIndexes.erase(it);
  return 0;
}

Status MemberCheck(SessionHandle, MemberRequest* request) {
  if (!request) return StatusFailed;
  Library* library = L().Find(Trimmed(request->libref, LibrefLength));
  const bool longName = (request->flags & MemberLongName) != 0;
  const int32_t length = longName ? request->longNameLength : request->nameLength;
  const char* text = longName ? request->longName : request->name;
  if (length < 1 || !text) return StatusMemberNameInvalid;
  const std::string name(text, static_cast<size_t>(length));
  S().Record("library", "member check " + Trimmed(request->libref, LibrefLength) + "." + name +
                            (longName ? " (long name)" : ""));
  if (!library) return StatusLibraryNotAssigned;
  std::string type = Upper(Trimmed(request->type, TypeLength));
  Member* m = length <= NameLength ? L().FindMember(*library, type, name) : nullptr;
  // A member the host does not know is the open's to report.
  if (m && !m->Unreadable().empty()) return StatusMemberUnreadable;
  return library->writable ? 0 : StatusMemberShowOnly;
}

Status TreeNodeAnswer(void*, void*, void*) { return 0; }

// One handler for the session, the host's to keep.
CallbackHandle TreeNodeHandler() {
  Tables& tables = T();
  if (!tables.nodeHandler) {
    Sim& s = S();
    tables.nodeHandler = s.MakeHostCallback(&TreeNodeAnswer, s.HostOwnerRecord(), "host tree node handler");
    s.AllowLiveCallback(tables.nodeHandler);
  }
  return tables.nodeHandler;
}

}  // namespace

void BindTableServices(Sim& sim) {
  namespace svc = host::svc;
  sim.Bind<svc::HostTableOpen>(&TableOpen);
  sim.Bind<svc::HostTableClose>(&TableClose);
  sim.Bind<svc::HostTableColumnCount>(&ColumnCount);
  sim.Bind<svc::HostTableAttribute>(&TableAttribute);
  sim.Bind<svc::HostColumnDescribe>(&ColumnDescribe);
  sim.Bind<svc::HostColumnUpdate>(&ColumnUpdate);
  sim.Bind<svc::HostTableEndUpdate>(&TableEndUpdate);
  sim.Bind<svc::HostTableTabQuery>(&TableTabQuery);
  sim.Bind<svc::HostMemberTabRows>(&MemberTabRows);
  sim.Bind<svc::HostTableGetNamedValues>(&TableGetNamedValues);
  sim.Bind<svc::HostTablePutNamedValues>(&TablePutNamedValues);
  BindNamedValueServices(sim);
  sim.Bind<svc::HostIndexDelete>(&IndexDelete);
  sim.Bind<svc::HostColumnFind>(&ColumnFind);
  sim.Bind<svc::HostColumnRename>(&ColumnRename);
  sim.Bind<svc::HostColumnSetLabel>(&ColumnSetLabel);
  sim.Bind<svc::HostColumnSetFormat>(&ColumnSetFormat);
  sim.Bind<svc::HostColumnSetInformat>(&ColumnSetInformat);
  sim.Bind<svc::HostTableIndexList>(&TableIndexList);
  sim.Bind<svc::HostIndexCreate>(&IndexCreate);
  sim.Bind<svc::HostMemberCheck>(&MemberCheck);
  sim.Bind<svc::HostTreeNodeHandler>(&TreeNodeHandler);
}

}  // namespace sim
