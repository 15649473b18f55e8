/*
 * Runs the module's size and date converters, first as plain routines and then through the
 * callback handles the host invokes. The fixture passes each text with an explicit length, while
 * the simulated host decides which informats exist and counts their reads. Handles are made on
 * request and then kept. The last test closes the circle: it writes a real file, lists it through
 * the host and converts the listed texts back to the size and time the file was given.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "module/explorer_record.h"
#include "module/text.h"
#include "simhost/files/files.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

using zoltest::CallRoutine;
using Converter = double(const char*, int32_t);

class ColumnConvertersTest : public zoltest::HostTest {
 protected:
  sim::Files& files() { return host().area<sim::Files>(); }
  double Size(const std::string& t) { return CallRoutine<routine::SizeTextToNumber>(t.data(), Len(t)); }
  double Date(const std::string& t) { return CallRoutine<routine::DateTextToNumber>(t.data(), Len(t)); }
  double DateAlt(const std::string& t) { return CallRoutine<routine::DateTextToNumberAlt>(t.data(), Len(t)); }
  static int32_t Len(const std::string& s) { return static_cast<int32_t>(s.size()); }
};

TEST_F(ColumnConvertersTest, TextsConvertAsTheirInformatsReadThem) {
  // K and M count in powers of 1024, so 12K is 12 * 1024 = 12288 and 2M is 2 * 1048576 = 2097152.
  // Words after the unit are tolerated, but a leading blank gives 0, just as a text without a
  // number does.
  const std::pair<std::string, double> sizes[] = {
      {"12K bytes", 12288}, {"1536", 1536}, {"", 0}, {" 12", 0}, {"many", 0}, {"2M", 2097152}};
  for (const auto& [text, want] : sizes) EXPECT_EQ(Size(text), want) << text;
  // Seconds since 1970-01-01: 1709164800 for midnight, plus 13 * 3600 + 14 * 60 + 15 = 47655.
  EXPECT_EQ(Date("2024-02-29 13:14:15"), 1709212455.0);
  EXPECT_EQ(DateAlt("2024-02-29 13:14:15"), 1709212455.0);
  EXPECT_EQ(Date("yesterday"), 0.0);

  // An empty date is not read at all.
  const int64_t reads = files().FormatReads("NLDATM");
  EXPECT_EQ(Date(""), 0.0);
  EXPECT_EQ(files().FormatReads("NLDATM"), reads);
}

TEST_F(ColumnConvertersTest, DatesFallBackToDateTimeAndNoInformatMeansNoReading) {
  files().SetFormatKnown("NLDATM", false);
  EXPECT_EQ(Date("2024-02-29 13:14:15"), 1709212455.0);
  EXPECT_EQ(files().FormatReads("DATETIME"), 1);
  EXPECT_EQ(files().FormatReads("NLDATM"), 0);

  files().SetFormatKnown("DATETIME", false);
  files().SetFormatKnown("SIZEKMG", false);
  EXPECT_EQ(Date("2024-02-29 13:14:15"), 0.0);
  EXPECT_EQ(Size("12K"), 0.0);
  // Counted over the whole test: the first Date accounts for the one call, so the two conversions
  // without a known informat gave 0 without asking the host.
  EXPECT_EQ(host().CallCount("HostApplyNumericFormat"), 1);
}

TEST_F(ColumnConvertersTest, EachHandleIsMadeOnceAndTheThreeAreDistinct) {
  // A failed creation must not be remembered as the answer, so the next request has to try again
  // and succeed.
  host().FailService<sim::svc::HostCreateCallbackHandle>(1);
  EXPECT_EQ(CallRoutine<routine::SizeConverterHandle>(), nullptr);
  const int64_t made = host().CallCount("HostCreateCallbackHandle");
  CallbackHandle size = CallRoutine<routine::SizeConverterHandle>();
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(CallRoutine<routine::SizeConverterHandle>(), size);
  EXPECT_EQ(host().CallCount("HostCreateCallbackHandle"), made + 1);
  CallbackHandle date = CallRoutine<routine::DateConverterHandle>();
  CallbackHandle alt = CallRoutine<routine::DateConverterHandleAlt>();
  EXPECT_NE(date, size);
  EXPECT_NE(alt, date);
  EXPECT_EQ(CallRoutine<routine::DateConverterHandleAlt>(), alt);
  auto* record = static_cast<zolzu2::ExplorerRecord*>(host().Context()->dm->explorerRecord);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->converterHandles[1], date);
  EXPECT_EQ(InvokeCallback<Converter>(size, "3K", 2), 3072.0);
  EXPECT_EQ(InvokeCallback<Converter>(alt, "1970-01-02", 10), 86400.0);
}

// What a listing writes, the host list reads back through the converters.
TEST_F(ColumnConvertersTest, SizeAndDateOfARealListingConvertBack) {
  zoltest::TempFolder dir;
  const std::string file = dir.File("data.bin", std::string(123456, 'd'));
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

  char field[8] = {};
  ASSERT_EQ(HostAssignFileref(field, host().Session(), FilerefEngineDisk, dir.Path().data(),
                              static_cast<int32_t>(dir.Path().size()), 0),
            0);
  HostFolderEntry* head = nullptr;
  ASSERT_EQ(HostFolderRead(host().Session()->directory, field, nullptr, 0, &head), 0);
  const HostFolderEntry* entry = head;
  while (entry && std::strcmp(entry->name, "data.bin") != 0) entry = entry->next;
  ASSERT_NE(entry, nullptr);

  CallbackHandle size = CallRoutine<routine::SizeConverterHandle>();
  CallbackHandle date = CallRoutine<routine::DateConverterHandle>();
  char text[100];
  int32_t length = 0;
  ASSERT_EQ(HostFormatNumber(32, NumberStyleWhole, &entry->size, text, sizeof text, &length), 0);
  // The digits have to start at text[0], because the size converter reads a text with a leading
  // blank as 0.
  zolzu2::JustifiedLength(text, length, 'l');
  EXPECT_EQ(InvokeCallback<Converter>(size, text, length), 123456.0);
  EXPECT_EQ(InvokeCallback<Converter>(date, entry->date, static_cast<int32_t>(std::strlen(entry->date))),
            1700000000.0);

  // The list is freed from its head, not from the entry found, and only after the last conversion,
  // which still reads entry->date.
  HostListFree(host().Session()->directory, head);
  HostDeassignFileref(field, host().Session());
}

}  // namespace
