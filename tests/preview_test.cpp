// What the view board's previews and DXF show an engineer: texts kept as
// words in the SVG, colours that read on white paper, line types sized by
// the drawing scale, a page sized from the drawing, and sheets of several
// drawings placed apart.
#include "platform/Kernel.h"
#include "platform/ViewBoard.h"
#include "platform/viewboard/internal.h"
#include "tests/export_readers.h"
#include "tests/test_paths.h"

#include <boost/make_shared.hpp>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace export_readers;

std::string SvgOf(const AcadViewBoard& board, const EntityList& entities, const PreviewOptions& options = {}) {
  std::ostringstream out;
  board.WriteSvg(out, entities, options);
  return out.str();
}

// The <text> element of each text and dimension record: (data-text, the
// element's words).
std::vector<std::pair<std::string, std::string>> TextElements(const std::string& svg) {
  static const std::regex code(R"rx(data-text="([^"]*)")rx");
  static const std::regex text(R"rx(<text [^>]*>([^<]*)</text>)rx");
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [tag, body] : Groups(svg)) {
    std::smatch c, t;
    if (!std::regex_search(tag, c, code)) continue;
    out.emplace_back(XmlUnescape(c[1]), std::regex_search(body, t, text) ? XmlUnescape(t[1]) : "<none>");
  }
  return out;
}

TEST(PreviewText, EveryTextIsATextElementInTheCjkFont) {
  AcadViewBoard board;
  const std::vector<std::string> words = {"池壁1  ", "%%13212@150", "H=300 <A&B>", "底板2"};
  EntityList entities;
  double y = 0;
  for (const std::string& w : words) {
    auto t = boost::make_shared<_Text>(w, _3dPoint(0, y, 0), 350.0, y > 0 ? g_Pi / 2 : 0.0);
    t->SetLayer(GetLayerName(8));
    entities.push_back(t);
    y += 1000;
  }
  entities.push_back(
      boost::make_shared<_2dAlignedDimension>(_2dPoint(0, -1000), _2dPoint(3000, -1000), _2dPoint(1500, -1500)));
  for (const EntityPtr& e : entities) board.AddEntity(e);

  const std::string svg = SvgOf(board, entities);
  const auto texts = TextElements(svg);
  ASSERT_EQ(texts.size(), entities.size());
  for (const auto& [code, drawn] : texts) EXPECT_EQ(drawn, PreviewText(code)) << code;
  EXPECT_NE(svg.find("font-family=\"&apos;" + board.GetDrawingStandard().previewFont + "&apos;, sans-serif\""),
            std::string::npos);
  // A text turned by a right angle is turned on the page too.
  EXPECT_NE(svg.find("rotate(-90.000)"), std::string::npos);
}

TEST(PreviewColours, LightScreenColoursAreDarkenedForWhitePaperKeepingTheirHue) {
  struct Case {
    unsigned screen;
    bool keeps;  // dark enough to stay as it is
  };
  const Case cases[] = {{0xFFFF00, false}, {0x00FF00, false}, {0x00FFFF, false}, {0xFFFF7F, false},
                        {0xC0C0C0, false}, {0xFF0000, true},  {0x0000FF, true},  {0xFF00FF, true},
                        {0x5F7F00, true}};
  const auto lum = [](unsigned c) {
    return 0.2126 * ((c >> 16) & 0xFF) / 255 + 0.7152 * ((c >> 8) & 0xFF) / 255 + 0.0722 * (c & 0xFF) / 255;
  };
  for (const Case& c : cases) {
    const unsigned paper = viewboard::PaperColor(c.screen);
    if (c.keeps) {
      EXPECT_EQ(paper, c.screen) << std::hex << c.screen;
      continue;
    }
    EXPECT_LE(lum(paper), 0.455) << std::hex << c.screen;
    EXPECT_GE(lum(paper), 0.40) << std::hex << c.screen;  // darkened, not black
    // The hue: channels keep their order and their zeros.
    for (int shift : {0, 8, 16}) {
      const unsigned a = (c.screen >> shift) & 0xFF, b = (paper >> shift) & 0xFF;
      EXPECT_EQ(a == 0, b == 0) << std::hex << c.screen;
    }
  }
  EXPECT_EQ(viewboard::PaperColor(0xFFFFFF), 0x000000u);

  // A wall outline in the walls' colour (yellow) does not plot yellow.
  AcadViewBoard board;
  auto line = boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(1000, 0));
  line->SetLayer(GetLayerName(0));
  board.AddEntity(line);
  const std::string svg = SvgOf(board, {line});
  EXPECT_EQ(svg.find("#FFFF00"), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#7C7C00\""), std::string::npos);
}

// The stroke of each path of an SVG preview: its colour and its dashes.
std::vector<std::string> StrokesOf(const std::string& svg) {
  static const std::regex stroke(R"rx(<path [^>]*(stroke="[^"]*")[^>]*?( stroke-dasharray="[^"]*")?/>)rx");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), stroke); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + (*it)[2].str());
  return out;
}

