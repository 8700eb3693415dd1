// `tankdesign dimension`: a plan of a drawn design dimensioned anew, and a
// dimension chain along a line typed in the sheet's coordinates; refusals
// exit 1 with nothing written.
#include "designer/TankDesigner.h"
#include "tests/export_readers.h"
#include "tests/host_run.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// What the tests need of the drawn design: a handle of each slab plan and of
// a section, the wall plan's dimension texts and how model plan mm map to
// the sheet on the wall plan and on the bottom slab plan.
struct DrawnSet {
  std::string topHandle, bottomHandle, wallHandle, sectionHandle;
  std::vector<std::string> wallPlanDimensions, bottomPlanDimensions;
  double wallFactor = 0.0, bottomFactor = 0.0;
  _3dVector wallPlacement, bottomPlacement;
};

std::vector<std::string> DimensionTexts(const TankView& view) {
  EntityList dims, others;
  view.SplitEntitiesByKind(0x4000, dims, others);
  std::vector<std::string> texts;
  for (const EntityPtr& e : dims)
    if (const auto d = boost::dynamic_pointer_cast<_2dAlignedDimension>(e)) texts.push_back(d->GetDisplayText());
  std::sort(texts.begin(), texts.end());
  return texts;
}

TankViewPtr ViewOf(const TankDesigner& designer, const std::type_info& type) {
  for (const TankViewPtr& v : designer.GetViews())
    if (v && typeid(*v) == type) return v;
  return {};
}

std::string AnyHandle(const TankView& view, int kind) {
  EntityList matching, others;
  view.SplitEntitiesByKind(kind, matching, others);
  for (const EntityPtr& e : matching) {
    EntityHandle h;
    if (g_ViewBoard.FindEntityHandle(e, h)) return h.ToString();
  }
  return {};
}

// Reads the design in-process, then leaves the view board empty for the
// commands.
DrawnSet ReadDrawn(const std::string& design) {
  DrawnSet set;
  {
    TankDesigner designer;
    OpenDesignFile(designer, design);
    const TankViewPtr top = ViewOf(designer, typeid(TopBoardReinView));
    const TankViewPtr bottom = ViewOf(designer, typeid(BottomBoardReinView));
    const TankViewPtr wall = ViewOf(designer, typeid(TankWallReinPlanView));
    const TankViewPtr section = ViewOf(designer, typeid(TankWallReinSectionView));
    EXPECT_TRUE(top && bottom && wall && section);
    if (top && bottom && wall && section) {
      set.topHandle = AnyHandle(*top, 0x80000);  // a bar
      set.bottomHandle = AnyHandle(*bottom, 0x800000);  // a label
      set.wallHandle = AnyHandle(*wall, 2);  // an outline line
      set.sectionHandle = AnyHandle(*section, 2);
      set.wallPlanDimensions = DimensionTexts(*wall);
      set.bottomPlanDimensions = DimensionTexts(*bottom);
      set.wallFactor = wall->GetDrawingFactor();
      wall->GetPlacement(set.wallPlacement);
      set.bottomFactor = bottom->GetDrawingFactor();
      bottom->GetPlacement(set.bottomPlacement);
    }
  }
  g_ViewBoard.Reset();
  return set;
}

// A line between two model plan points as it lies on the sheet's wall plan.
std::string OnWallPlan(const DrawnSet& s, double x1, double y1, double x2, double y2) {
  const auto x = [&](double v) { return v * s.wallFactor + s.wallPlacement.x; };
  const auto y = [&](double v) { return v * s.wallFactor + s.wallPlacement.y; };
  return fmt::format("{:.6f},{:.6f},{:.6f},{:.6f}", x(x1), y(y1), x(x2), y(y2));
}

// The top-level records of a DXF file's ENTITIES section, by handle: each
// record's group codes and values as written.
std::map<std::string, std::string> EntityRecords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    code.erase(0, code.find_first_not_of(' '));
    if (!value.empty() && value.back() == '\r') value.pop_back();
    pairs.emplace_back(code, value);
  }
  std::map<std::string, std::string> records;
  bool inEntities = false;
  std::string handle, text, owner;
  const auto flush = [&] {
    if (!handle.empty()) records[handle] += text;
    handle.clear();
    text.clear();
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [code, value] = pairs[i];
    if (code == "2" && i > 0 && pairs[i - 1].second == "SECTION") inEntities = value == "ENTITIES";
    if (!inEntities) continue;
    if (code == "0") {
      if (value == "ENDSEC") {
        flush();
        inEntities = false;
        continue;
      }
      // A polyline's vertices and end belong to its record.
      if (value != "VERTEX" && value != "SEQEND") flush();
      text += value + "\n";
      continue;
    }
    if (code == "5" && handle.empty() && text.find('\n') == text.size() - 1) handle = value;
    text += code + "=" + value + "\n";
  }
  return records;
}

