// View board: SVG and PNG previews of the drawing, drawn with cairo.
//
// One painter turns the entities into a display list of strokes and texts
// (arcs and bulges sampled finely), in the same records the DXF writer
// writes: an Ordinal is a CIRCLE and a TEXT, a dimension one DIMENSION with
// its lines, ticks and text.  The page shows the model with y up mapped to
// y down, fitted into the page with a margin.  cairo builds every path: the
// PNG is stroked on an image surface, a band of rows at a time, its texts
// drawn as the font's glyphs; the SVG gets the same paths (cairo_copy_path),
// one <g data-type data-layer data-handle> group per record.  Texts go to the SVG as <text> elements in the standard's CJK
// font (previewFont, Noto Sans CJK SC by default, with a sans-serif
// fallback), so that their words stay in the file (searchable, selectable)
// and any SVG viewer draws them.
//
// Texts are drawn with the board's metric: each text is stretched to the
// width the board measures, so the preview shows what the drawings laid
// out.  The rebar grade codes are drawn as PreviewText maps them.  Colours
// are mapped for white paper as a CAD plot style does (PaperColor): white
// and colour 7 plot black, colours too light to read on white (yellow,
// green, cyan, the pale ones) are darkened to a readable lightness keeping
// their hue.  Line types use the standard's patterns scaled by the drawing's
// line-type scale (EffectiveLinetypeScale) and the entity's own, drawn solid
// when a period would be under 4 pixels.  Solids (_3dExtrudant) are drawn by
// the visible edges of the mesh the DXF writes (one POLYLINE record each),
// projected like everything else; in an isometric view the faces of the
// solids hide the lines behind them (HideLines).
//
// The page is sized from the drawing: its extent in paper millimetres (the
// drawing unit u drawing units make one) times the pixels per paper
// millimetre of the options, capped, unless the options fix the width.  A
// sheet of several drawings (ExportPart) is laid out after projection: each
// drawing a gap to the right of the one before, lower edges in line.
#include "platform/ViewBoard.h"

#include "platform/viewboard/internal.h"
#include "platform/viewboard/solids.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <memory_resource>
#include <optional>
#include <mutex>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace {

struct P2 {
  double x = 0.0, y = 0.0;
  double depth = 0.0;  // towards the viewer, in an isometric view
};

// A face of a solid, as a projected triangle: what hides the lines behind it.
struct Triangle {
  std::array<P2, 3> p;
  int part = 0;
};

// The display list's lists take their memory from the list's own store
// (ListMemory), let go all at once with the list.
using Points = std::pmr::vector<P2>;

struct Stroke {
  explicit Stroke(std::pmr::memory_resource* memory) : paths(memory), closed(memory), dash(memory) {}
  bool hidable = false;  // lines of the isometric view that faces can hide
  std::pmr::vector<Points> paths;
  std::pmr::vector<bool> closed;
  double width = 0.0;             // model units; 0 draws a hairline
  std::pmr::vector<double> dash;  // model units
  unsigned rgb = 0;
};

struct TextItem {
  P2 origin;         // left end of the base line, projected
  double angle = 0;  // direction of the base line on the projected plane
  double width = 0, height = 0;
  std::string text;  // as drawn
  unsigned rgb = 0;
};

struct DrawnRecord {
  explicit DrawnRecord(std::pmr::memory_resource* memory) : strokes(memory), texts(memory) {}
  int part = 0;
  std::string type, layer, handle, text;
  std::pmr::vector<Stroke> strokes;
  std::pmr::vector<TextItem> texts;
};

// The store of a display list.  A thread's first list at a time starts in
// a block the thread keeps for its lists (large enough for a run of a
// large page's items, or a small drawing); what does not fit, and every list
// beside it, takes blocks from the heap.  Nothing is freed before the whole
// list is: a display list is made, drawn and let go.
class ListMemory {
 public:
  ListMemory() {
    if (!InUse()) {
      m_ownsBlock = InUse() = true;
      m_resource.emplace(Block(), kBlockBytes, std::pmr::new_delete_resource());
    } else {
      m_resource.emplace(kBlockBytes, std::pmr::new_delete_resource());
    }
  }
  ~ListMemory() {
    m_resource.reset();
    if (m_ownsBlock) InUse() = false;
  }
  ListMemory(const ListMemory&) = delete;
  ListMemory& operator=(const ListMemory&) = delete;
  std::pmr::memory_resource* Resource() { return &*m_resource; }

