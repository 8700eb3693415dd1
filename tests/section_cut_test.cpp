// Wall sections cut along a line typed in model plan mm: a cut is drawn
// with nothing outside its window (labels aside) and its bars within their
// concrete, or refused, exit 1, with its real reason: it reaches far beyond
// the tank, runs along a wall, or crosses no wall.
#include "app/EditScript.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "app/SectionCutCheck.h"
#include "designer/TankDesigner.h"
#include "tests/export_readers.h"
#include "tests/host_run.h"
#include "tests/door_grid_tank.h"
#include "tests/notched_tank.h"
#include "view/LineArrangement.h"
#include "view/TextPlacement.h"
#include "views/WallSectionView.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace export_readers;

// The kinds of a section's geometry: board outlines, haunch and overhang
// lines, the slabs' cut outline and bars.  Texts, leaders,
// dimensions, level marks and the title stand beside the drawing; the break
// lines mark the window's sides.
constexpr int kGeometryKinds = 0x2 | 0x4 | 0x10000 | 0x80000;

struct WindowCheck {
  double left = 0.0, right = 0.0;  // the window's x range on the sheet
  double worst = 0.0;              // how far the farthest geometry lies outside it
  double widest = 0.0;             // the widest geometry entity
  double strayLeader = 0.0;        // how far the farthest bar leader's nearer end lies off the window
};

// The drawing's own copy of an entity, as the files are written from it.
EntityPtr Drawn(const EntityPtr& e) {
  const EntityPtr shape = e ? g_ViewBoard.GetDrawnShape(e) : EntityPtr();
  return shape ? shape : e;
}

// The window of a drawn section: the cut lines where the drawing was cut
// off; on a side not cut off, the cut's own end or the concrete's,
// whichever lies farther out.
WindowCheck CheckWindow(const TankWallReinSectionView& view) {
  WindowCheck c;
  const auto section = view.GetSection();
  const ViewVolumn& volume = section->GetVolume();
  const double f = view.GetDrawingFactor();
  _3dVector placement;
  view.GetPlacement(placement);
  c.left = placement.x - volume.m_bounds[0] * f;
  c.right = placement.x + volume.m_bounds[2] * f;
  EntityList concrete, rest;
  view.SplitEntitiesByKind(0x2, concrete, rest);
  const Extents box = GetEntitiesExtents(concrete);
  if (const auto cut = view.GetLeftCut()) c.left = std::min(cut->GetStartPoint().x, cut->GetEndPoint().x);
  else if (!box.IsEmpty()) c.left = std::min(c.left, box.minX);
  if (const auto cut = view.GetRightCut()) c.right = std::max(cut->GetStartPoint().x, cut->GetEndPoint().x);
  else if (!box.IsEmpty()) c.right = std::max(c.right, box.maxX);
  EntityList geometry, others;
  view.SplitEntitiesByKind(kGeometryKinds, geometry, others);
  for (const EntityPtr& e : geometry) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const Extents box = Drawn(e)->GetExtents();
    if (box.IsEmpty()) continue;
    c.worst = std::max({c.worst, c.left - box.minX, box.maxX - c.right});
    c.widest = std::max(c.widest, box.maxX - box.minX);
  }
  // A bar's first leader starts at its bar: one end lies in the window, over
  // the concrete's height.
  EntityList leaders;
  view.SplitEntitiesByKind(kKindReinFirstLeader, leaders, others);
  const auto off = [&](const _2dPoint& p) {
    return std::max({c.left - p.x, p.x - c.right, box.minY - p.y, p.y - box.maxY, 0.0});
  };
  for (const EntityPtr& e : leaders) {
    if (!e || !g_ViewBoard.IsEntityVisible(e) || box.IsEmpty()) continue;
    const auto line = boost::dynamic_pointer_cast<_2dLine>(Drawn(e));
    if (!line) continue;
    c.strayLeader = std::max(c.strayLeader, std::min(off(line->GetStartPoint()), off(line->GetEndPoint())));
  }
  return c;
}


// --- The concrete a section draws.
//
// The drawn concrete: the faces its concrete lines (board outlines, haunch
// lines) and break lines close.  A point counts as in it when it lies in a
// bounded face of their arrangement, or on one of the lines.
class DrawnConcrete {
 public:
  explicit DrawnConcrete(const TankView& view) {
    EntityList lines, others;
    view.SplitEntitiesByKind(0x2 | 0x4 | kKindBreakLine, lines, others);
    std::vector<std::pair<_2dPoint, _2dPoint>> raw;
    for (const EntityPtr& e : lines) {
      const EntityPtr d = Drawn(e);
      if (const auto l = boost::dynamic_pointer_cast<_2dLine>(d)) {
        raw.push_back({l->GetStartPoint(), l->GetEndPoint()});
        if (!(view.GetEntityKind(e) & kKindBreakLine)) m_concrete.push_back(raw.back());
        else m_breaks.push_back(raw.back());
      } else if (const auto pl = boost::dynamic_pointer_cast<_2dPolyline>(d); pl && pl->VerNums() >= 2) {
        // A break line closes the concrete along its chord: its zigzag is
        // the symbol of the break.
        const std::vector<_3dPoint>& v = pl->GetVertices();
        raw.push_back({{v.front().x, v.front().y}, {v.back().x, v.back().y}});
        m_breaks.push_back(raw.back());
      }
    }
    m_all = m_concrete;
    m_all.insert(m_all.end(), m_breaks.begin(), m_breaks.end());
    m_outline = std::make_unique<LineArrangement>(std::move(raw), 1e-3);
  }

