// The value dialogs' texts come from users: the binary reader must stay inside its
// buffer of length / 2 + 1 bytes, and the bytes it reads, written as the dialog shows
// them, must read back the same.  The checks must hold on any bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "regedit/regedit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto* text = reinterpret_cast<const char*>(data);
  const auto length = static_cast<int32_t>(size);
  for (int32_t type = 0; type <= 7; ++type)
    for (int32_t flags : {0, zolzu2::RegeditEditHex}) zolzu2::RegeditCheckValueText(text, length, type, flags);
  zolzu2::RegeditCheckDoubleText(text, length);
  uint32_t number = 0;
  zolzu2::RegeditReadUnsigned(text, length, true, &number);

  std::vector<unsigned char> bytes(size / 2 + 1);
  const int32_t count = zolzu2::RegeditParseBinaryText(text, length, bytes.data());
  if (count < 0) return 0;
  std::string shown;
  char pair[4];
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    shown += (i ? "," : "") + std::string(pair);
  }
  std::vector<unsigned char> again(shown.size() / 2 + 1);
  if (zolzu2::RegeditParseBinaryText(shown.data(), static_cast<int32_t>(shown.size()), again.data()) != count ||
      !std::equal(bytes.begin(), bytes.begin() + count, again.begin()))
    std::abort();
  return 0;
}
