// The occupancy grid of the text placement pass, with the plain geometry it
// files and the text metric its boxes are measured by.  Every text, bubble
// and line of a drawing is filed as an Item (a box, a bubble's circle, a
// slanted text's rectangle, or a segment with its drawn width) in the cells
// of a square grid a few text heights wide; a search looks only at the
// items of the cells a box or a line crosses, so the pass stays linear in
// the drawing's texts.
#pragma once

#include "platform/Kernel.h"
#include "view/PlacementCellTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace placement {

// --- Plain geometry in drawn coordinates.

struct Box {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  Box Moved(const _2dVector& v) const { return {x0 + v.x, y0 + v.y, x1 + v.x, y1 + v.y}; }
  Box Grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  _2dPoint Centre() const { return {0.5 * (x0 + x1), 0.5 * (y0 + y1)}; }
};

struct Seg {
  _2dPoint a, b;
  double half = 0.0;  // half the drawn width
  Box Bounds() const {
    return {std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
            std::max(a.y, b.y) + half};
  }
};


Box ToBox(const Extents& e);

// Two boxes overlap by more than `tol` both ways.
inline bool BoxesMeet(const Box& p, const Box& q, double tol) {
  return std::min(p.x1, q.x1) - std::max(p.x0, q.x0) > tol && std::min(p.y1, q.y1) - std::max(p.y0, q.y0) > tol;
}
// The segment's ends both stand beyond one side of the box, clearly: by
// more than a billionth of the coordinates' size.  The clipping of
// SegMeetsBox then finds no part of the segment in the box, however its
// differences and quotients round (they are off by a few units in the last
// place), so the answer is told without them: most segments a search
// hands to a test stand beside the box.
inline bool SegClearOfBox(const Seg& s, const Box& b) {
  const double xLo = std::min(s.a.x, s.b.x), xHi = std::max(s.a.x, s.b.x);
  const double yLo = std::min(s.a.y, s.b.y), yHi = std::max(s.a.y, s.b.y);
  if (!(xHi < b.x0 || xLo > b.x1 || yHi < b.y0 || yLo > b.y1)) return false;
  const double margin = 1e-9 * (std::abs(s.a.x) + std::abs(s.a.y) + std::abs(s.b.x) + std::abs(s.b.y) +
                                std::abs(b.x0) + std::abs(b.y0) + std::abs(b.x1) + std::abs(b.y1));
  return xHi < b.x0 - margin || xLo > b.x1 + margin || yHi < b.y0 - margin || yLo > b.y1 + margin;
}
// The segment (widened by its half width) passes through the box shrunk by
// `tol` on every side.  One running along the shrunk box's edge (a label
// laid a tolerance clear of a line) touches it and does not pass through,
// however the last bits of the coordinates fall: the edge is taken a
// hundred-thousandth of the tolerance further in.
constexpr double kTouchShare = 1e-5;
inline bool SegMeetsBox(const Seg& s, const Box& box, double tol) {
  const double in = tol > 0.0 ? tol * (1.0 + kTouchShare) : tol;
  const Box b{box.x0 - s.half + in, box.y0 - s.half + in, box.x1 + s.half - in, box.y1 + s.half - in};
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return false;
  if (SegClearOfBox(s, b)) return false;
  double t0 = 0.0, t1 = 1.0;
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const auto clip = [&](double p, double q) {
    if (std::abs(p) < 1e-15) return q >= 0.0;
    const double r = q / p;
    if (p < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return clip(-dx, s.a.x - b.x0) && clip(dx, b.x1 - s.a.x) && clip(-dy, s.a.y - b.y0) && clip(dy, b.y1 - s.a.y) &&
         t0 <= t1;
}
// The way from the segment's point nearest p to p.
inline _2dVector PointSegOffset(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return _2dVector(p.x - a.x - t * dx, p.y - a.y - t * dy);
}
inline double PointSegDistance(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b) {
  const _2dVector e = PointSegOffset(p, a, b);
  return std::hypot(e.x, e.y);
}
// How far the box stands from the segment (0 where they meet): the least
// of the distances of the box's corners from the segment and of the
// segment's ends from the box's sides.  The squares of the twelve tell
// which of them can be the least (their rounding is far finer than the
// millionth they are let be off the least square), and only those are
// measured; the answer is the very least distance all twelve would give.
inline double SegBoxDistance(const Box& b, const Seg& s) {
  if (SegMeetsBox(s, b, 0.0)) return 0.0;
  const _2dPoint c[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
  _2dVector e[12];
  double squares[12];
  double least = std::numeric_limits<double>::infinity();
  bool finite = true;
  for (int k = 0; k < 4; ++k) {
    const _2dPoint& q = c[(k + 1) % 4];
    e[3 * k] = PointSegOffset(c[k], s.a, s.b);
    e[3 * k + 1] = PointSegOffset(s.a, c[k], q);
    e[3 * k + 2] = PointSegOffset(s.b, c[k], q);
    for (int j = 3 * k; j < 3 * k + 3; ++j) {
      squares[j] = e[j].x * e[j].x + e[j].y * e[j].y;
      finite = finite && std::isfinite(squares[j]);
      least = std::min(least, squares[j]);
    }
  }
  const double near = finite ? least * (1.0 + 1e-6) + 1e-280 : std::numeric_limits<double>::infinity();
  double best = 1e300;
  for (int j = 0; j < 12; ++j)
    if (!(squares[j] > near)) best = std::min(best, std::hypot(e[j].x, e[j].y));
  return best;
}
// Two segments cross each other, each passing the other's line by more
// than `tol` on both sides (touching or running along is no crossing).
inline bool SegsCross(const Seg& p, const Seg& q, double tol) {
  // Each end's side of the other line, as a cross product and then as a
  // distance.  With a tolerance of no less than nought, ends on one side
  // (or on the line) pass no more than it either way: the distances, each
  // of its cross product's sign, are not needed.
  const auto cross = [](const Seg& s, const _2dPoint& c) {
    return (s.b.x - s.a.x) * (c.y - s.a.y) - (s.b.y - s.a.y) * (c.x - s.a.x);
  };
  const auto apart = [tol](double u, double w) { return tol >= 0.0 && !((u > 0.0 && w < 0.0) || (u < 0.0 && w > 0.0)); };
  const auto sides = [&](const Seg& s, const _2dPoint& c1, const _2dPoint& c2) {
    const double u = cross(s, c1), w = cross(s, c2);
    if (apart(u, w)) return false;
    const double len = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    const double a = len > 0.0 ? u / len : 0.0, b = len > 0.0 ? w / len : 0.0;
    return (a > tol && b < -tol) || (a < -tol && b > tol);
  };
  return sides(q, p.a, p.b) && sides(p, q.a, q.b);
}
// Where the line of `q` meets `p`, as a fraction of `p`'s run from its
// start; false where the two run parallel.
inline bool CrossingAlong(const Seg& p, const Seg& q, double& t) {
  const _2dVector w = p.b - p.a, run = q.b - q.a;
  const double den = w.Cross(run);
  if (std::abs(den) <= 1e-12) return false;
  t = (q.a - p.a).Cross(run) / den;
  return true;
}

// The width of a text as the wider of a CAD program with the style's fonts
// and a viewer without them draws it (see PlacementGrid.cpp).
double CadTextWidth(const std::string& s, double height, double widthFactor);
// The corners of a text as a CAD program draws it, counter-clockwise from
// the lower left.
void CadTextCorners(const _Text& t, _2dPoint (&corners)[4]);
// The box of a text as a CAD program draws it.
Box CadTextBox(const _Text& t);

// --- The grid of cells every box and line is filed in.

struct Item {
  Box box;       // a text's or bubble's box, or the bounds of the line
  Seg seg;
  bool line = false;
  bool hard = true;   // texts, bubbles, bars, dimension lines; else outline lines
  bool text = false;  // a text, bubble or figure
  int group = -1;     // the movable item it belongs to, -1 for a fixed one
  int entity = -1;    // position of its entity (naming)
  bool round = false;  // a bubble: the circle of the centre and radius
  _2dPoint centre;
  double radius = 0.0;
  bool turned = false;  // a text at a slant: its own rectangle
  _2dPoint corners[4];
  double height = 0.0;  // of a text or figure; of a bubble, its radius
  bool barrier = false;  // a line no leader may cross: a dimension line, a title's line
  bool leader = false;   // a placed label's leader
  int owner = -1;        // the movable item of a counted text or bubble
};

// Whether a line (a leader's leg) runs over a filed text or bubble by more
// than `tol`: a bubble by its circle, as a reader sees it, so that a leg
// passing a corner of the bubble's box runs clear of it; a text by its box.
inline bool SegMeetsShape(const Seg& s, const Item& it, double tol) {
  if (!SegMeetsBox(s, it.box, tol)) return false;
  return !it.round || PointSegDistance(it.centre, s.a, s.b) < it.radius + s.half - tol;
}

// A line filed as an item of the movable item `group` (-1 a fixed one):
// its segment and the box it spans.
inline Item LineItem(const Seg& seg, int group = -1) {
  Item item;
  item.line = true;
  item.seg = seg;
  item.box = seg.Bounds();
  item.group = group;
  return item;
}

// The box two boxes span together.
inline Box Joined(const Box& a, const Box& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// The box the items' boxes span together (an item of texts and a bubble).
inline Box BoundsOf(const std::vector<Item>& items) {
  Box all{1e300, 1e300, -1e300, -1e300};
  for (const Item& b : items) all = Joined(all, b.box);
  return all;
}
// The box the lines span together (none: an empty box, its ends crossed).
inline Box BoundsOf(const std::vector<Seg>& segs) {
  Box all{1e300, 1e300, -1e300, -1e300};
  for (const Seg& s : segs) all = Joined(all, s.Bounds());
  return all;
}


// Two texts or bubbles read as one where less than a clearance stands
// between them: "300" flush against "800" reads "300800".  The stroke fonts
// space letters about a fifth of the height apart (a word about half), so a
// third of the smaller height keeps two items clearly further apart than
// two letters of one word.  Lines keep only the drawing's tolerance.
constexpr double kClearanceShare = 1.0 / 3.0;

// The tolerance two filed shapes are held to: a clearance between two
// readable items, the plain tolerance otherwise and within one label (its
// bubble by its text as the view laid them out).
inline double PairTolerance(const Item& p, const Item& q, double tol) {
  if (!p.text || !q.text || (p.owner >= 0 && p.owner == q.owner)) return tol;
  return -kClearanceShare * std::min(p.height, q.height);
}

// Separating axes of two rectangles given by their corners (counter-clockwise).
inline bool RectanglesMeet(const _2dPoint (&a)[4], const _2dPoint (&b)[4], double tol) {
  for (const auto* r : {&a, &b})
    for (int k = 0; k < 2; ++k) {
      const _2dVector e = (*r)[k + 1] - (*r)[k];
      const double len = e.GetLength();
      if (!(len > 0.0)) continue;
      const _2dVector n(-e.y / len, e.x / len);
      double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300;
      for (const _2dPoint& p : a) {
        const double t = n.Dot(_2dVector(p.x, p.y));
        a0 = std::min(a0, t);
        a1 = std::max(a1, t);
      }
      for (const _2dPoint& p : b) {
        const double t = n.Dot(_2dVector(p.x, p.y));
        b0 = std::min(b0, t);
        b1 = std::max(b1, t);
      }
      if (std::min(a1, b1) - std::max(a0, b0) <= tol) return false;
    }
  return true;
}
inline void BoxCorners(const Box& b, _2dPoint (&c)[4]) {
  c[0] = {b.x0, b.y0};
  c[1] = {b.x1, b.y0};
  c[2] = {b.x1, b.y1};
  c[3] = {b.x0, b.y1};
}
// Whether two filed shapes (boxes, or bubbles by their circles) overlap by
// more than `tol`.
// Whether hypot(dx, dy) < r: told by the squares where they stand clearly
// apart (their rounding is far finer than the margin), by hypot itself
// where they do not.
inline bool ShorterThan(double dx, double dy, double r) {
  const double s2 = dx * dx + dy * dy, r2 = r * r;
  if (r > 0.0 && r2 > 1e-100 && s2 > 1e-100) {
    if (s2 < r2 * (1.0 - 1e-9)) return true;
    if (s2 > r2 * (1.0 + 1e-9)) return false;
  }
  return std::hypot(dx, dy) < r;
}
inline bool ShapesMeet(const Item& p, const Item& q, double tol) {
  if (!BoxesMeet(p.box, q.box, tol)) return false;
  if (p.round && q.round) return ShorterThan(p.centre.x - q.centre.x, p.centre.y - q.centre.y, p.radius + q.radius - tol);
  if (!p.round && !q.round) {
    if (!p.turned && !q.turned) return true;
    _2dPoint a[4], b[4];
    if (p.turned) std::copy(std::begin(p.corners), std::end(p.corners), a);
    else BoxCorners(p.box, a);
    if (q.turned) std::copy(std::begin(q.corners), std::end(q.corners), b);
    else BoxCorners(q.box, b);
    return RectanglesMeet(a, b, tol);
  }
  const Item& c = p.round ? p : q;
  const Box& b = p.round ? q.box : p.box;
  const double dx = std::max({b.x0 - c.centre.x, 0.0, c.centre.x - b.x1});
  const double dy = std::max({b.y0 - c.centre.y, 0.0, c.centre.y - b.y1});
  return ShorterThan(dx, dy, c.radius - tol);
}

class CellGrid {
 public:
  // Cells `cell` wide, counted from `origin`: a drawing's grid stands on a
  // corner of the drawing itself, so that which items a search meets first
  // (and so where a label goes) does not depend on where the drawing stands
  // on the sheet.
  explicit CellGrid(double cell, const _2dPoint& origin = _2dPoint(0.0, 0.0))
      : m_cell(cell > 0.0 ? cell : 1.0), m_x0(origin.x), m_y0(origin.y) {}

  int Add(const Item& item) {
    const int id = static_cast<int>(m_items.size());
    m_items.push_back(item);
    m_slots.push_back({item.line ? item.seg.Bounds() : item.box, 0, false});
    if (!item.line) {
      // A box over many cells (a frame) is kept aside and looked at always.
      if ((item.box.x1 - item.box.x0) * (item.box.y1 - item.box.y0) > kBigCells * m_cell * m_cell) {
        m_big.push_back(id);
        m_slots.back().big = true;
        return id;
      }
      const CellEntry filed = FiledAs(id, item.box);
      ForCells(item.box, [&](std::int64_t key) { m_cells.At(key).push_back(filed); });
      return id;
    }
    // A line is filed in the cells it crosses.
    const CellEntry filed = FiledAs(id, item.seg.Bounds());
    ForSegCells(item.seg, [&](std::int64_t key) { m_cells.At(key).push_back(filed); });
    return id;
  }

  // As Any, for the items filed in the cells a line crosses.
  template <class F>
  bool AnyAlong(const Seg& s, F f) {
    return AnyInCells([&](const auto& each) { ForSegCells(s, each); }, f);
  }

  // Calls f(item) for every item filed in a cell the box meets, once each,
  // until f answers true; answers whether it did.
  template <class F>
  bool Any(const Box& box, F f) {
    return AnyInCells([&](const auto& each) { ForCells(box, each); }, f);
  }

  // As Any and AnyAlong, for a test that answers false for every item whose
  // bounds (a line's by its own segment) stand more than `margin` off the
  // box (off the line's bounds) either way: those are passed over unasked,
  // by the bounds the grid keeps beside its cells.
  template <class F>
  bool AnyNear(const Box& box, double margin, F f) {
    return AnyInCells([&](const auto& each) { ForCells(box, each); }, f, &box, margin);
  }
  template <class F>
  bool AnyAlongNear(const Seg& s, double margin, F f) {
    const Box near = s.Bounds();
    return AnyInCells([&](const auto& each) { ForSegCells(s, each); }, f, &near, margin);
  }

  const std::vector<Item>& Items() const { return m_items; }
  // The position of a filed item, as a search hands it to its test.
  int IdOf(const Item& item) const { return static_cast<int>(&item - m_items.data()); }
  // Whether AnyNear over the box with the margin would hand the item to
  // its test: it stands within the margin of the box, and Finds it.
  bool Reaches(const Box& box, double margin, int id) const { return StandsNear(box, margin, id) && Finds(box, id); }
  // Whether the item's bounds stand within the margin of the box.
  bool StandsNear(const Box& box, double margin, int id) const {
    return Within(m_slots[static_cast<std::size_t>(id)].bounds, box, margin);
  }
  // Whether Any over the box would hand the item to its test: it stands,
  // kept aside or filed in a cell the box meets.
  bool Finds(const Box& box, int id) const {
    const Slot& slot = m_slots[static_cast<std::size_t>(id)];
    if (slot.stamp == kDead) return false;
    if (slot.big) return true;
    const long ix0 = Column(box.x0), ix1 = Column(box.x1), iy0 = Row(box.y0), iy1 = Row(box.y1);
    const Item& item = m_items[static_cast<std::size_t>(id)];
    if (!item.line)
      return Column(item.box.x0) <= ix1 && ix0 <= Column(item.box.x1) && Row(item.box.y0) <= iy1 &&
             iy0 <= Row(item.box.y1);
    const Box bounds = item.seg.Bounds();
    for (long ix = std::max(ix0, Column(bounds.x0)); ix <= std::min(ix1, Column(bounds.x1)); ++ix) {
      long lo = 0, hi = 0;
      SegColumn(item.seg, ix, lo, hi);
      if (lo <= iy1 && iy0 <= hi) return true;
    }
    return false;
  }
  // The item no longer stands where it was filed.
  void Kill(int id) { m_slots[static_cast<std::size_t>(id)].stamp = kDead; }
  // It stands where it was filed again.
  void Revive(int id) { m_slots[static_cast<std::size_t>(id)].stamp = 0; }
  // Whether the item stands where it was filed (not killed).
  bool Stands(int id) const { return m_slots[static_cast<std::size_t>(id)].stamp != kDead; }

  // Room for `count` items in all, filed without moving those filed before.
  void Reserve(std::size_t count) {
    m_items.reserve(count);
    m_slots.reserve(count);
  }

  // How many items are filed: the mark to take back to with Withdraw.
  int Filed() const { return static_cast<int>(m_items.size()); }
  // Takes back every item filed since the mark, as if they had never been
  // filed (a trial shape looked at and let go): each is the last of every
  // cell it was filed in.  The searches find the same items in the same
  // order as with those items killed, without stepping over them.
  void Withdraw(int mark) {
    for (int id = Filed() - 1; id >= mark; --id) {
      const Item& item = m_items[static_cast<std::size_t>(id)];
      if (!m_big.empty() && m_big.back() == id) {
        m_big.pop_back();
        continue;
      }
      const auto drop = [&](std::int64_t key) { m_cells.At(key).pop_back(); };
      if (item.line) ForSegCells(item.seg, drop);
      else ForCells(item.box, drop);
    }
    m_items.resize(static_cast<std::size_t>(mark));
    m_slots.resize(static_cast<std::size_t>(mark));
  }

 private:
  // Per item: its bounds (a line's by its segment), the search that last
  // saw it (or kDead for an item killed), and whether it is kept aside.
  struct Slot {
    Box bounds;
    unsigned stamp = 0;
    bool big = false;
  };
  static constexpr unsigned kDead = ~0u;
  // An item as a cell holds it: its position, and its bounds rounded out
  // to single precision, so that a search looking for what stands near a
  // box passes over what stands off it by reading the cell alone.
  struct CellEntry {
    int id;
    float x0, y0, x1, y1;
  };
  static float Below(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
  }
  static float Above(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
  }
  static CellEntry FiledAs(int id, const Box& b) { return {id, Below(b.x0), Below(b.y0), Above(b.x1), Above(b.y1)}; }

  // Whether the bounds come within `margin` of the box, both ways.
  static bool Within(const Box& o, const Box& b, double margin) {
    return o.x0 <= b.x1 + margin && b.x0 <= o.x1 + margin && o.y0 <= b.y1 + margin && b.y0 <= o.y1 + margin;
  }

  // The items kept aside (frames), then those of the cells `cells` names
  // (it calls its argument with each cell's key), each once, until f
  // answers true; with `near` only those within `margin` of it.
  template <class Cells, class F>
  bool AnyInCells(const Cells& cells, F& f, const Box* near = nullptr, double margin = 0.0) {
    ++m_now;
    for (const int id : m_big) {
      Slot& slot = m_slots[static_cast<std::size_t>(id)];
      if (slot.stamp == kDead) continue;
      slot.stamp = m_now;
      if (near && !Within(slot.bounds, *near, margin)) continue;
      if (f(m_items[static_cast<std::size_t>(id)])) return true;
    }
    bool hit = false;
    cells([&](std::int64_t key) { hit = hit || Visit(key, f, near, margin); });
    return hit;
  }

  // Calls f for the items of one cell not yet seen in this search; answers
  // whether f answered true.
  template <class F>
  bool Visit(std::int64_t key, F& f, const Box* near, double margin) {
    const std::vector<CellEntry>* cell = m_cells.Find(key);
    if (!cell) return false;
    for (const CellEntry& filed : *cell) {
      // Bounds rounded out standing off the box: the bounds themselves
      // stand off it, in every cell the item is filed in.
      if (near && !(filed.x0 <= near->x1 + margin && near->x0 <= filed.x1 + margin && filed.y0 <= near->y1 + margin &&
                    near->y0 <= filed.y1 + margin))
        continue;
      const int id = filed.id;
      // Seen in this search, or killed (every earlier search's stamp is
      // below the current one).
      Slot& slot = m_slots[static_cast<std::size_t>(id)];
      if (slot.stamp >= m_now) continue;
      slot.stamp = m_now;
      if (near && !Within(slot.bounds, *near, margin)) continue;
      if (f(m_items[static_cast<std::size_t>(id)])) return true;
    }
    return false;
  }
  // The rows of the cells of column ix a line (widened by its half width)
  // crosses: lo to hi.
  void SegColumn(const Seg& s, long ix, long& lo, long& hi) const {
    const double pad = s.half;
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    double ya = std::min(s.a.y, s.b.y), yb = std::max(s.a.y, s.b.y);
    if (std::abs(dx) > 1e-12) {
      const double xa = std::max(std::min(s.a.x, s.b.x), m_x0 + ix * m_cell - pad);
      const double xb = std::min(std::max(s.a.x, s.b.x), m_x0 + (ix + 1) * m_cell + pad);
      const double y1 = s.a.y + (xa - s.a.x) / dx * dy, y2 = s.a.y + (xb - s.a.x) / dx * dy;
      ya = std::min(y1, y2);
      yb = std::max(y1, y2);
    }
    lo = Row(ya - pad);
    hi = Row(yb + pad);
  }
  // The cells a line (widened by its half width) crosses, column by column.
  template <class G>
  void ForSegCells(const Seg& s, G g) const {
    const Box bounds = s.Bounds();
    const long ix0 = Column(bounds.x0), ix1 = Column(bounds.x1);
    for (long ix = ix0; ix <= ix1; ++ix) {
      long lo = 0, hi = 0;
      SegColumn(s, ix, lo, hi);
      for (long iy = lo; iy <= hi; ++iy) g(Key(ix, iy));
    }
  }
  // The column and the row of the cells holding x and y.
  long Column(double x) const { return Index(x - m_x0); }
  long Row(double y) const { return Index(y - m_y0); }
  // The floor of v / cell (as std::floor, without its library call).
  long Index(double v) const {
    const double q = v / m_cell;
    const long i = static_cast<long>(q);
    return q < static_cast<double>(i) ? i - 1 : i;
  }
  static std::int64_t Key(long ix, long iy) {
    return (static_cast<std::int64_t>(ix) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(iy));
  }
  template <class F>
  void ForCells(const Box& b, F f) const {
    const long ix0 = Column(b.x0), ix1 = Column(b.x1), iy0 = Row(b.y0), iy1 = Row(b.y1);
    // A box larger than the grid's reach (a drawing frame) is filed whole in
    // its corner cells' rows only when small; huge boxes are rare and few.
    for (long ix = ix0; ix <= ix1; ++ix)
      for (long iy = iy0; iy <= iy1; ++iy) f(Key(ix, iy));
  }

  double m_cell;
  double m_x0 = 0.0, m_y0 = 0.0;  // the grid's origin
  std::vector<Item> m_items;
  static constexpr double kBigCells = 256.0;
  std::vector<Slot> m_slots;
  std::vector<int> m_big;
  unsigned m_now = 0;
  CellTable<CellEntry> m_cells;
};

}  // namespace placement
