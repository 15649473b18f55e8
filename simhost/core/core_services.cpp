// Core, common and display services: modules, callback handles, pools, messages, log.
#include <cstdio>
#include <cstring>

#include "simhost/core/sim.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

// Copies without a terminator; answers the copied length.
int32_t CopyOut(const std::string& text, char* buffer, int32_t capacity) {
  // Nothing is written without a buffer or room, and the length is 0.
  if (!buffer || capacity <= 0) return 0;
  // Too long a text is cut to the capacity: "Hello" into 3 bytes gives "Hel" and answers 3. The
  // caller gets no other sign that it was cut.
  int32_t n = static_cast<int32_t>(text.size() < static_cast<size_t>(capacity) ? text.size() : capacity);
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  return n;
}

// ---- core ----

Status RegisterModule(uint32_t moduleId, const RoutineVector* vector, ModuleHandle module) {
  return S().RegisterModule(moduleId, vector, module);
}
Status DeregisterModule(uint32_t moduleId) { return S().DeregisterModule(moduleId); }
Status LoadModule(uint32_t moduleId, const char* name8, int32_t mode) {
  if (!name8) return StatusFailed;
  // Exactly eight bytes are read, with no regard to a terminator, so the name must be filled up to
  // eight.
  return S().LoadModule(moduleId, std::string_view(name8, 8), mode);
}

Status CreateCallbackHandle(RoutineEntry fn, uint64_t tag, CallbackHandle* out, void* owner, ModuleHandle) {
  // The handle is cleared before the routine is checked, so a refused call leaves null there and
  // not an old value.
  if (!out) return StatusFailed;
  *out = nullptr;
  if (!fn) return StatusFailed;
  *out = S().MakeCallback(fn, tag, owner);
  return 0;
}

Status CreateCallbackHandles(const RoutineEntry* fns, const uint64_t* tags, CallbackHandle* out, int32_t count,
                             void* owner, ModuleHandle module) {
  if (!fns || !tags || !out || count < 0) return StatusFailed;
  for (int32_t i = 0; i < count; ++i) {
    out[i] = nullptr;
    // A null routine leaves a null handle in its place and does not fail the call, so handles keep
    // the positions of their routines.
    if (fns[i]) CreateCallbackHandle(fns[i], tags[i], &out[i], owner, module);
  }
  return 0;
}

Status FreeCallbackHandle(CallbackHandle h) { return S().FreeCallback(h); }

Status MessageTextPointer(int32_t set, int32_t id, const char** text, int32_t* length) {
  auto t = S().messages().Text(set, id);
  if (!t) return StatusFailed;
  // Either output may be null if the caller wants only the other.
  if (text) *text = t->data();
  if (length) *length = static_cast<int32_t>(t->size());
  return 0;
}

// The two lists run side by side: the text at an index belongs to the insert at the same index.
struct StatusInserts {
  std::vector<Insert> inserts;
  std::vector<std::string> storage;
};
// One set for the whole process. SetStatusInserts replaces it, and ReturnCodeText uses it once and
// clears it.
StatusInserts g_statusInserts;

Status SetStatusInserts(const Insert* inserts, int32_t count) {
  // Keep copies: the inserts are read later, when the status text is made.
  g_statusInserts = {};
  for (const Insert& in : InsertList(inserts, count)) {
    std::string copy;
    const char* p = static_cast<const char*>(in.pointer);
    // Text and field inserts are copied by their length; one with no pointer or no positive length
    // becomes an empty string.
    if (p && (in.kind == InsertText || in.kind == InsertField) && in.length > 0) copy.assign(p, static_cast<size_t>(in.length));
    if (p && in.kind == InsertCString) copy = p;
    if (p && in.kind == InsertCounted) copy.assign(p, sizeof(CountedName));
    // A string is stored for integers too, though empty, so that the indexes of both lists stay
    // the same.
    g_statusInserts.storage.push_back(std::move(copy));
    g_statusInserts.inserts.push_back(in);
  }
  // Pointers are set only once all strings are stored. Growing the list may move the strings, and
  // a short string keeps its characters inside itself, so an earlier pointer could be left
  // dangling. Integer inserts are left as they came.
  for (size_t i = 0; i < g_statusInserts.inserts.size(); ++i)
    if (g_statusInserts.inserts[i].kind != InsertInteger) g_statusInserts.inserts[i].pointer = g_statusInserts.storage[i].data();
  return 0;
}

// ---- common ----

int32_t MessageText(char* buffer, int32_t capacity, int32_t set, int32_t id, const Insert* inserts, int32_t count) {
  std::string text;
  // No text for the message gives length 0 and leaves the buffer alone.
  if (!S().CatalogText(set, id, InsertList(inserts, count), &text)) return 0;
  return CopyOut(text, buffer, capacity);
}

int32_t FormatMessage(SessionHandle, char* buffer, int32_t capacity, int32_t set, int32_t id, const Insert* inserts,
                      int32_t count) {
  // The session plays no part, so the result is the same as that of MessageText.
  return MessageText(buffer, capacity, set, id, inserts, count);
}

