// Size and date column texts read as numbers for the host list's sorts, and the
// callback handles of the converters, each made once per session.
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kSizeInformat[] = "SIZEKMG";
constexpr char kDateInformat[] = "NLDATM";
constexpr char kDateInformatFallback[] = "DATETIME";

// Indexes into the explorer record's converterHandles; each converter keeps its own slot.
enum ConverterSlot { SizeSlot = 0, DateSlot = 1, DateAltSlot = 2 };

bool LookupInformat(const char* name, int32_t length, FormatDescriptor* d) {
  return HostLookupFormat(HostOwnerOf(), name, length, FormatKindInformat, 0, d) == 0;
}

// Without a known informat the text is not read at all: the descriptor would be unset.
double Read(const FormatDescriptor* d, const char* text, int32_t length) {
  // An unreadable text also gives 0.0, so a sort cannot tell it from a real zero.
  if (!d || length <= 0 || !text) return 0.0;
  double value = 0.0;
  NumericFormatRequest request{};
  // The width is the whole text's length, so "12KB" is read with width 4.
  request.width = static_cast<uint32_t>(length);
  request.decimals = 0;
  request.text = text;
  request.textLength = static_cast<uint32_t>(length);
  request.value = &value;
  request.valueSize = sizeof value;
  request.owner = HostOwnerOf();
  return HostApplyNumericFormat(&request, d->formatId) == 0 ? value : 0.0;
}

// The fallback is tried when the first informat is unknown to the host, not when it fails to read
// the text. The lookup is repeated on each call.
double DateText(const char* text, int32_t length) {
  FormatDescriptor d{};
  const bool found = LookupInformat(kDateInformat, sizeof kDateInformat - 1, &d) ||
                     LookupInformat(kDateInformatFallback, sizeof kDateInformatFallback - 1, &d);
  return Read(found ? &d : nullptr, text, length);
}

// Answers null when there is no explorer record or the handle cannot be made; callers must allow
// for that.
template <class F>
CallbackHandle CachedHandle(ConverterSlot slot, F* converter) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (!record) return nullptr;
  CallbackHandle& element = record->converterHandles[slot];
  if (element) return element;
  // The element is a reference into the record, so success fills the cache directly. A failure
  // resets it to null, and the next call tries again.
  if (MakeCallback(converter, &element, HostOwnerOf()) != 0) element = nullptr;
  return element;
}

}  // namespace

// Reads up to the first blank: "12KB used" is read as "12KB". A text that starts with a blank is
// cut to length 0 and gives 0.0.
double SizeTextToNumber(const char* text, int32_t length) {
  if (text && length > 0) {
    const int32_t blank = FindByte(text, length, ' ');
    if (blank >= 0) length = blank;
  }
  FormatDescriptor d{};
  const bool found = LookupInformat(kSizeInformat, sizeof kSizeInformat - 1, &d);
  return Read(found ? &d : nullptr, text, length);
}

double DateTextToNumber(const char* text, int32_t length) { return DateText(text, length); }
// Reads exactly as DateTextToNumber does, but is a function of its own, from which the handle in
// DateAltSlot is made.
double DateTextToNumberAlt(const char* text, int32_t length) { return DateText(text, length); }

CallbackHandle SizeConverterHandle() { return CachedHandle(SizeSlot, &SizeTextToNumber); }
CallbackHandle DateConverterHandle() { return CachedHandle(DateSlot, &DateTextToNumber); }
CallbackHandle DateConverterHandleAlt() { return CachedHandle(DateAltSlot, &DateTextToNumberAlt); }

}  // namespace zolzu2
