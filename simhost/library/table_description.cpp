/*
 * Turns JSON text into table and mddb descriptions, and a table description back into text. Both
 * readers parse under a depth limit, then fetch the fields through small checking helpers that
 * throw Refused at the first wrong value, which the reader catches and turns into a reason. Keys
 * of a table or column that the code does not know travel in the extra fields, so a read followed
 * by a write keeps them. Column names are found without regard to case through an index that
 * Reindex builds and Rename keeps in step.
 */
#include "simhost/library/table_description.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>

#include "simhost/core/sim.h"

namespace sim {

namespace {

using Json = nlohmann::json;

// The limits count bytes, so a label with letters outside ASCII reaches 256 with fewer letters.
constexpr size_t kLabelMax = 256;
constexpr size_t kFormatNameMax = 32;
constexpr size_t kMddbNameMax = 32, kMddbFormatMax = 8;

// Why a description is refused: it is valid JSON but not a description.
struct Refused {
  std::string reason;
};

// Refused is no std::exception and is caught only in ReadTableDescription and ReadMddbDescription,
// so each helper that may refuse must run inside their try blocks.
[[noreturn]] void Refuse(std::string reason) { throw Refused{std::move(reason)}; }

// The document, refused as soon as it nests deeper than the limit: nothing deeper is
// ever built.  Null with the reason when the text is no such JSON.
bool ParseDescription(std::string_view text, Json* doc, std::string* reason) {
  struct TooDeep {};
  // `depth` counts the containers around the one that starts.
  auto limit = [](int depth, Json::parse_event_t event, Json&) {
    // The outermost container arrives with depth 0, so a limit of 3 would allow three nested
    // containers and refuse the fourth, which arrives with depth 3.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kDescriptionDepthMax)
      throw TooDeep{};
    return true;
  };
  // With exceptions turned off, the parser reports bad syntax as a discarded value, while TooDeep,
  // thrown from the callback, passes through it and stops the parse at once.
  try {
    *doc = Json::parse(text, limit, false);
  } catch (const TooDeep&) {
    *reason = "nests deeper than " + std::to_string(kDescriptionDepthMax) + " levels";
    return false;
  }
  if (doc->is_discarded()) {
    *reason = "is not valid JSON";
    return false;
  }
  return true;
}

// A missing or null key gives an empty text, so callers cannot tell it from a text given as empty.
// `where` opens the reason with the place, such as "column 3: ".
std::string Text(const Json& j, const char* key, size_t limit, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) Refuse(where + "\"" + key + "\" is not a text");
  std::string s = it->get<std::string>();
  if (s.size() > limit) Refuse(where + "\"" + key + "\" is longer than " + std::to_string(limit) + " characters");
  return s;
}

template <class T>
T Integer(const Json& j, const char* key, T low, T high, T fallback, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  // The JSON library holds a number written with a fraction or an exponent as a floating one, so
  // 8.0 is refused too.
  if (!it->is_number_integer()) Refuse(where + "\"" + key + "\" is not a whole number");
  const int64_t v = it->get<int64_t>();
  // The bounds are compared in 64 bits before the value is narrowed to T: a measure's statistics
  // of 256 is refused here, where a bare cast to uint8_t would store 0.
  if (v < static_cast<int64_t>(low) || v > static_cast<int64_t>(high))
    Refuse(where + "\"" + key + "\" is out of range");
  return static_cast<T>(v);
}

double Real(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return 0;
  if (!it->is_number() || !std::isfinite(it->get<double>())) Refuse("\"" + std::string(key) + "\" is not a number");
  return it->get<double>();
}

bool Flag(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return false;
  if (!it->is_boolean()) Refuse("\"" + std::string(key) + "\" is not true or false");
  return it->get<bool>();
}

// Returns a list of its own, so that a missing or null key can stand as an empty one and callers
// can loop over the result directly.
Json List(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return Json::array();
  if (!it->is_array()) Refuse("\"" + std::string(key) + "\" is not a list");
  return *it;
}

// The keys of `j` other than the known ones.
Json Others(const Json& j, std::span<const char* const> known) {
  Json out = Json::object();
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool used = false;
    for (const char* k : known) used = used || it.key() == k;
    if (!used) out[it.key()] = it.value();
  }
  return out;
}