TEST(PreviewStyles, EachLineKeepsItsOwnLayerColourAndLineTypeAmongOthers) {
  // The same line on different layers, in colours of its own or its
  // layer's, with line types of its own, its layer's or by name in another
  // case, at different line-type scales: in one file each is drawn as it is
  // drawn alone (the lines lie on one another, so both pages are the same).
  struct Case {
    int layer;  // GetLayerName category
    int color;  // Entity::kColorByLayer for the layer's
    const char* linetype;
    double scale;
  };
  const Case cases[] = {
      {18, Entity::kColorByLayer, "", 1.0},        {19, Entity::kColorByLayer, "", 1.0},
      {18, 5, "", 1.0},                            {0, Entity::kColorByLayer, "BYLAYER", 1.0},
      {18, Entity::kColorByLayer, "", 0.5},        {0, Entity::kColorByLayer, "center", 1.0},
      {0, Entity::kColorByLayer, "HIDDEN", 2.0},   {19, 1, "ByBlock", 1.0},
      {18, Entity::kColorByLayer, "Continuous", 1.0}, {18, Entity::kColorByLayer, "", 1.0},
  };
  AcadViewBoard board;
  EntityList all;
  std::vector<std::string> alone;
  for (const Case& c : cases) {
    auto line = boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(30000, 0));
    line->SetLayer(GetLayerName(c.layer));
    line->SetColorIndex(c.color);
    line->SetLinetype(c.linetype);
    line->SetLinetypeScale(c.scale);
    board.AddEntity(line);
    all.push_back(line);
    const std::vector<std::string> one = StrokesOf(SvgOf(board, {line}));
    ASSERT_EQ(one.size(), 1u) << c.layer << " " << c.linetype;
    alone.push_back(one[0]);
  }
  EXPECT_EQ(StrokesOf(SvgOf(board, all)), alone);
  // The cases differ: a file drawing every line alike would not pass.
  EXPECT_GE(std::set<std::string>(alone.begin(), alone.end()).size(), 6u);
}

// The drawing's $LTSCALE as ezdxf reads it, for a standard.
double LtscaleOf(const DrawingStandard& standard) {
  AcadViewBoard board;
  board.SetDrawingStandard(standard);
  auto line = boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(1000, 0));
  line->SetLayer(GetLayerName(18));
  board.AddEntity(line);
  const std::string path = TestTempPath(std::to_string(standard.drawingUnit) + ".dxf");
  board.ExportDxf(path);
  const json r = ReadWithEzdxf(path);
  std::filesystem::remove(path);
  return r.is_null() ? -1.0 : r["ltscale"].get<double>();
}

TEST(PreviewLinetypes, LinetypeScaleFollowsTheDrawingScaleUnlessSet) {
  DrawingStandard standard;
  EXPECT_DOUBLE_EQ(LtscaleOf(standard), 100.0);  // 1:100: a paper millimetre is 100 units
  standard.drawingUnit = 50;
  EXPECT_DOUBLE_EQ(LtscaleOf(standard), 50.0);
  standard.linetypeScale = 20.0;
  EXPECT_DOUBLE_EQ(LtscaleOf(standard), 20.0);

  // The preview dashes an axis line at 1:100 (a CENTER period of 50.8 paper
  // millimetres) instead of drawing it solid.
  AcadViewBoard board;
  auto axis = boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(30000, 0));
  axis->SetLayer(GetLayerName(18));
  board.AddEntity(axis);
  EXPECT_NE(SvgOf(board, {axis}).find("stroke-dasharray"), std::string::npos);
}

