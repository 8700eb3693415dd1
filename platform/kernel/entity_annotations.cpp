// Geometry kernel: the annotations of a drawing, namely texts, aligned
// dimensions and bar-mark bubbles: their boxes (a text by its displayed
// characters, alignment and plane), displayed measurements, scaling, moving
// and filing.
#include "platform/kernel/entities.h"
#include "platform/kernel/entities_internal.h"
#include "platform/kernel/filing.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

using entity_detail::UnitNormal;

namespace {

// Files an enumeration as an int; a value outside [0, last] in a file is damage.
template <class Enum>
void FileEnum(Archive& ar, Enum& v, int last, const char* what) {
  // Storing writes the current value's code. Loading reads into a copy, so v changes only once the
  // read code has passed the range check.
  int code = static_cast<int>(v);
  if (ar.IsStoring()) {
    ar.WriteInt(code);
    return;
  }
  // The offset is taken before the read, so the error names the byte where the bad code begins.
  const std::uint64_t at = ar.Tell();
  ar.ReadInt(code);
  // A negative code or one above `last` throws ArchiveError with that offset and leaves v
  // untouched.
  if (code < 0 || code > last)
    throw ArchiveError(std::string("archive: expected ") + what + " code 0.." + std::to_string(last) +
                           " at byte " + std::to_string(at) + ", but found " + std::to_string(code),
                       at);
  v = static_cast<Enum>(code);
}

// Number of displayed characters of a text: UTF-8 characters, with each
// symbol code of the drawing standard ("%%nnn", "%%c", "%%d", "%%p", "%%%")
// counted as one.
std::size_t DisplayedCharacters(const std::string& text) {
  // Counting walks the bytes once and jumps over whole symbol codes. A '%' that starts none of
  // them counts as an ordinary character, so "%%x" counts three.
  std::size_t count = 0;
  const std::size_t n = text.size();
  auto isDigit = [&](std::size_t i) { return i < n && text[i] >= '0' && text[i] <= '9'; };
  for (std::size_t i = 0; i < n;) {
    // The bound i + 2 < n makes the third byte readable. The three-digit form is tried first and
    // isDigit bounds its own reads, so "%%13" at the end of a text falls through to plain
    // counting.
    if (text[i] == '%' && i + 2 < n && text[i + 1] == '%') {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
      // Example: "%%130" is five bytes but one displayed character.
      if (isDigit(i + 2) && isDigit(i + 3) && isDigit(i + 4)) {
        ++count;
        i += 5;
        continue;
      }
      if (c == 'c' || c == 'd' || c == 'p' || c == '%') {
        ++count;
        i += 3;
        continue;
      }
    }
    // A byte that does not continue a UTF-8 sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    ++i;
  }
  return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// _Text

IMPLEMENT_VEK_SERIAL(_Text)

_Text::_Text(const std::string& text, const _3dPoint& position, double height, double rotation)
    : m_text(text), m_position(position), m_rotation(rotation), m_height(height) {}

// The ratio of per-character width to height: width 3.5 at height 5 gives 0.7. A zero or negative
// width or height gives 1.
double _Text::GetWidthFactor() const {
  if (m_width > 0.0 && m_height > 0.0) return m_width / m_height;
  return 1.0;
}

// Position, height and width scale together, so the width factor is kept. Rotation and normal stay
// as they are.
void _Text::Scale(double f) {
  CheckScaleFactor(f);
  m_position = _3dPoint(m_position.x * f, m_position.y * f, m_position.z * f);
  m_height *= f;
  m_width *= f;
}

void _Text::Move(const _3dVector& offset) { m_position = m_position + offset; }

Extents _Text::GetExtents() const {
  // An empty text has no extent beyond its insertion point.
  if (m_text.empty()) return Extents(m_position);
  const double h = std::fabs(m_height);
  // A zero width falls back to 0.7 of the height per character. Example: "AB" at height 5 with no
  // width gives w = 3.5 and length 7.
  const double w = m_width > 0.0 ? m_width : 0.7 * h;
  const double length = static_cast<double>(DisplayedCharacters(m_text)) * w;
  double u0 = 0.0, v0 = 0.0;
  // Alignment places the text rectangle in the text's own axes, u along the text and v up,
  // relative to the position: centred "AB" spans u from -3.5 to 3.5.
  switch (m_hAlign) {
    case kLeft: u0 = 0.0; break;
    case kCenter: u0 = -0.5 * length; break;
    case kRight: u0 = -length; break;
  }
  switch (m_vAlign) {
    // Baseline and bottom both start at the position, as no descender depth is modelled.
    case kBaseline:
    case kBottom: v0 = 0.0; break;
    case kMiddle: v0 = -0.5 * h; break;
    case kTop: v0 = -h; break;
  }
  // The plane's x axis by the CAD arbitrary-axis rule, its y axis n × x.
  const _3dVector n = UnitNormal(m_normal);
  // Example: for n = (0, 0, 1) the near-z branch gives ax = (0, 1, 0) × n = (1, 0, 0) and ay = n ×
  // ax = (0, 1, 0), so the text lies along world x and y.
  const double limit = 1.0 / 64.0;
  _3dVector ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? _3dVector(0, 1, 0).CrossProduct(n)
                                                                    : _3dVector(0, 0, 1).CrossProduct(n);
  ax.Normalize();
  const _3dVector ay = n.CrossProduct(ax);
  // The rotation turns each corner about the position within the plane before mapping. At π/2 the
  // corner (u 7, v 0) lands 7 along ay.
  const double c = std::cos(m_rotation), s = std::sin(m_rotation);
  Extents box;
  for (double u : {u0, u0 + length})
    for (double v : {v0, v0 + h}) {
      const double ru = u * c - v * s, rv = u * s + v * c;
      box.Extend(m_position + ax * ru + ay * rv);
    }
  return box;
}

boost::shared_ptr<Entity> _Text::Clone() const { return boost::make_shared<_Text>(*this); }
void _Text::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _Text::Serialize(Archive& ar) {
  // Fields are read and written in this one order, so reordering or inserting a field changes the
  // file layout both ways.
  Entity::Serialize(ar);
  File(ar, m_text);
  File(ar, m_position);
  File(ar, m_rotation);
  File(ar, m_normal);
  File(ar, m_height);
  File(ar, m_width);
  File(ar, m_style);
  File(ar, m_styleName);
  // The alignments go through FileEnum, so an out-of-range code in a file raises an error instead
  // of producing an unlisted value.
  FileEnum(ar, m_hAlign, kRight, "a horizontal text alignment");
  FileEnum(ar, m_vAlign, kTop, "a vertical text alignment");
}

// ---------------------------------------------------------------------------
// _2dAlignedDimension

IMPLEMENT_VEK_SERIAL(_2dAlignedDimension)

_2dAlignedDimension::_2dAlignedDimension(const _2dPoint& p1, const _2dPoint& p2, const _2dPoint& linePoint,
                                         int categoryStyle, int dimensionStyle)
    : m_p1(p1), m_p2(p2), m_line(linePoint), m_categoryStyle(categoryStyle), m_dimensionStyle(dimensionStyle) {}

_2dAlignedDimension::_2dAlignedDimension(const _2dPoint& p1, const _2dPoint& p2, const _2dPoint& linePoint,
                                         int categoryStyle, int dimensionStyle, double measureScale)
    : _2dAlignedDimension(p1, p2, linePoint, categoryStyle, dimensionStyle) {
  // The measuring scale goes through the setter, so it is checked the same way as any later
  // change.
  SetMeasureScale(measureScale);
}

void _2dAlignedDimension::SetMeasureScale(double measureScale) {
  CheckScaleFactor(measureScale);
  m_measureScale = measureScale;
}

// The measured length is the drawn distance divided by the measuring scale: p1 (0, 0) and p2
// (3000, 4000) at scale 0.5 measure 5000 / 0.5 = 10000.
double _2dAlignedDimension::GetMeasurement() const { return (m_p2 - m_p1).GetLength() / m_measureScale; }

std::string _2dAlignedDimension::GetDisplayText() const {
  // A text set on the dimension replaces the measured value entirely.
  if (!m_text.empty()) return m_text;
  // Half units round away from zero (6000.5 shows "6001").
  char buffer[64];
  // Rounding happens before formatting, so halves go away from zero rather than following printf's
  // own rounding.
  std::snprintf(buffer, sizeof buffer, "%.0f", std::round(GetMeasurement()));
  return buffer;
}

void _2dAlignedDimension::SetExtensionBreak(int end, double from, double to) {
  // Only ends 0 and 1 have breaks; any other end is ignored.
  if (end != 0 && end != 1) return;
  // A non-finite or empty range (to ≤ from) clears the break to 0..0. A valid range is clamped to
  // start at 0, so -2..5 is stored as 0..5.
  const bool none = !(std::isfinite(from) && std::isfinite(to) && to > from);
  m_breakFrom[end] = none ? 0.0 : std::max(0.0, from);
  m_breakTo[end] = none ? 0.0 : std::max(0.0, to);
}

std::pair<double, double> _2dAlignedDimension::GetExtensionBreak(int end) const {
  // An unknown end reads as no break.
  if (end != 0 && end != 1) return {0.0, 0.0};
  return {m_breakFrom[end], m_breakTo[end]};
}

void _2dAlignedDimension::Scale(double f) {
  CheckScaleFactor(f);
  m_p1.Scale(f);
  m_p2.Scale(f);
  m_line.Scale(f);
  m_textHeight *= f;
  m_arrowSize *= f;
  // Scaling the measuring scale with the geometry keeps the displayed value: 5000 × 2 drawn over
  // 0.5 × 2 still measures 10000.
  m_measureScale *= f;
  m_textShift *= f;
  for (int end = 0; end < 2; ++end) {
    m_breakFrom[end] *= f;
    m_breakTo[end] *= f;
  }
}

void _2dAlignedDimension::Move(const _3dVector& offset) {
  m_p1.Move(offset);
  m_p2.Move(offset);
  m_line.Move(offset);
}

Extents _2dAlignedDimension::GetExtents() const {
  Extents box;
  for (const _2dPoint& p : {m_p1, m_p2, m_line}) box.Extend(_3dPoint(p));
  // The dimension line runs parallel to p1–p2 through the line point; its
  // ends are the measured points shifted across by the line's offset.
  const _2dVector u = (m_p2 - m_p1).GetUnitVector();
  // When p1 and p2 coincide, u has no length and the dimension line cannot be placed, so only the
  // three points bound the box.
  if (u.GetLength() > 0.0) {
    const _2dVector toLine = m_line - m_p1;
    // across is the part of the p1-to-line-point vector that is perpendicular to u. Example: p1
    // (0, 0), p2 (10, 0) and line point (3, 5) give across (0, 5) and line ends (0, 5) and (10,
    // 5).
    const _2dVector across = toLine - u * u.Dot(toLine);
    box.Extend(_3dPoint(m_p1 + across));
    box.Extend(_3dPoint(m_p2 + across));
  }
  return box;
}

boost::shared_ptr<Entity> _2dAlignedDimension::Clone() const {
  return boost::make_shared<_2dAlignedDimension>(*this);
}
void _2dAlignedDimension::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _2dAlignedDimension::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  File(ar, m_p1);
  File(ar, m_p2);
  File(ar, m_line);
  File(ar, m_categoryStyle);
  File(ar, m_dimensionStyle);
  File(ar, m_styleName);
  File(ar, m_text);
  File(ar, m_textHeight);
  File(ar, m_arrowSize);
  // The offset is taken before the read, so the error points at the start of the scale.
  const std::uint64_t at = ar.Tell();
  File(ar, m_measureScale);
  // A non-finite, zero or negative scale is reset to 1 before the throw, so the object left behind
  // still divides by a positive value in GetMeasurement.
  if (ar.IsLoading() && !(std::isfinite(m_measureScale) && m_measureScale > 0.0)) {
    m_measureScale = 1.0;
    throw ArchiveError("archive: expected a positive measuring scale of a dimension at byte " +
                           std::to_string(at),
                       at);
  }
}

// ---------------------------------------------------------------------------
// Ordinal

IMPLEMENT_VEK_SERIAL(Ordinal)

Ordinal::Ordinal(int number, const _2dPoint& center, double angle, double diameter)
    : m_number(number), m_center(center), m_angle(angle), m_diameter(diameter) {}

void Ordinal::Scale(double f) {
  CheckScaleFactor(f);
  m_center.Scale(f);
  m_diameter *= f;
}

void Ordinal::Move(const _3dVector& offset) { m_center.Move(offset); }

// The bubble's box is the square around its circle in the plane z = 0. A negative diameter counts
// by its size.
Extents Ordinal::GetExtents() const {
  const double r = 0.5 * std::fabs(m_diameter);
  return Extents(m_center.x - r, m_center.y - r, 0.0, m_center.x + r, m_center.y + r, 0.0);
}

boost::shared_ptr<Entity> Ordinal::Clone() const { return boost::make_shared<Ordinal>(*this); }
void Ordinal::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void Ordinal::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  File(ar, m_number);
  File(ar, m_center);
  File(ar, m_angle);
  File(ar, m_diameter);
}