 private:
  static constexpr std::size_t kBlockBytes = 512 * 1024;
  // Left uninitialised: only the pages a thread's lists reach are taken.
  static std::byte* Block() {
    thread_local const std::unique_ptr<std::byte[]> block(new std::byte[kBlockBytes]);
    return block.get();
  }
  static bool& InUse() {
    thread_local bool inUse = false;
    return inUse;
  }
  bool m_ownsBlock = false;
  std::optional<std::pmr::monotonic_buffer_resource> m_resource;
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether `s` in upper case is `upper`.
bool UpperIs(const std::string& s, std::string_view upper) {
  if (s.size() != upper.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (static_cast<char>(std::toupper(static_cast<unsigned char>(s[i]))) != upper[i]) return false;
  return true;
}

// A circle is drawn as a polygon of this many points.
constexpr int kCirclePoints = 96;

// The cosine and sine of each of the circle's points' angles, worked out
// once: every mark bubble and circle takes them.
const std::array<std::pair<double, double>, kCirclePoints>& CircleDirections() {
  static const auto directions = [] {
    std::array<std::pair<double, double>, kCirclePoints> d;
    for (int i = 0; i < kCirclePoints; ++i) {
      const double a = 2.0 * g_Pi * i / kCirclePoints;
      d[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
    }
    return d;
  }();
  return directions;
}

// Builds the display list.
class Painter : public EntityVisitor {
 public:
  Painter(const DrawingStandard& standard, bool iso, std::pmr::memory_resource* memory)
      : m_memory(memory), m_standard(standard), m_iso(iso), m_linetypeScale(EffectiveLinetypeScale(standard)) {
    for (const LayerStyle& l : standard.layers) m_layerNames.push_back(viewboard::CadLayerName(l.name));
    for (const LinetypeDef& lt : standard.linetypes) m_linetypeNames.push_back(Upper(lt.name));
  }

  void Paint(const AcadViewBoard::ExportItem& item, bool iso) {
    m_handle = item.handle.IsNull() ? std::string() : item.handle.ToString();
    m_number = item.number.IsNull() ? m_handle : item.number.ToString();
    m_part = item.part;
    m_iso = iso;
    item.shape->Accept(*this);
  }
  std::vector<DrawnRecord> records;
  std::vector<Triangle> triangles;

  void Visit(const _2dLine& e) override {
    DrawnRecord& r = Begin("LINE", e);
    r.strokes.push_back(Line(e, Pts({P(_3dPoint(e.GetStartPoint())), P(_3dPoint(e.GetEndPoint()))}), false));
  }
  void Visit(const _3dLine& e) override {
    DrawnRecord& r = Begin("LINE", e);
    r.strokes.push_back(Line(e, Pts({P(e.GetStartPoint()), P(e.GetEndPoint())}), false));
    r.strokes.back().hidable = m_iso;
  }
  void Visit(const _2dArc& e) override {
    DrawnRecord& r = Begin("ARC", e);
    Points pts(m_memory);
    double sweep = e.GetSweep();
    AppendArc(pts, e.GetCenter(), std::fabs(e.GetRadius()), e.GetStartAngle(), sweep, 0.0, true);
    r.strokes.push_back(Line(e, std::move(pts), false));
  }
  void Visit(const _2dPolyline& e) override {
    DrawnRecord& r = Begin(viewboard::IsSpacePolyline(e) ? "POLYLINE" : "LWPOLYLINE", e);
    const auto& v = e.GetVertices();
    const auto& b = e.GetBulges();
    Points pts(m_memory);
    const std::size_t n = v.size();
    const std::size_t segments = e.IsClosed() ? n : (n == 0 ? 0 : n - 1);
    pts.reserve(segments + 1);
    if (n > 0) pts.push_back(P(v[0]));
    for (std::size_t i = 0; i < segments; ++i) {
      const _3dPoint& a = v[i];
      const _3dPoint& c = v[(i + 1) % n];
      viewboard::BulgeArc arc;
      const double bulge = i < b.size() ? b[i] : 0.0;
      if (viewboard::BulgeToArc(_2dPoint(a.x, a.y), _2dPoint(c.x, c.y), bulge, arc)) {
        AppendArc(pts, arc.center, arc.radius, arc.start, arc.sweep, a.z, false);
      }
      pts.push_back(P(c));
    }
    Stroke s = Line(e, std::move(pts), false);
    s.width = std::fabs(e.GetConstantWidth());
    r.strokes.push_back(std::move(s));
  }
  void Visit(const _3dPolyline& e) override {
    DrawnRecord& r = Begin("POLYLINE", e);
    Points pts(m_memory);
    pts.reserve(e.GetVertices().size());
    for (const _3dPoint& p : e.GetVertices()) pts.push_back(P(p));
    r.strokes.push_back(Line(e, std::move(pts), e.IsClosed()));
  }
  void Visit(const _3dCircle& e) override {
    DrawnRecord& r = Begin("CIRCLE", e);
    r.strokes.push_back(Line(e, Circle(e), true));
  }
  void Visit(const _3dExtrudant& e) override {
    DrawnRecord& r = Begin("POLYLINE", e);
    Stroke s = Line(e, Points(m_memory), false);
    s.paths.clear();
    s.closed.clear();
    for (const auto& edge : viewboard::SolidEdges(e)) {
      s.paths.push_back(Pts({P(edge[0]), P(edge[1])}));
      s.closed.push_back(false);
    }
    s.hidable = m_iso;
    r.strokes.push_back(std::move(s));
    if (!m_iso) return;
    const viewboard::SolidMesh mesh = viewboard::MeshSolid(e);
    for (const viewboard::MeshFace& f : mesh.faces) {
      for (int k = 1; k + 1 < f.count; ++k) {
        Triangle t;
        t.part = m_part;
        t.p = {P(mesh.vertices[static_cast<std::size_t>(f.vertices[0])]),
               P(mesh.vertices[static_cast<std::size_t>(f.vertices[static_cast<std::size_t>(k)])]),
               P(mesh.vertices[static_cast<std::size_t>(f.vertices[static_cast<std::size_t>(k + 1)])])};
        triangles.push_back(t);
      }
    }
  }
  void Visit(const _Text& e) override {
    DrawnRecord& r = Begin("TEXT", e);
    r.text = e.GetText();
    r.texts.push_back(Text(e, e));
  }
  void Visit(const _2dAlignedDimension& e) override {
    DrawnRecord& r = Begin("DIMENSION", e);
    const viewboard::DimensionDrawing d = viewboard::DrawDimension(e);
    if (!d.valid) return;
    r.text = d.text.GetText();
    for (const _2dLine& l : d.lines) {
      r.strokes.push_back(Line(e, Pts({P(_3dPoint(l.GetStartPoint())), P(_3dPoint(l.GetEndPoint()))}), false));
    }
    for (const _2dLine& l : d.ticks) {
      Stroke s = Line(e, Pts({P(_3dPoint(l.GetStartPoint())), P(_3dPoint(l.GetEndPoint()))}), false);
      s.dash.clear();
      r.strokes.push_back(std::move(s));
    }
    r.texts.push_back(Text(d.text, e));
  }
  void Visit(const Ordinal& e) override {
    const viewboard::OrdinalDrawing d = viewboard::DrawOrdinal(e);
    Begin("CIRCLE", e).strokes.push_back(Line(e, Circle(d.circle), true));
    DrawnRecord& t = Begin("TEXT", e);
    t.handle = m_number;
    t.text = d.text.GetText();
    t.texts.push_back(Text(d.text, e));
  }

 private:
  // The isometric view looks from above the corner of least x and y; the
  // depth grows towards the viewer.
  P2 P(const _3dPoint& p) const {
    if (!m_iso) return {p.x, p.y};
    const double c = std::cos(g_Pi / 6.0), s = std::sin(g_Pi / 6.0);
    return {(p.x - p.y) * c, (p.x + p.y) * s + p.z, p.z - p.x - p.y};
  }

  DrawnRecord& Begin(const char* type, const Entity& e) {
    DrawnRecord& r = records.emplace_back(m_memory);
    r.part = m_part;
    r.type = type;
    r.layer = LayerOf(e).name;
    r.handle = m_handle;
    return r;
  }

  // An entity's layer as the files name it, and its style in the standard
  // (the first layer of that name; none when the standard has no such
  // layer).  Found once per layer: a drawing's entities are on few layers.
  struct LayerFound {
    std::string name;
    const LayerStyle* style = nullptr;
  };
  const LayerFound& LayerOf(const Entity& e) {
    const std::string& layer = e.GetLayer();
    if (m_lastLayer && m_lastLayer->first == layer) return m_lastLayer->second;
    auto it = m_layers.find(layer);
    if (it == m_layers.end()) {
      LayerFound found{viewboard::CadLayerName(layer), nullptr};
      for (std::size_t k = 0; k < m_layerNames.size(); ++k) {
        if (m_layerNames[k] == found.name) {
          found.style = &m_standard.layers[k];
          break;
        }
      }
      it = m_layers.emplace(layer, std::move(found)).first;
    }
    m_lastLayer = &*it;
    return it->second;
  }

  unsigned Color(const Entity& e) {
    int index = e.GetColorIndex();
    if (index == Entity::kColorByLayer || index < 0 || index > 256) {
      const LayerStyle* l = LayerOf(e).style;
      index = l ? l->color : 7;
    }
    if (index <= 0 || index == 7 || index == 255) return 0x000000;
    return viewboard::PaperColor(viewboard::AciColors()[static_cast<std::size_t>(index)]);
  }

  // The dash pattern of the entity's line type (its own, else its layer's),
  // scaled; found once per line type, layer and scale.
  const std::vector<double>& Dash(const Entity& e) {
    const std::string& own = e.GetLinetype();
    const double entityScale = e.GetLinetypeScale();
    const bool byLayer = own.empty() || UpperIs(own, "BYLAYER") || UpperIs(own, "BYBLOCK");
    const LayerStyle* layer = byLayer ? LayerOf(e).style : nullptr;
    const std::string& name = byLayer ? (layer ? layer->linetype : kContinuous) : own;
    for (const DashFound& d : m_dashes)
      if (std::bit_cast<std::uint64_t>(d.scale) == std::bit_cast<std::uint64_t>(entityScale) && d.name == name)
        return d.dash;
    DashFound found{name, entityScale, {}};
    const double scale = entityScale * m_linetypeScale;
    const std::string upper = Upper(name);
    for (std::size_t k = 0; k < m_linetypeNames.size(); ++k) {
      if (m_linetypeNames[k] != upper) continue;
      for (double d : m_standard.linetypes[k].pattern)
        found.dash.push_back(std::fabs(d) * (std::isfinite(scale) && scale > 0 ? scale : 1.0));
      break;
    }
    m_dashes.push_back(std::move(found));
    return m_dashes.back().dash;
  }

  Points Pts(std::initializer_list<P2> points) const { return Points(points, m_memory); }

  Stroke Line(const Entity& e, Points pts, bool closed) {
    Stroke s(m_memory);
    s.paths.push_back(std::move(pts));
    s.closed.push_back(closed);
    s.rgb = Color(e);
    const std::vector<double>& dash = Dash(e);
    s.dash.assign(dash.begin(), dash.end());
    return s;
  }

  void AppendArc(Points& pts, const _2dPoint& c, double r, double start, double sweep, double z,
                 bool includeEnds) const {
    const int n = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / (2.0 * g_Pi) * 96.0)));
    const int first = includeEnds ? 0 : 1;
    const int last = includeEnds ? n : n - 1;
    const std::size_t need = pts.size() + static_cast<std::size_t>(last - first + 1);
    if (pts.capacity() < need) pts.reserve(std::max(need, 2 * pts.capacity()));
    for (int i = first; i <= last; ++i) {
      const double a = start + sweep * i / n;
      pts.push_back(P(_3dPoint(c.x + r * std::cos(a), c.y + r * std::sin(a), z)));
    }
  }

