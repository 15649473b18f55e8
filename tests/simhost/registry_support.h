// Registry tests: a fixture that builds the registry from text and small helpers that
// call the registry services as the module does.
#pragma once
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "host/registry.h"
#include "simhost/registry/registry_file.h"
#include "tests/support/host_test.h"

namespace zoltest {

inline SessionHandle Caller() { return sim::Sim::Current().Session(); }
inline int32_t Len(std::string_view s) { return static_cast<int32_t>(s.size()); }

inline std::string Signed(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string Unsigned(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string Double(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// A key opened through HostRegistryOpenKey, closed when it goes out of scope.
class OpenedKey {
 public:
  OpenedKey(uint32_t parent, std::string_view path)
      : status_(HostRegistryOpenKey(Caller(), parent, path.data(), Len(path), &key_)) {}
  ~OpenedKey() {
    if (key_) HostRegistryCloseKey(Caller(), key_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  uint32_t operator*() const { return key_; }
  Status status() const { return status_; }

 private:
  uint32_t key_ = 0;
  Status status_;
};

struct ValueRead {
  Status status = 0;
  int32_t type = 0;
  std::string data;
};

inline ValueRead ReadValue(uint32_t key, std::string_view name, int32_t capacity = 1024) {
  ValueRead r;
  std::string buffer(static_cast<size_t>(capacity), '\0');
  int32_t length = capacity;
  r.status = HostRegistryQueryValue(Caller(), key, name.data(), Len(name), &r.type, buffer.data(), &length, 32, 0);
  if (r.status == 0) r.data.assign(buffer.data(), static_cast<size_t>(length));
  return r;
}

inline Status WriteValue(uint32_t key, std::string_view name, int32_t type, std::string_view data) {
  return HostRegistrySetValue(Caller(), key, name.data(), Len(name), type, data.data(), Len(data), 0);
}

inline std::string SubkeyName(uint32_t key, int32_t index) {
  char name[256];
  int32_t length = sizeof name;
  Status s = HostRegistryEnumKey(Caller(), key, index, name, &length, 32);
  return s == 0 ? std::string(name, static_cast<size_t>(length)) : "<" + std::to_string(s) + ">";
}

inline std::string ValueName(uint32_t key, int32_t index) {
  char name[256];
  int32_t length = sizeof name;
  Status s = HostRegistryEnumValue(Caller(), key, index, name, &length, nullptr, nullptr, nullptr, 32);
  return s == 0 ? std::string(name, static_cast<size_t>(length)) : "<" + std::to_string(s) + ">";
}

class RegistryTest : public HostTest {
 protected:
  sim::Registry& registry() { return host().area<sim::Registry>(); }

  // The registry becomes exactly what `text` (a registry file) says.
  void Load(std::string_view text) {
    sim::RegistryFileError error;
    ASSERT_EQ(sim::ResetRegistry(registry(), text, &error), 0) << "line " << error.line << ": " << error.message;
  }

  // One view of the whole registry as a registry file, for comparisons.
  std::string Dump(sim::RegistryView view) {
    sim::RegistryFile file;
    EXPECT_EQ(sim::ExportRegistryFile(registry(), sim::RegistryKeyPath{view, {}}, false, &file), 0);
    std::string text = sim::WriteRegistryFile(file);
    // The export that writes straight from the registry's rows writes the same.
    std::string direct;
    size_t sections = 0;
    EXPECT_EQ(sim::ExportRegistryText(registry(), sim::RegistryKeyPath{view, {}}, false, &direct, &sections), 0);
    EXPECT_EQ(direct, text);
    EXPECT_EQ(sections, file.sections.size());
    return text;
  }
};

}  // namespace zoltest
