// The drawings read as a site engineer reads them, shared by the label
// reading tests of each kind of drawing: each label (its text or bubble)
// measured in paper millimetres from the nearest drawn piece of its bar,
// each bubble from its text, and the leaders that run over another label's
// text or bubble, over the title, or across another label's leader; the
// tanks read, and a fixture that draws them.
#pragma once

#include "app/DesignFiles.h"
#include "app/DrawCommand.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/ViewBoard.h"
#include "tests/crowded_tank.h"
#include "tests/drawn_tank.h"
#include "tests/label_fixtures.h"
#include "tests/host_run.h"
#include "tests/slab_label_faults.h"
#include "view/PlacementDrawing.h"
#include "view/PlacementGrid.h"
#include "view/TankView.h"
#include "view/TextPlacement.h"
#include "views/DrawingViews.h"
#include "views/WallSectionView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace label_reading {

using placement::Box;
using placement::Seg;

inline constexpr int kTitleKind = 0x2000000;

// A label text or bubble, a leader, a bar piece, with the object it was
// drawn for.
struct Shape {
  const VekObject* owner = nullptr;
  Box box;
  bool round = false;
  _2dPoint centre;
  double radius = 0.0;
  std::string name;
};
struct Line {
  const VekObject* owner = nullptr;
  Seg seg;
  bool carrier = false;  // a label line (the text stands on it), not a leg from the bar
};

inline double BoxSegDistance(const Box& b, const Seg& s) {
  if (placement::SegMeetsBox(s, b, 0.0)) return 0.0;
  double best = 1e300;
  const _2dPoint corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
  for (int k = 0; k < 4; ++k) {
    best = std::min(best, placement::PointSegDistance(corners[k], s.a, s.b));
    const _2dPoint& p = corners[k];
    const _2dPoint& q = corners[(k + 1) % 4];
    best = std::min({best, placement::PointSegDistance(s.a, p, q), placement::PointSegDistance(s.b, p, q)});
  }
  return best;
}

inline double ShapeSegDistance(const Shape& sh, const Seg& s) {
  if (sh.round) return std::max(0.0, placement::PointSegDistance(sh.centre, s.a, s.b) - sh.radius);
  return BoxSegDistance(sh.box, s);
}

inline double BoxCircleDistance(const Box& b, const _2dPoint& c, double r) {
  const double dx = std::max({b.x0 - c.x, 0.0, c.x - b.x1});
  const double dy = std::max({b.y0 - c.y, 0.0, c.y - b.y1});
  return std::max(0.0, std::hypot(dx, dy) - r);
}

// What a reader finds on one drawing.
struct Reading {
  std::string drawing;
  int labels = 0;         // label texts and bubbles of bars
  int far15 = 0;          // of them more than 15 mm from their bar
  int near8 = 0;          // within 8 mm
  double farthest = 0.0;  // mm
  int bubbleApart = 0;    // bubbles more than 6 mm from their text
  int overText = 0;       // leaders over another label's text or bubble, or the title
  int overLeader = 0;     // pairs of leaders of different labels crossing
  int overOwn = 0;        // leaders through their own label's text
  int byOwnBubble = 0;    // leaders run alongside their own label, by its bubble
  // Each label's bubble ("mark 7") and how far (mm) it stands from its bar.
  std::vector<std::pair<std::string, double>> reaches;
  // Where each bubble stands and where its leaders start on its bar.
  struct Placed {
    std::string mark;
    _2dPoint bubble;
    std::vector<_2dPoint> starts;
  };
  std::vector<Placed> placed;
  std::vector<std::string> faults;
};

