// `tankdesign rebar-edit`: bar edits of marks of a designed tank, checked by
// re-design and printed; refusals exit 6 with the reason, bad input names
// the item, and the design file is never changed.
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "tests/export_readers.h"
#include "tests/host_run.h"
#include "view/ReinScheduleAccess.h"

#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class HostRebarEdit : public HostCommandTest {
 protected:
  // The two-cell example, designed: mark 18 is D10@120 on two 300 mm wall
  // faces (the minimum ratio 0.2145 % needs 643.5 mm²/m of HRB335).
  std::string Designed() {
    const std::string out = Path("t");
    EXPECT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", out}).code, 0);
    EXPECT_EQ(RunTool({"design", out + "/tank.tkd", "-o", out}).code, 0);
    return out + "/tank.tkd";
  }
};

TEST_F(HostRebarEdit, EditsAreCheckedPrintedAndNeverWritten) {
  const std::string design = Designed();
  const std::string before = ReadFile(design);
  struct Case {
    std::vector<std::string> edits;
    int code;
    const char* out;  // expected in the output, or in the error stream for codes other than 0
  };
  const Case cases[] = {
      {{"18=D16@200"}, 0, "mark 18: D10@120 → D16@200 (2 zone(s): 2 face)"},
      {{"18=@100"}, 0, "wall 1, lower face, X bars: crack width"},
      {{"18=D10@120"}, 0, "mark 18: no change"},
      {{"18=f"}, 0, "mark 18: D10@120 → f10@120"},
      {{"18=%%132"}, 0, "mark 18: D10@120 → f10@120"},
      // Labels as the drawings print them, "-" for "@".
      {{"18=%%13110@120"}, 0, "mark 18: no change"},
      {{"18=%%13116@200"}, 0, "mark 18: D10@120 → D16@200"},
      {{"18=%%13110-100"}, 0, "mark 18: D10@120 → D10@100"},
      {{"18=D12-150"}, 0, "mark 18: D10@120 → D12@150"},
      {{"18=7%%13110"}, 1, "mark 18 lays"},
      {{"18=7%%13110"}, 1, "not 7: the count follows from the bars"},
      {{"18=上下各%%13110"}, 1, "cannot be read"},
      {{"18=%%1311"}, 1, "diameter 1 mm is not a standard bar size"},
      {{"18=%%13"}, 1, "grade code %%13 is none of"},
      // Under the minimum ratio, and HPB235 weaker than the HRB335 needed.
      {{"18=D10@300"}, 6, "mark 18: refused: wall 1, lower face, X bars: area 261.8 mm²/m of 10@300 below the "
                          "requirement: the minimum ratio 0.21 % needs 643.5 mm²/m of HRB335"},
      {{"18=d"}, 6, "mark 18: refused: wall 1, lower face, X bars: area 654.5 mm²/m of HPB235 10@120"},
      // All or none: the second refuses, nothing is taken.
      {{"18=D12@150", "18=D10@300"}, 6, "no edit is taken"},
      {{"1=X12"}, 1, "unknown grade letter 'X'"},
      {{"99=D12"}, 1, "mark 99 is outside 1..35"},
      {{"0=D12"}, 1, "mark 0 is outside 1..35"},
      {{"18=D13"}, 1, "diameter 13 mm is not a standard bar size"},
      {{"18=@12.5"}, 1, "spacing '12.5' is not a whole number"},
      {{"18=@0"}, 1, "spacing '0' is not a whole number of mm above 0"},
      {{"18=%%180"}, 1, "grade code %%180 is none of"},
      {{"18"}, 1, "cannot be read; write N=BAR"},
      {{"18="}, 1, "cannot be read"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"rebar-edit", design};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    SCOPED_TRACE(c.edits.front());
    const HostRun r = RunTool(args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.out), std::string::npos) << r.out << r.err;
  }
  EXPECT_EQ(RunTool({"rebar-edit", design}).code, 2);
  EXPECT_TRUE(ReadFile(design) == before);
}

