/*
 * Checks a tank model, its design results and its drawings for numbers outside plausible ranges,
 * shapes that cannot be built and names a drawing cannot carry, and returns each finding as a
 * readable line such as "NAME: field: why". PlausibleRange::Check is the basic test:
 * ModelPointProblem, DrawnBounds, PolylineProblem and the polygon helpers build on it, and the
 * three public Check functions walk boards, loads, joints, rebar zones, cells, sections and views
 * with them. A board is named through BoardNames, or as "board N" when that map has no name for
 * it. For most objects only the first bad field is reported, so one broken object does not flood
 * the list.
 */
#include "app/Plausible.h"

#include "app/DesignFiles.h"
#include "app/ProjectFile.h"

#include <boost/geometry.hpp>
#include <boost/pointer_cast.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <cmath>
#include <typeinfo>

namespace tank::app {

// Empty means the value passes; NaN and the infinities always fail, even when a bound is itself
// infinite. Example: for lo 0 and hi 10, x = 12.00049 gives "must be at most 10, got 12 (...)".
std::string PlausibleRange::Check(double x) const {
  // Most values pass: the range is written out only for one that does not.
  if (std::isfinite(x) && x >= lo && x <= hi) return {};
  // `unit` must be a non-null C string: an empty one leaves out " in ", so the span reads "WHAT,
  // from LO to HI", and "mm" gives "WHAT in mm, from LO to HI".
  const std::string span = fmt::format("{}{}{}, from {} to {}", what, *unit ? " in " : "", unit, lo, hi);
  // This must come before the bound tests, since NaN compares false with both bounds and would
  // otherwise fall through them.
  if (!std::isfinite(x)) return fmt::format("must be a finite number ({})", span);
  // A value computed by the model (a corner after an edit) is shown to a
  // thousandth, not with its round-off; a huge one as it is.
  const double shown = std::abs(x) < 1e12 ? std::round(x * 1000.0) / 1000.0 : x;
  if (x < lo) return fmt::format("must be at least {}, got {} ({})", lo, shown, span);
  if (x > hi) return fmt::format("must be at most {}, got {} ({})", hi, shown, span);
  return {};
}

namespace {

// Projects p onto the line through a and b, clamps the projection to the segment and measures to
// that point. A segment of length 0 gives t = 0, the distance to a. Example: a (0,0), b (10,0), p
// (15,3): t = 1.5 is clamped to 1, giving hypot(5, 3) ≈ 5.83.
double SegmentDistance(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;

// bg::correct closes the ring by repeating the first point and turns it to the orientation boost
// expects, so three distinct corners become four ring points, which is what PolygonProblem's size
// test of 4 counts.
BgPolygon LocalPolygon(const std::vector<_2dPoint>& points) {
  BgPolygon polygon;
  for (const _2dPoint& p : points) bg::append(polygon.outer(), BgPoint(p.x, p.y));
  bg::correct(polygon);
  return polygon;
}

// Empty for a simple polygon of non-zero area; otherwise why not.
std::string PolygonProblem(const BgPolygon& polygon, const char* what) {
  // Points on one line enclose nothing; a polygon that spans an area but
  // crosses itself (a bow tie) may still sum to none.
  BgPolygon hull;
  // The hull is taken only for a ring of at least a closed triangle. Points on one line give a
  // hull of area 0, which is reported as "no area" before is_valid could call the same input
  // self-touching.
  if (polygon.outer().size() >= 4) bg::convex_hull(polygon, hull);
  // The area limit is 1.0 square unit, and the negated comparison also treats a NaN area as no
  // area.
  if (polygon.outer().size() < 4 || !(bg::area(hull) > 1.0)) return fmt::format("the {} encloses no area", what);
  std::string why;
  // The reason that is_valid writes into `why` is not used: every failure reads as crossing or
  // touching itself.
  if (!bg::is_valid(polygon, why)) return fmt::format("the {} crosses or touches itself", what);
  // A valid ring can still be too thin to count; this catches one whose hull passed but whose own
  // area does not.
  if (!(bg::area(polygon) > 1.0)) return fmt::format("the {} encloses no area", what);
  return {};
}

}  // namespace

// Works in the board's own plane. A corner within 1e-6 of the one kept before it is dropped, so
// repeated points do not make a valid notch look self-touching.
std::string NotchProblem(const Board& board, const std::vector<_3dPoint>& outline) {
  std::vector<_2dPoint> local;
  for (const _3dPoint& v : outline) {
    const _2dPoint p = board.WorldToLocal(v);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a corner of the notch is not a finite number";
    if (local.empty() || std::hypot(p.x - local.back().x, p.y - local.back().y) > 1e-6) local.push_back(p);
  }
  const BgPolygon notch = LocalPolygon(local);
  if (std::string why = PolygonProblem(notch, "notch outline"); !why.empty()) return why;
  std::vector<_2dPoint> boardOutline;
  board.GetLocalOutline(boardOutline);
  const BgPolygon shape = LocalPolygon(boardOutline);
  // Inside the board or on its outline: the part of the notch on the board
  // is the whole notch, within a square millimetre per metre of its sides.
  const double area = bg::area(notch);
  // The allowance grows with the notch's size. Example: a 1000 by 500 notch has perimeter 3000, so
  // tolerance is 4 and the part on the board must reach 499996 of its 500000.
  const double tolerance = 1e-3 * bg::perimeter(notch) + 1.0;
  double inside = 0;
  // When the board's own outline is not valid, no intersection is taken and `inside` stays 0, so
  // any notch whose area exceeds the tolerance is reported as outside.
  if (bg::is_valid(shape)) {
    std::vector<BgPolygon> common;
    bg::intersection(notch, shape, common);
    for (const BgPolygon& p : common) inside += bg::area(p);
  }
  if (inside < area - tolerance) return "the notch does not lie inside its board or on its outline";
  // Checked only after the notch is known to lie on the board: a notch covering the board's whole
  // area, within the same allowance, would leave nothing of it.
  if (area > bg::area(shape) - tolerance) return "the notch takes the whole board";
  return {};
}

// Besides dropping repeated neighbours, the trailing points equal to the first are dropped, so a
// closing point from GetLocalOutline is not counted as a corner before LocalPolygon closes the
// ring itself.
std::string OutlineProblem(const Board& board) {
  std::vector<_2dPoint> outline;
  board.GetLocalOutline(outline);
  std::vector<_2dPoint> distinct;
  for (const _2dPoint& p : outline)
    if (distinct.empty() || std::hypot(p.x - distinct.back().x, p.y - distinct.back().y) > 1e-6) distinct.push_back(p);
  while (distinct.size() > 1 &&
         std::hypot(distinct.front().x - distinct.back().x, distinct.front().y - distinct.back().y) <= 1e-6)
    distinct.pop_back();
  return PolygonProblem(LocalPolygon(distinct), "outline");
}

// True when the point lies on the board's plane (within the larger of `tolerance` and the
// thickness) and inside the outline or within `tolerance` of any of its sides. Fewer than three
// outline points, or a point that maps to non-finite local coordinates, gives false.
bool IsOnBoard(const Board& board, const _3dPoint& point, double tolerance) {
  std::vector<_2dPoint> outline;
  board.GetLocalOutline(outline);
  if (outline.size() < 3) return false;
  const _2dPoint p = board.WorldToLocal(point);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  // Out of the board's plane (a slab's plan point is put on its plane).
  if (std::abs(board.LocalToWorld(p).DistanceTo(point)) > std::max(tolerance, board.GetThickness())) return false;
  bool inside = false;
  // Even-odd ray test toward +x. j starts at the last point, so the closing side from the last
  // corner back to the first is tested too. Example: square 0..10 and p (5,5): only the side at x
  // = 10 crosses the ray, so p is inside.
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const _2dPoint& a = outline[i];
    const _2dPoint& b = outline[j];
    if (SegmentDistance(p, a, b) <= tolerance) return true;
    // The division is never by zero: the first test, evaluated first, demands a.y and b.y on
    // opposite sides of p.y, so they differ.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Checks each board's thickness, outline, size and loads; the add lambda drops empty reasons and
// prefixes the rest with the board's name and the field.
std::vector<std::string> CheckTankModel(const Tank& tank) {
  std::vector<std::string> problems;
  const BoardNameMap names = BoardNames(tank);
  for (const BoardPtr& board : tank.GetBoards()) {
    if (!board) continue;
    std::string name = BoardNameIn(names, board);
    if (name.empty()) name = fmt::format("board {}", board->GetNumber());
    const auto add = [&problems, &name](const std::string& field, const std::string& why) {
      if (!why.empty()) problems.push_back(fmt::format("{}: {}: {}", name, field, why));
    };
    add("thickness", kThickness.Check(board->GetThickness()));
    // Bounds of the world outline. With no outline points they stay infinite, and the corner test
    // below then reports "a corner must be a finite number".
    double x0 = INFINITY, y0 = INFINITY, z0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, z1 = -INFINITY;
    bool finite = true;
    for (const _3dPoint& p : board->GetOutlinePoints()) {
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), z0 = std::min(z0, p.z);
      x1 = std::max(x1, p.x), y1 = std::max(y1, p.y), z1 = std::max(z1, p.z);
    }
    if (!finite) {
      add("outline", "a corner is not a finite number");
      // The other checks of this board would work on NaN or infinite coordinates, so the board's
      // report ends with this one finding.
      continue;
    }
    // Only the first bad bound is reported, in the order x0, y0, z0, x1, y1, z1.
    for (double c : {x0, y0, z0, x1, y1, z1}) {
      const std::string why = kPlanCoordinate.Check(c);
      if (!why.empty()) {
        add("outline", "a corner " + why);
        break;
      }
    }
    // The largest of the three extents, floored at the range's own lower bound, so only a board
    // that is too large is reported, never a flat one. Example: extents 3000, 200 and 0 check
    // 3000.
    add("size", kTankLength.Check(std::max({x1 - x0, y1 - y0, z1 - z0, kTankLength.lo})));
    add("outline", OutlineProblem(*board));
    const auto& loads = board->GetLoads();
    for (std::size_t i = 0; i < loads.size(); ++i) {
      const Load* load = loads[i].get();
      if (!load) continue;
      const std::string field = fmt::format("load {}", i + 1);
      // Loads are told apart by their dynamic type; an area load's values are checked but not its
      // place, and a load of any other kind is not checked.
      if (const auto* pl = dynamic_cast<const PointLoad*>(load)) {
        _3dPoint at;
        add(field, kPointLoadValue.Check(pl->GetValue(at)));
        if (!IsOnBoard(*board, at)) add(field, "the point load lies outside the board");
      } else if (const auto* ll = dynamic_cast<const LineLoad*>(load)) {
        _3dPoint a, b;
        add(field, kLineLoadValue.Check(ll->GetStartValue(a)));
        add(field, kLineLoadValue.Check(ll->GetEndValue(b)));
        if (!IsOnBoard(*board, a) || !IsOnBoard(*board, b)) add(field, "the line load leaves the board");
      } else if (const auto* al = dynamic_cast<const AreaLoad*>(load)) {
        _3dPoint a;
        add(field, kAreaLoadValue.Check(al->GetValue()));
        // The start and end positions are both written into `a` and are not looked at.
        add(field, kAreaLoadValue.Check(al->GetStartValue(a)));
        add(field, kAreaLoadValue.Check(al->GetEndValue(a)));
      }
    }
  }
  return problems;
}

namespace {

// Bulges of drawn arcs: the tangent of a quarter of the arc's angle.
constexpr PlausibleRange kBulge{-1e3, 1e3, "", "a bulge"};
// A scale of 0 is in range.
constexpr PlausibleRange kLinetypeScale{0, 1e9, "", "a line type scale"};
// Angles and directions on the sheet.
constexpr PlausibleRange kAngle{-1e6, 1e6, "rad", "an angle"};
// Direction components are not normalised: any length is accepted here, and a vector of length 0
// is refused only where the code tests it explicitly.
constexpr PlausibleRange kDirection{-1e9, 1e9, "", "a direction"};

// The first problem of a drawn entity's numbers, "field: why".
class DrawnBounds : public EntityVisitor {
 public:
  // Holds the first problem as "field: why". Once it is set, Value ignores every later field, so
  // visiting further entities with the same object keeps that first problem; entity.Accept chooses
  // the Visit overload for the entity's kind.
  std::string why;

