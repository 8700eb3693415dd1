/*
 * Turns the text of an ASCII DXF file into plan curves. DxfTextProblem screens the text first.
 * Then dxflib parses it and calls back into Reader, which turns LINE, ARC and polyline entities
 * into kernel entities tagged with their decoded layer, and counts circles, texts and points as
 * skipped. A polyline's vertices are gathered from addPolyline until the next entity, endSequence
 * or Finish flushes it, so each callback flushes before keeping anything of its own. Layer names
 * are converted from GBK when the header's code page or the bytes call for it, and their \U+XXXX
 * escapes are decoded before the layer filter compares them.
 */
#include "app/DxfCurves.h"

#include "app/SafeInput.h"
#include "platform/CadGeometry.h"
#include "platform/ViewBoard.h"

#include <boost/make_shared.hpp>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <string_view>
#include <memory>
#include <sstream>

namespace tank::app {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The escapes in which a DXF writer keeps the characters its code page
// lacks (a backslash, "U+" and four hexadecimal digits: U+6C60 U+58C1 for
// "池壁"), decoded to UTF-8.
std::string DecodeUnicodeEscapes(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned code = 0;
    // An escape takes seven characters, so one that would run past the end is copied as it stands.
    // Four hex digits give at most 0xFFFF, which the three-byte branch below covers.
    bool escape = i + 7 <= s.size() && s[i] == '\\' && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+';
    for (std::size_t k = 3; escape && k < 7; ++k) {
      const char c = s[i + k];
      if (!std::isxdigit(static_cast<unsigned char>(c))) escape = false;
      else code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    // A lone surrogate or NUL stays as it was written.
    if (!escape || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
      // Only the current character is copied before the scan moves one on, so a broken escape such
      // as \U+12G4 comes out exactly as written.
      out += s[i++];
      continue;
    }
    // Worked case: \U+00E9 gives code 0xE9, below 0x800, so two bytes: 0xC0|3 = 0xC3 and 0x80|0x29
    // = 0xA9. \U+0041 gives the single byte 'A'.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    i += 7;
  }
  return out;
}

// Receives dxflib's callbacks while DL_Dxf::in reads the text. The state of a polyline in progress
// (m_polyline, m_closed, m_layer, vertices, bulges) lives between addPolyline and the Flush that
// closes it. m_result gathers what Finish hands back.
class Reader : public DL_CreationAdapter {
 public:
  explicit Reader(const std::vector<std::string>& layers) : m_layers(layers) {}

  void setVariableString(const std::string& key, const std::string& value, int) override {
    // The DXF header section comes before the entities, so the code page is known before the first
    // Layer call. Only ANSI_936 turns on GBK conversion for every name.
    if (key == "$DWGCODEPAGE") m_gbk = value == "ANSI_936";
  }
  void addLine(const DL_LineData& d) override {
    // A pending polyline is finished only by the next entity, endSequence or Finish. It is kept
    // before this line, so curves stay in file order.
    Flush();
    auto line = boost::make_shared<_3dLine>(_3dPoint(d.x1, d.y1, 0), _3dPoint(d.x2, d.y2, 0));
    Keep(line);
  }
  void addArc(const DL_ArcData& d) override {
    Flush();
    // DXF gives arc angles in degrees and _2dArc takes radians: 90 becomes kPi/2.
    auto arc = boost::make_shared<_2dArc>(_2dPoint(d.cx, d.cy), d.radius, d.angle1 * kPi / 180.0,
                                          d.angle2 * kPi / 180.0);
    Keep(arc);
  }
  void addPolyline(const DL_PolylineData& d) override {
    Flush();
    // Meshes and polyface meshes are no plan curves.
    m_polyline = (d.flags & (16 | 64)) == 0;
    if (!m_polyline) ++m_result.skipped;
    // Flag bit 1 marks a closed polyline.
    m_closed = (d.flags & 1) != 0;
    m_vertices.clear();
    m_bulges.clear();
    // The layer is read now, from the POLYLINE's own attributes, because by the time Flush runs
    // another entity's attributes may be current.
    m_layer = Layer();
  }
  void addVertex(const DL_VertexData& d) override {
    // Vertices of a mesh, or arriving with no polyline in progress, are dropped.
    if (!m_polyline) return;
    m_vertices.emplace_back(d.x, d.y, 0.0);
    m_bulges.push_back(d.bulge);
  }
  void endSequence() override { Flush(); }
  void addCircle(const DL_CircleData&) override { Skip(); }
  void addText(const DL_TextData&) override { Skip(); }
  void addMText(const DL_MTextData&) override { Skip(); }
  void addPoint(const DL_PointData&) override { Skip(); }