inline Reading Read(const TankView& view) {
  Reading r;
  const double u = std::max(1, GetDrawingUnit());
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  std::vector<Shape> texts, marks, others;  // bar label texts, bubbles; other texts and the title
  std::vector<Line> leaders, bars;
  for (const auto& [e, kind] : kinds) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const EntityPtr shape = g_ViewBoard.GetDrawnShape(e);
    if (!shape) continue;
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    const VekObject* o = owner.get();
    if (const auto t = boost::dynamic_pointer_cast<_Text>(shape)) {
      if (t->GetText().empty()) continue;
      Shape s{o, placement::CadTextBox(*t), false, {}, 0.0, t->GetText()};
      if (kind == kTitleKind && r.drawing.empty()) r.drawing = t->GetText();
      (kind == kKindReinText ? texts : others).push_back(s);
    } else if (const auto m = boost::dynamic_pointer_cast<Ordinal>(shape)) {
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      Shape s{o, placement::ToBox(x), true, {}, 0.5 * std::abs(m->GetDiameter()),
              "mark " + std::to_string(m->GetNumber())};
      s.centre = s.box.Centre();
      (kind == kKindReinMark ? marks : others).push_back(s);
    } else if (const auto l = boost::dynamic_pointer_cast<_2dLine>(shape)) {
      const Seg seg{l->GetStartPoint(), l->GetEndPoint(), 0.0};
      if (kind == kKindReinFirstLeader || kind == kKindReinSecondLeader)
        leaders.push_back({o, seg, kind == kKindReinSecondLeader});
      else if (kind == kKindReinLine) bars.push_back({o, seg});
    } else if (const auto p = boost::dynamic_pointer_cast<_2dPolyline>(shape); p && kind == kKindReinLine) {
      const auto& v = p->GetVertices();
      const double r = v.size() == 2 ? 0.5 * std::hypot(v[1].x - v[0].x, v[1].y - v[0].y) : 0.0;
      if (p->IsClosed() && r > 2.0 * u) {
        // A ring bar (two half circles, wider than a dot): read by its circle.
        const _2dPoint c(0.5 * (v[0].x + v[1].x), 0.5 * (v[0].y + v[1].y));
        const auto at = [&](int k) { return _2dPoint(c.x + r * std::cos(k * g_Pi / 32), c.y + r * std::sin(k * g_Pi / 32)); };
        for (int k = 0; k < 64; ++k) bars.push_back({o, {at(k), at(k + 1), 0.0}});
        continue;
      }
      for (std::size_t i = 0; i + 1 < v.size(); ++i) bars.push_back({o, {{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, 0.0}});
      if (v.size() == 1) bars.push_back({o, {{v[0].x, v[0].y}, {v[0].x, v[0].y}, 0.0}});
    } else if (kind == kKindReinLine) {
      // A dot: its box's centre.
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      if (x.IsEmpty()) continue;
      const _2dPoint c = placement::ToBox(x).Centre();
      bars.push_back({o, {c, c, 0.0}});
    }
  }
  if (r.drawing.empty()) r.drawing = typeid(view).name();
  // Each label text and bubble against its bar.
  std::map<const VekObject*, std::vector<const Line*>> barsOf;
  for (const Line& b : bars) barsOf[b.owner].push_back(&b);
  std::vector<const Shape*> parts;
  for (const Shape& s : texts) parts.push_back(&s);
  for (const Shape& s : marks) parts.push_back(&s);
  // The label of a text: the text and its nearest bubble of the same bar.
  for (const Shape& t : texts) {
    const auto it = barsOf.find(t.owner);
    if (!t.owner || it == barsOf.end()) continue;
    const Shape* bubble = nullptr;
    double apart = 1e300;
    for (const Shape& m : marks)
      if (m.owner == t.owner) {
        const double d = BoxCircleDistance(t.box, m.centre, m.radius);
        if (d < apart) {
          apart = d;
          bubble = &m;
        }
      }
    double reach = 1e300;
    for (const Line* b : it->second) {
      reach = std::min(reach, ShapeSegDistance(t, b->seg));
      if (bubble) reach = std::min(reach, ShapeSegDistance(*bubble, b->seg));
    }
    reach /= u;
    ++r.labels;
    r.farthest = std::max(r.farthest, reach);
    if (reach <= 8.0) ++r.near8;
    r.reaches.emplace_back(bubble ? bubble->name : t.name, reach);
    if (reach > 15.0) {
      ++r.far15;
      const _2dPoint at = t.box.Centre();
      r.faults.push_back(r.drawing + ": \"" + t.name + "\"" + (bubble ? " (" + bubble->name + ")" : "") + " at " +
                         std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)) + " stands " +
                         std::to_string(std::lround(reach)) + " mm from its bar");
    }
    if (bubble && apart / u > 6.0) {
      ++r.bubbleApart;
      r.faults.push_back(r.drawing + ": " + bubble->name + " stands " + std::to_string(std::lround(apart / u)) +
                         " mm from its text \"" + t.name + "\"");
    }
  }
  // Leaders over texts, bubbles and the title not their own label's.
  const double tol = 0.2 * u;
  // Whether a leg doubles back alongside its own label: it meets a label
  // line of its label at the end away from the bubble, while the bubble
  // stands at the end nearer where the leg starts, so that the leg runs
  // along the label past its bubble, however far it passes from it.
  const auto doublesBack = [&](const Line& leg, const Shape& bubble) {
    if (leg.carrier) return false;
    for (const Line& c : leaders) {
      if (!c.carrier || c.owner != leg.owner) continue;
      const bool bAtB = std::hypot(bubble.centre.x - c.seg.b.x, bubble.centre.y - c.seg.b.y) <
                        std::hypot(bubble.centre.x - c.seg.a.x, bubble.centre.y - c.seg.a.y);
      const _2dPoint nearEnd = bAtB ? c.seg.b : c.seg.a, farEnd = bAtB ? c.seg.a : c.seg.b;
      if (std::hypot(bubble.centre.x - nearEnd.x, bubble.centre.y - nearEnd.y) > bubble.radius + 1.0 * u) continue;
      for (const bool meetsAtB : {false, true}) {
        const _2dPoint meet = meetsAtB ? leg.seg.b : leg.seg.a, start = meetsAtB ? leg.seg.a : leg.seg.b;
        if (placement::PointSegDistance(meet, c.seg.a, c.seg.b) > tol) continue;
        const auto dist = [](const _2dPoint& p, const _2dPoint& q) { return std::hypot(p.x - q.x, p.y - q.y); };
        if (!(dist(meet, farEnd) < dist(meet, nearEnd) && dist(start, nearEnd) < dist(start, farEnd))) continue;
        // Along the label more than across it.
        const double length = dist(c.seg.a, c.seg.b);
        if (!(length > 0.0)) continue;
        const double ux = (nearEnd.x - farEnd.x) / length, uy = (nearEnd.y - farEnd.y) / length;
        const double along = (start.x - meet.x) * ux + (start.y - meet.y) * uy;
        const double across = std::abs((start.x - meet.x) * uy - (start.y - meet.y) * ux);
        if (along > across) return true;
      }
    }
    return false;
  };
  for (const Line& l : leaders) {
    const auto over = [&](const Shape& s) {
      if (s.owner && s.owner == l.owner) {
        // Its own text: the leader ends at the label line under it,
        // touching the text's edge at most.  Its own bubble stands at the
        // far end of the label line: a leg that comes within a millimetre
        // of it on its way (not the line ending at it), or that doubles
        // back along the label past it, runs alongside the label, read as
        // led to the bubble or struck through it.
        if (s.round) {
          const double gap = 1.0 * u;
          const double ends = std::min(std::hypot(s.centre.x - l.seg.a.x, s.centre.y - l.seg.a.y),
                                       std::hypot(s.centre.x - l.seg.b.x, s.centre.y - l.seg.b.y));
          if ((ends > s.radius + gap && placement::PointSegDistance(s.centre, l.seg.a, l.seg.b) < s.radius + gap) ||
              doublesBack(l, s)) {
            ++r.byOwnBubble;
            r.faults.push_back(r.drawing + ": a leader runs by its own bubble (" + s.name + ") from " +
                               std::to_string(std::lround(l.seg.a.x)) + "," + std::to_string(std::lround(l.seg.a.y)) +
                               " to " + std::to_string(std::lround(l.seg.b.x)) + "," +
                               std::to_string(std::lround(l.seg.b.y)));
          }
          return;
        }
        const double in = 0.25 * std::min(s.box.x1 - s.box.x0, s.box.y1 - s.box.y0);
        const Box core{s.box.x0 + in, s.box.y0 + in, s.box.x1 - in, s.box.y1 - in};
        if (placement::SegMeetsBox(l.seg, core, 0.0)) {
          ++r.overOwn;
          r.faults.push_back(r.drawing + ": a leader runs through its own label \"" + s.name + "\"");
        }
        return;
      }
      if (!placement::SegMeetsBox(l.seg, s.box, tol)) return;
      if (s.round && placement::PointSegDistance(s.centre, l.seg.a, l.seg.b) >= s.radius - tol) return;
      ++r.overText;
      r.faults.push_back(r.drawing + ": a leader crosses \"" + s.name + "\"");
    };
    for (const Shape& s : texts) over(s);
    for (const Shape& s : marks) over(s);
    for (const Shape& s : others) over(s);
  }
  // Each bubble with the ends of its label's legs that lie on its bar.
  for (const Shape& m : marks) {
    Reading::Placed p{m.name, m.centre, {}};
    const auto it = m.owner ? barsOf.find(m.owner) : barsOf.end();
    for (const Line& l : leaders) {
      if (l.carrier || l.owner != m.owner || it == barsOf.end()) continue;
      for (const _2dPoint& end : {l.seg.a, l.seg.b})
        if (std::any_of(it->second.begin(), it->second.end(), [&](const Line* bar) {
              return placement::PointSegDistance(end, bar->seg.a, bar->seg.b) <= tol;
            }))
          p.starts.push_back(end);
    }
    r.placed.push_back(std::move(p));
  }
  // A crossing names the two labels by their bubbles, as a reader finds
  // them.
  const auto markOf = [&](const VekObject* owner) {
    for (const Shape& s : marks)
      if (owner && s.owner == owner) return s.name;
    return std::string("a label");
  };
  for (std::size_t i = 0; i < leaders.size(); ++i)
    for (std::size_t j = i + 1; j < leaders.size(); ++j) {
      if (leaders[i].owner == leaders[j].owner && leaders[i].owner) continue;
      if (!placement::SegsCross(leaders[i].seg, leaders[j].seg, tol)) continue;
      ++r.overLeader;
      r.faults.push_back(r.drawing + ": the leaders of " + markOf(leaders[i].owner) + " and " +
                         markOf(leaders[j].owner) + " cross");
    }
  return r;
}