TEST_F(HostRebarEdit, SupportSpacingAndUndesignedDesignsAreRefused) {
  const std::string design = Designed();
  // Every mark tried with a new spacing: those of support or opening bars
  // (laid by count) are refused as bad input.
  int refusedForCount = 0;
  for (int mark = 1; mark <= 35; ++mark) {
    const HostRun r = RunTool({"rebar-edit", design, std::to_string(mark) + "=@150"});
    if (r.err.find("laid by count") != std::string::npos) {
      EXPECT_EQ(r.code, 1);
      ++refusedForCount;
    }
  }
  EXPECT_GT(refusedForCount, 0);

  const std::string out = Path("u");
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", out}).code, 0);
  const HostRun r = RunTool({"rebar-edit", out + "/tank.tkd", "1=D12"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("tankdesign draw"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// Rebar labels picked by their DXF handle, as `draw` wrote them.
class HostRebarEditByHandle : public HostCommandTest {};

TEST_F(HostRebarEditByHandle, LabelsOfTheDrawingsAreEditedByHandle) {
  const std::string t = Path("t"), d = Path("d");
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", t}).code, 0);
  // Handles need drawings.
  const HostRun none = RunTool({"rebar-edit", t + "/tank.tkd", "h:21E=D16"});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("tankdesign draw"), std::string::npos) << none.err;
  ASSERT_EQ(RunTool({"draw", t + "/tank.tkd", "-o", d}).code, 0);
  const std::string design = d + "/tank.tkd";
  const std::string before = ReadFile(design);
  const nlohmann::json dxf = export_readers::ReadWithEzdxf(d + "/bottom-slab-plan.dxf");
  std::string label, other;
  for (const auto& e : dxf["entities"]) {
    if (e["type"] != "TEXT") continue;
    const std::string text = e["text"];
    if (label.empty() && text.find("%%13114@125") != std::string::npos) label = e["handle"];
  }
  for (const auto& e : dxf["entities"])
    if (other.empty() && e["type"] == "LINE") other = e["handle"];
  ASSERT_FALSE(label.empty());
  ASSERT_FALSE(other.empty());
  struct Case {
    std::string edit;
    int code;
    const char* out;
  };
  const Case cases[] = {
      // The label's zone leaves the mark it shares and takes one of its own.
      {"h:" + label + "=D16@150", 0, "D14@125 → D16@150 (1 zone(s): 1 face)"},
      {"h:" + label + "=D14@125", 0, "no change"},
      {"h:" + label + "=@300", 6, "refused: bottom slab 1, upper face, X bars: area"},
      {"h:" + label + "=Q14", 1, "unknown grade letter 'Q'"},
      {"h:FFFFFF=D12", 1, "handle FFFFFF is not in the design: a handle names a text of the drawings written with "
                          "this design file"},
      // The label's own text, and its spacing changed with either separator.
      {"h:" + label + "=%%13114@125", 0, "no change"},
      {"h:" + label + "=%%13114-100", 0, "D14@125 → D14@100"},
      {"h:" + label + "=3%%13114@125", 1, "the label '%%13114@125' shows no count"},
      {"h:" + other + "=D12", 1, "is neither a cell of the rebar schedule nor a rebar label"},
      {"h:zz=D12", 1, "'zz' is not a handle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    const HostRun r = RunTool({"rebar-edit", design, c.edit});
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.out), std::string::npos) << r.out << r.err;
  }
  EXPECT_TRUE(ReadFile(design) == before);
}

}  // namespace

namespace {

// Cells of a drawn rebar schedule picked by their handle: 编号, 直径 and 间距
// take a value, the columns that follow from the bars are refused.
TEST_F(HostRebarEditByHandle, ScheduleCellsAreEditedByHandle) {
  const std::string design = Path("drawn.tkd");
  std::map<int, std::string> cells;  // column tag -> handle of mark 18's cell
  std::map<int, std::string> lastRow;  // the same in the last of mark 18's rows (one per bar length)
  std::string design18;
  {
    TankDesigner designer;
    tank::app::BuildNewTank(designer, tank::app::ReadProject(tank::app::ExampleProject("buried-two-cell"), "x"),
                            "x");
    ASSERT_TRUE(designer.Analyse());
    designer.DesignRein(nullptr);
    designer.SetReinDesigned(true);
    designer.DrawReinTable(true, _3dPoint(0.0, 0.0, 0.0));
    for (const TankViewPtr& view : designer.GetViews()) {
      const ReinScheduleAccess* schedule = AsReinSchedule(view.get());
      if (!schedule) continue;
      ObjectEntityPairs rows;
      schedule->ListScheduleRows(rows);
      for (const auto& [object, entities] : rows) {
        const auto zone = boost::dynamic_pointer_cast<ReinZone>(object);
        if (!zone || zone->GetNumber() != 18) continue;
        for (const EntityPtr& e : entities) {
          int column = 0;
          EntityHandle handle;
          if (!schedule->GetScheduleColumn(e, &column) || !g_ViewBoard.FindEntityHandle(e, handle)) continue;
          if (!cells.count(column)) cells[column] = handle.ToString();
          lastRow[column] = handle.ToString();
        }
      }
    }
    SaveDesignFile(designer, design);
  }
  g_ViewBoard.Reset();
  ASSERT_EQ(cells.size(), 7u);
  const std::string before = ReadFile(design);
  struct Case {
    int column;
    std::string value;
    int code;
    const char* out;
  };
  const Case cases[] = {
      {3, "16", 0, "mark 18: D10@120 → D16@120 (2 zone(s): 2 face)"},
      {4, "100", 0, "mark 18: D10@120 → D10@100"},
      {1, "40", 0, "mark 18 (now mark 40): D10@120 (2 zone(s): 2 face)"},
      {1, "18", 0, "mark 18: no change"},
      {4, "300", 6, "mark 18: refused: wall 1, lower face, X bars: area"},
      {1, "0", 1, "the new mark '0' is not a positive whole number"},
      {1, "3", 1, "mark 3 is already carried by other bars"},
      {3, "13", 1, "diameter 13 mm is not a standard bar size"},
      {3, "D16", 1, "the diameter 'D16' is not a number of mm"},
      {5, "2000", 1, "the 长度 cell of mark 18: length, count and total length follow from the bars"},
      {6, "9", 1, "the 根数 cell"},
      {7, "9", 1, "the 总长度 cell"},
      {2, "9", 1, "the 略图 cell"},
  };
  for (const Case& c : cases) {
    const std::string edit = "h:" + cells[c.column] + "=" + c.value;
    SCOPED_TRACE(edit);
    const HostRun r = RunTool({"rebar-edit", design, edit});
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.out), std::string::npos) << r.out << r.err;
  }
  // Mark 18's bars have two lengths: a cell of its second row edits the
  // whole mark, as the first row's does.
  ASSERT_NE(lastRow[3], cells[3]);
  const HostRun second = RunTool({"rebar-edit", design, "h:" + lastRow[3] + "=16"});
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.out.find("mark 18: D10@120 → D16@120 (2 zone(s): 2 face)"), std::string::npos) << second.out;
  // Two cells of one row in one run: the second cell is found again in the
  // schedule the first edit drew anew.
  const HostRun both = RunTool({"rebar-edit", design, "h:" + cells[3] + "=12", "h:" + cells[4] + "=150"});
  EXPECT_EQ(both.code, 0) << both.err;
  EXPECT_NE(both.out.find("mark 18: D12@120 → D12@150"), std::string::npos) << both.out;
  EXPECT_TRUE(ReadFile(design) == before);
}

}  // namespace

