// The kernel's comparison and geometry object: the conventions the tank
// model, the rebar designer and the drawings rely on (angle ranges, sides,
// frames with axes of any length, unbounded versus bounded intersections,
// tolerance bands, polygon orientation).
#include "platform/Kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// G is bound to g_VekGeometryComm, so every test below calls the same object; the frame test
// further down relies on repeated calls on it giving identical bits whatever was asked before.
const VekGeometryComm& G = g_VekGeometryComm;
constexpr double kPi = std::numbers::pi;
// The cases below treat kTol as a band of 1e-4: a difference of 0.9e-4 must count as equal and
// 1.1e-4 must not, so changing kPointTolerance moves those boundary cases with it.
constexpr double kTol = kPointTolerance;

// Points and vectors compared coordinate by coordinate.
#define EXPECT_POINT2(actual, ex, ey)     \
  do {                                    \
    const auto& p_ = (actual);            \
    EXPECT_NEAR(p_.x, (ex), 1e-7) << "x"; \
    EXPECT_NEAR(p_.y, (ey), 1e-7) << "y"; \
  } while (0)

// The 1e-7 band is far tighter than kTol, so these macros check the computed coordinates
// themselves rather than tolerant equality; the do/while(0) wrapper makes each macro a single
// statement, which the unbraced if/else pairs in the intersection tests need in order to compile.
#define EXPECT_POINT3(actual, ex, ey, ez) \
  do {                                    \
    const auto& p_ = (actual);            \
    EXPECT_NEAR(p_.x, (ex), 1e-7) << "x"; \
    EXPECT_NEAR(p_.y, (ey), 1e-7) << "y"; \
    EXPECT_NEAR(p_.z, (ez), 1e-7) << "z"; \
  } while (0)

// A sentinel that an out parameter must keep when the member fails.
const _2dPoint kUntouched2(-777, -777);
// The -777 coordinates lie far from every expected result, so a member that writes into its out
// parameter on failure shows up as soon as the output is compared with these sentinels.
const _3dPoint kUntouched3(-777, -777, -777);

// Corners come in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1), which is counter-clockwise when x0
// < x1 and y0 < y1; for example Rect(0, 0, 1000, 600) has a signed area of +600000, and the area
// and relation tests depend on that orientation.
std::vector<_2dPoint> Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// ---------------------------------------------------------------------------
// Tolerant comparisons

TEST(CommCompare, ToleranceBandsAreInclusive) {
  // Each case gives two operands, a tolerance and the four expected answers; because the band is
  // inclusive, a difference inside tol counts as equal, which makes it not strictly less but both
  // less-or-equal and greater-or-equal.
  struct Case { double a, b, tol; bool eq, lt, le, ge; };
  // Worked: 1.0 - 1.1e-4 against 1.0 differs by 1.1e-4 > 1e-4, so it is strictly less and fails
  // >=; 1.0 + 1.1e-4 is strictly greater, so <= fails but >= holds; with tol 1.0, 0.5 against 0.0
  // is equal; with tol 0 even a 1e-12 gap is a strict difference.
  const Case cases[] = {
      // a, b, tol: Equal, Lessthan, Lessthan_Or_Equal, Greaterthan_Or_Equal
      {1.0, 1.0, kTol, true, false, true, true},
      {1.0 - 0.9e-4, 1.0, kTol, true, false, true, true},
      {1.0 - 1.1e-4, 1.0, kTol, false, true, true, false},
      {1.0 + 0.9e-4, 1.0, kTol, true, false, true, true},
      {1.0 + 1.1e-4, 1.0, kTol, false, false, false, true},
      {0.5, 0.0, 1.0, true, false, true, true},
      {1.0, 1.0 + 1e-12, 0.0, false, true, true, false},  // tolerance 0 is exact
  };
  for (const Case& c : cases) {
    // The trace attaches the operands and tolerance to any failing expectation in the loop, so one
    // failing row among several can be identified.
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b << " tol " << c.tol);
    EXPECT_EQ(G.Equal(c.a, c.b, c.tol), c.eq);
    EXPECT_EQ(G.Lessthan(c.a, c.b, c.tol), c.lt);
    EXPECT_EQ(G.Lessthan_Or_Equal(c.a, c.b, c.tol), c.le);
    EXPECT_EQ(G.Greaterthan_Or_Equal(c.a, c.b, c.tol), c.ge);
  }
  // Without a tolerance the kernel's 1e-4 applies.
  EXPECT_TRUE(G.Lessthan_Or_Equal(0.00009, 0.0));
  // With the default tolerance of 1e-4, 0.00009 <= 0.0 holds because the gap lies inside the band,
  // while the 0.00011 gap lies outside it.
  EXPECT_FALSE(G.Lessthan_Or_Equal(0.00011, 0.0));
}

// ---------------------------------------------------------------------------
// Angle conventions

TEST(CommAngles, GetAngleRunsCounterClockwiseFromPlusXInZeroToTwoPi) {
  // GetAngle measures the direction from p to q counter-clockwise from +x; each case gives q and
  // its expected angle in [0, 2π), and a q that equals p is expected to give 0.
  struct Case { _2dPoint q; double angle; };
  const Case cases[] = {
      {{10, 0}, 0.0},           {{10, 10}, kPi / 4},       {{0, 10}, kPi / 2},
      {{-10, 10}, 3 * kPi / 4}, {{-10, 0}, kPi},           {{-10, -10}, 5 * kPi / 4},
      {{0, -10}, 3 * kPi / 2},  {{10, -10}, 7 * kPi / 4},  {{0, 0}, 0.0},
  };
  const _2dPoint p(0, 0);
  // Moving both points by the same offset must not change the angle; the looser 1e-9 allows for
  // rounding once the shifted coordinates are subtracted again.
  const _2dPoint shift(1000, -2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "q = " << c.q.x << "," << c.q.y);
    EXPECT_NEAR(G.GetAngle(p, c.q), c.angle, 1e-12);
    // Only the difference of the points counts.
    EXPECT_NEAR(G.GetAngle(_2dPoint(p.x + shift.x, p.y + shift.y), _2dPoint(c.q.x + shift.x, c.q.y + shift.y)),
                c.angle, 1e-9);
  }
  // Just below +x is almost 2π, never negative and never 2π itself.
  double a = G.GetAngle(p, _2dPoint(1, -1e-13));
  // The point (1, -1e-13) lies 1e-13 rad clockwise of +x, so its counter-clockwise angle is 2π -
  // 1e-13, which must stay inside [0, 2π) rather than come out negative or wrap to 2π.
  EXPECT_GE(a, 0.0);
  EXPECT_LT(a, 2 * kPi);
  EXPECT_NEAR(a, 2 * kPi, 1e-12);
}

