/*
 * Reads a tank project from JSON text and turns it into settings, a plan layout and the raw lists
 * of openings, notches and loads. Every check fails through Fail, which throws ProjectError with
 * the source and the field path as the file writes it. ReadProject validates the layout as a
 * whole; the list entries are only shape-checked there and are applied later by ApplyBoardItems,
 * which needs the tank already built from that layout because each entry names a board by the
 * label BoardNames gives it. The rest maps boards to those "wall 2" labels and back, and serves
 * the built-in example projects.
 */
#include "app/ProjectFile.h"

#include "app/Plausible.h"
#include "app/SafeInput.h"
#include "model/FaceSides.h"

#include <boost/make_shared.hpp>
#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tank::app {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void Fail(const std::string& source, const std::string& field, const std::string& why) {
  // A field name comes from the file: made printable and cut, so that a
  // hostile key cannot flood or forge the terminal.
  throw ProjectError(fmt::format("{}: {}: {}", source, PrintableMessage(field, true, 120), why));
}

// Refuses keys the reader does not know (a misspelt key would otherwise be
// silently ignored), naming the nearest known key as the settings do.
void CheckKeys(const Json& object, const std::set<std::string>& known, const std::string& source,
               const std::string& path) {
  // ordered_json keeps the file's key order, so the first unknown key in the order written is the
  // one reported, and only that one.
  for (const auto& [key, value] : object.items()) {
    if (known.count(key)) continue;
    // A hint needs a distance below a third of the key's length plus two: for "lenght_x_mm" (11
    // characters) the bound is 5, so known keys at distance 4 or less qualify. Strict < keeps the
    // first of equally near keys in the set's alphabetical order.
    std::size_t best = key.size() / 3 + 2;
    std::string hint;
    for (const std::string& k : known)
      if (const std::size_t d = KeyDistance(key, k); d < best) best = d, hint = k;
    Fail(source, path.empty() ? key : path + "." + key,
         hint.empty() ? std::string("unknown key") : fmt::format("unknown key (did you mean \"{}\"?)", hint));
  }
}

// What a value that is not of its field's type is, for the message: "a
// text (\"3\")", "a list" ...
std::string ValueKind(const Json& v) {
  if (v.is_string()) return fmt::format("a text (\"{}\")", PrintableMessage(v.get<std::string>(), true, 40));
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return "null";
  if (v.is_array()) return "a list";
  if (v.is_object()) return "an object";
  // Integers fall through to the plain "a number", which is enough for a text or list field given
  // a number.
  if (v.is_number_float()) return fmt::format("{} (a number with a fraction)", v.get<double>());
  return "a number";
}

double Number(const Json& object, const char* key, const std::string& source, const std::string& path) {
  const std::string field = path + "." + key;
  if (!object.contains(key)) Fail(source, field, "missing");
  const Json& v = object.at(key);
  if (!v.is_number()) Fail(source, field, "must be a number, not " + ValueKind(v));
  // Integers pass is_number too and are read as doubles, so 3 and 3.0 give the same value here.
  const double d = v.get<double>();
  if (!std::isfinite(d)) Fail(source, field, "must be a finite number");
  return d;
}

// A number within its plausible range; the message names the unit.
double Ranged(const Json& object, const char* key, const PlausibleRange& range, const std::string& source,
              const std::string& path) {
  // Range checks run only after the value is a finite number, so Check never sees a text, a NaN or
  // an infinity.
  const double d = Number(object, key, source, path);
  const std::string why = range.Check(d);
  if (!why.empty()) Fail(source, path + "." + key, why);
  return d;
}

// A point whose coordinates are plan or board positions in mm.
void CheckCoordinates(const std::vector<double>& p, const std::string& source, const std::string& field) {
  for (double c : p) {
    const std::string why = kPlanCoordinate.Check(c);
    // Fails on the first coordinate out of ±1e7 mm; the field names the whole point, not which
    // coordinate.
    if (!why.empty()) Fail(source, field, "a coordinate " + why);
  }
}

