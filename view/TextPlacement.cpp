#include "view/TextPlacement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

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

Box ToBox(const Extents& e) { return {e.minX, e.minY, e.maxX, e.maxY}; }

// Two boxes overlap by more than `tol` both ways.
bool BoxesMeet(const Box& p, const Box& q, double tol) {
  return std::min(p.x1, q.x1) - std::max(p.x0, q.x0) > tol && std::min(p.y1, q.y1) - std::max(p.y0, q.y0) > tol;
}

// The segment (widened by its half width) passes through the box shrunk by
// `tol` on every side.
bool SegMeetsBox(const Seg& s, const Box& box, double tol) {
  const Box b{box.x0 - s.half + tol, box.y0 - s.half + tol, box.x1 + s.half - tol, box.y1 + s.half - tol};
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return false;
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

double PointSegDistance(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Two segments cross each other, each passing the other's line by more
// than `tol` on both sides (touching or running along is no crossing).
bool SegsCross(const Seg& p, const Seg& q, double tol) {
  const auto side = [](const Seg& s, const _2dPoint& c) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, len = std::hypot(dx, dy);
    return len > 0.0 ? (dx * (c.y - s.a.y) - dy * (c.x - s.a.x)) / len : 0.0;
  };
  const double a = side(q, p.a), b = side(q, p.b), c = side(p, q.a), e = side(p, q.b);
  return ((a > tol && b < -tol) || (a < -tol && b > tol)) && ((c > tol && e < -tol) || (c < -tol && e > tol));
}

// --- The text metric: the box of a text wide enough for the two ways the
// DXF is read.  A CAD program with the style's fonts (a GB Latin font, a
// Chinese big font, a bar font holding the grade glyphs) advances a Latin
// letter or digit 0.74 of the height times the width factor (the last
// glyph's overshoot included), stands a Chinese character a full height
// square, and draws a grade code ("%%131") or a control code ("%%c") as one
// glyph.  A viewer without those fonts (LibreCAD) draws the Latin texts in
// its own stroke font and prints a grade code as its five characters: a
// label "14%%13114@200" stands about 1.7 times as wide there.  A text clear
// in the wider of the two boxes is clear in both drawings.

// The advance of an ASCII character in the stroke font of a viewer, in
// ninths of the height (glyph and letter spacing; the last glyph's spacing
// is taken off the text): narrow strokes, the digit one, common glyphs,
// broad capitals, and the widest ("%", "@", "W").
double ViewerAdvance(unsigned char c) {
  switch (c) {
    case ' ': return 6.75;
    case '.': case ',': case ':': case ';': case '!': case '\'': case '|': case 'i': case 'I': case 'l': return 4.0;
    case '1': case '(': case ')': case '[': case ']': case 'j': return 5.0;
    case '0': case '2': case '3': case '5': case '6': case '7': case '8': case '9': case '-': case '+': case '=':
    case '/': case 'a': case 'b': case 'c': case 'd': case 'e': case 'f': case 'g': case 'h': case 'k': case 'n':
    case 'o': case 'p': case 'q': case 'r': case 's': case 't': case 'u': case 'v': case 'x': case 'y': case 'z':
    case 'B': case 'C': case 'E': case 'F': case 'J': case 'L': case 'P': case 'S':
      return 7.0;
    case 'A': case 'M': case 'V': case 'X': case 'Y': case '#': case '&': case '*': case 'm': case 'w': return 9.0;
    case '%': case '@': case 'W': case '_': return 11.0;
    default: return 8.0;
  }
}

// The width of a text in the CAD font at `widthFactor`, and in the viewer's
// font at `viewerFactor` (the viewer draws dimension figures at their
// font's own width, whatever the style says).
struct TextWidths {
  double cad = 0.0, viewer = 0.0;
};

TextWidths MeasureText(const std::string& s, double height, double widthFactor, double viewerFactor) {
  if (widthFactor <= 0.0) widthFactor = 0.7;
  double latin = 0.0, square = 0.0;  // the CAD font's glyphs
  double viewer = 0.0;               // the viewer's advances, in ninths
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "%%") == 0 && i + 2 < s.size()) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
      if (i + 4 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
          std::isdigit(static_cast<unsigned char>(s[i + 3])) && std::isdigit(static_cast<unsigned char>(s[i + 4]))) {
        latin += 1.0;
        for (std::size_t k = i; k < i + 5; ++k) viewer += ViewerAdvance(static_cast<unsigned char>(s[k]));
        i += 5;
        continue;
      }
      if (c == 'c' || c == 'd' || c == 'p') {
        latin += 1.0;
        viewer += 8.0;
        i += 3;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      latin += 1.0;
      viewer += ViewerAdvance(c);
      ++i;
      continue;
    }
    // A viewer without the Chinese font draws a narrower placeholder in
    // the square's place.
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    square += c >= 0xE0 ? 1.0 : 0.0;
    latin += c >= 0xE0 ? 0.0 : 1.0;
    viewer += c >= 0xE0 ? 0.0 : 8.0;
    i += n;
  }
  TextWidths w;
  w.cad = 0.74 * height * widthFactor * latin + height * square;
  w.viewer = viewer > 0.0 ? (viewer - 3.0) / 9.0 * height * viewerFactor + height * square : w.cad;
  return w;
}

double CadTextWidth(const std::string& s, double height, double widthFactor) {
  const TextWidths w = MeasureText(s, height, widthFactor, widthFactor > 0.0 ? widthFactor : 0.7);
  return std::max(w.cad, w.viewer);
}

// The corners of a text as a CAD program draws it (see CadTextWidth),
// counter-clockwise from the lower left.
void CadTextCorners(const _Text& t, _2dPoint (&corners)[4]) {
  const double h = t.GetHeight(), w = CadTextWidth(t.GetText(), h, t.GetWidthFactor());
  double x0 = 0.0, y0 = 0.0;
  if (t.GetHorizontalAlign() == _Text::kCenter) x0 = -0.5 * w;
  if (t.GetHorizontalAlign() == _Text::kRight) x0 = -w;
  if (t.GetVerticalAlign() == _Text::kMiddle) y0 = -0.5 * h;
  if (t.GetVerticalAlign() == _Text::kTop) y0 = -h;
  const double a = t.GetRotation();
  const _2dVector along(std::cos(a), std::sin(a)), up(-std::sin(a), std::cos(a));
  const _2dPoint p(t.GetPosition().x, t.GetPosition().y);
  corners[0] = p + along * x0 + up * y0;
  corners[1] = p + along * (x0 + w) + up * y0;
  corners[2] = p + along * (x0 + w) + up * (y0 + h);
  corners[3] = p + along * x0 + up * (y0 + h);
}

// The box of a text as a CAD program draws it (see CadTextWidth).
Box CadTextBox(const _Text& t) {
  const double h = t.GetHeight(), w = CadTextWidth(t.GetText(), h, t.GetWidthFactor());
  double x0 = 0.0, y0 = 0.0;
  if (t.GetHorizontalAlign() == _Text::kCenter) x0 = -0.5 * w;
  if (t.GetHorizontalAlign() == _Text::kRight) x0 = -w;
  if (t.GetVerticalAlign() == _Text::kMiddle) y0 = -0.5 * h;
  if (t.GetVerticalAlign() == _Text::kTop) y0 = -h;
  const double a = t.GetRotation();
  const _2dVector along(std::cos(a), std::sin(a)), up(-std::sin(a), std::cos(a));
  const _2dPoint p(t.GetPosition().x, t.GetPosition().y);
  Box b{1e300, 1e300, -1e300, -1e300};
  for (const double x : {x0, x0 + w})
    for (const double y : {y0, y0 + h}) {
      const _2dPoint c = p + along * x + up * y;
      b = {std::min(b.x0, c.x), std::min(b.y0, c.y), std::max(b.x1, c.x), std::max(b.y1, c.y)};
    }
  return b;
}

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

// A line filed as an item of the movable item `group` (-1 a fixed one):
// its segment and the box it spans.
Item LineItem(const Seg& seg, int group = -1) {
  Item item;
  item.line = true;
  item.seg = seg;
  item.box = seg.Bounds();
  item.group = group;
  return item;
}

// Two texts or bubbles read as one where less than a clearance stands
// between them: "300" flush against "800" reads "300800".  The stroke fonts
// space letters about a fifth of the height apart (a word about half), so a
// third of the smaller height keeps two items clearly further apart than
// two letters of one word.  Lines keep only the drawing's tolerance.
constexpr double kClearanceShare = 1.0 / 3.0;

// How much further (in the item's steps of half a text height) a label may
// go for a place whose leaders cross no dimension line, title or text.
constexpr double kLeaderReach = 8.0;
// How many places it tries for that, at most.
constexpr int kLeaderTries = 48;
// What a leader over a text or across a title costs, against one crossing
// of a dimension line or of another leader.
constexpr int kBlindCost = 1000;
// How many places it tries, at any distance, while every place clear but
// for its leaders has a leader over a text or across a title.
constexpr int kBlindTries = 96;

// The tolerance two filed shapes are held to: a clearance between two
// readable items, the plain tolerance otherwise and within one label (its
// bubble by its text as the view laid them out).
double PairTolerance(const Item& p, const Item& q, double tol) {
  if (!p.text || !q.text || (p.owner >= 0 && p.owner == q.owner)) return tol;
  return -kClearanceShare * std::min(p.height, q.height);
}

