// The selector controls' attributes: one table of every code the four selectors know,
// with which of them take it, which answer it and where the record keeps it, read by
// SetAttributes, GetAttributes and CleanupResources alike.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/nodes.h"
#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/text.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

namespace {

// How a code is stored and answered.
enum class Rule : uint8_t {
  Flag16,          // a 16-bit option
  Value32,         // a 32-bit value
  Width,           // a 32-bit value above a minimum of character cells
  Height,
  Hook,            // the owner's function
  OwnerData,       // handed to the owner callback; no change for the dialog
  Count,           // told to the dialog only when 1 is involved
  Heading,         // the record's own copy
  Description,     // at most SelectorDescriptionMax bytes
  DefaultLibrary,  // an 8-byte name
  CatalogName,     // a 32-byte name
  InitialNames,    // the record's own copy of a list
  ValueList,       // stored by the dialog's list rules
  CatalogItems,
  ChosenCount,     // answers only: what the user chose
  ChosenList,
  ChosenText,
};

constexpr uint8_t L = ColumnLibrary, E = ColumnEntry, F = ColumnFile, M = ColumnMember;
constexpr uint8_t All = L | E | F | M;

struct AttributeRow {
  int16_t code;
  Rule rule;
  uint32_t type;  // the value type it is answered in
  uint8_t set;   // the selectors that take it
  uint8_t get;   // the selectors that answer it
  size_t field;  // where the record keeps it
  size_t answered = SIZE_MAX;  // where it is answered from, when not `field`
};

#define AT(f) offsetof(SelectorControlRecord, f)
constexpr AttributeRow kAttributes[] = {
    {attr::Enabled, Rule::Flag16, AttrShort, All, All, AT(enabled)},
    {attr::CallbackData, Rule::OwnerData, AttrPointer, All, All, AT(ownerData)},
    {attr::X, Rule::Value32, AttrInteger, All, All, AT(x)},
    {attr::Y, Rule::Value32, AttrInteger, All, All, AT(y)},
    {attr::Width, Rule::Width, AttrInteger, All, All, AT(width)},
    {attr::Height, Rule::Height, AttrInteger, All, All, AT(height)},
    {attr::Shown, Rule::Flag16, AttrShort, All, All, AT(shown)},
    {attr::SelectorFullName, Rule::ChosenText, AttrTextAlt, 0, E | M, 0},
    {attr::SelectorCount, Rule::Count, AttrInteger, All, All, AT(count)},
    {attr::SelectorHeading, Rule::Heading, AttrTextAlt, All, All, AT(heading)},
    {attr::SelectorChosenCount, Rule::ChosenCount, AttrInteger, 0, All, 0},
    {attr::SelectorChosenFiles, Rule::ChosenList, AttrTextList, 0, F, AT(returnedFirstCells)},
    {attr::SelectorChosenLibraries, Rule::ChosenList, AttrTextList, 0, L, AT(returnedFirstCells)},
    {attr::SelectorChosenTypeColumn, Rule::ChosenList, AttrTextList, 0, L | F, AT(returnedThirdCells)},
    {attr::SelectorChosenLibrary, Rule::ChosenText, AttrTextAlt, 0, E | M, 0},
    {attr::SelectorChosenCatalog, Rule::ChosenText, AttrTextAlt, 0, E, 0},
    {attr::SelectorChosenMembers, Rule::ChosenList, AttrTextList, 0, M, AT(returnedMembers)},
    {attr::SelectorChosenEntries, Rule::ChosenList, AttrTextList, 0, E, AT(returnedEntries)},
    {attr::SelectorChosenTypes, Rule::ChosenList, AttrTextList, 0, E | M, AT(returnedTypes)},
    {attr::SelectorChosenDescriptions, Rule::ChosenList, AttrTextList, 0, M, AT(returnedDescriptions)},
    {attr::SelectorEngines, Rule::ValueList, AttrTextList, L, 0, AT(engines)},
    {attr::SelectorEntryTypes, Rule::ValueList, AttrTextList, E, 0, AT(names)},
    {attr::SelectorNames, Rule::ValueList, AttrTextList, M, M, AT(names)},
    {attr::SelectorMemberTypes, Rule::ValueList, AttrTextList, E | M, M, AT(memberTypes)},
    {attr::SelectorFileList, Rule::ValueList, AttrTextList, F, 0, 0},
    {attr::SelectorMode, Rule::Value32, AttrInteger, All, All, AT(mode)},
    {attr::SelectorOwnerHook, Rule::Hook, AttrCallback, All, All, AT(ownerHook)},
    {attr::SelectorCreateLibrary, Rule::Flag16, AttrShort, L | E | M, L | E | M, AT(createLibrary)},
    {attr::SelectorAcceptNew, Rule::Flag16, AttrShort, E | M, E | M, AT(acceptNew)},
    {attr::SelectorAcceptNewEntry, Rule::Flag16, AttrShort, E, E, AT(acceptNewEntry)},
    // The file selector keeps its option where the others keep Create Library, and answers
    // the file option its create routine set.
    {attr::SelectorFileOption, Rule::Flag16, AttrShort, F, F, AT(createLibrary), AT(fileOption)},
    {attr::SelectorDefaultLibrary, Rule::DefaultLibrary, AttrTextAlt, E | M, M, AT(defaultLibrary)},
    {attr::SelectorInitialLibraries, Rule::InitialNames, AttrTextList, L, 0, AT(initialLibraries)},
    {attr::SelectorCatalogName, Rule::CatalogName, AttrTextAlt, E, 0, AT(catalogName)},
    {attr::SelectorInitialMembers, Rule::InitialNames, AttrTextList, M, M, AT(initialMembers)},
    {attr::SelectorInitialEntries, Rule::InitialNames, AttrTextList, E, 0, AT(initialEntries)},
    {attr::SelectorInitialFiles, Rule::InitialNames, AttrTextList, F, 0, AT(initialFiles)},
    {attr::SelectorLibraries, Rule::ValueList, AttrTextList, L | E | M, M, AT(libraries)},
    {attr::SelectorCatalogItems, Rule::CatalogItems, AttrCatalogItems, E | M, M, AT(catalogItems)},
    {attr::SelectorFileValues, Rule::ValueList, AttrTextList, F, 0, AT(fileValues)},
    {attr::SelectorOwnButtons, Rule::Flag16, AttrShort, All, All, AT(ownButtons)},
    {attr::SelectorOption8239, Rule::Flag16, AttrShort, All, All, AT(option8239)},
    {attr::SelectorOption8240, Rule::Flag16, AttrShort, All, All, AT(option8240)},
    {attr::SelectorDescriptionOption, Rule::Flag16, AttrShort, E, E, AT(descriptionOption)},
    {attr::SelectorDescription, Rule::Description, AttrTextAlt, E, E, AT(description)},
};
#undef AT

// The selector stops reading the owner's list once it holds this many changes, or this many
// lists, for the dialog.
constexpr size_t kMostChanges = 50;
// Widths and heights of no more character cells than these are not taken.
constexpr int64_t kLeastWidthCells = 15, kLeastHeightCells = 10;

const AttributeRow* RowOf(int16_t code) {
  for (const AttributeRow& row : kAttributes)
    if (row.code == code) return &row;
  return nullptr;
}

template <class T>
T& Field(SelectorControlRecord& r, size_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&r) + offset);
}