// A key listed here is left out of the extra ones, so it must also be read and written by name, or
// it is lost when a description is saved again.
constexpr const char* kColumnKeys[] = {"name", "type", "length", "format", "informat", "label"};
constexpr const char* kTableKeys[] = {
    "label",   "created",     "modified",   "rows",      "deletedRows", "pages",       "pageSize",
    "rowLength", "compression", "reusesSpace", "pointAccess", "auditFlags", "sort", "columns",
    "indexes", "constraints", "namedValues"};

TableColumn ReadColumn(const Json& c, size_t index) {
  const std::string where = "column " + std::to_string(index + 1) + ": ";
  if (!c.is_object()) Refuse(where + "is not an object");
  TableColumn col;
  col.name = Text(c, "name", kFormatNameMax, where);
  if (!IsValidColumnName(col.name)) Refuse(where + "has no valid name");
  // Case does not matter, and the limit of 4 already refuses longer words such as "number". A
  // missing or empty type leaves the column's default kind, just as "num" does.
  const std::string type = Lower(Text(c, "type", 4, where));
  if (type == "char") {
    col.numeric = false;
  } else if (type != "num" && !type.empty()) {
    Refuse(where + "\"type\" is neither \"num\" nor \"char\"");
  }
  col.length = Integer<int32_t>(c, "length", 1, 32767, 8, where);
  for (auto [key, field] : {std::pair{"format", &col.format}, std::pair{"informat", &col.informat}}) {
    const std::string text = Text(c, key, 64, where);
    if (!text.empty() && !ParseColumnFormat(text, field)) Refuse(where + "\"" + key + "\" is no format");
  }
  col.label = Text(c, "label", kLabelMax, where);
  col.extra = Others(c, kColumnKeys);
  return col;
}

}  // namespace

// The size is in bytes, and bytes from 0x80 up pass, so UTF-8 letters are allowed. A space is
// refused only at the front.
bool IsValidColumnName(std::string_view name) {
  if (name.empty() || name.size() > kFormatNameMax) return false;
  for (unsigned char ch : name)
    if (ch < 0x20 || ch == 0x7f) return false;
  return name.front() != ' ';
}