  Points Circle(const _3dCircle& c) const {
    _3dVector n = c.GetNormal();
    if (!n.Normalize(1e-12)) n = _3dVector(0, 0, 1);
    _3dVector u = std::fabs(n.z) < 0.9 ? _3dVector(0, 0, 1).CrossProduct(n) : _3dVector(1, 0, 0).CrossProduct(n);
    u.Normalize(0.0);
    _3dVector v = n.CrossProduct(u);
    if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12) {
      u = _3dVector(1, 0, 0);
      v = _3dVector(0, n.z > 0 ? 1 : -1, 0);
    }
    const double r = std::fabs(c.GetRadius());
    const _3dPoint centre = c.GetCenter();
    Points pts(m_memory);
    pts.reserve(kCirclePoints);
    for (const auto& [cosine, sine] : CircleDirections()) pts.push_back(P(centre + u * (r * cosine) + v * (r * sine)));
    return pts;
  }

  TextItem Text(const _Text& t, const Entity& colourOf) {
    const viewboard::TextPlacement place = viewboard::PlaceText(t);
    TextItem item;
    item.origin = P(_3dPoint(place.origin, place.z));
    const P2 along = P(_3dPoint(place.origin + place.along, place.z));
    item.angle = std::atan2(along.y - item.origin.y, along.x - item.origin.x);
    item.width = place.width;
    item.height = place.height;
    item.text = PreviewText(t.GetText());
    item.rgb = Color(colourOf);
    return item;
  }

  struct DashFound {
    std::string name;  // the line type, as the entity or its layer names it
    double scale = 1.0;  // the entity's own line-type scale
    std::vector<double> dash;
  };
  static inline const std::string kContinuous = "CONTINUOUS";

  std::pmr::memory_resource* m_memory;  // the display list's store
  const DrawingStandard& m_standard;
  bool m_iso;
  double m_linetypeScale;                    // the drawing's (EffectiveLinetypeScale)
  std::vector<std::string> m_layerNames;     // the standard's layers as the files name them
  std::vector<std::string> m_linetypeNames;  // the standard's line types, upper case
  std::unordered_map<std::string, LayerFound> m_layers;  // by the entities' own layer names
  const std::pair<const std::string, LayerFound>* m_lastLayer = nullptr;
  std::deque<DashFound> m_dashes;  // a deque: the patterns handed out stay where they are
  int m_part = 0;
  std::string m_handle;
  std::string m_number;  // the handle of a mark bubble's number
};

struct Page {
  int width = 0, height = 0;
  double scale = 1.0, minX = 0.0, maxY = 0.0, offX = 0.0, offY = 0.0;
  double X(double x) const { return offX + (x - minX) * scale; }
  double Y(double y) const { return offY + (maxY - y) * scale; }
};

// The box of the projected records (of one part, or of all for part -1).
struct Box2 {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  bool Empty() const { return minX > maxX; }
  void Add(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

Box2 BoxOf(const std::vector<DrawnRecord>& records, int part) {
  Box2 box;
  for (const DrawnRecord& r : records) {
    if (part >= 0 && r.part != part) continue;
    for (const Stroke& s : r.strokes) {
      for (const auto& path : s.paths) {
        for (const P2& p : path) box.Add(p.x, p.y);
      }
    }
    for (const TextItem& t : r.texts) {
      const double c = std::cos(t.angle), s = std::sin(t.angle);
      box.Add(t.origin.x, t.origin.y);
      box.Add(t.origin.x + c * t.width, t.origin.y + s * t.width);
      box.Add(t.origin.x - s * t.height, t.origin.y + c * t.height);
      box.Add(t.origin.x + c * t.width - s * t.height, t.origin.y + s * t.width + c * t.height);
    }
  }
  return box;
}

// Where each part of a sheet goes, from the parts' boxes: each part a gap
// (a tenth of the largest part's larger side) to the right of the one
// before, its lower edge in line with the first part's.
std::vector<P2> PartOffsets(const std::vector<Box2>& boxes) {
  double largest = 0.0;
  for (const Box2& b : boxes)
    if (!b.Empty()) largest = std::max({largest, b.maxX - b.minX, b.maxY - b.minY});
  const double gap = 0.1 * largest;
  std::vector<P2> offsets(boxes.size());
  bool started = false;
  double right = 0.0, bottom = 0.0;
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const Box2& b = boxes[k];
    if (b.Empty()) continue;
    P2& o = offsets[k];
    if (started) o = {right + gap - b.minX, bottom - b.minY};
    else bottom = b.minY;
    started = true;
    right = b.maxX + o.x;
  }
  return offsets;
}

// Moves the records and triangles of each part by its offset.
void ShiftParts(std::vector<DrawnRecord>& records, std::vector<Triangle>& triangles, const std::vector<P2>& offsets) {
  const auto offset = [&](int part) {
    const auto k = static_cast<std::size_t>(std::max(part, 0));
    return k < offsets.size() ? offsets[k] : P2{};
  };
  for (DrawnRecord& r : records) {
    const P2 o = offset(r.part);
    if (o.x == 0.0 && o.y == 0.0) continue;
    for (Stroke& s : r.strokes)
      for (auto& path : s.paths)
        for (P2& p : path) p.x += o.x, p.y += o.y;
    for (TextItem& t : r.texts) t.origin.x += o.x, t.origin.y += o.y;
  }
  for (Triangle& t : triangles) {
    const P2 o = offset(t.part);
    for (P2& p : t.p) p.x += o.x, p.y += o.y;
  }
}

// Places the parts of a sheet apart on the projected plane.
void PlacePartsApart(std::vector<DrawnRecord>& records, std::vector<Triangle>& triangles) {
  int parts = 0;
  for (const DrawnRecord& r : records) parts = std::max(parts, r.part + 1);
  if (parts < 2) return;
  std::vector<Box2> boxes;
  for (int k = 0; k < parts; ++k) boxes.push_back(BoxOf(records, k));
  ShiftParts(records, triangles, PartOffsets(boxes));
}

// The page: the width the options fix, or the drawing's size on paper at
// the options' pixels per paper millimetre (unitsPerPaperMm drawing units
// make one), the longer side kept between the options' least and most.
Page FitPage(const Box2& all, const PreviewOptions& o, double unitsPerPaperMm) {
  const double minX = all.minX, minY = all.minY, maxX = all.maxX, maxY = all.maxY;
  Page page;
  const double margin0 = std::max(o.margin, 0.0);
  if (o.width > 0) {
    page.width = std::clamp(o.width, 16, 20000);
  } else if (all.Empty()) {
    page.width = std::clamp(o.minPixels, 16, 20000);
  } else {
    const double longest = std::max(maxX - minX, maxY - minY);
    double pxPerUnit = std::max(o.pixelsPerPaperMm, 0.01) / (unitsPerPaperMm > 0.0 ? unitsPerPaperMm : 1.0);
    const double most = std::max(static_cast<double>(std::clamp(o.maxPixels, 16, 20000)) - 2.0 * margin0, 1.0);
    const double least = std::clamp(static_cast<double>(o.minPixels) - 2.0 * margin0, 1.0, most);
    if (longest > 0.0) pxPerUnit = std::clamp(pxPerUnit, least / longest, most / longest);
    page.width = static_cast<int>(std::clamp(std::ceil((maxX - minX) * pxPerUnit + 2.0 * margin0), 16.0, 20000.0));
  }
  const double margin = std::clamp(o.margin, 0.0, page.width / 4.0);
  if (all.Empty()) {  // nothing drawn
    page.height = o.height > 0 ? std::clamp(o.height, 16, 20000) : page.width;
    return page;
  }
  const double bw = maxX - minX, bh = maxY - minY;
  const double innerW = page.width - 2.0 * margin;
  if (o.height > 0) {
    page.height = std::clamp(o.height, 16, 20000);
  } else {
    const double s = bw > 0.0 ? innerW / bw : 1.0;
    const double cap = o.width > 0 ? 4.0 * page.width : std::clamp(o.maxPixels, 16, 20000);
    page.height = static_cast<int>(std::clamp(std::ceil(bh * s + 2.0 * margin), 16.0, std::max(cap, 16.0)));
  }
  const double innerH = page.height - 2.0 * margin;
  double s = 1.0;
  if (bw > 0.0 && bh > 0.0) s = std::min(innerW / bw, innerH / bh);
  else if (bw > 0.0) s = innerW / bw;
  else if (bh > 0.0) s = innerH / bh;
  page.scale = s;
  page.minX = minX;
  page.maxY = maxY;
  page.offX = margin + (innerW - bw * s) / 2.0;
  page.offY = margin + (innerH - bh * s) / 2.0;
  return page;
}

// Where the drawn paths go: a PNG surface, or the SVG text.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void BeginRecord(const DrawnRecord&) {}
  virtual void EndRecord() {}
  // The current path of `cr` is done: stroke it.
  virtual void Emit(cairo_t* cr, unsigned rgb, double width, const std::vector<double>& dash) = 0;
  // A text at page point (x, y), its base line turned by `angle` (radians,
  // counter-clockwise on the page), `size` pixels high, stretched along the
  // base line by `stretch`.  The font face and size are set on `cr`; called
  // under the font lock (FontMutex), as the last step that uses the font.
  virtual void EmitText(cairo_t* cr, double x, double y, double angle, double size, double stretch,
                        const std::string& text, unsigned rgb) = 0;
  // The text's work that needs no font, once the font lock is released.
  virtual void FinishText(cairo_t*, unsigned) {}
};