// An example drawn with every drawing at 1:50.
inline std::string AtFifty(const std::string& project) {
  nlohmann::json j = nlohmann::json::parse(project);
  for (const char* drawing : {"top_slab_plan", "bottom_slab_plan", "wall_plan", "wall_section", "opening_details"})
    j["settings"]["detailing"]["drawings"][drawing]["scale"] = 50;
  return j.dump();
}

struct Case {
  std::string name, project;
};

// The examples at their own scales and at 1:50, and the crowded tanks.
inline std::vector<Case> ReadingCases() {
  std::vector<Case> cases;
  for (const std::string name : {"open-single-cell", "buried-two-cell", "grid-3x2"}) {
    cases.push_back({name, tank::app::ExampleProject(name)});
    cases.push_back({name + "-1to50", AtFifty(tank::app::ExampleProject(name))});
  }
  cases.push_back({"hatch-and-door", kHatchAndDoorProject});
  cases.push_back({"two-cell-manhole", kTwoCellManholeProject});
  cases.push_back({"grid-3x3", kGrid3x3Project});
  return cases;
}

inline bool IsSection(const TankView& view) { return dynamic_cast<const TankWallReinSectionView*>(&view) != nullptr; }

class LabelReading : public HostCommandTest {
 protected:
  void Draw(TankDesigner& designer, const std::string& project, const std::string& name) {
    Draw(designer, project, name, name);
  }
  // Drawn into `folder`; with `planScale` the plans are drawn at that scale
  // instead of their drawing entries' own.
  void Draw(TankDesigner& designer, const std::string& project, const std::string& name, const std::string& folder,
            double planScale = 0.0) {
    DrawDesignedTank(designer, project, name, Path(folder), planScale);
  }
  // The tank drawn afresh: the board emptied first, the designer kept
  // until the next tank is drawn.
  TankDesigner& DrawAfresh(const std::string& project, const std::string& name) {
    return DrawAfresh(project, name, name);
  }
  TankDesigner& DrawAfresh(const std::string& project, const std::string& name, const std::string& folder,
                           double planScale = 0.0) {
    designer_.reset();
    g_ViewBoard.Reset();
    designer_ = std::make_unique<TankDesigner>();
    Draw(*designer_, project, name, folder, planScale);
    return *designer_;
  }
  // The readings of a tank's sections, the tank drawn afresh; none where
  // the drawing failed.
  std::vector<Reading> SectionsAfresh(const std::string& project, const std::string& name) {
    TankDesigner& designer = DrawAfresh(project, name);
    return HasFatalFailure() ? std::vector<Reading>{} : ReadAll(designer, IsSection);
  }
  // The designer's drawings of one kind, in the order drawn.
  template <class Kind>
  static std::vector<TankView*> ViewsOf(const TankDesigner& designer, Kind kind) {
    std::vector<TankView*> views;
    for (const TankViewPtr& v : designer.GetViews())
      if (v && kind(*v)) views.push_back(v.get());
    return views;
  }
  template <class Kind>
  static std::vector<Reading> ReadAll(const TankDesigner& designer, Kind kind) {
    std::vector<Reading> all;
    for (TankView* v : ViewsOf(designer, kind)) all.push_back(Read(*v));
    return all;
  }
  // A table of section labels, rows of (tank, section, mark): each tank of
  // the reading cases it names drawn once, and each of its rows handed to
  // `look` with the reading of its section (named by its title's start).
  template <class Row, class Look>
  void ReadSectionRows(const std::vector<Row>& rows, Look look) {
    for (const Case& c : ReadingCases()) {
      if (std::none_of(rows.begin(), rows.end(), [&](const Row& n) { return n.tank == c.name; })) continue;
      SCOPED_TRACE(c.name);
      TankDesigner& designer = DrawAfresh(c.project, c.name);
      if (HasFatalFailure()) return;
      const std::vector<Reading> sections = ReadAll(designer, IsSection);
      for (const Row& n : rows) {
        if (n.tank != c.name) continue;
        SCOPED_TRACE(n.section + n.mark);
        const auto r = std::find_if(sections.begin(), sections.end(),
                                    [&](const Reading& x) { return x.drawing.rfind(n.section, 0) == 0; });
        ASSERT_NE(r, sections.end()) << n.section;
        look(n, *r);
      }
    }
  }

