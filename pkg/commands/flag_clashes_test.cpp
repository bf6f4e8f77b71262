/*
 * Checks workflowFlagClashes against two test catalogues: the plain fixture, which must give no
 * line, and the workflow fixture, which must give exactly its one renamed parameter.
 */
#include "pkg/commands/flag_clashes.h"

#include <gtest/gtest.h>

#include "pkg/commands/command_table_build.h"
#include "pkg/commands/testdata/fixture_catalogue.h"
#include "pkg/commands/testdata/workflow_fixture.h"

namespace qelvo::commands {
namespace {

TEST(FlagClashesTest, ReportsEveryParameterNamedLikeAWorkflowFlag) {
  const catalogue::FS clean = catalogue::FS::FromFiles(testing::FixtureFiles());
  // None of the fixture's parameter names, from regionID to zone, is a workflow flag name.
  EXPECT_TRUE(workflowFlagClashes(BuildCommandTable(clean)).empty());

  // This catalogue adds pageSize, which is no flag name, and renames Plain's zone to dry-run, so
  // only that one clash appears.
  const catalogue::FS clashing = catalogue::FS::FromFiles(testing::WorkflowFixtureFiles());
  EXPECT_EQ(workflowFlagClashes(BuildCommandTable(clashing)),
            std::vector<std::string>{
                "demo Plain: 参数 dry-run 与工作流 flag --dry-run 同名；该参数保留此名，此 flag 在该操作上不可用"});
}

}  // namespace
}  // namespace qelvo::commands