class HostDimension : public HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    const std::string t = Path("t");
    drawn = Path("d");
    ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", t}).code, 0);
    ASSERT_EQ(RunTool({"draw", t + "/tank.tkd", "-o", drawn}).code, 0);
    design = drawn + "/tank.tkd";
    set = ReadDrawn(design);
  }
  std::string drawn, design;
  DrawnSet set;
};

// A chain across the two cells of the wall plan at mid-height of the plan
// measures the walls (300 mm) and the clear spans (5700 mm) between them,
// each between its crossings with the face lines.
TEST_F(HostDimension, ChainAlongALineMeasuresTheWallsAndCells) {
  const HostRun r = RunTool({"dimension", design, "--line", OnWallPlan(set, -400, 3000, 12400, 3000)});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("line 1 on the wall plan: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("300, 5700, 300, 5700, 300"), std::string::npos) << r.out;
  // A line from the model plan's corner beyond the tank down its left wall
  // face line only crosses the walls across it.
  const HostRun across = RunTool({"dimension", design, "--line", OnWallPlan(set, 3000, -400, 3000, 6400)});
  ASSERT_EQ(across.code, 0) << across.err;
  EXPECT_NE(across.out.find("300, 5700, 300"), std::string::npos) << across.out;
}

TEST_F(HostDimension, RefusalsExitOneAndWriteNothing) {
  const std::string out = Path("o");
  const std::string good = OnWallPlan(set, -400, 3000, 12400, 3000);
  // Down from the bottom slab plan into the wall plan below it: over two
  // drawings.
  const std::string overTwo =
      fmt::format("{:.6f},{:.6f},{:.6f},{:.6f}", 3000 * set.bottomFactor + set.bottomPlacement.x,
                  3000 * set.bottomFactor + set.bottomPlacement.y, 3000 * set.wallFactor + set.wallPlacement.x,
                  3000 * set.wallFactor + set.wallPlacement.y);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  const Case cases[] = {
      {{"--line", "-9e6,-9e6,-8e6,-9e6"}, 1, "标注必须在且只在一张图上 (the line crosses the board outlines of no drawing)"},
      {{"--line", overTwo}, 1, "标注必须在且只在一张图上 (the line crosses the board outlines of"},
      // All lines or none: the good one is not taken either.
      {{"--line", good, "--line", "-9e6,-9e6,-8e6,-9e6"}, 1, "标注必须在且只在一张图上"},
      {{"--plan", "h:" + set.topHandle + ",h:" + set.bottomHandle}, 1,
       "请选择且只选择一个平面图 (the entities lie on top slab plan, bottom slab plan)"},
      {{"--plan", "h:" + set.sectionHandle}, 1, "请选择且只选择一个平面图 (the entities lie on no plan but on section"},
      {{"--plan", "h:FFFFFF"}, 1, "handle FFFFFF is not in the design"},
      {{"--plan", "h:" + set.wallHandle, "--line", "-9e6,-9e6,-8e6,-9e6"}, 1, "标注必须在且只在一张图上"},
      {{"--plan", "1A2"}, 2, "is not a list of handles"},
      {{"--line", "1,2,3"}, 2, "is not a line X1,Y1,X2,Y2"},
      {{"--line", "1,2,1,2"}, 2, "has zero length"},
      {{"--line", "0,0,nan,1"}, 2, "is not a line"},
      {{}, 2, "give at least one --plan"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"dimension", design};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", out});
    SCOPED_TRACE(testing::PrintToString(c.args));
    const HostRun r = RunTool(args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("line 1"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(out) && !std::filesystem::is_empty(out));
    std::filesystem::remove_all(out);
  }
}

// --plan on a slab plan `draw` dimensioned gives its chains again (the
// openings' dimensions kept); with -o the set is written from the drawings
// as they stand, the line's chain in the design and in the wall plan's DXF.
TEST_F(HostDimension, PlanAgainAndTheSetWrittenWithTheNewChain) {
  const std::string again = Path("again");
  const HostRun r = RunTool({"dimension", design, "--plan", "h:" + set.bottomHandle, "-o", again});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("bottom slab plan: dimensioned anew"), std::string::npos) << r.out;
  EXPECT_EQ(ReadDrawn(again + "/tank.tkd").bottomPlanDimensions, set.bottomPlanDimensions);
  // The drawings keep their names: every file `draw` wrote is written again.
  for (const auto& entry : std::filesystem::directory_iterator(drawn))
    EXPECT_TRUE(std::filesystem::exists(again + "/" + entry.path().filename().string())) << entry.path();

  const std::string withLine = Path("line");
  const HostRun l = RunTool({"dimension", design, "--line",
                             OnWallPlan(set, -400, 3000, 12400, 3000), "-o", withLine});
  ASSERT_EQ(l.code, 0) << l.out << l.err;
  for (const char* file : {"tank.tkd", "wall-plan.dxf", "wall-plan.png", "drawings.dxf", "section-1.dxf",
                           "rebar-schedule.csv", "materials.csv"})
    EXPECT_TRUE(std::filesystem::exists(withLine + "/" + file)) << file;
  std::vector<std::string> expected = set.wallPlanDimensions;
  for (const char* t : {"300", "5700", "300", "5700", "300"}) expected.push_back(t);
  std::sort(expected.begin(), expected.end());
  const DrawnSet after = ReadDrawn(withLine + "/tank.tkd");
  EXPECT_EQ(after.wallPlanDimensions, expected);
  // The wall plan's DXF holds the five more.
  const auto dimensionsIn = [](const std::string& path) {
    int n = 0;
    const auto dxf = export_readers::ReadWithEzdxf(path);
    for (const auto& e : dxf["entities"])
      if (e["type"] == "DIMENSION") ++n;
    return n;
  };
  EXPECT_EQ(dimensionsIn(withLine + "/wall-plan.dxf"), dimensionsIn(drawn + "/wall-plan.dxf") + 5);
  // The design it was read from is left as it was.
  EXPECT_EQ(ReadDrawn(design).wallPlanDimensions, set.wallPlanDimensions);
}

// `dimension -o` writes the drawings as `draw` wrote them: every drawing
// it did not dimension is, record for record and handle for handle, the
// file `draw` wrote (the result labels the drawing mode hides stay hidden);
// the wall plan a line was dimensioned on holds draw's records and the new
// chain's dimensions.
TEST_F(HostDimension, DrawingsItDidNotChangeAreDrawsFilesHandlesIncluded) {
  const std::string out = Path("line");
  const HostRun r = RunTool({"dimension", design, "--line", OnWallPlan(set, -400, 3000, 12400, 3000), "-o", out});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(drawn)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".dxf" || name == "drawings.dxf") continue;
    SCOPED_TRACE(name);
    const auto before = EntityRecords(entry.path().string());
    const auto after = EntityRecords(out + "/" + name);
    ASSERT_FALSE(before.empty());
    if (name != "wall-plan.dxf") {
      EXPECT_EQ(after, before);
      ++compared;
      continue;
    }
    std::size_t added = 0;
    for (const auto& [handle, record] : after) {
      const auto was = before.find(handle);
      if (was == before.end()) {
        EXPECT_EQ(record.rfind("DIMENSION\n", 0), 0u) << record;
        ++added;
      } else {
        EXPECT_EQ(record, was->second) << handle;
      }
    }
    EXPECT_EQ(added, 5u);
    EXPECT_EQ(after.size(), before.size() + 5);
  }
  EXPECT_GE(compared, 5);
}