long long Count(const Json& object, const char* key, const std::string& source, const std::string& path) {
  const std::string field = path + "." + key;
  if (!object.contains(key)) Fail(source, field, "missing");
  const Json& v = object.at(key);
  // Only JSON integers pass: 2.0 is refused as "a number with a fraction", so the later cast to a
  // cell count never truncates.
  if (!v.is_number_integer()) Fail(source, field, "must be a whole number of at least 1, not " + ValueKind(v));
  const long long n = v.get<long long>();
  if (n < 1) Fail(source, field, fmt::format("must be a whole number of at least 1 (is {})", n));
  // The 1 to 100 bound is what makes the uint32 casts in MakeLayout and the divisions by the
  // counts in ReadProject well defined.
  if (n > 100) Fail(source, field, fmt::format("at most 100 cells (is {})", n));
  return n;
}

std::vector<double> Point(const Json& object, const char* key, std::size_t size, const std::string& source,
                          const std::string& path) {
  const std::string field = path + "." + key;
  if (!object.contains(key)) Fail(source, field, "missing");
  const Json& v = object.at(key);
  // Wrong length and wrong element type give the same message, so the user sees one rule for the
  // field.
  if (!v.is_array() || v.size() != size) Fail(source, field, fmt::format("must be a list of {} numbers", size));
  std::vector<double> out;
  for (const Json& c : v) {
    if (!c.is_number() || !std::isfinite(c.get<double>()))
      Fail(source, field, fmt::format("must be a list of {} numbers", size));
    out.push_back(c.get<double>());
  }
  // Coordinates are range-checked only after every element is known to be a finite number.
  CheckCoordinates(out, source, field);
  return out;
}

std::string Text(const Json& object, const char* key, const std::string& source, const std::string& path) {
  const std::string field = path + "." + key;
  if (!object.contains(key)) Fail(source, field, "missing");
  if (!object.at(key).is_string()) Fail(source, field, "must be a text, not " + ValueKind(object.at(key)));
  return object.at(key).get<std::string>();
}

// The list `key` of the tank, of at most `limit` entries (`what` names one).
const Json& List(const Json& tank, const char* key, const std::string& source, std::size_t limit, const char* what) {
  // A missing list reads as empty; the static empty array gives the returned reference something
  // to point at that outlives the call.
  static const Json empty = Json::array();
  if (!tank.contains(key)) return empty;
  const Json& v = tank.at(key);
  if (!v.is_array()) Fail(source, std::string("tank.") + key, "must be a list");
  if (v.size() > limit)
    Fail(source, std::string("tank.") + key,
         fmt::format("at most {} {} in a tank, the most `new` builds in a few seconds (is {})", limit, what,
                     v.size()));
  // Entries are checked only for being objects here; their keys and values are checked when
  // ApplyBoardItems applies them.
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!v[i].is_object()) Fail(source, fmt::format("tank.{}[{}]", key, i), "must be an object");
  return v;
}