  // Flushes a polyline still pending at the end of the file, then moves the result out, so this is
  // called once, after DL_Dxf::in.
  DxfCurves Finish() {
    Flush();
    return std::move(m_result);
  }

 private:
  void Skip() {
    Flush();
    ++m_result.skipped;
  }
  // Converted from GBK when the file declares ANSI_936 or when the name is not valid UTF-8;
  // escapes are decoded after that. The filter compares this decoded name.
  std::string Layer() {
    std::string layer = getAttributes().getLayer();
    if (m_gbk || FindNonUtf8(layer) != std::string::npos) layer = GbkToUtf8(layer);
    return DecodeUnicodeEscapes(layer);
  }
  bool Wanted(const std::string& layer) const {
    // An empty list keeps every layer.
    return m_layers.empty() || g_GeomAlgorithm.ContainsName(m_layers, layer);
  }
  void Keep(const EntityPtr& e) {
    const std::string layer = Layer();
    if (!Wanted(layer)) return;
    e->SetLayer(layer);
    m_result.curves.push_back(e);
  }
  void Flush() {
    if (!m_polyline) return;
    m_polyline = false;
    // A polyline with fewer than two vertices, or on a layer not wanted, is dropped without
    // counting as skipped.
    if (m_vertices.size() < 2 || !Wanted(m_layer)) return;
    auto polyline = boost::make_shared<_2dPolyline>(m_vertices, m_closed);
    polyline->SetBulges(m_bulges);
    polyline->SetLayer(m_layer);
    m_result.curves.push_back(polyline);
  }

  std::vector<std::string> m_layers;
  DxfCurves m_result;
  bool m_gbk = false;
  bool m_polyline = false;
  bool m_closed = false;
  std::string m_layer;
  std::vector<_3dPoint> m_vertices;
  std::vector<double> m_bulges;
};

std::string Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

bool IsGroupCode(const std::string& s) {
  // Group codes are one to four digits, such as 0, 999 or 1071.
  if (s.empty() || s.size() > 4) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string DxfTextProblem(const std::string& text) {
  // A binary DXF opens with this sentinel and is named as such, rather than reported as text that
  // is no DXF.
  if (text.rfind("AutoCAD Binary DXF", 0) == 0) return "a binary DXF file (only ASCII DXF is read)";
  std::size_t number = 0;
  std::vector<std::string> first;  // the first two non-blank lines
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Lines are split on '\n' alone, so a '\r' counts toward the length limit. Numbers are
    // 1-based, and a final newline starts no extra line.
    ++number;
    const std::string_view line(text.data() + start, end - start);
    if (line.find('\0') != std::string_view::npos)
      return fmt::format("not a DXF file (line {} holds a NUL byte)", number);
    if (line.size() > kMaxDxfLineBytes)
      return fmt::format("line {} is longer than {} characters (the DXF reader takes at most {} a line)", number,
                         kMaxDxfLineBytes, kMaxDxfLineBytes);
    // Collects the first non-blank line and the line right after it (even a blank one), both
    // trimmed. For "\n0\nSECTION\n", first holds "0" and "SECTION".
    if (first.size() < 2 && (!first.empty() || !Trimmed(line).empty())) first.push_back(Trimmed(line));
    start = end + 1;
  }
  // A DXF file opens with a group: its code, then SECTION or a comment (999).
  if (first.empty()) return "not a DXF file (it is empty)";
  if (!IsGroupCode(first[0]) || (first[0] != "0" && first[0] != "999") ||
      (first[0] == "0" && (first.size() < 2 || first[1] != "SECTION")))
    return "not a DXF file (it does not open with a DXF group such as 0 / SECTION)";
  return {};
}

DxfCurves ReadDxfCurves(const std::string& path, const std::vector<std::string>& layers) {
  std::string text;
  try {
    // Files are capped at four times the JSON limit. Any read failure becomes a DxfReadError, so
    // callers catch a single type.
    text = ReadRegularFile(path, kMaxJsonFileBytes * 4);
  } catch (const std::exception& e) {
    throw DxfReadError(e.what());
  }
  return ReadDxfCurvesFromText(text, path, layers);
}

DxfCurves ReadDxfCurvesFromText(const std::string& text, const std::string& path,
                                const std::vector<std::string>& layers) {
  // The library loops for ever on a line longer than its buffer: the text is
  // checked before it is handed over.
  if (const std::string why = DxfTextProblem(text); !why.empty()) throw DxfReadError(path + ": " + why);
  std::istringstream in(text);
  Reader reader(layers);
  DL_Dxf dxf;
  if (!dxf.in(in, &reader)) throw DxfReadError(path + ": not a readable DXF file");
  DxfCurves result = reader.Finish();
  return result;
}

}  // namespace tank::app
