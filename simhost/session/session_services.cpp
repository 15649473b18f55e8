/*
 * Serves the host's calls for finding a session, reading and setting macro variables, writing
 * output lines and formatting text. The free functions check what the caller hands them and reach
 * the session area through the current Sim; BindSessionServices ties them to the service names. A
 * wrong session, table or stream is reported with Fault as well as by the answer, while an unknown
 * variable is just a failure. Variables and streams sit behind unique_ptr, so pointers handed out
 * outlast changes to the rest of their maps.
 */
#include <algorithm>
#include <charconv>
#include <limits>
#include <cstring>

#include "simhost/session/session_area.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
SessionArea& A() { return S().area<SessionArea>(); }

// Names the current session by 1, as the host does; an alternate session by its record.
HostSession* FindSession(void* ownerWord) {
  HostContext* ctx = S().Context();
  // The address of the owner field is what identifies a session, not its contents. The 1 is a
  // marker and not a pointer, so nothing may read through it.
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
  // The entry still belongs to the area. A later SetVariable of the same name rewrites it in place
  // and may move its text, and RemoveVariable frees it.
  return *entry ? 0 : StatusFailed;
}

Status SetMacroVarNumber(SessionHandle session, int32_t, const char* name, int32_t length, int64_t value) {
  HostContext* ctx = S().Context();
  if (session != ctx->session && session != ctx->alternateSession) {
    S().Fault("HostSetMacroVarNumber for something that is not a session");
    return StatusFailed;
  }
  if (!name || length <= 0) return StatusFailed;
  const std::string variable(name, static_cast<size_t>(length));
  // The number is kept as decimal text, so 42 is stored as "42" with length 2 and SymbolGet parses
  // it again. A double holds 53 bits, so 9007199254740993 comes back from there as
  // 9007199254740992.
  A().SetVariable(variable, std::to_string(value));
  S().Record("variable", variable + " = " + std::to_string(value));
  return 0;
}

// The session's variables are the global table: its handle is the area itself.
void* GlobalSymbolTable() { return &A(); }

// A variable read as a number: its text, blanks around it ignored; a text that is no
// number (the missing value ".", or none) is missing, which the host keeps as a NaN.
int32_t SymbolGet(void* table, const char* name, int32_t length, double* value, int32_t kind, int32_t* aux) {
  if (table != &A()) {
    S().Fault("HostSymbolGet of something that is not a symbol table");
    return 0;
  }
  if (kind != 'N') {
    S().Fault("HostSymbolGet of a kind other than 'N'");
    return 0;
  }
  if (!name || length <= 0 || !value) return 0;
  const MacroVarEntry* entry = A().Variable(std::string_view(name, static_cast<size_t>(length)));
  if (!entry) return 0;
  std::string_view text(entry->value, static_cast<size_t>(std::max(entry->length, 0)));
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double number = std::numeric_limits<double>::quiet_NaN();
  double read = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
  // The whole trimmed text must parse: " 12 " gives 12, while "12abc" stops at the a and "1e400"
  // is out of range, so both stay NaN. A missing value still answers 1; on the answers of 0 above,
  // the caller's value is left untouched.
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) number = read;
  *value = number;
  if (aux) *aux = 0;
  return 1;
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
  // Text too long is cut and no terminator is added, so the answer is the only measure of what was
  // written: "abcdef" with capacity 4 leaves "abcd" and answers 4. An answer of 0 may be a failure
  // or an empty text.
  size_t n = std::min(f.text.size(), static_cast<size_t>(capacity));
  std::memcpy(buffer, f.text.data(), n);
  return static_cast<int32_t>(n);
}

// The text whole, or nothing: a session's formatted text is acted on, never cut.
int32_t FormatWhole(const char* what, char* buffer, int32_t capacity, std::string_view format, const Insert* inserts,
                    int32_t count) {
  // Failure is -1 here because 0 is a valid answer, that of an empty text, which fits even a
  // capacity of 0.
  if (!buffer || capacity < 0) return -1;
  Formatted f;
  if (!S().Format(what, std::string(format).c_str(), InsertList(inserts, count), &f)) return -1;
  if (f.text.size() > static_cast<size_t>(capacity)) return -1;
  std::memcpy(buffer, f.text.data(), f.text.size());
  return static_cast<int32_t>(f.text.size());
}

bool IsSession(SessionHandle session, const char* service) {
  HostContext* ctx = S().Context();
  // Without the null test, a null handle would pass for the alternate session whenever there is
  // none.
  if (session == ctx->session || (session && session == ctx->alternateSession)) return true;
  S().Fault(std::string(service) + " for something that is not a session");
  return false;
}

int32_t SessionFormatSized(SessionHandle session, char* buffer, int32_t capacity, const char* format,
                           int32_t formatLength, const Insert* inserts, int32_t count) {
  if (!IsSession(session, "HostSessionFormatSized") || !format || formatLength < 0) return -1;
  return FormatWhole("session format", buffer, capacity, std::string_view(format, static_cast<size_t>(formatLength)),
                     inserts, count);
}

int32_t SessionFormatText(SessionHandle session, char* buffer, int32_t capacity, const char* format,
                          const Insert* inserts, int32_t count) {
  if (!IsSession(session, "HostSessionFormatText") || !format) return -1;
  return FormatWhole("session format", buffer, capacity, format, inserts, count);
}

int32_t FormatHex(const void* value, int32_t size, int32_t width, int32_t, char* buffer) {
  if (!value || !buffer || (size != 1 && size != 2 && size != 4 && size != 8) || width < 1 || width > 16) return -1;
  uint64_t v = 0;
  const auto* bytes = static_cast<const unsigned char*>(value);
  // The value is read lowest byte first, so the bytes 34 12 with size 2 make 0x1234. Width 6 then
  // gives "001234", and width 2 fails with -1 before the buffer is touched, since the four digits
  // do not fit.
  for (int32_t i = size - 1; i >= 0; --i) v = v << 8 | bytes[i];
  const std::string format = "%0" + std::to_string(width) + "x";
  const Insert hex = ins::Hex(v);
  Formatted f;
  if (!S().Format("HostFormatHex", format.c_str(), std::span<const Insert>(&hex, 1), &f) ||
      f.text.size() != static_cast<size_t>(width))
    return -1;
  std::memcpy(buffer, f.text.data(), f.text.size());
  return width;
}

}  // namespace

MacroVarEntry& SessionArea::SetVariable(const std::string& name, std::string value) {
  auto& v = variables_[Upper(name)];
  if (!v) v = std::make_unique<Var>();
  v->value = std::move(value);
  // Taken after the move, since assigning can change where the text lies. Var stays at one heap
  // address, so this holds even for a short text kept inside the string itself.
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
  // A number seen for the first time gets its stream here, and later calls with it get the same
  // pointer.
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
  sim.Bind<host::svc::HostSetMacroVarNumber>(&SetMacroVarNumber);
  sim.Bind<host::svc::HostGetOutputDestination>(&GetOutputDestination);
  sim.Bind<host::svc::HostStreamWrite>(&StreamWrite);
  sim.Bind<host::svc::HostFormatText>(&FormatText);
  sim.Bind<host::svc::HostSessionFormatSized>(&SessionFormatSized);
  sim.Bind<host::svc::HostSessionFormatText>(&SessionFormatText);
  sim.Bind<host::svc::HostFormatHex>(&FormatHex);
  sim.Bind<host::svc::HostGlobalSymbolTable>(&GlobalSymbolTable);
  sim.Bind<host::svc::HostSymbolGet>(&SymbolGet);
}

}  // namespace sim