void ReleaseFontCachesAtExit();

// cairo 1.16 keeps the scaled fonts of a face (the size and direction a font
// is drawn in) in one map for the whole process, shared by the threads that
// draw in the same face and size, and drops a font's last reference before
// it takes the map's lock: a font dropped on one thread while another takes
// it up again aborts the process, or frees it twice.  So every step of the
// previews that makes, uses or drops a scaled font (setting the face and the
// size, measuring, taking the glyphs' outlines, turning the context while a
// font is set) is taken under this lock, and the face is taken off the
// context again before the lock is released: no context holds a scaled font
// outside it.  The writers' strokes and fills, most of their work, still
// run side by side.
std::mutex& FontMutex() {
  static std::mutex mutex;
  return mutex;
}

// What a band of rows of a page needs to know of each stroke and text (in
// record order, the strokes of a record before its texts): the rows it may
// touch, and for a text the stretch that fits it to its width (measured
// once).  A page drawn band by band skips what misses the band.
struct DrawnExtent {
  double top = 0.0, bottom = 0.0;
  double stretch = -1.0;  // not yet measured
};

// The bytes of a band of rows of a PNG page: small enough for the cache.
constexpr int kBandBytes = 512 * 1024;

struct Band {
  double top = 0.0, bottom = 0.0;  // page rows [top, bottom)
  std::vector<DrawnExtent> extents;  // filled by the first band drawn
};

double LineWidth(const Stroke& s, const Page& page) {
  return s.width > 0.0 ? std::max(s.width * page.scale, 1.0) : 1.0;
}

void Render(cairo_t* cr, const std::vector<DrawnRecord>& records, const Page& page, const std::string& font,
            Sink& sink, Band* band = nullptr) {
  ReleaseFontCachesAtExit();
  const bool measured = band && !band->extents.empty();
  std::size_t item = 0;
  // Whether the item `item` misses the band (its extent known).
  const auto misses = [&] {
    const DrawnExtent& e = band->extents[item];
    return e.bottom < band->top || e.top > band->bottom;
  };
  for (const DrawnRecord& r : records) {
    sink.BeginRecord(r);
    for (const Stroke& s : r.strokes) {
      if (band && !measured) {
        // Round caps and joins reach half the line width past the points,
        // antialiasing a pixel more.
        DrawnExtent e{1e300, -1e300, -1.0};
        for (const auto& path : s.paths)
          for (const P2& p : path) e.top = std::min(e.top, page.Y(p.y)), e.bottom = std::max(e.bottom, page.Y(p.y));
        const double reach = LineWidth(s, page) / 2.0 + 2.0;
        e.top -= reach, e.bottom += reach;
        band->extents.push_back(e);
      }
      if (band && misses()) {
        ++item;
        continue;
      }
      ++item;
      cairo_new_path(cr);
      for (std::size_t k = 0; k < s.paths.size(); ++k) {
        const auto& path = s.paths[k];
        for (std::size_t i = 0; i < path.size(); ++i) {
          if (i == 0) cairo_move_to(cr, page.X(path[i].x), page.Y(path[i].y));
          else cairo_line_to(cr, page.X(path[i].x), page.Y(path[i].y));
        }
        if (s.closed[k]) cairo_close_path(cr);
      }
      std::vector<double> dash;
      double period = 0.0;
      for (double d : s.dash) {
        dash.push_back(d * page.scale);
        period += d * page.scale;
      }
      if (period < 4.0) dash.clear();
      sink.Emit(cr, s.rgb, LineWidth(s, page), dash);
    }
    for (const TextItem& t : r.texts) {
      const double h = t.height * page.scale;
      const double w = t.width * page.scale;
      const double x = page.X(t.origin.x), y = page.Y(t.origin.y);
      if (band && !measured) {
        // The glyphs' box: the advance along the base line and the height
        // across it, with room for descenders, accents and overhangs.
        DrawnExtent e{1e300, -1e300, -1.0};
        const double c = std::cos(t.angle), sn = std::sin(t.angle);
        for (double along : {-h, w + h}) {
          for (double across : {-0.6 * h, 1.6 * h}) {
            const double py = y - (sn * along + c * across);
            e.top = std::min(e.top, py - 2.0), e.bottom = std::max(e.bottom, py + 2.0);
          }
        }
        band->extents.push_back(e);
      }
      if (!(h > 0.05) || t.text.empty() || (band && misses())) {
        ++item;
        continue;
      }
      cairo_new_path(cr);
      double stretch = band ? band->extents[item].stretch : -1.0;
      {
        const std::lock_guard<std::mutex> lock(FontMutex());
        cairo_select_font_face(cr, font.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, h);
        if (stretch < 0.0) {
          cairo_text_extents_t ext;
          cairo_text_extents(cr, t.text.c_str(), &ext);
          stretch = ext.x_advance > 0.0 && w > 0.0 ? w / ext.x_advance : 1.0;
          if (band) band->extents[item].stretch = stretch;
        }
        sink.EmitText(cr, x, y, t.angle, h, stretch, t.text, t.rgb);
        // The context lets go of the face and its scaled font here, under
        // the lock (the default face is set on demand, never here).
        cairo_set_font_face(cr, nullptr);
      }
      ++item;
      sink.FinishText(cr, t.rgb);
    }
    sink.EndRecord();
  }
}