int32_t ReturnCodeText(SessionHandle, char* buffer, Status status, int32_t capacity, int32_t, int32_t) {
  std::string text;
  // What the failing service named, where the module set no inserts of its own.
  const std::vector<std::string> named = S().TakeStatusNames(status);
  std::vector<Insert> namedInserts;
  // These inserts point into the strings of the list above, which must therefore live until the
  // text is formatted.
  for (const std::string& n : named)
    namedInserts.push_back(ins::Text(n.data(), static_cast<int64_t>(n.size())));
  if (auto t = S().messages().StatusText(static_cast<uint32_t>(status))) {
    // Inserts set by the module win over the names the failing service left; the two are not
    // mixed.
    Formatted f = FormatWithInserts(*t, g_statusInserts.inserts.empty() ? namedInserts : g_statusInserts.inserts);
    if (f.ok) {
      text = f.text;
    } else {
      S().Fault("status text refused: " + f.problem);
      // If the inserts do not fit the text, the caller still gets the unformatted text, and the
      // problem is recorded as a fault.
      text = std::string(*t);
    }
  } else {
    char b[48];
    // A status without a text is shown as eight hex digits, so 5 gives "Status 0x00000005."
    std::snprintf(b, sizeof b, "Status 0x%08x.", static_cast<uint32_t>(status));
    text = b;
  }
  // Cleared whichever way the text was made, so the inserts of one status do not turn up in the
  // text of the next.
  g_statusInserts = {};
  return CopyOut(text, buffer, capacity);
}

Status IssueMessage(int32_t set, int32_t id, const Insert* inserts, int32_t count) {
  std::string text;
  // A message whose text cannot be made is not recorded.
  if (!S().CatalogText(set, id, InsertList(inserts, count), &text)) return StatusFailed;
  S().Record("message", std::to_string(set) + "/" + std::to_string(id) + " " + text);
  return 0;
}

Status SystemMessage(int32_t number, int32_t flags) {
  // Flags are added only when they are not zero: number 7 with flags 2 is recorded as "7 flags 2",
  // without flags as "7".
  S().Record("system-message", std::to_string(number) + (flags ? " flags " + std::to_string(flags) : std::string()));
  return 0;
}

Status LogLine(const char* format, const Insert* inserts, int32_t count) {
  if (!format) return StatusFailed;
  Formatted f;
  if (!S().Format("log line", format, InsertList(inserts, count), &f)) return StatusFailed;
  // A log class other than zero goes in front in brackets, so class 2 gives "[2] " and then the
  // text.
  S().Record("log", f.logClass ? "[" + std::to_string(f.logClass) + "] " + f.text : f.text);
  return 0;
}

MemoryPool* PoolCreate(void*, int64_t, uint32_t) { return S().pools().Create("created", nullptr, true); }

MemoryPool* CreateSubPool(MemoryPool* parent, int64_t, uint32_t) {
  // The parent is looked up first, so a sub-pool is not hung on an unknown address.
  if (!S().pools().Find(parent)) {
    S().Fault("HostCreateSubPool of something that is not a pool");
    return nullptr;
  }
  return S().pools().Create("sub-pool", parent, true);
}

Status PoolDestroy(MemoryPool* pool) {
  SimPool* p = S().pools().Find(pool);
  // Being a known pool is not enough; it must also bear the created mark, or the call is refused
  // with a fault and the pool stays.
  if (!p || !p->created) {
    S().Fault("HostPoolDestroy of a pool that HostPoolCreate did not make");
    return StatusFailed;
  }
  S().pools().Destroy(p);
  return 0;
}

int32_t ErrorPending() { return S().ErrorPending() ? 1 : 0; }

// ---- display ----

void* Allocate(int64_t size) { return S().pools().Allocate(S().pools().Scratch(), size, PoolFlagZeroFill); }
// Allocating, freeing and reallocating all use the same scratch pool, so a block from one can be
// handed to the others.
Status Free(void* block) { return S().pools().Free(S().pools().Scratch(), block); }
void* Reallocate(void* block, int64_t size) { return S().pools().Reallocate(S().pools().Scratch(), block, size); }

}  // namespace

void BindCoreServices(Sim& sim) {
  sim.Bind<host::svc::HostRegisterModule>(&RegisterModule);
  sim.Bind<host::svc::HostDeregisterModule>(&DeregisterModule);
  sim.Bind<host::svc::HostLoadModule>(&LoadModule);
  sim.Bind<host::svc::HostCreateCallbackHandle>(&CreateCallbackHandle);
  sim.Bind<host::svc::HostCreateCallbackHandles>(&CreateCallbackHandles);
  sim.Bind<host::svc::HostFreeCallbackHandle>(&FreeCallbackHandle);
  sim.Bind<host::svc::HostMessageTextPointer>(&MessageTextPointer);
  sim.Bind<host::svc::HostSetStatusInserts>(&SetStatusInserts);
  sim.Bind<host::svc::HostMessageText>(&MessageText);
  sim.Bind<host::svc::HostFormatMessage>(&FormatMessage);
  sim.Bind<host::svc::HostReturnCodeText>(&ReturnCodeText);
  sim.Bind<host::svc::HostIssueMessage>(&IssueMessage);
  sim.Bind<host::svc::HostLogLine>(&LogLine);
  sim.Bind<host::svc::HostSystemMessage>(&SystemMessage);
  sim.Bind<host::svc::HostPoolCreate>(&PoolCreate);
  sim.Bind<host::svc::HostPoolDestroy>(&PoolDestroy);
  sim.Bind<host::svc::HostCreateSubPool>(&CreateSubPool);
  sim.Bind<host::svc::HostErrorPending>(&ErrorPending);
  sim.Bind<host::svc::HostAllocate>(&Allocate);
  sim.Bind<host::svc::HostFree>(&Free);
  sim.Bind<host::svc::HostReallocate>(&Reallocate);
  // The inserts live outside the Sim, so they are dropped here to keep those of an earlier Sim out
  // of this one.
  g_statusInserts = {};
}

}  // namespace sim
