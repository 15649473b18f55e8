// What a selector hands its owner of the user's choice: lists of the chosen items' cells,
// the full name of the first, and the chosen members' descriptions.  Every list is one
// pool block holding its pairs and their texts, so that it stays whole after the dialog
// frees or remakes its result rows, and goes back to the pool in one piece.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/tables.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/pool_memory.h"
#include "module/routine_vector.h"
#include "module/text.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

namespace {

// The cells of the rows, copied with their texts into one block; null when it cannot be had.
template <class CellOf>
TextItem* CopyCells(MemoryPool* pool, int32_t rows, CellOf cellOf) {
  int64_t bytes = rows * int64_t{sizeof(TextItem)};
  for (int32_t i = 0; i < rows; ++i) bytes += cellOf(i).length;
  auto* pairs = static_cast<TextItem*>(AllocatorAlloc(pool, bytes, PoolFlagsRecord));
  if (pairs == nullptr) return nullptr;
  char* text = reinterpret_cast<char*>(pairs + rows);
  for (int32_t i = 0; i < rows; ++i) {
    const TextItem cell = cellOf(i);
    pairs[i] = TextItem{cell.length, 0, cell.length > 0 ? text : nullptr};
    if (cell.length > 0) std::memcpy(text, cell.text, cell.length);
    text += cell.length;
  }
  return pairs;
}

TextItem CellOf(const SelectorDialogRecord& d, int32_t row, int32_t cell) {
  if (cell >= d.resultCells || d.resultRows[row][cell].text == nullptr) return TextItem{0, 0, nullptr};
  return d.resultRows[row][cell];
}

constexpr int32_t kTypeCell = 2;

// A row's type as the owner takes it: the member selector lists a catalog as the list's
// "Catalog..." row, whose member type is CATALOG.
TextItem TypeCellOf(const SelectorDialogRecord& d, int32_t row) {
  static constexpr char kCatalog[] = "CATALOG";
  const TextItem type = CellOf(d, row, kTypeCell);
  if (d.kind == DialogMember && SelectorIsCatalogType(type)) return TextItem{sizeof kCatalog - 1, 0, kCatalog};
  return type;
}

// A chosen library's engine, as the host has it assigned; nothing for a name that is no
// assigned library (a Save window's new one).
std::string EngineOf(const TextItem& name) {
  char libref[LibrefLength];
  if (name.text == nullptr || !SetBlankPadded(libref, std::string_view(name.text, name.length))) return {};
  UpcaseName8(libref);
  LibraryInfo info{};
  if (CheckLibrary(libref, &info) != 0) return {};
  return std::string(info.engine, static_cast<size_t>(TrimmedLength(info.engine, sizeof info.engine)));
}

int32_t RowCount(const SelectorControlRecord& r) {
  return r.dialog != nullptr && r.dialog->resultRows != nullptr ? r.dialog->resultRowCount : 0;
}

void ReleaseReturned(MemoryPool* pool, TextItem*& returned) {
  if (returned != nullptr) PoolFree(pool, returned);
  returned = nullptr;
}


constexpr char kDataType[] = "DATA    ", kTableType[] = "TABLE   ";

// The description of a chosen member: a catalog's own, a data member's label, nothing for
// the other types, nor for a name that is no member yet (a Save window's new name).  A
// member that cannot be opened or read ends the reading with the host's status.
Status Describe(const char* library8, const TextItem& name, const TextItem& type, std::string& into) {
  into.clear();
  auto is = [&type](const char* type8) {
    return type.text != nullptr &&
           EqualIgnoreCase(type.text, TrimmedLength(type.text, type.length), type8, TrimmedLength(type8, TypeLength));
  };
  const int32_t length = static_cast<int32_t>(std::min<uint32_t>(name.length, NameLength));
  if (SelectorIsCatalogType(type)) {
    CatalogOpenRequest request{};
    std::memcpy(request.libref, library8, LibrefLength);
    request.name.length = static_cast<int16_t>(length);
    std::memcpy(request.name.text, name.text, static_cast<size_t>(length));
    request.mode = CatalogRead;
    OpenCatalog catalog;
    const Status opened = catalog.Open(&request);
    if (StatusIs(opened, StatusMemberNotFound)) return 0;
    if (opened < 0 || !catalog) return opened < 0 ? opened : StatusFailed;
    DescriptionRecord description{};
    if (const Status s = HostCatalogQuery(catalog.get(), CatalogQueryDescription, &description)) return s;
    into.assign(description.text, static_cast<size_t>(std::clamp<int16_t>(description.length, 0, DescriptionLength)));
    return 0;
  }
  if (!is(kDataType) && !is(kTableType)) return 0;
  MemberOpenRequest request = MakeMemberOpenRequest(library8, name.text, length, kDataType, TableOpenRead);
  OpenTable table;
  const Status opened = HostLibraryKeepsNameCase(library8) != 0
                            ? HostTableOpen(table.out(), &request)
                            : ThroughVector<routine::MemberOpData>::Call(table.out(), &request);
  if (StatusIs(opened, StatusMemberNotFound)) return 0;
  if (opened != 0) return opened;
  if (!table) return StatusFailed;
  TableLabelText label{};
  if (const Status s = HostTableAttribute(table.get(), TableLabel, &label); s != 0) return s;
  into.assign(label.text, static_cast<size_t>(std::clamp<int16_t>(label.length, 0, TableLabelLength)));
  return 0;
}

}  // namespace