// The JSON library checks for valid UTF-8 when it writes a text out and throws type_error if it is
// not, so a trial dump is the test. WriteTableDescription fails on the same texts.
bool IsStorableText(std::string_view text) {
  try {
    (void)Json(std::string(text)).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// Splits at the last dot: F8.2 gives the name F, width 8 and 2 decimals, and "8." gives an empty
// name and width 8. A text without a dot is refused, and *out is set only on success.
bool ParseColumnFormat(std::string_view text, ColumnFormat* out) {
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return false;
  // The name ends at its last character that is no digit: ISODAYS10. is ISODAYS, width 10.
  size_t digits = dot;
  while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
  ColumnFormat f;
  f.name = Upper(text.substr(0, digits));
  if (f.name.size() > kFormatNameMax) return false;
  // Reads into an int first, so that a number too large for int16_t, such as 40000, is refused
  // instead of wrapping. No digits leave the field at its default, and r.ptr must reach the end,
  // which turns away stray letters as in F8.2X.
  auto number = [](std::string_view s, int16_t* v) {
    if (s.empty()) return true;
    int value = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || value > 32767) return false;
    *v = static_cast<int16_t>(value);
    return true;
  };
  if (!number(text.substr(digits, dot - digits), &f.width) || !number(text.substr(dot + 1), &f.decimals)) return false;
  *out = std::move(f);
  return true;
}

// The reverse of ParseColumnFormat: a width or decimals of zero are left out, so ISODAYS with
// width 10 gives "ISODAYS10.". No format gives an empty text, which ReadColumn takes as none
// again.
std::string ColumnFormatText(const ColumnFormat& f) {
  if (f.empty()) return {};
  std::string s = f.name;
  if (f.width > 0) s += std::to_string(f.width);
  s += '.';
  if (f.decimals > 0) s += std::to_string(f.decimals);
  return s;
}

// Column numbers start at 1, which leaves 0 free to mean that no column has the name.
int32_t TableDescription::Find(std::string_view name) const {
  auto it = byName_.find(Upper(name));
  return it == byName_.end() ? 0 : it->second;
}

void TableDescription::Reindex() {
  byName_.clear();
  byName_.reserve(columns.size());
  // emplace keeps the first of two equal names, and the check for repeated names in
  // ReadTableDescription relies on that.
  for (size_t i = 0; i < columns.size(); ++i) byName_.emplace(Upper(columns[i].name), static_cast<int32_t>(i + 1));
}

// The caller must pass a number from 1 to the count of columns.
void TableDescription::Rename(int32_t number, const std::string& name) {
  TableColumn& c = columns[static_cast<size_t>(number - 1)];
  auto it = byName_.find(Upper(c.name));
  // The old name is dropped only while it still points to this column, so two columns can swap
  // names in two calls. With A as 1 and B as 2, renaming 1 to B makes B point to 1; renaming 2 to
  // A then leaves B alone and adds A for 2.
  if (it != byName_.end() && it->second == number) byName_.erase(it);
  c.name = name;
  byName_[Upper(name)] = number;
}

bool ReadTableDescription(std::string_view text, TableDescription* out, std::string* reason) {
  Json doc;
  if (!ParseDescription(text, &doc, reason)) return false;
  try {
    if (!doc.is_object()) Refuse("is no JSON object");
    auto t = doc.find("table");
    if (t == doc.end() || !t->is_object()) Refuse("has no \"table\" object");
    // Filled apart and moved to *out at the very end, so a refusal halfway leaves the caller's
    // description as it was.
    TableDescription d;
    d.label = Text(*t, "label", kLabelMax, "");
    d.created = Real(*t, "created");
    d.modified = Real(*t, "modified");
    d.rows = Integer<int64_t>(*t, "rows", -1, std::numeric_limits<int64_t>::max(), 0, "");
    d.deletedRows = Integer<int64_t>(*t, "deletedRows", 0, std::numeric_limits<int64_t>::max(), 0, "");
    d.pages = Integer<int32_t>(*t, "pages", 0, INT32_MAX, 0, "");
    d.pageSize = Integer<int32_t>(*t, "pageSize", 0, INT32_MAX, 0, "");
    d.rowLength = Integer<int32_t>(*t, "rowLength", 0, INT32_MAX, 0, "");
    d.compression = Upper(Text(*t, "compression", 8, ""));
    // NO and a missing compression are both held as empty, which WriteTableDescription turns back
    // into NO.
    if (d.compression == "NO") d.compression.clear();
    d.reusesSpace = Flag(*t, "reusesSpace");
    d.pointAccess = Flag(*t, "pointAccess");
    d.auditFlags = Integer<uint32_t>(*t, "auditFlags", 0, 0xffu, 0, "");
    const Json columns = List(*t, "columns");
    d.columns.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) d.columns.push_back(ReadColumn(columns[i], i));
    d.Reindex();
    // With columns Age and AGE, Find gives 1 for both, so column 2 does not find itself and is
    // refused.
    for (size_t i = 0; i < d.columns.size(); ++i)
      if (d.Find(d.columns[i].name) != static_cast<int32_t>(i + 1))
        Refuse("column " + std::to_string(i + 1) + ": the name \"" + d.columns[i].name + "\" is repeated");
    for (const Json& s : List(*t, "sort")) {
      if (!s.is_number_integer()) Refuse("\"sort\" holds something that is no column number");
      const int64_t n = s.get<int64_t>();
      // The sign is kept and only the size must name a column: with three columns, -3 to -1 and 1
      // to 3 pass. The columns must therefore be read before the sort.
      if (n == 0 || n < -static_cast<int64_t>(d.columns.size()) || n > static_cast<int64_t>(d.columns.size()))
        Refuse("\"sort\" names column " + std::to_string(n) + ", which the table lacks");
      d.sort.push_back(static_cast<int32_t>(n));
    }
    // These three stay raw JSON: beyond being lists, their content is not looked at here, and the
    // writer puts it back as it came.
    d.indexes = List(*t, "indexes");
    d.constraints = List(*t, "constraints");
    d.namedValues = List(*t, "namedValues");
    d.extraTable = Others(*t, kTableKeys);
    constexpr const char* kTopKeys[] = {"table"};
    d.extraTop = Others(doc, kTopKeys);
    *out = std::move(d);
    return true;
  } catch (const Refused& r) {
    *reason = r.reason;
    return false;
  }
}

