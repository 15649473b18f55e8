// The description of a DATA, TABLE or VIEW member: what its properties show and what
// its label and column edits change.  It lies beside the member's file, the file's name
// with ".json" added: {"table": {...}} with the table's facts, columns, indexes,
// constraints and named values.  Keys the host does not know are kept where they stood,
// so an edit writes back everything it read.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sim {

inline constexpr char kDescriptionSuffix[] = ".json";
// No description larger is read or written: one of a table of many thousand columns is a
// few megabytes.
inline constexpr size_t kDescriptionLimit = size_t{16} << 20;
// The deepest a description may nest (the file's object is level 1); a deeper one is
// refused, so that what reads, copies and writes one never recurses without bound.
inline constexpr int kDescriptionDepthMax = 128;

// A format or informat: "AMOUNT12.2" is name AMOUNT, width 12, decimals 2.
struct ColumnFormat {
  std::string name;
  int16_t width = 0;
  int16_t decimals = 0;
  bool empty() const { return name.empty() && width == 0 && decimals == 0; }
};
// False for a text that is no format (no period, a width or decimals too large).
bool ParseColumnFormat(std::string_view text, ColumnFormat* out);
std::string ColumnFormatText(const ColumnFormat& format);

struct TableColumn {
  std::string name;   // as written; found by its upper-cased form
  bool numeric = true;
  int32_t length = 8;
  ColumnFormat format, informat;
  std::string label;
  nlohmann::json extra = nlohmann::json::object();  // its keys the host does not use
};

struct TableDescription {
  std::string label;
  double created = 0, modified = 0;  // seconds, the host's date-time
  int64_t rows = 0;                  // -1: not known
  int64_t deletedRows = 0;
  int32_t pages = 0, pageSize = 0, rowLength = 0;
  std::string compression;  // empty (none), YES, CHAR or BINARY
  bool reusesSpace = false, pointAccess = false;
  uint32_t auditFlags = 0;
  std::vector<int32_t> sort;  // column numbers, negative descending
  std::vector<TableColumn> columns;
  // Kept as written: the tabs that show them read them from here.
  nlohmann::json indexes = nlohmann::json::array();
  nlohmann::json constraints = nlohmann::json::array();
  nlohmann::json namedValues = nlohmann::json::array();
  nlohmann::json extraTable = nlohmann::json::object();  // the table object's unknown keys
  nlohmann::json extraTop = nlohmann::json::object();    // the file's unknown keys

  // Column number (from 1) of a name, case ignored; 0 when none.
  int32_t Find(std::string_view name) const;
  // After columns were added, renamed or removed.
  void Reindex();
  // Column `number` takes a new name: only its own entry of the index changes.
  void Rename(int32_t number, const std::string& name);

 private:
  std::unordered_map<std::string, int32_t> byName_;
};

// Reads a description; false, with the reason, for bad JSON, one nested deeper than
// kDescriptionDepthMax, or a description of the wrong shape (a repeated column name, a
// sort on a column it lacks, a label too long).
bool ReadTableDescription(std::string_view text, TableDescription* out, std::string* reason);
// Compact, one line: its size follows what it holds, however deep the kept keys nest.
// None when a text of it cannot be written as JSON (bytes that are not UTF-8).
std::optional<std::string> WriteTableDescription(const TableDescription& description);

// The description of an MDDB member, beside its file as a table's is: {"mddb": {"label",
// "created", "version", "flags", "further", "source": {"libref", "name", "type",
// "extra"}, "dimensions": [{"name", "number", "kind", "format", "label"}], "measures":
// [{"name", "weight", "format", "statistics", "label"}], "aggregations": [{"name",
// "number", "flags", "dimensions": [names]}]}}.  Read only: nothing writes it.
struct MddbDimension {
  std::string name, label;
  int32_t number = 0, kind = 1;
  ColumnFormat format;
};
struct MddbMeasure {
  std::string name, weight, label;
  ColumnFormat format;
  uint8_t statistics = 0;
};
struct MddbAggregation {
  std::string name;
  int32_t number = 0, flags = 0;
  std::vector<std::string> dimensions;
};
struct MddbDescription {
  std::string label;
  double created = 0;
  int32_t version = 0, further = 0;
  uint8_t flags = 0;
  std::string sourceLibref, sourceName, sourceType, sourceExtra;
  std::vector<MddbDimension> dimensions;
  std::vector<MddbMeasure> measures;
  std::vector<MddbAggregation> aggregations;
};
// False, with the reason, for bad JSON or a description of the wrong shape (a text
// longer than its field, an aggregation of more dimensions than the database has).
bool ReadMddbDescription(std::string_view text, MddbDescription* out, std::string* reason);

// Whether a column name can be a column's: 1 to 32 characters, no control characters.
bool IsValidColumnName(std::string_view name);
// Whether a description can hold the text: it is UTF-8.
bool IsStorableText(std::string_view text);

}  // namespace sim
