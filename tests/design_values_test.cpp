// A damaged design file is refused, never designed again into another tank:
// each number of the drawn example's records that the project file does not
// set (face offsets, edges and overhangs, the bar groups' results, zones,
// bars, haunches, joints, cells, the water depth), set in turn to a value
// that is not finite or out of its range, is refused by `info` and `draw`
// with the object and the field named, and nothing is drawn.  A change that
// stays in range is taken, and `draw` says that it designs the tank again.
#include "app/DesignFiles.h"
#include "app/Host.h"
#include "designer/TankDesigner.h"
#include "platform/HostServices.h"
#include "tests/host_run.h"
#include "tests/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These non-finite values are tried only on fields that are not whole numbers; a whole-number
// field is stored through static_cast<int>, so it is tried only with its out-of-range value.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The first board of a kind with something to damage.
BoardPtr FirstBoard(Tank& tank, const std::function<bool(const Board&)>& fits) {
  // Boards are scanned in the tank's order and null entries are skipped. When nothing fits, an
  // empty pointer comes back, and the setters report that as the design having no such field.
  for (const BoardPtr& b : tank.GetBoards())
    if (b && fits(*b)) return b;
  return {};
}

// Every board field below damages the first board this accepts, so each run changes the same board
// and the refusal can name it.
bool IsBottomSlab(const Board& b) { return b.GetKind() == 1; }

// The first edge of a bottom slab with an overhang.
BoardEdge* OverhangEdge(Tank& tank) {
  // The edge returned points into its board's edge list. It is valid only while the designer that
  // owns the tank lives, which is why callers use it inside the block that saves the file.
  for (const BoardPtr& b : tank.GetBoards())
    if (b && IsBottomSlab(*b))
      for (BoardEdge& e : b->GetEdges()) {
        double length = 0.0;
        // An edge counts only if its overhang flag is set and the length is strictly positive; an
        // overhang of length 0 is passed over.
        if (e.GetOverhang(length) && length > 0.0) return &e;
      }
  return nullptr;
}

// With spaced set, a zone also needs a spacing above zero. The zone spacing damage therefore
// always replaces a positive spacing, while the diameter and bar damages need only a zone with at
// least one bar.
ReinZonePtr FirstZoneWithBars(Tank& tank, bool spaced) {
  const TankReinZones zones = tank.GetReinZones();
  for (const ReinZonePtr& z : zones.GetZones())
    if (z && !z->GetReins().empty() && (!spaced || z->GetSpacing() > 0)) return z;
  return {};
}

// This takes the first board that has a joint with an ear, then that joint's ear. If there is
// none, the haunch fields return false and the test fails with the field named as missing.
EarPtr FirstHaunch(Tank& tank) {
  for (const BoardPtr& b : tank.GetBoards())
    if (b)
      for (const BoardJointPtr& j : tank.GetBoardJoints(b))
        if (j && j->GetEar()) return j->GetEar();
  return {};
}

// A field of the design: how to set it, and the words of its refusal.
struct Field {
  // This is the label used in the trace and in the failure message when the example lacks the
  // field.
  const char* name;
  std::function<bool(TankDesigner&, double)> set;  // false: the design has no such field
  // This text is searched for in the error output, and the refusal's wording must appear after it.
  const char* named;                                 // in the refusal
  // A whole-number field gets only its out-of-range value, not NaN or infinity.
  bool integer;                                      // a whole number: only out of range
  // This is a value outside the range the reader accepts, for example -150 for a group spacing or
  // 4 for a zone diameter.
  double outOfRange;
};

