// The text metric of the occupancy grid (see PlacementGrid.h): the box of a
// text as a CAD program and a viewer draw it.  The meetings of boxes,
// segments and circles, called for every place tried, stay in the header
// to be inlined.
#include "view/PlacementGrid.h"

#include <cctype>

namespace placement {

Box ToBox(const Extents& e) { return {e.minX, e.minY, e.maxX, e.maxY}; }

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
  _2dPoint corners[4];
  CadTextCorners(t, corners);
  Box b{1e300, 1e300, -1e300, -1e300};
  for (const _2dPoint& c : corners) b = {std::min(b.x0, c.x), std::min(b.y0, c.y), std::max(b.x1, c.x), std::max(b.y1, c.y)};
  return b;
}

}  // namespace placement
