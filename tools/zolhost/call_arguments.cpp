#include "tools/zolhost/call_arguments.h"

#include <cctype>
#include <cstring>
#include <set>
#include <utility>

#include "simhost/controls/controls.h"
#include "simhost/core/sim.h"
#include "simhost/windows/frames.h"

namespace zolhost {

namespace {

bool IsName(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return s != "null" && s != "frame" && s != "window";
}

bool IntegerOf(calls::Type t, const std::string& text, uint64_t& word) {
  return FitInteger(text, t.size, t.isSigned, word);
}

// An integer of the parameter's type, from the bytes it lies in.
int64_t ReadInteger(const void* at, calls::Type t) {
  return zolhost::ReadInteger(at, static_cast<uint32_t>(t.size), t.isSigned);
}

// The type a handle is handed over as: "const ControlHandle*" and "ControlHandle*" alike.
std::string HandleType(std::string_view typeName) {
  if (typeName.rfind("const ", 0) == 0) typeName.remove_prefix(6);
  return std::string(typeName);
}

std::string TooSmall(const calls::Param& p, const std::string& given) {
  return "needs buffer:N of at least " + std::to_string(calls::LeastBytes(p)) + " bytes, which the routine " +
         "reads or writes (" + p.typeName + "), not " + given;
}

std::string Named(const calls::Routine& r, size_t i) {
  return "argument " + std::to_string(i + 1) + " (" + r.params[i].name + ")";
}

CallArguments::Out OutAt(void* at, std::string handle = {}) {
  CallArguments::Out out;
  out.at = at;
  out.handle = std::move(handle);
  return out;
}

// The record as it stands, by field; empty for none.
std::string PrintGiven(const GivenRecord& g) {
  const void* at = g.Record();
  return at ? PrintRecord(*g.layout, at, 4) : std::string();
}

}  // namespace

std::string CallArguments::Build(const calls::Routine& r, std::span<const Word> given, uint64_t* words,
                                 std::vector<Out>& outs) {
  Handed handed[calls::kMaxParams + 1] = {};
  outs.clear();
  for (size_t i = 0; i < r.params.size(); ++i) {
    const size_t before = outs.size();
    const calls::Param& p = r.params[i];
    if (std::string why = Argument(p, given[i], words[i], handed[i], outs); !why.empty())
      return Named(r, i) + " " + why;
    // A record, or a name, where any record is taken: as large as what is read through it.
    if (handed[i].given && handed[i].bytes < calls::LeastBytes(p))
      return Named(r, i) + " hands over " + std::to_string(handed[i].bytes) + " bytes, and the routine reads " +
             std::to_string(calls::LeastBytes(p)) + " through it (" + p.typeName + ")";
    if (outs.size() > before) outs.back().argument = i;
  }
  // Each length, capacity and count against what it speaks of.
  for (size_t i = 0; i < r.params.size(); ++i) {
    std::string why;
    calls::ForEachTied(r, r.params[i], [&](int t) {
      if (why.empty() && t >= 0) why = Disagreement(r, i, static_cast<size_t>(t), words, handed);
    });
    if (!why.empty()) return why;
  }
  return {};
}

// Why what parameter i says of parameter t disagrees with what t was handed; empty when
// it agrees, or when t is null, which is the routine's to answer.
std::string CallArguments::Disagreement(const calls::Routine& r, size_t i, size_t t, const uint64_t* words,
                                        const Handed* handed) {
  const calls::Param& p = r.params[i];
  const calls::Param& q = r.params[t];
  const Handed& h = handed[t];
  if (p.tie.kind == calls::TieKind::ListWhen) {
    if (handed[i].given && static_cast<int64_t>(words[t]) == p.tie.value)
      return Named(r, i) + " is read as a list of texts when " + Named(r, t) + " is " +
             std::to_string(p.tie.value) + "; a call gives it null then";
    return {};
  }
  if (!h.given || (p.kind == calls::Kind::LengthOut && !words[i])) return {};
  // A length out is tied by the value its cell starts with.
  const int64_t value = p.kind == calls::Kind::LengthOut
                            ? ReadInteger(reinterpret_cast<const void*>(static_cast<uintptr_t>(words[i])), p.type)
                            : ReadInteger(&words[i], p.type);
  switch (p.tie.kind) {
    case calls::TieKind::Length:
      if (value <= h.text) return {};
      return Named(r, i) + " is " + std::to_string(value) + ", past the end of " + Named(r, t) + ", which holds " +
             std::to_string(h.text) + (q.kind == calls::Kind::Records ? " bytes" : " characters");
    case calls::TieKind::Capacity: {
      // Its sign aside, which may choose a mode; 0 may stand for a default.
      const int64_t most = value == 0 && p.tie.value ? p.tie.value : value < 0 ? -value : value;
      if (most <= h.bytes) return {};
      return Named(r, i) + " lets the routine write " + std::to_string(most) + " bytes, and " + Named(r, t) +
             " holds " + std::to_string(h.bytes);
    }
    case calls::TieKind::Count:
      if (value <= h.bytes / calls::ElementBytes(q)) return {};
      return Named(r, i) + " asks for " + std::to_string(value) + " elements of " +
             std::to_string(calls::ElementBytes(q)) + " bytes, and " + Named(r, t) + " holds " +
             std::to_string(h.bytes) + " bytes";
    case calls::TieKind::ListWhen:
    case calls::TieKind::None: break;
  }
  return {};
}

// One argument from its word; an empty answer, or why the word does not fit.
std::string CallArguments::Argument(const calls::Param& p, const Word& w, uint64_t& word, Handed& handed,
                                    std::vector<Out>& outs) {
  const bool null = !w.quoted && w.text == "null";
  int64_t n = 0;
  switch (p.kind) {
    case calls::Kind::Integer:
    case calls::Kind::Length:
    case calls::Kind::Unused:
      if (p.kind == calls::Kind::Unused && null) return {};
      if (w.quoted || !IntegerOf(p.type, w.text, word))
        return "needs " + std::string(p.type.isSigned ? "an" : "a non-negative") + " integer of " +
               std::to_string(p.type.size * 8) + " bits, not " + sim::Quoted(w.text);
      return {};
    case calls::Kind::TextIn:
      if (null) return {};
      if (!w.quoted && w.text.rfind("name8:", 0) == 0 && w.text.size() - 6 <= 8 && p.width <= 8)
        return Field(p.width > 0 ? p.width : 8, w.text.substr(6), word, handed);  // a libref, a type
      if (!w.quoted) return "needs a quoted text, name8:NAME or null, not " + w.text;
      if (p.width > 0) return Field(p.width, w.text, word, handed);
      word = Keep(w.text.c_str(), w.text.size() + 1);
      handed = {true, static_cast<int64_t>(w.text.size()) + 1, static_cast<int64_t>(w.text.size())};
      return {};
    case calls::Kind::TextOut:
    case calls::Kind::Records:
      if (null) return {};
      if (!w.quoted && p.kind == calls::Kind::Records && w.text.rfind("record:", 0) == 0)
        return RecordArgument(p, w.text.substr(7), word, handed, outs);
      if (w.quoted && p.kind == calls::Kind::TextOut) {
        if (p.width > 0) {
          if (std::string why = Field(p.width, w.text, word, handed); !why.empty()) return why;
        } else {
          word = Keep(w.text.c_str(), w.text.size() + 1);
          handed = {true, static_cast<int64_t>(w.text.size()) + 1, static_cast<int64_t>(w.text.size())};
        }
      } else if (!w.quoted && w.text.rfind("buffer:", 0) == 0 && ParseInteger(w.text.substr(7), n) && n > 0 &&
                 n <= kLargestBuffer) {
        if (n < calls::LeastBytes(p)) return TooSmall(p, w.text);
        // Zeros where the routine follows pointers would send it nowhere.
        if (p.type.depth > 1 && !p.record && !p.opaque)
          return std::string("takes ") + p.typeName + ", pointers the routine follows, which a buffer cannot hold; " +
                 "give null";
        word = Keep(nullptr, static_cast<size_t>(n));
        handed = {true, n, n};
      } else if (!w.quoted && p.kind == calls::Kind::Records && w.text.rfind("name:", 0) == 0 && w.text.size() > 5 &&
                 w.text.size() - 5 <= sizeof(CountedName::text)) {
        // A counted name, read only by the routine, and only where it takes one.
        if (p.type.depth != 1 || (!p.opaque && p.record != host::RecordLayoutOf<CountedName>::value))
          return std::string("takes ") + p.typeName + ", and name:NAME gives a CountedName";
        CountedName name{};
        name.length = static_cast<int16_t>(w.text.size() - 5);
        std::memcpy(name.text, w.text.data() + 5, w.text.size() - 5);
        word = Keep(&name, sizeof name);
        handed = {true, sizeof name, sizeof name};
        return {};
      } else {
        return std::string("needs buffer:N (N from 1 to ") + std::to_string(kLargestBuffer) + ")" +
               (p.kind == calls::Kind::TextOut ? ", a quoted text"
                                               : ", record:Type{field=value ..}, name:NAME (a counted name)") +
               " or null, not " + sim::Quoted(w.text);
      }
      outs.push_back(OutAt(reinterpret_cast<void*>(word)));
      return {};
    case calls::Kind::LengthOut:
      if (null) return {};
      if (w.quoted || w.text.empty() || w.text[0] != '&' ||
          !IntegerOf({0, p.type.size, p.type.isSigned}, w.text.substr(1), word))
        return "needs &N (a number the routine may read and write) or null, not " + sim::Quoted(w.text);
      word = Keep(&word, sizeof word);  // the cell starts with the value, little-endian at any width
      outs.push_back(OutAt(reinterpret_cast<void*>(word)));
      return {};
    case calls::Kind::HandleOut:
      if (null) return {};
      if (w.quoted || w.text.size() < 2 || w.text[0] != '&' || !IsName(w.text.substr(1)))
        return "needs &name (the handle is kept under that name) or null, not " + sim::Quoted(w.text);
      word = Keep(nullptr, sizeof(void*));
      outs.push_back(OutAt(reinterpret_cast<void*>(word), w.text.substr(1)));
      return {};
    case calls::Kind::Handle: {
      if (null) return {};
      // A handle goes only where its type does: a routine reads a frame's fields from a
      // frame, a control's methods from a control.
      const std::string type = HandleType(p.typeName);
      if (!w.quoted && (w.text == "frame" || w.text == "window")) {
        const std::string names = w.text == "frame" ? "HostFrame*" : "HostWindow*";
        if (type != names) return "takes " + type + ", and " + w.text + " names a " + names;
        sim::SimFrame* top = host_.area<sim::Frames>().Top();
        if (!top) return "names the top frame, and no frame is open";
        HostWindow* client = top->record.client ? top->record.client
                             : top->windows.empty() ? nullptr
                                                    : &top->windows.front()->record;
        word = w.text == "frame" ? reinterpret_cast<uintptr_t>(&top->record) : reinterpret_cast<uintptr_t>(client);
        return {};
      }
      // Zeros where the routine calls the handle's own entries would send it to address 0.
      if (!w.quoted && !p.callsEntries && w.text.rfind("buffer:", 0) == 0 && ParseInteger(w.text.substr(7), n) &&
          n > 0 && n <= kLargestBuffer) {
        if (n < calls::LeastBytes(p)) return TooSmall(p, w.text);
        word = Keep(nullptr, static_cast<size_t>(n));
        return {};
      }
      if (auto kept = w.quoted ? handles_.end() : handles_.find(w.text); kept != handles_.end()) {
        if (kept->second.type != type)
          return "takes " + type + ", and " + w.text + " was kept as a " + kept->second.type;
        // A control goes with its frame, or with a parent that destroyed it: its handle
        // leads to what was given back.
        if (type == "ControlHandle*" &&
            !host_.area<sim::Controls>().Find(reinterpret_cast<const ControlHandle*>(kept->second.value)))
          return "names " + w.text + ", which is destroyed";
        word = kept->second.value;
        return {};
      }
      return "needs " + std::string(type == "HostFrame*" ? "frame, " : type == "HostWindow*" ? "window, " : "") +
             (p.callsEntries ? "" : "buffer:N, ") + "a handle an earlier call kept or null, not " + sim::Quoted(w.text);
    }
    case calls::Kind::Path: {
      if (!w.quoted) return "needs a quoted path, not " + w.text;
      const uint64_t text = Keep(w.text.c_str(), w.text.size() + 1);
      PathRecord record{w.text.size(), w.text.size(), reinterpret_cast<const char*>(text), {}};
      word = Keep(&record, sizeof record);
      return {};
    }
    case calls::Kind::Callback:
      if (null) return {};
      return "needs null (a script has no callbacks to hand over), not " + sim::Quoted(w.text);
  }
  return "has a kind the runner does not know";
}

// A text for a field of `width` bytes, kept for the session.
std::string CallArguments::Field(int width, std::string_view text, uint64_t& word, Handed& handed) {
  std::string why;
  const std::string field = FixedField(text, width, &why);
  if (!why.empty()) return why;
  word = Keep(field.data(), field.size());
  handed = {true, width, width};
  return {};
}

// `record:Type{field=value ..}`: the record, kept for the session, handed over by its
// address, or for a pointer to a pointer by the address of a cell that holds it.
std::string CallArguments::RecordArgument(const calls::Param& p, std::string_view text, uint64_t& word,
                                          Handed& handed, std::vector<Out>& outs) {
  if (!p.record && !p.opaque)
    return std::string("takes ") + p.typeName + ", which is no record of host/record_layouts.def";
  if (p.type.depth > 2) return std::string("takes ") + p.typeName + ", which record: cannot give";
  std::string why;
  const Record record = ParseRecord(text, p.record, [this](size_t size) { return KeepBlock(nullptr, size); }, &why);
  if (!record.layout) return why;
  void* at = record.at;
  GivenRecord given{record.layout, at, false};
  if (p.type.depth == 2) given = GivenRecord{record.layout, KeepBlock(&at, sizeof at), true};
  word = reinterpret_cast<uintptr_t>(given.cell);
  const int64_t bytes = p.type.depth == 2 ? static_cast<int64_t>(sizeof at) : record.layout->size;
  handed = {true, bytes, bytes};
  given_.push_back(given);
  Out& out = outs.emplace_back(OutAt(given.cell));
  out.record = given;
  out.before = PrintGiven(given);
  return {};
}

int64_t CallArguments::Call(int64_t number, const calls::Routine& routine, RoutineEntry entry, const uint64_t* a) {
  constexpr size_t kOut = 0, kParent = 1, kPlace = 2, kClass = 3, kCallback = 6;
  if (routine.params.size() <= kCallback || std::string_view(routine.params[kOut].typeName) != "ControlHandle**" ||
      a[kOut] == 0)
    return routine.invoke(entry, a);
  sim::Controls& controls = host_.area<sim::Controls>();
  const int32_t cls = controls.ClassOfRoutine(static_cast<int>(number), static_cast<int32_t>(a[kClass]));
  sim::SimWindow* window =
      cls < 0 ? nullptr : host_.area<sim::Frames>().WindowOf(reinterpret_cast<const HostWindow*>(a[kParent]));
  if (!window) return routine.invoke(entry, a);
  int64_t result = 0;
  ControlHandle* made = nullptr;
  const auto callback = reinterpret_cast<CallbackHandle>(static_cast<uintptr_t>(a[kCallback]));
  controls.Creating(*window, reinterpret_cast<void*>(a[kPlace]), cls, callback, [&](ControlHandle** out) {
    result = routine.invoke(entry, a);
    *out = *reinterpret_cast<ControlHandle**>(static_cast<uintptr_t>(a[kOut]));
    return static_cast<Status>(result);
  }, &made);
  return result;
}

std::string CallArguments::Written(const calls::Routine& r, const std::vector<Out>& outs) {
  std::string text;
  for (const Out& o : outs) {
    const calls::Param& p = r.params[o.argument];
    const std::string name = std::string("  ") + p.name + ": ";
    if (o.record.layout) {
      // What the routine wrote into the record, when it wrote anything.
      const std::string after = PrintGiven(o.record);
      if (after == o.before) continue;
      text += name + (after.empty() ? "null" : std::string(o.record.layout->name)) + "\n" + after;
    } else if (!o.handle.empty()) {
      uintptr_t h = 0;
      std::memcpy(&h, o.at, sizeof h);
      // Kept as what the routine stored: the parameter's type, one level of pointer less.
      std::string type = HandleType(p.typeName);
      if (!type.empty() && type.back() == '*') type.pop_back();
      if (h) handles_[o.handle] = KeptHandle{h, type};
      text += name + (h ? "kept as " + o.handle : "null") + "\n";
    } else if (p.kind == calls::Kind::LengthOut) {
      text += name + std::to_string(ReadInteger(o.at, p.type)) + "\n";
    } else if (p.kind == calls::Kind::TextOut) {
      text += name + "\"" + static_cast<const char*>(o.at) + "\"\n";
    }
  }
  return text;
}

// Storage handed to a routine: it lives until the session ends, since the module may
// keep the pointer (a listener's record, a text it refers to later).
void* CallArguments::KeepBlock(const void* from, size_t size) {
  kept_.push_back(std::make_unique<char[]>(size + 1));  // one zero beyond, so a full buffer prints
  if (from) std::memcpy(kept_.back().get(), from, size);
  return kept_.back().get();
}

void CallArguments::ReleaseGivenRecords() {
  std::set<void*> parts;
  for (const GivenRecord& g : given_) {
    void* at = g.Record();
    if (!at) continue;
    parts.insert(at);
    ForEachPart(*g.layout, at, [&parts](void* part) { parts.insert(part); });
  }
  // The selector windows hand their lists back from the session's pool.
  sim::Pools& pools = host_.pools();
  sim::SimPool* session = pools.Find(host_.Session()->owner.pool);
  for (void* part : parts) {
    if (pools.Scratch()->blocks.count(part)) pools.Free(pools.Scratch(), part);
    else if (session && session->blocks.count(part)) pools.Free(session, part);
  }
  given_.clear();
}

}  // namespace zolhost
