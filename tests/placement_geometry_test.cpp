// The plain geometry the label placement measures by: whether a segment
// meets a box (the edge cases a touch and a hair's breadth decide), and how
// far a box stands from a segment.  Both are asked far from the origin, as
// a drawing's coordinates are, where a hair is a few units in the last place.
#include "view/PlacementGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using placement::Box;
using placement::Seg;

// A box of 10 × 10 standing far from the origin.
constexpr double kX = 123456.789, kY = 98765.4321;
const Box kBox{kX, kY, kX + 10.0, kY + 10.0};

double Below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }
double Above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

_2dPoint At(double x, double y) { return _2dPoint(kX + x, kY + y); }

// A segment whose end touches the box meets it; one ending a unit in the
// last place short of the side does not, whichever side it comes from and
// whichever way it slants; one laid along a side shrunk by the tolerance
// touches the shrunk box and does not pass through it.
TEST(PlacementGeometry, ASegmentMeetsABoxItTouchesAndNotOneAHairShort) {
  struct Case {
    std::string what;
    Seg seg;
    double tol;
    bool meets;
  };
  const double x0 = kBox.x0, x1 = kBox.x1, y0 = kBox.y0, y1 = kBox.y1;
  const Case cases[] = {
      {"level from the left to the side", {At(-5, 5), {x0, kY + 5}}, 0.0, true},
      {"level from the left, a hair short", {At(-5, 5), {Below(x0), kY + 5}}, 0.0, false},
      {"level from the right to the side", {At(15, 5), {x1, kY + 5}}, 0.0, true},
      {"level from the right, a hair short", {At(15, 5), {Above(x1), kY + 5}}, 0.0, false},
      {"upright from below to the side", {At(5, -5), {kX + 5, y0}}, 0.0, true},
      {"upright from below, a hair short", {At(5, -5), {kX + 5, Below(y0)}}, 0.0, false},
      {"upright from above to the side", {At(5, 15), {kX + 5, y1}}, 0.0, true},
      {"upright from above, a hair short", {At(5, 15), {kX + 5, Above(y1)}}, 0.0, false},
      {"slanting to the lower left corner", {At(-3, -4), {x0, y0}}, 0.0, true},
      {"slanting to a hair beside the corner", {At(-3, -4), {Below(x0), Below(y0)}}, 0.0, false},
      {"slanting to the upper right corner", {At(13, 14), {x1, y1}}, 0.0, true},
      {"slanting to a hair beyond the corner", {At(13, 14), {Above(x1), Above(y1)}}, 0.0, false},
      {"slanting past the corner", {At(-1, 12), At(12, -1)}, 0.0, true},
      {"slanting clear of the corner", {At(-1, 22), At(22, -1)}, 0.0, false},
      {"along the bottom", {At(-5, 0), At(15, 0)}, 0.0, true},
      {"a hair below the bottom", {{kX - 5, Below(y0)}, {kX + 15, Below(y0)}}, 0.0, false},
      {"across the box", {At(-5, 3), At(15, 7)}, 0.0, true},
      {"along the bottom shrunk by the tolerance", {At(-5, 0.5), At(15, 0.5)}, 0.5, false},
      {"inside the shrunk box", {At(-5, 0.75), At(15, 0.75)}, 0.5, true},
      {"widened by its half width onto the side", {At(-5, -1), At(15, -1), 1.0}, 0.0, true},
      {"widened by its half width, short of the side", {At(-5, -1.5), At(15, -1.5), 1.0}, 0.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placement::SegMeetsBox(c.seg, kBox, c.tol), c.meets) << c.what;
    const Seg reversed{c.seg.b, c.seg.a, c.seg.half};
    EXPECT_EQ(placement::SegMeetsBox(reversed, kBox, c.tol), c.meets) << c.what << ", drawn the other way";
  }
}

// The distance is nought where the segment meets the box, and otherwise
// the least of a corner's from the segment and of an end's from a side,
// the same either way the segment is drawn.
TEST(PlacementGeometry, ABoxStandsFromASegmentByItsNearestCornerOrSide) {
  struct Case {
    std::string what;
    Seg seg;
    double distance;
  };
  const Case cases[] = {
      {"across the box", {At(-5, 3), At(15, 7)}, 0.0},
      {"touching the side", {At(-5, 5), At(0, 5)}, 0.0},
      {"level above the box", {At(-5, 13), At(15, 13)}, 3.0},
      {"upright beside the box, its end level with the middle", {At(14, 5), At(14, 30)}, 4.0},
      {"running off from beyond a corner", {At(13, 14), At(20, 20)}, 5.0},
      {"passing a corner on a slant", {At(11, 20), At(20, 11)}, 11.0 / std::sqrt(2.0)},
      {"ending below the box", {At(2, -40), At(2, -0.25)}, 0.25},
      {"a point beside the box", {At(-6, -8), At(-6, -8)}, 10.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(placement::SegBoxDistance(kBox, c.seg), c.distance, 1e-9) << c.what;
    const Seg reversed{c.seg.b, c.seg.a, 0.0};
    EXPECT_EQ(placement::SegBoxDistance(kBox, reversed), placement::SegBoxDistance(kBox, c.seg)) << c.what;
  }
}

// Of nearly equal candidates (a corner as far from the segment as the
// segment's end from the sides) the distance is the least one measured:
// no nearer candidate is passed over for one a rounding further.
TEST(PlacementGeometry, TheDistanceIsTheLeastOfItsCandidatesMeasured) {
  for (int k = 0; k < 200; ++k) {
    const double a = 0.01 + 0.0157 * k;
    const Seg seg{At(10.0 + 3.0 * std::cos(a), 10.0 + 3.0 * std::sin(a)),
                  At(10.0 + 9.0 * std::cos(a), 10.0 + 9.0 * std::sin(a))};
    double least = 1e300;
    const _2dPoint c[4] = {{kBox.x0, kBox.y0}, {kBox.x1, kBox.y0}, {kBox.x1, kBox.y1}, {kBox.x0, kBox.y1}};
    for (int j = 0; j < 4; ++j) {
      const _2dPoint& q = c[(j + 1) % 4];
      least = std::min({least, placement::PointSegDistance(c[j], seg.a, seg.b),
                        placement::PointSegDistance(seg.a, c[j], q), placement::PointSegDistance(seg.b, c[j], q)});
    }
    EXPECT_EQ(placement::SegBoxDistance(kBox, seg), least) << "at " << a;
  }
}

}  // namespace