// Separating axes of two rectangles given by their corners (counter-clockwise).
bool RectanglesMeet(const _2dPoint (&a)[4], const _2dPoint (&b)[4], double tol) {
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

void BoxCorners(const Box& b, _2dPoint (&c)[4]) {
  c[0] = {b.x0, b.y0};
  c[1] = {b.x1, b.y0};
  c[2] = {b.x1, b.y1};
  c[3] = {b.x0, b.y1};
}

// Whether two filed shapes (boxes, or bubbles by their circles) overlap by
// more than `tol`.
bool ShapesMeet(const Item& p, const Item& q, double tol) {
  if (!BoxesMeet(p.box, q.box, tol)) return false;
  if (p.round && q.round) return std::hypot(p.centre.x - q.centre.x, p.centre.y - q.centre.y) < p.radius + q.radius - tol;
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
  return std::hypot(dx, dy) < c.radius - tol;
}

class CellGrid {
 public:
  explicit CellGrid(double cell) : m_cell(cell > 0.0 ? cell : 1.0) {}

  int Add(const Item& item) {
    const int id = static_cast<int>(m_items.size());
    m_items.push_back(item);
    m_stamps.push_back(0);
    m_dead.push_back(false);
    if (!item.line) {
      // A box over many cells (a frame) is kept aside and looked at always.
      if ((item.box.x1 - item.box.x0) * (item.box.y1 - item.box.y0) > kBigCells * m_cell * m_cell) {
        m_big.push_back(id);
        return id;
      }
      ForCells(item.box, [&](std::int64_t key) { m_cells[key].push_back(id); });
      return id;
    }
    // A line is filed in the cells it crosses.
    ForSegCells(item.seg, [&](std::int64_t key) { m_cells[key].push_back(id); });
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

  const std::vector<Item>& Items() const { return m_items; }
  // The item no longer stands where it was filed.
  void Kill(int id) { m_dead[static_cast<std::size_t>(id)] = true; }

 private:
  // The items kept aside (frames), then those of the cells `cells` names
  // (it calls its argument with each cell's key), each once, until f
  // answers true.
  template <class Cells, class F>
  bool AnyInCells(const Cells& cells, F& f) {
    ++m_now;
    for (const int id : m_big) {
      if (m_dead[static_cast<std::size_t>(id)]) continue;
      m_stamps[static_cast<std::size_t>(id)] = m_now;
      if (f(m_items[static_cast<std::size_t>(id)])) return true;
    }
    bool hit = false;
    cells([&](std::int64_t key) { hit = hit || Visit(key, f); });
    return hit;
  }

  // Calls f for the items of one cell not yet seen in this search; answers
  // whether f answered true.
  template <class F>
  bool Visit(std::int64_t key, F& f) {
    const auto it = m_cells.find(key);
    if (it == m_cells.end()) return false;
    for (const int id : it->second) {
      if (m_stamps[static_cast<std::size_t>(id)] == m_now || m_dead[static_cast<std::size_t>(id)]) continue;
      m_stamps[static_cast<std::size_t>(id)] = m_now;
      if (f(m_items[static_cast<std::size_t>(id)])) return true;
    }
    return false;
  }
  // The cells a line (widened by its half width) crosses, column by column.
  template <class G>
  void ForSegCells(const Seg& s, G g) const {
    const double pad = s.half;
    const Box bounds = s.Bounds();
    const long ix0 = Index(bounds.x0), ix1 = Index(bounds.x1);
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    for (long ix = ix0; ix <= ix1; ++ix) {
      double ya = std::min(s.a.y, s.b.y), yb = std::max(s.a.y, s.b.y);
      if (std::abs(dx) > 1e-12) {
        const double xa = std::max(std::min(s.a.x, s.b.x), ix * m_cell - pad);
        const double xb = std::min(std::max(s.a.x, s.b.x), (ix + 1) * m_cell + pad);
        const double y1 = s.a.y + (xa - s.a.x) / dx * dy, y2 = s.a.y + (xb - s.a.x) / dx * dy;
        ya = std::min(y1, y2);
        yb = std::max(y1, y2);
      }
      for (long iy = Index(ya - pad); iy <= Index(yb + pad); ++iy) g(Key(ix, iy));
    }
  }
  long Index(double v) const { return static_cast<long>(std::floor(v / m_cell)); }
  static std::int64_t Key(long ix, long iy) {
    return (static_cast<std::int64_t>(ix) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(iy));
  }
  template <class F>
  void ForCells(const Box& b, F f) const {
    const long ix0 = Index(b.x0), ix1 = Index(b.x1), iy0 = Index(b.y0), iy1 = Index(b.y1);
    // A box larger than the grid's reach (a drawing frame) is filed whole in
    // its corner cells' rows only when small; huge boxes are rare and few.
    for (long ix = ix0; ix <= ix1; ++ix)
      for (long iy = iy0; iy <= iy1; ++iy) f(Key(ix, iy));
  }

  double m_cell;
  std::vector<Item> m_items;
  static constexpr double kBigCells = 256.0;
  std::vector<unsigned> m_stamps;
  std::vector<bool> m_dead;
  std::vector<int> m_big;
  unsigned m_now = 0;
  std::unordered_map<std::int64_t, std::vector<int>> m_cells;
};

// --- A dimension as drawn: its figure's box and its lines, for a given line
// point.  Mirrors how the board draws a dimension.

struct DimensionShape {
  bool valid = false;
  Box text;
  Seg line, first, second;
  _2dVector normal;  // from the measured points towards the dimension line
  double width = 0.0;   // of the figure, along the line
  double length = 0.0;  // of the dimension line
  bool lifted = false;  // a figure too long for its line, drawn clear above it
};

DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const AcadViewBoard& board,
                       double shift);
DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const AcadViewBoard& board) {
  return ShapeOf(dim, linePoint, board, dim.GetTextShift());
}

DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const AcadViewBoard& board,
                       double shift) {
  DimensionShape s;
  const _2dPoint p1 = dim.GetFirstPoint(), p2 = dim.GetSecondPoint();
  _2dVector dir = p2 - p1;
  const double length = dir.GetLength();
  if (!(length > 1e-9)) return s;
  dir = dir * (1.0 / length);
  const _2dVector normal(-dir.y, dir.x);
  const double offset = (linePoint - p1).Dot(normal);
  const _2dPoint q1 = p1 + normal * offset, q2 = p2 + normal * offset;
  const double arrow = std::abs(dim.GetArrowSize()), h = std::abs(dim.GetTextHeight());
  const double side = offset >= 0.0 ? 1.0 : -1.0;
  const double gap = std::min(0.8 * arrow, 0.5 * std::abs(offset)), beyond = 0.8 * arrow;
  s.line = {q1, q2, 0.0};
  s.first = {p1 + normal * (side * gap), q1 + normal * (side * beyond), 0.0};
  s.second = {p2 + normal * (side * gap), q2 + normal * (side * beyond), 0.0};
  s.normal = normal * side;
  double angle = std::atan2(dir.y, dir.x);
  if (angle > 0.5 * g_Pi + 1e-9) angle -= g_Pi;
  if (angle <= -0.5 * g_Pi + 1e-9) angle += g_Pi;
  const _2dVector along(std::cos(angle), std::sin(angle)), up(-std::sin(angle), std::cos(angle));
  const std::string shown = dim.GetDisplayText();
  const double w = CadTextWidth(shown, h, 0.7);
  const double from = -0.5 * w, to = 0.5 * w;
  const double lift = board.MeasureTextWidth(shown, h, 0.7, 0) <= length ? 0.4 * h : 1.9 * h;
  const _2dPoint centre = _2dPoint(0.5 * (q1.x + q2.x), 0.5 * (q1.y + q2.y)) + up * (lift + 0.5 * h) + along * shift;
  s.width = w;
  s.lifted = lift > 0.4 * h;
  s.length = length;
  s.text = {1e300, 1e300, -1e300, -1e300};
  for (const double a : {from, to})
    for (const double b : {-0.5 * h, 0.5 * h}) {
      const _2dPoint c = centre + along * a + up * b;
      s.text = {std::min(s.text.x0, c.x), std::min(s.text.y0, c.y), std::max(s.text.x1, c.x), std::max(s.text.y1, c.y)};
    }
  s.valid = true;
  return s;
}

// --- The drawing sorted into fixed and movable items.

// A leader leg whose one end stays on its bar and whose other end follows
// the label it leads to.
struct Leg {
  boost::shared_ptr<_2dLine> source;
  Seg drawn;
  bool endMoves = true;
};

struct Movable {
  int rank = 0;  // the order items are placed in: dimensions, range figures, labels, free texts
  double length = 0.0;  // a dimension's: the longer are placed first
  std::vector<int> filed;  // a dimension's lines as filed before its turn
  std::vector<int> placed;  // a dimension's figure and lines as filed where it was placed
  int first = 0;  // position of its first entity, for a stable order
  EntityList bodies;              // moved whole
  std::vector<Leg> legs;          // stretched
  std::vector<Item> boxes;        // texts and bubbles as drawn now
  std::vector<Seg> lines;         // carriers as drawn now
  boost::shared_ptr<_2dAlignedDimension> dim;
  boost::shared_ptr<_2dAlignedDimension> dimShape;
  bool bothWays = true;  // a dimension that may also move in towards what it measures
  _2dVector out;         // the direction out along its leader
  bool hasOut = false;
  // A leader running across a group of bars: the length of its run over
  // them from its start, and the length of its label line along it.  Taken
  // across the group, the label stands as far beyond the first bar as it
  // stood beyond the last, the leader starting at the last bar.
  double run = 0.0;
  double along = 0.0;
  bool runs = false;
  // A label on a long bar may slide along it, its leader with it: to the
  // place mirrored about the middle of the bar (the other quarter of a slab
  // bar whose label stands a quarter from its middle).
  _2dVector slide;
  bool slides = false;
  double step = 0.0;
  std::string name;
};

