// The host's design commands: what a design file holds, and its drawings
// exported for CAD (checked with ezdxf) and as a preview.
#include "app/DesignFiles.h"
#include "app/Host.h"
#include "designer/TankDesigner.h"
#include "modelview/TankModel2DView.h"
#include "platform/HostServices.h"
#include "tests/export_readers.h"
#include "tests/tank_fixtures.h"
#include "tests/host_run.h"
#include "tests/test_paths.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sstream>

namespace {

using namespace export_readers;

class HostDesign : public HostCommandTest {
 protected:
  // A design with a model plan (two lines, a Chinese text) and a plan view
  // with one polyline, saved to design.tkd.
  void SaveSample() {
    TankDesigner designer;
    const BoardPtr wall = fixtures::MakeWall(0, 0, 6000, 0, -3200, 4000);
    designer.GetTank().AddBoard(wall);
    TankModel2DView* model = designer.RecreateModel2DView();
    auto text = boost::make_shared<_Text>();
    text->SetText("池壁 %%132");
    text->SetLayer("墙");
    EntityList entities = {boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(6000, 0)),
                           boost::make_shared<_2dLine>(_2dPoint(0, 300), _2dPoint(6000, 300)), text};
    for (const auto& e : entities) e->SetLayer("墙");
    model->AddEntities(entities, wall, {0x2000, 0x2000, 0x2000}, {});
    model->ShowAllEntities();
    auto plan = boost::make_shared<BottomBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{});
    auto outline = boost::make_shared<_2dPolyline>(std::vector<_3dPoint>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    outline->SetBulges({0.0, 0.5, 0.0});
    outline->SetLayer("底板");
    plan->AddEntities({outline}, wall, {0x2}, {});
    plan->ShowAllEntities();
    designer.AddView(plan);
    designer.SetMode(1, 0);
    tank::app::SaveDesign(designer, Path("design.tkd"));
    g_ViewBoard.Reset();
  }

};