  bool Contains(const _2dPoint& p, double tol) const {
    for (const auto& [a, b] : m_outline->Lines())
      if (SegmentDistance(p, a, b) <= tol) return true;
    return m_outline->Contains(p);
  }
  // The ends of concrete lines that meet no other line: where the drawn
  // outline of the concrete stays open.
  int LooseEnds(double tol) const {
    int loose = 0;
    for (std::size_t i = 0; i < m_concrete.size(); ++i) {
      for (const _2dPoint& end : {m_concrete[i].first, m_concrete[i].second}) {
        bool met = false;
        for (std::size_t j = 0; j < m_all.size() && !met; ++j)
          met = j != i && SegmentDistance(end, m_all[j].first, m_all[j].second) <= tol;
        loose += !met;
      }
    }
    return loose;
  }
  // The nearest concrete line (not a break line) to the point.
  double Clearance(const _2dPoint& p) const {
    double d = std::numeric_limits<double>::infinity();
    for (const auto& [a, b] : m_concrete) d = std::min(d, SegmentDistance(p, a, b));
    return d;
  }

 private:
  static constexpr int kKindBreakLine = 0x8000000;
  std::vector<std::pair<_2dPoint, _2dPoint>> m_concrete;
  std::vector<std::pair<_2dPoint, _2dPoint>> m_breaks;  // break lines, as their chords
  std::vector<std::pair<_2dPoint, _2dPoint>> m_all;     // the concrete lines, then the break lines
  std::unique_ptr<LineArrangement> m_outline;
};

// The concrete of the model about a point of the section plane: the point
// lies between a board's faces, over its outline grown at each edge by the
// faces of the boards joined there (and by the overhang where the slab runs
// out beyond its walls), and in none of its openings.
class ModelConcrete {
 public:
  explicit ModelConcrete(const Tank& tank) {
    for (const BoardPtr& board : tank.GetBoards()) {
      Piece piece;
      piece.board = board;
      board->GetLocalOutline(piece.outline);
      std::vector<BoardPtr> neighbours;
      std::vector<int> own, other;
      tank.GetNeighbourBoards(board, neighbours, own, other);
      piece.growth.assign(piece.outline.size(), 0.0);
      for (std::size_t k = 0; k < piece.outline.size(); ++k) {
        for (std::size_t i = 0; i < neighbours.size() && i < own.size(); ++i)
          if (neighbours[i] && own[i] == static_cast<int>(k))
            piece.growth[k] = std::max({piece.growth[k], neighbours[i]->GetUpperOffset(), neighbours[i]->GetLowerOffset()});
        if (double overhang = 0.0; board->GetEdgeOverhang(static_cast<int>(k), overhang))
          piece.growth[k] += overhang;
      }
      const std::vector<_2dPoint>& o = piece.outline;
      double area = 0.0;
      int left = 0, right = 0;
      for (std::size_t i = 0; i < o.size(); ++i) {
        const _2dPoint &a = o[i], &b = o[(i + 1) % o.size()], &c = o[(i + 2) % o.size()];
        area += a.x * b.y - b.x * a.y;
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        left += cross > 1e-9;
        right += cross < -1e-9;
      }
      piece.turn = area >= 0.0 ? 1.0 : -1.0;
      piece.convex = o.size() >= 3 && (left == 0 || right == 0);
      m_pieces.push_back(std::move(piece));
    }
    std::vector<BoardPtr> firsts, seconds;
    std::vector<BoardJointPtr> joints;
    tank.GetJoints(firsts, seconds, joints);
    for (const BoardJointPtr& joint : joints) {
      EarPtr ear;
      if (!joint || !GetJointEar(joint, ear) || !ear || !joint->GetFirstBoard() || !joint->GetSecondBoard()) continue;
      const double l = ear->GetLength(), angle = ear->GetAngle();
      if (!(l > 0.0) || !(angle > 1e-6)) continue;
      m_haunches.push_back({joint->GetFirstBoard(), joint->GetSecondBoard(), joint->GetLine(),
                            std::max(l, l / std::tan(angle))});
    }
  }