// The line and column of a byte offset, for syntax errors.
std::pair<int, int> LineColumn(const std::string& text, std::size_t offset) {
  int line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

BoardPtr BoardOf(const Json& entry, const Tank& tank, const std::string& source, const std::string& path) {
  const std::string name = Text(entry, "board", source, path);
  BoardPtr board = FindBoard(tank, name);
  // The message points the user to the command that prints the board labels a file may use.
  if (!board) Fail(source, path + ".board", "no board \"" + name + "\" in the tank (see `tankdesign new` without -o)");
  return board;
}

// A position on the board: along the wall and up from its base, or plan x
// and y on a slab's mid-plane.
_3dPoint OnBoard(const Board& board, const std::vector<double>& p) {
  // Kind 0 is a wall: the point is (along the wall, up from its base) and the board maps it
  // itself.
  if (board.GetKind() == 0) return board.LocalToWorld(_2dPoint(p[0], p[1]));
  const _3dVector n = board.GetNormal();
  const _3dPoint o = board.GetOrigin();
  // The slab's plane through its origin, at the plan point.
  const double z = std::abs(n.z) > 1e-9 ? o.z - (n.x * (p[0] - o.x) + n.y * (p[1] - o.y)) / n.z : o.z;
  return _3dPoint(p[0], p[1], z);
}

void ApplyOpening(const Json& entry, const std::string& path, const std::string& source, const TankModeler& modeler,
                  Tank& tank) {
  CheckKeys(entry, {"board", "shape", "center_mm", "width_mm", "height_mm", "radius_mm"}, source, path);
  const BoardPtr board = BoardOf(entry, tank, source, path);
  const std::string shape = Text(entry, "shape", source, path);
  const std::vector<double> c = Point(entry, "center_mm", 2, source, path);
  // Only the keys of the chosen shape are read; CheckKeys above has already refused any key
  // outside both shapes.
  boost::shared_ptr<VekObject> picked;
  if (shape == "circle") {
    const double r = Ranged(entry, "radius_mm", kOpeningSize, source, path);
    picked = boost::make_shared<_3dCircle>(OnBoard(*board, c), r, board->GetNormal());
  } else if (shape == "rectangle") {
    const double w = Ranged(entry, "width_mm", kOpeningSize, source, path);
    const double h = Ranged(entry, "height_mm", kOpeningSize, source, path);
    std::vector<_3dPoint> corners;
    // Corners go around the centre in board coordinates: centre (2000, 1500) with width 1000 and
    // height 600 gives x from 1500 to 2500 and y from 1200 to 1800, each corner then placed on the
    // board's plane.
    for (const auto& [du, dv] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}})
      corners.push_back(OnBoard(*board, {c[0] + du * w, c[1] + dv * h}));
    picked = boost::make_shared<_2dPolyline>(corners, true);
  } else {
    Fail(source, path + ".shape", "must be \"circle\" or \"rectangle\"");
  }
  std::string reason;
  // The modeler decides whether the opening fits the board; its reason, if any, is passed on to
  // the user.
  if (!modeler.AddHole(picked, board, tank, &reason))
    Fail(source, path, "opening refused" + (reason.empty() ? std::string() : ": " + reason));
}

void ApplyNotch(const Json& entry, const std::string& path, const std::string& source, const TankModeler& modeler,
                Tank& tank) {
  CheckKeys(entry, {"board", "code", "outline_mm"}, source, path);
  const BoardPtr board = BoardOf(entry, tank, source, path);
  // The code is optional and defaults to 0; it is passed unchanged to AddNotch.
  int code = 0;
  if (entry.contains("code")) {
    if (!entry.at("code").is_number_integer())
      Fail(source, path + ".code", "must be a whole number, not " + ValueKind(entry.at("code")));
    code = entry.at("code").get<int>();
  }
  // Three points is the fewest that can enclose an area; whether they really do is left to
  // NotchProblem.
  if (!entry.contains("outline_mm") || !entry.at("outline_mm").is_array() || entry.at("outline_mm").size() < 3)
    Fail(source, path + ".outline_mm", "must be a list of at least 3 points");
  std::vector<_3dPoint> outline;
  const Json& points = entry.at("outline_mm");
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Each point is named as the file writes it: tank.notches[0].outline_mm[1].
    const std::string field = fmt::format("{}.outline_mm[{}]", path, i);
    const Json& v = points[i];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
        !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
      Fail(source, field, "must be a list of 2 numbers");
    const std::vector<double> p = {v[0].get<double>(), v[1].get<double>()};
    CheckCoordinates(p, source, field);
    outline.push_back(OnBoard(*board, p));
  }
  const auto notch = boost::make_shared<_2dPolyline>(outline, true);
  // The board-level check runs before AddNotch, so a refused notch never reaches the modeler.
  if (const std::string why = NotchProblem(*board, outline); !why.empty()) Fail(source, path, "notch refused: " + why);
  modeler.AddNotch(notch, code, {board}, tank);
}

