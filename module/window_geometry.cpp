// Saved window sizes under CORE\WINDOWS\SIZES, fitted to the current font.
#include <algorithm>
#include <cstring>

#include "host/registry.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/modal_frame.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kSizesKey[] = "CORE\\WINDOWS\\SIZES";
constexpr int32_t kSizesKeyLength = 18;
static_assert(sizeof(kSizesKey) - 1 == kSizesKeyLength);

// The width sample is 256 'X'; a saved size is outside input, so rows and columns are
// held to what the sample can measure.
constexpr int32_t kSampleLength = 256;
constexpr int32_t kMaxSavedCells = kSampleLength;
constexpr double kRowGrowth = 1.2;

struct SavedValue {
  const char* name;
  int32_t nameLength;
  bool isSize;
};
constexpr SavedValue kValues[4] = {
    {"STARTROW", 8, false}, {"STARTCOL", 8, false}, {"NUMROWS", 7, true}, {"NUMCOLS", 7, true}};

// A saved value the caller may take: a 32-bit integer, and for a size at least 1.
bool ReadSaved(uint32_t key, const SavedValue& v, int32_t* out) {
  int32_t type = 0, value = 0, size = sizeof value;
  if (HostRegistryQueryValue(Session(), key, v.name, v.nameLength, &type, &value, &size, RegistryReadFlags, 0) != 0 ||
      type != 5 || size != static_cast<int32_t>(sizeof value))
    return false;
  if (v.isSize) {
    if (value < 1) return false;
    value = std::min(value, kMaxSavedCells);
  }
  *out = value;
  return true;
}

// Grows a size that the current font would not fit into.  Without a rows variable only
// the columns are fitted.
void Fit(int32_t* numrows, int32_t* numcols) {
  const DisplayRecord* display = &Display();
  const int64_t cw = display->cellWidth, ch = display->cellHeight;
  if (cw <= 0 || ch <= 0) return;
  char sample[kSampleLength];
  std::memset(sample, 'X', sizeof sample);
  const int32_t columns = *numcols;
  const int64_t w = HostTextWidth(sample, std::clamp(columns, 0, kSampleLength));
  FontRecord font{};
  HostGetFont(CurrentFont, &font);
  const int64_t rows = numrows ? *numrows : -1;
  const int64_t h = int64_t{font.ascent + font.descent} * rows;
  if (w <= (columns - 1) * cw && h <= (rows - 1) * ch) return;
  if (display->flags & DisplayFixedSize) {
    *numcols = 76;
    if (numrows) *numrows = display->rows - 1;
    return;
  }
  if (w > (columns - 1) * cw) *numcols = static_cast<int32_t>(w / cw);
  if (numrows && rows != -1 && h > (rows - 1) * ch)
    *numrows = static_cast<int32_t>(static_cast<double>(h) * kRowGrowth / ch);
}

}  // namespace

void GetWindowGeometry(const char* name, int32_t* startrow, int32_t* startcol, int32_t* numrows, int32_t* numcols) {
  int32_t* vars[4] = {startrow, startcol, numrows, numcols};
  for (int32_t* v : vars)
    if (v && *v == 0) *v = -1;
  OpenKey sizes;
  if (HostRegistryOpenKey(Session(), 0, kSizesKey, kSizesKeyLength, sizes.out()) != 0 || !sizes) return;
  // The name is one key below SIZES: a separator in it would reach another key.
  const int64_t length = StrLenSafe(name);
  OpenKey window;
  if (length <= RegistryNameMax && RegistryKeyNameAllowed(name, static_cast<int32_t>(length)) &&
      HostRegistryOpenKey(Session(), sizes.get(), name, static_cast<int32_t>(length), window.out()) == 0 && window) {
    for (int i = 0; i < 4; ++i) {
      int32_t value = 0;
      if (vars[i] && ReadSaved(window.get(), kValues[i], &value)) *vars[i] = value;
    }
  }
  if (numcols && *numcols != -1) Fit(numrows, numcols);
}

}  // namespace zolzu2
