// A file type is shown and looked up by its key's own bytes.
#include <string>
#include <vector>

#include "simhost/registry/type_icons.h"
#include "tests/explorer_options/options_fixture.h"

namespace {

class FileTypeKeyTest : public zoltest::OptionsTest {};

TEST_F(FileTypeKeyTest, ALowerCaseKeyKeepsItsCase) {
  ASSERT_EQ(registry().CreatePath({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", "csv"}}, nullptr),
            0);
  // The host's icon registrations name a type in any case.
  ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Files, "csv     ", 700), 0);
  ASSERT_EQ(Open("select 3 in choice#1"), StatusCancelled);
  EXPECT_EQ(seen_.rows,
            (std::vector<std::string>{"csv|csv Files|700", "HTML|HTML Files|26", "TXT|TXT Files|23", "ZOL|ZOL Files|662"}));
}

}  // namespace