struct Entry {
  EntityPtr source;
  EntityPtr shape;
  int kind = 0;
  Box box;
};

// The filed shape of a text or bubble entry with its box moved by v.
Item ShapeItem(const Entry& en, const Box& box) {
  Item item;
  item.box = box;
  item.text = true;
  if (const auto o = boost::dynamic_pointer_cast<Ordinal>(en.shape)) {
    item.round = true;
    item.centre = box.Centre();
    item.radius = 0.5 * std::abs(o->GetDiameter());
    item.height = item.radius;
  } else if (const auto t = boost::dynamic_pointer_cast<_Text>(en.shape)) {
    item.height = t->GetHeight();
    const double quarter = std::remainder(t->GetRotation(), 0.5 * g_Pi);
    if (std::abs(quarter) > 1e-6) {
      item.turned = true;
      CadTextCorners(*t, item.corners);
    }
  }
  return item;
}

// The item moved by v.
Item MovedItem(const Item& item, const _2dVector& v) {
  Item moved = item;
  moved.box = item.box.Moved(v);
  moved.centre = item.centre + v;
  for (_2dPoint& c : moved.corners) c = c + v;
  return moved;
}

constexpr int kKindOpening = 0x40000;
constexpr int kResultKinds = 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800;
constexpr int kBoardLabelKind = 0x4000000;
constexpr int kTitleKind = 0x2000000;

bool IsLabelKind(int kind) { return kind == kKindReinText || kind == kKindReinMark || kind == kKindOpening; }
bool IsFreeTextKind(int kind) { return (kind & kResultKinds) != 0 || kind == kBoardLabelKind; }

template <class T>
boost::shared_ptr<T> As(const EntityPtr& e) {
  return boost::dynamic_pointer_cast<T>(e);
}

Seg SegOf(const _2dLine& l) { return {l.GetStartPoint(), l.GetEndPoint(), 0.0}; }

