// Stand-ins for sibling modules: each binds its routines by the tags of
// host/siblings.def, so that a routine of the wrong signature does not compile.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/siblings.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"

namespace sim {

// A sibling module's stand-in, by the module's name.
struct SiblingStandIn {
  std::string_view name;
  void (*install)(Sim&);
};
// Every stand-in the simulated host has: one for each module of host/siblings.def and one
// for the icon routine's module ZOLZGRP.  A new stand-in joins here.
std::span<const SiblingStandIn> SiblingStandIns();
// Installs every stand-in, as a real host has its siblings, but those whose names are in
// `without`; an unknown name is the caller's to refuse (IsSiblingStandIn).
void InstallSiblings(Sim& sim, std::span<const std::string> without = {});
bool IsSiblingStandIn(std::string_view name);

// Each stand-in's file defines its installer; InstallSiblings calls them.
namespace standins {
#define SIBLING_MODULE(mod, id) void Install##mod(Sim& sim);
#include "host/siblings.def"
#undef SIBLING_MODULE
void InstallZOLZGRP(Sim& sim);
}  // namespace standins

template <class Module>
SiblingModule NewSibling() {
  return SiblingModule{Module::id, std::string(Module::name8.data(), Module::name8.size()), {}};
}

// A stand-in's routine as the module calls it: what the host throws stops here, as in a
// service (Trampoline).
template <class Tag, class Sig = typename Tag::Sig>
struct SiblingTrampoline;

template <class Tag, class R, class... A>
struct SiblingTrampoline<Tag, R(A...)> {
  static inline R (*impl)(A...) = nullptr;
  static R Call(A... args) {
    try {
      return impl(args...);
    } catch (...) {
      Sim::Current().Thrown(Tag::text);
      return host::RefusedCall<R>();
    }
  }
};

template <class Tag>
void BindSiblingRoutine(SiblingModule& sibling, typename Tag::Sig* impl) {
  if (sibling.routines.size() <= Tag::routine) sibling.routines.resize(Tag::routine + 1, nullptr);
  SiblingTrampoline<Tag>::impl = impl;
  sibling.routines[Tag::routine] = reinterpret_cast<RoutineEntry>(&SiblingTrampoline<Tag>::Call);
}

// The printing module ZOLZPRNT: routines 9 and 10 record the argument they get and
// answer `answer`.
class PrintModule : public Area {
 public:
  explicit PrintModule(Sim&) {}
  struct Call {
    uint32_t routine;
    void* argument;
  };
  std::vector<Call> calls;
  Status answer = 0;
};

// The multidimensional-database module ZOLKRSB: each start describes the block's MDDB,
// the description living until its end.  Keeps the mode and counter of the last start.
class TechSupportModule : public Area {
 public:
  explicit TechSupportModule(Sim&) {}
  uint32_t mode = 0, counter = 0;
  Status startAnswer = 0;  // what a start answers; nonzero: no description is made
  MddbDescriptor* Describe(const MddbDescription& description);
  bool Release(MddbDescriptor* info);
  // The newest description not yet ended, or null: a test may change what it holds.
  MddbDescriptor* Last();
  void Account(std::vector<std::string>& problems) const override;

 private:
  struct Built {
    MddbDescriptor descriptor{};
    std::vector<MddbDimensionItem> dimensions;
    std::vector<MddbMeasureItem> measures;
    std::vector<uint64_t> aggregations;  // the items' bytes, aligned
    std::string extra;
  };
  std::vector<std::unique_ptr<Built>> live;
};
}  // namespace sim

namespace sim {

// The folder manager ZOLFM: takes the commands whose first word is one of `words` (the
// current command's, compared ignoring case) and answers 0 for them, 1 for others.  Its
// open, state, callback and server routines record what they are given; the state block's
// table receives the entries the module lends, which ZOLFM holds for the session (a new
// open lets go of the earlier ones).  Its own routines among the lent entries record
// their calls as the host modules' stand-ins do.
class FolderManager : public Area {
 public:
  explicit FolderManager(Sim& sim);
  std::vector<std::string> words;
  Status openAnswer = 0;    // what ZOLFMOpen answers
  Status attachAnswer = 0;  // what ZOLFMAttachServer answers
  Status classChangedAnswer = 0;  // what ZOLFMClassEntryChanged answers
  ZOLFMStateBlock state{};
  CallbackHandle lent[ZOLFMHostEntryCount]{};
  // Releases the handles of the table.
  void ReleaseLent();

 private:
  Sim& sim_;
};
// Stand-ins for the host modules whose routines are lent to ZOLFM: each routine of the
// lent table records its call ("lent" in the transcript: "host module 76 routine 9") and
// answers 0.  Installed with every host.
void InstallLentHostModules(Sim& sim);

// The graphics module ZOLXGGXL: copies, deletes and renames GRSEG entries in the catalogs'
// stores, finding an entry by the first 8 bytes of its name and never replacing one.
// Each call is recorded ("sibling" in the transcript).
class GraphicsModule : public Area {
 public:
  explicit GraphicsModule(Sim&) {}
  // The n-th call from now (1: the next) of the routine of that number answers `status`.
  void FailCall(uint32_t routine, int nth, Status status = StatusMemberWriteFailed) {
    failAt_[routine] = {nth, status};
  }
  // The status a call fails with, or 0.
  Status Fails(uint32_t routine);
  // The source and target catalog handles of each copy made.
  std::vector<std::pair<CatalogHandle, CatalogHandle>> copies;

 private:
  std::map<uint32_t, std::pair<int, Status>> failAt_;
};

// The named-list module ZOLPLS: lists by id in its pool, stored as the tree of a catalog
// entry (simhost/library).  Every list made must be deleted before the test ends.
class NamedLists : public Area {
 public:
  explicit NamedLists(Sim& sim) : sim_(sim) {}
  struct Item {
    NamedListItem record{};
    std::string nameRecord;  // 8 bytes, then the name and its terminator
    std::string text;
  };
  struct List {
    NamedList record{};
    int32_t id = 0;
    std::vector<std::unique_ptr<Item>> items;
  };

  // The n-th call from now (1: the next) of the ZOLPLS routine of that number fails.
  void FailCall(uint32_t routine, int nth) { failAt_[routine] = nth; }
  bool Fails(uint32_t routine);
  int LiveLists() const { return static_cast<int>(lists_.size()); }
  void Account(std::vector<std::string>& problems) const override;

  int32_t New(NamedList** handle);
  List* ById(int32_t id);
  List* ByHandle(const NamedList* handle);
  Item* ByItem(const NamedListItem* item);
  Status Set(NamedList* handle, int32_t position, const char* name, int32_t nameLength, char kind,
             const std::function<void(Item&)>& value);
  Status Delete(int32_t id, bool recursive);
  Status Save(const char* type, int32_t typeLength, int32_t root, EntryHandle entry);
  Status Load(int32_t* root, EntryHandle entry);

 private:
  bool ToStored(int32_t id, int depth, std::set<int32_t>& visiting, std::vector<StoredListItem>* out);
  int32_t FromStored(const std::vector<StoredListItem>& stored);
  void Relink(List& list);

  Sim& sim_;
  std::map<int32_t, std::unique_ptr<List>> lists_;
  std::unordered_map<const NamedListItem*, Item*> items_;
  std::map<uint32_t, int> failAt_;
  int32_t nextId_ = 1;
};
}  // namespace sim