int PngWidth(const AcadViewBoard& board, const EntityList& entities, const PreviewOptions& options = {}) {
  const std::string path = TestTempPath("size.png");
  board.ExportPng(path, entities, options);
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  const int w = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_width(png) : -1;
  cairo_surface_destroy(png);
  std::filesystem::remove(path);
  return w;
}

TEST(PreviewSize, PageFollowsTheDrawingOnPaperWithinBounds) {
  AcadViewBoard board;  // 1:100, 100 units a paper millimetre
  const auto box = [&](double w) {
    auto pl = boost::make_shared<_2dPolyline>(
        std::vector<_3dPoint>{{0, 0, 0}, {w, 0, 0}, {w, w / 2, 0}, {0, w / 2, 0}}, true);
    board.AddEntity(pl);
    return EntityList{pl};
  };
  PreviewOptions options;
  const double margins = 2 * options.margin;
  // 20 m: 200 paper millimetres at 6 pixels each, and the margins.
  EXPECT_NEAR(PngWidth(board, box(20000)), 200 * options.pixelsPerPaperMm + margins, 1);
  EXPECT_NEAR(PngWidth(board, box(30000)), 300 * options.pixelsPerPaperMm + margins, 1);
  EXPECT_NEAR(PngWidth(board, box(2e6)), options.maxPixels, 1);  // capped
  EXPECT_NEAR(PngWidth(board, box(100)), options.minPixels, 1);  // a tiny drawing still readable
  options.width = 500;  // a width asked for is kept
  EXPECT_EQ(PngWidth(board, box(20000), options), 500);
}