void SetColor(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

class PngSink : public Sink {
 public:
  // The glyphs' outlines filled: taken under the font lock, filled after it.
  // Cairo's own glyph images (show_text) would be cheaper, but would keep
  // the font in use while they are drawn.
  void EmitText(cairo_t* cr, double x, double y, double angle, double size, double stretch, const std::string& text,
                unsigned rgb) override {
    (void)size, (void)rgb;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -angle);
    cairo_scale(cr, stretch, 1.0);
    cairo_move_to(cr, 0.0, 0.0);
    cairo_text_path(cr, text.c_str());
    cairo_restore(cr);
  }
  void FinishText(cairo_t* cr, unsigned rgb) override {
    SetColor(cr, rgb);
    cairo_fill(cr);
  }
  void Emit(cairo_t* cr, unsigned rgb, double width, const std::vector<double>& dash) override {
    SetColor(cr, rgb);
    cairo_set_line_width(cr, width);
    // A line a pixel wide looks the same with plain ends and corners, which
    // cost far less to draw than round ones.
    const bool hairline = width <= 1.0;
    cairo_set_line_cap(cr, hairline ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, hairline ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(cr, dash.empty() ? nullptr : dash.data(), static_cast<int>(dash.size()), 0.0);
    cairo_stroke(cr);
  }
};

std::string XmlEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') out += ' ';
        else out += c;
    }
  }
  return out;
}

// The number with `decimals` decimals, as printf's %.Nf writes it (to_chars
// gives the same digits without the locale and format parsing), and no
// negative zero.
std::string Fixed(double v, int decimals) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
  }
  std::string s(buffer, end);
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Appends the colour as #RRGGBB.
void AppendHex(std::string& out, unsigned rgb) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[7] = {'#'};
  for (int k = 0; k < 6; ++k) buffer[6 - k] = kDigits[(rgb >> (4 * k)) & 0xFu];
  out.append(buffer, sizeof buffer);
}

// Appends the number with `decimals` decimals, as Fixed writes it.  The
// page's numbers (a few decimals, far below a billion) are rounded here as
// an integer count of the last decimal: the product of the number and the
// power of ten is within a millionth of its exact value, so the rounding
// comes out as the exact value's unless that is within a ten-thousandth of
// halfway, which is left to to_chars (exact, ties to even).
void AppendFixed(std::string& out, double v, int decimals) {
  static constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0};
  if (decimals >= 0 && decimals <= 3 && std::fabs(v) < 1e7) {
    const double x = std::fabs(v) * kPowers[decimals];
    const double whole = std::floor(x);
    const double fraction = x - whole;
    if (std::fabs(fraction - 0.5) > 1e-4) {
      std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1u : 0u);
      char digits[32];
      char* p = digits + sizeof digits;
      const bool negative = v < 0.0 && n != 0;  // no negative zero
      for (int d = 0; d < decimals; ++d, n /= 10) *--p = static_cast<char>('0' + n % 10);
      if (decimals > 0) *--p = '.';
      do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n != 0);
      if (negative) *--p = '-';
      out.append(p, static_cast<std::size_t>(digits + sizeof digits - p));
      return;
    }
  }
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    out += Fixed(v, decimals);
    return;
  }
  const char* begin = buffer;
  if (buffer[0] == '-' && std::all_of(buffer + 1, end, [](char c) { return c == '0' || c == '.'; })) ++begin;
  out.append(begin, static_cast<std::size_t>(end - begin));
}

// The SVG elements are gathered in a buffer written out a large piece at a
// time (Flush at the end): a record is many short pieces of text.
class SvgSink : public Sink {
 public:
  SvgSink(std::ostream& out, const std::string& font)
      : m_out(out), m_fontFamily(XmlEscape("'" + font + "', sans-serif")) {
    m_buffer.reserve(kFlushBytes + 4096);
  }
  // A <text> element: the words stay in the file and any SVG viewer draws
  // them in the CJK font (or its sans-serif fallback).
  void EmitText(cairo_t* cr, double x, double y, double angle, double size, double stretch, const std::string& text,
                unsigned rgb) override {
    cairo_new_path(cr);
    const double degrees = -angle * 180.0 / g_Pi;
    std::string& b = m_buffer;
    b += "<text x=\"0\" y=\"0\" transform=\"translate(";
    AppendFixed(b, x, 2);
    b += ' ';
    AppendFixed(b, y, 2);
    b += ')';
    if (std::fabs(degrees) > 1e-9) {
      b += " rotate(";
      AppendFixed(b, degrees, 3);
      b += ')';
    }
    if (std::fabs(stretch - 1.0) > 1e-6) {
      b += " scale(";
      AppendFixed(b, stretch, 3);
      b += " 1)";
    }
    b += "\" font-family=\"";
    b += m_fontFamily;
    b += "\" font-size=\"";
    AppendFixed(b, size, 3);
    b += "\" fill=\"";
    AppendHex(b, rgb);
    b += "\" xml:space=\"preserve\">";
    b += XmlEscape(text);
    b += "</text>\n";
  }
  void BeginRecord(const DrawnRecord& r) override {
    std::string& b = m_buffer;
    b += "<g data-type=\"";
    b += r.type;
    b += "\" data-layer=\"";
    b += XmlEscape(r.layer);
    b += '"';
    if (!r.handle.empty()) {
      b += " data-handle=\"";
      b += r.handle;
      b += '"';
    }
    if (r.type == "TEXT" || r.type == "DIMENSION") {
      b += " data-text=\"";
      b += XmlEscape(r.text);
      b += '"';
    }
    b += ">\n";
  }
  void EndRecord() override {
    m_buffer += "</g>\n";
    if (m_buffer.size() >= kFlushBytes) Flush();
  }
  void Emit(cairo_t* cr, unsigned rgb, double width, const std::vector<double>& dash) override {
    cairo_path_t* path = cairo_copy_path(cr);
    std::string& b = m_buffer;
    const std::size_t start = b.size();
    b += "<path d=\"";
    const std::size_t pathStart = b.size();
    const auto point = [&b](const cairo_path_data_t& p) {
      AppendFixed(b, p.point.x, 2);
      b += ' ';
      AppendFixed(b, p.point.y, 2);
    };
    if (path && path->status == CAIRO_STATUS_SUCCESS) {
      for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* p = &path->data[i];
        switch (p->header.type) {
          case CAIRO_PATH_MOVE_TO: b += 'M', point(p[1]); break;
          case CAIRO_PATH_LINE_TO: b += 'L', point(p[1]); break;
          case CAIRO_PATH_CURVE_TO:
            b += 'C', point(p[1]), b += ' ', point(p[2]), b += ' ', point(p[3]);
            break;
          case CAIRO_PATH_CLOSE_PATH: b += 'Z'; break;
        }
      }
    }
    cairo_path_destroy(path);
    cairo_new_path(cr);
    if (b.size() == pathStart) {  // nothing drawn
      b.resize(start);
      return;
    }
    b += "\" fill=\"none\" stroke=\"";
    AppendHex(b, rgb);
    b += "\" stroke-width=\"";
    AppendFixed(b, width, 2);
    b += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    if (!dash.empty()) {
      b += " stroke-dasharray=\"";
      for (std::size_t i = 0; i < dash.size(); ++i) {
        if (i) b += ' ';
        AppendFixed(b, dash[i], 2);
      }
      b += '"';
    }
    b += "/>\n";
  }
  void Flush() {
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
  }

 private:
  static constexpr std::size_t kFlushBytes = 256 * 1024;
  std::ostream& m_out;
  std::string m_fontFamily;  // the attribute's value
  std::string m_buffer;
};

