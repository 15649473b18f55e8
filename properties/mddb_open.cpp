// Opening an MDDB member for the member page: the database through the host, its
// description through ZOLKRSB, and the tech-support log that the session's two numeric
// variables choose, summed up in the host log.  Whatever fails after the open closes the
// database again, and ends the log when it was started.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "host/sheet_messages.h"
#include "host/siblings.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/member_page.h"

namespace zolzu2 {

namespace {

constexpr int32_t kBusyKind = 4;
constexpr int32_t kMessageCapacity = 500;
constexpr int32_t kTextCapacity = 256;
constexpr double kCounterLimit = 2147483647.0;
constexpr uint32_t kDefaultCounter = 10000;
constexpr msg::MessageId kNotOpened = msg::MddbNotOpened, kNamesHeading = msg::IndexedHeading;
constexpr char kCounterName[] = "_MDDB_TECH_SUPPORT_COUNTER_";
constexpr char kModeName[] = "_MDDB_TECH_SUPPORT_MODE_";

// The host's missing values are NaNs; an infinity has the same exponent and counts too.
bool Missing(double value) { return ((std::bit_cast<uint64_t>(value) >> 52) & 0x7ff) == 0x7ff; }

void Log(const char* line) { HostLogLine(line, nullptr, 0); }
void Log(const char* format, Insert value) { HostLogLine(format, &value, 1); }
void Stars(int count) {
  static constexpr char kStars[] = "**************************************************";
  Log(kStars + (sizeof kStars - 1 - static_cast<size_t>(count)));
}

struct TechSupport {
  uint32_t mode = 0;
  uint32_t counter = 0;
};

// Reads the two variables once and logs what they choose.
TechSupport ChooseTechSupport() {
  TechSupport chosen;
  void* table = HostGlobalSymbolTable();
  // Without the table neither variable is set: no log.
  if (!table) return chosen;
  double value = 0;
  int32_t aux = 0;
  bool counterInvalid = false;
  if (HostSymbolGet(table, kCounterName, sizeof kCounterName - 1, &value, 'N', &aux) == 1) {
    if (Missing(value)) value = 0;
    if (value < 0) {
      Stars(45);
      Log("An invalid value (%f) was passed in.", ins::Real(value));
      Log("MDDB TECH SUPPORT LOGGING was not turned on.");
      Stars(45);
      counterInvalid = true;
      value = 0;
    }
    const double limited = std::min(value, kCounterLimit);
    chosen.counter = static_cast<uint32_t>(std::trunc(limited));
    if (limited != 0) {
      Stars(45);
      Log("    TECH SUPPORT counter set to: %d", ins::Int(chosen.counter));
      Stars(45);
    }
  }
  value = 0;
  const bool modeFound = HostSymbolGet(table, kModeName, sizeof kModeName - 1, &value, 'N', &aux) == 1;
  if (modeFound && Missing(value)) {
    Stars(50);
    Log("TECH SUPPORT MODE:  Logging has been turned off.");
    Stars(49);
    chosen.mode = 0;
  } else if (modeFound && !counterInvalid) {
    if (value < 0 || value >= kCounterLimit) {
      Stars(50);
      Log("An invalid value (%.f) was passed in.", ins::Real(value));
      Log("     TECH SUPPORT MODE defaulting to ALL messages.");
      Stars(49);
      value = MddbAllMessages;
    }
    chosen.mode = static_cast<uint32_t>(std::trunc(value));
    if (chosen.mode == 0) chosen.mode = MddbAllMessages;
    Stars(45);
    Log("    TECH SUPPORT mode set to: %d", ins::Int(chosen.mode));
    Log("    The following messages will be available:");
    ZOLKRSBTechSupportMessages(static_cast<int32_t>(chosen.mode));
    if (chosen.counter == 0) {
      chosen.counter = kDefaultCounter;
      Log("    TECH SUPPORT log counter defaulted: %d", ins::Int(kDefaultCounter));
    }
    Stars(45);
  } else if (chosen.counter != 0) {
    Stars(50);
    Log("TECH SUPPORT MODE was not set.");
    Log("     TECH SUPPORT MODE defaulting to ALL messages:");
    chosen.mode = MddbAllMessages;
    ZOLKRSBTechSupportMessages(static_cast<int32_t>(MddbAllMessages));
    Stars(49);
  }
  return chosen;
}

void ShowNotOpened(const MemberPage& p, HostFrame* frame) {
  const PageNames& n = p.head.names;
  char text[kMessageCapacity];
  const Insert inserts[] = {ins::Field(n.libref, LibrefLength), ins::Text(n.name, n.nameLength)};
  const int32_t length = HostFormatMessage(Session(), text, kMessageCapacity - 1, kNotOpened.set, kNotOpened.number,
                                           inserts, 2);
  text[std::clamp(length, 0, kMessageCapacity - 1)] = '\0';
  MessageBoxText(frame, text, BoxIconStop, frame && frame->title ? frame->title : "");
}

// The first aggregation's dimension names joined by blanks, and never narrower than the
// column's heading.  A database without aggregations has no names to measure.
uint32_t NamesWidth(const MddbDescriptor* info) {
  int64_t width = 0;
  if (info && info->dimensionCount > 0 && info->aggregationCount > 0 && info->aggregations) {
    const char* names = reinterpret_cast<const char*>(info->aggregations + 1);
    for (int32_t i = 0; i < info->dimensionCount; ++i)
      width += TrimmedLength(names + int64_t{i} * MddbNameWidth, MddbNameWidth) + (i > 0 ? 1 : 0);
  }
  char heading[kTextCapacity];
  const int64_t headingLength = MessageText(heading, kTextCapacity, kNamesHeading);
  return static_cast<uint32_t>(std::max(width, headingLength));
}

Status Fail(const MemberPage& p, HostFrame* frame) {
  ShowNotOpened(p, frame);
  HostSetBusy(kBusyKind, 0);
  return StatusFailed;
}

}  // namespace

Status OpenMddbMember(MemberPage& p, HostFrame* frame) {
  const PageNames& n = p.head.names;
  MddbOpenRequest request{};
  request.member = MakeMemberRequest(n.libref, n.name, n.nameLength, "MDDB    ");
  request.openWord = MddbOpenWord;
  request.one = 1;
  request.four = 4;
  if (const Status s = host::LoadSibling<host::sib::module::ZOLKRSB>(); s != 0) {
    HostReportReturnCode(0, s);
    HostSetBusy(kBusyKind, 0);
    return StatusFailed;
  }
  OpenMddb mddb;
  if (const Status s = HostMddbOpen(mddb.out(), &request); s < 0 || !mddb) {
    HostReportReturnCode(0, s);
    mddb.Close();
    return Fail(p, frame);
  }
  MemoryPool* pool = HostOwnerOf()->pool;
  auto* block = static_cast<MddbStartBlock*>(AllocatorAlloc(pool, sizeof(MddbStartBlock), MddbStartBlockFlags));
  if (!block) {
    IssueMessage(msg::NoStartBlock);
    return StatusFailed;
  }
  *block = MddbStartBlock{};
  block->mddb = mddb.get();
  block->sixteen = MddbStartSixteen;
  block->pool = pool;
  const TechSupport chosen = ChooseTechSupport();
  block->mode = chosen.mode;
  block->counter = chosen.counter;
  const Status started = ZOLKRSBTechSupportStart(block);
  MddbDescriptor* info = block->info;
  AllocatorFree(pool, block, sizeof(MddbStartBlock), 0);
  if (started != 0 || !info) {
    // A start that failed has no log to end; the database is closed before the refusal shows.
    mddb.Close();
    return Fail(p, frame);
  }
  p.member = mddb.Release();
  p.mddbInfo = info;
  p.mddbNamesWidth = NamesWidth(info);
  return 0;
}

void CloseMddbMember(MemberPage& p) {
  if (p.mddbInfo) ZOLKRSBTechSupportEnd(static_cast<MddbDescriptor*>(p.mddbInfo));
  p.mddbInfo = nullptr;
  if (p.member) HostMddbClose(static_cast<MddbHandle>(p.member), 0);
  p.member = nullptr;
}

}  // namespace zolzu2