namespace {

ColumnFormat Format(const Json& j, const std::string& where) {
  ColumnFormat format;
  // The text has room for a 32-character name with its width and decimals; the tighter limit of 8
  // is for the name alone, so it can be applied only after parsing.
  const std::string text = Text(j, "format", kFormatNameMax + 12, where);
  if (!text.empty() && !ParseColumnFormat(text, &format)) Refuse(where + "\"format\" is no format");
  if (format.name.size() > kMddbFormatMax) Refuse(where + "\"format\" has a name longer than 8 characters");
  return format;
}

MddbDimension ReadDimension(const Json& j, size_t i) {
  const std::string where = "dimension " + std::to_string(i + 1) + ": ";
  if (!j.is_object()) Refuse(where + "is no object");
  MddbDimension d;
  d.name = Text(j, "name", kMddbNameMax, where);
  d.label = Text(j, "label", kLabelMax, where);
  // Without a number of its own, a dimension takes its place in the list, counted from 1.
  d.number = Integer<int32_t>(j, "number", INT32_MIN, INT32_MAX, static_cast<int32_t>(i + 1), where);
  d.kind = Integer<int32_t>(j, "kind", INT32_MIN, INT32_MAX, 1, where);
  d.format = Format(j, where);
  return d;
}

MddbMeasure ReadMeasure(const Json& j, size_t i) {
  const std::string where = "measure " + std::to_string(i + 1) + ": ";
  if (!j.is_object()) Refuse(where + "is no object");
  MddbMeasure m;
  m.name = Text(j, "name", kMddbNameMax, where);
  m.weight = Text(j, "weight", kMddbNameMax, where);
  m.label = Text(j, "label", kLabelMax, where);
  m.statistics = Integer<uint8_t>(j, "statistics", 0, 0xff, 0, where);
  m.format = Format(j, where);
  return m;
}

MddbAggregation ReadAggregation(const Json& j, size_t i, size_t dimensions) {
  const std::string where = "aggregation " + std::to_string(i + 1) + ": ";
  if (!j.is_object()) Refuse(where + "is no object");
  MddbAggregation a;
  a.name = Text(j, "name", kMddbNameMax, where);
  a.number = Integer<int32_t>(j, "number", INT32_MIN, INT32_MAX, 0, where);
  a.flags = Integer<int32_t>(j, "flags", INT32_MIN, INT32_MAX, 0, where);
  for (const Json& n : List(j, "dimensions")) {
    if (!n.is_string() || n.get<std::string>().size() > kMddbNameMax) Refuse(where + "a dimension is no name");
    a.dimensions.push_back(n.get<std::string>());
  }
  // Each aggregation has a slot for every dimension of the database, no more.
  if (a.dimensions.size() > dimensions) Refuse(where + "names more dimensions than the database has");
  return a;
}

}  // namespace