// cairo keeps the fonts it found through fontconfig in static caches for the
// life of the process.  Under AddressSanitizer they are released at exit (no
// cairo object is alive then), so that leak checks report only real leaks.
void ReleaseFontCachesAtExit() {
#if defined(__SANITIZE_ADDRESS__)
  static const bool registered = [] {
    std::atexit([] {
      cairo_debug_reset_static_data();
      FcFini();
    });
    return true;
  }();
  (void)registered;
#endif
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

struct Prepared {
  std::unique_ptr<ListMemory> memory = std::make_unique<ListMemory>();  // let go after the lists
  std::vector<DrawnRecord> records;
  std::vector<Triangle> triangles;
  ExportSummary summary;
};

// Hidden lines of the isometric views: the faces of the solids are drawn
// into a depth buffer at the page's pixels (at most 2048 on the longer
// side), and every line that faces can hide keeps only the pieces that no
// face lies in front of.  A line on a face of its own solid stays: the
// tolerance covers the change of a face's depth across a pixel and a half.
void HideLines(std::vector<DrawnRecord>& records, const std::vector<Triangle>& triangles, const Page& page) {
  if (triangles.empty()) return;
  const double f = std::min(1.0, 2048.0 / std::max(page.width, page.height));
  const int W = std::max(1, static_cast<int>(std::ceil(page.width * f)));
  const int H = std::max(1, static_cast<int>(std::ceil(page.height * f)));
  const float none = -std::numeric_limits<float>::infinity();
  std::vector<float> depth(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), none);
  const auto px = [&](const P2& p) { return P2{page.X(p.x) * f, page.Y(p.y) * f, p.depth}; };
  for (const Triangle& t : triangles) {
    const P2 a = px(t.p[0]), b = px(t.p[1]), c = px(t.p[2]);
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-12) continue;  // seen edge-on
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int j = y0; j <= y1; ++j) {
      for (int i = x0; i <= x1; ++i) {
        const double x = i + 0.5, y = j + 0.5;
        const double wa = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / area;
        const double wb = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / area;
        const double wc = 1.0 - wa - wb;
        if (wa < 0.0 || wb < 0.0 || wc < 0.0) continue;
        float& z = depth[static_cast<std::size_t>(j) * static_cast<std::size_t>(W) + static_cast<std::size_t>(i)];
        z = std::max(z, static_cast<float>(wa * a.depth + wb * b.depth + wc * c.depth));
      }
    }
  }
  const double tolerance = 3.0 / (page.scale * f);
  const auto visible = [&](const P2& p) {
    const P2 q = px(p);
    const int i = static_cast<int>(std::floor(q.x)), j = static_cast<int>(std::floor(q.y));
    if (i < 0 || j < 0 || i >= W || j >= H) return true;
    const float z = depth[static_cast<std::size_t>(j) * static_cast<std::size_t>(W) + static_cast<std::size_t>(i)];
    return z == none || p.depth >= z - tolerance;
  };
  const auto lerp = [](const P2& a, const P2& b, double t) {
    return P2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.depth + (b.depth - a.depth) * t};
  };
  for (DrawnRecord& r : records) {
    for (Stroke& s : r.strokes) {
      if (!s.hidable) continue;
      std::pmr::vector<Points> kept(s.paths.get_allocator());
      for (std::size_t k = 0; k < s.paths.size(); ++k) {
        std::vector<P2> path(s.paths[k].begin(), s.paths[k].end());
        if (s.closed[k] && !path.empty()) path.push_back(path.front());
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
          const P2 a = path[i], b = path[i + 1];
          const P2 pa = px(a), pb = px(b);
          const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(pb.x - pa.x, pb.y - pa.y))));
          int runStart = -1;
          for (int m = 0; m <= n + 1; ++m) {
            const bool seen = m <= n && visible(lerp(a, b, static_cast<double>(m) / n));
            if (seen && runStart < 0) runStart = m;
            if (!seen && runStart >= 0) {
              const int runEnd = m - 1;
              if (runEnd > runStart)
                kept.emplace_back() = {lerp(a, b, static_cast<double>(runStart) / n),
                                       lerp(a, b, static_cast<double>(runEnd) / n)};
              runStart = -1;
            }
          }
        }
      }
      s.paths = std::move(kept);
      s.closed.assign(s.paths.size(), false);
    }
  }
}

// `projections`: the projection of each part (1 isometric, else plan); an
// empty list takes the options' projection (the board's view mode for -1)
// for every item.
// Whether a page's own projection is the isometric view of the 3D model.
bool PageIso(const AcadViewBoard& board, const PreviewOptions& options) {
  return options.projection < 0 ? board.GetViewMode() : options.projection == 1;
}

// Whether the items of `part` are drawn as an isometric view.
bool PartIso(bool pageIso, const std::vector<int>& projections, int part) {
  if (projections.empty()) return pageIso;
  return part >= 0 && static_cast<std::size_t>(part) < projections.size() &&
         projections[static_cast<std::size_t>(part)] == 1;
}

Prepared Prepare(const AcadViewBoard& board, std::span<const AcadViewBoard::ExportItem> items,
                 const PreviewOptions& options, const std::vector<int>& projections = {}) {
  const bool iso = PageIso(board, options);
  Prepared p;
  Painter painter(board.GetDrawingStandard(), iso, p.memory->Resource());
  painter.records.reserve(items.size());  // a record or two an item
  for (const auto& item : items) {
    const Entity& e = *item.shape;
    const auto types = viewboard::RecordTypes(e);
    if (types.empty() || !viewboard::IsFinite(e)) {
      ++p.summary.skipped;
      continue;
    }
    if (const auto* pl = dynamic_cast<const _2dPolyline*>(&e); pl && pl->VerNums() < 2) {
      ++p.summary.skipped;
      continue;
    }
    if (const auto* pl = dynamic_cast<const _3dPolyline*>(&e); pl && pl->VerNums() < 2) {
      ++p.summary.skipped;
      continue;
    }
    painter.Paint(item, PartIso(iso, projections, item.part));
    p.summary.entities += viewboard::DrawnEntityCount(e);
    p.summary.records += static_cast<int>(types.size());
  }
  p.records = std::move(painter.records);
  p.triangles = std::move(painter.triangles);
  PlacePartsApart(p.records, p.triangles);
  return p;
}

double UnitsPerPaperMm(const AcadViewBoard& board) {
  const int u = board.GetDrawingStandard().drawingUnit;
  return u > 0 ? static_cast<double>(u) : 1.0;
}