  void Visit(const _2dLine& e) override { Ends(e.GetStartPoint(), e.GetEndPoint()); }
  void Visit(const _3dLine& e) override { Ends(e.GetStartPoint(), e.GetEndPoint()); }
  // The arc's angles are in radians, limited only to kAngle's range, not to one turn.
  void Visit(const _2dArc& e) override {
    Point("centre", e.GetCenter());
    Value("radius", e.GetRadius(), kSheetSize);
    Value("start angle", e.GetStartAngle(), kAngle);
    Value("end angle", e.GetEndAngle(), kAngle);
  }
  void Visit(const _2dPolyline& e) override {
    Value("width", e.GetConstantWidth(), kSheetSize);
    Vertices(e.GetVertices());
    // Bulges are numbered from 1 in the message, as vertices are.
    for (std::size_t i = 0; i < e.GetBulges().size(); ++i)
      Value(fmt::format("bulge {}", i + 1), e.GetBulges()[i], kBulge);
  }
  void Visit(const _3dPolyline& e) override { Vertices(e.GetVertices()); }
  void Visit(const _3dCircle& e) override {
    Point("centre", e.GetCenter());
    Value("radius", e.GetRadius(), kSheetSize);
    Direction("normal", e.GetNormal());
  }
  // The profile circle and each non-null hole are checked through the Visit overload for their
  // static type, so all their fields share this object's first-problem rule.
  void Visit(const _3dExtrudant& e) override {
    Value("height", e.GetHeight(), kSheetCoordinate);
    for (const _3dLine& l : e.GetProfileLines()) Ends(l.GetStartPoint(), l.GetEndPoint());
    if (const _3dCircle* c = e.GetProfileCircle()) Visit(*c);
    for (const auto& cutter : e.GetHoles())
      if (cutter) Visit(*cutter);
  }
  void Visit(const _Text& e) override {
    Point("position", e.GetPosition());
    Value("height", e.GetHeight(), kSheetSize);
    Value("width", e.GetWidth(), kSheetSize);
    Value("rotation", e.GetRotation(), kAngle);
    Direction("normal", e.GetNormal());
  }
  void Visit(const _2dAlignedDimension& e) override {
    Point("first point", e.GetFirstPoint());
    Point("second point", e.GetSecondPoint());
    Point("line point", e.GetLinePoint());
    Value("text height", e.GetTextHeight(), kSheetSize);
    Value("arrow size", e.GetArrowSize(), kSheetSize);
  }
  void Visit(const Ordinal& e) override {
    Point("centre", e.GetCenter());
    Value("angle", e.GetAngle(), kAngle);
    Value("diameter", e.GetDiameter(), kSheetSize);
  }

