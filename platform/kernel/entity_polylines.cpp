// Geometry kernel: polylines.  A plane polyline carries a bulge per vertex
// (a straight or arc segment to the next vertex) and a constant width; its
// vertex editing, segment arcs, length, box and filing are here, with the
// plain polyline in space.
#include "platform/kernel/entities.h"
#include "platform/kernel/entities_internal.h"
#include "platform/kernel/filing.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

using entity_detail::ExtendByArc;
using entity_detail::kPointBytes;
using entity_detail::Widen;

namespace {

// A bulge this close to 0 shapes no visible arc (its sagitta is below a
// nanometre per metre of chord).
constexpr double kStraightBulge = 1e-9;

// Builds the message for an index outside the vertex list, naming the failing method, the index
// and the list size.
std::string IndexError(const char* where, int index, int size, const char* items) {
  return std::string("_2dPolyline::") + where + ": index " + std::to_string(index) +
         " is out of range for " + std::to_string(size) + " " + items;
}

}  // namespace

// ---------------------------------------------------------------------------
// _2dPolyline

IMPLEMENT_VEK_SERIAL(_2dPolyline)

_2dPolyline::_2dPolyline(const std::vector<_3dPoint>& vertices, bool closed)
    : m_vertices(vertices), m_bulges(vertices.size(), 0.0), m_closed(closed) {}

void _2dPolyline::SetVertices(const std::vector<_3dPoint>& vertices) {
  // Resizing rather than rebuilding keeps the bulges of surviving indices, gives new vertices
  // straight segments (0) and drops extras, so there is still one bulge per vertex.
  m_vertices = vertices;
  m_bulges.resize(m_vertices.size(), 0.0);
}

void _2dPolyline::SetBulges(const std::vector<double>& bulges) {
  // The bulges must match the vertex count exactly. On a mismatch it throws before the assignment,
  // so the current bulges are kept.
  if (bulges.size() != m_vertices.size())
    throw std::invalid_argument("_2dPolyline::SetBulges: " + std::to_string(bulges.size()) +
                                " bulges given for " + std::to_string(m_vertices.size()) +
                                " vertices (one per vertex needed)");
  m_bulges = bulges;
}

const _3dPoint& _2dPolyline::GetVertexAt(int index) const {
  if (index < 0 || index >= VerNums())
    throw std::out_of_range(IndexError("GetVertexAt", index, VerNums(), "vertices"));
  return m_vertices[static_cast<std::size_t>(index)];
}

void _2dPolyline::SetVertexAt(int index, const _3dPoint& p) {
  if (index < 0 || index >= VerNums())
    throw std::out_of_range(IndexError("SetVertexAt", index, VerNums(), "vertices"));
  m_vertices[static_cast<std::size_t>(index)] = p;
}

double _2dPolyline::GetBulgeAt(int index) const {
  if (index < 0 || index >= VerNums())
    throw std::out_of_range(IndexError("GetBulgeAt", index, VerNums(), "vertices"));
  return m_bulges[static_cast<std::size_t>(index)];
}

void _2dPolyline::SetBulgeAt(int index, double bulge) {
  if (index < 0 || index >= VerNums())
    throw std::out_of_range(IndexError("SetBulgeAt", index, VerNums(), "vertices"));
  m_bulges[static_cast<std::size_t>(index)] = bulge;
}

void _2dPolyline::InsertVertex(int index, const _3dPoint& p, double bulge) {
  // The index may equal the vertex count, which appends. The bulge goes to the same index, so the
  // vertex and bulge lists stay paired.
  if (index < 0 || index > VerNums())
    throw std::out_of_range(IndexError("InsertVertex", index, VerNums(),
                                       "vertices (0 .. vertex count allowed)"));
  m_vertices.insert(m_vertices.begin() + index, p);
  m_bulges.insert(m_bulges.begin() + index, bulge);
}

void _2dPolyline::RemoveVertexAt(int index) {
  if (index < 0 || index >= VerNums())
    throw std::out_of_range(IndexError("RemoveVertexAt", index, VerNums(), "vertices"));
  m_vertices.erase(m_vertices.begin() + index);
  m_bulges.erase(m_bulges.begin() + index);
}

void _2dPolyline::RemoveFront(int count) {
  // Removing every vertex is allowed and leaves an empty polyline. Bulges go with their vertices.
  if (count < 0 || count > VerNums())
    throw std::out_of_range("_2dPolyline::RemoveFront: cannot remove " + std::to_string(count) +
                            " of " + std::to_string(VerNums()) + " vertices");
  m_vertices.erase(m_vertices.begin(), m_vertices.begin() + count);
  m_bulges.erase(m_bulges.begin(), m_bulges.begin() + count);
}

void _2dPolyline::RemoveBack(int count) {
  if (count < 0 || count > VerNums())
    throw std::out_of_range("_2dPolyline::RemoveBack: cannot remove " + std::to_string(count) +
                            " of " + std::to_string(VerNums()) + " vertices");
  m_vertices.erase(m_vertices.end() - count, m_vertices.end());
  m_bulges.erase(m_bulges.end() - count, m_bulges.end());
}