  bool Contains(const _3dPoint& p, double tol) const {
    for (const Piece& piece : m_pieces) {
      const Board& b = *piece.board;
      const _3dVector n = b.GetNormal();
      const double w = (p.x - b.GetOrigin().x) * n.x + (p.y - b.GetOrigin().y) * n.y + (p.z - b.GetOrigin().z) * n.z;
      if (w > b.GetUpperOffset() + tol || w < -b.GetLowerOffset() - tol) continue;
      const _2dPoint q = b.WorldToLocal(p);
      bool over = false;
      const std::vector<_2dPoint>& o = piece.outline;
      for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
        if ((o[i].y > q.y) != (o[j].y > q.y) && q.x < (o[j].x - o[i].x) * (q.y - o[i].y) / (o[j].y - o[i].y) + o[i].x)
          over = !over;
      for (std::size_t k = 0; k < o.size() && !over; ++k)
        over = SegmentDistance(q, o[k], o[(k + 1) % o.size()]) <= piece.growth[k] + tol;
      // A convex outline grown at each edge by its growth keeps its square
      // corners (an overhang runs on round a corner as a rectangle).
      if (!over && piece.convex) {
        over = true;
        for (std::size_t k = 0; k < o.size() && over; ++k) {
          const _2dPoint& a = o[k];
          const _2dPoint& c = o[(k + 1) % o.size()];
          const double len = std::hypot(c.x - a.x, c.y - a.y);
          if (!(len > 0.0)) continue;
          const double outward = piece.turn * ((q.x - a.x) * (c.y - a.y) - (q.y - a.y) * (c.x - a.x)) / len;
          over = outward <= piece.growth[k] + tol;
        }
      }
      if (!over) continue;
      const bool inOpening = std::any_of(b.GetHoles().begin(), b.GetHoles().end(), [&](const HolePtr& h) {
        if (const auto c = boost::dynamic_pointer_cast<CircleHole>(h))
          return std::hypot(q.x - c->GetCenter().x, q.y - c->GetCenter().y) < c->GetRadius() - tol;
        const auto r = boost::dynamic_pointer_cast<RectangleHole>(h);
        if (!r || boost::dynamic_pointer_cast<Notch>(h)) return false;
        const std::vector<_2dPoint> c = r->GetCorners();
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const _2dPoint& k : c) {
          lo[0] = std::min(lo[0], k.x), hi[0] = std::max(hi[0], k.x);
          lo[1] = std::min(lo[1], k.y), hi[1] = std::max(hi[1], k.y);
        }
        return q.x > lo[0] + tol && q.x < hi[0] - tol && q.y > lo[1] + tol && q.y < hi[1] - tol;
      });
      if (!inOpening) return true;
    }
    return std::any_of(m_haunches.begin(), m_haunches.end(), [&](const Haunch& h) { return h.Contains(p, tol); });
  }

 private:
  struct Piece {
    BoardPtr board;
    std::vector<_2dPoint> outline;
    std::vector<double> growth;
    bool convex = false;
    double turn = 1.0;  // 1 for a counter-clockwise outline, −1 for a clockwise one
  };
  // A haunch: the wedge in the corner the two boards make along their joint
  // line, its legs (the longer taken on both) on their faces.
  struct Haunch {
    BoardPtr a, b;
    _3dLine line;
    double leg = 0.0;
    // The signed distance of p from the board's mid-plane.
    static double Across(const Board& board, const _3dPoint& p) {
      const _3dVector n = board.GetNormal();
      return (p.x - board.GetOrigin().x) * n.x + (p.y - board.GetOrigin().y) * n.y + (p.z - board.GetOrigin().z) * n.z;
    }
    // The middle of the board's outline.
    static _3dPoint Middle(const Board& board) {
      std::vector<_3dPoint> o;
      board.GetOutline(o);
      _3dPoint m(0, 0, 0);
      for (const _3dPoint& q : o) m = _3dPoint(m.x + q.x / o.size(), m.y + q.y / o.size(), m.z + q.z / o.size());
      return m;
    }
    // How far p lies beyond the face of `board` on the side where `other`
    // stands (either face where the other runs on across the board).
    static double Beyond(const Board& board, const Board& other, const _3dPoint& p) {
      const double w = Across(board, p), side = Across(board, Middle(other));
      const double up = w - board.GetUpperOffset(), down = -w - board.GetLowerOffset();
      if (side > board.GetUpperOffset()) return up;
      if (side < -board.GetLowerOffset()) return down;
      return std::max(up, down);
    }
    bool Contains(const _3dPoint& p, double tol) const {
      const _3dPoint s = line.GetStartPoint(), e = line.GetEndPoint();
      const _3dVector d = e - s;
      const double len = d.GetLength();
      if (!(len > 0.0)) return false;
      const double t = ((p.x - s.x) * d.x + (p.y - s.y) * d.y + (p.z - s.z) * d.z) / len;
      if (t < -tol || t > len + tol) return false;
      const double da = Beyond(*a, *b, p), db = Beyond(*b, *a, p);
      return da >= -tol && db >= -tol && da + db <= leg + tol;
    }
  };
  std::vector<Piece> m_pieces;
  std::vector<Haunch> m_haunches;
};

// The faults of a section's bars and dots against its concrete, by kind.
struct ConcreteFaults {
  int bars = 0;      // bar vertices (hooks included) outside the drawn concrete
  int dots = 0;      // dots outside the drawn concrete
  int onLines = 0;   // dots less than their radius off a concrete line
  int offModel = 0;  // bar vertices or dots in the drawn concrete but off the tank's (in a cell, an opening)
  int dotsOffModel = 0;  // of them the dots
  int looseEnds = 0;     // ends of concrete lines meeting no other line: the outline left open
  int Total() const { return bars + dots + onLines + offModel; }
  int DotFaults() const { return dots + onLines + dotsOffModel; }
  ConcreteFaults& operator+=(const ConcreteFaults& o) {
    bars += o.bars, dots += o.dots, onLines += o.onLines, offModel += o.offModel, dotsOffModel += o.dotsOffModel;
    looseEnds += o.looseEnds;
    return *this;
  }
};