// The load type of a load's category: permanent ("dead", the default) or
// variable ("live"), as the analysis and the plan read them.
int LoadCategory(const Json& entry, const std::string& source, const std::string& path) {
  std::string category = "dead";
  if (entry.contains("category")) category = Text(entry, "category", source, path);
  if (category == "dead") return 2;
  if (category == "live") return 5;
  // Fail never returns, so no value is needed after it.
  Fail(source, path + ".category", "must be \"dead\" or \"live\"");
}

void ApplyLoad(const Json& entry, const std::string& path, const std::string& source, const TankModeler& modeler,
               Tank& tank) {
  CheckKeys(entry,
            {"board", "type", "value_kpa", "value_kn", "value_kn_per_m", "category", "position_mm", "start_mm",
             "end_mm"},
            source, path);
  const BoardPtr board = BoardOf(entry, tank, source, path);
  // The name is read again only to word the messages; BoardOf has already proved it names a board.
  const std::string boardName = Text(entry, "board", source, path);
  const std::string type = Text(entry, "type", source, path);
  // A position must lie on the board the load is given for: a load off its
  // board would be lost, or fail the analysis long after.
  const auto onBoard = [&](const char* key) {
    const std::vector<double> p = Point(entry, key, 2, source, path);
    const _3dPoint world = OnBoard(*board, p);
    // IsOnBoard is called with its default 1 mm tolerance, so a point on the outline itself is
    // accepted.
    if (!IsOnBoard(*board, world))
      Fail(source, path + "." + key,
           fmt::format("the {} load's point ({}, {}) mm lies outside {}{}", type, p[0], p[1], boardName,
                       board->GetKind() == 0 ? " (along the wall from its start, up from its base)"
                                             : " (plan x and y)"));
    return world;
  };
  boost::shared_ptr<Load> load;
  if (type == "area") {
    auto area = boost::make_shared<AreaLoad>();
    area->SetValue(Ranged(entry, "value_kpa", kAreaLoadValue, source, path));
    area->SetDistribution(2);
    area->SetLoadType(LoadCategory(entry, source, path));
    // An area load covers its whole board: its region is the board's outline, and no position key
    // is read for it.
    area->SetRegion(_2dPolyline(board->GetOutlinePoints(), true));
    load = area;
  } else if (type == "point") {
    auto point = boost::make_shared<PointLoad>();
    // The value is checked before the position, so a bad value is reported even when the position
    // is also wrong.
    const double value = Ranged(entry, "value_kn", kPointLoadValue, source, path);
    point->SetValue(value, onBoard("position_mm"));
    point->SetDistribution(1);
    point->SetLoadType(LoadCategory(entry, source, path));
    load = point;
  } else if (type == "line") {
    auto line = boost::make_shared<LineLoad>();
    const double q = Ranged(entry, "value_kn_per_m", kLineLoadValue, source, path);
    const _3dPoint a = onBoard("start_mm");
    const _3dPoint b = onBoard("end_mm");
    // The whole line on the board, also where the outline turns inward.
    for (int k = 1; k < 32; ++k) {
      const double t = k / 32.0;
      if (!IsOnBoard(*board, a + (b - a) * t))
        Fail(source, path, fmt::format("the line load leaves {} between its ends", boardName));
    }
    // The same value at both ends makes the line load uniform.
    line->SetStartValue(q, a);
    line->SetEndValue(q, b);
    line->SetDistribution(1);
    line->SetLoadType(LoadCategory(entry, source, path));
    load = line;
  } else {
    Fail(source, path + ".type", "must be \"area\", \"point\" or \"line\"");
  }
  // Only a load that passed every check is added to the board.
  modeler.AddBoardObject(load, board);
}

}  // namespace