// The lines of a polyline as drawn (arcs by their chords).
void PolylineSegs(const _2dPolyline& p, std::vector<Seg>& out) {
  const auto& v = p.GetVertices();
  const double half = 0.5 * std::abs(p.GetConstantWidth());
  for (std::size_t i = 0; i + 1 < v.size(); ++i) out.push_back({{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, half});
  if (p.IsClosed() && v.size() > 2) out.push_back({{v.back().x, v.back().y}, {v.front().x, v.front().y}, half});
  if (p.IsClosed() && v.size() == 2) out.push_back({{v[0].x, v[0].y}, {v[1].x, v[1].y}, half});
}

std::string NameOf(const EntityPtr& e) {
  if (const auto t = As<_Text>(e)) return t->GetText();
  if (const auto o = As<Ordinal>(e)) return "mark " + std::to_string(o->GetNumber());
  if (const auto d = As<_2dAlignedDimension>(e)) return d->GetDisplayText();
  return "a text";
}

struct Drawing {
  std::vector<Entry> entries;
  std::vector<Movable> movables;
  std::vector<int> groupOf;  // per entry: its movable item, or -1
  double unit = 1.0;
  double tol = 0.2;
  double cell = 8.0;
};

Drawing Sort(const EntityKindPairs& pairs, const AcadViewBoard& board, const std::vector<EntityList>& together = {},
             const std::vector<std::pair<EntityPtr, double>>& runs = {}) {
  Drawing d;
  d.unit = std::max(1, GetDrawingUnit());
  d.tol = 0.2 * d.unit;
  for (const auto& [entity, kind] : pairs) {
    if (!entity || !board.IsEntityVisible(entity)) continue;
    const EntityPtr shape = board.GetDrawnShape(entity);
    if (!shape) continue;
    Extents e;
    board.GetExtents(e, {entity});
    if (e.IsEmpty()) continue;
    Box box = ToBox(e);
    if (const auto text = As<_Text>(shape)) box = CadTextBox(*text);
    d.entries.push_back({entity, shape, kind, box});
  }
  d.groupOf.assign(d.entries.size(), -1);
  // The cells are a few text heights wide: the tallest text of the drawing
  // sets them (the drawing unit when there is none).
  double tallest = 0.0;
  for (const Entry& en : d.entries)
    if (const auto t = As<_Text>(en.shape)) tallest = std::max(tallest, t->GetHeight());
  d.cell = tallest > 0.0 ? 3.0 * tallest : 8.0 * d.unit;
  const double u = d.unit;

  // Carriers: a bar label's level leader, or an opening's level leg with its
  // texts centred over it.
  CellGrid carriers(d.cell);
  std::vector<int> carrierEntry;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    const auto line = As<_2dLine>(en.shape);
    if (!line || en.kind != kKindReinSecondLeader) continue;
    Item item = LineItem(SegOf(*line));
    item.entity = static_cast<int>(carrierEntry.size());
    carriers.Add(item);
    carrierEntry.push_back(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    const auto line = As<_2dLine>(en.shape);
    if (!line || en.kind != kKindOpening) continue;
    const _2dPoint a = line->GetStartPoint(), b = line->GetEndPoint();
    if (std::abs(a.y - b.y) > 1e-6 * u) continue;
    const _2dPoint mid(0.5 * (a.x + b.x), a.y);
    bool holdsText = false;
    for (const Entry& other : d.entries) {
      const auto t = As<_Text>(other.shape);
      if (!t || other.kind != kKindOpening) continue;
      const _2dPoint c = other.box.Centre();
      if (std::abs(c.x - mid.x) < 0.5 * u && std::abs(c.y - mid.y) < 1.5 * t->GetHeight()) holdsText = true;
      if (holdsText) break;
    }
    if (!holdsText) continue;
    Item item = LineItem(SegOf(*line));
    item.entity = static_cast<int>(carrierEntry.size());
    carriers.Add(item);
    carrierEntry.push_back(static_cast<int>(i));
  }
  std::vector<int> movableOfCarrier(carrierEntry.size(), -1);
  const auto movableOf = [&](int carrier) {
    int& m = movableOfCarrier[static_cast<std::size_t>(carrier)];
    if (m < 0) {
      m = static_cast<int>(d.movables.size());
      Movable mv;
      mv.rank = 2;
      const int entry = carrierEntry[static_cast<std::size_t>(carrier)];
      mv.first = entry;
      mv.bodies.push_back(d.entries[static_cast<std::size_t>(entry)].source);
      mv.lines.push_back(SegOf(*As<_2dLine>(d.entries[static_cast<std::size_t>(entry)].shape)));
      d.groupOf[static_cast<std::size_t>(entry)] = m;
      d.movables.push_back(mv);
    }
    return m;
  };
  // The carrier a text or bubble stands on: the one it fits best, within
  // reach.  A bar label's text stands over the middle of its leader, a unit
  // and half its height off it (an opening's half its height); a bubble
  // sits on the leader's line, its radius beyond an end.
  std::vector<int> held(2 * carrierEntry.size(), 0);  // marks and texts each carrier holds
  // A bar's label stands on a bar's label line, an opening's text on an
  // opening's leader, never one on the other's.
  const auto carrierNear = [&](const _2dPoint& p, double reach, double offsetA, double offsetB, bool atEnd, int kind) {
    int best = -1;
    double least = reach;
    const Box probe{p.x - 4.0 * reach, p.y - 4.0 * reach, p.x + 4.0 * reach, p.y + 4.0 * reach};
    carriers.Any(probe, [&](const Item& c) {
      const bool opening = d.entries[static_cast<std::size_t>(carrierEntry[static_cast<std::size_t>(c.entity)])].kind ==
                           kKindOpening;
      if (opening != (kind == kKindOpening)) return false;
      const _2dVector d = c.seg.b - c.seg.a;
      const double length = d.GetLength();
      if (!(length > 0.0)) return false;
      const _2dVector t = d * (1.0 / length), n(-t.y, t.x);
      double misfit = 0.0;
      if (atEnd) {
        const double along = (p - c.seg.a).Dot(t), across = std::abs((p - c.seg.a).Dot(n));
        misfit = across + std::min(std::abs(along - length - offsetA), std::abs(-along - offsetA));
      } else {
        const _2dPoint mid(0.5 * (c.seg.a.x + c.seg.b.x), 0.5 * (c.seg.a.y + c.seg.b.y));
        const double along = std::abs((p - mid).Dot(t)), across = std::abs((p - mid).Dot(n));
        misfit = along + std::min(std::abs(across - offsetA), std::abs(across - offsetB));
      }
      // Two labels drawn on one spot: each keeps its own leader.
      misfit += 1e-6 * u * held[2 * static_cast<std::size_t>(c.entity) + (atEnd ? 0 : 1)];
      if (misfit < least - 1e-9 || (misfit <= least + 1e-9 && best >= 0 && c.entity < best)) {
        least = misfit;
        best = c.entity;
      }
      return false;
    });
    return best;
  };

  std::vector<int> freeTexts;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    if (d.groupOf[i] >= 0) continue;
    const auto text = As<_Text>(en.shape);
    const auto mark = As<Ordinal>(en.shape);
    const auto dim = As<_2dAlignedDimension>(en.shape);
    if (dim) {
      Movable mv;
      mv.rank = en.kind == kKindRangeDimension ? 1 : 0;
      mv.bothWays = true;
      mv.length = (dim->GetSecondPoint() - dim->GetFirstPoint()).GetLength();
      mv.first = static_cast<int>(i);
      mv.dim = As<_2dAlignedDimension>(en.source);
      mv.dimShape = dim;
      mv.step = 0.5 * std::abs(dim->GetTextHeight());
      mv.name = dim->GetDisplayText();
      d.groupOf[i] = static_cast<int>(d.movables.size());
      d.movables.push_back(mv);
      continue;
    }
    if ((text || mark) && IsLabelKind(en.kind)) {
      const _2dPoint c = en.box.Centre();
      int carrier = -1;
      if (text) {
        const double h = text->GetHeight();
        carrier = carrierNear(c, u + h, u + 0.5 * h, 0.5 * h, false, en.kind);
      } else {
        carrier = carrierNear(c, 0.5 * u + 0.5 * std::abs(mark->GetDiameter()), 0.5 * std::abs(mark->GetDiameter()), 0.0,
                              true, en.kind);
      }
      if (carrier >= 0) {
        ++held[2 * static_cast<std::size_t>(carrier) + (text ? 1 : 0)];
        const int m = movableOf(carrier);
        d.movables[static_cast<std::size_t>(m)].bodies.push_back(en.source);
        d.groupOf[i] = m;
        continue;
      }
    }
    if ((text || mark) && IsFreeTextKind(en.kind)) {
      freeTexts.push_back(static_cast<int>(i));
      continue;
    }
    if ((text || mark) && IsLabelKind(en.kind)) {
      Movable mv;
      mv.rank = 3;
      mv.first = static_cast<int>(i);
      mv.bodies.push_back(en.source);
      d.groupOf[i] = static_cast<int>(d.movables.size());
      d.movables.push_back(mv);
    }
  }
  // Result and slab labels standing side by side (a stack of result rows)
  // move together.
  {
    std::vector<int> parent(freeTexts.size());
    for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = static_cast<int>(k);
    const auto root = [&](int k) {
      while (parent[static_cast<std::size_t>(k)] != k) k = parent[static_cast<std::size_t>(k)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])];
      return k;
    };
    // Each group's members; two groups join only where no text of one lies
    // on a text of the other, so a group placed whole never carries a
    // text lying on another (the stacks of two places on one spot stay
    // apart and are placed each on its own).
    std::vector<std::vector<int>> members(freeTexts.size());
    std::vector<Item> shapes;
    for (std::size_t k = 0; k < freeTexts.size(); ++k) {
      members[k] = {static_cast<int>(k)};
      const Entry& en = d.entries[static_cast<std::size_t>(freeTexts[k])];
      shapes.push_back(ShapeItem(en, en.box));
    }
    const auto groupsMeet = [&](int a, int b) {
      for (const int i : members[static_cast<std::size_t>(a)])
        for (const int j : members[static_cast<std::size_t>(b)])
          if (const Item &p = shapes[static_cast<std::size_t>(i)], &q = shapes[static_cast<std::size_t>(j)];
              ShapesMeet(p, q, PairTolerance(p, q, d.tol)))
            return true;
      return false;
    };
    CellGrid near(d.cell);
    for (std::size_t k = 0; k < freeTexts.size(); ++k) {
      const Entry& en = d.entries[static_cast<std::size_t>(freeTexts[k])];
      const Box grown = en.box.Grown(0.25 * std::min(en.box.x1 - en.box.x0, en.box.y1 - en.box.y0));
      near.Any(grown, [&](const Item& other) {
        // Only texts turned alike join (a result set's rows), and only
        // where they do not lie on each other already.
        const Entry& o = d.entries[static_cast<std::size_t>(freeTexts[static_cast<std::size_t>(other.entity)])];
        const auto ta = As<_Text>(en.shape), tb = As<_Text>(o.shape);
        const bool alike = ta && tb && std::abs(std::remainder(ta->GetRotation() - tb->GetRotation(), g_Pi)) < 1e-6;
        const Item& p = shapes[k];
        const Item& q = shapes[static_cast<std::size_t>(other.entity)];
        if (alike && BoxesMeet(other.box, grown, 0.0) && !ShapesMeet(p, q, PairTolerance(p, q, d.tol))) {
          const int a = root(static_cast<int>(k)), b = root(other.entity);
          if (a != b && !groupsMeet(a, b)) {
            const int keep = std::min(a, b), gone = std::max(a, b);
            parent[static_cast<std::size_t>(gone)] = keep;
            auto& into = members[static_cast<std::size_t>(keep)];
            auto& from = members[static_cast<std::size_t>(gone)];
            into.insert(into.end(), from.begin(), from.end());
            from.clear();
          }
        }
        return false;
      });
      Item item;
      item.box = grown;
      item.entity = static_cast<int>(k);
      near.Add(item);
    }
    std::vector<int> movableOfRoot(freeTexts.size(), -1);
    for (std::size_t k = 0; k < freeTexts.size(); ++k) {
      const int r = root(static_cast<int>(k));
      int& m = movableOfRoot[static_cast<std::size_t>(r)];
      if (m < 0) {
        m = static_cast<int>(d.movables.size());
        Movable mv;
        mv.rank = 3;
        mv.first = freeTexts[k];
        d.movables.push_back(mv);
      }
      d.movables[static_cast<std::size_t>(m)].bodies.push_back(d.entries[static_cast<std::size_t>(freeTexts[k])].source);
      d.groupOf[static_cast<std::size_t>(freeTexts[k])] = m;
    }
  }
  // Leader legs: a line with one end on a carrier follows it with that end.
  // Two labels drawn from one spot have leaders ending at one point, each on
  // its own label line: a leader goes to the line holding fewest legs yet.
  std::vector<int> legsHeld(carrierEntry.size(), 0);
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    if (d.groupOf[i] >= 0 || (en.kind != kKindReinFirstLeader && en.kind != kKindOpening)) continue;
    const auto line = As<_2dLine>(en.shape);
    if (!line) continue;
    const _2dPoint ends[2] = {line->GetStartPoint(), line->GetEndPoint()};
    int found = -1;
    bool endMoves = true;
    for (int k = 0; k < 2 && found < 0; ++k) {
      const _2dPoint p = ends[k];
      const Box probe{p.x - d.tol, p.y - d.tol, p.x + d.tol, p.y + d.tol};
      int best = -1;
      carriers.Any(probe, [&](const Item& c) {
        if (PointSegDistance(p, c.seg.a, c.seg.b) > 1e-3 * u) return false;
        const int held = legsHeld[static_cast<std::size_t>(c.entity)];
        if (best < 0 || held < legsHeld[static_cast<std::size_t>(best)] ||
            (held == legsHeld[static_cast<std::size_t>(best)] && c.entity < best))
          best = c.entity;
        return false;
      });
      if (best >= 0) {
        const Seg& c = SegOf(*As<_2dLine>(d.entries[static_cast<std::size_t>(carrierEntry[static_cast<std::size_t>(best)])].shape));
        if (PointSegDistance(ends[1 - k], c.a, c.b) <= 1e-3 * u) continue;
        found = best;
        endMoves = k == 1;
      }
    }
    if (found < 0) continue;
    ++legsHeld[static_cast<std::size_t>(found)];
    const int m = movableOf(found);
    Movable& mv = d.movables[static_cast<std::size_t>(m)];
    mv.legs.push_back({As<_2dLine>(en.source), SegOf(*line), endMoves});
    d.groupOf[i] = m;
  }
  // Labels brought level (a wall's two faces) move as one item: the second
  // label's parts join the first's.
  if (!together.empty()) {
    std::unordered_map<const Entity*, std::size_t> entryOf;
    for (std::size_t i = 0; i < d.entries.size(); ++i) entryOf[d.entries[i].source.get()] = i;
    std::vector<bool> gone(d.movables.size(), false);
    for (const EntityList& list : together) {
      int keep = -1;
      for (const EntityPtr& e : list) {
        const auto it = entryOf.find(e.get());
        if (it == entryOf.end()) continue;
        const int m = d.groupOf[it->second];
        if (m < 0 || d.movables[static_cast<std::size_t>(m)].dim) continue;
        if (keep < 0) {
          keep = m;
          continue;
        }
        if (m == keep) continue;
        // Two labels lying on each other already cannot be cleared by one
        // move: each then moves on its own.
        bool meet = false;
        for (std::size_t i = 0; i < d.entries.size() && !meet; ++i) {
          if (d.groupOf[i] != keep || !(As<_Text>(d.entries[i].shape) || As<Ordinal>(d.entries[i].shape))) continue;
          const Item a = ShapeItem(d.entries[i], d.entries[i].box);
          for (std::size_t j = 0; j < d.entries.size() && !meet; ++j) {
            if (d.groupOf[j] != m || !(As<_Text>(d.entries[j].shape) || As<Ordinal>(d.entries[j].shape))) continue;
            const Item b = ShapeItem(d.entries[j], d.entries[j].box);
            meet = ShapesMeet(a, b, PairTolerance(a, b, d.tol));
          }
        }
        if (meet) continue;
        Movable& into = d.movables[static_cast<std::size_t>(keep)];
        Movable& from = d.movables[static_cast<std::size_t>(m)];
        into.bodies.insert(into.bodies.end(), from.bodies.begin(), from.bodies.end());
        into.legs.insert(into.legs.end(), from.legs.begin(), from.legs.end());
        into.lines.insert(into.lines.end(), from.lines.begin(), from.lines.end());
        into.first = std::min(into.first, from.first);
        from = Movable();
        gone[static_cast<std::size_t>(m)] = true;
        for (int& g : d.groupOf)
          if (g == m) g = keep;
      }
    }
    std::vector<int> renumber(d.movables.size(), -1);
    std::vector<Movable> kept;
    for (std::size_t m = 0; m < d.movables.size(); ++m)
      if (!gone[m]) {
        renumber[m] = static_cast<int>(kept.size());
        kept.push_back(std::move(d.movables[m]));
      }
    d.movables = std::move(kept);
    for (int& g : d.groupOf)
      if (g >= 0) g = renumber[static_cast<std::size_t>(g)];
  }
  // Range figures carry the small circles where their line crosses the bars.
  CellGrid rangeLines(d.cell);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (!mv.dim || mv.rank != 1) continue;
    const DimensionShape s = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
    if (!s.valid) continue;
    rangeLines.Add(LineItem(s.line, static_cast<int>(m)));
  }
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    if (d.groupOf[i] >= 0 || en.kind != kKindRangeDimension) continue;
    const auto circle = As<_3dCircle>(en.shape);
    if (!circle) continue;
    const _2dPoint c(circle->GetCenter().x, circle->GetCenter().y);
    int owner = -1;
    rangeLines.Any(Box{c.x - d.tol, c.y - d.tol, c.x + d.tol, c.y + d.tol}, [&](const Item& line) {
      if (PointSegDistance(c, line.seg.a, line.seg.b) > 1e-3 * u) return false;
      if (owner < 0 || line.group < owner) owner = line.group;
      return false;
    });
    if (owner < 0) continue;
    d.movables[static_cast<std::size_t>(owner)].bodies.push_back(en.source);
    d.groupOf[i] = owner;
  }
  // The bars' segments, where a leader's fixed end may stand.
  CellGrid bars(d.cell);
  for (const Entry& en : d.entries)
    if (const auto p = As<_2dPolyline>(en.shape); p && en.kind == kKindReinLine) {
      std::vector<Seg> segs;
      PolylineSegs(*p, segs);
      for (const Seg& seg : segs) bars.Add(LineItem(seg));
    }
  // What each movable item shows now, and how it steps.
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (mv.dim) continue;
    double height = 0.0;
    std::string markName, textName;  // named as "mark 6 14%%13114@200"
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
      if (d.groupOf[i] != static_cast<int>(m)) continue;
      const Entry& en = d.entries[i];
      if (const auto t = As<_Text>(en.shape)) {
        mv.boxes.push_back(ShapeItem(en, en.box));
        height = std::max(height, t->GetHeight());
        if (textName.empty()) textName = t->GetText();
      } else if (const auto o = As<Ordinal>(en.shape)) {
        mv.boxes.push_back(ShapeItem(en, en.box));
        height = std::max(height, 0.5 * std::abs(o->GetDiameter()));
        if (markName.empty()) markName = NameOf(en.shape);
      }
    }
    mv.name = markName.empty() ? textName : textName.empty() ? markName : markName + " " + textName;
    for (const Leg& leg : mv.legs) mv.lines.push_back(leg.drawn);
    if (!mv.legs.empty()) {
      const Leg& leg = mv.legs.front();
      const _2dVector v = leg.endMoves ? leg.drawn.b - leg.drawn.a : leg.drawn.a - leg.drawn.b;
      if (v.GetLength() > 1e-9 * u) {
        mv.out = v * (1.0 / v.GetLength());
        mv.hasOut = true;
      }
    }
    mv.step = 0.5 * (height > 0.0 ? height : 3.0 * u);
    if (mv.name.empty()) mv.name = "a label";
    if (mv.hasOut && mv.legs.size() == 1 && mv.lines.size() == 2) {
      const auto run = std::find_if(runs.begin(), runs.end(),
                                    [&](const auto& r) { return r.first.get() == mv.legs.front().source.get(); });
      if (run != runs.end()) {
        mv.runs = true;
        mv.run = run->second;
        // A label line along the leader is passed over when taken across.
        const _2dVector c = mv.lines.front().b - mv.lines.front().a;
        if (std::abs(c.x * mv.out.y - c.y * mv.out.x) <= 1e-6 * std::max(c.GetLength(), u))
          mv.along = std::abs(c.Dot(mv.out));
      }
    }
    if (mv.hasOut && mv.legs.size() == 1 && !mv.runs) {
      const Leg& leg = mv.legs.front();
      const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
      // Only where the leader starts on one bar alone: where bars cross or
      // lie on each other, which one it labels is not known here.
      const Seg* longest = nullptr;
      double longestLength = 0.0;
      int on = 0;
      bars.Any(Box{fixed.x - d.tol, fixed.y - d.tol, fixed.x + d.tol, fixed.y + d.tol}, [&](const Item& bar) {
        if (PointSegDistance(fixed, bar.seg.a, bar.seg.b) > d.tol) return false;
        ++on;
        longest = &bar.seg;
        longestLength = (bar.seg.b - bar.seg.a).GetLength();
        return on > 1;
      });
      if (on == 1 && longestLength > 0.0) {
        const _2dVector e = (longest->b - longest->a) * (1.0 / longestLength);
        const _2dPoint mid(0.5 * (longest->a.x + longest->b.x), 0.5 * (longest->a.y + longest->b.y));
        const _2dVector w = e * (-2.0 * (fixed - mid).Dot(e));
        // Only a slide as far as a few text heights is another place.
        if (w.GetLength() > 8.0 * mv.step) {
          mv.slide = w;
          mv.slides = true;
        }
      }
    }
  }
  std::stable_sort(d.movables.begin(), d.movables.end(), [](const Movable& a, const Movable& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.length != b.length) return a.length > b.length;
    // Labels with more legs (two labels brought level) are the hardest to
    // place: they go before single labels.
    if (a.legs.size() != b.legs.size()) return a.legs.size() > b.legs.size();
    return a.first < b.first;
  });
  // Entries point at their item by position after the sort.
  {
    // Re-derive the group of each entry from the bodies and legs lists.
    std::unordered_map<const Entity*, int> at;
    for (std::size_t m = 0; m < d.movables.size(); ++m) {
      for (const EntityPtr& e : d.movables[m].bodies) at[e.get()] = static_cast<int>(m);
      for (const Leg& l : d.movables[m].legs) at[l.source.get()] = static_cast<int>(m);
      if (d.movables[m].dim) at[d.movables[m].dim.get()] = static_cast<int>(m);
    }
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
      const auto it = at.find(d.entries[i].source.get());
      d.groupOf[i] = it == at.end() ? -1 : it->second;
    }
  }
  return d;
}