// The box of each record group's drawn path points in an SVG, by handle.
std::map<std::string, std::array<double, 4>> GroupBoxes(const std::string& svg) {
  static const std::regex handle(R"rx(data-handle="([0-9A-F]+)")rx");
  static const std::regex point(R"rx([ML](-?[0-9.]+) (-?[0-9.]+))rx");
  std::map<std::string, std::array<double, 4>> boxes;
  for (const auto& [tag, body] : Groups(svg)) {
    std::smatch h;
    if (!std::regex_search(tag, h, handle)) continue;
    std::array<double, 4> b{1e300, 1e300, -1e300, -1e300};
    for (auto p = std::sregex_iterator(body.begin(), body.end(), point); p != std::sregex_iterator(); ++p) {
      const double x = std::stod((*p)[1]), y = std::stod((*p)[2]);
      b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
    boxes[h[1]] = b;
  }
  return boxes;
}

TEST(PreviewSheet, DrawingsOfASheetArePlacedApartWithTheirHandles) {
  AcadViewBoard board;
  // A plan and a 3D model over the same ground, as the model views draw them.
  auto plan = boost::make_shared<_2dPolyline>(
      std::vector<_3dPoint>{{0, 0, 0}, {6000, 0, 0}, {6000, 4000, 0}, {0, 4000, 0}}, true);
  auto solid = boost::make_shared<_3dExtrudant>();
  solid->SetProfile(std::vector<_3dLine>{{_3dPoint(0, 0, -3000), _3dPoint(6000, 0, -3000)},
                                         {_3dPoint(6000, 0, -3000), _3dPoint(6000, 4000, -3000)},
                                         {_3dPoint(6000, 4000, -3000), _3dPoint(0, 4000, -3000)},
                                         {_3dPoint(0, 4000, -3000), _3dPoint(0, 0, -3000)}});
  solid->SetHeight(400);
  auto edge = boost::make_shared<_3dLine>(_3dPoint(0, 0, -3000), _3dPoint(0, 0, 1000));
  for (const EntityPtr& e : EntityList{plan, solid, edge}) board.AddEntity(e);
  EntityHandle planHandle, solidHandle, edgeHandle;
  ASSERT_TRUE(board.FindEntityHandle(plan, planHandle));
  ASSERT_TRUE(board.FindEntityHandle(solid, solidHandle));
  ASSERT_TRUE(board.FindEntityHandle(edge, edgeHandle));

  std::vector<ExportPart> parts(2);
  parts[0].rest = true;  // everything the 3D part does not hold
  parts[1].entities = {solid, edge};
  parts[1].projection = 1;

  // DXF: the 3D model moved beside the plan, in x and y only; the plan where
  // it is; every entity under its own handle.
  const std::string dxf = TestTempPath("sheet.dxf");
  EXPECT_EQ(board.ExportDxf(dxf, parts).entities, 3);
  const json r = ReadWithEzdxf(dxf);
  std::filesystem::remove(dxf);
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["errors"], json::array());
  std::map<std::string, json> byHandle;
  for (const json& e : r["entities"]) byHandle[e["handle"].get<std::string>()] = e;
  ASSERT_EQ(byHandle.size(), 3u);
  const json& planRecord = byHandle.at(planHandle.ToString());
  EXPECT_EQ(planRecord["points"][0], json::array({0.0, 0.0}));
  const json& line = byHandle.at(edgeHandle.ToString());
  EXPECT_GT(line["start"][0].get<double>(), 6000.0);         // right of the plan
  EXPECT_NEAR(line["start"][1].get<double>(), 0.0, 1e-6);    // lower edges in line
  EXPECT_NEAR(line["start"][2].get<double>(), -3000.0, 1e-6);  // height kept
  for (const json& v : byHandle.at(solidHandle.ToString())["mesh_vertices"]) EXPECT_GT(v[0].get<double>(), 6000.0);

  // SVG: the plan as a plan, the 3D model as an isometric view beside it,
  // the two boxes apart.
  const std::string svgPath = TestTempPath("sheet.svg");
  board.ExportSvg(svgPath, parts);
  const std::string svg = ReadFile(svgPath);
  std::filesystem::remove(svgPath);
  const auto boxes = GroupBoxes(svg);
  ASSERT_EQ(boxes.size(), 3u);
  const auto& p = boxes.at(planHandle.ToString());
  for (const EntityHandle& h : {solidHandle, edgeHandle}) EXPECT_GT(boxes.at(h.ToString())[0], p[2]) << h.ToString();
  // The vertical edge stays vertical in the isometric view, a plan edge of
  // the solid runs at 30 degrees: the solid's box is wider than the plan's
  // proportions would make it.
  const auto& e = boxes.at(edgeHandle.ToString());
  EXPECT_NEAR(e[0], e[2], 0.02);
  EXPECT_GT(e[3] - e[1], 1.0);
  const auto& s = boxes.at(solidHandle.ToString());
  EXPECT_NEAR((s[2] - s[0]) / (p[2] - p[0]), (6000 + 4000) * std::cos(g_Pi / 6) / 6000, 0.02);
}

// A square box of solid concrete, side `a` centred in plan on (c, c), from
// z0 to z1.
boost::shared_ptr<_3dExtrudant> Box(double c, double a, double z0, double z1) {
  const double lo = c - a / 2, hi = c + a / 2, z = (z0 + z1) / 2;
  auto solid = boost::make_shared<_3dExtrudant>();
  solid->SetProfile(std::vector<_3dLine>{{_3dPoint(lo, lo, z), _3dPoint(hi, lo, z)},
                                         {_3dPoint(hi, lo, z), _3dPoint(hi, hi, z)},
                                         {_3dPoint(hi, hi, z), _3dPoint(lo, hi, z)},
                                         {_3dPoint(lo, hi, z), _3dPoint(lo, lo, z)}});
  solid->SetHeight(z1 - z0);
  return solid;
}