// The cell of the result rows that a list of the chosen items holds: the type column's,
// or the name's.
int32_t ChosenColumn(int16_t code) {
  return code == attr::SelectorChosenTypeColumn || code == attr::SelectorChosenTypes ? 2 : 0;
}

size_t Answered(const AttributeRow& row) { return row.answered != SIZE_MAX ? row.answered : row.field; }

// A text entry's bytes; none when it holds no text.
int32_t TextLength(const ControlAttribute& a) {
  return a.pointer != nullptr ? static_cast<int32_t>(std::clamp<int64_t>(a.value, 0, INT32_MAX)) : 0;
}

class Changes {
 public:
  explicit Changes(SelectorControlRecord& r) : r_(r) {}
  bool full() const { return changes_.size() >= kMostChanges || lists_.size() >= kMostChanges; }
  void Add(ControlAttribute change) { changes_.push_back(change); }
  void Gather(const ControlAttribute& a, int32_t from) {
    lists_.push_back(a);
    from_.push_back(from);
  }
  // Hands the changes and the lists to the dialog; the owner's entries get the statuses
  // that the lists earned.
  Status HandOn(ControlAttribute* list) {
    Status s = 0;
    if (!r_.building && !changes_.empty())
      s |= SelectorApplyAttributes(&r_, changes_.data(), static_cast<int32_t>(changes_.size()));
    if (!lists_.empty()) {
      s |= SelectorApplyListAttributes(&r_, lists_.data(), static_cast<int32_t>(lists_.size()));
      for (size_t k = 0; k < lists_.size(); ++k)
        if (lists_[k].status != 0) list[from_[k]].status = lists_[k].status;
    }
    return s;
  }

 private:
  SelectorControlRecord& r_;
  std::vector<ControlAttribute> changes_;
  std::vector<ControlAttribute> lists_;
  std::vector<int32_t> from_;
};