// Files the fixed entities: texts and bubbles, bars with their width, and
// the other lines as outlines to keep clear of where possible.
void FileFixed(const Drawing& d, CellGrid& grid) {
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    if (d.groupOf[i] >= 0) continue;
    const Entry& en = d.entries[i];
    Item item;
    item.entity = static_cast<int>(i);
    if (As<_Text>(en.shape) || As<Ordinal>(en.shape)) {
      Item shape = ShapeItem(en, en.box);
      shape.entity = item.entity;
      grid.Add(shape);
      continue;
    }
    std::vector<Seg> segs;
    if (const auto p = As<_2dPolyline>(en.shape)) PolylineSegs(*p, segs);
    else if (const auto l = As<_2dLine>(en.shape)) segs.push_back(SegOf(*l));
    else {
      item.box = en.box;
      item.hard = false;
      grid.Add(item);
      continue;
    }
    for (const Seg& s : segs) {
      item.line = true;
      item.seg = s;
      item.box = s.Bounds();
      item.hard = en.kind == kKindReinLine;
      item.barrier = en.kind == kTitleKind;
      grid.Add(item);
    }
  }
}

// When the legs of a place matter: never (the item's own place, kept
// wherever no text lies on it), only where the place is clear otherwise, or
// always.
enum class LegsWanted { kNever, kWhereClear, kAlways };

struct Verdict {
  bool hard = true;
  bool soft = true;
  bool lead = true;  // its leaders cross no dimension line, title or text, and no leader runs over it
  // What a reader sees of its leaders: how often they cross a dimension
  // line or another label's leader (or a leader runs over its texts), and
  // whether one runs over a text or across a title.
  int crossings = 0;
  bool blind = false;
};

// What the item's boxes, its level lines (`lines`: a label's leader under
// its text, a dimension's lines) and its legs (leaders from the bar,
// stretched as it moves) would meet at a place.
Verdict Check(CellGrid& grid, const std::vector<Item>& boxes, const std::vector<Seg>& lines,
              const std::vector<Seg>& legs, double tol, LegsWanted legsWanted = LegsWanted::kAlways) {
  Verdict v;
  for (const Item& b : boxes) {
    grid.Any(b.box.Grown(kClearanceShare * b.height), [&](const Item& it) {
      const bool meets = it.line ? SegMeetsBox(it.seg, b.box, tol) : ShapesMeet(it, b, PairTolerance(it, b, tol));
      if (!meets) return false;
      if (it.hard) v.hard = false;
      else if (it.leader) {
        v.lead = false;
        ++v.crossings;
      } else v.soft = false;
      return !v.hard;
    });
    if (!v.hard) return v;
  }
  // The level lines run over no text, and cross no dimension line or title.
  for (const Seg& s : lines) {
    grid.AnyAlong(s, [&](const Item& it) {
      if (it.line) {
        if (it.barrier && SegsCross(s, it.seg, tol)) {
          v.lead = false;
          ++v.crossings;
          v.blind = v.blind || it.group < 0;
        }
        return false;
      }
      if (it.text && SegMeetsBox(s, it.box, tol)) v.hard = false;
      return !v.hard;
    });
    if (!v.hard) return v;
  }
  // Nor do the legs, wherever the place is clear so far and the answer
  // wanted; each crossing of a dimension line or of another label's leader
  // is counted, a leg over a text or across a title ends the count.
  for (const Seg& s : legs) {
    if (v.blind || legsWanted == LegsWanted::kNever || (legsWanted == LegsWanted::kWhereClear && !v.soft)) break;
    grid.AnyAlong(s, [&](const Item& it) {
      if (!it.line) {
        if (it.text && SegMeetsBox(s, it.box, tol)) v.blind = true;
      } else if ((it.barrier || it.leader) && SegsCross(s, it.seg, tol)) {
        ++v.crossings;
        if (it.barrier) v.lead = false;
        if (it.barrier && it.group < 0) v.blind = true;
      }
      if (v.blind) v.lead = false;
      return v.blind;
    });
  }
  return v;
}

