/*
 * Writes a tank's calculation book into a TankWordObj document: a title block and numbered opening
 * sections picked by option flags, then a section for each board member with its geometry, loads,
 * two result tables and its minimum reinforcement. WriteForModel and WriteForMembers only build
 * the member list; Run then calls Open, WriteOpeningSections, the member sections and Finish in
 * that order, and every later step depends on the document Open creates. The writer keeps state
 * across the sections: the document, the cancel flag the progress callback may set, the error
 * text, the settings and tank pointers used by the tables, and two flags so each legend is printed
 * once per book.
 */
#include "calcbook/CalcBookWriter.h"

#include "model/FaceSides.h"
#include "rebar/BarSelection.h"

#include "platform/Kernel.h"
#include "platform/ViewBoard.h"
#include "platform/Analysis.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

namespace {

// Indexes past the end of the options, or values other than 1, count as off, so a short option
// list turns the later sections off rather than failing.
bool On(const CalcBookOptions& options, int index) {
  return index >= 0 && index < static_cast<int>(options.size()) && options[index] == 1;
}

// The component as a board when its class is exactly Board.
boost::shared_ptr<Board> AsBoard(const StructureComponentPtr& component) {
  // The typeid test matches the exact class only, so objects of classes derived from Board are not
  // treated as boards; this exact match is what makes the static cast on the next line valid.
  if (!component || typeid(*component) != typeid(Board)) return {};
  return boost::static_pointer_cast<Board>(component);
}

// Used for the top-level headings. A number outside 1..8 leaves the numeral empty, so only the
// title is returned. Run never numbers past 7: at most six opening sections plus the members'
// heading.
std::string Numbered(int number, const char* title) {
  std::string numeral;
  CalcBookWriter::GetChineseNumeral(number, numeral);
  return numeral + title;
}

// Formats through a 256-byte buffer; snprintf cuts longer text short and always ends it with a
// terminator, so the returned string never runs past the buffer.
std::string Printf(const char* format, double a) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

std::string Printf(const char* format, double a, double b) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

std::string Printf(const char* format, double a, double b, double c) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

std::string PrintfInt(const char* format, int a) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

// The short text of a bar group the design could not satisfy.
const char* FailingText(int status) {
  // Only the two known failure statuses get their own text; any other status value falls back to
  // the general text.
  switch (status) {
    case BarGroupStatus::kCrackLimitNotMet: return "裂缝超限";
    case BarGroupStatus::kNoBarForArea: return "无可选钢筋";
    default: return "无法设计";
  }
}

// Ten tabs push a picture's caption toward the middle of the line below the picture.
const char kTenTabs[] = "\t\t\t\t\t\t\t\t\t\t";

const char kResultUnits[] = "计算结果(弯矩:kN.m/m  配筋面积:mm$2$/m  裂缝:mm)";
const char kGradeLegend[] = "钢筋符号: d—HPB235, D—HRB335, f—HRB400, F—RRB400";

// A moment as the tension of the face its table shows: the model keeps the
// upper face's tension positive, the lower face's negative.
double FaceTension(double moment, bool upper) {
  // The sign is flipped for the lower face, and the result is then compared with zero. A moment of
  // 0.0 becomes -0.0 when flipped; since -0.0 == 0.0 is true, the literal 0.0 is returned instead,
  // so "%.2f" prints "0.00".
  const double v = upper ? moment : -moment;
  return v == 0.0 ? 0.0 : v;  // no "-0.00"
}

// A member's title is a heading paragraph of its own: the line break that
// would end it is dropped from the text that follows.
std::string AfterHeading(const std::string& text) { return !text.empty() && text[0] == '\n' ? text.substr(1) : text; }

// Every picture whose member number matches is inserted, in list order, so a member can get
// several pictures or none.
void InsertMemberPictures(TankWordObj& doc, const std::vector<MemberPicture>& pictures, int number) {
  for (const MemberPicture& p : pictures) {
    if (p.memberNumber == number) doc.InsertPicture(p.picture, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared texts.

void CalcBookWriter::GetChineseNumeral(int n, std::string& out) {
  // Leaves out unchanged for n outside 1..8; callers start from an empty string.
  static const char* const numerals[] = {"一", "二", "三", "四", "五", "六", "七", "八"};
  if (n >= 1 && n <= 8) out = numerals[n - 1];
}

std::string CalcBookWriter::FormatInt(int value) { return PrintfInt("%d", value); }
std::string CalcBookWriter::FormatReal(double value) { return Printf("%.2f", value); }

std::string CalcBookWriter::GetGradeSymbolCode(const std::string& grade) {
  // An unknown grade gives an empty code, so a bar text then starts straight with the diameter.
  if (grade == "HPB235") return "d";
  if (grade == "HRB335") return "D";
  if (grade == "HRB400") return "f";
  if (grade == "RRB400") return "F";
  return std::string();
}

namespace {

// Whether the board's outline is a rectangle: it fills its extents (a side
// split by an extra corner still counts).  A board of another outline (an
// L-shaped slab) has no spans Lx and Ly a checker could use: the table
// method solves it as a plate of finite elements.
bool IsRectangle(const Board& board) {
  // The shoelace sum over the closed outline (the modulo joins the last point to the first) gives
  // twice the signed area. Taking the absolute value makes the vertex order irrelevant. The area
  // is compared with the bounding box within a relative 1e-6. Example: a 6000 × 3000 outline with
  // a fifth point in the middle of one side still has area 18e6, equal to its box, so it counts as
  // a rectangle. An L-shape has less area than its box and does not.
  std::vector<_2dPoint> outline;
  board.GetLocalOutline(outline);
  // Fewer than four points can't outline a rectangle.
  if (outline.size() < 4) return false;
  double area = 0.0, xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const _2dPoint& a = outline[i];
    const _2dPoint& b = outline[(i + 1) % outline.size()];
    area += a.x * b.y - b.x * a.y;
    xmin = std::min(xmin, a.x);
    xmax = std::max(xmax, a.x);
    ymin = std::min(ymin, a.y);
    ymax = std::max(ymax, a.y);
  }
  const double box = (xmax - xmin) * (ymax - ymin);
  // A zero-area box (a degenerate outline) is rejected before the tolerance test, which would
  // otherwise pass at 0 ≤ 0.
  return box > 0 && std::fabs(0.5 * std::fabs(area) - box) <= 1e-6 * box;
}

// Whether the section prints the spans Lx and Ly: the table method's
// rectangles, and every board by the whole-tank method.
bool PrintsSpans(const ProjectSettings& settings, const Board& board) {
  // Analysis method 0 is the table method; under any other method the spans are printed for every
  // board.
  return settings.GetLoadSettings().GetAnalysisMethod() != 0 || IsRectangle(board);
}

}  // namespace

std::string CalcBookWriter::GetModeText(const ProjectSettings& settings, const Board& board) {
  // The leading line break on each text is removed by AfterHeading when a member section prints
  // it.
  if (settings.GetLoadSettings().GetAnalysisMethod() != 0 || !IsRectangle(board)) return "\n1.几何信息(按有限元计算)";
  double lx = 0.0, ly = 0.0;
  board.GetSpans(lx, ly);
  // A wall (kind 0) under wall top restraint 2 may be three times as long as it is wide before it
  // counts as one-way; every other board may be twice as long.
  const double limit =
      board.GetKind() == 0 && settings.GetGeometrySettings().GetWallTopRestraint() == 2 ? 3.0 : 2.0;
  // A zero Ly reads as a strip: one-way.
  const bool oneWay = ly == 0.0 || lx / ly > limit || lx / ly < 0.5;
  // Example: lx 6000, ly 2500 gives 2.4, which is one-way under limit 2 but two-way for a wall
  // under limit 3. A ratio below 0.5 is also one-way, because the longer span is then Ly.
  return oneWay ? "\n1.几何信息(按单向板计算)" : "\n1.几何信息(按双向板计算)";
}

void CalcBookWriter::WriteText(const std::string& text) { m_document->WriteText(text); }
void CalcBookWriter::WriteHeading(const std::string& text) { m_document->WriteHeading(text); }

// ---------------------------------------------------------------------------
// Run.

bool CalcBookWriter::Open() {
  // The writer is set up for the book's path before the document object is made; a document that
  // comes back empty reports its open error and the book stops before any state is touched.
  InitDocumentWriter(GetDocumentPath());
  auto document = boost::make_shared<TankWordObj>();
  if (document->isEmpty()) {
    m_error = document->GetOpenError();
    return false;
  }
  m_document = document;
  // Every page carries the book's title, with or without the title block.
  m_document->SetHeaderText("水池设计计算书");
  // The cancel flag, the error and both legend flags are reset here, so every book starts with its
  // sign note and grade legend not yet written.
  m_cancel = 0;
  m_error.clear();
  m_signNoteWritten = false;
  m_gradeLegendWritten = false;
  return true;
}

bool CalcBookWriter::Report(CancelProgressFn fn, int percent) {
  // The callback receives the percentage and the cancel flag's address and may set the flag.
  // Without a callback the flag stays 0 and writing continues.
  if (fn) fn(percent, &m_cancel);
  return m_cancel == 0;
}

bool CalcBookWriter::Stopped() {
  // Value 1 discards the document; any other nonzero value keeps it and records only that writing
  // stopped. The function always returns false, so callers can return its result directly.
  if (m_cancel == 1) {
    m_document->CancelDocument();
    m_error = "the calculation book was cancelled";
  } else {
    m_error = "the calculation book was stopped before its end";
  }
  return false;
}

int CalcBookWriter::WriteOpeningSections(ProjectSettings& settings, const std::vector<PictureHandle>& pictures,
                                         const CalcBookOptions& options, CancelProgressFn fn) {
  // The title block is written without a number; the numbered sections count from 1 after it.
  if (On(options, 0)) {
    m_document->WriteTitle("水池设计计算书");
    // The title block's lines are no headings of the outline.
    m_document->WriteHeading("项目名称_____________日    期_____________", 0);
    m_document->WriteHeading("设 计 者_____________校 对 者_____________", 0);
  }
  int n = 0;
  // The assignment, not an increment, numbers the design codes 1. When that section is off, the
  // first section written gets 1 through ++n instead. Example: options 1 and 3 off and 2, 5 on
  // give schematics 1 and uplift 2.
  if (On(options, 1)) WriteDesignCodes(n = 1);
  if (On(options, 2)) WriteSchematics(pictures, ++n, On(options, 4));
  // The returned count is the number of the last opening section; Run numbers the members' heading
  // one past it. -1 means the callback asked to stop.
  if (!Report(fn, 15)) return -1;
  if (On(options, 3)) WriteBasicData(settings, pictures, options, ++n);
  if (On(options, 5)) WriteUpliftCheck(++n);
  if (On(options, 6)) WriteBearingCheck(++n);
  if (!Report(fn, 25)) return -1;
  return n;
}

bool CalcBookWriter::Finish() {
  // Cancel value 1 at the last report abandons the document before anything
  // is written over an earlier book; any other value lets it be written.
  if (m_cancel == 1) return Stopped();
  // The document is closed before the late cancel check, so a cancel value other than 1 at the
  // last report still leaves a written book but returns false with its own message.
  m_document->EndDocument();
  if (!m_document->CloseDocument()) {
    m_error = m_document->GetWriteError();
    return false;
  }
  if (m_cancel != 0) {
    m_error = "the calculation book was stopped at its end";
    return false;
  }
  return true;
}

bool CalcBookWriter::WriteForModel(const Tank& tank, ProjectSettings& settings,
                                   const std::vector<PictureHandle>& pictures, const CalcBookOptions& options,
                                   const std::vector<MemberPicture>& bottomPictures,
                                   const std::vector<MemberPicture>& topPictures,
                                   const std::vector<MemberPicture>& wallPictures, CancelProgressFn fn) {
  // The tank pointer lets FaceSide and the wall section name faces by the tank's cells instead of
  // by the board's own outer flags.
  m_tank = &tank;
  // The tank does not change while its book is written: its cells and
  // joints are found once, not checked anew for every member.
  const Structure::TopologyFreeze frozen(tank);
  std::vector<BookMember> members;
  // kSectionByKind sends every member to the switch's default case, so WriteMemberSection picks
  // the section from the board's kind.
  if (settings.GetLoadSettings().GetAnalysisMethod() == 1) {
    // Finite element: the components in model order; only boards report.
    for (const auto& c : tank.GetComponents()) members.push_back({c, kSectionByKind, AsBoard(c) != nullptr});
  } else {
    // Board by board in the order of the units; every member reports.
    for (const auto& unit : tank.GetUnits())
      for (const auto& c : unit->GetComponents()) members.push_back({c, kSectionByKind, true});
  }
  // The picture lists are passed in bottom, top, wall order, which must match the structured
  // binding in Run.
  return Run(settings, pictures, options, members, {&bottomPictures, &topPictures, &wallPictures}, fn);
}

bool CalcBookWriter::WriteForMembers(ProjectSettings& settings, const std::vector<PictureHandle>& pictures,
                                     const CalcBookOptions& options,
                                     const std::vector<StructureComponentPtr>& topSlabs,
                                     const std::vector<StructureComponentPtr>& bottomSlabs,
                                     const std::vector<StructureComponentPtr>& walls,
                                     const std::vector<MemberPicture>& bottomPictures,
                                     const std::vector<MemberPicture>& topPictures,
                                     const std::vector<MemberPicture>& wallPictures, CancelProgressFn fn) {
  // Walls, then bottom slabs, then top slabs; the list decides the section.
  std::vector<BookMember> members;
  // Section numbers 0, 1 and 2 choose wall, bottom slab and top slab sections directly, whatever
  // each board's own kind says.
  for (const auto& c : walls) members.push_back({c, 0, true});
  for (const auto& c : bottomSlabs) members.push_back({c, 1, true});
  for (const auto& c : topSlabs) members.push_back({c, 2, true});
  return Run(settings, pictures, options, members, {&bottomPictures, &topPictures, &wallPictures}, fn);
}

bool CalcBookWriter::Run(ProjectSettings& settings, const std::vector<PictureHandle>& pictures,
                         const CalcBookOptions& options, const std::vector<BookMember>& members,
                         const MemberPictureLists& memberPictures, CancelProgressFn fn) {
  // m_settings is set after Open, so every table written below can read the crack width limit from
  // it.
  if (!Open()) return false;
  m_settings = &settings;
  const int n = WriteOpeningSections(settings, pictures, options, fn);
  if (n < 0) return Stopped();
  if (On(options, 7)) {
    // Only the heading depends on option 7; when that option is off the book still ends with the
    // 100% report and Finish.
    WriteHeading(Numbered(n + 1, "、水池构件计算："));
    // Member k of N reports 25 + 75·k/N before its section; every member
    // counts, only boards get a section.
    const int count = static_cast<int>(members.size());
    // k counts from 1, so the last member reports exactly 100. Example: four members report 25 +
    // 75/4 = 43, then 62, 81 and 100 (integer division). A non-reporting member is skipped before
    // its report, so the percentages can jump.
    for (int k = 1; k <= count; ++k) {
      const BookMember& member = members[k - 1];
      if (!member.reports) continue;
      if (!Report(fn, 25 + 75 * k / count)) return Stopped();
      const auto board = AsBoard(member.component);
      // A reporting member that is not exactly a Board gets a progress report but no section.
      if (!board) continue;
      const auto& [bottom, top, walls] = memberPictures;
      switch (member.section) {
        case 0: WriteWallSection(settings, board, *walls); break;
        case 1: WriteBottomSlabSection(settings, board, *bottom); break;
        case 2: WriteTopSlabSection(settings, board, *top); break;
        default: WriteMemberSection(settings, board, *bottom, *top, *walls); break;
      }
    }
  }
  // The final report's result is not checked here; Finish reads the cancel flag it leaves behind.
  Report(fn, 100);
  return Finish();
}

// ---------------------------------------------------------------------------
// Opening sections.

void CalcBookWriter::WriteDesignCodes(int number) {
  WriteHeading(Numbered(number, "、依据规范："));
  WriteText("\t《混凝土结构设计规范》(GB 50010-2002)");
  WriteText("\n\t《建筑地基基础设计规范》(GB 50007-2002)");
  WriteText("\n\t《给水排水工程钢筋混凝土水池结构设计规程》(CECS138-2002)");
  WriteText("\n\t《给水排水工程构筑物结构设计规范》(GB50069-2002)\n");
}

void CalcBookWriter::WriteSchematics(const std::vector<PictureHandle>& pictures, int number,
                                     bool withLoadDiagrams) {
  WriteHeading(Numbered(number, "、示意图："));
  // Pictures[0] is the bottom slab's schematic. The top slab's picture at index 1 is placed only
  // when the list has the full size: four with load diagrams, two without.
  if (pictures.empty()) return;
  m_document->InsertPicture(pictures[0], 0);
  WriteText(std::string(kTenTabs) + "底板示意图\n");
  // With load diagrams and only two pictures, index 1 holds the bottom slab's load diagram, which
  // WriteBasicData places, so it must not be shown here as a top slab.
  if (pictures.size() != (withLoadDiagrams ? 4u : 2u)) return;
  m_document->InsertPicture(pictures[1], 0);
  WriteText(std::string(kTenTabs) + "顶板示意图\n");
}

void CalcBookWriter::WriteBasicData(ProjectSettings& settings, const std::vector<PictureHandle>& pictures,
                                    const CalcBookOptions& options, int number) {
  const GeometrySettings& geometry = settings.GetGeometrySettings();
  const LoadSettings& loads = settings.GetLoadSettings();
  const CalcSettings& calc = settings.GetCalcSettings();
  const MaterialSettings& material = settings.GetMaterialSettings();
  const GeologySettings& geology = settings.GetGeologySettings();
  const ModelSettings& model = settings.GetModelSettings();

  WriteHeading(Numbered(number, "、基本资料"));
  WriteText("\t1.几何参数:");
  // Each line after the first opens with its own line break, so the section ends on an open line
  // until the table below.
  WriteText(PrintfInt("\n\t\t底板外伸长度 C=%dmm", geometry.GetBottomSlabOverhang()));
  WriteText("\n\t2.荷载信息:");
  if (On(options, 4)) {
    WriteText("\n\t\t荷载示意图\n");
    // Only the pictures the list really holds are placed.
    if (pictures.size() == 4) {
      m_document->InsertPicture(pictures[2], 0);
      WriteText(std::string(kTenTabs) + "底板荷载示意图\n");
      m_document->InsertPicture(pictures[3], 0);
      WriteText(std::string(kTenTabs) + "顶板荷载示意图\n");
    } else if (pictures.size() == 2) {
      m_document->InsertPicture(pictures[1], 0);
      WriteText(std::string(kTenTabs) + "底板荷载示意图\n");
    }
  }
  WriteText(Printf("\n\t\t恒载分项系数: 自重%.2f,其它%.2f", loads.GetSelfWeightFactor(),
                   loads.GetOtherDeadLoadFactor()));
  WriteText(Printf("\n\t\t活载分项系数: 地下水压%.2f,其它%.2f", loads.GetGroundwaterLoadFactor(),
                   loads.GetOtherLiveLoadFactor()));
  WriteText(Printf("\n\t\t准永久值系数: 地面活载%.2f,顶板活载%.2f,地下水压活载%.2f",
                   loads.GetGroundLiveLoadQuasiPermanent(), loads.GetTopSlabLiveLoadQuasiPermanent(),
                   loads.GetGroundwaterQuasiPermanent()));
  WriteText(Printf("\n\t\t活载组合值系数：%.2f", loads.GetLiveLoadCombinationFactor()));
  WriteText(Printf("\n\t\t地面活荷载: %.2fkN/m$2$ ", loads.GetGroundLiveLoad()));
  WriteText(Printf("\n\t\t水池顶板活荷载: %.2fkN/m$2$", loads.GetTopSlabLiveLoad()));
  if (calc.IsTemperatureConsidered()) {
    WriteText(Printf("\n\t\t壁面温差或湿度当量温差:%.2f度", calc.GetWallTemperatureDifference()));
  }
  WriteText("\n\t3.材料信息:");
  WriteText("\n\t\t混凝土钢筋材料等级");

  // The 3 × 4 grade table has a header row, a concrete row and a reinforcement row, with columns
  // for top slab, wall and bottom slab.
  m_document->BeginTable(3, 4);
  m_document->SetCellText(0, 0, "\t构件\t");
  m_document->SetCellText(0, 1, "\t池顶\t");
  m_document->SetCellText(0, 2, "\t池壁\t");
  m_document->SetCellText(0, 3, "\t池底\t");
  m_document->SetCellText(1, 0, " 混凝土等级");
  m_document->SetCellText(2, 0, "  钢筋等级");
  m_document->SetCellText(1, 1, material.GetTopConcreteGrade());
  m_document->SetCellText(1, 2, material.GetWallConcreteGrade());
  m_document->SetCellText(1, 3, material.GetBottomConcreteGrade());
  m_document->SetCellText(2, 1, material.GetTopReinGrade());
  m_document->SetCellText(2, 2, material.GetWallReinGrade());
  m_document->SetCellText(2, 3, material.GetBottomReinGrade());
  m_document->EndTable();
  // The letters the bar texts of the result tables give the grades.
  WriteText(std::string("\t\t") + kGradeLegend + "\n");
  // Set here so the first result table does not repeat the legend.
  m_gradeLegendWritten = true;

  WriteText(Printf("\t\t钢筋混凝土容重:γc=%.2fkN/m$3$,池内水重度:γw=%.2fkN/m$3$", calc.GetConcreteUnitWeight(),
                   calc.GetWaterUnitWeight()));
  WriteText("\n\t\t保护层厚度(单位:mm)");
  // The cover table has a third row only when the model has a top slab.
  const bool topSlab = model.HasTopSlab() == 1;
  m_document->BeginTable(topSlab ? 3 : 2, 4);
  m_document->SetCellText(0, 0, "\t底板上部\t");
  m_document->SetCellText(0, 1, FormatReal(material.GetBottomSlabTopCover()));
  m_document->SetCellText(0, 2, "\t底板下部\t");
  m_document->SetCellText(0, 3, FormatReal(material.GetBottomSlabBottomCover()));
  m_document->SetCellText(1, 0, "\t池壁外侧\t");
  m_document->SetCellText(1, 1, FormatReal(material.GetWallOuterCover()));
  m_document->SetCellText(1, 2, "\t池壁内侧\t");
  m_document->SetCellText(1, 3, FormatReal(material.GetWallInnerCover()));
  if (topSlab) {
    m_document->SetCellText(2, 0, "\t顶板上部\t");
    m_document->SetCellText(2, 1, FormatReal(material.GetTopSlabTopCover()));
    m_document->SetCellText(2, 2, "\t顶板下部\t");
    m_document->SetCellText(2, 3, FormatReal(material.GetTopSlabBottomCover()));
  }
  m_document->EndTable();

  const std::vector<SoilLayer> layers = geology.GetSoilLayers();
  if (!layers.empty()) {
    WriteText("\n\t4.地面以下土层参数:");
    // One row per soil layer under the header row.
    m_document->BeginTable(static_cast<int>(layers.size()) + 1, 4);
    m_document->SetCellText(0, 0, "土层名称");
    m_document->SetCellText(0, 1, "土层厚度(m)");
    m_document->SetCellText(0, 2, "重度(kN/m$3$)");
    m_document->SetCellText(0, 3, "内摩擦角(度)");
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      m_document->SetCellText(row, 0, layers[i].GetName());
      m_document->SetCellText(row, 1, FormatReal(layers[i].GetThickness()));
      m_document->SetCellText(row, 2, FormatReal(layers[i].GetUnitWeight()));
      m_document->SetCellText(row, 3, FormatReal(layers[i].GetFrictionAngle()));
    }
    m_document->EndTable();
  }
  WriteText(Printf("\t\t水池埋深：%.3fm,地下水埋置深度dw：%.3fm", geology.GetBurialDepth(),
                   geology.GetGroundwaterDepth()));
  // The subsection numbers shift by one when the soil table (item 4) is left out, so the numbering
  // stays continuous.
  WriteText(layers.empty() ? "\n\t4.计算信息:" : "\n\t5.计算信息:");
  WriteText(Printf("\n\t\t浮托力折减系数:%.2f", calc.GetBuoyancyReductionFactor()));
  WriteText(Printf("\n\t\t抗浮安全系数：Kf=%.2f", calc.GetAntiFloatSafetyFactor()));
  WriteText(Printf("\n\t\t修正后的地基承载力特征值:  fa=%.2fkPa", geology.GetBearingCapacity()));
  WriteText(Printf("\n\t\t裂缝宽度限值: %.3fmm", calc.GetCrackWidthLimit()));
  WriteText(layers.empty() ? "\n\t5.设计信息:" : "\n\t6.设计信息:");
  WriteText(
      "\n\t\t 工况说明：1正常使用状态(有水有土) 2检修状态(无水有土)\n\t\t\t\t\t3试水状态(有水无土)    "
      "4施工状态(无水无土)\n");
}

void CalcBookWriter::WriteUpliftCheck(int number) {
  // The check texts are lines prepared elsewhere; this section only numbers and prints them.
  WriteCheckSection(Numbered(number, "、抗浮验算："), GetAntiFloatCheckText());
}

void CalcBookWriter::WriteBearingCheck(int number) {
  WriteCheckSection(Numbered(number, "、地基承载力验算："), GetBearingCheckText());
}

// A check section: its heading, then each line of the analysis numbered.
void CalcBookWriter::WriteCheckSection(const std::string& heading, const std::vector<std::string>& lines) {
  WriteHeading(heading);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines are numbered from 1, each on its own paragraph.
    WriteText(PrintfInt("\t%d.", static_cast<int>(i) + 1));
    WriteText(lines[i] + "\n");
  }
}

// ---------------------------------------------------------------------------
// Members.

void CalcBookWriter::WriteMemberSection(ProjectSettings& settings, const boost::shared_ptr<Board>& board,
                                        const std::vector<MemberPicture>& bottomPictures,
                                        const std::vector<MemberPicture>& topPictures,
                                        const std::vector<MemberPicture>& wallPictures) {
  // Kind 0 is a wall, 1 a bottom slab and 2 a top slab; a board of any other kind gets no section.
  switch (board->GetKind()) {
    case 0: WriteWallSection(settings, board, wallPictures); break;
    case 1: WriteBottomSlabSection(settings, board, bottomPictures); break;
    case 2: WriteTopSlabSection(settings, board, topPictures); break;
    default: break;
  }
}

namespace {

// The format strings that tell a bottom slab's section from a top slab's. Each holds one %d for
// the board number, except the thickness string, which takes one %f.
struct SlabTexts {
  const char* title;
  const char* thickness;
  const char* upperTable;
  const char* lowerTable;
};

}  // namespace

void CalcBookWriter::WriteWallSection(ProjectSettings& settings, const boost::shared_ptr<Board>& board,
                                      const std::vector<MemberPicture>& pictures) {
  const int number = board->GetNumber();
  double lx = 0.0, ly = 0.0;
  board->GetSpans(lx, ly);
  m_document->WriteHeading(PrintfInt("池壁%d计算", number), 2);
  WriteText(AfterHeading(GetModeText(settings, *board)));
  if (PrintsSpans(settings, *board)) WriteText(Printf("\t\n计算跨度: Lx=%.3fmm, Ly=%.3fmm", lx, ly));
  WriteText(Printf("\t\n板厚:h=%.3fmm\n", board->GetThickness()));
  // Wall pictures are inserted only under the table method; slabs decide by their outline instead.
  if (settings.GetLoadSettings().GetAnalysisMethod() == 0) InsertMemberPictures(*m_document, pictures, number);
  // Each table is titled by the side its face lies on, whichever of the
  // model's faces that is: the outer side first, a partition's face toward
  // the lower-numbered cell first.
  const bool firstUpper =
      m_tank ? IsFirstFaceUpper(*m_tank, *board) : board->IsUpperFaceOuter() || !board->IsLowerFaceOuter();
  const std::string wall = PrintfInt("池壁%d", number);
  // Only the first table's title opens with a line break, which separates it from the thickness
  // line above.
  WriteTitledResultTable("\n" + wall + FaceSide(*board, firstUpper) + kResultUnits, *board, firstUpper);
  WriteTitledResultTable(wall + FaceSide(*board, !firstUpper) + kResultUnits, *board, !firstUpper);
  WriteMinimumReinforcement(settings, *board, firstUpper);
}

std::string CalcBookWriter::FaceSide(const Board& board, bool upper) const {
  // With a tank, FaceSideWords names the face. Without one, slabs use upper and lower and walls
  // use outer and inner from the board's own flag for that face.
  if (m_tank) return FaceSideWords(*m_tank, board, upper);
  if (board.GetKind() != 0) return upper ? "上侧" : "下侧";
  return (upper ? board.IsUpperFaceOuter() : board.IsLowerFaceOuter()) ? "外侧" : "内侧";
}

void CalcBookWriter::WriteTitledResultTable(const std::string& title, const Board& board, bool upper) {
  WriteText(title);
  // The sign note is printed once, above the book's first result table, together with the grade
  // legend when the basic data section did not already print it. Both flags are then set so later
  // tables skip both.
  if (!m_signNoteWritten) {
    // The tables print every moment as the tension of the face they show.
    WriteText("\n弯矩以本侧受拉为正");
    if (!m_gradeLegendWritten) WriteText(std::string("\n") + kGradeLegend);
    m_signNoteWritten = m_gradeLegendWritten = true;
  }
  WriteResultTable(board, upper);
}

void CalcBookWriter::WriteMinimumReinforcement(const ProjectSettings& settings, const Board& board,
                                               bool firstUpper) {
  const double thickness = board.GetThickness();
  const double rho = MinReinRatio(settings, GetConcreteTensileStrength(board.GetConcreteGrade()),
                                  GetReinDesignStrength(GetReinGradeOfKind(settings, board.GetKind())));
  // rho is a ratio, so rho·h·1000 is the area per metre of width. Example: rho 0.002 and h 250 mm
  // give 500 mm²/m, printed as ρmin=0.200%.
  const double minimum = rho * thickness * 1000.0;
  // A row is governed by the minimum where the bar selection says so (a
  // design read back takes the mark again from its groups); a group no
  // selection reached is told by its own area below the minimum.
  auto governed = [minimum](const FaceValues& v) {
    // A row without bars is never reported as governed. A row with a governing area keeps the
    // selection's mark; otherwise its calculated area is compared with the minimum.
    if (v.spacing <= 0) return false;
    return v.governingArea > 0.0 ? v.minimumGoverns : v.calcArea < minimum;
  };
  static const char* const sides[4] = {"下", "右", "上", "左"};
  const std::vector<BoardEdge> edges = board.GetEdges();
  const int n = static_cast<int>(edges.size());
  std::string rows;
  // Faces are listed in the same order as their tables. Each face's governed rows are gathered as
  // ", label" pieces, and substr(2) drops the first separator. Faces with nothing governed are
  // left out, and an empty result prints the word for none.
  for (bool upper : {firstUpper, !firstUpper}) {
    std::string face;
    if (governed(board.GetFaceValues(upper, true))) face += ", Lx";
    if (governed(board.GetFaceValues(upper, false))) face += ", Ly";
    for (int i = 0; i < n; ++i)
      if (governed(edges[i].GetFaceValues(upper))) face += ", " + (n <= 4 ? std::string(sides[i]) : FormatInt(i + 1));
    if (face.empty()) continue;
    rows += (rows.empty() ? "" : "; ") + FaceSide(board, upper) + " " + face.substr(2);
  }
  WriteText(fmt::format("最小配筋率 ρmin={:.3f}%, As,min={:.2f}mm$2$/m\n", rho * 100.0, minimum));
  WriteText("构造配筋: " + (rows.empty() ? std::string("无") : rows) + "\n");
}

static void WriteSlabSection(CalcBookWriter& writer, TankWordObj& doc, ProjectSettings& settings,
                             const boost::shared_ptr<Board>& board, const std::vector<MemberPicture>& pictures,
                             const std::vector<SlabLoadText>& loadTexts, const SlabTexts& texts) {
  const int number = board->GetNumber();
  std::vector<std::string> lines;
  for (const SlabLoadText& record : loadTexts) {
    // The last record with this board's number wins; with no match no load lines are printed.
    if (record.boardNumber == number) lines = record.lines;
  }
  double lx = 0.0, ly = 0.0;
  board->GetSpans(lx, ly);
  const bool finiteElement = settings.GetLoadSettings().GetAnalysisMethod() != 0;
  doc.WriteHeading(PrintfInt(texts.title, number), 2);
  doc.WriteText(AfterHeading(CalcBookWriter::GetModeText(settings, *board)));
  if (PrintsSpans(settings, *board)) doc.WriteText(Printf("\t\n计算跨度: Lx=%.3fmm, Ly=%.3fmm", lx, ly));
  doc.WriteText(Printf(texts.thickness, board->GetThickness()));
  // Only slabs with more than four edges, which the rectangular spans don't describe, get their
  // member pictures, under either method.
  if (board->GetEdges().size() > 4) InsertMemberPictures(doc, pictures, number);
  // The load derivation lines belong to the table method; the finite-element method prints none.
  if (!finiteElement) {
    doc.WriteText("荷载计算\n");
    for (const std::string& line : lines) doc.WriteText("\t" + line + "\n");
  }
  // Slab tables always show the upper face first, and the minimum reinforcement follows the same
  // order.
  writer.WriteTitledResultTable(PrintfInt(texts.upperTable, number), *board, true);
  writer.WriteTitledResultTable(PrintfInt(texts.lowerTable, number), *board, false);
  writer.WriteMinimumReinforcement(settings, *board, true);
}

void CalcBookWriter::WriteBottomSlabSection(ProjectSettings& settings, const boost::shared_ptr<Board>& board,
                                            const std::vector<MemberPicture>& pictures) {
  static const SlabTexts texts = {"底板%d计算", "\t\n板厚:hb=%.3fmm\n",
                                  "\n底板%d上侧计算结果(弯矩:kN.m/m  配筋面积:mm$2$/m  裂缝:mm)",
                                  "\n底板%d下侧计算结果(弯矩:kN.m/m  配筋面积:mm$2$/m  裂缝:mm)"};
  WriteSlabSection(*this, *m_document, settings, board, pictures, GetBottomSlabLoadText(), texts);
}

void CalcBookWriter::WriteTopSlabSection(ProjectSettings& settings, const boost::shared_ptr<Board>& board,
                                         const std::vector<MemberPicture>& pictures) {
  static const SlabTexts texts = {"顶板%d计算", "\t\n板厚:ht=%.3fmm\n",
                                  "\n顶板%d上侧计算结果(弯矩:kN.m/m  配筋面积:mm$2$/m  裂缝:mm)",
                                  "\n顶板%d下侧计算结果(弯矩:kN.m/m  配筋面积:mm$2$/m  裂缝:mm)"};
  WriteSlabSection(*this, *m_document, settings, board, pictures, GetTopSlabLoadText(), texts);
}

// These print a bare table, without the title or sign note that WriteTitledResultTable adds.
void CalcBookWriter::WriteOuterResultTable(const boost::shared_ptr<Board>& board) { WriteResultTable(*board, true); }
void CalcBookWriter::WriteInnerResultTable(const boost::shared_ptr<Board>& board) { WriteResultTable(*board, false); }

void CalcBookWriter::WriteResultTable(const Board& board, bool upper) {
  const std::vector<BoardEdge> edges = board.GetEdges();
  const std::vector<Restirction> restraints = board.GetRestrictions();
  const int n = static_cast<int>(edges.size());
  TankWordObj& doc = *m_document;
  doc.SetTableWidth(100);
  // The table has n + 3 rows (header, Lx, Ly, then one per edge) and ten columns, one per header
  // entry.
  doc.BeginTable(n + 3, 10);
  // The headings break between their words, never inside one.
  static const char* const header[10] = {"部位",     "约束",         "基本\n组合", "工况\n组合", "标准\n组合",
                                         "准永久\n组合", "计算\n面积", "实配\n钢筋", "实配\n面积", "裂缝"};
  // Without settings the limit is unused: crack widths are then printed plainly with three
  // decimals.
  const double limit = m_settings ? m_settings->GetCalcSettings().GetCrackWidthLimit() : 0.0;
  for (int c = 0; c < 10; ++c) doc.SetCellText(0, c, header[c]);
  auto row = [&](int r, const std::string& label, const std::string& restraint, const FaceValues& v) {
    doc.SetCellText(r, 0, label);
    doc.SetCellText(r, 1, restraint);
    doc.SetCellText(r, 2, FormatReal(FaceTension(v.basicMoment, upper)));
    // Load combinations are stored from 0 and printed from 1.
    doc.SetCellText(r, 3, FormatInt(v.combination + 1));
    doc.SetCellText(r, 4, FormatReal(FaceTension(v.standardMoment, upper)));
    doc.SetCellText(r, 5, FormatReal(FaceTension(v.quasiMoment, upper)));
    doc.SetCellText(r, 6, FormatReal(v.calcArea));
    // Without bars (no spacing) the bar, its area and its crack width are
    // printed as "-", never as a division by zero.
    if (v.spacing > 0) {
      // A group the design could not satisfy says why after its bars.
      const std::string bars = GetGradeSymbolCode(v.grade) + FormatInt(v.diameter) + "@" + FormatInt(v.spacing);
      doc.SetCellText(r, 7, BarGroupStatus::IsFailing(v.status) ? bars + " " + FailingText(v.status) : bars);
      // d·(d·π)·250/s equals π·d²/4 · 1000/s, the bar area per metre. Example: d 12 at s 150 gives
      // 452.39·250/150 = 753.98 mm²/m.
      doc.SetCellText(r, 8, FormatReal(v.diameter * (v.diameter * g_Pi) * 250.0 / v.spacing));
      // Crack widths to the micrometre, and a width over the limit with as
      // many digits as show it over.
      doc.SetCellText(r, 9, m_settings ? CrackWidthText(v.crackWidth, limit) : Printf("%.3f", v.crackWidth));
    } else {
      for (int c = 7; c <= 9; ++c) doc.SetCellText(r, c, "-");
      // A failing group without bars still shows why in the bar column, replacing its "-".
      if (BarGroupStatus::IsFailing(v.status)) doc.SetCellText(r, 7, FailingText(v.status));
    }
  };
  row(1, "Lx", "", board.GetFaceValues(upper, true));
  row(2, "Ly", "", board.GetFaceValues(upper, false));
  static const char* const sides[4] = {"下", "右", "上", "左"};
  for (int i = 0; i < n; ++i) {
    const std::string label = n <= 4 ? std::string(sides[i]) : FormatInt(i + 1);
    // An edge with no restraint entry is printed as free (kind 2).
    const int kind = i < static_cast<int>(restraints.size()) ? restraints[i].GetKind() : 2;
    const char* restraint = kind == 0 ? "固定" : kind == 1 ? "简支" : "自由";
    row(i + 3, label, restraint, edges[i].GetFaceValues(upper));
  }
  doc.EndTable();
}