 private:
  // Checks one number unless a problem is already recorded; the recorded text is "field: why".
  void Value(const std::string& field, double x, const PlausibleRange& range) {
    if (!why.empty()) return;
    if (std::string w = range.Check(x); !w.empty()) why = field + ": " + w;
  }
  template <class P>
  void Point(const std::string& field, const P& p) {
    Value(field + ": x", p.x, kSheetCoordinate);
    Value(field + ": y", p.y, kSheetCoordinate);
    // The z check is compiled only for point types that have a z member, so 2D points are checked
    // on x and y alone.
    if constexpr (requires { p.z; }) Value(field + ": z", p.z, kSheetCoordinate);
  }
  template <class P>
  void Ends(const P& a, const P& b) {
    Point("start point", a);
    Point("end point", b);
  }
  void Vertices(const std::vector<_3dPoint>& vertices) {
    for (std::size_t i = 0; i < vertices.size(); ++i) Point(fmt::format("vertex {}", i + 1), vertices[i]);
  }
  // Each component is checked on its own against kDirection; this does not refuse a vector of
  // length 0.
  void Direction(const std::string& field, const _3dVector& v) {
    Value(field + ": x", v.x, kDirection);
    Value(field + ": y", v.y, kDirection);
    Value(field + ": z", v.z, kDirection);
  }
};

// The first coordinate of the model points outside the plan's range,
// "vertex 2: x must be ...", or empty.
template <class P>
std::string ModelPointProblem(const std::string& field, const P& p) {
  // Returns the first bad axis, x before y before z. Example: field "vertex 2" with x = 1e12 gives
  // "vertex 2: x must be at most HI, got 1000000000000 (...)"; a value that large is shown
  // unrounded.
  for (const auto& [axis, value] : {std::pair{"x", p.x}, std::pair{"y", p.y}}) {
    if (std::string w = kPlanCoordinate.Check(value); !w.empty()) return fmt::format("{}: {} {}", field, axis, w);
  }
  if constexpr (requires { p.z; })
    if (std::string w = kPlanCoordinate.Check(p.z); !w.empty()) return fmt::format("{}: z {}", field, w);
  return {};
}

// Checks in a fixed order and returns the first problem: vertices, then bulges, then the constant
// width, then the line type scale.
std::string PolylineProblem(const _2dPolyline& line) {
  const std::vector<_3dPoint>& vertices = line.GetVertices();
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (std::string w = ModelPointProblem(fmt::format("vertex {}", i + 1), vertices[i]); !w.empty()) return w;
  for (std::size_t i = 0; i < line.GetBulges().size(); ++i)
    if (std::string w = kBulge.Check(line.GetBulges()[i]); !w.empty()) return fmt::format("bulge {}: {}", i + 1, w);
  if (std::string w = kModelSize.Check(line.GetConstantWidth()); !w.empty()) return "width: " + w;
  if (std::string w = kLinetypeScale.Check(line.GetLinetypeScale()); !w.empty()) return "line type scale: " + w;
  return {};
}

}  // namespace

namespace {

// Why a layer or line type name is no name a drawing can carry (bytes that
// are not UTF-8, or control characters), or empty.
std::string NameProblem(const std::string& name, const char* what = "name") {
  // Walks the name one UTF-8 sequence at a time, so control bytes are looked for only among lead
  // bytes; continuation bytes are at least 0x80 and cannot be control characters. An empty name
  // passes.
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // This refuses tab and newline as well, along with the other bytes below 0x20 and DEL.
    if (c < 0x20 || c == 0x7F) return fmt::format("must be a {} of printable characters", what);
    // The lead byte gives the sequence length. Example: "é" is 0xC3 0xA9; 0xC3 >> 5 is 6, so n =
    // 2. A lone 0x80 matches no pattern and gives n = 0.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Also catches a sequence cut off by the end of the name.
    if (n == 0 || i + n > name.size()) return fmt::format("must be a {} in UTF-8", what);
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(name[i + k]) >> 6) != 0x2) return fmt::format("must be a {} in UTF-8", what);
    i += n;
  }
  return {};
}

}  // namespace

