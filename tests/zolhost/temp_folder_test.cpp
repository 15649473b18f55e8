/*
 * Checks a temporary folder that is made on first use, holds only what is made under it by
 * relative names, and goes when its object does. The naming and making calls return an empty
 * string for success and some text for a refusal, so the first test expects text and the second
 * mostly none.
 */
#include "tools/zolhost/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(TempFolderTest, NamesThatWouldLeaveTheFolderAreRefusedAndNothingIsMade) {
  // The explicit length 3 keeps the NUL and the b after it; the bare literal would end at "a", a
  // name accepted below.
  const std::string refused[] = {"", "/", "/etc", "/tmp/x", "..", "../x", "a/../../x", "a/..", ".", "./a",
                                 "a//b", "a/", std::string("a\0b", 3)};
  zolhost::TempFolder temp;
  for (const std::string& name : refused) {
    EXPECT_FALSE(zolhost::RefusedName(name).empty()) << name;
    EXPECT_FALSE(temp.MakeFolder(name).empty()) << name;
    EXPECT_FALSE(temp.MakeFile(name, "x").empty()) << name;
  }
  EXPECT_TRUE(temp.Path().empty()) << "no folder is made for a refused name";
  // Dots count only as a whole component: "..c" is an ordinary name, ".." is not.
  for (const std::string name : {"a", "a/b/c", "name with spaces", "~", "a.b/..c"})
    EXPECT_EQ(zolhost::RefusedName(name), "") << name;
}

TEST(TempFolderTest, MakesInsideWithOneDateFollowsNoLinkAndIsRemovedWithEverything) {
  std::string path;
  const fs::path outside = fs::temp_directory_path() / ("zolhost-test-outside-" + std::to_string(::getpid()));
  fs::remove_all(outside);
  fs::create_directories(outside);
  {
    zolhost::TempFolder temp;
    ASSERT_EQ(temp.MakeFolder("a/b"), "");
    ASSERT_EQ(temp.MakeFile("a/b/f.txt", "hello"), "");
    // Copied because the path is still checked after temp is destroyed at the block's end.
    path = temp.Path();
    std::ifstream in(path + "/a/b/f.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "hello");
    struct stat st{};
    ASSERT_EQ(stat((path + "/a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1704110400) << "a folder whose content changed keeps the fixed date";
    EXPECT_FALSE(temp.MakeFile("a/b/f.txt", "again").empty()) << "a file is never replaced";
    EXPECT_EQ(temp.Mask("at " + path + "/a and " + path), "at <temp>/a and <temp>");
    // A link inside that leads out is never gone through, and goes with the folder.
    fs::create_directory_symlink(outside, path + "/out");
    EXPECT_FALSE(temp.MakeFolder("out/x").empty());
    EXPECT_FALSE(temp.MakeFile("out/f", "x").empty());
    EXPECT_FALSE(temp.MakeFile("out", "x").empty());
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_TRUE(fs::is_directory(outside)) << "removal does not follow a link";
  // Still empty, so neither out/x nor out/f was made through the link.
  EXPECT_TRUE(fs::is_empty(outside));
  fs::remove_all(outside);
}

}  // namespace
