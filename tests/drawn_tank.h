// A tank drawn as `draw` draws it, for the tests that read its drawings.
#pragma once

#include "app/DrawCommand.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// The tank of `project` built, analysed, designed and its drawing set
// written into `folder` as `draw` writes it: with `planScale` the plans
// drawn at that scale instead of their drawing entries' own, with
// `results` the slab plans showing those results.  What `draw` printed
// goes to `log` where one is given.
inline void DrawDesignedTank(TankDesigner& designer, const std::string& project, const std::string& name,
                             const std::string& folder, double planScale = 0.0, const std::string& results = "",
                             std::string* log = nullptr) {
  tank::app::BuildNewTank(designer, tank::app::ReadProject(project, name), name);
  if (planScale > 0.0) {
    DetailingSettings& detailing = designer.GetSettings().GetDetailingSettings();
    for (const int key : {kDrawingTopSlabPlan, kDrawingBottomSlabPlan, kDrawingWallPlan}) {
      DrawingEntry entry = detailing.GetDrawingEntry(key);
      entry.scale = planScale;
      detailing.SetDrawingEntry(key, entry);
    }
  }
  ASSERT_TRUE(designer.Analyse());
  designer.DesignRein(nullptr);
  designer.SetReinDesigned(true);
  tank::app::DrawOptions options;
  options.design = name;
  options.results = results;
  std::ostringstream out, err;
  tank::app::HostStreams io{out, err};
  tank::app::DrawAndWriteSet(designer, options, folder, io);
  if (log) *log = out.str();
}
