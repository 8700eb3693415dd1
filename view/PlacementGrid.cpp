// The plain geometry and the text metric of the occupancy grid (see
// PlacementGrid.h): boxes, segments and their meetings, and the box of a
// text as a CAD program and a viewer draw it.
#include "view/PlacementGrid.h"

#include <cctype>

namespace placement {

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

Item LineItem(const Seg& seg, int group) {
  Item item;
  item.line = true;
  item.seg = seg;
  item.box = seg.Bounds();
  item.group = group;
  return item;
}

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

}  // namespace placement