// Every entity of every drawing is an entity of the design written with
// it, the numbers in the mark bubbles included: found by its handle, and a
// bubble's number picks what its bubble picks.
TEST_F(HostDimension, EveryEntityOfTheDrawingsIsFoundByItsHandle) {
  std::vector<std::string> bubbleNumbers;
  {
    TankDesigner designer;
    OpenDesignFile(designer, design);
    for (const auto& entry : std::filesystem::directory_iterator(drawn)) {
      if (entry.path().extension() != ".dxf") continue;
      SCOPED_TRACE(entry.path().filename().string());
      int missing = 0;
      for (const auto& [handle, record] : EntityRecords(entry.path().string())) {
        EntityHandle h;
        ASSERT_TRUE(EntityHandle::FromString(handle, h)) << handle;
        EntityPtr entity;
        if (!g_ViewBoard.FindEntity(h, entity) || !entity) {
          ++missing;
          ADD_FAILURE() << "handle " << handle << " of " << record.substr(0, record.find('\n'));
          if (missing > 5) break;
          continue;
        }
        EntityHandle own;
        ASSERT_TRUE(g_ViewBoard.FindEntityHandle(entity, own));
        if (own != h && entry.path().filename() == "wall-plan.dxf" && record.rfind("TEXT\n", 0) == 0) {
          EXPECT_TRUE(boost::dynamic_pointer_cast<Ordinal>(entity)) << handle;
          EXPECT_EQ(g_ViewBoard.GetNumberHandle(entity), h);
          bubbleNumbers.push_back(handle);
        }
      }
    }
  }
  g_ViewBoard.Reset();
  ASSERT_FALSE(bubbleNumbers.empty());
  // The wall plan dimensioned anew through a bubble's number.
  const HostRun r = RunTool({"dimension", design, "--plan", "h:" + bubbleNumbers.front()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("wall plan: dimensioned anew round its outline: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" mm ("), std::string::npos) << r.out;
}

}  // namespace