namespace {

// CSV rows as maps from the header's names.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& path) {
  std::istringstream in(ReadFile(path));
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  std::vector<std::string> header;
  auto split = [](const std::string& l) {
    std::vector<std::string> f;
    std::stringstream s(l);
    std::string x;
    while (std::getline(s, x, ',')) f.push_back(x);
    return f;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header.empty()) {
      header = split(line);
      continue;
    }
    const std::vector<std::string> f = split(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < header.size() && i < f.size(); ++i) row[header[i]] = f[i];
    rows.push_back(row);
  }
  return rows;
}

// The DXF handles of the rebar labels of a mark on the drawings of a design
// (the schedule aside): its bubbles and its bar texts.
struct MarkLabels {
  std::vector<std::string> bubbles, texts;
};
MarkLabels LabelsOfMark(const std::string& design, int mark) {
  g_ViewBoard.Reset();
  MarkLabels labels;
  {
    TankDesigner designer;
    OpenDesignFile(designer, design);
    for (const TankViewPtr& view : designer.GetViews()) {
      if (!view || AsReinSchedule(view.get())) continue;
      ObjectEntityPairs pairs;
      view->ListObjectEntities(pairs);
      for (const auto& [object, entities] : pairs) {
        const auto zone = boost::dynamic_pointer_cast<ReinZone>(object);
        if (!zone || zone->GetNumber() != mark) continue;
        for (const EntityPtr& e : entities) {
          EntityHandle handle;
          if (!g_ViewBoard.FindEntityHandle(e, handle)) continue;
          const int kind = view->GetEntityKind(e);
          if (kind == kKindReinMark) labels.bubbles.push_back(handle.ToString());
          if (kind == kKindReinText) labels.texts.push_back(handle.ToString());
        }
      }
    }
  }
  g_ViewBoard.Reset();
  return labels;
}