// Names come first, then the drawn numbers, and the line type scale is checked only when those
// numbers pass, so the result is always the first problem in this order.
std::string DrawnEntityProblem(const Entity& entity) {
  if (std::string w = NameProblem(entity.GetLayer()); !w.empty()) return "layer: " + w;
  if (std::string w = NameProblem(entity.GetLinetype()); !w.empty()) return "line type: " + w;
  if (const auto* text = dynamic_cast<const _Text*>(&entity))
    if (std::string w = NameProblem(text->GetText(), "text"); !w.empty()) return "text: " + w;
  DrawnBounds bounds;
  entity.Accept(bounds);
  if (bounds.why.empty())
    if (std::string w = kLinetypeScale.Check(entity.GetLinetypeScale()); !w.empty()) return "line type scale: " + w;
  return bounds.why;
}

namespace {

// A bar diameter as the settings take them (a standard size or another the
// settings name), or 0 for none where none is allowed.
std::string DiameterProblem(int d, bool noneAllowed) {
  // 0 passes only when "none" is allowed; every other value must lie within the bar diameter
  // limits.
  if ((noneAllowed && d == 0) || (d >= kMinBarDiameter && d <= kMaxBarDiameter)) return {};
  return fmt::format("must be a bar diameter of {} to {} mm{}, got {}", kMinBarDiameter, kMaxBarDiameter,
                     noneAllowed ? " (0: none)" : "", d);
}

// The design results of a bar group: "upper face, x bars: basic moment: ...".
void CheckFaceValues(const FaceValues& v, const std::string& group,
                     const std::function<void(const std::string&, const std::string&)>& add) {
  // Each reason goes through `add` with the group in front, e.g. "upper face, x bars: basic
  // moment".
  add(group + ": basic moment", kMoment.Check(v.basicMoment));
  add(group + ": standard moment", kMoment.Check(v.standardMoment));
  add(group + ": quasi-permanent moment", kMoment.Check(v.quasiMoment));
  // The load case is an index from 0 to 3, checked here without a PlausibleRange.
  if (v.combination < 0 || v.combination > 3)
    add(group + ": load case", fmt::format("must be 0 to 3, got {}", v.combination));
  add(group + ": required area", kSteelArea.Check(v.calcArea));
  add(group + ": crack width", kCrackWidth.Check(v.crackWidth));
  add(group + ": diameter", DiameterProblem(v.diameter, true));
  // Spacing is checked against its range only when there are bars; without bars any spacing other
  // than 0 is reported.
  if (v.diameter != 0) add(group + ": spacing", kBarSpacing.Check(v.spacing));
  else if (v.spacing != 0) add(group + ": spacing", fmt::format("must be 0 without bars, got {}", v.spacing));
}

}  // namespace