// Expects counts from 1 to 100, as Count ensures; wider values would not survive the uint32 casts.
TankLayoutParams MakeLayout(const ProjectSettings& settings, double originX, double originY, double lengthX,
                            double lengthY, long long cellsX, long long cellsY, double wallThickness) {
  const GeometrySettings& g = settings.GetGeometrySettings();
  TankLayoutParams p;
  p.origin = _3dPoint(originX, originY, 0.0);
  p.lengthX = lengthX;
  p.lengthY = lengthY;
  p.cellsX = static_cast<std::uint32_t>(cellsX);
  p.cellsY = static_cast<std::uint32_t>(cellsY);
  p.wallThickness = wallThickness;
  p.bottomElevation = g.GetBottomElevation();
  p.bottomSlabThickness = g.GetBottomSlabThickness();
  p.hasTopSlab = settings.GetModelSettings().HasTopSlab() != 0;
  p.topSlabThickness = g.GetTopSlabThickness();
  // Elevations are in metres and thicknesses in mm. The wall runs from the bottom slab's mid-plane
  // to the top slab's mid-plane, or to the top elevation without a top slab. With a bottom at −4.0
  // m, a 400 mm bottom slab, a top at 0.5 m and a 300 mm top slab: −4200 to 350, so 4550 mm.
  const double bottomMid = g.GetBottomElevation() * 1000.0 - g.GetBottomSlabThickness() / 2.0;
  const double top = g.GetTopElevation() * 1000.0 - (p.hasTopSlab ? g.GetTopSlabThickness() / 2.0 : 0.0);
  p.wallHeight = top - bottomMid;
  return p;
}

// Refuses a key given twice in one object (JSON readers would keep the last
// silently), naming it by its path as the file writes it.
class DuplicateKeys {
 public:
  DuplicateKeys(const std::string& source) : m_source(source) {}
  // Hooked into the parse as its callback; it returns true for every event, so no value is dropped
  // from the result.
  bool operator()(int depth, nlohmann::detail::parse_event_t event, Json& parsed) {
    using Event = nlohmann::detail::parse_event_t;
    const auto level = static_cast<std::size_t>(depth);
    if (event == Event::object_start || event == Event::array_start) {
      // The container opened at `level`; its keys are collected one level down.
      if (m_keys.size() <= level + 1) m_keys.resize(level + 2);
      if (m_names.size() <= level + 1) m_names.resize(level + 2);
      m_keys[level + 1].clear();
      m_isObject.resize(level + 2);
      m_isObject[level + 1] = event == Event::object_start;
    } else if (event == Event::key) {
      if (m_keys.size() <= level) m_keys.resize(level + 1);
      if (m_names.size() <= level) m_names.resize(level + 1);
      const std::string key = parsed.get<std::string>();
      m_names[level] = key;
      // insert fails only when this object already had the key, which is the duplicate.
      if (!m_keys[level].insert(key).second) {
        std::string path;
        // The path joins the last key seen at each enclosing object level; array levels add
        // nothing, so an index does not appear in it.
        for (std::size_t i = 1; i < level && i < m_names.size(); ++i)
          if (i < m_isObject.size() && m_isObject[i]) path += (path.empty() ? "" : ".") + m_names[i];
        path += (path.empty() ? "" : ".") + key;
        Fail(m_source, PrintableMessage(path, true, 200), "given twice");
      }
    }
    return true;
  }

 private:
  std::string m_source;
  std::vector<std::set<std::string>> m_keys;
  std::vector<std::string> m_names;
  std::vector<bool> m_isObject;
};