std::vector<Field> Fields() {
  // This builds a setter that writes into one face-and-direction group of the first bottom slab.
  // For example, board(false, true, ...) edits the lower face's x bars, matching the text ": lower
  // face, x bars: ".
  const auto board = [](bool upper, bool x, const std::function<void(FaceValues&, double)>& put) {
    return [=](TankDesigner& d, double v) {
      BoardPtr b = FirstBoard(d.GetTank(), IsBottomSlab);
      if (!b) return false;
      put(b->GetFaceValues(upper, x), v);
      return true;
    };
  };
  return {
      {"board origin",
       [](TankDesigner& d, double v) {
         BoardPtr b = FirstBoard(d.GetTank(), IsBottomSlab);
         // Only x is replaced; y and z are kept, so the refusal is about x alone, as ": origin: x
         // " expects.
         if (b) b->SetOrigin(_3dPoint(v, b->GetOrigin().y, b->GetOrigin().z));
         return static_cast<bool>(b);
       },
       ": origin: x ", false, 1e9},
      {"board x axis",
       [](TankDesigner& d, double v) {
         BoardPtr b = FirstBoard(d.GetTank(), IsBottomSlab);
         if (b) b->SetXAxis(_3dVector(v, b->GetXAxis().y, b->GetXAxis().z));
         return static_cast<bool>(b);
       },
       ": x axis: ", false, 1e9},
      {"upper face offset",
       [](TankDesigner& d, double v) {
         BoardPtr b = FirstBoard(d.GetTank(), IsBottomSlab);
         if (b) b->SetUpperOffset(v);
         return static_cast<bool>(b);
       },
       ": upper face offset: ", false, 5000},
      {"lower face offset",
       [](TankDesigner& d, double v) {
         BoardPtr b = FirstBoard(d.GetTank(), IsBottomSlab);
         if (b) b->SetLowerOffset(v);
         return static_cast<bool>(b);
       },
       ": lower face offset: ", false, -5000},
      {"rebar angle",
       [](TankDesigner& d, double v) {
         BoardPtr b = FirstBoard(d.GetTank(), IsBottomSlab);
         if (b) b->SetReinAngle(v);
         return static_cast<bool>(b);
       },
       ": rebar angle: ", false, 100},
      {"basic moment", board(true, true, [](FaceValues& f, double v) { f.basicMoment = v; }),
       ": upper face, x bars: basic moment: ", false, 1e12},
      {"standard moment", board(false, true, [](FaceValues& f, double v) { f.standardMoment = v; }),
       ": lower face, x bars: standard moment: ", false, -1e12},
      {"quasi-permanent moment", board(true, false, [](FaceValues& f, double v) { f.quasiMoment = v; }),
       ": upper face, y bars: quasi-permanent moment: ", false, 1e12},
      {"required area", board(false, false, [](FaceValues& f, double v) { f.calcArea = v; }),
       ": lower face, y bars: required area: ", false, -1},
      {"crack width", board(true, true, [](FaceValues& f, double v) { f.crackWidth = v; }),
       ": upper face, x bars: crack width: ", false, -0.1},
      {"load case", board(true, true, [](FaceValues& f, double v) { f.combination = static_cast<int>(v); }),
       ": upper face, x bars: load case: ", true, 7},
      {"group diameter", board(true, true, [](FaceValues& f, double v) { f.diameter = static_cast<int>(v); }),
       ": upper face, x bars: diameter: ", true, 60},
      {"group spacing",
       board(true, true,
             [](FaceValues& f, double v) {
               // A group with diameter 0 is given 12 before its spacing is set, so the spacing is
               // stored on a group that has a diameter.
               if (f.diameter == 0) f.diameter = 12;
               f.spacing = static_cast<int>(v);
             }),
       ": upper face, x bars: spacing: ", true, -150},
      {"edge overhang",
       [](TankDesigner& d, double v) {
         BoardEdge* e = OverhangEdge(d.GetTank());
         if (e) e->SetOverhang(true, v);
         return e != nullptr;
       },
       ": overhang: ", false, -500},
      {"edge start",
       [](TankDesigner& d, double v) {
         BoardEdge* e = OverhangEdge(d.GetTank());
         if (!e) return false;
         // Only the start point's x changes; the start's y and the whole end point are kept.
         e->SetLine(_2dLine(_2dPoint(v, e->GetStartPoint().y), e->GetEndPoint()));
         return true;
       },
       ": start: x ", false, 1e9},
      {"edge group moment",
       [](TankDesigner& d, double v) {
         BoardEdge* e = OverhangEdge(d.GetTank());
         if (e) e->GetFaceValues(true).basicMoment = v;
         return e != nullptr;
       },
       ": upper face: basic moment: ", false, 1e12},
      {"haunch length",
       [](TankDesigner& d, double v) {
         EarPtr ear = FirstHaunch(d.GetTank());
         if (ear) ear->SetLength(v);
         return static_cast<bool>(ear);
       },
       ": length: ", false, -100},
      {"haunch angle",
       [](TankDesigner& d, double v) {
         EarPtr ear = FirstHaunch(d.GetTank());
         if (ear) ear->SetAngle(v);
         return static_cast<bool>(ear);
       },
       ": angle: ", false, 45},
      {"zone spacing",
       [](TankDesigner& d, double v) {
         ReinZonePtr z = FirstZoneWithBars(d.GetTank(), true);
         if (z) z->SetSpacing(static_cast<int>(v));
         return static_cast<bool>(z);
       },
       ": spacing: ", true, -200},
      {"zone diameter",
       [](TankDesigner& d, double v) {
         ReinZonePtr z = FirstZoneWithBars(d.GetTank(), false);
         if (z) z->SetDiameter(static_cast<int>(v));
         return static_cast<bool>(z);
       },
       ": diameter: ", true, 4},
      {"bar diameter",
       [](TankDesigner& d, double v) {
         ReinZonePtr z = FirstZoneWithBars(d.GetTank(), false);
         // The first bar is the one the refusal calls "bar 1".
         if (z) z->GetReins().front()->SetDiameter(static_cast<int>(v));
         return static_cast<bool>(z);
       },
       ": bar 1: diameter: ", true, 0},
      {"bar width",
       [](TankDesigner& d, double v) {
         ReinZonePtr z = FirstZoneWithBars(d.GetTank(), false);
         if (!z) return false;
         // The polyline is edited as a local copy and stored back through SetPolyline.
         _2dPolyline line = z->GetReins().front()->GetPolyline();
         line.SetConstantWidth(v);
         z->GetReins().front()->SetPolyline(line);
         return true;
       },
       ": bar 1: width: ", false, -1},
      {"cell water level",
       [](TankDesigner& d, double v) {
         // The first cell is the one the refusal calls "cell 1".
         const std::vector<TankCellPtr> cells = d.GetTank().GetCells();
         if (cells.empty() || !cells.front()) return false;
         cells.front()->SetWaterLevel(v);
         return true;
       },
       "cell 1: water level: ", false, 1e9},
      {"design water depth",
       [](TankDesigner& d, double v) {
         // The design water depth belongs to the tank itself, so this field is always present.
         d.GetTank().SetDesignWaterDepth(v);
         return true;
       },
       "tank: design water depth: ", false, -1e9},
  };
}