// A page of many items drawn a piece at a time, so that the display list
// of one piece is held at a time: the sheet of a large tank holds millions
// of lines, its plans hundreds of thousands, and their display lists took
// hundreds of megabytes while the files were written.  A piece is a run of
// at most kPieceItems items of one plan drawing, or a whole isometric view
// (its faces hide its lines).  Each piece is painted twice: once for its
// box (the boxes of a sheet's parts fix where each part goes, and the
// page), once to be drawn.  The records come in the order the whole page's
// would, so the preview is the same.
constexpr std::size_t kPieceItems = 5000;

// Where nothing needs all of a page's share at once (its box; the drawing
// of a plan's share, whose lines no face hides), it is painted a run of
// this many items at a time: each run's display list is let go before the
// next is made, whose lists take up the same memory again, still in the
// cache, instead of a share's worth of new blocks from a large heap.
constexpr std::size_t kRunItems = 256;

// Calls fn(run) for the items a run of at most `run` items at a time.
template <class Fn>
void ForRuns(std::span<const AcadViewBoard::ExportItem> items, std::size_t run, const Fn& fn) {
  run = std::max<std::size_t>(run, 1);
  for (std::size_t i = 0; i < items.size(); i += run) fn(items.subspan(i, std::min(run, items.size() - i)));
}

class PagePieces {
 public:
  PagePieces(const AcadViewBoard& board, const std::vector<AcadViewBoard::ExportItem>& items,
             const PreviewOptions& options, const std::vector<int>& projections)
      : m_board(board), m_options(options), m_projections(projections) {
    const bool pageIso = PageIso(board, options);
    const std::span<const AcadViewBoard::ExportItem> list(items);
    std::size_t start = 0;
    int startPart = 0;
    bool startIso = false;
    for (std::size_t i = 0; i <= list.size(); ++i) {
      int part = 0;
      bool iso = false;
      if (i < list.size()) {
        part = std::max(list[i].part, 0);
        iso = PartIso(pageIso, projections, list[i].part);
        if (i > start && part == startPart && (startIso || i - start < kPieceItems)) continue;
      }
      if (i > start) m_pieces.push_back({startPart, startIso, list.subspan(start, i - start)});
      start = i, startPart = part, startIso = iso;
    }
    std::vector<Box2> boxes;
    for (const Piece& piece : m_pieces) {
      if (boxes.size() <= static_cast<std::size_t>(piece.part)) boxes.resize(static_cast<std::size_t>(piece.part) + 1);
      Box2& partBox = boxes[static_cast<std::size_t>(piece.part)];
      ForRuns(piece.items, kRunItems, [&](std::span<const AcadViewBoard::ExportItem> run) {
        const Prepared p = Prepare(m_board, run, m_options, m_projections);
        const Box2 box = BoxOf(p.records, -1);
        if (!box.Empty()) partBox.Add(box.minX, box.minY), partBox.Add(box.maxX, box.maxY);
        summary.entities += p.summary.entities;
        summary.records += p.summary.records;
        summary.skipped += p.summary.skipped;
      });
    }
    m_offsets = PartOffsets(boxes);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (boxes[k].Empty()) continue;
      all.Add(boxes[k].minX + m_offsets[k].x, boxes[k].minY + m_offsets[k].y);
      all.Add(boxes[k].maxX + m_offsets[k].x, boxes[k].maxY + m_offsets[k].y);
    }
  }
  // Gives draw(records) the display list of each share of the page in turn
  // (of a plan's share a run of items at a time), moved to its part's
  // place, its hidden lines removed.
  template <class Fn>
  void Draw(const Page& page, const Fn& draw) const {
    for (const Piece& piece : m_pieces) {
      ForRuns(piece.items, piece.iso ? piece.items.size() : kRunItems,
              [&](std::span<const AcadViewBoard::ExportItem> run) {
                Prepared p = Prepare(m_board, run, m_options, m_projections);
                ShiftParts(p.records, p.triangles, m_offsets);
                HideLines(p.records, p.triangles, page);
                draw(p.records);
              });
    }
  }
  Box2 all;
  ExportSummary summary;

 private:
  struct Piece {
    int part = 0;
    bool iso = false;  // drawn whole: its faces hide its lines
    std::span<const AcadViewBoard::ExportItem> items;  // a run of the page's items
  };
  const AcadViewBoard& m_board;
  const PreviewOptions& m_options;
  const std::vector<int>& m_projections;
  std::vector<Piece> m_pieces;
  std::vector<P2> m_offsets;
};

// A page of more items than a piece is drawn a piece at a time; a smaller
// one whole.
bool DrawnInPieces(const std::vector<AcadViewBoard::ExportItem>& items) { return items.size() > kPieceItems; }

ExportSummary WriteSvgItems(const AcadViewBoard& board, std::ostream& out,
                            const std::vector<AcadViewBoard::ExportItem>& items, const PreviewOptions& options,
                            const std::vector<int>& projections = {}) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), &cairo_surface_destroy);
  ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
  const std::string& font = board.GetDrawingStandard().previewFont;
  SvgSink sink(out, font);
  const auto head = [&](const Page& page) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << page.width << "\" height=\"" << page.height
        << "\" viewBox=\"0 0 " << page.width << " " << page.height << "\">\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << page.width << "\" height=\"" << page.height
        << "\" fill=\"#FFFFFF\"/>\n";
  };
  ExportSummary summary;
  if (DrawnInPieces(items)) {
    const PagePieces pieces(board, items, options, projections);
    const Page page = FitPage(pieces.all, options, UnitsPerPaperMm(board));
    head(page);
    pieces.Draw(page, [&](const std::vector<DrawnRecord>& records) { Render(cr.get(), records, page, font, sink); });
    summary = pieces.summary;
  } else {
    Prepared p = Prepare(board, items, options, projections);
    const Page page = FitPage(BoxOf(p.records, -1), options, UnitsPerPaperMm(board));
    HideLines(p.records, p.triangles, page);
    head(page);
    Render(cr.get(), p.records, page, font, sink);
    summary = p.summary;
  }
  sink.Flush();
  out << "</svg>\n";
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("SVG preview: ") + cairo_status_to_string(cairo_status(cr.get())));
  }
  if (!out) throw std::runtime_error("the SVG preview could not be written");
  return summary;
}