Status SelectorReturnCells(SelectorControlRecord& r, TextItem*& returned, int32_t cell, ControlAttribute& a) {
  MemoryPool* pool = SelectorPool(&r);
  ReleaseReturned(pool, returned);
  const int32_t rows = RowCount(r);
  a = ControlAttribute{a.code, 0, AttrTextList, 0, 0, 0, nullptr};
  if (rows == 0) return 0;
  const SelectorDialogRecord& d = *r.dialog;
  // The library list's type column names the kind of row; the owner asks for each
  // library's engine.
  std::vector<std::string> engines;
  if (cell == kTypeCell && d.kind == DialogLibrary)
    for (int32_t i = 0; i < rows; ++i) engines.push_back(EngineOf(CellOf(d, i, 0)));
  returned = CopyCells(pool, rows, [&](int32_t i) {
    if (!engines.empty()) {
      const std::string& engine = engines[static_cast<size_t>(i)];
      return TextItem{static_cast<uint32_t>(engine.size()), 0, engine.data()};
    }
    return cell == kTypeCell ? TypeCellOf(d, i) : CellOf(d, i, cell);
  });
  if (returned == nullptr) return StatusFailed;
  a.value = rows;
  a.pointer = returned;
  return StatusListReturned;
}

Status SelectorReturnDescriptions(SelectorControlRecord& r, ControlAttribute& a) {
  MemoryPool* pool = SelectorPool(&r);
  ReleaseReturned(pool, r.returnedDescriptions);
  r.unreadDescription = -1;
  const int32_t rows = RowCount(r);
  a = ControlAttribute{a.code, 0, AttrTextList, 0, 0, 0, nullptr};
  if (rows == 0) return 0;
  const SelectorDialogRecord& d = *r.dialog;
  std::vector<std::string> descriptions(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) {
    const Status s = Describe(r.currentLibrary.text, CellOf(d, i, 0), CellOf(d, i, kTypeCell), descriptions[static_cast<size_t>(i)]);
    if (s != 0) {
      r.unreadDescription = i;
      return s;
    }
  }
  r.returnedDescriptions = CopyCells(pool, rows, [&descriptions](int32_t i) {
    const std::string& t = descriptions[static_cast<size_t>(i)];
    return TextItem{static_cast<uint32_t>(t.size()), 0, t.data()};
  });
  if (r.returnedDescriptions == nullptr) return StatusFailed;
  a.value = rows;
  a.pointer = r.returnedDescriptions;
  return StatusListReturned;
}

Status SelectorReturnFullName(SelectorControlRecord& r, bool withCatalog, ControlAttribute& a) {
  MemoryPool* pool = SelectorPool(&r);
  if (r.fullName != nullptr) PoolFree(pool, r.fullName);
  r.fullName = nullptr;
  a = ControlAttribute{a.code, 0, AttrTextAlt, 0, 0, 0, nullptr};
  if (RowCount(r) == 0) return 0;
  const SelectorDialogRecord& d = *r.dialog;
  const TextItem name = CellOf(d, 0, 0), type = TypeCellOf(d, 0);
  const int32_t library = TrimmedLength(r.currentLibrary.text, LibrefLength);
  const int32_t catalog = withCatalog ? std::clamp<int32_t>(r.currentCatalog.length, 0, NameLength) : 0;
  const int64_t bytes = library + 1 + (withCatalog ? catalog + 1 : 0) + name.length + 1 + type.length;
  r.fullName = static_cast<char*>(AllocatorAlloc(pool, bytes, PoolFlagsText));
  if (r.fullName == nullptr) return StatusFailed;
  char* at = r.fullName;
  auto put = [&at](const char* text, size_t length) {
    if (length > 0) std::memcpy(at, text, length);
    at += length;
  };
  put(r.currentLibrary.text, static_cast<size_t>(library));
  put(".", 1);
  if (withCatalog) {
    put(r.currentCatalog.text, static_cast<size_t>(catalog));
    put(".", 1);
  }
  put(name.text, name.length);
  put(".", 1);
  put(type.text, type.length);
  a.value = bytes;
  a.pointer = r.fullName;
  return 0;
}

void SelectorReturnPlace(SelectorControlRecord& r, int16_t code, ControlAttribute& a) {
  a = ControlAttribute{a.code, 0, AttrTextAlt, 0, 0, 0, nullptr};
  if (RowCount(r) == 0) return;
  if (code == attr::SelectorChosenLibrary) {
    a.value = LibrefLength;
    a.pointer = r.currentLibrary.text;
  } else {
    a.value = std::clamp<int32_t>(r.currentCatalog.length, 0, NameLength);
    a.pointer = r.currentCatalog.text;
  }
}

}  // namespace zolzu2
