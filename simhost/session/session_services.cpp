#include <algorithm>
#include <cstring>

#include "simhost/session/session_area.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
SessionArea& A() { return S().area<SessionArea>(); }

// Names the current session by 1, as the host does; an alternate session by its record.
HostSession* FindSession(void* ownerWord) {
  HostContext* ctx = S().Context();
  if (ownerWord == &ctx->session->owner) return reinterpret_cast<HostSession*>(1);
  if (ctx->alternateSession && ownerWord == &ctx->alternateSession->owner) return ctx->alternateSession;
  return nullptr;
}

Status GetMacroVar(SessionHandle session, int32_t, const char* name, int32_t length, const MacroVarEntry** entry,
                   int32_t) {
  if (!entry) return StatusFailed;
  *entry = nullptr;
  HostContext* ctx = S().Context();
  if (session != ctx->session && session != ctx->alternateSession) {
    S().Fault("HostGetMacroVar for something that is not a session");
    return StatusFailed;
  }
  if (!name || length <= 0) return StatusFailed;
  *entry = A().Variable(std::string_view(name, static_cast<size_t>(length)));
  return *entry ? 0 : StatusFailed;
}

HostStream* GetOutputDestination(int32_t number) { return A().Destination(number); }

Status StreamWrite(HostStream* stream, const char* text, int32_t length) {
  if (!stream || length < 0 || (length > 0 && !text)) {
    S().Fault("HostStreamWrite without a destination or a text");
    return StatusFailed;
  }
  A().Write(*stream, std::string_view(text, static_cast<size_t>(length)));
  return 0;
}

int32_t FormatText(char* buffer, int32_t capacity, const char* format, const Insert* inserts, int32_t count) {
  if (!buffer || capacity <= 0 || !format) return 0;
  Formatted f;
  if (!S().Format("format", format, InsertList(inserts, count), &f)) return 0;
  size_t n = std::min(f.text.size(), static_cast<size_t>(capacity));
  std::memcpy(buffer, f.text.data(), n);
  return static_cast<int32_t>(n);
}

}  // namespace

MacroVarEntry& SessionArea::SetVariable(const std::string& name, std::string value) {
  auto& v = variables_[Upper(name)];
  if (!v) v = std::make_unique<Var>();
  v->value = std::move(value);
  v->entry.value = v->value.c_str();
  v->entry.length = static_cast<int32_t>(v->value.size());
  v->entry.kind = MacroVarText;
  v->entry.active = 1;
  return v->entry;
}

void SessionArea::RemoveVariable(const std::string& name) { variables_.erase(Upper(name)); }

const MacroVarEntry* SessionArea::Variable(std::string_view name) const {
  auto it = variables_.find(Upper(name));
  return it == variables_.end() ? nullptr : &it->second->entry;
}

HostStream* SessionArea::Destination(int32_t number) {
  auto& s = streams_[number];
  if (!s) s = std::make_unique<HostStream>(HostStream{number});
  return s.get();
}

void SessionArea::Write(const HostStream& stream, std::string_view text) {
  sim_.Record("output", std::to_string(stream.number) + ": " + std::string(text));
}

void BindSessionServices(Sim& sim) {
  sim.Bind<host::svc::HostFindSession>(&FindSession);
  sim.Bind<host::svc::HostGetMacroVar>(&GetMacroVar);
  sim.Bind<host::svc::HostGetOutputDestination>(&GetOutputDestination);
  sim.Bind<host::svc::HostStreamWrite>(&StreamWrite);
  sim.Bind<host::svc::HostFormatText>(&FormatText);
}

}  // namespace sim
