// The multidimensional-database module ZOLKRSB: describes an open MDDB from its member's
// description, laid out as the module's descriptor, and keeps the tech-support mode and
// counter it was started with.
#include <algorithm>
#include <cstring>

#include "simhost/library/mddb.h"
#include "simhost/siblings/siblings.h"

namespace sim {

namespace {

// What each level of the tech-support log adds; a mode shows its level and those below.
constexpr const char* kLevelMessages[] = {
    "    KRSB-1: the database opened and closed",
    "    KRSB-2: each query and the aggregation that answers it",
    "    KRSB-3: each read of the database's files",
};

// Fills a fixed-width field with no terminating null: "AB" in a field of four becomes "AB" and two
// blanks, and longer text is cut at N.
template <size_t N>
void Padded(char (&field)[N], std::string_view text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

TechSupportModule& K() { return Sim::Current().area<TechSupportModule>(); }

// The mode is clamped to the number of messages: 2 logs the first two, 9 logs all three, and 0 or
// a negative mode logs none.
Status LevelMessages(int32_t mode) {
  const int32_t levels = std::clamp(mode, 0, static_cast<int32_t>(std::size(kLevelMessages)));
  for (int32_t i = 0; i < levels; ++i) Sim::Current().Record("log", kLevelMessages[i]);
  return 0;
}

// The block must name a live MDDB, carry the expected `sixteen` and have a null `info`, so a
// description already given is not overwritten. Mode and counter are kept before startAnswer is
// looked at; a nonzero startAnswer therefore leaves them set but gives no description, and there
// is nothing to end.
Status Start(MddbStartBlock* block) {
  Sim& s = Sim::Current();
  TechSupportModule& k = K();
  if (!block) return StatusFailed;
  HostMddb* mddb = s.area<Mddbs>().Live(block->mddb, "ZOLKRSBTechSupportStart");
  if (!mddb) return StatusFailed;
  if (block->sixteen != MddbStartSixteen || block->info) {
    s.Fault("ZOLKRSBTechSupportStart with a block it does not know");
    return StatusFailed;
  }
  k.mode = block->mode;
  k.counter = block->counter;
  s.Record("sibling", "ZOLKRSB start " + mddb->libref + "." + mddb->name + " mode " + std::to_string(block->mode) +
                          " counter " + std::to_string(block->counter));
  if (k.startAnswer != 0) return k.startAnswer;
  block->info = k.Describe(*mddb->description);
  return 0;
}

// Ending a description gives up its storage, so neither the descriptor nor the items it points to
// may be read afterwards. Ending the same one twice faults, as it is no longer among the live
// ones.
Status End(MddbDescriptor* info) {
  if (!K().Release(info)) {
    Sim::Current().Fault("ZOLKRSBTechSupportEnd of a description it did not give");
    return StatusFailed;
  }
  Sim::Current().Record("sibling", "ZOLKRSB end");
  return 0;
}

}  // namespace

// The descriptor and everything it points to live in one Built on the heap, so its addresses hold
// while `live` grows and until Release. Text, dimensions and measures are copied from the
// description; empty collections are given as null pointers with a count of 0.
MddbDescriptor* TechSupportModule::Describe(const MddbDescription& d) {
  auto b = std::make_unique<Built>();
  MddbDescriptor& r = b->descriptor;
  r.dateTime = d.created;
  r.dimensionCount = static_cast<int32_t>(d.dimensions.size());
  r.measureCount = static_cast<int32_t>(d.measures.size());
  r.aggregationCount = static_cast<int32_t>(d.aggregations.size());
  r.furtherCount = d.further;
  r.flags = d.flags;
  r.version = d.version;
  Padded(r.sourceLibref, Upper(d.sourceLibref));
  Padded(r.sourceType, Upper(d.sourceType));
  Padded(r.sourceName, d.sourceName);
  Padded(r.label, d.label);
  b->extra = d.sourceExtra;
  r.extraLength = static_cast<int32_t>(b->extra.size());
  r.extraText = b->extra.empty() ? nullptr : b->extra.data();
  // Sized once before the loop, because each item stores the address of the next and a later
  // reallocation would break the chain.
  b->dimensions.resize(d.dimensions.size());
  for (size_t i = 0; i < d.dimensions.size(); ++i) {
    const MddbDimension& from = d.dimensions[i];
    MddbDimensionItem& to = b->dimensions[i];
    to.kind = from.kind;
    to.number = from.number;
    Padded(to.formatName, Upper(from.format.name));
    to.formatWidth = from.format.width;
    to.formatDecimals = from.format.decimals;
    Padded(to.name, from.name);
    Padded(to.label, from.label);
    to.next = i + 1 < d.dimensions.size() ? &b->dimensions[i + 1] : nullptr;
  }
  r.dimensions = b->dimensions.empty() ? nullptr : b->dimensions.data();
  b->measures.resize(d.measures.size());
  for (size_t i = 0; i < d.measures.size(); ++i) {
    const MddbMeasure& from = d.measures[i];
    MddbMeasureItem& to = b->measures[i];
    Padded(to.name, from.name);
    Padded(to.weightName, from.weight);
    Padded(to.formatName, Upper(from.format.name));
    to.statistics = from.statistics;
    to.formatWidth = from.format.width;
    to.formatDecimals = from.format.decimals;
    Padded(to.label, from.label);
  }
  r.measures = b->measures.empty() ? nullptr : b->measures.data();
  // Each aggregation is its head and a name slot for every dimension; slots it does not
  // use stay blank.
  const auto stride = static_cast<size_t>(MddbAggregationSize(r.dimensionCount));
  // Rounds the bytes up to whole 64-bit words, which also align the start of the block: two
  // aggregations with a stride of 100 need 200 bytes, so 25 words, and 204 bytes would need 26.
  const size_t words = (stride * d.aggregations.size() + sizeof(uint64_t) - 1) / sizeof(uint64_t);
  b->aggregations.assign(words, 0);
  auto* bytes = reinterpret_cast<char*>(b->aggregations.data());
  for (size_t i = 0; i < d.aggregations.size(); ++i) {
    const MddbAggregation& from = d.aggregations[i];
    auto* to = reinterpret_cast<MddbAggregationItem*>(bytes + i * stride);
    to->nameCount = static_cast<int32_t>(from.dimensions.size());
    to->number = from.number;
    to->flags = from.flags;
    Padded(to->name, from.name);
    // The names follow the head directly, each MddbNameWidth wide and blank-padded. An aggregation
    // must name no more dimensions than the database has, or its names would run beyond its stride
    // into the next item.
    char* names = reinterpret_cast<char*>(to) + sizeof(MddbAggregationItem);
    std::memset(names, ' ', stride - sizeof(MddbAggregationItem));
    for (size_t n = 0; n < from.dimensions.size(); ++n)
      std::memcpy(names + n * MddbNameWidth, from.dimensions[n].data(),
                  std::min<size_t>(MddbNameWidth, from.dimensions[n].size()));
  }
  r.aggregations = d.aggregations.empty() ? nullptr : reinterpret_cast<MddbAggregationItem*>(bytes);
  MddbDescriptor* out = &b->descriptor;
  live.push_back(std::move(b));
  return out;
}

// Compares addresses only and does not read through `info`, so a stale or null pointer just finds
// no match.
bool TechSupportModule::Release(MddbDescriptor* info) {
  auto it = std::find_if(live.begin(), live.end(), [&](const auto& b) { return &b->descriptor == info; });
  if (it == live.end()) return false;
  live.erase(it);
  return true;
}

// The description given most recently among those not yet ended; null when none is live.
MddbDescriptor* TechSupportModule::Last() { return live.empty() ? nullptr : &live.back()->descriptor; }

void TechSupportModule::Account(std::vector<std::string>& problems) const {
  if (!live.empty()) problems.push_back(std::to_string(live.size()) + " MDDB tech-support log(s) never ended");
}

void standins::InstallZOLKRSB(Sim& sim) {
  namespace sib = host::sib;
  SiblingModule m = NewSibling<sib::module::ZOLKRSB>();
  BindSiblingRoutine<sib::ZOLKRSBTechSupportMessages>(m, &LevelMessages);
  BindSiblingRoutine<sib::ZOLKRSBTechSupportStart>(m, &Start);
  BindSiblingRoutine<sib::ZOLKRSBTechSupportEnd>(m, &End);
  sim.AddSibling(std::move(m));
}

}  // namespace sim