// The bars and dots of a section against its concrete: every bar vertex
// (hooks included) and every dot's centre in the drawn concrete and in the
// model's (so in no opening and no cell), every dot at least its radius
// clear of every concrete line.  Each fault is described once in `faults`
// (when given).
ConcreteFaults CheckBarsInConcrete(const TankWallReinSectionView& view, const Tank& tank,
                                   std::vector<std::string>* faults) {
  const DrawnConcrete drawn(view);
  const ModelConcrete model(tank);
  ViewVolumn volume;
  view.GetViewVolumn(volume);
  const double f = view.GetDrawingFactor();
  _3dVector placement;
  view.GetPlacement(placement);
  const double tol = 1e-3 * view.GetUnit();
  const auto modelPoint = [&](const _2dPoint& p) {
    _3dVector x = volume.m_xAxis, y = volume.m_yAxis;
    x.Normalize(g_DefaultTolerance);
    y.Normalize(g_DefaultTolerance);
    return g_VekGeometryComm.LocalToWorld3d(volume.m_origin, x, y,
                                            _3dPoint((p.x - placement.x) / f, (p.y - placement.y) / f, 0.0));
  };
  ConcreteFaults count;
  count.looseEnds = drawn.LooseEnds(tol);
  const EntityPtr* current = nullptr;
  const auto fault = [&](int& kind, const std::string& what, const _2dPoint& p) {
    ++kind;
    if (!faults) return;
    ObjectPtr owner;
    const auto zone = current && view.GetEntityOwner(*current, owner) ? boost::dynamic_pointer_cast<ReinZone>(owner)
                                                                      : ReinZonePtr();
    const _3dPoint m = modelPoint(p);
    faults->push_back(fmt::format("section {}: {} of mark {} at ({:.1f}, {:.1f}), in the model ({:.0f}, {:.0f}, {:.0f})",
                                  view.GetSection()->GetNumber(), what, zone ? zone->GetNumber() : 0, p.x, p.y, m.x,
                                  m.y, m.z));
  };
  EntityList bars, others;
  view.SplitEntitiesByKind(kKindReinLine, bars, others);
  for (const EntityPtr& e : bars) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const auto line = boost::dynamic_pointer_cast<_2dPolyline>(Drawn(e));
    if (!line) continue;
    current = &e;
    const std::vector<_3dPoint>& v = line->GetVertices();
    const bool dot = line->IsClosed() && v.size() == 2;
    std::vector<_2dPoint> points;
    if (dot) points.emplace_back((v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2);
    else
      for (const _3dPoint& q : v) points.emplace_back(q.x, q.y);
    for (const _2dPoint& p : points) {
      const char* what = dot ? "a dot" : "a bar vertex";
      if (!drawn.Contains(p, tol)) fault(dot ? count.dots : count.bars, std::string(what) + " outside the drawn concrete", p);
      else if (!model.Contains(modelPoint(p), 1e-3)) {
        fault(count.offModel, std::string(what) + " off the tank's concrete", p);
        if (dot) ++count.dotsOffModel;
      }
      if (dot) {
        const double radius = 0.5 * std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
        if (drawn.Clearance(p) < radius - tol) fault(count.onLines, "a dot on a concrete line", p);
      }
    }
  }
  return count;
}

// A designed example, its plans drawn, with the sections the cuts make.
// A cut refused because it crosses a wall where its plane meets none of
// the wall's bars.
bool IsNoBarRefusal(const std::string& problem) {
  return problem.rfind("the cut crosses wall ", 0) == 0 &&
         problem.find("meets none of the wall's laid bars") != std::string::npos;
}

// On the plan, some segment of one of the wall's bars (in 3D) crosses or
// touches the cut from a to b: the vertical plane through the cut meets the
// bar within the cut's length.
bool CutMeetsAWallBar(const BoardPtr& wall, const _2dPoint& a, const _2dPoint& b) {
  const auto cross = [](const _2dPoint& o, const _2dPoint& p, const _2dPoint& q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
  };
  for (const ReinZonePtr& zone : wall->GetAllZones())
    for (const ReinPtr& bar : zone->GetReins()) {
      const std::vector<_3dPoint>& v = bar->GetPolyline().GetVertices();
      for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const _2dPoint p(v[i].x, v[i].y), q(v[i + 1].x, v[i + 1].y);
        const double d1 = cross(a, b, p), d2 = cross(a, b, q), d3 = cross(p, q, a), d4 = cross(p, q, b);
        if (d1 * d2 <= 0.0 && d3 * d4 <= 0.0) return true;
      }
    }
  return false;
}

struct CutRun {
  int refused = 0, drawn = 0, leftOut = 0, outside = 0, strayLeaders = 0;
  // The cuts refused for meeting no bar of a wall, and of them those the
  // wall's bars in 3D confirm.
  int noBar = 0, noBarConfirmed = 0;
  double worst = 0.0, farthestLeader = 0.0;
  // Sections with a bar or dot off their concrete, the faults in all, and
  // each fault described with its cut.
  int offConcrete = 0, barFaults = 0;
  int openOutlines = 0;  // sections whose concrete outline does not close
  ConcreteFaults kinds;
  std::vector<std::string> faults;
  std::map<std::string, ConcreteFaults> byCut;  // the faults of each section drawn, by its cut
};


// A tank of the tests: its project, and the edit script run on it once
// built (empty for none).
struct Fixture {
  std::string project;
  std::string edits;
};

