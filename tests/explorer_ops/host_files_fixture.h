// Host-file operations over a real temporary folder, in a shown frame whose window owns the
// boxes; every path notice posted on the event bus is collected, and nothing of the
// host's may be left behind.
#pragma once
#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "explorer_ops/object_ops.h"
#include "host/files.h"
#include "module/host_calls.h"
#include "simhost/files/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace zoltest {

struct Notice {
  uint32_t action;
  std::string path;
  bool operator==(const Notice&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Notice& n) {
  return out << "{" << n.action << ", " << n.path << "}";
}

class HostFilesTest : public FrameTest {
 protected:
  HostFilesTest() : FrameTest("Explorer") {}
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_EQ(HostEventSubscribe(&owner_, zolzu2::Session(), &listener_, nullptr), 0);
    InterestRecord wants{{PathNoticeKind, 0, 0}};
    InterestRecord* interests[] = {&wants};
    HostEventInterests(listener_, interests, 1);
  }
  void TearDown() override {
    HostEventUnsubscribe(listener_);
    EXPECT_EQ(host().area<sim::Files>().LiveFilerefs(), 0u);
    EXPECT_EQ(host().area<sim::Files>().LiveListings(), 0u);
    FrameTest::TearDown();
  }

  // A path record over a text that lives as long as the test.
  PathRecord Rec(const std::string& text) {
    const std::string& kept = texts_.emplace_back(text);
    PathRecord r{};
    r.firstLength = r.length = kept.size();
    r.text = kept.data();
    return r;
  }

  // The path notices posted since the last call, in order.
  std::vector<Notice> Notices() {
    std::vector<Notice> out;
    BusEvent event{};
    const InterestRecord* header = nullptr;
    int64_t data = 0, length = 0;
    while (HostEventNext(listener_, &event, &header, &data, &length) == 0) {
      PathNoticeHead head{};
      std::memcpy(&head, reinterpret_cast<const char*>(data), sizeof head);
      EXPECT_EQ(length, int64_t{sizeof head} + head.oldLength + head.length + PathNoticeTail);
      out.push_back({header->word[2], std::string(reinterpret_cast<const char*>(data) + sizeof head + head.oldLength,
                                                  head.length)});
    }
    return out;
  }

  // The boxes shown since the last call, as the transcript writes them, answers left out.
  std::vector<std::string> Boxes() {
    std::vector<std::string> all = Transcript("box"), out;
    for (size_t i = std::min(boxesSeen_, all.size()); i < all.size(); ++i)
      if (all[i].find("\" -> ") == std::string::npos) out.push_back(all[i]);
    boxesSeen_ = all.size();
    return out;
  }

  // What a folder holds, never through a link: relative path -> "dir", "file:<content>"
  // or "link:<target>".
  static std::map<std::string, std::string> Tree(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string relative = fs::relative(it->path(), root).string();
      if (it->is_symlink())
        out[relative] = "link:" + fs::read_symlink(it->path()).string();
      else if (it->is_directory())
        out[relative] = "dir";
      else
        out[relative] = "file:" + TempFolder::Read(it->path().string());
    }
    return out;
  }

  TempFolder dir_;

 private:
  HostOwner owner_{};
  HostListener* listener_ = nullptr;
  std::deque<std::string> texts_;
  size_t boxesSeen_ = 0;
};

}  // namespace zoltest