class DesignValues : public HostCommandTest {};

TEST_F(DesignValues, EveryNumberOutOfItsRangeIsRefusedWithItsField) {
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", Path("t")}).code, 0);
  ASSERT_EQ(RunTool({"draw", Path("t/tank.tkd"), "-o", Path("d")}).code, 0);
  // The sound file is taken.
  ASSERT_EQ(RunTool({"info", Path("d/tank.tkd")}).code, 0);
  for (const Field& f : Fields()) {
    std::vector<double> values{f.outOfRange};
    // A non-integer field is tried four times: NaN, +inf, -inf, then its out-of-range value. A
    // whole-number field is tried once.
    if (!f.integer) values.insert(values.begin(), {kNan, kInf, -kInf});
    for (double v : values) {
      SCOPED_TRACE(std::string(f.name) + " = " + std::to_string(v));
      // The global view board is cleared before each open, so no drawing state carries over from
      // the previous value or command.
      g_ViewBoard.Reset();
      {
        // The scope destroys the designer before the tool reads the file it saved.
        TankDesigner designer;
        OpenDesignFile(designer, Path("d/tank.tkd"));
        ASSERT_TRUE(f.set(designer, v)) << "the example has no " << f.name;
        // Saving through the normal writer gives a file whose frame and checksum are sound, so
        // only the checks on the values can refuse it.
        SaveDesignFile(designer, Path("bad.tkd"));  // as a damaged file with a good checksum would read
      }
      // A finite value out of range must be refused with "must be", and a non-finite one with
      // "must be a finite number". The word is searched from the field's position, so it has to
      // follow the field name.
      const std::string word = std::isfinite(v) ? "must be" : "must be a finite number";
      for (const char* command : {"info", "draw"}) {
        g_ViewBoard.Reset();
        // Both commands read the same damaged file, and each must exit with code 1 and say "design
        // refused".
        const HostRun r = std::string(command) == "info" ? RunTool({"info", Path("bad.tkd")})
                                                        : RunTool({"draw", Path("bad.tkd"), "-o", Path("out")});
        EXPECT_EQ(r.code, 1) << command << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("design refused"), std::string::npos) << command << "\n" << r.err;
        const std::size_t at = r.err.find(f.named);
        EXPECT_NE(at, std::string::npos) << command << ": " << f.named << "\n" << r.err;
        if (at != std::string::npos) {
          EXPECT_NE(r.err.find(word, at), std::string::npos) << command << "\n" << r.err;
        }
      }
      // The output folder is shared by every value and field, so a schedule written by any earlier
      // draw also fails this check.
      EXPECT_FALSE(fs::exists(Path("out/rebar-schedule.csv")));
    }
  }
}

// A value changed within its range reads as a sound design of another
// model: `draw` says that the stored results no longer match and designs it
// again before drawing.
TEST_F(DesignValues, DrawSaysWhenItDesignsAChangedDesignAgain) {
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", Path("t")}).code, 0);
  ASSERT_EQ(RunTool({"draw", Path("t/tank.tkd"), "-o", Path("d")}).code, 0);
  // Drawing the unchanged design once first shows that the message checked below comes from the
  // changed overhang, not from the file itself.
  const HostRun sound = RunTool({"draw", Path("d/tank.tkd"), "-o", Path("again")});
  EXPECT_EQ(sound.err.find("no longer match"), std::string::npos) << sound.err;
  g_ViewBoard.Reset();
  {
    TankDesigner designer;
    OpenDesignFile(designer, Path("d/tank.tkd"));
    BoardEdge* edge = OverhangEdge(designer.GetTank());
    ASSERT_NE(edge, nullptr);
    // An overhang of 400 mm is finite and positive, unlike the -500 tried as out of range above,
    // so the reader takes it as a sound but different model.
    edge->SetOverhang(true, 400.0);
    SaveDesignFile(designer, Path("changed.tkd"));
  }
  g_ViewBoard.Reset();
  const HostRun r = RunTool({"draw", Path("changed.tkd"), "-o", Path("out")});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::size_t said = r.err.find("the design's stored results no longer match its model or settings");
  EXPECT_NE(said, std::string::npos) << r.err;
  // The message must come before the word "analysing", that is, before the design is worked out
  // again.
  EXPECT_LT(said, r.err.find("analysing")) << "said before the work starts\n" << r.err;
}

}  // namespace