// Every label of the mark, found by its handle in the DXF files of the
// folder, reads `bar`, and every bubble of it (a circle, its number the
// text at its centre) the mark, on its own drawing and on the sheet.
void ExpectLabelsOfMark(const std::string& folder, int mark, const std::string& bar) {
  SCOPED_TRACE(folder);
  const MarkLabels labels = LabelsOfMark(folder + "/tank.tkd", mark);
  ASSERT_FALSE(labels.bubbles.empty());
  ASSERT_FALSE(labels.texts.empty());
  // handle -> (file, position) of every entity of the drawings.
  std::map<std::string, nlohmann::json> reports;
  std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> where;
  for (const auto& f : std::filesystem::directory_iterator(folder)) {
    if (f.path().extension() != ".dxf") continue;
    const std::string stem = f.path().stem().string();
    reports[stem] = export_readers::ReadWithEzdxf(f.path().string());
    const nlohmann::json& entities = reports[stem]["entities"];
    for (std::size_t i = 0; i < entities.size(); ++i) where[entities[i]["handle"]].push_back({stem, i});
  }
  std::set<std::string> drawings;
  std::map<std::string, int> bubblesFound;
  const auto check = [&](const std::string& handle, bool bubble) {
    SCOPED_TRACE((bubble ? "bubble " : "label ") + handle);
    const auto found = where.find(handle);
    ASSERT_NE(found, where.end());
    bool onSheet = false, onDrawing = false;
    for (const auto& [stem, i] : found->second) {
      (stem == "drawings" ? onSheet : onDrawing) = true;
      if (stem != "drawings") drawings.insert(stem);
      const nlohmann::json& entities = reports[stem]["entities"];
      if (bubble) {
        ++bubblesFound[stem];
        EXPECT_EQ(entities[i]["type"], "CIRCLE") << stem;
        ASSERT_LT(i + 1, entities.size());
        EXPECT_EQ(entities[i + 1]["type"], "TEXT") << stem;
        EXPECT_EQ(entities[i + 1]["text"], std::to_string(mark)) << stem;
        EXPECT_EQ(entities[i + 1]["align_point"], entities[i]["center"]) << stem;
      } else {
        EXPECT_EQ(entities[i]["type"], "TEXT") << stem;
        EXPECT_EQ(entities[i]["text"], bar) << stem;
      }
    }
    EXPECT_TRUE(onSheet);
    EXPECT_TRUE(onDrawing);
  };
  for (const std::string& handle : labels.bubbles) check(handle, true);
  for (const std::string& handle : labels.texts) check(handle, false);
  // The wall plan and the sections across the mark's walls.
  EXPECT_TRUE(drawings.count("wall-plan"));
  EXPECT_GT(drawings.size(), 1u);
  // No bubble of the mark in the files that the design does not know as one.
  for (const auto& [stem, report] : reports) {
    const nlohmann::json& entities = report["entities"];
    int bubbles = 0;
    for (std::size_t i = 0; i + 1 < entities.size(); ++i)
      if (entities[i]["type"] == "CIRCLE" && entities[i + 1]["type"] == "TEXT" &&
          entities[i + 1]["text"] == std::to_string(mark) && entities[i + 1]["align_point"] == entities[i]["center"])
        ++bubbles;
    EXPECT_EQ(bubbles, bubblesFound[stem]) << stem;
  }
}

