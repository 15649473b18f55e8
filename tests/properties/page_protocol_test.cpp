// The library and catalog-entry pages as the property tree meets them: a fill that fails
// leaves no rows of an earlier one, the entry page makes its node current through the
// tree of nodes, the nodes' callbacks belong to the session, and a page's method table
// answers "not supported" past its item slots.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/properties.h"
#include "module/host_calls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace fs = std::filesystem;
namespace prop = zolzu2::prop;
namespace svc = host::svc;

class PageProtocolTest : public zoltest::FrameTest {
 protected:
  PageProtocolTest() : FrameTest("Properties") {}
  void SetUp() override {
    zoltest::WriteCatalogSeed(fs::path(dir_.Folder("plain")) / "cats.zolcat",
                              R"({"entries": [{"name": "A", "type": "SOURCE", "description": "first"}]})");
    FrameTest::SetUp();
    host().area<sim::Libraries>().Attach("PLAIN", dir_.Folder("plain"));
  }
  void TearDown() override {
    if (page_) ControlDestroy(page_);
    FrameTest::TearDown();
  }

  // A page of the class over PLAIN (for an entry page its catalog CATS, entry A; for a
  // member page the catalog CATS).
  Status Create(int32_t cls) {
    using Names = std::vector<std::pair<int16_t, std::string>>;
    const Names names =
        cls == ClassLibraryProperties ? Names{{prop::Libref, "PLAIN   "}}
        : cls == ClassMemberProperties
            ? Names{{prop::Libref, "PLAIN"}, {prop::MemberName, "cats"}, {prop::Type, "CATALOG"}}
            : Names{{prop::Libref, "PLAIN"}, {prop::MemberName, "cats"}, {prop::EntryName, "A"}, {prop::Type, "SOURCE"}};
    std::vector<ControlAttribute> list = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, 400),
                                          AttrInt(attr::Height, 200)};
    for (const auto& [code, text] : names) {
      list.push_back(AttrStr(code, text.data(), static_cast<int64_t>(text.size())));
      list.back().valueType = AttrTextAlt;
    }
    return HostCreateControl(&page_, window(), nullptr, cls, list.data(), static_cast<int32_t>(list.size()), nullptr);
  }
  sim::SimControl& Tree() {
    ControlAttribute a = AttrQuery(prop::InnerControl, AttrPointer);
    ControlGetAttributes(page_, &a, 1);
    return *host().area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
  }
  size_t Rows() { return Tree().props->current->pane->rows.size(); }
  Status Refill() { return ControlMethods(&Tree().handle, prop::Refill, nullptr, 0); }

  ControlHandle* page_ = nullptr;
  zoltest::TempFolder dir_;
};