int _2dPolyline::SegmentCount() const {
  const int n = VerNums();
  if (n < 2) return 0;
  // A closed polyline adds the segment from the last vertex back to the first: 4 vertices give 3
  // segments when open and 4 when closed.
  return m_closed ? n : n - 1;
}

bool _2dPolyline::GetSegmentArc(int segment, _2dPoint& center, double& radius, double& startAngle,
                                double& sweep) const {
  // Segment i runs from vertex i to the next one and is shaped by bulge i. The outputs are written
  // only when true is returned.
  if (segment < 0 || segment >= SegmentCount())
    throw std::out_of_range("_2dPolyline::GetSegmentArc: segment " + std::to_string(segment) +
                            " is out of range for " + std::to_string(SegmentCount()) + " segments");
  const std::size_t i = static_cast<std::size_t>(segment);
  const double b = m_bulges[i];
  // The negated test also treats a NaN bulge as straight.
  if (!(std::fabs(b) > kStraightBulge)) return false;
  const _2dPoint a(m_vertices[i]);
  // The modulo wraps the closing segment of a closed polyline back to vertex 0.
  const _2dPoint e(m_vertices[(i + 1) % m_vertices.size()]);
  const _2dVector d = e - a;
  const double c = d.GetLength();
  // Coincident end points give no arc, whatever the bulge.
  if (!(c > 0.0)) return false;
  // The arc's centre lies on the chord's perpendicular bisector, at
  // (c/4)(b − 1/b) along the chord's right-hand normal: on the left for a
  // counter-clockwise arc flatter than a half circle, on the chord for a half
  // circle (b = ±1).
  const _2dVector right(d.y / c, -d.x / c);
  const _2dPoint mid(0.5 * (a.x + e.x), 0.5 * (a.y + e.y));
  // Example: a (0, 0), e (2, 0) and b = 0.5 give c = 2, centre (1, 0.75) and radius 0.25 · 2 ·
  // 1.25 / 0.5 = 1.25, which is the distance from the centre to both ends.
  center = mid + right * (0.25 * c * (b - 1.0 / b));
  radius = 0.25 * c * (1.0 + b * b) / std::fabs(b);
  startAngle = (a - center).GetAngle();
  // The sweep is signed: positive bulges turn counter-clockwise, and b = 1 gives π, a half circle.
  sweep = 4.0 * std::atan(b);
  return true;
}

double _2dPolyline::GetLength() const {
  double length = 0.0;
  const int segments = SegmentCount();
  for (int s = 0; s < segments; ++s) {
    const std::size_t i = static_cast<std::size_t>(s);
    const _3dPoint& a = m_vertices[i];
    const _3dPoint& e = m_vertices[(i + 1) % m_vertices.size()];
    // The chord is measured in space, so a change in z between vertices lengthens the segment.
    const double chord = a.DistanceTo(e);
    const double b = m_bulges[i];
    if (std::fabs(b) > kStraightBulge) {
      // Arc of sweep θ over chord c: radius c / (2 sin(θ/2)), length r θ.
      const double theta = 4.0 * std::atan(std::fabs(b));
      length += chord * theta / (2.0 * std::sin(0.5 * theta));
    } else {
      length += chord;
    }
  }
  return length;
}

bool _2dPolyline::IsValid() const {
  // Validity needs at least two vertices, finite coordinates and bulges, and every segment, the
  // closing one included, at least g_LengthTolerance long.
  if (VerNums() < 2) return false;
  for (const _3dPoint& p : m_vertices)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  for (double b : m_bulges)
    if (!std::isfinite(b)) return false;
  const int segments = SegmentCount();
  for (int s = 0; s < segments; ++s) {
    const std::size_t i = static_cast<std::size_t>(s);
    if (m_vertices[i].DistanceTo(m_vertices[(i + 1) % m_vertices.size()]) < g_LengthTolerance)
      return false;
  }
  return true;
}

void _2dPolyline::Scale(double f) {
  CheckScaleFactor(f);
  // Each vertex's z scales with x and y. Bulges are ratios and need no change.
  for (_3dPoint& p : m_vertices) p = _3dPoint(p.x * f, p.y * f, p.z * f);
  m_width *= f;
}

void _2dPolyline::Move(const _3dVector& offset) {
  // Only x and y move; each vertex keeps its own z.
  for (_3dPoint& p : m_vertices) {
    p.x += offset.x;
    p.y += offset.y;
  }
}