// Stores a scalar that changed and notes the change; the same value again changes nothing.
void SetScalar(SelectorControlRecord& r, const AttributeRow& row, const ControlAttribute& a, Changes& changes) {
  uint32_t& field = Field<uint32_t>(r, row.field);
  if (row.rule == Rule::Flag16) {
    const auto value = static_cast<uint16_t>(a.value);
    if (static_cast<uint16_t>(field) == value) return;
    field = value;
    if (row.code == attr::SelectorOwnButtons) r.noOwnButtons = value == 0 ? 1 : 0;
    changes.Add(ControlAttribute{row.code, 0, row.type, 0, 0, static_cast<int16_t>(value), nullptr});
    return;
  }
  const auto value = static_cast<uint32_t>(a.value);
  const int64_t least = row.rule == Rule::Width    ? kLeastWidthCells * r.cellWidth
                        : row.rule == Rule::Height ? kLeastHeightCells * r.cellHeight
                                                   : INT64_MIN;
  if (static_cast<int32_t>(value) <= least || field == value) return;
  field = value;
  changes.Add(ControlAttribute{row.code, 0, row.type, 0, 0, static_cast<int32_t>(value), nullptr});
}

Status SetHeading(SelectorControlRecord& r, const ControlAttribute& a, Changes& changes) {
  MemoryPool* pool = SelectorPool(&r);
  if (r.heading != nullptr) PoolFree(pool, r.heading);
  r.heading = nullptr;
  r.headingLength = 0;
  const int32_t length = TextLength(a);
  if (length > 0) {
    r.heading = static_cast<char*>(AllocatorAlloc(pool, length, PoolFlagsText));
    if (r.heading == nullptr) return StatusFailed;
    std::memcpy(r.heading, a.pointer, static_cast<size_t>(length));
    r.headingLength = static_cast<uint32_t>(length);
  }
  changes.Add(AttrStr(attr::SelectorHeading, r.heading, length));
  return 0;
}

// Sets a name into its field, blank padded, with its length beside it when the field is
// counted.  A name longer than its field (trailing blanks aside) would be another name cut
// short: false, the field as it was.
template <size_t N>
bool SetName(const ControlAttribute& a, char (&field)[N], int16_t* length) {
  const auto* text = static_cast<const char*>(a.pointer);
  const std::string_view name(text, TrimmedLength(text, TextLength(a)));
  if (name.size() > N) return false;
  SetBlankPadded(field, name);
  if (length != nullptr) *length = static_cast<int16_t>(name.size());
  return true;
}

}  // namespace

Status SelectorSetAttributes(const SelectorVariant& v, SelectorControlRecord& r, ControlAttribute* list, int32_t count) {
  if (count < 1 || list == nullptr) return 0;
  Changes changes(r);
  bool ignored = false;
  auto refuse = [&ignored](ControlAttribute& a, Status why) {
    a.status = static_cast<uint32_t>(why);
    ignored = true;
  };
  int32_t i = 0;
  for (; i < count && !changes.full(); ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    const AttributeRow* row = RowOf(a.code);
    if (row == nullptr || (row->set & v.column) == 0) {
      refuse(a, StatusAttributeUnsupported);
      continue;
    }
    switch (row->rule) {
      case Rule::Flag16:
      case Rule::Value32:
      case Rule::Width:
      case Rule::Height: SetScalar(r, *row, a, changes); break;
      case Rule::Hook: {
        void* hook = AttrValuePointer(a);
        if (hook != r.ownerHook) {
          r.ownerHook = hook;
          changes.Add(ControlAttribute{attr::SelectorOwnerHook, 0, 0, 0, 0, 0, nullptr});
        }
        break;
      }
      case Rule::OwnerData: r.ownerData = AttrValuePointer(a); break;
      case Rule::Count: {
        const auto n = static_cast<int32_t>(a.value);
        if (n != r.count && (n == 1 || r.count == 1)) changes.Add(AttrInt(attr::SelectorCount, n));
        r.count = n;
        break;
      }
      case Rule::Heading:
        if (SetHeading(r, a, changes) != 0) return StatusFailed;
        break;
      case Rule::Description:
        r.descriptionLength = static_cast<int16_t>(std::min(TextLength(a), SelectorDescriptionMax));
        if (r.descriptionLength > 0) std::memcpy(r.description, a.pointer, static_cast<size_t>(r.descriptionLength));
        changes.Add(ControlAttribute{attr::SelectorDescription, 0, AttrTextAlt, 0, 0, r.descriptionLength, r.description});
        break;
      case Rule::DefaultLibrary:
        if (!SetName(a, r.defaultLibrary.text, nullptr)) refuse(a, StatusFieldOverflow);
        break;
      case Rule::CatalogName:
        if (!SetName(a, r.catalogName.text, &r.catalogName.length)) refuse(a, StatusFieldOverflow);
        break;
      case Rule::InitialNames: {
        SelectorValueList& copy = Field<SelectorValueList>(r, row->field);
        FreeValueList(SelectorPool(&r), copy);
        if (CopyValueList(SelectorPool(&r), a, copy, v.longestInitialName) != 0) return StatusFailed;
        break;
      }
      case Rule::ValueList:
      case Rule::CatalogItems: changes.Gather(a, i); break;
      case Rule::ChosenCount:
      case Rule::ChosenList:
      case Rule::ChosenText: break;  // no selector takes them
    }
  }
  // Past the limits nothing is read: the owner learns which entries were not applied.
  for (; i < count; ++i) refuse(list[i], StatusAttributeUnsupported);
  return (ignored ? StatusAttributesIgnored : 0) | changes.HandOn(list);
}