ProjectInput ReadProject(const std::string& text, const std::string& source, bool tankOptional) {
  // Nesting is measured on the raw text before parsing, so a deeply nested file is refused before
  // the parser reaches it.
  if (const TextPosition deep = FindExcessiveNesting(text); deep.line > 0)
    throw ProjectError(fmt::format("{}:{}:{}: not a project file: lists and objects nested more than {} deep",
                                   source, deep.line, deep.column, kMaxJsonDepth));
  Json root;
  try {
    root = Json::parse(text, DuplicateKeys(source));
  } catch (const Json::out_of_range& e) {
    // The library names the number it could not hold: find it in the text.
    const std::string what = e.what();
    const auto open = what.find("parsing '");
    // If the library's message carries the number between quotes after "parsing '", it is cut out
    // and its first occurrence in the text gives the position; otherwise the position falls back
    // to the start of the file.
    const auto close = open == std::string::npos ? open : what.find('\'', open + 9);
    const std::string number = close == std::string::npos ? std::string() : what.substr(open + 9, close - open - 9);
    const auto at = number.empty() ? std::string::npos : text.find(number);
    const TextPosition p = PositionOf(text, at == std::string::npos ? 0 : at);
    throw ProjectError(fmt::format("{}:{}:{}: the number {} is out of range (at most about 1.8e308)", source, p.line,
                                   p.column, PrintableMessage(number, true, 60)));
  } catch (const Json::parse_error& e) {
    // The position is taken one byte before e.byte, clamped at 0; only the part of the message
    // from "syntax error" on is kept, when it is there.
    const auto [line, column] = LineColumn(text, e.byte > 0 ? e.byte - 1 : 0);
    std::string why = e.what();
    const auto colon = why.find("syntax error");
    if (colon != std::string::npos) why = why.substr(colon);
    throw ProjectError(fmt::format("{}:{}:{}: not a JSON project file: {}", source, line, column, why));
  }
  if (!root.is_object()) Fail(source, "(file)", "must be a JSON object with \"settings\" and \"tank\"");
  CheckKeys(root, {"format_version", "settings", "tank"}, source, "");
  // format_version is optional, but when present it must be the integer 1.
  if (root.contains("format_version") &&
      (!root["format_version"].is_number_integer() || root["format_version"].get<int>() != 1))
    Fail(source, "format_version", "must be 1");

  ProjectInput input;
  if (root.contains("settings")) {
    try {
      // Settings problems are gathered by FromJson and reported together, one per line, rather
      // than one at a time as the tank's fields are.
      FromJson(root["settings"], input.settings);
    } catch (const SettingsError& e) {
      std::string lines;
      for (const SettingsProblem& p : e.GetProblems()) lines += "\n  " + p.ToString();
      throw ProjectError(fmt::format("{}: settings rejected:{}", source, lines));
    }
  }
  // Without a tank, the caller gets the settings alone and hasTank is false; the layout and lists
  // are left untouched.
  if (tankOptional && !root.contains("tank")) {
    input.hasTank = false;
    return input;
  }
  if (!root.contains("tank") || !root["tank"].is_object()) Fail(source, "tank", "missing (the plan layout)");
  const Json& tank = root["tank"];
  CheckKeys(tank,
            {"origin_mm", "length_x_mm", "length_y_mm", "cells_x", "cells_y", "wall_thickness_mm", "openings",
             "notches", "loads"},
            source, "tank");
  // The origin defaults to (0, 0) when the file does not give it.
  std::vector<double> origin = {0.0, 0.0};
  if (tank.contains("origin_mm")) origin = Point(tank, "origin_mm", 2, source, "tank");
  const double lx = Ranged(tank, "length_x_mm", kTankLength, source, "tank");
  const double ly = Ranged(tank, "length_y_mm", kTankLength, source, "tank");
  const long long nx = Count(tank, "cells_x", source, "tank");
  const long long ny = Count(tank, "cells_y", source, "tank");
  const int settingsWall = input.settings.GetGeometrySettings().GetWallThickness();
  double wall = settingsWall;
  if (tank.contains("wall_thickness_mm")) {
    wall = Ranged(tank, "wall_thickness_mm", kThickness, source, "tank");
    // The thickness may be given in the tank or in the settings; if both give it they must agree,
    // so neither value silently overrides the other.
    const bool settingsGiveIt = root.contains("settings") && root["settings"].contains("geometry") &&
                                root["settings"]["geometry"].is_object() &&
                                root["settings"]["geometry"].contains("wall_thickness_mm");
    if (settingsGiveIt && std::abs(wall - settingsWall) > 1e-9)
      Fail(source, "tank.wall_thickness_mm",
           fmt::format("{} differs from settings.geometry.wall_thickness_mm ({}): give it once", wall, settingsWall));
    // The tank's value is written back into the settings rounded to whole mm, so later readers of
    // the settings see the same wall.
    input.settings.GetGeometrySettings().SetWallThickness(static_cast<int>(std::lround(wall)));
  }
  // The wall must be thinner than a cell's pitch: with 12000 mm over 3 cells the pitch is 4000 mm,
  // so a 4000 mm wall is refused here.
  if (wall >= lx / static_cast<double>(nx) || wall >= ly / static_cast<double>(ny))
    Fail(source, "tank.wall_thickness_mm",
         fmt::format("a wall of {} mm does not fit a cell of {} × {} mm", wall, lx / static_cast<double>(nx),
                     ly / static_cast<double>(ny)));
  // A cell narrower than a person's reach between its walls is a slip of
  // the wall thickness or the lengths, not a tank.
  const double clear = std::min(lx / static_cast<double>(nx), ly / static_cast<double>(ny)) - wall;
  // With the same 4000 mm pitch, a 3600 mm wall leaves 400 mm clear, under the 500 mm minimum; 300
  // mm leaves 3700 mm and passes.
  if (clear < kMinClearSpan)
    Fail(source, "tank.wall_thickness_mm",
         fmt::format("a wall of {} mm leaves a clear span of {} mm in a cell of {} × {} mm (at least {} mm)", wall,
                     clear, lx / static_cast<double>(nx), ly / static_cast<double>(ny), kMinClearSpan));
  input.layout = MakeLayout(input.settings, origin[0], origin[1], lx, ly, nx, ny, wall);
  // Written as !(h > 0) so that a NaN height is refused as well as a zero or negative one.
  if (!(input.layout.wallHeight > 0))
    Fail(source, "settings.geometry.tank_top_elevation_m",
         fmt::format("the walls would be {} mm high: the top must lie above the bottom slab", input.layout.wallHeight));
  std::string why;
  if (!TankModeler::ValidateLayout(input.layout, why)) Fail(source, "tank", why);
  // Lists are read last, once the layout is known to be valid; their entries are not applied until
  // ApplyBoardItems.
  input.openings = List(tank, "openings", source, kMaxOpenings, "openings");
  input.notches = List(tank, "notches", source, kMaxNotches, "notches");
  input.loads = List(tank, "loads", source, kMaxLoads, "loads");
  return input;
}