// GetSweepAngle turns counter-clockwise from a1 to a2 into [0, 2π), NormalizeAngle wraps any angle
// into [0, 2π), and GetIncludedAngle gives the smaller way round, in [0, π].
TEST(CommAngles, SweepNormalizeAndIncludedAngle) {
  struct Sweep { double a1, a2, sweep; };
  // Worked: from 7π/4 counter-clockwise to π/4 passes through 0, π/4 to reach 2π plus π/4 more,
  // giving π/2; the last row shows the inputs need not be normalised, since -π/2 to π/2 sweeps π.
  const Sweep sweeps[] = {
      {0.0, kPi / 2, kPi / 2},                  // a quarter turn left
      {kPi / 2, 0.0, 3 * kPi / 2},              // a quarter turn right
      {7 * kPi / 4, kPi / 4, kPi / 2},          // across 0/2π
      {kPi / 4, 7 * kPi / 4, 3 * kPi / 2},
      {1.0, 1.0, 0.0},
      {-kPi / 2, kPi / 2, kPi},                 // inputs outside [0, 2π)
  };
  for (const Sweep& s : sweeps) {
    EXPECT_NEAR(G.GetSweepAngle(s.a1, s.a2), s.sweep, 1e-12) << s.a1 << " -> " << s.a2;
  }

  struct Norm { double in, out; };
  // Worked: -7π + 8π = π and 13π/3 - 4π = π/3; exact multiples of 2π, positive or negative, map to
  // 0 and never to 2π.
  const Norm norms[] = {
      {0.0, 0.0},          {kPi, kPi},                {2 * kPi, 0.0},         {-kPi / 2, 3 * kPi / 2},
      {-2 * kPi, 0.0},     {5 * kPi / 2, kPi / 2},    {-7 * kPi, kPi},        {13 * kPi / 3, kPi / 3},
  };
  for (const Norm& n : norms) {
    double r = G.NormalizeAngle(n.in);
    EXPECT_NEAR(r, n.out, 1e-9) << n.in;
    // Each normalised result must lie in the half-open range, not merely near the expected value.
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 2 * kPi);
  }
  // Rounding must not leave 2π itself.
  double tiny = G.NormalizeAngle(-1e-17);
  // In double precision -1e-17 + 2π rounds to exactly 2π, so NormalizeAngle has to land below 2π
  // even when the plain wrap-around arithmetic would give 2π.
  EXPECT_GE(tiny, 0.0);
  EXPECT_LT(tiny, 2 * kPi);

  struct Incl { double a1, a2, angle; };
  // The included angle is the shorter way round: π/4 and 7π/4 are π/2 apart across 0, not 3π/2;
  // 0.1 and 0.1 + 2π are the same direction, giving 0; 0 and 3π/2 give π/2.
  const Incl incls[] = {
      {0.0, kPi / 2, kPi / 2},  {kPi / 2, 0.0, kPi / 2},     {0.0, kPi, kPi},
      {kPi / 4, 7 * kPi / 4, kPi / 2},  // across 0: a quarter, not three quarters
      {0.1, 0.1 + 2 * kPi, 0.0},        {0.0, 3 * kPi / 2, kPi / 2},
  };
  for (const Incl& i : incls) {
    double r = G.GetIncludedAngle(i.a1, i.a2);
    EXPECT_NEAR(r, i.angle, 1e-9) << i.a1 << ", " << i.a2;
    EXPECT_GE(r, 0.0);
    // The included angle never exceeds π, unlike the sweep angle above.
    EXPECT_LE(r, kPi);
  }
}

// ---------------------------------------------------------------------------
// Side tests

TEST(CommSides, ClockwiseIsStrictlyRightCounterClockwiseStrictlyLeft) {
  // cw means p lies strictly right of the unbounded line from a to b and ccw strictly left; a
  // point inside the tolerance band, or any point when a equals b, is neither.
  struct Case { _2dPoint a, b, p; bool cw, ccw; };
  // Worked for the long wall: the raw cross product of (6000, 0) with (3000, 0.5e-4) is 0.3, well
  // above 1e-4, yet the point must count as on the line, because its distance of 0.5e-4 is what is
  // compared with the tolerance.
  const Case cases[] = {
      {{0, 0}, {10, 0}, {5, 1}, false, true},
      {{0, 0}, {10, 0}, {5, -1}, true, false},
      {{0, 0}, {10, 0}, {5, 0}, false, false},           // on the line: neither
      {{0, 0}, {10, 0}, {5, 0.5e-4}, false, false},      // within the tolerance
      {{0, 0}, {10, 0}, {5, -0.5e-4}, false, false},
      {{0, 0}, {10, 0}, {5, 2e-4}, false, true},         // just beyond it
      {{0, 0}, {10, 0}, {50, -1}, true, false},          // the line is unbounded
      {{10, 0}, {0, 0}, {5, 1}, true, false},            // reversing the line swaps sides
      {{0, 0}, {0, 10}, {-1, 5}, false, true},           // left of an upward line is -x
      // A long wall: the band is a distance, not a raw cross product.
      {{0, 0}, {6000, 0}, {3000, 0.5e-4}, false, false},
      {{0, 0}, {0, 0}, {1, 1}, false, false},            // degenerate line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a.x << "," << c.a.y << " b=" << c.b.x << "," << c.b.y
                                    << " p=" << c.p.x << "," << c.p.y);
    EXPECT_EQ(G.IsClockwise(c.a, c.b, c.p), c.cw);
    // Both predicates are checked on every row so that a point inside the band is shown to be
    // neither clockwise nor counter-clockwise.
    EXPECT_EQ(G.IsCounterClockwise(c.a, c.b, c.p), c.ccw);
  }
}

// ---------------------------------------------------------------------------
// Frames with axes of any length

struct FrameCase {
  const char* name;
  _3dPoint origin;
  // The axes are passed at any length and need not be perpendicular; local coordinates still come
  // out in model units, not in multiples of the axis length.
  _3dVector x, y;
  _3dPoint world;
  // Local z runs along x × y, so which side of a wall counts as positive z follows from the order
  // of the two axes.
  _3dPoint local;  // expected (x, y, z along x × y)
};

// Worked: wallX = (3600, 4800) is 6000 long with unit (0.6, 0.8); the world offset (60, 80) gives
// 60·0.6 + 80·0.8 = 100 as local x, whatever the axis length.
TEST(CommFrames, NonUnitAxesGiveModelMillimetres) {
  const _3dPoint wallStart(1000, 2000, 0), wallEnd(1000 + 3600, 2000 + 4800, 0);  // 6000 long
  const _3dVector wallX(3600, 4800, 0);                                              // end - start
  // up is 2500 long, yet a world height of 500 must come out as local y = 500.
  const _3dVector up(0, 0, 2500);
  // Worked: for the wall, x × y = (0.6, 0.8, 0) × (0, 0, 1) points along (0.8, -0.6, 0), so 30 mm
  // that way is z = 30; for the slab, d = (-200, 100, 150) projects onto (0,1,0), (-1,0,0) and
  // (0,0,1) as (100, 200, 150); for the oblique y, (1,1,0) is straightened to (0,1,0) against x,
  // so (3,4,0) stays (3,4,0).
  const FrameCase cases[] = {
      // 100 mm along a 6000 mm wall axis is x = 100; 500 up is y = 500.
      {"wall 100 along", wallStart, wallX, up, {1000 + 60, 2000 + 80, 0}, {100, 0, 0}},
      {"wall end at height", wallStart, wallX, up, {wallEnd.x, wallEnd.y, 500}, {6000, 500, 0}},
      // 30 mm off the wall's face: local z along x × y (the wall's right side).
      {"wall off face", wallStart, wallX, up, {1000 + 60 + 0.8 * 30, 2000 + 80 - 0.6 * 30, 0}, {100, 0, 30}},
      // A slab frame: a side and its left-hand perpendicular, not normalised.
      {"slab", {500, 500, 300}, {0, 4000, 0}, {-4000, 0, 0}, {300, 600, 450}, {100, 200, 150}},
      // A y axis not perpendicular to x is orthonormalised against x.
      {"oblique y", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 4, 0}, {3, 4, 0}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_POINT3(G.WorldToLocal3d(c.origin, c.x, c.y, c.world), c.local.x, c.local.y, c.local.z);
    EXPECT_POINT2(G.WorldToLocal2d(c.origin, c.x, c.y, c.world), c.local.x, c.local.y);
    // The sentinel is overwritten only because the call succeeds; the failure test below checks
    // that it survives otherwise.
    _2dPoint local2 = kUntouched2;
    EXPECT_TRUE(G.WorldToLocal2d(c.origin, c.x, c.y, c.world, local2));
    EXPECT_POINT2(local2, c.local.x, c.local.y);
    // Round trips back to the world point.
    EXPECT_POINT3(G.LocalToWorld3d(c.origin, c.x, c.y, c.local), c.world.x, c.world.y, c.world.z);
    // LocalToWorld2d places a 2D local point in the frame's plane, so it must coincide with the
    // world point projected onto that plane and map back with local z = 0.
    _3dPoint inPlane = G.LocalToWorld2d(c.origin, c.x, c.y, _2dPoint(c.local.x, c.local.y));
    _3dPoint projected = kUntouched3;
    ASSERT_TRUE(G.ProjectToPlane(c.origin, c.x, c.y, c.world, projected));
    EXPECT_POINT3(inPlane, projected.x, projected.y, projected.z);
    EXPECT_POINT3(G.WorldToLocal3d(c.origin, c.x, c.y, inPlane), c.local.x, c.local.y, 0.0);
  }
}