TEST_F(PageProtocolTest, AFillThatFailsLeavesNoRowsOfTheLastOne) {
  struct Case {
    int32_t cls;
    std::function<void()> fail;
    size_t rows;
    const char* box;
  } cases[] = {
      {ClassEntryProperties, [this] { host().FailService<svc::HostCatalogEntryAttr>(1); }, 8,
       "The entry PLAIN.cats.A of type SOURCE cannot be opened."},
      {ClassLibraryProperties, [this] { host().FailService<svc::HostLibraryCheck>(1); }, 2,
       "The library is not assigned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    ASSERT_EQ(Create(c.cls), 0);
    ASSERT_NE(Tree().props->current, nullptr);
    EXPECT_EQ(Rows(), c.rows);
    c.fail();
    Steps("answer ok");
    EXPECT_EQ(Refill(), StatusFailed);
    EXPECT_TRUE(host().TranscriptHas("box", c.box));
    EXPECT_EQ(Rows(), 0u);
    EXPECT_EQ(Refill(), 0);
    EXPECT_EQ(Rows(), c.rows);
    ASSERT_EQ(ControlDestroy(std::exchange(page_, nullptr)), 0);
  }
}

TEST_F(PageProtocolTest, TheEntryNodeIsMadeCurrentThroughTheTreeOfNodes) {
  ASSERT_EQ(Create(ClassEntryProperties), 0);
  const sim::PropertyTreeState& t = *Tree().props;
  std::vector<const sim::SimControl*> reached;
  for (const sim::PropertyTreeState::Received& r : t.received)
    if (r.message == prop::SelectNode) reached.push_back(r.control);
  EXPECT_EQ(reached, std::vector<const sim::SimControl*>{t.tree});
  EXPECT_EQ(t.current, t.top.at(0));
}

TEST_F(PageProtocolTest, NodeCallbacksBelongToTheSession) {
  for (int32_t cls : {ClassEntryProperties, ClassLibraryProperties, ClassMemberProperties}) {
    SCOPED_TRACE(cls);
    ASSERT_EQ(Create(cls), 0);
    ASSERT_FALSE(Tree().props->top.empty());
    for (sim::PropertyNode* node : Tree().props->top) {
      EXPECT_EQ(node->page->owner, host().Session());
      EXPECT_EQ(node->second->owner, host().Session());
    }
    sim::PropertyNode* node = Tree().props->top.at(0);
    // A catalog's tabs are headed by its library and name, as the member page shows them.
    if (cls == ClassMemberProperties) {
      EXPECT_TRUE(host().TranscriptHas("control", R"(header "Library" "plain   " "cats")"));
    }
    if (cls == ClassLibraryProperties) {
      ASSERT_TRUE(host().area<sim::Controls>().PropertyExpand(Tree(), node));
      ASSERT_FALSE(node->children.empty());
      EXPECT_EQ(node->children[0]->page->owner, host().Session());
    }
    ASSERT_EQ(ControlDestroy(std::exchange(page_, nullptr)), 0);
  }
}

// What SetAttributes makes of the name codes, by class: the library page keeps the
// member, entry and type it is given; only the entry page takes 8249, only the member
// page 8251.
TEST_F(PageProtocolTest, EachClassTakesTheNameCodesOfItsOwn) {
  constexpr uint32_t no = static_cast<uint32_t>(StatusAttributeUnsupported);
  const struct {
    int32_t cls;
    uint32_t name, entry, type, inner, browse;
  } cases[] = {
      {ClassLibraryProperties, 0, 0, 0, no, no},
      {ClassMemberProperties, 0, 0, 0, no, 0},
      {ClassEntryProperties, 0, 0, 0, 0, no},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    ASSERT_EQ(Create(c.cls), 0);
    char text[] = "B";
    ControlAttribute list[] = {AttrStr(prop::MemberName, text, 1), AttrStr(prop::EntryName, text, 1),
                               AttrStr(prop::Type, text, 1), AttrInt(prop::InnerControl, 0),
                               ControlAttribute{prop::BrowseOnly, 0, AttrTerminated, 0, 0, 0, text}};
    for (int i = 0; i < 3; ++i) list[i].valueType = AttrTextAlt;
    EXPECT_EQ(ControlSetAttributes(page_, list, 5), 0);
    EXPECT_EQ(list[0].status, c.name);
    EXPECT_EQ(list[1].status, c.entry);
    EXPECT_EQ(list[2].status, c.type);
    EXPECT_EQ(list[3].status, c.inner);
    EXPECT_EQ(list[4].status, c.browse);
    ASSERT_EQ(ControlDestroy(std::exchange(page_, nullptr)), 0);
  }
}

TEST_F(PageProtocolTest, PastTheItemSlotsAPageAnswersNotSupported) {
  ASSERT_EQ(Create(ClassLibraryProperties), 0);
  for (int s = SlotAddItem; s <= SlotLast; ++s)
    EXPECT_EQ(InvokeCallback<method::Any>(page_->methods->slot[s]), StatusNotSupported) << "slot " << s + 1;
}

}  // namespace