// With -o the edited design is drawn anew and written as `draw` writes it,
// the mark's labels on the plans and sections with the new bars; a refused
// edit leaves the folder as it was.
TEST_F(HostRebarEdit, WritesTheEditedDrawingSetOrNothing) {
  const std::string t = Path("t"), drawn = Path("drawn"), out = Path("edit");
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", t}).code, 0);
  ASSERT_EQ(RunTool({"draw", t + "/tank.tkd", "-o", drawn}).code, 0);
  const HostRun r = RunTool({"rebar-edit", drawn + "/tank.tkd", "18=D16@200", "-o", out});
  ASSERT_EQ(r.code, 0) << r.err;
  auto row18 = [](const std::string& dir) {
    for (const auto& row : ReadCsv(dir + "/rebar-schedule.csv"))
      if (row.at("mark") == "18") return row;
    return std::map<std::string, std::string>();
  };
  const auto before = row18(drawn), after = row18(out);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(before.at("diameter_mm"), "10");
  EXPECT_EQ(after.at("diameter_mm"), "16");
  EXPECT_EQ(after.at("spacing_mm"), "200");
  EXPECT_NE(after.at("count"), before.at("count"));  // the bars laid again
  // The steel of the d16 rows grows by the mark's new bars, that of d10
  // shrinks.
  auto steel = [](const std::string& dir, const std::string& d) {
    double kg = 0.0;
    for (const auto& row : ReadCsv(dir + "/materials.csv"))
      if (row.at("material") == "steel" && row.at("diameter_mm") == d) kg += std::stod(row.at("weight_kg"));
    return kg;
  };
  EXPECT_LT(steel(out, "10"), steel(drawn, "10"));
  EXPECT_GT(steel(out, "16"), steel(drawn, "16"));
  // Not the schedule alone: every label of the mark on the drawings reads
  // the new bars.
  ExpectLabelsOfMark(drawn, 18, "%%13110@120");
  ExpectLabelsOfMark(out, 18, "%%13116@200");
  // The bar groups of the edited design go with its drawings: rebar.csv
  // lists the new bars of mark 18.
  int rows18 = 0;
  for (const auto& row : ReadCsv(out + "/rebar.csv"))
    if (row.at("mark") == "18") {
      ++rows18;
      EXPECT_EQ(row.at("diameter_mm"), "16");
      EXPECT_EQ(row.at("spacing_mm"), "200");
    }
  EXPECT_GE(rows18, 1);
  EXPECT_NE(r.out.find("rebar.csv"), std::string::npos) << r.out;
  // Designing the edited design again says that the edits go; the design
  // that was never edited designs again without a word of it.
  const HostRun again = RunTool({"design", out + "/tank.tkd"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.err.find("rebar edits made with `rebar-edit` are discarded"), std::string::npos) << again.err;
  const HostRun fresh = RunTool({"design", drawn + "/tank.tkd"});
  EXPECT_EQ(fresh.code, 0) << fresh.err;
  EXPECT_EQ(fresh.err.find("discarded"), std::string::npos) << fresh.err;

  // A refusal writes nothing: every file stays byte for byte.
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(out)) files[f.path().string()] = ReadFile(f.path().string());
  const HostRun refused = RunTool({"rebar-edit", drawn + "/tank.tkd", "18=D10@300", "-o", out});
  EXPECT_EQ(refused.code, 6);
  EXPECT_NE(refused.err.find("mark 18: refused"), std::string::npos) << refused.err;
  std::map<std::string, std::string> now;
  for (const auto& f : std::filesystem::directory_iterator(out)) now[f.path().string()] = ReadFile(f.path().string());
  EXPECT_TRUE(now == files);
}

}  // namespace