Extents _2dPolyline::GetExtents() const {
  const double half = 0.5 * std::fabs(m_width);
  Extents box;
  // Every vertex counts first, so a polyline of one vertex still has a box.
  for (const _3dPoint& p : m_vertices) box.Extend(p);
  // With no width, or with fewer than two vertices, the box is the vertices plus each arc's swept
  // extreme points, then grown by half the width. A single wide vertex becomes a square around it.
  if (half == 0.0 || m_vertices.size() < 2) {
    const int segments = SegmentCount();
    for (int s = 0; s < segments; ++s) {
      _2dPoint center;
      double radius = 0.0, start = 0.0, sweep = 0.0;
      // Each arc is boxed at the z of its start vertex.
      if (GetSegmentArc(s, center, radius, start, sweep))
        ExtendByArc(box, center, radius, start, sweep, m_vertices[static_cast<std::size_t>(s)].z);
    }
    Widen(box, half, half, 0.0);
    return box;
  }
  // A wide polyline: each straight segment is a band of the width with
  // square ends at its vertices, so it reaches half the width across the
  // segment, not along it; an arc is widened all round.
  const int segments = SegmentCount();
  const std::size_t n = m_vertices.size();
  for (int s = 0; s < segments; ++s) {
    const _3dPoint& a = m_vertices[static_cast<std::size_t>(s)];
    const _3dPoint& b = m_vertices[(static_cast<std::size_t>(s) + 1) % n];
    _2dPoint center;
    double radius = 0.0, start = 0.0, sweep = 0.0;
    if (GetSegmentArc(s, center, radius, start, sweep)) {
      // An arc segment's box covers both of its ends and its swept quadrant points, then grows by
      // half the width in x and y all round.
      Extents arc(a);
      arc.Extend(b);
      ExtendByArc(arc, center, radius, start, sweep, a.z);
      Widen(arc, half, half, 0.0);
      box.Extend(arc);
      continue;
    }
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    // A zero-length straight segment becomes a square of the width around its vertex.
    if (!(len > 0.0)) {
      Extents dot(a);
      Widen(dot, half, half, 0.0);
      box.Extend(dot);
      continue;
    }
    // (nx, ny) is the segment's left normal scaled to half the width. Example: a (0, 0), b (10, 0)
    // and half 1 give corners (0, ±1) and (10, ±1), so x stays 0..10 while y gains 1 on each side.
    const double nx = -dy / len * half, ny = dx / len * half;
    for (const _3dPoint& p : {a, b}) {
      box.Extend(_3dPoint(p.x + nx, p.y + ny, p.z));
      box.Extend(_3dPoint(p.x - nx, p.y - ny, p.z));
    }
  }
  return box;
}

boost::shared_ptr<Entity> _2dPolyline::Clone() const {
  return boost::make_shared<_2dPolyline>(*this);
}
void _2dPolyline::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _2dPolyline::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  // Each list is filed with the smallest byte size of one item, which a count read from a file is
  // checked against before allocation.
  FileList(ar, m_vertices, kPointBytes, [](Archive& a, _3dPoint& p) { File(a, p); });
  FileList(ar, m_bulges, sizeof(double), [](Archive& a, double& b) { File(a, b); });
  // A file with unpaired lists is rejected through ar.Fail. Both lists are emptied first, so the
  // object never holds more or fewer bulges than vertices.
  if (ar.IsLoading() && m_bulges.size() != m_vertices.size()) {
    const std::string what = "a polyline with " + std::to_string(m_vertices.size()) +
                             " vertices carries " + std::to_string(m_bulges.size()) +
                             " bulges (one per vertex expected)";
    m_vertices.clear();
    m_bulges.clear();
    ar.Fail(what);
  }
  // The closed flag and the width follow the lists, in the same order on read and write.
  File(ar, m_closed);
  File(ar, m_width);
}

// ---------------------------------------------------------------------------
// _3dPolyline

IMPLEMENT_VEK_SERIAL(_3dPolyline)

double _3dPolyline::GetLength() const {
  double length = 0.0;
  // The spans between neighbours are summed. A closed polyline adds the span back to the start,
  // but only when it has two or more vertices.
  for (std::size_t i = 1; i < m_vertices.size(); ++i) length += m_vertices[i - 1].DistanceTo(m_vertices[i]);
  if (m_closed && m_vertices.size() > 1) length += m_vertices.back().DistanceTo(m_vertices.front());
  return length;
}

void _3dPolyline::Scale(double f) {
  CheckScaleFactor(f);
  for (_3dPoint& p : m_vertices) p = _3dPoint(p.x * f, p.y * f, p.z * f);
}

void _3dPolyline::Move(const _3dVector& offset) {
  // Unlike the plane polyline, z moves too.
  for (_3dPoint& p : m_vertices) p = p + offset;
}

Extents _3dPolyline::GetExtents() const {
  Extents box;
  for (const _3dPoint& p : m_vertices) box.Extend(p);
  return box;
}

boost::shared_ptr<Entity> _3dPolyline::Clone() const {
  return boost::make_shared<_3dPolyline>(*this);
}
void _3dPolyline::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _3dPolyline::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  FileList(ar, m_vertices, kPointBytes, [](Archive& a, _3dPoint& p) { File(a, p); });
  File(ar, m_closed);
}