// When an axis is zero or the two axes are parallel, the overloads that return bool must report
// false and leave their out parameters alone, while the overloads that return a value give zeros
// or the origin.
TEST(CommFrames, DegenerateAxesReportFailure) {
  struct Case { const char* name; _3dVector x, y; };
  const Case cases[] = {
      {"zero x", {0, 0, 0}, {0, 1, 0}},
      {"zero y", {1, 0, 0}, {0, 0, 0}},
      {"parallel", {6000, 0, 0}, {-2, 0, 0}},
  };
  const _3dPoint origin(10, 20, 30), world(15, 25, 35);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _2dPoint local2 = kUntouched2;
    EXPECT_FALSE(G.WorldToLocal2d(origin, c.x, c.y, world, local2));
    EXPECT_POINT2(local2, kUntouched2.x, kUntouched2.y);
    // The value-returning WorldToLocal2d gives (0, 0) for a degenerate frame, which cannot be told
    // apart from a real result at the origin, so callers that need to know use the bool overload.
    EXPECT_POINT2(G.WorldToLocal2d(origin, c.x, c.y, world), 0, 0);
    _3dPoint local3 = kUntouched3, projected = kUntouched3;
    EXPECT_FALSE(G.WorldToLocal3d(origin, c.x, c.y, world, local3));
    EXPECT_POINT3(local3, kUntouched3.x, kUntouched3.y, kUntouched3.z);
    EXPECT_FALSE(G.ProjectToPlane(origin, c.x, c.y, world, projected));
    // LocalToWorld2d with a degenerate frame returns the origin itself, not the offset point.
    EXPECT_POINT3(G.LocalToWorld2d(origin, c.x, c.y, _2dPoint(5, 5)), origin.x, origin.y, origin.z);
  }
}

// Many frames asked for in turn, more than any few are kept between calls,
// and again in another order: each point maps by its own frame's axes, to
// the same bits each time, and back to where it was.
TEST(CommFrames, ManyFramesInTurnEachMapsByItsOwnAxes) {
  struct Case {
    _3dPoint origin;
    _3dVector x, y;
    _3dPoint world;
  };
  std::vector<Case> cases;
  // There are 3000 frames, each with an x axis 1000 long turned 0.001 rad further than the last, a
  // vertical y axis 1 to 5 long, and origins and z offsets that vary, so no two frames in a row
  // share their axes.
  for (int i = 0; i < 3000; ++i) {
    const double a = 0.001 * i, s = std::sin(a), c = std::cos(a);
    cases.push_back({{100.0 * i, -50.0 * i, 3.0 * (i % 7)}, {1000 * c, 1000 * s, 0}, {0, 0, 1.0 + i % 5}, {7.0 * i, 11, 13}});
  }
  std::vector<_3dPoint> first;
  // The first pass records every result in forward order; the second pass repeats them in reverse.
  for (const Case& k : cases) first.push_back(G.WorldToLocal3d(k.origin, k.x, k.y, k.world));
  // Writing the test as n-- > 0 runs n from size - 1 down to 0 without the unsigned index
  // wrapping.
  for (std::size_t n = cases.size(); n-- > 0;) {
    const Case& k = cases[n];
    SCOPED_TRACE(n);
    const _3dPoint again = G.WorldToLocal3d(k.origin, k.x, k.y, k.world);
    // Exact equality is required: a result must not depend on which frames were computed before
    // it.
    EXPECT_EQ(again.x, first[n].x);
    EXPECT_EQ(again.y, first[n].y);
    EXPECT_EQ(again.z, first[n].z);
    // Because y is vertical, local x is the offset projected onto (cos a, sin a), and local y is
    // simply the offset's z, whatever the y axis length.
    const double a = 0.001 * static_cast<double>(n);
    const _3dVector d = k.world - k.origin;
    EXPECT_NEAR(again.x, d.x * std::cos(a) + d.y * std::sin(a), 1e-6);
    EXPECT_NEAR(again.y, d.z, 1e-6);
    EXPECT_POINT3(G.LocalToWorld3d(k.origin, k.x, k.y, again), k.world.x, k.world.y, k.world.z);
    // A degenerate frame between them still fails and leaves its output.
    _3dPoint untouched = kUntouched3;
    // Passing k.x as both axes makes a parallel, degenerate frame; interleaving it with the valid
    // frames checks that the failure neither writes the output nor disturbs the next result.
    EXPECT_FALSE(G.WorldToLocal3d(k.origin, k.x, k.x, k.world, untouched));
    EXPECT_POINT3(untouched, kUntouched3.x, kUntouched3.y, kUntouched3.z);
  }
}