namespace {

// Every rebar label the examples' drawings print, fed back by its handle as
// it stands, is no change; the same label with another spacing is that
// change, or refused for bars laid by count or by the re-design.
TEST_F(HostRebarEditByHandle, EveryLabelOfTheExampleDrawingsReadsBack) {
  for (const char* example : {"buried-two-cell", "open-single-cell", "grid-3x2"}) {
    SCOPED_TRACE(example);
    const std::string t = Path(std::string("t-") + example), d = Path(std::string("d-") + example);
    ASSERT_EQ(RunTool({"new", "--example", example, "-o", t}).code, 0);
    ASSERT_EQ(RunTool({"draw", t + "/tank.tkd", "-o", d}).code, 0);
    // The labels of every drawing: the plans, sections and opening details
    // (the material table's grade texts are no labels).
    std::vector<std::string> edits;
    std::map<std::string, std::string> oneOfEach;  // label text -> handle
    for (const auto& f : std::filesystem::directory_iterator(d)) {
      const std::string stem = f.path().stem().string();
      if (f.path().extension() != ".dxf" || stem == "drawings" || stem.rfind("materials", 0) == 0) continue;
      const nlohmann::json dxf = export_readers::ReadWithEzdxf(f.path().string());
      for (const auto& e : dxf["entities"]) {
        if (e["type"] != "TEXT") continue;
        const std::string text = e["text"];
        if (text.find("%%13") == std::string::npos) continue;
        edits.push_back("h:" + std::string(e["handle"]) + "=" + text);
        oneOfEach.emplace(text, e["handle"]);
      }
    }
    ASSERT_FALSE(edits.empty());
    std::vector<std::string> args{"rebar-edit", d + "/tank.tkd"};
    args.insert(args.end(), edits.begin(), edits.end());
    const HostRun same = RunTool(args);
    ASSERT_EQ(same.code, 0) << same.err;
    std::size_t unchanged = 0;
    for (std::size_t at = same.out.find(": no change"); at != std::string::npos;
         at = same.out.find(": no change", at + 1))
      ++unchanged;
    EXPECT_EQ(unchanged, edits.size()) << same.out;

    // The three forms: plain, with a count, with the count of each face.
    bool counted = false, plain = false, taken = false;
    for (const auto& [text, handle] : oneOfEach) {
      SCOPED_TRACE(text);
      const std::size_t sep = text.find_first_of("@-");
      const int spacing = sep == std::string::npos ? 0 : std::stoi(text.substr(sep + 1));
      const std::string changed = sep == std::string::npos ? text + "@100"
                                                           : text.substr(0, sep + 1) + std::to_string(spacing - 10);
      (text.find("%%") == 0 ? plain : counted) = true;
      const HostRun r = RunTool({"rebar-edit", d + "/tank.tkd", "h:" + handle + "=" + changed});
      if (r.code == 0) {
        taken = true;
        EXPECT_NE(r.out.find("@" + std::to_string(spacing - 10) + " ("), std::string::npos) << r.out;
      } else if (r.code == 1) {
        EXPECT_NE(r.err.find("laid by count: their spacing cannot be changed"), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.code, 6) << r.err;
        EXPECT_NE(r.err.find("refused: "), std::string::npos) << r.err;
      }
    }
    EXPECT_TRUE(plain);
    EXPECT_TRUE(counted);
    EXPECT_TRUE(taken);
  }
}

}  // namespace

namespace {

// `rebar-edit -o` writes rebar.csv as `design` writes it: an edit that
// changes nothing gives design's file byte for byte (the governing area and
// what governs found again for the design read back); a real edit changes
// the rows of its mark only, which keep the area the new bars were checked
// against.  A refusal says on standard output that nothing is taken.
TEST_F(HostRebarEdit, RebarCsvAsDesignWritesItAndARefusalTakesNothing) {
  const std::string designed = Designed();
  const std::string t = std::filesystem::path(designed).parent_path().string();
  const std::string drawn = Path("drawn"), same = Path("same"), edited = Path("edited");
  ASSERT_EQ(RunTool({"draw", designed, "-o", drawn}).code, 0);
  const std::string reference = ReadFile(t + "/rebar.csv");
  ASSERT_NE(reference.find(",643.5,minimum ratio,"), std::string::npos);

  const HostRun unchanged = RunTool({"rebar-edit", drawn + "/tank.tkd", "18=D10@120", "-o", same});
  ASSERT_EQ(unchanged.code, 0) << unchanged.out << unchanged.err;
  EXPECT_NE(unchanged.out.find("mark 18: no change"), std::string::npos) << unchanged.out;
  EXPECT_TRUE(ReadFile(same + "/rebar.csv") == reference);

  const HostRun r = RunTool({"rebar-edit", drawn + "/tank.tkd", "18=D16@200", "-o", edited});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const auto before = ReadCsv(t + "/rebar.csv"), after = ReadCsv(edited + "/rebar.csv");
  ASSERT_EQ(after.size(), before.size());
  int rows18 = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i].at("mark") != "18") {
      EXPECT_EQ(after[i], before[i]) << "row " << i + 1;
      continue;
    }
    ++rows18;
    EXPECT_EQ(after[i].at("diameter_mm"), "16");
    EXPECT_EQ(after[i].at("governing_mm2_per_m"), "643.5");
    EXPECT_EQ(after[i].at("governed_by"), "minimum ratio");
    EXPECT_EQ(after[i].at("governing_mm2_per_m"), before[i].at("governing_mm2_per_m"));
  }
  EXPECT_GE(rows18, 2);

  const HostRun refused = RunTool({"rebar-edit", designed, "18=D16@200", "18=D10@300"});
  EXPECT_EQ(refused.code, 6) << refused.out << refused.err;
  const std::size_t taken = refused.out.find("mark 18: D10@120 → D16@200");
  const std::size_t nothing = refused.out.find("no edit is taken (nor the 1 edit above) and nothing is written");
  EXPECT_NE(taken, std::string::npos) << refused.out;
  EXPECT_NE(nothing, std::string::npos) << refused.out;
  EXPECT_LT(taken, nothing);
  EXPECT_NE(refused.err.find("mark 18: refused:"), std::string::npos) << refused.err;
}