TEST(PreviewIsometric, FacesHideWhatLiesBehindThem) {
  AcadViewBoard board;
  const auto outer = Box(500, 1000, 0, 1000);
  const auto inner = Box(500, 400, 300, 700);  // inside the outer box
  const auto through = boost::make_shared<_3dLine>(_3dPoint(200, 200, 200), _3dPoint(800, 800, 800));
  const auto above = boost::make_shared<_3dLine>(_3dPoint(0, 0, 1000), _3dPoint(0, 0, 3000));  // on an edge, then free
  const EntityList all{outer, inner, through, above};
  for (const EntityPtr& e : all) board.AddEntity(e);
  const auto paths = [&](const std::string& svg) {
    std::vector<int> counts;
    for (const auto& group : Groups(svg)) {
      int n = 0;
      for (std::size_t at = group.second.find("<path"); at != std::string::npos; at = group.second.find("<path", at + 1))
        ++n;
      counts.push_back(n);
    }
    return counts;
  };
  PreviewOptions iso;
  iso.projection = 1;
  const std::vector<int> seen = paths(SvgOf(board, all, iso));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_GT(seen[0], 0);
  EXPECT_EQ(seen[1], 0);  // the box inside
  EXPECT_EQ(seen[2], 0);  // the line inside
  EXPECT_EQ(seen[3], 1);
  // The visible edges of a box seen from above a corner: 9 of its 12.
  const std::string svg = SvgOf(board, {outer}, iso);
  static const std::regex step(R"rx([ML](-?[0-9.]+) (-?[0-9.]+))rx");
  double drawn = 0, edge = 0;
  for (const auto& [tag, body] : Groups(svg)) {
    std::vector<std::pair<double, double>> pts;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), step); it != std::sregex_iterator(); ++it)
      pts.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    for (std::size_t k = 0; k + 1 < pts.size(); k += 2) {
      const double piece = std::hypot(pts[k + 1].first - pts[k].first, pts[k + 1].second - pts[k].second);
      drawn += piece;
      edge = std::max(edge, piece);  // every edge of a cube is as long in an isometric view
    }
  }
  EXPECT_NEAR(drawn, 9 * edge, 9 * 3.0);
  // In a plan nothing is hidden.
  PreviewOptions plan;
  plan.projection = 0;
  for (int n : paths(SvgOf(board, all, plan))) EXPECT_GT(n, 0);
}


// The RGB pixels of a PNG preview, row by row (0xRRGGBB).
struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned> rgb;
  unsigned At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
  bool Inked(int x, int y) const { return At(x, y) != 0xFFFFFFu; }
};

Pixels DecodePng(const std::vector<std::uint8_t>& bytes) {
  struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
  } reader{&bytes};
  const auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(r->bytes->data() + r->at, length, data);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(read, &reader);
  Pixels p;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(png);
    p.height = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.rgb.push_back(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] &
                        0xFFFFFFu);
  }
  cairo_surface_destroy(png);
  return p;
}

// The PNG page is drawn a band of rows at a time: a drawing moved up by
// whole pixels comes out the same, wherever the bands' edges cut its lines,
// circles and texts, and a frame round the page is drawn unbroken from the
// top row to the bottom one.
TEST(PreviewPng, ADrawingLooksTheSameWhereverTheBandsCutIt) {
  AcadViewBoard board;
  // A 1000 × 1000 frame on a 1040 × 1040 page with 20 pixels of margin: a
  // pixel a drawing unit.
  auto frame = boost::make_shared<_2dPolyline>(
      std::vector<_3dPoint>{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}}, true);
  board.AddEntity(frame);
  // Lines, a circle, texts along and across, and a ladder of short thick
  // rungs 14 rows apart: whatever row a band ends at, some rung's round end
  // reaches across it.
  const auto drawing = [&](double up) {
    EntityList e{frame};
    e.push_back(boost::make_shared<_2dLine>(_2dPoint(100, 100 + up), _2dPoint(100, 700 + up)));
    e.push_back(boost::make_shared<_2dLine>(_2dPoint(150, 100 + up), _2dPoint(400, 700 + up)));
    e.push_back(boost::make_shared<_3dCircle>(_3dPoint(250, 450 + up, 0), 130.0));
    for (int k = 0; k < 40; ++k) {
      const double x = 480 + 45 * (k % 8), y = 100 + 14 * k + up;
      auto rung = boost::make_shared<_2dPolyline>(std::vector<_3dPoint>{{x, y, 0}, {x + 10, y, 0}}, false);
      rung->SetConstantWidth(30);
      e.push_back(rung);
    }
    e.push_back(boost::make_shared<_Text>("剖面1-1", _3dPoint(450, 690 + up, 0), 60.0));
    e.push_back(boost::make_shared<_Text>("H=300", _3dPoint(440, 100 + up, 0), 50.0, g_Pi / 2));
    for (std::size_t k = 1; k < e.size(); ++k) board.AddEntity(e[k]);
    return e;
  };
  PreviewOptions options;
  options.width = options.height = 1040;
  options.margin = 20;
  const Pixels still = DecodePng(board.RenderPng(drawing(0), options));
  ASSERT_EQ(still.width, 1040);
  ASSERT_EQ(still.height, 1040);

  // The frame's left and bottom edges, unbroken.
  for (int y = 22; y < 1018; ++y) EXPECT_TRUE(still.Inked(20, y)) << "row " << y;
  for (int x = 22; x < 1018; ++x) EXPECT_TRUE(still.Inked(x, 1020)) << "column " << x;

  // Model y 100..750 of the drawing is page rows 270..920 (less `up`).
  long inked = 0;
  for (int y = 270; y < 930; ++y)
    for (int x = 30; x < 1010; ++x) inked += still.Inked(x, y);
  EXPECT_GT(inked, 8000);
  for (int up : {37, 150, 211}) {
    const Pixels moved = DecodePng(board.RenderPng(drawing(up), options));
    ASSERT_EQ(moved.height, 1040);
    int differ = 0;
    for (int y = 270; y < 930; ++y) {
      for (int x = 30; x < 1010; ++x) {
        const unsigned a = still.At(x, y), b = moved.At(x, y - up);
        int d = 0;
        for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        differ += d > 40;
      }
    }
    EXPECT_EQ(differ, 0) << "moved up " << up << " pixels";
  }
}