std::vector<std::string> CheckDesignValues(const Tank& tank) {
  std::vector<std::string> problems;
  // The joints of every board are asked for: the adjoining boards are found
  // once for the whole check, not once per board.
  const Structure::TopologyFreeze frozen(tank);
  const BoardNameMap names = BoardNames(tank);
  // The haunches in the order their boards come, each once.
  std::vector<std::pair<const Ear*, std::string>> ears;
  // Together with `joints`, these keep a joint or haunch shared by two boards to a single check,
  // reported under the first board that reaches it.
  std::set<const Ear*> earsSeen;
  std::set<const BoardJoint*> joints;
  for (const BoardPtr& board : tank.GetBoards()) {
    if (!board) continue;
    std::string name = BoardNameIn(names, board);
    if (name.empty()) name = fmt::format("board {}", board->GetNumber());
    const auto add = [&problems, &name](const std::string& field, const std::string& why) {
      if (!why.empty()) problems.push_back(fmt::format("{}: {}: {}", name, field, why));
    };
    // Pushed directly rather than through `add`: ModelPointProblem already puts "origin" in front
    // of its reason.
    if (std::string w = ModelPointProblem("origin", board->GetOrigin()); !w.empty())
      problems.push_back(fmt::format("{}: {}", name, w));
    for (const auto& [axis, v] : {std::pair{"x axis", board->GetXAxis()}, std::pair{"y axis", board->GetYAxis()}}) {
      std::string w;
      for (double c : {v.x, v.y, v.z})
        if (w.empty()) w = kPlanCoordinate.Check(c);
      // The length test runs only when every component is in range; the negated comparison also
      // catches NaN.
      if (w.empty() && !(std::hypot(v.x, v.y, v.z) > 0.0)) w = "must be a direction (not of length 0)";
      add(axis, w);
    }
    add("upper face offset", kFaceOffset.Check(board->GetUpperOffset()));
    add("lower face offset", kFaceOffset.Check(board->GetLowerOffset()));
    add("rebar angle", kPlaneAngle.Check(board->GetReinAngle()));
    // Four groups per board: upper and lower face, each with x and y bars.
    for (bool upper : {true, false})
      for (bool x : {true, false})
        CheckFaceValues(board->GetFaceValues(upper, x),
                        fmt::format("{} face, {} bars", upper ? "upper" : "lower", x ? "x" : "y"), add);
    const std::vector<BoardEdge>& edges = board->GetEdges();
    for (std::size_t e = 0; e < edges.size(); ++e) {
      const std::string edge = fmt::format("edge {}", e + 1);
      add(edge, ModelPointProblem("start", edges[e].GetStartPoint()));
      add(edge, ModelPointProblem("end", edges[e].GetEndPoint()));
      double overhang = 0.0;
      // The overhang is checked when the edge reports one or when the value it wrote is not 0.
      if (edges[e].GetOverhang(overhang) || overhang != 0.0) add(edge + ": overhang", kModelSize.Check(overhang));
      for (bool upper : {true, false})
        CheckFaceValues(edges[e].GetFaceValues(upper), fmt::format("{}: {} face", edge, upper ? "upper" : "lower"),
                        add);
    }
    for (const BoardJointPtr& joint : tank.GetBoardJoints(board)) {
      // A failed insert means an earlier board already checked this joint.
      if (!joint || !joints.insert(joint.get()).second) continue;
      const _3dLine line = joint->GetLine();
      std::string w = ModelPointProblem("start", line.GetStartPoint());
      if (w.empty()) w = ModelPointProblem("end", line.GetEndPoint());
      add("joint line", w);
      // Both haunches of the joint, skipping null ones, each queued once with the name of the
      // first board that met it.
      for (const EarPtr& ear : {joint->GetEar(), joint->GetOverhangEar()})
        if (ear && earsSeen.insert(ear.get()).second) ears.emplace_back(ear.get(), name);
    }
  }
  int haunch = 0;
  // Haunches are numbered from 1 in the order the boards met them.
  for (const auto& [ear, board] : ears) {
    const std::string what = fmt::format("haunch {} (at {})", ++haunch, board);
    if (std::string w = kPlaneAngle.Check(ear->GetAngle()); !w.empty()) problems.push_back(what + ": angle: " + w);
    if (std::string w = kModelSize.Check(ear->GetLength()); !w.empty()) problems.push_back(what + ": length: " + w);
  }
  // GetReinZones answers by value; keeping it in `allZones` is what keeps the `zones` reference
  // below valid for the loop.
  const TankReinZones allZones = tank.GetReinZones();
  const std::vector<ReinZonePtr>& zones = allZones.GetZones();
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const ReinZonePtr& zone = zones[z];
    if (!zone) continue;
    const std::string what = fmt::format("rebar zone {} (mark {})", z + 1, zone->GetNumber());
    if (std::string w = DiameterProblem(zone->GetDiameter(), true); !w.empty())
      problems.push_back(what + ": diameter: " + w);
    // A spacing of 0 is not checked against the range.
    if (zone->GetSpacing() != 0)
      if (std::string w = kBarSpacing.Check(zone->GetSpacing()); !w.empty())
        problems.push_back(what + ": spacing: " + w);
    const std::vector<ReinPtr>& reins = zone->GetReins();
    // Only the first bar with a bad diameter is reported for each zone.
    for (std::size_t i = 0; i < reins.size(); ++i)
      if (reins[i])
        if (std::string w = DiameterProblem(reins[i]->GetDiameter(), false); !w.empty()) {
          problems.push_back(fmt::format("{}: bar {}: diameter: {}", what, i + 1, w));
          break;
        }
  }
  const std::vector<TankCellPtr> cells = tank.GetCells();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (!cells[c]) continue;
    const std::string what = fmt::format("cell {}", c + 1);
    if (std::string w = kPlanCoordinate.Check(cells[c]->GetWaterLevel()); !w.empty())
      problems.push_back(what + ": water level: " + w);
    const std::vector<_2dPoint>& region = cells[c]->GetRegion();
    for (std::size_t i = 0; i < region.size(); ++i)
      if (std::string w = ModelPointProblem(fmt::format("corner {}", i + 1), region[i]); !w.empty()) {
        problems.push_back(what + ": " + w);
        break;
      }
  }
  // The tank's design water depth is checked against the plan coordinate range, like the cells'
  // water levels.
  if (std::string w = kPlanCoordinate.Check(tank.GetDesignWaterDepth()); !w.empty())
    problems.push_back("tank: design water depth: " + w);
  return problems;
}