// A place tried: the label moved by `v`; its leaders' moving ends by `v`
// and `end` more, their fixed ends by `start` (a label taken across the
// group of bars its leader runs over).
struct Try {
  _2dVector v;
  _2dVector end;
  _2dVector start;
  Try(const _2dVector& offset) : v(offset) {}  // NOLINT: a plain move
  Try(const _2dVector& offset, const _2dVector& endMore, const _2dVector& startMove)
      : v(offset), end(endMore), start(startMove) {}
};

// A place aside of a label's leader, in steps: out along the leader, aside
// of it, and whether on the other side of the bar.
struct Aside {
  int out = 0, aside = 0;
  bool other = false;
};

// The places aside, nearest first: a few steps aside at every distance out,
// then as far as an elbow turns the leader (every second step out, either
// side of the bar), then straight out further.  One list for every label.
const std::vector<Aside>& AsidePlaces() {
  static const std::vector<Aside> places = [] {
    constexpr int kOut = 24, kAside = 8, kFar = 48, kElbow = 24;
    std::vector<Aside> a;
    for (int k = 0; k <= kOut; ++k)
      for (int j = 1; j <= kAside; ++j)
        for (const int sign : {1, -1}) a.push_back({k, sign * j, false});
    for (int r = kAside + 1; r <= kElbow; ++r)
      for (int k = 0; k <= kFar; k += 2)
        for (const int sign : {1, -1}) {
          a.push_back({k, sign * r, false});
          a.push_back({k, sign * r, true});
        }
    for (int k = kOut + 1; k <= kFar; ++k)
      for (int j = 0; j <= kAside; ++j)
        for (const int sign : {1, -1}) {
          a.push_back({k, sign * j, false});
          if (j == 0) break;
        }
    std::stable_sort(a.begin(), a.end(), [](const Aside& x, const Aside& y) {
      return x.out * x.out + x.aside * x.aside < y.out * y.out + y.aside * y.aside;
    });
    return a;
  }();
  return places;
}

// The places tried, in order: where it stands; out along its leader; the
// other side of the bar (across the group a leader runs over); then out
// with the leader turned aside.
std::vector<Try> Offsets(const Movable& mv, double stride = 1.0) {
  constexpr int kOut = 24, kFar = 48;
  std::vector<Try> v{_2dVector(0.0, 0.0)};
  const double s = mv.step * stride;
  if (mv.hasOut) {
    const _2dVector d = mv.out, p(-d.y, d.x);
    for (int k = 1; k <= kOut; ++k) v.push_back(d * (k * s));
    double reach = 0.0;
    for (const Leg& leg : mv.legs) reach = std::max(reach, (leg.drawn.b - leg.drawn.a).GetLength());
    // The other side: mirrored through the leader's start, or across the
    // group the leader runs over.
    const _2dVector across = d * -(2.0 * reach - mv.run + mv.along);
    const _2dVector end = d * mv.along, start = d * mv.run;
    const auto other = [&](const _2dVector& w) { return mv.runs ? Try(across + w, end, start) : Try(across + w); };
    for (int k = 0; k <= kOut; ++k) v.push_back(other(d * (-k * s)));
    // Slid along its bar to the place mirrored about the bar's middle, and
    // out along its leader from there.
    if (mv.slides)
      for (int k = 0; k <= kOut; ++k) v.push_back(Try(mv.slide + d * (k * s), _2dVector(0.0, 0.0), mv.slide));
    // Then out with the leader turned aside, and further out with it turned
    // by an elbow on either side of the bar, the shortest leaders first.
    // A leader turned more than half a right angle off its way out would
    // run along its bar rather than away from it: those places are left.
    for (const Aside& a : AsidePlaces()) {
      if (std::abs(a.aside) * s > reach + a.out * s) continue;
      const _2dVector w = d * (a.out * s) + p * (a.aside * s);
      v.push_back(a.other ? other(d * (-a.out * s) + p * (a.aside * s)) : Try(w));
    }
    return v;
  }
  // A text without a leader: rings of places around it, nearest first.
  for (int r = 1; r <= kFar; ++r)
    for (const auto& [x, y] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
      v.push_back(_2dVector(x * r * s, y * r * s));
  return v;
}

// The leg as drawn after the try.
Seg LegAfter(const Leg& leg, const Try& t) {
  Seg s = leg.drawn;
  _2dPoint& moving = leg.endMoves ? s.b : s.a;
  _2dPoint& fixed = leg.endMoves ? s.a : s.b;
  moving = moving + t.v + t.end;
  fixed = fixed + t.start;
  return s;
}

void Apply(Movable& mv, const Try& t, AcadViewBoard& board) {
  const _2dVector& v = t.v;
  if (v.GetLength() == 0.0) return;
  const _3dVector v3(v.x, v.y, 0.0);
  for (const EntityPtr& e : mv.bodies) {
    e->Move(v3);
    board.UpdateEntity(e);
  }
  for (Leg& leg : mv.legs) {
    const Seg s = LegAfter(leg, t);
    leg.source->SetStartPoint(s.a);
    leg.source->SetEndPoint(s.b);
    board.UpdateEntity(leg.source);
  }
  if (mv.dim) {
    mv.dim->SetLinePoint(mv.dim->GetLinePoint() + v);
    board.UpdateEntity(mv.dim);
  }
}

// A label's text runs into its own bubble where its box (the wider of the
// two renderings) is longer than the level leader the view drew it over:
// the leader reaches out at both ends by what is missing, the bubble moves
// out with its end and the leg from the bar follows the other end, so the
// text keeps its place with a clearance to its bubble.  Answers whether
// any label was lengthened.
bool FitLabels(const Drawing& d, AcadViewBoard& board) {
  bool fitted = false;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (mv.dim) continue;
    std::vector<std::size_t> texts, marks, carriers;
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
      if (d.groupOf[i] != static_cast<int>(m)) continue;
      const Entry& en = d.entries[i];
      if (As<_Text>(en.shape)) texts.push_back(i);
      else if (As<Ordinal>(en.shape)) marks.push_back(i);
      else if (en.kind == kKindReinSecondLeader && As<_2dLine>(en.shape)) carriers.push_back(i);
    }
    for (const std::size_t c : carriers) {
      const auto line = As<_2dLine>(d.entries[c].shape);
      const _2dPoint a = line->GetStartPoint(), b = line->GetEndPoint();
      const double length = (b - a).GetLength();
      if (!(length > 0.0)) continue;
      const _2dPoint mid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
      // The bubble beyond one end, and the texts over the middle.
      for (const std::size_t k : marks) {
        const Item bubble = ShapeItem(d.entries[k], d.entries[k].box);
        const bool atEnd = (bubble.centre - b).GetLength() < (bubble.centre - a).GetLength();
        const _2dPoint end = atEnd ? b : a;
        const _2dVector t = (end - (atEnd ? a : b)) * (1.0 / length);
        if (std::abs((bubble.centre - end).Dot(_2dVector(-t.y, t.x))) > 0.5 * bubble.radius ||
            (bubble.centre - end).GetLength() > bubble.radius + d.unit)
          continue;
        double reach = -1e300;  // how far the texts over the middle reach towards the bubble
        double height = 0.0;
        std::vector<std::size_t> over;
        for (const std::size_t j : texts) {
          const Item text = ShapeItem(d.entries[j], d.entries[j].box);
          const _2dVector off = text.box.Centre() - mid;
          if (std::abs(off.Dot(t)) > 0.25 * length || std::abs(off.Dot(_2dVector(-t.y, t.x))) > d.unit + text.height)
            continue;
          _2dPoint corners[4];
          if (text.turned) std::copy(std::begin(text.corners), std::end(text.corners), corners);
          else BoxCorners(text.box, corners);
          for (const _2dPoint& p : corners) reach = std::max(reach, (p - mid).Dot(t));
          height = std::max(height, text.height);
          over.push_back(j);
        }
        if (over.empty()) continue;
        const double room = (bubble.centre - mid).Dot(t) - bubble.radius;
        const double lack = reach + kClearanceShare * height - room;
        if (!(lack > d.tol)) continue;
        // Both ends reach out by the lack: the text stays where the view
        // put it, the bubble moves out and the leg from the bar follows the
        // leader's other end.
        const _2dVector out = t * lack;
        const _2dPoint elbow = atEnd ? a : b;
        const auto source = As<_2dLine>(d.entries[c].source);
        source->SetEndPoint(source->GetEndPoint() + (atEnd ? out : out * -1.0));
        source->SetStartPoint(source->GetStartPoint() + (atEnd ? out * -1.0 : out));
        board.UpdateEntity(source);
        d.entries[k].source->Move(_3dVector(out.x, out.y, 0.0));
        board.UpdateEntity(d.entries[k].source);
        for (const Leg& leg : mv.legs) {
          const _2dPoint end = leg.endMoves ? leg.drawn.b : leg.drawn.a;
          if ((end - elbow).GetLength() > 1e-3 * d.unit) continue;
          if (leg.endMoves) leg.source->SetEndPoint(leg.source->GetEndPoint() - out);
          else leg.source->SetStartPoint(leg.source->GetStartPoint() - out);
          board.UpdateEntity(leg.source);
        }
        fitted = true;
      }
    }
  }
  return fitted;
}

}  // namespace

TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, AcadViewBoard& board) {
  return PlaceDrawingTexts(entities, {}, board);
}

TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, const std::vector<EntityList>& together,
                                       AcadViewBoard& board, const std::vector<std::pair<EntityPtr, double>>& runs) {
  TextPlacementOutcome out;
  Drawing d = Sort(entities, board, together, runs);
  if (FitLabels(d, board)) d = Sort(entities, board, together, runs);
  CellGrid grid(d.cell);
  FileFixed(d, grid);
  out.movable = static_cast<int>(d.movables.size());
  // Every dimension line stands from the start, so that no figure placed
  // before it settles on it; a dimension moved files its lines anew.
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (!mv.dim) continue;
    const DimensionShape s = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
    if (!s.valid) continue;
    for (const Seg* seg : {&s.line, &s.first, &s.second}) {
      Item item = LineItem(*seg, static_cast<int>(m));
      item.barrier = seg == &s.line;
      mv.filed.push_back(grid.Add(item));
    }
  }
  // Places a dimension's figure: its line moved out or in, the figure slid
  // along it, the first place clear of everything (or clear but for
  // outlines); files what it takes.
  struct Placed {
    bool valid = false, clear = false, moved = false;
  };
  const auto placeDimension = [&](Movable& mv, int group) {
    Placed result;
    const _2dPoint line = mv.dimShape->GetLinePoint();
    const DimensionShape here = ShapeOf(*mv.dimShape, line, board);
    if (!here.valid) return result;
    result.valid = true;
    std::vector<_2dVector> offsets{_2dVector(0.0, 0.0)};
    // A range figure may have to pass the end of a bar it stands on.
    const int steps = mv.rank == 1 ? 48 : 16;
    for (int k = 1; k <= steps; ++k) {
      offsets.push_back(here.normal * (k * mv.step));
      if (mv.bothWays) offsets.push_back(here.normal * (-k * mv.step));
    }
    // At each place of the line, the figure at the middle first, then slid
    // along the line either way (a bar crossing the middle), never past
    // the line's ends.
    const double drawnShift = mv.dimShape->GetTextShift();
    std::vector<double> shifts{drawnShift};
    // A figure on its line stays between the line's ends; a figure lifted
    // clear of a short line may stand beside it, past the end by its width
    // (a chain of short dimensions: a figure clear of its neighbour's).
    const double room = here.lifted ? 0.5 * here.length + here.width : 0.5 * (here.length - here.width) - mv.step;
    for (int j = 1; j * mv.step <= room; ++j)
      for (const double sign : {1.0, -1.0}) shifts.push_back(sign * j * mv.step);
    bool found = false, foundHard = false;
    _2dVector chosen(0.0, 0.0), firstHard;
    double chosenShift = drawnShift, firstHardShift = drawnShift;
    for (const _2dVector& v : offsets) {
      for (const double shift : shifts) {
        const DimensionShape s = ShapeOf(*mv.dimShape, line + v, board, shift);
        Item figure;
        figure.box = s.text;
        figure.text = true;
        figure.height = 2.0 * mv.step;
        for (const int id : mv.filed) grid.Kill(id);
        const Verdict verdict = Check(grid, {figure}, {s.line, s.first, s.second}, {}, d.tol);
        const bool drawn = v.GetLength() == 0.0 && shift == drawnShift;
        if (verdict.hard && (verdict.soft || drawn)) {
          chosen = v;
          chosenShift = shift;
          found = true;
          break;
        }
        if (verdict.hard && !foundHard) {
          foundHard = true;
          firstHard = v;
          firstHardShift = shift;
        }
      }
      if (found) break;
    }
    if (!found && foundHard) {
      chosen = firstHard;
      chosenShift = firstHardShift;
      found = true;
    }
    result.clear = found;
    Apply(mv, chosen, board);
    result.moved = chosen.GetLength() > 0.0;
    if (chosenShift != drawnShift) {
      mv.dim->SetTextShift(chosenShift);
      board.UpdateEntity(mv.dim);
      result.moved = true;
    }
    const DimensionShape s = ShapeOf(*mv.dimShape, line + chosen, board, chosenShift);
    Item text;
    text.box = s.text;
    text.text = true;
    text.height = 2.0 * mv.step;
    text.group = group;
    mv.placed.clear();
    mv.placed.push_back(grid.Add(text));
    for (const Seg* seg : {&s.line, &s.first, &s.second}) {
      Item item = LineItem(*seg, group);
      item.barrier = seg == &s.line;
      mv.placed.push_back(grid.Add(item));
    }
    return result;
  };
  // Per item: whether it moved off its first place, and whether it stands
  // clear (a range figure that gave way is placed twice).
  std::vector<bool> movedOf(d.movables.size(), false), clearOf(d.movables.size(), true);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    const int group = static_cast<int>(m);
    _2dVector chosen(0.0, 0.0);
    bool clear = false;
    bool moved = false;  // a dimension's line moved or its figure slid along it
    if (mv.dim) {
      const Placed placed = placeDimension(mv, group);
      if (!placed.valid) continue;
      clear = placed.clear;
      moved = placed.moved;
      if (!clear && mv.rank == 1) {
        // A range figure whose every place an earlier range figure's line
        // crosses: those figures give way (taken up again, and placed anew
        // after it), so that the figure with less room takes its place
        // first.
        std::vector<int> blocking;
        const DimensionShape here = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
        grid.Any(here.text, [&](const Item& it) {
          if (it.line && it.barrier && it.group >= 0 && it.group < group &&
              d.movables[static_cast<std::size_t>(it.group)].rank == 1 && SegMeetsBox(it.seg, here.text, d.tol) &&
              std::find(blocking.begin(), blocking.end(), it.group) == blocking.end())
            blocking.push_back(it.group);
          return false;
        });
        std::sort(blocking.begin(), blocking.end());
        if (!blocking.empty()) {
          for (const int b : blocking)
            for (const int id : d.movables[static_cast<std::size_t>(b)].placed) grid.Kill(id);
          for (const int id : mv.placed) grid.Kill(id);
          const Placed again = placeDimension(mv, group);
          clear = again.clear;
          moved = moved || again.moved;
          for (const int b : blocking) {
            Movable& other = d.movables[static_cast<std::size_t>(b)];
            for (const int id : other.placed) grid.Kill(id);
            const Placed anew = placeDimension(other, b);
            clearOf[static_cast<std::size_t>(b)] = anew.clear;
            movedOf[static_cast<std::size_t>(b)] = movedOf[static_cast<std::size_t>(b)] || anew.moved;
          }
        }
      }
    } else {
      bool foundHard = false, foundNear = false;
      Try firstHard(_2dVector(0.0, 0.0)), best(_2dVector(0.0, 0.0)), taken(_2dVector(0.0, 0.0));
      int bestCost = 0;        // of the best place clear but for its leaders: what they cross
      double bestLength = 0.0;  // and how long they are
      double reach2 = 0.0;  // the square of how far a place may be once one clear but for its leaders is found
      int beyondNear = 0;   // places tried since
      const std::size_t carriers = mv.lines.size() - mv.legs.size();
      std::vector<Item> boxes;
      std::vector<Seg> lines, legs;
      // Where every place is taken by a text or a bar, the same pattern of
      // places at twice the stride, reaching twice as far.
      for (const double stride : {1.0, 2.0}) {
        if (stride > 1.0 && (clear || foundHard)) break;
        for (const Try& t : Offsets(mv, stride)) {
          const _2dVector& v = t.v;
          // A place whose leaders cross nothing is worth a few text heights
          // more than the nearest place clear but for its leaders, no more;
          // while every such place has a leader over a text or across the
          // title, the search goes on.
          const double length2 = v.x * v.x + v.y * v.y;
          if (foundNear && bestCost < kBlindCost) {
            if (length2 > reach2) continue;
            if (++beyondNear > kLeaderTries) break;
          } else if (foundNear && ++beyondNear > kBlindTries) {
            break;
          }
          boxes.clear();
          for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, v));
          // The legs may cross bars and outlines as they must.
          lines.clear();
          legs.clear();
          for (std::size_t i = 0; i < carriers; ++i) {
            Seg l = mv.lines[i];
            l.a = l.a + v;
            l.b = l.b + v;
            lines.push_back(l);
          }
          for (const Leg& leg : mv.legs) legs.push_back(LegAfter(leg, t));
          const LegsWanted wanted = length2 == 0.0 ? LegsWanted::kNever : LegsWanted::kWhereClear;
          const Verdict verdict = Check(grid, boxes, lines, legs, d.tol, wanted);
          if (verdict.hard && (length2 == 0.0 || (verdict.soft && verdict.crossings == 0 && !verdict.blind))) {
            taken = t;
            clear = true;
            break;
          }
          if (verdict.hard && verdict.soft) {
            // Fewest crossings, then the shortest leaders.
            const int cost = verdict.crossings + (verdict.blind ? kBlindCost : 0);
            double length = 0.0;
            for (const Seg& l : legs) length += (l.b - l.a).GetLength();
            if (!foundNear || cost < bestCost || (cost == bestCost && length < bestLength - d.tol)) {
              best = t;
              bestCost = cost;
              bestLength = length;
            }
            if (!foundNear) {
              foundNear = true;
              const double reach = std::sqrt(length2) + kLeaderReach * mv.step;
              reach2 = reach * reach;
            }
          }
          if (verdict.hard && !foundHard) {
            foundHard = true;
            firstHard = t;
          }
        }
      }
      // Else the best place clear but for its leaders; else the first
      // place no text lies on.
      if (!clear && foundHard) {
        taken = foundNear ? best : firstHard;
        clear = true;
      }
      chosen = taken.v;
      Apply(mv, taken, board);
      for (const Item& b : mv.boxes) {
        Item item = MovedItem(b, chosen);
        item.group = group;
        grid.Add(item);
      }
      for (std::size_t i = 0; i < mv.lines.size(); ++i) {
        Item item;
        item.line = true;
        item.seg = mv.lines[i];
        if (i < carriers) {
          item.seg.a = item.seg.a + chosen;
          item.seg.b = item.seg.b + chosen;
        } else {
          item.seg = LegAfter(mv.legs[i - carriers], taken);
        }
        item.box = item.seg.Bounds();
        item.hard = false;
        item.leader = true;
        item.group = group;
        grid.Add(item);
      }
    }
    movedOf[m] = movedOf[m] || chosen.GetLength() > 0.0 || moved;
    clearOf[m] = clear;
  }
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    if (movedOf[m]) ++out.moved;
    if (!clearOf[m]) out.unplaced.push_back(d.movables[m].name);
  }
  return out;
}