// The sheet of a large tank, and its large plans, hold far more lines than
// a piece; they are drawn a piece at a time.  Every line comes once, in the
// page's order, in its place beside the 3D part, whichever piece it falls in.
TEST(PreviewSheet, ALargeSheetDrawsEveryLineOnceInOrder) {
  AcadViewBoard board;
  constexpr int kLines = 45000;  // more than two pieces' worth
  EntityList lines;
  for (int i = 0; i < kLines; ++i) {
    auto line = boost::make_shared<_2dLine>(_2dPoint(10.0 * i, 0), _2dPoint(10.0 * i, 5000));
    board.AddEntity(line);
    lines.push_back(line);
  }
  auto edge = boost::make_shared<_3dLine>(_3dPoint(0, 0, 0), _3dPoint(0, 0, 1000));
  board.AddEntity(edge);
  std::vector<ExportPart> parts(2);
  parts[0].entities = lines;
  parts[1].entities = {edge};
  parts[1].projection = 1;

  const std::string svgPath = TestTempPath("large-sheet.svg");
  const ExportSummary svgSummary = board.ExportSvg(svgPath, parts);
  const std::string svg = ReadFile(svgPath);
  std::filesystem::remove(svgPath);
  EXPECT_EQ(svgSummary.entities, kLines + 1);
  static const std::regex point(R"rx(M(-?[0-9.]+) )rx");
  std::vector<double> xs;
  for (const auto& [tag, body] : Groups(svg)) {
    std::smatch m;
    if (std::regex_search(body, m, point)) xs.push_back(std::stod(m[1]));
  }
  ASSERT_EQ(xs.size(), static_cast<std::size_t>(kLines) + 1);
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end() - 1));  // the plan's lines in order
  EXPECT_GT(xs.back(), xs[kLines - 1]);                    // the 3D part to their right

  const std::string pngPath = TestTempPath("large-sheet.png");
  const ExportSummary pngSummary = board.ExportPng(pngPath, parts);
  const std::string bytes = ReadFile(pngPath);
  const Pixels png = DecodePng(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  std::filesystem::remove(pngPath);
  EXPECT_EQ(pngSummary.entities, kLines + 1);
  // The plan's lines ink the page from its left margin to the 3D part.
  int inked = 0;
  for (int x = 0; x < png.width; ++x) inked += png.Inked(x, png.height / 2);
  EXPECT_GT(inked, png.width / 2);

  // A large drawing on its own is drawn in pieces too: every line once.
  const std::string alone = SvgOf(board, lines);
  std::vector<double> xsAlone;
  for (const auto& [tag, body] : Groups(alone)) {
    std::smatch m;
    if (std::regex_search(body, m, point)) xsAlone.push_back(std::stod(m[1]));
  }
  ASSERT_EQ(xsAlone.size(), static_cast<std::size_t>(kLines));
  EXPECT_TRUE(std::is_sorted(xsAlone.begin(), xsAlone.end()));
}

}  // namespace