namespace {

// Why the view volume (the 3D window a section or a drawing looks through:
// its origin in the model, its two axes, its six bounds) is out of range, or
// empty.  The axes are directions of any length but 0; a bound may stay
// open (infinite), never NaN.
std::string VolumeProblem(const ViewVolumn& volume) {
  // Returns the first problem: origin, then each axis's components and length, then the bounds. An
  // infinite bound is open and skipped; NaN is not infinite, so Check reports it as not a finite
  // number.
  if (std::string w = ModelPointProblem("origin", volume.m_origin); !w.empty()) return w;
  for (const auto& [axis, v] : {std::pair{"x axis", volume.m_xAxis}, std::pair{"y axis", volume.m_yAxis}}) {
    for (const auto& [c, value] : {std::pair{"x", v.x}, std::pair{"y", v.y}, std::pair{"z", v.z}})
      if (std::string w = kDirection.Check(value); !w.empty()) return fmt::format("{}: {} {}", axis, c, w);
    if (!(std::hypot(v.x, v.y, v.z) > 0.0)) return fmt::format("{}: must be a direction (not of length 0)", axis);
  }
  for (std::size_t i = 0; i < volume.m_bounds.size(); ++i)
    if (!std::isinf(volume.m_bounds[i]))
      if (std::string b = kPlanCoordinate.Check(volume.m_bounds[i]); !b.empty())
        return fmt::format("window bound {}: {}", i + 1, b);
  return {};
}

}  // namespace