ProjectInput ReadProjectFile(const std::string& path, bool tankOptional) {
  std::string text;
  try {
    text = ReadRegularFile(path, kMaxJsonFileBytes);
  } catch (const std::runtime_error& e) {
    // Rewrapped so that callers catch ProjectError alone for every input problem, the path
    // standing as the source in messages.
    throw ProjectError(e.what());
  }
  return ReadProject(text, path, tankOptional);
}

void ApplyBoardItems(const ProjectInput& input, const std::string& source, const TankModeler& modeler,
                     Tank& tank) {
  // Entries are applied list by list in file order: all openings, then all notches, then all
  // loads. The first failure throws, and nothing here undoes the entries already applied.
  for (std::size_t i = 0; i < input.openings.size(); ++i)
    ApplyOpening(input.openings[i], fmt::format("tank.openings[{}]", i), source, modeler, tank);
  for (std::size_t i = 0; i < input.notches.size(); ++i)
    ApplyNotch(input.notches[i], fmt::format("tank.notches[{}]", i), source, modeler, tank);
  for (std::size_t i = 0; i < input.loads.size(); ++i)
    ApplyLoad(input.loads[i], fmt::format("tank.loads[{}]", i), source, modeler, tank);
}

std::string FaceSideColumn(const Tank& tank, const Board& board, bool upper) {
  // Slabs are labelled top and underside; walls other than partitions are labelled by which of
  // their faces is the outer one.
  if (board.GetKind() != 0) return upper ? "top" : "underside";
  if (IsPartitionWall(tank, board)) return FaceSideWords(tank, board, upper);
  return (upper ? board.IsUpperFaceOuter() : board.IsLowerFaceOuter()) ? "outer" : "inner";
}