// A named example, or a fixture: the notched open tank, the covered grid
// with doors on the floor, the covered 2 × 1 tank whose right cell's floor
// stands 1 m lower.
Fixture FixtureOf(const std::string& name) {
  if (name == "notched-open-tank") return {notched_tank::kNotchedTank, ""};
  if (name == "door-grid") return {door_grid_tank::kDoorGrid, ""};
  if (name == "stepped-two-cell")
    return {R"({"settings": {"model": {"has_top_slab": true}},
      "tank": {"origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1}})",
            "change-slab-levels -5500 @9000,3000\n"};
  return {tank::app::ExampleProject(name), ""};
}

// The cuts typed in plan mm, then (with acrossWalls) the cuts across every
// wall at 0.3, 0.5 and 0.7 of its length, as the automatic sections cut.
CutRun DrawCuts(const std::string& example, const std::vector<std::pair<_2dPoint, _2dPoint>>& cuts,
                std::vector<std::string>* reasons, bool acrossWalls = false) {
  CutRun run;
  g_ViewBoard.Reset();
  TankDesigner designer;
  const Fixture fixture = FixtureOf(example);
  tank::app::BuildNewTank(designer, tank::app::ReadProject(fixture.project, "x"), "x");
  if (!fixture.edits.empty()) {
    designer.ShowModel2D(0, 0);
    for (const auto& line : tank::app::ParseEditScript(fixture.edits, "x")) {
      const tank::app::EditOutcome outcome = tank::app::RunEditLine(designer, line, ".");
      EXPECT_TRUE(outcome.applied) << line.text << ": " << outcome.message;
    }
  }
  EXPECT_TRUE(designer.Analyse());
  designer.DesignRein(nullptr);
  designer.SetReinDesigned(true);
  std::vector<std::pair<_2dPoint, _2dPoint>> taken;
  std::vector<std::string> names;  // each section's cut, by number
  for (const auto& [a, b] : cuts) {
    const std::string problem = tank::app::SectionCutProblem(designer.GetTank(), a, b);
    if (problem.empty()) {
      taken.push_back({a, b});
      names.push_back(fmt::format("line:{:g},{:g},{:g},{:g}", a.x, a.y, b.x, b.y));
      continue;
    }
    ++run.refused;
    if (reasons) reasons->push_back(problem);
    if (IsNoBarRefusal(problem)) {
      ++run.noBar;
      for (const BoardPtr& wall : designer.GetTank().GetWalls())
        if (problem.find("crosses " + tank::app::BoardName(designer.GetTank(), wall) + " ") != std::string::npos &&
            !CutMeetsAWallBar(wall, a, b))
          ++run.noBarConfirmed;
    }
  }
  designer.DrawAll(_3dPoint(0, 0, 0), nullptr, [&](TankDesigner& d) {
    TankViewPtr plan;
    for (const TankViewPtr& v : d.GetViews())
      if (!plan && v && typeid(*v) == typeid(TankWallReinPlanView)) plan = v;
    ASSERT_TRUE(plan);
    const double f = plan->GetDrawingFactor();
    _3dVector p;
    plan->GetPlacement(p);
    for (const auto& [a, b] : taken) {
      const _2dPoint s(a.x * f + p.x, a.y * f + p.y), e(b.x * f + p.x, b.y * f + p.y);
      EXPECT_TRUE(d.DefineSection(_2dLine(s, e), TankDesigner::SectionSidePoint(s, e), d.GetNextSectionNumber(), {},
                                  {}))
          << a.x << "," << a.y << "," << b.x << "," << b.y;
    }
    if (acrossWalls)
      for (const BoardPtr& wall : d.GetTank().GetWalls())
        for (const double ratio : {0.3, 0.5, 0.7}) {
          const _2dLine cut = d.SectionLineAcrossWall(wall, ratio);
          EXPECT_TRUE(d.DefineSection(cut, TankDesigner::SectionSidePoint(cut.GetStartPoint(), cut.GetEndPoint()),
                                      d.GetNextSectionNumber(), {}, {}));
          names.push_back(fmt::format("{} at {:g}", tank::app::BoardName(d.GetTank(), wall), ratio));
        }
  });
  run.leftOut = static_cast<int>(designer.GetSectionFailures().size());
  // As the draw command leaves them: in drawing mode, each drawing's texts
  // placed, every entity checked as the drawing holds it for the files.
  designer.SetMode(1, g_ResultFlagsNone);
  for (const TankViewPtr& v : designer.GetViews())
    if (v && typeid(*v) == typeid(TankWallReinSectionView)) PlaceDrawingTexts(*v, g_ViewBoard);
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!v || typeid(*v) != typeid(TankWallReinSectionView)) continue;
    ++run.drawn;
    const WindowCheck c = CheckWindow(static_cast<const TankWallReinSectionView&>(*v));
    const double tolerance = 2.0 * v->GetUnit();
    if (c.strayLeader > tolerance) {
      ++run.strayLeaders;
      ADD_FAILURE() << example << ": section " << static_cast<const TankWallReinSectionView&>(*v).GetSection()->GetNumber()
                    << " has a bar leader starting " << c.strayLeader << " drawing units off its window";
    }
    run.farthestLeader = std::max(run.farthestLeader, c.strayLeader);
    if (c.worst > tolerance) {
      ++run.outside;
      const auto& vol = static_cast<const TankWallReinSectionView&>(*v).GetSection()->GetVolume();
      ADD_FAILURE() << example << ": section " << static_cast<const TankWallReinSectionView&>(*v).GetSection()->GetNumber()
                    << " (origin " << vol.m_origin.x << "," << vol.m_origin.y << ") has geometry " << c.worst
                    << " drawing units outside its window";
    }
    run.worst = std::max(run.worst, c.worst);
    std::vector<std::string> faults;
    const auto& view = static_cast<const TankWallReinSectionView&>(*v);
    const ConcreteFaults found = CheckBarsInConcrete(view, designer.GetTank(), &faults);
    const int number = view.GetSection()->GetNumber();
    const std::string name = number >= 1 && number <= static_cast<int>(names.size()) ? names[number - 1] : "";
    run.byCut[name] += found;
    run.kinds += found;
    if (found.looseEnds > 0) ++run.openOutlines;
    if (found.Total() > 0) {
      ++run.offConcrete;
      run.barFaults += found.Total();
      for (const std::string& fault : faults) run.faults.push_back(example + " " + name + ": " + fault);
    }
  }
  g_ViewBoard.Reset();
  return run;
}

bool HasReason(const std::string& problem) {
  return problem.rfind("the cut reaches ", 0) == 0 || problem.rfind("the cut runs along ", 0) == 0 ||
         problem.rfind("the cut crosses no wall", 0) == 0 || IsNoBarRefusal(problem);
}

// Random cuts over each example's plan, the notched open tank's, the door
// grid's and the stepped tank's, some
// along the axes, a few reaching far out: each is drawn with its geometry
// inside its window and every bar and dot in its concrete, or refused with
// its reason.
struct RandomCutTank {
  const char* name;
  double x0, y0, x1, y1;  // the axes' box, mm
};
const RandomCutTank kRandomCutTanks[] = {{"buried-two-cell", 0, 0, 12000, 6000},   {"open-single-cell", 0, 0, 6000, 4000},
                                         {"grid-3x2", 0, 0, 18000, 12000},         {"notched-open-tank", 0, 0, 8000, 5000},
                                         {"door-grid", 0, 0, 16000, 16000},        {"stepped-two-cell", 0, 0, 12000, 6000}};

