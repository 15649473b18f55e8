/*
 * Hands a catalog's named values to a caller as linked blocks of raw text pointers, and writes
 * them back when the chain returns changed. Give copies the values and builds the blocks over that
 * copy. Take finds the chain by its first block, reads what the caller left in it and frees it, so
 * a chain can be taken only once. The two catalog services join these to the catalog's store, and
 * Account reports the chains still out.
 */
#include "simhost/library/named_values.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "simhost/library/libraries.h"

namespace sim {

NamedValueBlock* NamedValueLists::Give(const NamedValueList& values, const std::string& owner) {
  if (values.empty()) return nullptr;
  Chain chain{owner, values, {}};
  NamedValueBlock* first = nullptr;
  NamedValueBlock** link = &first;
  const size_t perBlock = std::max<size_t>(blockSize, 1);
  for (size_t at = 0; at < chain.values.size(); at += perBlock) {
    const size_t n = std::min(perBlock, chain.values.size() - at);
    // A block is only as large as its own entries need, rounded up to whole 8-byte words: with
    // blockSize 16, 20 values make a block of 16 and one of 4. The words start as zero, so the
    // last block's next is null.
    const size_t bytes = offsetof(NamedValueBlock, entries) + n * sizeof(NamedValue);
    auto& words = chain.blocks.emplace_back(std::make_unique<uint64_t[]>((bytes + 7) / 8));
    auto* block = reinterpret_cast<NamedValueBlock*>(words.get());
    block->count = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) {
      // The texts are those of the chain's own copy, which lives as long as the blocks.
      const auto& [name, value] = chain.values[at + i];
      NamedValue& e = block->entries[i];
      e.name = name.data();
      e.nameLength = static_cast<int32_t>(name.size());
      e.value = value.data();
      e.valueLength = static_cast<int32_t>(value.size());
    }
    *link = block;
    link = &block->next;
  }
  // Moving the chain leaves the vector's elements where they are, so the text pointers in the
  // blocks stay valid, even for short texts held inside the string objects.
  live_.emplace(first, std::move(chain));
  return first;
}

bool NamedValueLists::Take(NamedValueBlock* list, const char* service, NamedValueList* values,
                           NamedValueList* given) {
  values->clear();
  given->clear();
  if (!list) return true;
  auto it = live_.find(list);
  if (it == live_.end()) {
    Sim::Current().Fault(std::string(service) + " of a list the host did not hand out");
    return false;
  }
  // The texts are copied out before the chain is erased, since the entries may point into it. A
  // negative length counts as zero.
  for (const NamedValueBlock* b = list; b; b = b->next)
    for (int32_t i = 0; i < b->count; ++i) {
      const NamedValue& e = b->entries[i];
      values->emplace_back(std::string(e.name, static_cast<size_t>(std::max(e.nameLength, 0))),
                           std::string(e.value, static_cast<size_t>(std::max(e.valueLength, 0))));
    }
  *given = std::move(it->second.values);
  live_.erase(it);
  return true;
}

void NamedValueLists::Account(std::vector<std::string>& problems) const {
  for (const auto& [first, chain] : live_) problems.push_back("named values of " + chain.owner + " never handed back");
}

namespace {

Sim& S() { return Sim::Current(); }
Libraries& L() { return S().area<Libraries>(); }

Status CatalogGetNamedValues(CatalogHandle catalog, NamedValueBlock** list) {
  if (!list) return StatusFailed;
  *list = nullptr;
  Status why = 0;
  CatalogStore* store = L().StoreOf(catalog, "HostCatalogGetNamedValues", false, &why);
  if (!store) return why;
  NamedValueList values;
  if (const Status s = store->NamedValues(&values)) return s;
  *list = S().area<NamedValueLists>().Give(values, "catalog " + catalog->libref + "." + catalog->name);
  return 0;
}

Status CatalogPutNamedValues(CatalogHandle catalog, NamedValueBlock* list) {
  NamedValueList values, given;
  // Take comes before the catalog is looked up, so the chain is ended even when the catalog cannot
  // be used.
  if (!S().area<NamedValueLists>().Take(list, "HostCatalogPutNamedValues", &values, &given)) return StatusFailed;
  Status why = 0;
  // An unchanged list asks nothing of the store.
  if (values == given) return L().StoreOf(catalog, "HostCatalogPutNamedValues", false, &why) ? 0 : why;
  CatalogStore* store = L().StoreOf(catalog, "HostCatalogPutNamedValues", true, &why);
  if (!store) return why;
  S().Record("library", "catalog " + catalog->libref + "." + catalog->name + " named values written");
  return store->SetNamedValues(values);
}

}  // namespace

void BindNamedValueServices(Sim& sim) {
  sim.Bind<host::svc::HostCatalogGetNamedValues>(&CatalogGetNamedValues);
  sim.Bind<host::svc::HostCatalogPutNamedValues>(&CatalogPutNamedValues);
}

}  // namespace sim