 private:
  std::unique_ptr<TankDesigner> designer_;
};

// Prints one line per drawing with its figures, for the record of the
// changes made to the arrangement.
inline void Print(const std::string& tank, const std::vector<Reading>& all) {
  for (const Reading& r : all)
    std::printf("%s | %s | labels %d, >15mm %d, <=8mm %d, farthest %.1f mm, bubble>6mm %d, leader over text %d, "
                "leader over leader %d, leader through own text %d, leader by own bubble %d\n",
                tank.c_str(), r.drawing.c_str(), r.labels, r.far15, r.near8, r.farthest, r.bubbleApart, r.overText,
                r.overLeader, r.overOwn, r.byOwnBubble);
}

// The drawings a wall's bars are labelled on by leaders: the wall plan,
// the sections and the details (the slab plans label their bars beside
// them, without leaders).
inline bool LabelledByLeaders(const TankView& view) { return dynamic_cast<const SlabReinPlanView*>(&view) == nullptr; }

// A covered two-cell tank of 12 × 8 m with a manhole in its top slab and a
// pipe through a wall.
inline constexpr const char* kManholeAndPipeProject = R"({
  "settings": { "model": { "has_top_slab": true } },
  "tank": {
    "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 8000, "cells_x": 2, "cells_y": 1,
    "openings": [
      { "board": "top slab 1", "shape": "circle", "center_mm": [1500, 1500], "radius_mm": 400 },
      { "board": "wall 1", "shape": "circle", "center_mm": [4000, 1200], "radius_mm": 250 }
    ]
  }
})";