void StackResultRows(const TankView& view, const std::vector<int>& order, AcadViewBoard& board) {
  if (order.size() < 2) return;
  const auto rowOf = [&order](int kind) {
    for (std::size_t k = 0; k < order.size(); ++k)
      if (kind == order[k]) return static_cast<int>(k);
    return -1;
  };
  // The shown entities of the sets, by the object they label.
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  struct Shown {
    EntityPtr source;
    Box box;
    int row;
    double rotation;  // of a text; a mark's lines take -1
    double height;
  };
  std::vector<std::pair<const VekObject*, std::vector<Shown>>> owners;
  for (const auto& [e, kind] : kinds) {
    const int row = rowOf(kind);
    if (!e || row < 0 || !board.IsEntityVisible(e)) continue;
    const EntityPtr shape = board.GetDrawnShape(e);
    if (!shape) continue;
    const auto text = As<_Text>(shape);
    if (text && text->GetText().empty()) continue;
    Extents x;
    board.GetExtents(x, {e});
    if (x.IsEmpty()) continue;
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    auto it = std::find_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == owner.get(); });
    if (it == owners.end()) it = owners.insert(owners.end(), {owner.get(), {}});
    it->second.push_back({e, ToBox(x), row, text ? text->GetRotation() : -1.0, text ? text->GetHeight() : 0.0});
  }
  for (auto& [owner, shown] : owners) {
    // The spots: what overlaps (or nearly touches) stands on one spot.
    std::vector<int> spot(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) spot[i] = static_cast<int>(i);
    const auto root = [&](int k) {
      while (spot[static_cast<std::size_t>(k)] != k) k = spot[static_cast<std::size_t>(k)];
      return k;
    };
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const double gap = 0.3 * std::max(shown[i].height, shown[j].height);
        if (BoxesMeet(shown[i].box.Grown(gap), shown[j].box, 0.0)) {
          const int a = root(static_cast<int>(i)), b = root(static_cast<int>(j));
          if (a != b) spot[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
      }
    for (std::size_t s = 0; s < shown.size(); ++s) {
      if (root(static_cast<int>(s)) != static_cast<int>(s)) continue;
      std::vector<const Shown*> members;
      for (std::size_t i = 0; i < shown.size(); ++i)
        if (root(static_cast<int>(i)) == static_cast<int>(s)) members.push_back(&shown[i]);
      const Shown* first = nullptr;
      for (const Shown* m : members)
        if (m->rotation >= 0.0 || m->height > 0.0)
          if (!first || m->row < first->row) first = m;
      if (!first) continue;
      // The spot's frame: along the first text, and across it.
      const double a = first->rotation;
      const _2dVector along(std::cos(a), std::sin(a)), up(-std::sin(a), std::cos(a));
      _2dPoint c1(0.0, 0.0), c2(0.0, 0.0);
      int n1 = 0, n2 = 0;
      for (const Shown* m : members) {
        if (m->height <= 0.0) continue;
        const double turn = std::remainder(m->rotation - a, g_Pi);
        const _2dPoint c = m->box.Centre();
        if (std::abs(turn) < 0.25 * g_Pi) {
          c1 = c1 + _2dVector(c.x, c.y);
          ++n1;
        } else {
          c2 = c2 + _2dVector(c.x, c.y);
          ++n2;
        }
      }
      // Rows step away from the texts standing across, and aside from them
      // so those texts stand in columns of their own.
      _2dVector row = up * -1.0, column(0.0, 0.0);
      if (n1 > 0 && n2 > 0) {
        const _2dVector between(c2.x / n2 - c1.x / n1, c2.y / n2 - c1.y / n1);
        if (between.Dot(up) < 0.0) row = up;
        column = between.Dot(along) < 0.0 ? along * -1.0 : along;
      }
      // The sets present on the spot, in order, one row each.
      std::vector<int> rows;
      for (const Shown* m : members) rows.push_back(m->row);
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      const double pitch = 1.4 * first->height;
      for (const Shown* m : members) {
        const auto rank = std::lower_bound(rows.begin(), rows.end(), m->row) - rows.begin();
        if (rank == 0) continue;
        const _2dVector v = (row + column) * (pitch * static_cast<double>(rank));
        m->source->Move(_3dVector(v.x, v.y, 0.0));
        board.UpdateEntity(m->source);
      }
    }
  }
}

TextPlacementOutcome PlaceDrawingTexts(const TankView& view, AcadViewBoard& board) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  return PlaceDrawingTexts(kinds, view.GetLevelLabelPairs(), board, view.GetLeaderRuns());
}

int CountTextOverlaps(const EntityKindPairs& entities, const AcadViewBoard& board, std::vector<std::string>* what) {
  const Drawing d = Sort(entities, board);
  // Readable things: texts, bubbles and dimension figures; what they must
  // not lie on: bars and dimension lines.
  CellGrid readables(d.cell), lines(d.cell);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    Item item;
    item.entity = static_cast<int>(names.size());
    item.group = d.groupOf[i] >= 0 && !d.movables[static_cast<std::size_t>(d.groupOf[i])].dim ? -1 : static_cast<int>(i);
    item.owner = d.groupOf[i];
    if (As<_Text>(en.shape) || As<Ordinal>(en.shape)) {
      const Item shape = ShapeItem(en, en.box);
      item.box = shape.box;
      item.round = shape.round;
      item.centre = shape.centre;
      item.radius = shape.radius;
      item.turned = shape.turned;
      item.text = true;
      item.height = shape.height;
      std::copy(std::begin(shape.corners), std::end(shape.corners), item.corners);
      readables.Add(item);
      names.push_back(NameOf(en.shape));
    } else if (const auto dim = As<_2dAlignedDimension>(en.shape)) {
      const DimensionShape s = ShapeOf(*dim, dim->GetLinePoint(), board);
      if (!s.valid) continue;
      item.box = s.text;
      item.text = true;
      item.height = std::abs(dim->GetTextHeight());
      item.group = static_cast<int>(i);
      readables.Add(item);
      names.push_back(NameOf(en.shape));
      for (const Seg* seg : {&s.line, &s.first, &s.second}) {
        Item l = LineItem(*seg, static_cast<int>(i));
        l.barrier = seg == &s.line;
        l.entity = static_cast<int>(names.size()) - 1;
        lines.Add(l);
      }
    } else if (const auto p = As<_2dPolyline>(en.shape); p && en.kind == kKindReinLine) {
      std::vector<Seg> segs;
      PolylineSegs(*p, segs);
      for (const Seg& seg : segs) lines.Add(LineItem(seg, -2));
    }
  }
  int count = 0;
  const std::vector<Item> items = readables.Items();
  for (std::size_t a = 0; a < items.size(); ++a) {
    const Item& p = items[a];
    const std::string& pn = names[static_cast<std::size_t>(p.entity)];
    if (pn.empty()) continue;
    readables.Any(p.box.Grown(kClearanceShare * p.height), [&](const Item& q) {
      if (q.entity <= p.entity || names[static_cast<std::size_t>(q.entity)].empty()) return false;
      if (!ShapesMeet(p, q, PairTolerance(p, q, d.tol))) return false;
      ++count;
      if (what) what->push_back("\"" + pn + "\" on \"" + names[static_cast<std::size_t>(q.entity)] + "\"");
      return false;
    });
    lines.Any(p.box, [&](const Item& l) {
      if (l.group >= 0 && l.group == p.group) return false;
      if (!SegMeetsBox(l.seg, p.box, d.tol)) return false;
      ++count;
      if (what)
        what->push_back("\"" + pn + "\" on " +
                        (l.group == -2 ? std::string("a bar")
                                       : "the dimension line of \"" + names[static_cast<std::size_t>(l.entity)] + "\""));
      return true;
    });
  }
  return count;
}

int CountTextOverlaps(const TankView& view, const AcadViewBoard& board, std::vector<std::string>* what) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  return CountTextOverlaps(kinds, board, what);
}
