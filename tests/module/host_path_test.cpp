/*
 * Asks the module whether a host path is a folder and checks the status for real files, folders
 * and links made in a temporary folder. The routine assigns a fileref to the path, queries it and
 * clears it again, so the tests also count the filerefs still alive. Failures are put into each of
 * those host services in turn, and the length of the path is tried on both sides of the buffer's
 * limit.
 */
#include <cstring>
#include <string>

#include "simhost/files/files.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

using zoltest::CallRoutine;

// The record borrows the text and copies nothing, so the text must outlive the call. The length
// may be shorter than the text, which lets a test show where reading stops.
PathRecord Record(const char* text, uint64_t length) {
  PathRecord r{};
  r.firstLength = length;
  r.length = length;
  r.text = text;
  return r;
}
PathRecord Record(const std::string& s) { return Record(s.data(), s.size()); }

class HostPathTest : public zoltest::HostTest {
 protected:
  Status IsFolder(PathRecord r, const char* nodeType = "Folder  ") {
    return CallRoutine<routine::HostPathIsFolder>(r, nodeType);
  }
  size_t LiveFilerefs() { return host().area<sim::Files>().LiveFilerefs(); }
  zoltest::TempFolder dir_;
};

// A link to a folder is no folder here, as in a listing.
TEST_F(HostPathTest, OnlyARealFolderIsAFolder) {
  dir_.File("file", "x");
  dir_.Folder("folder");
  dir_.Link("to-folder", dir_ / "folder");
  dir_.Link("dangling", dir_ / "nowhere");
  const std::pair<const char*, Status> cases[] = {
      {"file", StatusNotAFolder}, {"folder", 0}, {"missing", StatusPathNotFound},
      {"to-folder", StatusNotAFolder}, {"dangling", StatusNotAFolder},
  };
  for (const auto& [name, want] : cases) {
    // The node type is eight characters padded with blanks; its case, or its being blank, makes no
    // difference to the answer.
    for (const char* nodeType : {"Folder  ", "FOLDER  ", "        "})
      EXPECT_EQ(IsFolder(Record(dir_ / name), nodeType), want) << name << " as " << nodeType;
    EXPECT_EQ(LiveFilerefs(), 0u) << name;
  }
  // Read by its length only, of which only the low 32 bits count.
  const std::string longer = (dir_ / "folder") + "/../file";
  const uint64_t n = (dir_ / "folder").size();
  EXPECT_EQ(IsFolder(Record(longer.data(), n)), 0);
  // Sets bits above the low 32: a length of 20 would become 0x700000014 and must still be read as
  // 20.
  EXPECT_EQ(IsFolder(Record(longer.data(), n | (uint64_t{7} << 32))), 0);
  // The whole text steps out of the folder again and names the file, so the answer shows how much
  // of it was read.
  EXPECT_EQ(IsFolder(Record(longer)), StatusNotAFolder);
}

TEST_F(HostPathTest, AFailingStepIsAnsweredAndNoFilerefStays) {
  dir_.File("file", "x");
  dir_.Folder("folder");
  dir_.Link("to-folder", dir_ / "folder");
  constexpr Status injected = static_cast<Status>(0x80001234u);
  // The injected status is expected in all twelve pairings, so even a missing path goes through
  // all three services.
  for (const char* name : {"file", "folder", "to-folder", "missing"}) {
    for (host::ServiceIndex id : {host::ServiceIndex::HostAssignFileref, host::ServiceIndex::HostFileInfo,
                                  host::ServiceIndex::HostTestPathType}) {
      const std::string service = host::kServices[static_cast<int>(id)].name;
      SCOPED_TRACE(std::string(name) + " with " + service + " failing");
      host().FailServiceAt(id, 1, false, injected);
      // The call count runs on through the test, so each round measures the difference from here.
      const int64_t deassigns = host().CallCount("HostDeassignFileref");
      EXPECT_EQ(IsFolder(Record(dir_ / name)), injected);
      EXPECT_EQ(LiveFilerefs(), 0u);
      // Nothing to clear after a failed assignment; one clearing after any later failure.
      EXPECT_EQ(host().CallCount("HostDeassignFileref") - deassigns,
                service == "HostAssignFileref" ? 0 : 1);
    }
  }
}

// The full path lives in a buffer of 260 bytes and a NUL; a longer one is refused, never cut.
TEST_F(HostPathTest, AFullPathLongerThanItsBufferIsRefused) {
  // Puts a slash at positions 0, 50, 100 and so on. Each name is at most 49 characters, so it is
  // the whole path that is too long and not one name in it.
  auto pathOf = [](size_t length) {
    std::string p;
    while (p.size() < length) p += p.size() % 50 == 0 ? '/' : 'p';
    return p;
  };
  // 260 characters just fit beside the NUL, so the path is looked up and not found; one more is
  // refused for its length.
  EXPECT_EQ(IsFolder(Record(pathOf(HostPathBufferSize - 1))), StatusPathNotFound);
  EXPECT_EQ(IsFolder(Record(pathOf(HostPathBufferSize))), StatusPathTooLong);
  EXPECT_EQ(IsFolder(Record(pathOf(300))), StatusPathTooLong);
  EXPECT_EQ(LiveFilerefs(), 0u);
}

}  // namespace