// Works in the steps of ReadTableDescription, except that keys it does not know are dropped rather
// than kept.
bool ReadMddbDescription(std::string_view text, MddbDescription* out, std::string* reason) {
  Json doc;
  if (!ParseDescription(text, &doc, reason)) return false;
  try {
    if (!doc.is_object()) Refuse("is no JSON object");
    auto m = doc.find("mddb");
    if (m == doc.end() || !m->is_object()) Refuse("has no \"mddb\" object");
    MddbDescription d;
    d.label = Text(*m, "label", kLabelMax, "");
    d.created = Real(*m, "created");
    d.version = Integer<int32_t>(*m, "version", INT32_MIN, INT32_MAX, 0, "");
    d.further = Integer<int32_t>(*m, "further", INT32_MIN, INT32_MAX, 0, "");
    d.flags = Integer<uint8_t>(*m, "flags", 0, 0xff, 0, "");
    // The source may be missing or null, which leaves its fields at their defaults; anything else
    // that is not an object is refused.
    if (auto s = m->find("source"); s != m->end() && !s->is_null()) {
      if (!s->is_object()) Refuse("\"source\" is no object");
      d.sourceLibref = Text(*s, "libref", 8, "source: ");
      d.sourceName = Text(*s, "name", kMddbNameMax, "source: ");
      d.sourceType = Text(*s, "type", 8, "source: ");
      d.sourceExtra = Text(*s, "extra", kLabelMax, "source: ");
    }
    const Json dimensions = List(*m, "dimensions"), measures = List(*m, "measures"),
               aggregations = List(*m, "aggregations");
    // The dimensions must come before the aggregations, since ReadAggregation is given their final
    // count as its limit.
    for (size_t i = 0; i < dimensions.size(); ++i) d.dimensions.push_back(ReadDimension(dimensions[i], i));
    for (size_t i = 0; i < measures.size(); ++i) d.measures.push_back(ReadMeasure(measures[i], i));
    for (size_t i = 0; i < aggregations.size(); ++i)
      d.aggregations.push_back(ReadAggregation(aggregations[i], i, d.dimensions.size()));
    *out = std::move(d);
    return true;
  } catch (const Refused& r) {
    *reason = r.reason;
    return false;
  }
}

std::optional<std::string> WriteTableDescription(const TableDescription& d) {
  // The kept keys go in first and the known ones are set over them, here and for each column, so
  // an extra key with a known name cannot displace the real value.
  Json t = d.extraTable;
  t["label"] = d.label;
  // The JSON library writes a number that is not finite as null, which Real reads back as 0.
  t["created"] = d.created;
  t["modified"] = d.modified;
  t["rows"] = d.rows;
  t["deletedRows"] = d.deletedRows;
  t["pages"] = d.pages;
  t["pageSize"] = d.pageSize;
  t["rowLength"] = d.rowLength;
  t["compression"] = d.compression.empty() ? "NO" : d.compression;
  t["reusesSpace"] = d.reusesSpace;
  t["pointAccess"] = d.pointAccess;
  t["auditFlags"] = d.auditFlags;
  t["sort"] = d.sort;
  Json columns = Json::array();
  for (const TableColumn& c : d.columns) {
    Json j = c.extra;
    j["name"] = c.name;
    j["type"] = c.numeric ? "num" : "char";
    j["length"] = c.length;
    j["format"] = ColumnFormatText(c.format);
    j["informat"] = ColumnFormatText(c.informat);
    j["label"] = c.label;
    columns.push_back(std::move(j));
  }
  t["columns"] = std::move(columns);
  t["indexes"] = d.indexes;
  t["constraints"] = d.constraints;
  t["namedValues"] = d.namedValues;
  Json doc = d.extraTop;
  doc["table"] = std::move(t);
  // dump throws when a text anywhere in the document, a kept one included, is not valid UTF-8; the
  // caller then gets no description at all rather than part of one.
  try {
    return doc.dump() + "\n";
  } catch (const Json::type_error&) {
    return std::nullopt;
  }
}

}  // namespace sim