// A mark bubble of a drawing picks its label: by the bubble's handle and by
// its number's, which the drawing files show as a text of their own.
TEST_F(HostRebarEditByHandle, AMarkBubblePicksItsLabel) {
  const std::string t = Path("t"), d = Path("d");
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", t}).code, 0);
  ASSERT_EQ(RunTool({"draw", t + "/tank.tkd", "-o", d}).code, 0);
  const std::string design = d + "/tank.tkd";
  std::string bubble, number, label;
  g_ViewBoard.Reset();
  {
    TankDesigner designer;
    OpenDesignFile(designer, design);
    // What the drawing mode shows, as the files show it.
    designer.SetMode(designer.GetMode(), g_ResultFlagsNone);
    for (const TankViewPtr& view : designer.GetViews()) {
      if (!view || typeid(*view) != typeid(BottomBoardReinView) || !bubble.empty()) continue;
      EntityKindPairs kinds;
      view->ListEntityKinds(kinds);
      for (const auto& [e, kind] : kinds) {
        const auto mark = boost::dynamic_pointer_cast<Ordinal>(e);
        ObjectPtr owner;
        if (!mark || kind != kKindReinMark || !g_ViewBoard.IsEntityVisible(e) || !view->GetEntityOwner(e, owner))
          continue;
        EntityList own;
        view->GetObjectEntities(owner, own);
        for (const EntityPtr& o : own)
          if (const auto text = boost::dynamic_pointer_cast<_Text>(o);
              text && view->GetEntityKind(o) == kKindReinText && text->GetText().find("%%13") != std::string::npos) {
            EntityHandle h;
            ASSERT_TRUE(g_ViewBoard.FindEntityHandle(e, h));
            bubble = h.ToString();
            number = g_ViewBoard.GetNumberHandle(e).ToString();
            label = text->GetText();
            break;
          }
        if (!bubble.empty()) break;
      }
    }
  }
  g_ViewBoard.Reset();
  ASSERT_FALSE(bubble.empty());
  ASSERT_NE(number, bubble);
  // The number's handle is a TEXT of the drawing's file.
  bool inFile = false;
  const nlohmann::json dxf = export_readers::ReadWithEzdxf(d + "/bottom-slab-plan.dxf");
  for (const auto& e : dxf["entities"])
    if (e["type"] == "TEXT" && e["handle"] == number) inFile = true;
  EXPECT_TRUE(inFile) << number;
  for (const std::string& handle : {bubble, number}) {
    SCOPED_TRACE(handle);
    const HostRun same = RunTool({"rebar-edit", design, "h:" + handle + "=" + label});
    EXPECT_EQ(same.code, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("no change"), std::string::npos) << same.out;
    const HostRun wider = RunTool({"rebar-edit", design, "h:" + handle + "=@100"});
    EXPECT_EQ(wider.code, 0) << wider.out << wider.err;
    EXPECT_NE(wider.out.find("@100 (1 zone(s)"), std::string::npos) << wider.out;
  }
}

}  // namespace
