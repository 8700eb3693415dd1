// Settings and preparation shared by the tests of the analysis.
#pragma once

#include "model/TankModeler.h"
#include "platform/Structure.h"
#include "platform/Settings.h"
#include "platform/analysis/tank_analysis.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace fixtures {

// A tank standing above ground: no soil, the groundwater far below, board
// method, no temperature difference.
inline ProjectSettings AboveGroundSettings() {
  ProjectSettings s;
  s.GetGeologySettings().SetSoilLayers({});
  s.GetGeologySettings().SetBurialDepth(0.0);
  s.GetGeologySettings().SetGroundwaterDepth(10.0);
  s.GetLoadSettings().SetAnalysisMethod(0);
  s.GetCalcSettings().SetTemperatureConsidered(false);
  return s;
}

// Prepares a regular tank as the analysis command does (without grades,
// which the analysis takes from the settings when a board has none).
inline void PrepareForAnalysis(Tank& tank, const ProjectSettings& s, double overhang = 0.0) {
  TankModeler m;
  m.MarkOuterWallFaces(tank);
  m.ClassifyBoardEdges(tank, s.GetGeometrySettings().GetWallTopRestraint(),
                       s.GetGeometrySettings().GetTopSlabEdgeRestraint(),
                       s.GetGeometrySettings().GetBottomSlabEdgeRestraint());
  if (overhang > 0) m.MarkSlabOverhangs(tank, overhang);
}

// The wall whose base line has its midpoint at (x, y) in plan.
inline BoardPtr WallAt(const Tank& tank, double x, double y) {
  for (const BoardPtr& w : tank.GetWalls()) {
    const std::vector<_3dPoint> pts = w->GetOutlinePoints();
    if (std::fabs(0.5 * (pts[0].x + pts[1].x) - x) < 1 && std::fabs(0.5 * (pts[0].y + pts[1].y) - y) < 1) return w;
  }
  return {};
}

// A horizontal slab of the given corners (mm) for the board method, 250 mm
// thick, C30, every edge restrained alike (`restriction`, a Restirction kind).
inline analysis::BoardActions SlabActions(const std::vector<_2dPoint>& corners, int restriction,
                                          const std::string& name) {
  analysis::BoardActions ba;
  ba.board = boost::make_shared<Board>();
  ba.board->SetKind(1);
  ba.board->SetOrigin(_3dPoint(0, 0, 0));
  ba.board->SetXAxis(_3dVector(1, 0, 0));
  ba.board->SetYAxis(_3dVector(0, 1, 0));
  std::vector<BoardEdge> edges(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i)
    edges[i].SetLine(_2dLine(corners[i], corners[(i + 1) % corners.size()]));
  ba.board->SetEdges(edges);
  ba.board->SetUpperOffset(125);
  ba.board->SetLowerOffset(125);
  ba.board->SetRestrictions(std::vector<Restirction>(corners.size(), Restirction(restriction)));
  ba.name = name;
  ba.thickness = 250;
  ba.elasticModulus = 30000;
  return ba;
}

}  // namespace fixtures