// The first pass maps each board's zones to the board's name, so a zone of the tank's list can be
// labelled "of NAME"; a zone that no board lists gets no label.
std::vector<std::string> CheckDesignGeometry(const Tank& tank, const std::vector<boost::shared_ptr<Section>>& sections,
                                             const ViewList& views) {
  std::vector<std::string> problems;
  const auto add = [&problems](const std::string& object, const std::string& why) {
    if (!why.empty()) problems.push_back(fmt::format("{}: {}", object, why));
  };
  std::map<const ReinZone*, std::string> zoneBoard;
  const BoardNameMap names = BoardNames(tank);
  for (const BoardPtr& board : tank.GetBoards()) {
    if (!board) continue;
    std::string name = BoardNameIn(names, board);
    if (name.empty()) name = fmt::format("board {}", board->GetNumber());
    for (const ReinZonePtr& zone : board->GetAllZones())
      if (zone) zoneBoard.emplace(zone.get(), name);
    for (const HolePtr& hole : board->GetHoles()) {
      if (!hole) continue;
      const std::string what = fmt::format("{}: opening {}", name, hole->GetNumber());
      // Openings are told apart by their dynamic type; each kind reports at most its first bad
      // corner, and a hole of any other kind is not checked.
      if (const auto circle = boost::dynamic_pointer_cast<CircleHole>(hole)) {
        add(what, ModelPointProblem("centre", circle->GetCenter()));
        if (std::string w = kOpeningSize.Check(circle->GetRadius()); !w.empty()) add(what, "radius: " + w);
      } else if (const auto rect = boost::dynamic_pointer_cast<RectangleHole>(hole)) {
        const std::vector<_2dPoint> corners = rect->GetCorners();
        for (std::size_t i = 0; i < corners.size(); ++i)
          if (std::string w = ModelPointProblem(fmt::format("corner {}", i + 1), corners[i]); !w.empty()) {
            add(what, w);
            break;
          }
      } else if (const auto notch = boost::dynamic_pointer_cast<Notch>(hole)) {
        const std::vector<_3dPoint>& outline = notch->GetOutline();
        for (std::size_t i = 0; i < outline.size(); ++i)
          if (std::string w = ModelPointProblem(fmt::format("corner {}", i + 1), outline[i]); !w.empty()) {
            // A notch is reported as "notch N" instead of "opening N", under the same hole number.
            add(fmt::format("{}: notch {}", name, hole->GetNumber()), w);
            break;
          }
      }
    }
  }
  const TankReinZones allZones = tank.GetReinZones();
  const std::vector<ReinZonePtr>& zones = allZones.GetZones();
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const ReinZonePtr& zone = zones[z];
    if (!zone) continue;
    const auto board = zoneBoard.find(zone.get());
    const std::string what = fmt::format("rebar zone {} (mark {}){}", z + 1, zone->GetNumber(),
                                         board == zoneBoard.end() ? std::string() : " of " + board->second);
    if (std::string w = kCover.Check(zone->GetCover()); !w.empty()) add(what, "cover: " + w);
    // The template bar goes through the same checks as the zone's bars, reported under its own
    // label.
    if (std::string w = PolylineProblem(zone->GetTemplatePolyline()); !w.empty()) add(what, "template bar: " + w);
    const _3dLine& along = zone->GetDistributionLine();
    std::string w = ModelPointProblem("distribution line: start", along.GetStartPoint());
    if (w.empty()) w = ModelPointProblem("distribution line: end", along.GetEndPoint());
    add(what, w);
    const std::vector<ReinPtr>& reins = zone->GetReins();
    for (std::size_t i = 0; i < reins.size(); ++i)
      if (reins[i])
        if (std::string why = PolylineProblem(reins[i]->GetPolyline()); !why.empty()) {
          add(what, fmt::format("bar {}: {}", i + 1, why));
          break;
        }
  }
  for (const auto& section : sections) {
    if (!section) continue;
    add(fmt::format("section {}", section->GetNumber()), VolumeProblem(section->GetVolume()));
  }
  // Drawings are numbered from 1 in the list, with their drawing name beside the number.
  for (std::size_t v = 0; v < views.size(); ++v) {
    if (!views[v]) continue;
    const TankView& view = *views[v];
    const std::string what = fmt::format("drawing {} ({})", v + 1, view.GetDrawingName());
    _3dVector placement;
    view.GetPlacement(placement);
    std::string w;
    for (const auto& [axis, value] : {std::pair{"x", placement.x}, std::pair{"y", placement.y}})
      if (w.empty())
        if (std::string b = kSheetCoordinate.Check(value); !b.empty()) w = fmt::format("placement: {} {}", axis, b);
    // The drawing factor must be finite as well, though the message shows only the scale and the
    // unit.
    if (w.empty() && !(view.GetScale() > 0.0 && std::isfinite(view.GetScale()) && view.GetUnit() > 0.0 &&
                       std::isfinite(view.GetUnit()) && std::isfinite(view.GetDrawingFactor())))
      w = fmt::format("scale 1:{:g} at {:g} mm per unit: must be two finite numbers above 0", view.GetScale(),
                      view.GetUnit());
    add(what, w);
    ViewVolumn volume;
    view.GetViewVolumn(volume);
    // The string `v` here shadows the loop index only inside this if.
    if (std::string v = VolumeProblem(volume); !v.empty()) add(what, "view volume: " + v);
    // Each drawn entity is of one kind (a single flag; 0 for none), which
    // the view shows, hides and moves it by.
    EntityKindPairs kinds;
    view.ListEntityKinds(kinds);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const auto kind = static_cast<unsigned>(kinds[k].second);
      // kind & (kind - 1) is 0 only for 0 and for a single bit. Example: 0x6 & 0x5 = 0x4, so 0x6
      // is reported; 0x4 & 0x3 = 0 passes.
      if ((kind & (kind - 1)) != 0) {
        add(what, fmt::format("entity kind {}: must be a single kind flag, got {:#x}", k + 1, kind));
        break;
      }
    }
    // Only the first entity with a problem is reported for each drawing, numbered from 1 in
    // ViewEntities' order.
    const EntityList entities = ViewEntities(view);
    for (std::size_t e = 0; e < entities.size(); ++e)
      if (entities[e])
        if (std::string why = DrawnEntityProblem(*entities[e]); !why.empty()) {
          add(fmt::format("{}: entity {}", what, e + 1), why);
          break;
        }
  }
  return problems;
}

}  // namespace tank::app