namespace {
// Indexed by board kind: 0 wall, 1 bottom slab, 2 top slab.
const char* const kBoardKindNames[] = {"wall", "bottom slab", "top slab"};

// The boards of one kind in the order of their numbers, as the plan labels
// them (the tank's order breaking ties): a tank built from a layout numbers
// its boards in the tank's order, an edit numbers them 1, 2, ...
std::vector<BoardPtr> BoardsInNameOrder(const Tank& tank, int kind) {
  std::vector<BoardPtr> list = kind == 0 ? tank.GetWalls() : kind == 1 ? tank.GetBottomSlabs() : tank.GetTopSlabs();
  // stable_sort keeps the tank's order among equal numbers. The label is the 1-based place in this
  // order, not the number itself: walls numbered 7, 3, 5 are labelled wall 3, wall 1, wall 2.
  std::stable_sort(list.begin(), list.end(),
                   [](const BoardPtr& a, const BoardPtr& b) { return a->GetNumber() < b->GetNumber(); });
  return list;
}
}  // namespace

std::string BoardName(const Tank& tank, const BoardPtr& board) {
  const int kind = board->GetKind();
  // A kind outside the three known ones has no label and gives an empty name, as does a board not
  // found in its list.
  if (kind < 0 || kind > 2) return {};
  const std::vector<BoardPtr> list = BoardsInNameOrder(tank, kind);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == board) return fmt::format("{} {}", kBoardKindNames[kind], i + 1);
  return {};
}

BoardNameMap BoardNames(const Tank& tank) {
  BoardNameMap names;
  for (int kind = 0; kind < 3; ++kind) {
    const std::vector<BoardPtr> list = BoardsInNameOrder(tank, kind);
    for (std::size_t i = 0; i < list.size(); ++i)
      names.emplace(list[i].get(), fmt::format("{} {}", kBoardKindNames[kind], i + 1));
  }
  return names;
}

std::string BoardNameIn(const BoardNameMap& names, const BoardPtr& board) {
  const auto it = names.find(board.get());
  return it == names.end() ? std::string() : it->second;
}

BoardPtr FindBoard(const Tank& tank, const std::string& name) {
  // Labels are matched exactly ("wall 2"); the whole map is rebuilt on each call, and no match
  // gives nullptr, which BoardOf turns into a message.
  const BoardNameMap names = BoardNames(tank);
  for (const BoardPtr& board : tank.GetBoards())
    if (BoardNameIn(names, board) == name) return board;
  return nullptr;
}

}  // namespace tank::app

namespace tank::app {

const std::map<std::string, std::string>& BuiltinExamples();

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  // Names come in the map's sorted key order.
  for (const auto& [name, text] : BuiltinExamples()) names.push_back(name);
  return names;
}

const std::string& ExampleProject(const std::string& name) {
  const auto& examples = BuiltinExamples();
  const auto it = examples.find(name);
  // An unknown name fails with the full list of example names.
  if (it == examples.end()) {
    std::string known;
    for (const auto& [n, text] : examples) known += (known.empty() ? "" : ", ") + n;
    throw ProjectError("no built-in example \"" + name + "\" (examples: " + known + ")");
  }
  // The reference points into the map BuiltinExamples returns, not a copy.
  return it->second;
}

}  // namespace tank::app