// The cuts over tank k: the generator runs through the random cuts of the
// tanks before it, so that each tank is cut the same whether the tanks are
// cut one after another or each on its own.
std::vector<std::pair<_2dPoint, _2dPoint>> RandomCutsOver(std::size_t k) {
  std::mt19937 random(29);
  std::vector<std::pair<_2dPoint, _2dPoint>> cuts;
  for (std::size_t t = 0; t <= k; ++t) {
    const RandomCutTank& ex = kRandomCutTanks[t];
    std::uniform_real_distribution<double> x(ex.x0 - 1500, ex.x1 + 1500), y(ex.y0 - 1500, ex.y1 + 1500);
    std::uniform_int_distribution<int> shape(0, 9);
    cuts.clear();
    if (std::string(ex.name) == "notched-open-tank") cuts.push_back({{8250, -1400}, {-450, 150}});
    // Across the partition between the floors: the floor bars stop a cover
    // inside the partition.
    if (std::string(ex.name) == "stepped-two-cell") cuts.push_back({{5550, 50}, {7950, 6850}});
    if (std::string(ex.name) == "buried-two-cell")
      // Cuts that once drew lines and bars far outside their windows.
      for (const auto& [a, b] : std::vector<std::pair<_2dPoint, _2dPoint>>{
               {{11850, 5850}, {9000, 6500}}, {{6150, -500}, {12000, 150}}, {{-150, -150}, {150, 5850}},
               {{0, 6000}, {6000, 150}}, {{-500, 4500}, {0, 150}}, {{9000, 5850}, {6000, 6000}}})
        cuts.push_back({a, b});
    for (int i = 0; i < 70; ++i) {
      _2dPoint a(std::round(x(random) / 50) * 50, std::round(y(random) / 50) * 50);
      _2dPoint b(std::round(x(random) / 50) * 50, std::round(y(random) / 50) * 50);
      const int s = shape(random);
      if (s == 0) b.x = a.x;  // along y, maybe on an axis or a face
      if (s == 1) b.y = a.y;
      if (s == 2) a.x = b.x = ex.x0 + (ex.x1 - ex.x0) * (i % 3) / 2.0;  // on a wall's axis
      if (a.x == b.x && a.y == b.y) continue;
      cuts.push_back({a, b});
    }
  }
  return cuts;
}