// The page as an 8-bit RGB PNG, laid over white paper (so it has no
// transparency), its rows of cairo pixels (`stride` bytes apart) asked of
// `rows` a band at a time: rows(y) gives the pixels of row y and of the
// `count` - 1 rows after it.  Previews are line drawings on white: their
// rows as they are (long runs of white) and the fastest compression pack
// them nearly as tightly as the library's default and several times faster;
// rows taken as their difference from the row above pack no tighter here
// and cost a pass more.
bool EncodePng(int width, int height, int stride, const std::function<const unsigned char*(int y, int& count)>& rows,
               std::string& out) {
  if (width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // libpng reports its errors by a long jump back here.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  const auto write = [](png_structp p, png_bytep bytes, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(bytes), length);
  };
  png_set_write_fn(png, &out, write, nullptr);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height;) {
    int count = 0;
    const unsigned char* data = rows(y, count);
    if (!data || count <= 0) {
      png_destroy_write_struct(&png, &info);
      return false;
    }
    for (const int end = std::min(height, y + count); y < end; ++y, data += stride) {
      // Cairo's pixels are native 32-bit words 0xAARRGGBB with the colour
      // multiplied by the alpha; the drawing laid over white paper adds the
      // white that shows through (255 - alpha) to each colour.
      // Most pixels are bare paper: the row starts white and only the
      // drawn pixels are laid over it.
      const auto* pixels = reinterpret_cast<const std::uint32_t*>(data);
      std::fill(row.begin(), row.end(), png_byte{0xFF});
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        if (p == 0u) continue;
        const std::uint32_t paper = 255u - (p >> 24);
        row[3 * x] = static_cast<png_byte>(((p >> 16) & 0xFFu) + paper);
        row[3 * x + 1] = static_cast<png_byte>(((p >> 8) & 0xFFu) + paper);
        row[3 * x + 2] = static_cast<png_byte>((p & 0xFFu) + paper);
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A page of many items drawn whole, a piece at a time (PagePieces), into
// pixels of the whole page; answers false where the page has more pixels
// than kPiecesPagePixels, which is drawn in bands as any page.
constexpr long long kPiecesPagePixels = 16LL << 20;

bool EncodePngInPieces(const AcadViewBoard& board, std::string& bytes, const std::vector<AcadViewBoard::ExportItem>& items,
                    const PreviewOptions& options, const std::vector<int>& projections, ExportSummary& summary) {
  const PagePieces pieces(board, items, options, projections);
  const Page page = FitPage(pieces.all, options, UnitsPerPaperMm(board));
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, page.width);
  if (stride <= 0 || page.width <= 0 || page.height <= 0) throw std::runtime_error("PNG preview: no page to draw");
  if (static_cast<long long>(page.width) * page.height > kPiecesPagePixels) return false;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(page.height), 0u);
  SurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                         CAIRO_FORMAT_ARGB32, page.width, page.height, stride),
                     &cairo_surface_destroy);
  ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
  PngSink sink;
  const std::string& font = board.GetDrawingStandard().previewFont;
  pieces.Draw(page, [&](const std::vector<DrawnRecord>& records) { Render(cr.get(), records, page, font, sink); });
  cairo_surface_flush(surface.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("PNG preview: ") + cairo_status_to_string(cairo_status(cr.get())));
  }
  const auto rows = [&](int y, int& count) -> const unsigned char* {
    count = page.height - y;
    return reinterpret_cast<const unsigned char*>(pixels.data()) + static_cast<std::ptrdiff_t>(y) * stride;
  };
  if (!EncodePng(page.width, page.height, stride, rows, bytes))
    throw std::runtime_error("PNG preview: the image could not be encoded");
  summary = pieces.summary;
  return true;
}

// The PNG bytes of the items' preview.  The page is drawn a band of rows at
// a time into pixels the thread keeps (small enough to stay in the cache),
// each band with what crosses it, the whole drawing shifted up to the
// band's top row so that a line crossing from one band into the next is the
// same line in both; each band is encoded as soon as it is drawn.  Drawn on
// a transparent band and laid over white as it is encoded: the band is not
// painted white first.
ExportSummary EncodePngItems(const AcadViewBoard& board, std::string& bytes,
                             const std::vector<AcadViewBoard::ExportItem>& items, const PreviewOptions& options,
                             const std::vector<int>& projections = {}) {
  if (DrawnInPieces(items)) {
    ExportSummary summary;
    if (EncodePngInPieces(board, bytes, items, options, projections, summary)) return summary;
  }
  Prepared p = Prepare(board, items, options, projections);
  const Page page = FitPage(BoxOf(p.records, -1), options, UnitsPerPaperMm(board));
  HideLines(p.records, p.triangles, page);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, page.width);
  if (stride <= 0 || page.width <= 0 || page.height <= 0) throw std::runtime_error("PNG preview: no page to draw");
  const int bandRows = std::clamp(kBandBytes / stride, 16, page.height);
  thread_local std::vector<std::uint32_t> pixels;
  pixels.resize(std::max(pixels.size(), static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(bandRows)));
  SurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                         CAIRO_FORMAT_ARGB32, page.width, bandRows, stride),
                     &cairo_surface_destroy);
  ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
  PngSink sink;
  Band band;
  const std::string& font = board.GetDrawingStandard().previewFont;
  const auto drawBand = [&](int top, int& count) -> const unsigned char* {
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(surface.get());
    std::fill(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(stride / 4) * bandRows, 0u);
    cairo_surface_mark_dirty(surface.get());
    band.top = top;
    band.bottom = top + bandRows;
    cairo_identity_matrix(cr.get());
    cairo_translate(cr.get(), 0.0, -static_cast<double>(top));
    Render(cr.get(), p.records, page, font, sink, &band);
    cairo_surface_flush(surface.get());
    count = bandRows;
    return reinterpret_cast<const unsigned char*>(pixels.data());
  };
  const bool encoded = EncodePng(page.width, page.height, stride, drawBand, bytes);
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("PNG preview: ") + cairo_status_to_string(cairo_status(cr.get())));
  }
  if (!encoded) throw std::runtime_error("PNG preview: the image could not be encoded");
  return p.summary;
}

ExportSummary WritePngItems(const AcadViewBoard& board, const std::string& path,
                            const std::vector<AcadViewBoard::ExportItem>& items, const PreviewOptions& options,
                            const std::vector<int>& projections = {}) {
  std::string bytes;
  const ExportSummary summary = EncodePngItems(board, bytes, items, options, projections);
  viewboard::WriteFileAtomically(path, bytes);
  return summary;
}

}  // namespace

ExportSummary AcadViewBoard::WriteSvg(std::ostream& out, const PreviewOptions& options) const {
  return WriteSvgItems(*this, out, CollectExport(options.includeHidden), options);
}

ExportSummary AcadViewBoard::WriteSvg(std::ostream& out, const EntityList& entities,
                                      const PreviewOptions& options) const {
  return WriteSvgItems(*this, out, CollectExport(entities, options.includeHidden), options);
}

ExportSummary AcadViewBoard::ExportSvg(const std::string& path, const PreviewOptions& options) const {
  ExportSummary summary;
  viewboard::WriteFileThrough(path, [&](std::ostream& out) { summary = WriteSvg(out, options); });
  return summary;
}

ExportSummary AcadViewBoard::ExportSvg(const std::string& path, const EntityList& entities,
                                       const PreviewOptions& options) const {
  ExportSummary summary;
  viewboard::WriteFileThrough(path, [&](std::ostream& out) { summary = WriteSvg(out, entities, options); });
  return summary;
}

ExportSummary AcadViewBoard::ExportPng(const std::string& path, const PreviewOptions& options) const {
  return WritePngItems(*this, path, CollectExport(options.includeHidden), options);
}

ExportSummary AcadViewBoard::ExportPng(const std::string& path, const EntityList& entities,
                                       const PreviewOptions& options) const {
  return WritePngItems(*this, path, CollectExport(entities, options.includeHidden), options);
}

std::vector<std::uint8_t> AcadViewBoard::RenderPng(const EntityList& entities, const PreviewOptions& options) const {
  std::string bytes;
  EncodePngItems(*this, bytes, CollectExport(entities, options.includeHidden), options);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

namespace {
std::vector<int> PartProjections(const std::vector<ExportPart>& parts) {
  std::vector<int> out;
  for (const ExportPart& part : parts) out.push_back(part.projection);
  return out;
}
}  // namespace

ExportSummary AcadViewBoard::ExportSvg(const std::string& path, const std::vector<ExportPart>& parts,
                                       const PreviewOptions& options) const {
  ExportSummary summary;
  viewboard::WriteFileThrough(path, [&](std::ostream& out) {
    summary = WriteSvgItems(*this, out, CollectExport(parts, options.includeHidden), options, PartProjections(parts));
  });
  return summary;
}

ExportSummary AcadViewBoard::ExportPng(const std::string& path, const std::vector<ExportPart>& parts,
                                       const PreviewOptions& options) const {
  return WritePngItems(*this, path, CollectExport(parts, options.includeHidden), options,
                       PartProjections(parts));
}
