// Tests of a tank designed from its project text: the whole command's
// fixture (see host_run.h) with a tank built, analysed and reinforced.
#pragma once

#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/Analysis.h"
#include "tests/host_run.h"

#include <gtest/gtest.h>

#include <string>

class DesignedTankTest : public HostCommandTest {
 protected:
  // Builds the tank of `project` (a project file's text) in `designer`,
  // analyses it and designs its reinforcement.
  Tank& Design(TankDesigner& designer, const std::string& project) {
    tank::app::BuildNewTank(designer, tank::app::ReadProject(project, "x"), "x");
    EXPECT_TRUE(designer.Analyse()) << GetLastAnalysisError();
    designer.DesignRein(nullptr);
    return designer.GetTank();
  }
};