class RandomCuts : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RandomCuts, AreDrawnInsideTheirWindowOrRefusedWithTheirReason) {
  const RandomCutTank& ex = kRandomCutTanks[GetParam()];
  const std::vector<std::pair<_2dPoint, _2dPoint>> cuts = RandomCutsOver(GetParam());
  std::vector<std::string> reasons;
  const CutRun run = DrawCuts(ex.name, cuts, &reasons);
  int reach = 0, along = 0, noWall = 0;
  // Every cut refused for meeting no bar of a wall meets none on the plan.
  EXPECT_EQ(run.noBarConfirmed, run.noBar) << ex.name;
  for (const std::string& r : reasons) {
    EXPECT_TRUE(HasReason(r)) << r;
    reach += r.rfind("the cut reaches ", 0) == 0;
    along += r.rfind("the cut runs along ", 0) == 0;
    noWall += r.rfind("the cut crosses no wall", 0) == 0;
  }
  EXPECT_EQ(run.outside, 0) << ex.name;
  EXPECT_EQ(run.strayLeaders, 0) << ex.name;
  // Every bar vertex and every dot of every drawn section lies in the
  // drawn concrete and in the tank's, outside every cell and opening;
  // every dot clear of the concrete's lines.
  EXPECT_EQ(run.kinds.Total(), 0) << ex.name;
  EXPECT_EQ(run.offConcrete, 0) << ex.name;
  for (const std::string& fault : run.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(run.refused + run.drawn + run.leftOut, static_cast<int>(cuts.size())) << ex.name;
  // The drawn concrete is the concrete as cast: its outline closes, no
  // face or haunch of one board standing inside another's concrete.
  EXPECT_EQ(run.openOutlines, 0) << ex.name;
  for (const auto& [cut, found] : run.byCut)
    if (found.looseEnds > 0) ADD_FAILURE() << ex.name << " " << cut << ": " << found.looseEnds << " loose ends of concrete lines";
  std::printf("%s: %zu random cuts: %d drawn (%d with geometry outside the window), %d left out, %d refused "
              "(%d reaching beyond the tank, %d along a wall, %d crossing no wall, %d meeting no bar of a wall "
              "it crosses); farthest geometry %.2f units "
              "outside its window; %d with a bar leader off its window (farthest %.2f units); %d with bars or "
              "dots off their concrete: %d bar vertices and %d dots outside the drawn concrete, %d dots on a "
              "concrete line, %d bar vertices or dots in it but off the tank's concrete; %d with their concrete's "
              "outline open (%d loose ends of concrete lines)\n",
              ex.name, cuts.size(), run.drawn, run.outside, run.leftOut, run.refused, reach, along, noWall, run.noBar,
              run.worst, run.strayLeaders, run.farthestLeader, run.offConcrete, run.kinds.bars, run.kinds.dots,
              run.kinds.onLines, run.kinds.offModel, run.openOutlines, run.kinds.looseEnds);
}

// Each tank is its own test, so that the tanks are cut side by side.
INSTANTIATE_TEST_SUITE_P(SectionCuts, RandomCuts, ::testing::Range<std::size_t>(0, std::size(kRandomCutTanks)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name = kRandomCutTanks[info.param].name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A cut of the door grid running obliquely along a wall's band past a wall
// junction (at 8000, 4000): between the crossed wall's face and the band
// it meets a cell's corner over 261 mm only, less than the two floor
// haunches' legs.  The haunches meet above the floor, and the section's
// concrete outline closes, every bar in it.
TEST(SectionCuts, HaunchesAcrossANarrowStretchOfACellMeetAndCloseTheOutline) {
  std::vector<std::string> reasons;
  const CutRun run = DrawCuts("door-grid", {{{9200, 4000}, {-850, 2100}}}, &reasons);
  ASSERT_EQ(run.drawn, 1) << (reasons.empty() ? "" : reasons.front());
  const ConcreteFaults& f = run.byCut.at("line:9200,4000,-850,2100");
  EXPECT_EQ(f.looseEnds, 0);
  EXPECT_EQ(f.Total(), 0);
  for (const std::string& fault : run.faults) ADD_FAILURE() << fault;
}

// Oblique cuts whose plane runs within one wall's thickness past its
// junction with another wall, or on past the tank's outer face, or starts
// in the corner where two walls meet, or passes a door standing on the
// floor: the concrete is cast in one piece
// there, so neither wall's face nor a haunch is drawn inside the other's
// concrete, nor a haunch in the door; the outline closes and every bar
// stands in it.
TEST(SectionCuts, CutsInsideAWallPastAJunctionDrawTheConcreteInOnePiece) {
  struct Case {
    const char* tank;
    _2dPoint a, b;
  };
  const Case cases[] = {
      {"buried-two-cell", {6150, -500}, {12000, 150}},   // inside the front wall through the corner
      {"buried-two-cell", {11850, 5850}, {9000, 6500}},  // from the inner corner into the back wall
      {"buried-two-cell", {0, 6000}, {6000, 150}},       // ending where the partition meets the front wall
      {"buried-two-cell", {5800, 50}, {12850, -700}},    // from the partition's foot along the front wall
      {"grid-3x2", {6950, 7450}, {350, -200}},
      {"door-grid", {7900, -400}, {-250, 5450}},  // through a door standing on the floor
      // Within a wall's thickness on past the tank's outer face: the wall
      // ends on the face of the wall joined there, no face or haunch drawn
      // in the air beyond.
      {"grid-3x2", {-1300, 6200}, {16700, 3750}},         // inside the partition, out past the end wall
      {"buried-two-cell", {7550, 1300}, {-400, -150}},    // inside the front wall, out past the corner
      {"buried-two-cell", {3400, 900}, {8100, -700}},     // inside the front wall across the partition's foot
      {"stepped-two-cell", {5700, 900}, {6150, 6400}},    // inside the partition, out past the back wall
      {"notched-open-tank", {8250, -1400}, {-450, 150}},  // inside the front wall, out past both corners
      {"door-grid", {750, 4700}, {13000, 11750}},         // a haunch cut off at the window's edge stays
  };
  for (const Case& c : cases) {
    std::vector<std::string> reasons;
    const CutRun run = DrawCuts(c.tank, {{c.a, c.b}}, &reasons);
    const std::string name = fmt::format("line:{:g},{:g},{:g},{:g}", c.a.x, c.a.y, c.b.x, c.b.y);
    ASSERT_EQ(run.drawn, 1) << c.tank << " " << name << ": " << (reasons.empty() ? "" : reasons.front());
    const ConcreteFaults& f = run.byCut.at(name);
    EXPECT_EQ(f.looseEnds, 0) << c.tank << " " << name;
    EXPECT_EQ(f.Total(), 0) << c.tank << " " << name;
    for (const std::string& fault : run.faults) ADD_FAILURE() << fault;
  }
}

// Cuts of the two-cell tank (axes 0, 6000, 12000 by 0, 6000; walls 300
// thick; the bottom slab runs out 500 mm beyond the outer faces) of every
// shape, and the cuts across every wall at 0.3, 0.5 and 0.7 of its length:
// each is refused with its reason, or drawn with every bar vertex and dot
// in its concrete.
TEST(SectionCuts, EachShapeOfCutKeepsItsBarsInTheConcrete) {
  // How much of the rule a drawn cut is held to: its bar vertices in the
  // drawn concrete; its dots too in it, clear of its lines and outside the
  // cells; or the whole rule, no bar vertex in a cell either.
  enum Held { kBars, kDots, kWhole };
  struct Case {
    _2dPoint a, b;
    const char* refusal;  // the reason's start; null: drawn
    Held held;
  };
  const Case cases[] = {
      {{6000, -500}, {6000, 6500}, "the cut runs along ", kDots},      // along the partition's axis
      {{-150, -500}, {-150, 6500}, "the cut runs along ", kDots},      // along an outer face
      {{5900, 3000}, {6100, 3000}, "the cut crosses no wall", kDots},  // inside the partition
      {{3000, 1000}, {3000, 5000}, "the cut crosses no wall", kDots},  // inside a cell
      {{-500, -500}, {500, 500}, nullptr, kBars},                      // through a corner
      {{-500, 4500}, {0, 150}, nullptr, kWhole},                       // oblique near a corner, starting outside
      {{11850, 5850}, {9000, 6500}, nullptr, kWhole},                  // oblique near a corner, ending outside
      {{-150, -150}, {150, 5850}, "the cut crosses no wall", kDots},   // from face to face within an outer wall
      {{9000, 5850}, {6000, 6000}, "the cut crosses no wall", kDots},  // from a face into a wall and its joint
      {{6150, -500}, {12000, 150}, nullptr, kWhole},                   // oblique from the partition to a corner
      {{0, 6000}, {6000, 150}, nullptr, kDots},                        // diagonal across a cell
      {{3000, -500}, {3000, 6500}, nullptr, kWhole},                   // square across a cell
      {{5000, 3000}, {7000, 3000}, nullptr, kWhole},                   // square across the partition
      {{-1000, 3000}, {200, 3000}, nullptr, kWhole},                   // from outside into an outer wall
  };
  std::vector<std::pair<_2dPoint, _2dPoint>> cuts;
  std::vector<std::string> reasons;
  int refusals = 0;
  for (const Case& c : cases) {
    cuts.push_back({c.a, c.b});
    if (c.refusal) ++refusals;
  }
  const CutRun run = DrawCuts("buried-two-cell", cuts, &reasons, true);
  ASSERT_EQ(run.refused, refusals);
  std::size_t next = 0;
  for (const Case& c : cases)
    if (c.refusal) {
      EXPECT_EQ(reasons[next].rfind(c.refusal, 0), 0u) << c.a.x << "," << c.a.y << "," << c.b.x << "," << c.b.y
                                                        << ": " << reasons[next];
      ++next;
    }
  EXPECT_EQ(run.leftOut, 0);
  EXPECT_EQ(run.drawn, static_cast<int>(std::size(cases)) - refusals + 7 * 3);
  EXPECT_EQ(run.outside, 0);
  EXPECT_EQ(run.strayLeaders, 0);
  for (const Case& c : cases) {
    if (c.refusal) continue;
    const std::string name = fmt::format("line:{:g},{:g},{:g},{:g}", c.a.x, c.a.y, c.b.x, c.b.y);
    ASSERT_TRUE(run.byCut.count(name)) << name;
    const ConcreteFaults& f = run.byCut.at(name);
    EXPECT_EQ(f.bars, 0) << name << ": bar vertices outside the drawn concrete";
    if (c.held >= kDots) {
      EXPECT_EQ(f.DotFaults(), 0) << name << ": " << f.dots << " dots outside the drawn concrete, " << f.onLines
                                  << " on a concrete line, " << f.dotsOffModel << " off the tank's concrete";
    }
    if (c.held == kWhole) {
      EXPECT_EQ(f.Total(), 0) << name << ": " << f.dots << " dots outside the drawn concrete, " << f.onLines
                              << " on a concrete line, " << f.offModel << " off the tank's concrete";
    }
  }
  // The cuts across the walls as the automatic sections cut: the whole rule.
  for (const auto& [name, f] : run.byCut)
    if (name.find(" at ") != std::string::npos) {
      EXPECT_EQ(f.Total(), 0) << name;
    }
  for (const std::string& fault : run.faults) std::printf("%s\n", fault.c_str());
}

// The cuts of the two-cell tank (axes 0, 6000, 12000 by 0, 6000; walls 300
// thick) through the command line.
class SectionCutsOnTheCommandLine : public HostCommandTest {};

TEST_F(SectionCutsOnTheCommandLine, EachCutIsDrawnOrRefusedWithItsReason) {
  const std::string t = Path("t");
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", t}).code, 0);
  ASSERT_EQ(RunTool({"design", t + "/tank.tkd", "-o", t}).code, 0);
  struct Case {
    const char* cut;
    int code;
    const char* text;  // in the error stream (refused) or the output (drawn)
  };
  const Case cases[] = {
      {"line:6000,-500,6000,6500", 1, "the cut runs along wall"},      // the partition's axis
      {"line:-150,-500,-150,6500", 1, "the cut runs along wall"},      // wall 1's outer face
      {"line:5900,3000,6100,3000", 1, "it lies inside wall"},          // inside the partition
      {"line:3000,1000,3000,5000", 1, "it lies between the walls"},   // inside a cell
      {"line:9000,5850,6000,6000", 1, "it lies inside wall"},          // from a face into a wall's joint
      {"line:-100000,3000,100000,3000", 1, "the cut reaches 99350 mm beyond the tank"},  // 200 m long
      {"line:-500,-500,500,500", 0, "section 1 (1:"},                  // through a corner
      {"line:-500,4500,0,150", 0, "section 1 (1:"},                    // oblique near a corner
      {"line:3000,-500,3000,6500", 0, "section 1 (1:"},                // across a cell
      {"line:0,6000,6000,150", 0, "section 1 (1:"},                    // oblique across a cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    const std::string out = Path("o");
    const HostRun r = RunTool({"draw", t + "/tank.tkd", "-o", out, "--section", c.cut});
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
    if (c.code == 1) {
      EXPECT_EQ(r.err.find("剖面线必须在且只在一个平面图上"), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(out + "/tank.tkd"));
    } else {
      // As written and read back: every thin line (leaders, marks, level
      // and dimension lines) lies around the concrete and the bars, within
      // half the section's size of them.
      const json dxf = ReadWithEzdxf(out + "/section-1.dxf");
      Extents section;
      std::vector<std::pair<_2dPoint, _2dPoint>> thin;
      for (const json& e : dxf["entities"]) {
        const std::string layer = e["layer"];
        if (e["type"] == "LINE") {
          const _2dPoint a(e["start"][0], e["start"][1]), b(e["end"][0], e["end"][1]);
          if (layer == "细线") thin.push_back({a, b});
          if (layer == "混凝土") {
            section.Extend(_3dPoint(a.x, a.y, 0.0));
            section.Extend(_3dPoint(b.x, b.y, 0.0));
          }
        } else if (e["type"] == "LWPOLYLINE" && (layer == "混凝土" || layer == "钢筋")) {
          for (const json& q : e["points"]) section.Extend(_3dPoint(q[0], q[1], 0.0));
        }
      }
      ASSERT_FALSE(section.IsEmpty());
      const double reach = 0.5 * std::max(section.maxX - section.minX, section.maxY - section.minY);
      for (const auto& [a, b] : thin)
        for (const _2dPoint& p : {a, b})
          EXPECT_TRUE(section.Contains(p, reach))
              << "a thin line from (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y
              << ") reaches far beyond the section (" << section.minX << ".." << section.maxX << ", "
              << section.minY << ".." << section.maxY << ")";
    }
    std::filesystem::remove_all(out);
  }
}

}  // namespace