TEST_F(HostDesign, InfoListsBoardsViewsModeAndFlag) {
  SaveSample();
  const HostRun r = RunTool({"info", Path("design.tkd")});
  ASSERT_EQ(r.code, 0) << r.err;
  // One board of a kind is counted in the singular.
  EXPECT_NE(r.out.find("boards: 1 wall\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("views: 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0: model plan (3 entities)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1: bottom slab plan (1 entities)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("mode: 1 (drawing)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("rebar designed: no"), std::string::npos) << r.out;
}

TEST_F(HostDesign, ExportWritesWhatTheDesignHolds) {
  SaveSample();
  const HostRun all = RunTool({"export", Path("design.tkd"), "--dxf", Path("all.dxf"), "--svg", Path("all.svg"),
                               "--png", Path("all.png")});
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_TRUE(std::filesystem::file_size(Path("all.png")) > 0);
  const json report = ReadWithEzdxf(Path("all.dxf"));
  ASSERT_FALSE(report.is_null());
  EXPECT_TRUE(report["errors"].empty()) << report["errors"];
  // The design is in the drawing mode: its plan view, not the model plan.
  const auto counts = Counts(report);
  EXPECT_EQ(counts, (std::map<std::string, int>{{"底板|LWPOLYLINE", 1}}));
  EXPECT_EQ(ReadSvg(ReadFile(Path("all.svg"))).counts, counts);

  // The model plan by its number.
  const HostRun model = RunTool({"export", Path("design.tkd"), "--view", "0", "--dxf", Path("model.dxf"), "--svg",
                                 Path("model.svg")});
  ASSERT_EQ(model.code, 0) << model.err;
  const json modelReport = ReadWithEzdxf(Path("model.dxf"));
  const auto modelCounts = Counts(modelReport);
  EXPECT_EQ(modelCounts.at("墙|LINE"), 2);
  EXPECT_EQ(modelCounts.at("墙|TEXT"), 1);
  EXPECT_EQ(ReadSvg(ReadFile(Path("model.svg"))).counts, modelCounts);
  bool found = false;
  for (const json& e : modelReport["entities"])
    if (e["type"] == "TEXT") found = e["text"].get<std::string>() == "池壁 %%132";
  EXPECT_TRUE(found);

  // One view alone: the plan view's polyline only.
  const HostRun one = RunTool({"export", Path("design.tkd"), "--view", "1", "--dxf", Path("plan.dxf")});
  ASSERT_EQ(one.code, 0) << one.err;
  const auto planCounts = Counts(ReadWithEzdxf(Path("plan.dxf")));
  EXPECT_EQ(planCounts, (std::map<std::string, int>{{"底板|LWPOLYLINE", 1}}));
}

TEST_F(HostDesign, BadDesignFilesAreReportedWithTheirName) {
  SaveSample();
  std::string bytes = ReadFile(Path("design.tkd"));
  {
    std::ofstream(Path("cut.tkd"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  const std::vector<std::vector<std::string>> cases = {
      {"info", Path("cut.tkd")},
      {"info", Path("missing.tkd")},
      {"export", Path("design.tkd")},  // nothing to write
      {"export", Path("design.tkd"), "--view", "9", "--dxf", Path("x.dxf")},
  };
  for (const auto& c : cases) {
    const HostRun r = RunTool(c);
    EXPECT_NE(r.code, 0) << c[1];
    EXPECT_FALSE(r.err.empty()) << c[1];
  }
  const HostRun r = RunTool({"info", Path("cut.tkd")});
  EXPECT_NE(r.err.find("cut.tkd"), std::string::npos) << r.err;
}

// A design file is held to the rules of a project file: a soil weight of
// -19.5 kN/m³ or a layer -2 m thick is refused, every wrong field named.
TEST_F(HostDesign, DesignsWithImplausibleValuesAreRefused) {
  TankDesigner designer;
  const BoardPtr wall = fixtures::MakeWall(0, 0, 6000, 0, -3200, 4000);
  designer.GetTank().AddBoard(wall);
  designer.GetTank().AddBoard(fixtures::MakeWall(0, 0, 0, 4000, -3200, 4000, 0.4));
  GeologySettings& geology = designer.GetSettings().GetGeologySettings();
  geology.SetSoilLayers({SoilLayer("回填土", -2.0, -19.5, 20.0)});
  auto load = boost::make_shared<PointLoad>();
  load->SetValue(30.0, _3dPoint(3000, 0, 9000));  // above the wall's top
  wall->AddLoad(load);
  SaveDesignFile(designer, Path("bad.tkd"));  // the designer writes what the host would refuse
  for (const char* command : {"analyse", "info"}) {
    const HostRun r = RunTool({command, Path("bad.tkd")});
    EXPECT_NE(r.code, 0) << command;
    for (const char* field : {"settings.geology.soil_layers[0].thickness_m",
                              "settings.geology.soil_layers[0].unit_weight_kn_m3", "kN/m³", ": thickness: must be at least 100",
                              "wall 1: load 1: the point load lies outside the board"})
      EXPECT_NE(r.err.find(field), std::string::npos) << command << ": expected " << field << " in: " << r.err;
  }
}

// `info` names the drawings of a drawn design as `draw` names them, with
// the entities `draw` wrote of each; a view number out of range is a wrong
// command line.
TEST_F(HostDesign, InfoNamesAndCountsTheDrawingsAsDrawDoes) {
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", Path("t")}).code, 0);
  const HostRun draw = RunTool({"draw", Path("t/tank.tkd"), "-o", Path("d")});
  ASSERT_EQ(draw.code, 0) << draw.err;
  const HostRun info = RunTool({"info", Path("d/tank.tkd")});
  ASSERT_EQ(info.code, 0) << info.err;
  for (const auto& [file, name] : {std::pair{"top-slab-plan", "top slab plan"}, std::pair{"bottom-slab-plan", "bottom slab plan"},
                                   std::pair{"wall-plan", "wall plan"}, std::pair{"section-1", "section 1"},
                                   std::pair{"rebar-schedule", "rebar schedule"}}) {
    SCOPED_TRACE(file);
    const std::string wrote = Path("d") + "/" + file + ".dxf (";
    const std::size_t at = draw.out.find(wrote);
    ASSERT_NE(at, std::string::npos) << draw.out;
    const std::string count = draw.out.substr(at + wrote.size(), draw.out.find(' ', at + wrote.size()) - at - wrote.size());
    EXPECT_NE(info.out.find(std::string(": ") + name + " (" + count + " entities)"), std::string::npos) << info.out;
  }
  EXPECT_EQ(info.out.find("View ("), std::string::npos) << info.out;
  const HostRun out = RunTool({"export", Path("d/tank.tkd"), "--view", "99", "--dxf", Path("x.dxf")});
  EXPECT_EQ(out.code, 2) << out.err;
  EXPECT_NE(out.err.find("numbered 0 to"), std::string::npos) << out.err;
}

// A design file read back holds its bars to the plan's range and its drawn
// entities to the sheet: one number of the drawn example set in turn to a
// value that is not finite or absurdly large is refused with the object
// and the field named, and nothing is drawn.
TEST_F(HostDesign, BarsAndDrawingsOutOfRangeAreRefused) {
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", Path("t")}).code, 0);
  ASSERT_EQ(RunTool({"draw", Path("t/tank.tkd"), "-o", Path("d")}).code, 0);
  struct Case {
    bool bar;  // the first x of the first bar, or the position of a drawn text
    double value;
    const char* field;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {true, nan, ": bar 1: vertex 1: x must be a finite number"},
      {true, inf, ": bar 1: vertex 1: x must be a finite number"},
      {true, -inf, ": bar 1: vertex 1: x must be a finite number"},
      {true, 1e9, ": bar 1: vertex 1: x must be at most 10000000, got 1000000000"},
      {true, -1e9, ": bar 1: vertex 1: x must be at least -10000000, got -1000000000"},
      {true, 1e300, ": bar 1: vertex 1: x must be at most 10000000, got 1e+300"},
      {false, nan, ": position: x: must be a finite number"},
      {false, -inf, ": position: x: must be a finite number"},
      {false, 1e300, ": position: x: must be at most 1000000000"},
      {false, -1e10, ": position: x: must be at least -1000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bar ? "bar " : "text ") + std::to_string(c.value));
    g_ViewBoard.Reset();
    {
      TankDesigner designer;
      OpenDesignFile(designer, Path("d/tank.tkd"));
      bool changed = false;
      if (c.bar) {
        const TankReinZones zones = designer.GetTank().GetReinZones();
        for (const ReinZonePtr& zone : zones.GetZones())
          if (!changed && zone && !zone->GetReins().empty()) {
            _2dPolyline line = zone->GetReins().front()->GetPolyline();
            _3dPoint p = line.GetVertexAt(0);
            p.x = c.value;
            line.SetVertexAt(0, p);
            zone->GetReins().front()->SetPolyline(line);
            changed = true;
          }
      } else {
        for (const TankViewPtr& view : designer.GetViews())
          for (const EntityPtr& e : tank::app::ViewEntities(*view))
            if (const auto text = boost::dynamic_pointer_cast<_Text>(e); text && !changed) {
              _3dPoint p = text->GetPosition();
              p.x = c.value;
              text->SetPosition(p);
              changed = true;
            }
      }
      ASSERT_TRUE(changed);
      SaveDesignFile(designer, Path("bad.tkd"));  // as a damaged file with a good checksum would read
    }
    g_ViewBoard.Reset();
    const HostRun r = RunTool({"draw", Path("bad.tkd"), "-o", Path("out")});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("design refused"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.bar ? "rebar zone " : "drawing "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.field), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out/rebar-schedule.csv")));
  }
}

}  // namespace