// As the cases require, a vertical outline yields only its two plan ends, in outline order, even
// with an extra top point; a zero-length wall yields one point; a level outline yields every
// corner's x and y; an empty outline yields nothing.
TEST(CommFrames, PlanePointsOfWallsAndSlabs) {
  struct Case { const char* name; std::vector<_3dPoint> outline; std::vector<_2dPoint> plan; };
  const Case cases[] = {
      {"vertical wall", {{0, 0, 0}, {6000, 0, 0}, {6000, 0, 3000}, {0, 0, 3000}}, {{0, 0}, {6000, 0}}},
      {"wall running the other way", {{6000, 0, 0}, {0, 0, 0}, {0, 0, 3000}, {6000, 0, 3000}},
       {{6000, 0}, {0, 0}}},
      // A reshaped wall with a point inserted on its top side keeps its ends.
      {"wall with inserted point", {{0, 0, 0}, {6000, 0, 0}, {6000, 0, 3000}, {2500, 0, 3500}, {0, 0, 3000}},
       {{0, 0}, {6000, 0}}},
      {"oblique wall", {{100, 100, 0}, {3100, 4100, 0}, {3100, 4100, 2000}, {100, 100, 2000}},
       {{100, 100}, {3100, 4100}}},
      {"zero-length wall", {{500, 700, 0}, {500, 700, 0}, {500, 700, 3000}, {500, 700, 3000}}, {{500, 700}}},
      {"slab", {{0, 0, 300}, {1000, 0, 300}, {1000, 600, 300}, {0, 600, 300}},
       {{0, 0}, {1000, 0}, {1000, 600}, {0, 600}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<_2dPoint> plan = G.GetPlanPoints(c.outline);
    // ASSERT_EQ stops the case before the loop could index past the end of a shorter result.
    ASSERT_EQ(plan.size(), c.plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) EXPECT_POINT2(plan[i], c.plan[i].x, c.plan[i].y);
  }
}

// Normalize3d of a zero vector must return zero rather than dividing by its length.
TEST(CommFrames, VectorsAndPlaneNormals) {
  EXPECT_POINT3(G.Normalize3d(_3dVector(0, 3, 4)), 0, 0.6, 0.8);
  EXPECT_POINT3(G.Normalize3d(_3dVector(0, 0, 0)), 0, 0, 0);
  EXPECT_POINT3(G.CrossProduct(_3dVector(2, 0, 0), _3dVector(0, 3, 0)), 0, 0, 6);
  // Newell's normal: a concave outline counter-clockwise seen from +z.
  std::vector<_3dPoint> l{{0, 0, 5}, {2000, 0, 5}, {2000, 1000, 5}, {1000, 1000, 5}, {1000, 2000, 5}, {0, 2000, 5}};
  // The normal follows the winding: the L-shaped outline, counter-clockwise seen from +z, gives
  // +z, and its reverse gives -z; collinear points or two points give the zero vector.
  EXPECT_POINT3(G.GetPlaneNormal(l), 0, 0, 1);
  std::vector<_3dPoint> reversed(l.rbegin(), l.rend());
  EXPECT_POINT3(G.GetPlaneNormal(reversed), 0, 0, -1);
  EXPECT_POINT3(G.GetPlaneNormal({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), 0, 0, 0);  // collinear
  EXPECT_POINT3(G.GetPlaneNormal({{0, 0, 0}, {1, 1, 1}}), 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Distances, feet, points along lines, overlaps

TEST(CommDistances, FeetAndDistancesUseTheUnboundedLine) {
  // Distances and feet use the unbounded line: (50, 3) lies beyond the end at x = 10 yet is 3
  // away, with its foot at (50, 0).
  const _2dLine line({0, 0}, {10, 0});
  EXPECT_DOUBLE_EQ(G.DistancePointToLine(_2dPoint(50, 3), line), 3.0);  // beyond the end
  EXPECT_POINT2(G.GetPerpendicularFoot(_2dPoint(50, 3), line), 50, 0);
  // Worked: the offset (2, 6) from (1, 1) projected onto (1,1)/√2 is 8/√2, which is (4, 4) along
  // the direction, giving the foot (5, 5); a zero direction returns the line's point (1, 1).
  EXPECT_POINT2(G.GetPerpendicularFootByDirection(_2dPoint(3, 7), _2dPoint(1, 1), _2dVector(20, 20)), 5, 5);
  EXPECT_POINT2(G.GetPerpendicularFootByDirection(_2dPoint(3, 7), _2dPoint(1, 1), _2dVector(0, 0)), 1, 1);
  // The point at z = 9 lies past the segment's end at z = 2, yet its foot is still (0, 0, 9) on
  // the extended line.
  EXPECT_POINT3(G.GetPerpendicularFoot3d(_3dPoint(5, 5, 9), _3dLine({0, 0, 0}, {0, 0, 2})), 0, 0, 9);
  EXPECT_DOUBLE_EQ(G.Distance(_2dPoint(0, 0), _2dPoint(3, 4)), 5.0);
  // The offset (2, 3, 6) has length √49 = 7.
  EXPECT_DOUBLE_EQ(G.Distance3d(_3dPoint(1, 1, 1), _3dPoint(3, 4, 7)), 7.0);
  // DistanceWithTolerance reports 0 for points closer than the tolerance and the true distance
  // otherwise.
  EXPECT_DOUBLE_EQ(G.DistanceWithTolerance(_2dPoint(0, 0), _2dPoint(0.5e-4, 0)), 0.0);
  EXPECT_DOUBLE_EQ(G.DistanceWithTolerance(_2dPoint(0, 0), _2dPoint(3, 4)), 5.0);
  EXPECT_POINT2(G.GetMidPoint(_2dPoint(0, 0), _2dPoint(10, -4)), 5, -2);
  EXPECT_POINT3(G.GetMidPoint3d(_3dPoint(0, 0, 0), _3dPoint(10, -4, 6)), 5, -2, 3);
}

// PointAlongLine3d moves the given distance from the reference point, parallel to the line, away
// from whichever end is nearer; off-line references keep their offset.
TEST(CommDistances, PointAlongLineMovesAwayFromTheNearerEnd) {
  const _3dLine line({0, 0, 0}, {1000, 0, 0});
  struct Case { _3dPoint reference; double distance; double x; };
  // Worked: the reference at 800 is nearer the end at 1000, so it moves back to 750; the one at
  // (200, 30) is nearer the start, so it moves to 250 and keeps y = 30; a negative distance from
  // the start goes to -100.
  const Case cases[] = {
      {{0, 0, 0}, 100, 100},       // from the start towards the end
      {{1000, 0, 0}, 100, 900},    // from the end back towards the start
      {{800, 0, 0}, 50, 750},      // nearer the end: away from it
      {{200, 30, 0}, 50, 250},     // off the line: moves parallel to it
      {{0, 0, 0}, -100, -100},
  };
  for (const Case& c : cases) {
    _3dPoint out = kUntouched3;
    ASSERT_TRUE(G.PointAlongLine3d(line, c.distance, c.reference, out));
    EXPECT_POINT3(out, c.x, c.reference.y, c.reference.z);
    _2dPoint plan = kUntouched2;
    // The 2D overload applies the same rule to a plan line and a plan reference point.
    ASSERT_TRUE(G.PointAlongLine3d(_2dLine({0, 0}, {1000, 0}), c.distance, _2dPoint(c.reference.x, c.reference.y),
                                   plan));
    EXPECT_POINT2(plan, c.x, c.reference.y);
  }
  _3dPoint out = kUntouched3;
  // A zero-length line has no direction, so the call fails and leaves out untouched.
  EXPECT_FALSE(G.PointAlongLine3d(_3dLine({5, 5, 5}, {5, 5, 5}), 10, _3dPoint(5, 5, 5), out));
  EXPECT_POINT3(out, kUntouched3.x, kUntouched3.y, kUntouched3.z);
}

// An overlap needs a shared length on one line: the result runs in a's direction whichever way b
// runs, and touching at one point, lying apart, being parallel but offset, or crossing all count
// as no overlap.
TEST(CommDistances, OverlapOfCollinearSegments) {
  const _3dLine a({0, 0, 0}, {1000, 0, 0});
  struct Case { const char* name; _3dLine b; bool overlaps; double x0, x1; };
  const Case cases[] = {
      {"partial", {{600, 0, 0}, {1500, 0, 0}}, true, 600, 1000},
      {"reversed b runs along a", {{1500, 0, 0}, {600, 0, 0}}, true, 600, 1000},
      {"b inside a", {{200, 0, 0}, {300, 0, 0}}, true, 200, 300},
      {"a inside b", {{-50, 0, 0}, {2000, 0, 0}}, true, 0, 1000},
      {"b off the line within tol", {{600, 0.5e-4, 0}, {1500, 0.5e-4, 0}}, true, 600, 1000},
      {"touching at an end only", {{1000, 0, 0}, {1500, 0, 0}}, false, 0, 0},
      {"apart on the line", {{1200, 0, 0}, {1500, 0, 0}}, false, 0, 0},
      {"parallel, not collinear", {{0, 10, 0}, {1000, 10, 0}}, false, 0, 0},
      {"crossing", {{500, -10, 0}, {500, 10, 0}}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sentinel line shows whether a failing call writes to out; only the start point is
    // checked in that case.
    _3dLine out(kUntouched3, kUntouched3);
    EXPECT_EQ(G.GetOverlap3d(a, c.b, out), c.overlaps);
    // The by-points variant returns only the bool and must agree with GetOverlap3d on every case.
    EXPECT_EQ(G.GetOverlapByPoints3d(a.GetStartPoint(), a.GetEndPoint(), c.b.GetStartPoint(), c.b.GetEndPoint()),
              c.overlaps);
    if (c.overlaps) {
      EXPECT_POINT3(out.GetStartPoint(), c.x0, 0, 0);
      EXPECT_POINT3(out.GetEndPoint(), c.x1, 0, 0);
    } else {
      EXPECT_POINT3(out.GetStartPoint(), kUntouched3.x, kUntouched3.y, kUntouched3.z);
    }
  }
}

// ---------------------------------------------------------------------------
// Parallel and same-line tests

TEST(CommLines, ParallelPerpendicularCollinearSameLine) {
  // Parallel ignores direction; a 0.01 rise over 10 is not parallel; a zero-length line is
  // parallel to nothing.
  EXPECT_TRUE(G.IsParallel(_2dLine({0, 0}, {10, 0}), _2dLine({5, 5}, {-20, 5})));  // either orientation
  EXPECT_FALSE(G.IsParallel(_2dLine({0, 0}, {10, 0}), _2dLine({0, 0}, {10, 0.01})));
  EXPECT_FALSE(G.IsParallel(_2dLine({0, 0}, {10, 0}), _2dLine({3, 3}, {3, 3})));     // degenerate
  EXPECT_TRUE(G.IsParallel3d(_3dVector(0, 0, 5), _3dVector(0, 0, -1)));
  EXPECT_TRUE(G.IsParallel3d(_3dLine({1, 1, 0}, {1, 1, 9}), _3dVector(0, 0, 1)));
  EXPECT_FALSE(G.IsParallel3d(_3dVector(0, 1, 5), _3dVector(0, 0, 1)));
  EXPECT_TRUE(G.IsPerpendicular(_3dVector(3, 0, 0), _3dVector(0, 0, 7)));
  // A 0.01 z component on x is enough to break perpendicularity here, and a zero vector is never
  // perpendicular.
  EXPECT_FALSE(G.IsPerpendicular(_3dVector(3, 0, 0.01), _3dVector(0, 0, 7)));
  EXPECT_FALSE(G.IsPerpendicular(_3dVector(0, 0, 0), _3dVector(0, 0, 7)));

  // The line through the points is unbounded; the tolerance is a distance.
  EXPECT_TRUE(G.IsCollinear(_2dPoint(0, 0), _2dPoint(10, 0), _2dPoint(500, 0.5e-4)));
  // A point 0.5 off the line fails under the default tolerance; under g_ZeroTolerance even 2e-6
  // fails; a tolerance of 1.0 accepts 0.5.
  EXPECT_FALSE(G.IsCollinear(_2dPoint(0, 0), _2dPoint(10, 0), _2dPoint(500, 0.5)));
  EXPECT_FALSE(G.IsCollinear(_2dPoint(0, 0), _2dPoint(10, 0), _2dPoint(500, 2e-6), g_ZeroTolerance));
  EXPECT_TRUE(G.IsCollinear(_2dPoint(0, 0), _2dPoint(10, 0), _2dPoint(500, 0.5), 1.0));

  // As the cases require, two segments count as the same line when they lie on one line and share
  // an end, in either direction, or when one is a parallel copy of the other with the same length
  // and direction; a corner, a shorter copy or a reversed copy does not.
  struct Case { const char* name; _3dLine a, b; bool same; };
  const Case cases[] = {
      {"neighbours on one line", {{0, 0, 0}, {100, 0, 0}}, {{100, 0, 0}, {300, 0, 0}}, true},
      {"folding back on the line", {{0, 0, 0}, {100, 0, 0}}, {{100, 0, 0}, {50, 0, 0}}, true},
      {"neighbours turning a corner", {{0, 0, 0}, {100, 0, 0}}, {{100, 0, 0}, {100, 100, 0}}, false},
      {"upper bar and lower bar of a detail", {{0, 0, 100}, {800, 0, 100}}, {{0, 150, -100}, {800, 150, -100}}, true},
      {"copy of another length", {{0, 0, 0}, {800, 0, 0}}, {{0, 150, 0}, {700, 150, 0}}, false},
      {"copy the other way", {{0, 0, 0}, {800, 0, 0}}, {{800, 150, 0}, {0, 150, 0}}, false},
      {"equal", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G.IsSameLine(c.a, c.b), c.same);
    // Each case is checked both ways round, so the result must not depend on argument order.
    EXPECT_EQ(G.IsSameLine(c.b, c.a), c.same);
  }
}

// ---------------------------------------------------------------------------
// Line intersections: unbounded (IntersectLines) and bounded (LinesIntersect)

TEST(CommIntersect, UnboundedIntersectionAndSegmentCrossing) {
  struct Case {
    const char* name;
    _2dLine a, b;
    double tol;
    // unbounded is what IntersectLines expects on the carrier lines; segments is what the bounded
    // tests expect on the closed segments.
    bool unbounded;  // IntersectLines
    double x, y;     // its point
    bool segments;   // LinesIntersect / IsLinesIntersect
  };
  // Worked: b rises from y = 1 by 0.5 over 6000 and reaches y = 0 at x = -12000, so with tol 0.1
  // the lines meet there, far outside both segments; with tol 1.0 the 0.5 spread counts as
  // parallel, and collinear or degenerate lines have no single unbounded point, even when their
  // segments overlap.
  const Case cases[] = {
      {"crossing", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, kTol, true, 5, 5, true},
      {"parallel", {{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}, kTol, false, 0, 0, false},
      {"collinear overlapping", {{0, 0}, {10, 0}}, {{5, 0}, {20, 0}}, kTol, false, 0, 0, true},
      {"collinear apart", {{0, 0}, {10, 0}}, {{15, 0}, {20, 0}}, kTol, false, 0, 0, false},
      {"touching at an end", {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, kTol, true, 10, 0, true},
      {"T touch within tol", {{0, 0}, {10, 0}}, {{5, 0.5e-4}, {5, 10}}, kTol, true, 5, 0, true},
      {"T gap beyond tol", {{0, 0}, {10, 0}}, {{5, 2e-4}, {5, 10}}, kTol, true, 5, 0, false},
      {"beyond the segments", {{0, 0}, {10, 0}}, {{20, 5}, {20, 10}}, kTol, true, 20, 0, false},
      // 6000 long, 0.5 mm apart at the far end: meets with a 0.1 tolerance,
      // parallel with a 1.0 tolerance.
      {"nearly parallel, tol 0.1", {{0, 0}, {6000, 0}}, {{0, 1}, {6000, 1.5}}, 0.1, true, -12000, 0, false},
      {"nearly parallel, tol 1.0", {{0, 0}, {6000, 0}}, {{0, 1}, {6000, 1.5}}, 1.0, false, 0, 0, false},
      {"degenerate", {{0, 0}, {0, 0}}, {{0, 10}, {10, 0}}, kTol, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _2dPoint out = kUntouched2;
    // A failed unbounded intersection must leave out at the sentinel.
    EXPECT_EQ(G.IntersectLines(c.a, c.b, out, c.tol), c.unbounded);
    if (c.unbounded) {
      EXPECT_POINT2(out, c.x, c.y);
    } else {
      EXPECT_POINT2(out, kUntouched2.x, kUntouched2.y);  // a failed intersection leaves the point
    }
    _2dPoint byPoints = kUntouched2;
    EXPECT_EQ(G.IntersectLinesByPoints(c.a.GetStartPoint(), c.a.GetEndPoint(), c.b.GetStartPoint(),
                                       c.b.GetEndPoint(), byPoints, c.tol),
              c.unbounded);
    // The by-points result must match out, including both keeping the sentinel when they fail.
    EXPECT_POINT2(byPoints, out.x, out.y);
    EXPECT_EQ(G.LinesIntersect(c.a, c.b), c.segments);
    // The bounded test is checked in both orders, and IsLinesIntersect must agree with it.
    EXPECT_EQ(G.LinesIntersect(c.b, c.a), c.segments);
    EXPECT_EQ(G.IsLinesIntersect(c.a, c.b), c.segments);
  }
}

TEST(CommIntersect, LinesInSpace) {
  struct Case {
    const char* name;
    _3dPoint a1, a2, b1, b2;
    double tol;
    bool unbounded;  // IntersectLinesByPoints3d
    bool bounded;    // IntersectLines3d
    _3dPoint at;
  };
  // Worked: with the second pair lifted 0.05, the closest points are (5,0,0) and (5,0,0.05) and
  // their midpoint (5, 0, 0.025) is reported; the 0.05 gap passes tol 0.1 but not 0.01, and the
  // bounded form also needs the point inside both segments.
  const Case cases[] = {
      {"crossing", {0, 0, 5}, {10, 10, 5}, {0, 10, 5}, {10, 0, 5}, kTol, true, true, {5, 5, 5}},
      {"skew by 0.05, tol 0.1", {0, 0, 0}, {10, 0, 0}, {5, -5, 0.05}, {5, 5, 0.05}, 0.1, true, true, {5, 0, 0.025}},
      {"skew by 0.05, tol 0.01", {0, 0, 0}, {10, 0, 0}, {5, -5, 0.05}, {5, 5, 0.05}, 0.01, false, false, {}},
      {"meeting beyond the segments", {0, 0, 0}, {10, 0, 0}, {20, 5, 0}, {20, 10, 0}, kTol, true, false, {20, 0, 0}},
      {"touching at ends", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 10}, kTol, true, true, {10, 0, 0}},
      {"parallel", {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, {10, 0, 1}, kTol, false, false, {}},
      {"collinear", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0}, kTol, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _3dPoint out = kUntouched3;
    EXPECT_EQ(G.IntersectLinesByPoints3d(c.a1, c.a2, c.b1, c.b2, out, c.tol), c.unbounded);
    // This unbraced if/else compiles only because each macro expands to a single do/while
    // statement.
    if (c.unbounded) EXPECT_POINT3(out, c.at.x, c.at.y, c.at.z);
    else EXPECT_POINT3(out, kUntouched3.x, kUntouched3.y, kUntouched3.z);
    _3dPoint seg = kUntouched3;
    EXPECT_EQ(G.IntersectLines3d(_3dLine(c.a1, c.a2), _3dLine(c.b1, c.b2), seg, c.tol), c.bounded);
    if (c.bounded) EXPECT_POINT3(seg, c.at.x, c.at.y, c.at.z);
    else EXPECT_POINT3(seg, kUntouched3.x, kUntouched3.y, kUntouched3.z);
  }
}

TEST(CommIntersect, LineAndPlane) {
  const _3dPoint planePoint(0, 0, 100);
  // A normal 7 long checks that the plane results do not assume a unit normal.
  const _3dVector normal(0, 0, 7);  // not a unit vector
  struct Case {
    const char* name;
    _3dLine line;
    bool meets;      // IntersectLinePlane (unbounded line)
    _3dPoint at;
    bool touches;    // IsLineOnPlane (closed segment)
  };
  // Worked: the line from (0,0,0) towards (0,10,10) rises 1 per unit of y, so it reaches z = 100
  // at (0,100,100); a line lying in the plane reports its start point; IsLineOnPlane asks whether
  // the closed segment reaches the plane within tolerance, so ending 2e-4 short is false.
  const Case cases[] = {
      {"crossing", {{10, 20, 0}, {10, 20, 200}}, true, {10, 20, 100}, true},
      {"oblique crossing", {{0, 0, 0}, {200, 0, 200}}, true, {100, 0, 100}, true},
      {"ending on the plane", {{5, 5, 0}, {5, 5, 100}}, true, {5, 5, 100}, true},
      {"ending within tol", {{5, 5, 0}, {5, 5, 100 - 0.5e-4}}, true, {5, 5, 100}, true},
      {"ending short of it", {{5, 5, 0}, {5, 5, 100 - 2e-4}}, true, {5, 5, 100}, false},
      {"below, extended to it", {{0, 0, 0}, {0, 10, 10}}, true, {0, 100, 100}, false},
      {"lying in it", {{1, 2, 100}, {50, 60, 100}}, true, {1, 2, 100}, true},
      {"parallel off it", {{1, 2, 50}, {50, 60, 50}}, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _3dPoint out = kUntouched3;
    EXPECT_EQ(G.IntersectLinePlane(c.line, planePoint, normal, out), c.meets);
    if (c.meets) EXPECT_POINT3(out, c.at.x, c.at.y, c.at.z);
    else EXPECT_POINT3(out, kUntouched3.x, kUntouched3.y, kUntouched3.z);
    _3dPoint byPoints = kUntouched3;
    EXPECT_EQ(G.IntersectLinePlane(c.line.GetStartPoint(), c.line.GetEndPoint(), planePoint, normal, byPoints),
              c.meets);
    EXPECT_EQ(G.IsLineOnPlane(c.line, planePoint, normal), c.touches);
  }
  // The point 0.5e-4 above the plane is within tolerance and 2e-4 above is not; a zero normal
  // defines no plane, so even the plane point fails.
  EXPECT_TRUE(G.IsPointOnPlane(planePoint, normal, _3dPoint(900, -900, 100.00005)));
  EXPECT_FALSE(G.IsPointOnPlane(planePoint, normal, _3dPoint(900, -900, 100.0002)));
  EXPECT_FALSE(G.IsPointOnPlane(planePoint, _3dVector(0, 0, 0), planePoint));
}

// ---------------------------------------------------------------------------
// Membership tests at the tolerance edges

TEST(CommMembership, PointOnSegmentIsBoundedWithinTolerance) {
  const _2dLine seg({0, 0}, {1000, 0});
  struct Case { const char* name; _2dPoint p; double tol; bool on; };
  // Worked: (1003, 4) is 3-4-5 from the end (1000, 0), exactly 5 away, and counts as on with tol
  // 5; std::nextafter(0.5, 1.0) is the next double above 0.5, so the comparison is distance <=
  // tol; (5000, 0) lies on the carrier line but past the end, so the test is bounded.
  const Case cases[] = {
      {"middle", {500, 0}, kTol, true},
      {"just inside the band", {500, 0.9e-4}, kTol, true},
      {"just outside the band", {500, 1.1e-4}, kTol, false},
      {"past the end within tol", {1000 + 0.9e-4, 0}, kTol, true},
      {"past the end beyond tol", {1000 + 1.1e-4, 0}, kTol, false},
      {"on the carrier far beyond", {5000, 0}, kTol, false},
      {"start", {0, 0}, kTol, true},
      {"wide tolerance", {1000.8, 0.5}, 1.0, true},
      {"zero tolerance", {500, 1e-9}, g_ZeroTolerance, true},
      // At the border the distance itself decides: 3-4-5 off the end.
      {"exactly the tolerance off the end", {1003, 4}, 5.0, true},
      {"exactly the tolerance off the middle", {500, 0.5}, 0.5, true},
      {"a hair beyond the tolerance", {500, std::nextafter(0.5, 1.0)}, 0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G.IsPointOnLine(seg, c.p, c.tol), c.on);
    EXPECT_EQ(G.IsPointOnSegment(seg, c.p, c.tol), c.on);
    EXPECT_EQ(G.IsPointOnLine(seg.GetStartPoint(), seg.GetEndPoint(), c.p, c.tol), c.on);
    // Lifting the same case to the plane z = 7 must give the same answer from the 3D segment test.
    EXPECT_EQ(G.IsPointOnSegment3d(_3dPoint(0, 0, 7), _3dPoint(1000, 0, 7), _3dPoint(c.p, 7), c.tol), c.on);
  }
  // The 3D line test is unbounded.
  EXPECT_TRUE(G.IsPointOnLine3d(_3dPoint(0, 0, 0), _3dPoint(0, 0, 10), _3dPoint(0, 0.5e-4, 5000)));
  // Unlike the 3D segment test, the 3D line test is unbounded: z = 5000 lies far past the end at z
  // = 10 and is still on the line when 0.5e-4 away.
  EXPECT_FALSE(G.IsPointOnLine3d(_3dPoint(0, 0, 0), _3dPoint(0, 0, 10), _3dPoint(0, 2e-4, 5000)));
}

// Extents need entities.cpp (the box constructor), like every drawing does.
TEST(CommMembership, PointInExtentsIsAPlanTest) {
  // The box spans x 0 to 100 and y 0 to 50; as the cases show, z is ignored, the border is
  // inclusive, and a default-constructed Extents contains no point.
  Extents box(0, 0, 0, 100, 50, 0);
  EXPECT_TRUE(G.IsPointInExtents(box, _3dPoint(50, 25, 999)));
  EXPECT_TRUE(G.IsPointInExtents(box, _2dPoint(100, 50)));
  EXPECT_FALSE(G.IsPointInExtents(box, _2dPoint(100.001, 25)));
  EXPECT_FALSE(G.IsPointInExtents(Extents(), _2dPoint(0, 0)));  // an empty box holds nothing
}

// ---------------------------------------------------------------------------
// Polygons

TEST(CommPolygons, SignedAreaCentreAndCentroid) {
  // GetArea is signed: counter-clockwise outlines are positive and clockwise ones negative, a
  // repeated closing point adds nothing, and fewer than three points give 0.
  struct Case { const char* name; std::vector<_2dPoint> pts; double area; };
  const std::vector<_2dPoint> ccw = Rect(0, 0, 1000, 600);
  const Case cases[] = {
      {"counter-clockwise", ccw, 600000},
      {"clockwise", {ccw.rbegin(), ccw.rend()}, -600000},
      {"closed by repeating the first point", {{0, 0}, {1000, 0}, {1000, 600}, {0, 600}, {0, 0}}, 600000},
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6},
      {"two points", {{0, 0}, {4, 0}}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(G.GetArea(c.pts), c.area, 1e-6) << c.name;
  }

  // GetCenter is the mean of the given points: x = (0+10+10+0+30)/5 = 10 and y = (0+0+10+10+0)/5 =
  // 4; an empty list gives (0, 0).
  EXPECT_POINT2(G.GetCenter({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {30, 0}}), 10, 4);
  EXPECT_POINT2(G.GetCenter({}), 0, 0);

  // An L far from the origin: the area centroid, not the mean of the corners.
  std::vector<_2dPoint> l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // Worked: the L is made of three unit squares centred at (0.5,0.5), (1.5,0.5) and (0.5,1.5), so
  // its centroid is (5/6, 5/6), which becomes 5000/6 after the scale by 1000; the offsets of 1e6
  // and 2e6 check that precision holds far from the origin.
  for (_2dPoint& p : l) p = _2dPoint(p.x * 1000 + 1e6, p.y * 1000 + 2e6);
  _2dPoint c = kUntouched2;
  ASSERT_TRUE(G.GetCentroid(l, c));
  EXPECT_NEAR(c.x, 1e6 + 5000.0 / 6, 1e-6);
  EXPECT_NEAR(c.y, 2e6 + 5000.0 / 6, 1e-6);
  std::vector<_2dPoint> lReversed(l.rbegin(), l.rend());
  // Reversing the winding flips the signed area, but the centroid must stay where it was.
  ASSERT_TRUE(G.GetCentroid(lReversed, c));
  EXPECT_NEAR(c.x, 1e6 + 5000.0 / 6, 1e-6);
  _3dPoint c3 = kUntouched3;
  ASSERT_TRUE(G.GetCentroid(std::vector<_3dPoint>{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}, c3));
  EXPECT_POINT3(c3, 2, 1, 0);

  c = kUntouched2;
  // Collinear points, two points or none have no area, so GetCentroid fails and c keeps the
  // sentinel through all three calls.
  EXPECT_FALSE(G.GetCentroid({{0, 0}, {5, 5}, {10, 10}}, c));  // no area
  EXPECT_FALSE(G.GetCentroid({{0, 0}, {5, 5}}, c));
  EXPECT_FALSE(G.GetCentroid(std::vector<_2dPoint>{}, c));
  EXPECT_POINT2(c, kUntouched2.x, kUntouched2.y);
}

// PointInPolygon2d returns 1 inside, -1 outside and 0 on the boundary within tol; the answer must
// not change with winding, with a repeated closing point, or when the outline stands upright in
// 3D.
TEST(CommPolygons, PointInPolygonInsideOutsideBoundary) {
  // An L-shaped outline (the notch at the upper right is outside).
  const std::vector<_2dPoint> l{{0, 0}, {2000, 0}, {2000, 1000}, {1000, 1000}, {1000, 2000}, {0, 2000}};
  struct Case { const char* name; _2dPoint p; double tol; int expected; };
  // Worked: x = 2000 + 0.5e-4 is within 1e-4 of the right side, so 0; 2e-4 outside is -1 and 2e-4
  // inside is 1; with tol 1.0, 2000.9 is still on the boundary.
  const Case cases[] = {
      {"inside", {500, 500}, kTol, 1},
      {"inside the arm", {500, 1500}, kTol, 1},
      {"in the notch", {1500, 1500}, kTol, -1},
      {"far outside", {-500, 500}, kTol, -1},
      {"on a side", {2000, 500}, kTol, 0},
      {"on the inner corner", {1000, 1000}, kTol, 0},
      {"on a vertex", {0, 0}, kTol, 0},
      {"just outside within tol", {2000 + 0.5e-4, 500}, kTol, 0},
      {"just outside beyond tol", {2000 + 2e-4, 500}, kTol, -1},
      {"just inside beyond tol", {2000 - 2e-4, 500}, kTol, 1},
      {"near a side with tol 1.0", {2000.9, 500}, 1.0, 0},
  };
  // clockwise is the reverse outline and closed repeats the first point at the end; every case
  // must give the same answer for all three.
  std::vector<_2dPoint> clockwise(l.rbegin(), l.rend());
  std::vector<_2dPoint> closed = l;
  closed.push_back(l.front());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G.PointInPolygon2d(l, c.p, c.tol), c.expected);
    EXPECT_EQ(G.PointInPolygon2d(clockwise, c.p, c.tol), c.expected);
    EXPECT_EQ(G.PointInPolygon2d(closed, c.p, c.tol), c.expected);
    // The same outline standing upright in the plane y = 300 (x, z).
    std::vector<_3dPoint> wall;
    // Plan (x, y) maps to (x, 300, y), which stands the outline in the plane y = 300.
    for (const _2dPoint& q : l) wall.emplace_back(q.x, 300, q.y);
    EXPECT_EQ(G.PointInPolygon(wall, _3dPoint(c.p.x, 300, c.p.y), c.tol), c.expected);
  }
  std::vector<_3dPoint> wall;
  for (const _2dPoint& q : l) wall.emplace_back(q.x, 300, q.y);
  // For the 3D overload, the distance from the outline's plane also counts: 0.05 off with tol 0.1
  // still counts as inside, while 0.5 off is outside.
  EXPECT_EQ(G.PointInPolygon(wall, _3dPoint(500, 300.05, 500), 0.1), 1);   // off the plane within tol
  EXPECT_EQ(G.PointInPolygon(wall, _3dPoint(500, 300.5, 500), 0.1), -1);   // off the plane beyond it
  EXPECT_EQ(G.PointInPolygon2d({}, _2dPoint(0, 0)), -1);
  // An empty outline contains nothing, and a two-point outline is just a segment, so a point on it
  // is on the boundary.
  EXPECT_EQ(G.PointInPolygon2d({{0, 0}, {10, 0}}, _2dPoint(5, 0)), 0);
}

// As the cases show, GetPolygonRelation returns -1 for apart, 0 for touching or overlapping within
// tolerance, 1 for a partial overlap, 2 when b contains a (equal outlines included) and 3 when b
// lies inside a, whatever b's winding.
TEST(CommPolygons, PolygonRelations) {
  const std::vector<_2dPoint> a = Rect(0, 0, 1000, 1000);
  struct Case { const char* name; std::vector<_2dPoint> b; int relation; };
  const Case cases[] = {
      {"apart", Rect(2000, 0, 3000, 1000), -1},
      {"sharing a side", Rect(1000, 0, 2000, 1000), 0},
      {"touching at a corner", Rect(1000, 1000, 2000, 2000), 0},
      {"overlapping by a hair", Rect(1000 - 0.5e-4, 0, 2000, 1000), 0},
      {"overlapping", Rect(500, 500, 1500, 1500), 1},
      {"around a", Rect(-100, -100, 1100, 1100), 2},
      {"inside a", Rect(100, 100, 900, 900), 3},
      {"inside a, clockwise", {{100, 100}, {100, 900}, {900, 900}, {900, 100}}, 3},
      {"equal", Rect(0, 0, 1000, 1000), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G.GetPolygonRelation(a, c.b), c.relation);
  }
  // Swapping the arguments of the inside case turns 3 into 2.
  EXPECT_EQ(G.GetPolygonRelation(Rect(100, 100, 900, 900), a), 2);
}

// A segment meets the polygon when it crosses a side, lies wholly inside, or touches a corner.
TEST(CommPolygons, LineMeetsPolygonAndPolyline) {
  const std::vector<_2dPoint> square = Rect(0, 0, 1000, 1000);
  struct Case { const char* name; _2dLine line; bool meets; };
  const Case cases[] = {
      {"crossing", {{-500, 500}, {1500, 500}}, true},
      {"inside", {{200, 200}, {800, 300}}, true},
      {"touching a corner", {{1000, 1000}, {2000, 2000}}, true},
      {"outside", {{1100, 0}, {1100, 1000}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G.IsLineCrossingPolygon(c.line, square), c.meets) << c.name;
  }

  // A bar with a semicircular bend: bulge +1 turns counter-clockwise, so the
  // arc from (0, 0) to (1000, 0) dips to y = -500 right of the chord.
  _2dPolyline bar(std::vector<_3dPoint>{{0, 0, 0}, {1000, 0, 0}, {1000, 800, 0}});
  // SetBulgeAt(0, 1.0) bends only the first segment, the one from (0, 0) to (1000, 0), into the
  // arc.
  bar.SetBulgeAt(0, 1.0);
  // The vertical line spanning y -600 to -400 crosses the arc at y = -500; the straight chord
  // itself is not part of the polyline, so the next line, which crosses only the chord, does not
  // count.
  EXPECT_TRUE(G.IsLineCrossingPolyline(_2dLine({500, -600}, {500, -400}), bar));   // crosses the arc only
  EXPECT_FALSE(G.IsLineCrossingPolyline(_2dLine({500, -100}, {500, 100}), bar));   // crosses the chord only
  EXPECT_TRUE(G.IsLineCrossingPolyline(_2dLine({900, 400}, {1100, 400}), bar));    // the straight leg
  // The only side this line could meet is the closing side from (1000, 800) back to (0, 0), which
  // an open polyline does not have.
  EXPECT_FALSE(G.IsLineCrossingPolyline(_2dLine({0, 400}, {900, 400}), bar));      // open: no closing side
  bar.SetClosed(true);
  // Once the polyline is closed, the closing side y = 0.8x meets y = 400 at x = 500, which lies
  // inside the line's 0 to 900 span.
  EXPECT_TRUE(G.IsLineCrossingPolyline(_2dLine({0, 400}, {900, 400}), bar));
}

TEST(CommPolygons, BoundingRectangleAlongADirection) {
  const std::vector<_2dPoint> diamond{{0, -100}, {100, 0}, {0, 100}, {-100, 0}};
  std::vector<_2dPoint> corners;
  // The diamond's sides already run along (1, 1) and (-1, 1), so the rectangle aligned with that
  // direction is the diamond itself, starting at (0, -100).
  ASSERT_TRUE(G.GetBoundingRectangle(diamond, _2dVector(10, 10), corners));
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_POINT2(corners[0], 0, -100);
  EXPECT_POINT2(corners[1], 100, 0);
  EXPECT_POINT2(corners[2], 0, 100);
  EXPECT_POINT2(corners[3], -100, 0);
  // c0-c1 runs along the direction, c2 - c1 across it (the bar-layout rule).
  EXPECT_TRUE(_2dVector(corners[1].x - corners[0].x, corners[1].y - corners[0].y).IsParallelTo(_2dVector(1, 1)));
  EXPECT_FALSE(_2dVector(corners[2].x - corners[1].x, corners[2].y - corners[1].y).IsParallelTo(_2dVector(1, 1)));
  // A positive area shows the corners come out counter-clockwise.
  EXPECT_GT(G.GetArea(corners), 0.0);

  // Worked: along +y with the across side towards -x, the rectangle starts at (110, 20), goes up
  // to (110, 70) and then across to (10, 70).
  ASSERT_TRUE(G.GetBoundingRectangle(Rect(10, 20, 110, 70), _2dVector(0, 5), corners));
  EXPECT_POINT2(corners[0], 110, 20);  // along +y, across -x
  EXPECT_POINT2(corners[2], 10, 70);

  std::vector<_2dPoint> untouched{{1, 1}};
  // An empty outline or a zero direction fails and leaves the corners vector as it was, still with
  // one point.
  EXPECT_FALSE(G.GetBoundingRectangle({}, _2dVector(1, 0), untouched));
  EXPECT_FALSE(G.GetBoundingRectangle(diamond, _2dVector(0, 0), untouched));
  EXPECT_EQ(untouched.size(), 1u);
}

TEST(CommPolygons, ChainLinesOrdersLinesIntoAPointChain) {
  // The outline of two slabs without their shared side, shuffled and with
  // mixed orientations.
  const std::vector<_3dLine> lines{
      {{0, 0, 0}, {1000, 0, 0}},     {{2000, 600, 0}, {1000, 600, 0}}, {{1000, 0, 0}, {2000, 0, 0}},
      {{0, 600, 0}, {0, 0, 0}},      {{2000, 0, 0}, {2000, 600, 0}},   {{0, 600, 0}, {1000, 600, 0}},
  };
  // Six lines forming a closed loop give six points, each once, starting at the first line's start
  // and flipping lines as needed to continue the chain.
  std::vector<_3dPoint> chain = G.ChainLines(lines);
  const std::vector<_2dPoint> expected{{0, 0}, {1000, 0}, {2000, 0}, {2000, 600}, {1000, 600}, {0, 600}};
  ASSERT_EQ(chain.size(), expected.size());
  for (std::size_t i = 0; i < chain.size(); ++i) EXPECT_POINT3(chain[i], expected[i].x, expected[i].y, 0);

  // An open chain whose first line lies in the middle.
  chain = G.ChainLines({{{10, 0, 0}, {20, 0, 0}}, {{30, 0, 0}, {20, 0, 0}}, {{0, 0, 0}, {10, 0, 0}}});
  // Three lines forming an open chain give four points, running from one free end to the other
  // even though the first line lies in the middle.
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_POINT3(chain.front(), 0, 0, 0);
  EXPECT_POINT3(chain.back(), 30, 0, 0);
  EXPECT_TRUE(G.ChainLines({}).empty());
}

// CutOutlineByPlane intersects the outline with a plane and returns the pieces inside the outline,
// in world coordinates; each piece runs along (x × y) × normal, and the pieces are ordered along
// that direction.
TEST(CommPolygons, CutOutlineByPlane) {
  // A U-shaped slab at z = 300 (open at the top between x = 400 and 600).
  const std::vector<_3dPoint> u{{0, 0, 300},   {1000, 0, 300},  {1000, 800, 300}, {600, 800, 300},
                                {600, 200, 300}, {400, 200, 300}, {400, 800, 300},  {0, 800, 300}};
  const _3dPoint origin(0, 0, 300);
  // Axes of lengths 500 and 2 check that the cut does not depend on axis length.
  const _3dVector x(500, 0, 0), y(0, 2, 0);  // axes of any length
  struct Case {
    const char* name;
    _3dPoint planePoint;
    _3dVector normal;
    std::vector<std::pair<_2dPoint, _2dPoint>> segments;
  };
  // Worked: x × y is +z; for normal +x, z × x = +y, so the base cut runs (250,0) to (250,800); for
  // normal +y, z × y = -x, so the arm pieces run from x 1000 towards 0; at y = 200 the inner edge
  // lies on the cut, so a single piece 1000 to 0 results.
  const Case cases[] = {
      // Cuts run along (x × y) × normal: here +y for the normal +x.
      {"across the base", {250, 0, 0}, {1, 0, 0}, {{{250, 0}, {250, 800}}}},
      {"across both arms", {0, 500, 0}, {0, 1, 0}, {{{1000, 500}, {600, 500}}, {{400, 500}, {0, 500}}}},
      {"along the bottom edge", {0, 0, 0}, {0, -1, 0}, {{{0, 0}, {1000, 0}}}},
      {"missing the slab", {2000, 0, 0}, {1, 0, 0}, {}},
      {"through the inner corners", {0, 200, 0}, {0, 1, 0}, {{{1000, 200}, {0, 200}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pre-filled sentinel entry checks that the result replaces the vector's contents rather
    // than appending to them.
    std::vector<_3dLine> segments{_3dLine(kUntouched3, kUntouched3)};
    EXPECT_EQ(G.CutOutlineByPlane(u, origin, x, y, c.planePoint, c.normal, segments), !c.segments.empty());
    ASSERT_EQ(segments.size(), c.segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_POINT3(segments[i].GetStartPoint(), c.segments[i].first.x, c.segments[i].first.y, 300);
      EXPECT_POINT3(segments[i].GetEndPoint(), c.segments[i].second.x, c.segments[i].second.y, 300);
    }
  }
  std::vector<_3dLine> segments;
  // A cutting plane equal to the outline's own plane gives no cut line, so the call fails.
  EXPECT_FALSE(G.CutOutlineByPlane(u, origin, x, y, _3dPoint(0, 0, 300), _3dVector(0, 0, 1), segments));
}

// IntersectPolygonPlanes returns the line common to both outline planes as a point l and a vector
// h, spanning the outlines' extent along that line.
TEST(CommPolygons, CommonLineOfTwoOutlinePlanes) {
  // A level slab and one rising along x at 1:10, overlapping in plan.
  const std::vector<_3dPoint> level{{0, 0, 100}, {1000, 0, 100}, {1000, 600, 100}, {0, 600, 100}};
  // Worked: the sloped plane rises 200 over 2000, so z = (x - 500)/10 and reaches the level slab's
  // z = 100 at x = 1500.
  const std::vector<_3dPoint> sloped{{500, 0, 0}, {2500, 0, 200}, {2500, 600, 200}, {500, 600, 0}};
  _3dPoint l = kUntouched3;
  _3dVector h;
  ASSERT_TRUE(G.IntersectPolygonPlanes(level, sloped, l, h));
  // The common line is x = 1500, z = 100, running along y over both outlines.
  EXPECT_NEAR(l.x, 1500, 1e-7);
  EXPECT_NEAR(l.z, 100, 1e-7);
  EXPECT_NEAR(h.x, 0, 1e-9);
  EXPECT_NEAR(h.z, 0, 1e-9);
  // The segment from l to l + h must cover y from 0 to 600 in either direction.
  EXPECT_LE(std::min(l.y, l.y + h.y), 0.0 + 1e-7);
  EXPECT_GE(std::max(l.y, l.y + h.y), 600.0 - 1e-7);
  // In plan that segment misses the level slab and crosses the sloped one.
  _2dLine plan(_2dPoint(l.x, l.y), _2dPoint(l.x + h.x, l.y + h.y));
  // In plan, x = 1500 lies beyond the level slab's x of 0 to 1000 but within the sloped slab's 500
  // to 2500.
  EXPECT_FALSE(G.IsLineCrossingPolygon(plan, G.GetPlanPoints(level)));
  EXPECT_TRUE(G.IsLineCrossingPolygon(plan, G.GetPlanPoints(sloped)));

  std::vector<_3dPoint> raised = level;
  for (_3dPoint& p : raised) p.z += 50;
  l = kUntouched3;
  // Two level outlines 50 apart have parallel planes and no common line, so the call fails and l
  // keeps the sentinel.
  EXPECT_FALSE(G.IntersectPolygonPlanes(level, raised, l, h));  // parallel planes
  EXPECT_POINT3(l, kUntouched3.x, kUntouched3.y, kUntouched3.z);
}

}  // namespace