// A covered 3 × 3 grid of 4 m cells.
inline constexpr const char* kSlabPlanGrid3x3Project = R"({
  "settings": { "model": { "has_top_slab": true } },
  "tank": { "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 12000, "cells_x": 3, "cells_y": 3 }
})";

// A covered cell with two openings in a wall just above the floor: one whose
// lower added bars are moved in off their pitch, one narrow one whose lower
// bars are left out (its detail names the bare side under the frame).
inline constexpr const char* kOpeningsByTheFloorProject = R"({"settings": {"geometry": {"bottom_slab_top_elevation_m": -4.5,
    "tank_top_elevation_m": -0.5, "bottom_slab_thickness_mm": 400, "top_slab_thickness_mm": 250,
    "wall_thickness_mm": 300}, "model": {"has_top_slab": true}},
  "tank": {"length_x_mm": 6000, "length_y_mm": 4000, "cells_x": 1, "cells_y": 1, "openings": [
    {"board": "wall 1", "shape": "rectangle", "center_mm": [1500, 700], "width_mm": 1000, "height_mm": 800},
    {"board": "wall 1", "shape": "rectangle", "center_mm": [4300, 630], "width_mm": 800, "height_mm": 800}]}})";

// The reading cases, the openings just above the floor and the grid with
// doors on the floor.
inline std::vector<Case> CasesWithLowOpenings() {
  std::vector<Case> cases = ReadingCases();
  cases.push_back({"openings-by-the-floor", kOpeningsByTheFloorProject});
  cases.push_back({"door-grid", kDoorGridProject});
  return cases;
}

}  // namespace label_reading