Status SelectorGetAttributes(const SelectorVariant& v, SelectorControlRecord& r, ControlAttribute* list, int32_t count) {
  if (count < 1 || list == nullptr) return 0;
  Status result = 0;
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    const AttributeRow* row = RowOf(a.code);
    if (row == nullptr || (row->get & v.column) == 0) {
      a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
      result = StatusAttributesIgnored;
      continue;
    }
    const size_t at = Answered(*row);
    if (row->rule == Rule::ChosenList || row->rule == Rule::ChosenText) {
      Status s = 0;
      if (row->code == attr::SelectorChosenDescriptions) s = SelectorReturnDescriptions(r, a);
      else if (row->rule == Rule::ChosenList)
        s = SelectorReturnCells(r, Field<TextItem*>(r, row->field), ChosenColumn(row->code), a);
      else if (row->code == attr::SelectorFullName) s = SelectorReturnFullName(r, v.column == ColumnEntry, a);
      else SelectorReturnPlace(r, row->code, a);
      if (s == StatusListReturned) result = s;
      else if (s != 0) return s;  // what follows is not answered
      continue;
    }
    int64_t value = 0;
    const void* pointer = nullptr;
    switch (row->rule) {
      case Rule::Flag16: value = static_cast<int16_t>(Field<uint32_t>(r, at)); break;
      case Rule::Value32:
      case Rule::Width:
      case Rule::Height:
      case Rule::Count: value = static_cast<int32_t>(Field<uint32_t>(r, at)); break;
      case Rule::Hook: value = reinterpret_cast<intptr_t>(r.ownerHook); break;
      case Rule::OwnerData: value = reinterpret_cast<intptr_t>(r.ownerData); break;
      case Rule::Heading:
        if (r.heading == nullptr) continue;  // no heading: the entry stays as it was given
        value = r.headingLength;
        pointer = r.heading;
        break;
      case Rule::Description:
        if (r.descriptionOption) {
          value = r.descriptionLength;
          pointer = r.description;
        }
        break;
      case Rule::DefaultLibrary:
        value = sizeof r.defaultLibrary;
        pointer = r.defaultLibrary.text;
        break;
      case Rule::InitialNames:
      case Rule::ValueList:
        value = Field<SelectorValueList>(r, at).count;
        pointer = Field<SelectorValueList>(r, at).items;
        break;
      case Rule::CatalogItems:
        value = r.catalogItems.count;
        pointer = r.catalogItems.items;
        break;
      case Rule::ChosenCount: value = r.dialog != nullptr ? r.dialog->resultRowCount : 0; break;
      case Rule::ChosenList:  // answered above
      case Rule::ChosenText:
      case Rule::CatalogName: break;
    }
    a = ControlAttribute{a.code, 0, row->type, 0, 0, value, const_cast<void*>(pointer)};
  }
  return result;
}

Status SelectorCleanupResources(const SelectorVariant& v, SelectorControlRecord& r, const ControlAttribute* list,
                                int32_t count) {
  MemoryPool* pool = SelectorPool(&r);
  // What the selector holds by code: the lists it handed out, its own copies of initial
  // names and the stored value lists.
  auto release = [&](const AttributeRow& row) {
    switch (row.rule) {
      case Rule::ChosenList:
        if ((row.get & v.column) != 0) {
          TextItem*& returned = Field<TextItem*>(r, row.field);
          if (returned != nullptr) PoolFree(pool, returned);
          returned = nullptr;
        }
        break;
      case Rule::InitialNames:
        if ((row.set & v.column) != 0) FreeValueList(pool, Field<SelectorValueList>(r, row.field));
        break;
      case Rule::ValueList:
      case Rule::CatalogItems:
        if ((row.set & v.column) != 0) {
          const ControlAttribute code = AttrQuery(row.code);
          SelectorFreeAttributeValues(&r, &code, 1);
        }
        break;
      default: break;
    }
  };
  if (list == nullptr) {
    for (const AttributeRow& row : kAttributes) release(row);
    if (r.fullName != nullptr) PoolFree(pool, r.fullName);
    r.fullName = nullptr;
    return 0;
  }
  for (int32_t i = 0; i < count; ++i)
    if (const AttributeRow* row = RowOf(list[i].code)) release(*row);
  return 0;
}

}  // namespace zolzu2
