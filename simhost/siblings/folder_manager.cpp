/*
 * Stands in for ZOLFM: its routines note calls in the transcript and give the answers that the
 * FolderManager area holds. That area also keeps the lent callback handles, which callers reach
 * through a word of the state block; attaching lets them stay live and opening frees them. From
 * the lent entry vector, recording routines are built into tables by module slot: InstallZOLFM
 * puts those of ZOLFM's own slot into the sibling module, and InstallLentHostModules registers the
 * others as host modules.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "simhost/commands/commands.h"
#include "simhost/siblings/siblings.h"

namespace sim {

namespace {

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

std::string Text(const char* p) { return p ? Quoted(p) : "null"; }

Status HandleCommand(HostFrame*) {
  Sim& s = Sim::Current();
  const CommandRecord* token = s.area<Commands>().Current();
  // An answer of 1 means the command was not taken, 0 that one of the area's words matched it
  // whole, with case ignored.
  if (!token || !token->text) return 1;
  const std::string word(token->text, static_cast<size_t>(std::max(token->length, 0)));
  for (const std::string& w : s.area<FolderManager>().words)
    if (SameIgnoringCase(w, word)) {
      s.Record("sibling", "ZOLFM took " + word);
      return 0;
    }
  return 1;
}

Status Open(const char* a1, int32_t a3, int32_t a8, const char* a2, int32_t a9, int32_t one, int32_t a10) {
  Sim& s = Sim::Current();
  FolderManager& fm = s.area<FolderManager>();
  s.Record("sibling", "ZOLFM open " + Text(a1) + " " + std::to_string(a3) + " " + std::to_string(a8) + " " + Text(a2) +
                          " " + std::to_string(a9) + " " + std::to_string(one) + " " + std::to_string(a10));
  // The lent handles are freed whatever openAnswer says, so a test that makes the open fail still
  // loses them.
  fm.ReleaseLent();
  return fm.openAnswer;
}

ZOLFMStateBlock* State() { return &Sim::Current().area<FolderManager>().state; }

int64_t HostCallback(void*, void*, void*, void*, void*, void*) {
  Sim::Current().Record("lent", "ZOLFM routine 60");
  return 0;
}

Status AttachServer(uint32_t serverId, const char* serverName8, Status status, int32_t a7, int32_t a8, int32_t a9,
                    int32_t a10) {
  Sim& s = Sim::Current();
  FolderManager& fm = s.area<FolderManager>();
  // The status handed in is just recorded: the lent handles are allowed to stay live even when it
  // reports a failure.
  s.Record("sibling", "ZOLFM attach " + (serverName8 ? Trimmed(serverName8, 8) : std::string("null")) + " " +
                          Hex(serverId) + " status " + Hex(static_cast<uint32_t>(status)) + " " +
                          Hex(static_cast<uint32_t>(a7)) + " " + std::to_string(a8) + " " + std::to_string(a9) + " " +
                          std::to_string(a10));
  // ZOLFM holds the lent entries for the session.
  for (CallbackHandle h : fm.lent)
    if (h) s.AllowLiveCallback(h);
  return fm.attachAnswer;
}

Status ClassEntryChanged(const EntryRequest* entry, const DescriptionRecord* description) {
  Sim& s = Sim::Current();
  HostCatalog* catalog = entry ? s.area<Libraries>().LiveCatalog(entry->catalog, "ZOLFMClassEntryChanged") : nullptr;
  if (!catalog) return StatusFailed;
  // Lengths are clamped before use: -1 gives an empty name and 40 is cut to 32.
  const std::string name(entry->name.text, static_cast<size_t>(std::clamp<int16_t>(entry->name.length, 0, 32)));
  const std::string text =
      description ? std::string(description->text, static_cast<size_t>(std::clamp<int16_t>(description->length, 0,
                                                                                         DescriptionLength)))
                  : std::string();
  s.Record("sibling", "ZOLFM class entry " + catalog->libref + "." + catalog->name + "." + name + "." +
                          Trimmed(entry->type, 8) + " changed " + Quoted(text));
  return s.area<FolderManager>().classChangedAnswer;
}

// The routine gets no word of which slot it was called through, so each module and routine pair
// has its own instance with the numbers compiled in.
template <uint16_t M, uint16_t R>
int64_t Recorder(void*, void*, void*, void*, void*, void*) {
  Sim::Current().Record("lent", "host module " + std::to_string(M) + " routine " + std::to_string(R));
  return 0;
}

constexpr uint16_t kZOLFMSlot = ModuleSlotIndex(host::sib::module::ZOLFM::id);

// The recording stand-ins of the lent table's entries, by module slot.
template <size_t... I>
std::map<uint16_t, std::vector<RoutineEntry>> LentTables(std::index_sequence<I...>) {
  std::map<uint16_t, std::vector<RoutineEntry>> tables;
  auto place = [&tables](LentHostEntry e, RoutineEntry fn) {
    if (e.module == 0) return;
    auto& t = tables[e.module];
    // Routine 60 in an empty table makes 61 places, the 60 before it null until an entry fills
    // them.
    if (t.size() <= e.routine) t.resize(e.routine + 1u, nullptr);
    t[e.routine] = fn;
  };
  (place(kZOLFMHostEntryVector[I],
         reinterpret_cast<RoutineEntry>(
             &Recorder<kZOLFMHostEntryVector[I].module, kZOLFMHostEntryVector[I].routine>)),
   ...);
  return tables;
}

const std::map<uint16_t, std::vector<RoutineEntry>>& Lent() {
  static const auto tables = LentTables(std::make_index_sequence<ZOLFMHostEntryCount>());
  return tables;
}

}  // namespace

// The word points into this very object, so a copy of the area would still refer to the handles of
// the first.
FolderManager::FolderManager(Sim& sim) : sim_(sim) { state.words[ZOLFMLentTableWord] = lent; }

void FolderManager::ReleaseLent() {
  // Taken by reference so that the slot is cleared too; a second call then finds nulls and frees
  // nothing twice.
  for (CallbackHandle& h : lent) {
    if (h) sim_.FreeCallback(h);
    h = nullptr;
  }
}

void standins::InstallZOLFM(Sim& sim) {
  namespace sib = host::sib;
  SiblingModule m = NewSibling<sib::module::ZOLFM>();
  // Copied whole before the bindings below, which would otherwise be overwritten by it.
  if (auto own = Lent().find(kZOLFMSlot); own != Lent().end()) m.routines = own->second;
  BindSiblingRoutine<sib::ZOLFMHandleCommand>(m, &HandleCommand);
  BindSiblingRoutine<sib::ZOLFMOpen>(m, &Open);
  BindSiblingRoutine<sib::ZOLFMHostCallback>(m, &HostCallback);
  BindSiblingRoutine<sib::ZOLFMState>(m, &State);
  BindSiblingRoutine<sib::ZOLFMAttachServer>(m, &AttachServer);
  BindSiblingRoutine<sib::ZOLFMClassEntryChanged>(m, &ClassEntryChanged);
  sim.area<FolderManager>();
  sim.AddSibling(std::move(m));
}

void InstallLentHostModules(Sim& sim) {
  for (const auto& [module, routines] : Lent())
    if (module != kZOLFMSlot) sim.RegisterHostModule(module, routines);
}

}  // namespace sim
