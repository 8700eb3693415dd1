// `tankdesign book`: the calculation book of an example through the host,
// read back by python-docx.
#include "app/BookPictures.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "modelview/TankModel2DView.h"
#include "tests/docx_reader.h"
#include "tests/host_run.h"
#include "tests/source_paths.h"
#include "tests/tank_fixtures.h"

#include <boost/make_shared.hpp>

#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using nlohmann::json;

const std::string kExample = std::string(TANK_SOURCE_DIR) + "/examples/buried-two-cell.json";

class HostBookTest : public HostCommandTest {
 protected:
  // The buried example with settings changed, as a project file.
  std::string Project(const std::function<void(json&)>& change) {
    json project;
    std::ifstream(kExample) >> project;
    change(project);
    const std::string path = Path("project.json");
    std::ofstream(path) << project.dump();
    return path;
  }
};

// moments.csv as rows of fields (no quoted fields in it).
std::vector<std::vector<std::string>> ReadMoments(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

TEST_F(HostBookTest, WholeBookOfTheExample) {
  const HostRun run = RunTool({"book", kExample, "-o", dir.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("calculation book 100%"), std::string::npos);
  const json r = docx_reader::Read(Path("calcbook.docx"));
  ASSERT_TRUE(r.is_object());
  const auto headings = docx_reader::TextsOfStyle(r, "Heading 1");
  const std::vector<std::string> sections = {"一、依据规范：",     "二、示意图：",        "三、基本资料",
                                             "四、抗浮验算：",     "五、地基承载力验算：", "六、水池构件计算："};
  for (const std::string& s : sections)
    EXPECT_NE(std::find(headings.begin(), headings.end(), s), headings.end()) << s;
  // Schematics and load diagrams of both slab plans, and a picture per wall
  // (the example is analysed board by board).
  int pictures = 0;
  for (const auto& b : r["body"])
    if (b["kind"] == "p") pictures += b["pictures"].get<int>();
  EXPECT_GE(pictures, 4 + 7);
  // Superscripts reach the document as superscript runs.
  bool superscript = false;
  for (const auto& b : r["body"])
    if (b["kind"] == "p" && !b["superscripts"].empty()) superscript = true;
  EXPECT_TRUE(superscript);
}

// Every built-in example gets its book, with one section and two result
// tables per member.
TEST_F(HostBookTest, BookOfEachExample) {
  for (const std::string name : {"open-single-cell", "buried-two-cell", "grid-3x2"}) {
    SCOPED_TRACE(name);
    const std::string example = std::string(TANK_SOURCE_DIR) + "/examples/" + name + ".json";
    const std::string out = Path(name);
    const HostRun run = RunTool({"book", example, "-o", out});
    ASSERT_EQ(run.code, 0) << run.err;
    const json r = docx_reader::Read(out + "/calcbook.docx");
    ASSERT_TRUE(r.is_object());
    int members = 0;
    const std::regex title("^(池壁|底板|顶板)[0-9]+计算$");
    for (const std::string& text : docx_reader::ParagraphTexts(r)) members += std::regex_match(text, title) ? 1 : 0;
    EXPECT_GT(members, 0);
    std::size_t resultTables = 0;
    for (const json& t : docx_reader::Tables(r)) resultTables += t["columns"] == 10 ? 1 : 0;
    EXPECT_EQ(resultTables, 2u * members);
  }
}

TEST_F(HostBookTest, PartsAndMembersChosenOnTheCommandLine) {
  const HostRun run = RunTool({"book", kExample, "-o", dir.string(), "--without", "title,codes,schematics,basic",
                               "--members", "wall:1", "bottom:2"});
  ASSERT_EQ(run.code, 0) << run.err;
  const json r = docx_reader::Read(Path("calcbook.docx"));
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(docx_reader::TextsOfStyle(r, "Heading 1"),
            (std::vector<std::string>{"一、抗浮验算：", "二、地基承载力验算：", "三、水池构件计算："}));
  // One wall and one bottom slab: two tables each.
  EXPECT_EQ(docx_reader::Tables(r).size(), 4u);
}

// A wrong command line is refused before the tank is analysed or designed,
// with exit code 2 and nothing written.
TEST_F(HostBookTest, BadOptionsAreRefusedFirst) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--without", "title,cover"}, "unknown part \"cover\""},
      {{"--members", "roof:1"}, "KIND:N"},
      {{"--members", "wall:99"}, "no wall 99"},
      {{"--members", "wall:"}, "names no wall"},
      {{"--members", "wall:1", "top:,"}, "names no top"},
      {{"--members", "top:7"}, "the tank has no top slab 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"book", kExample, "-o", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const HostRun run = RunTool(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("analysing"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("calcbook.docx")));
  }
}

// The input may follow --members, whose entries end at the first word
// that names no member.
TEST_F(HostBookTest, InputAfterTheMembers) {
  const HostRun run = RunTool({"book", "--members", "wall:1", "bottom:99", kExample, "-o", dir.string()});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("the tank has no bottom slab 99"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("is required"), std::string::npos) << run.err;
  EXPECT_NE(RunTool({"book", "--members", "wall:1"}).err.find("INPUT is required"), std::string::npos);
}

// A member named twice is written once.
TEST_F(HostBookTest, MemberNamedTwiceIsRefusedAndEachOnceWritten) {
  const HostRun twice = RunTool({"book", kExample, "-o", dir.string(), "--without", "title,codes,schematics,basic",
                                 "--members", "wall:1,1", "bottom:2"});
  EXPECT_EQ(twice.code, 2) << twice.err;
  EXPECT_NE(twice.err.find("names wall 1 twice (each member once)"), std::string::npos) << twice.err;
  EXPECT_FALSE(std::filesystem::exists(Path("calcbook.docx")));
  const HostRun run = RunTool({"book", kExample, "-o", dir.string(), "--without", "title,codes,schematics,basic",
                               "--members", "wall:1", "bottom:2"});
  ASSERT_EQ(run.code, 0) << run.err;
  const json r = docx_reader::Read(Path("calcbook.docx"));
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(docx_reader::TextsOfStyle(r, "Heading 2"), (std::vector<std::string>{"池壁1计算", "底板2计算"}));
  EXPECT_EQ(docx_reader::Tables(r).size(), 4u);
}

// The book of grid-3x2 with a crack limit of 0.010 mm (so that groups fail)
// against its moments.csv and rebar.csv, one case per kind of wall: each
// wall's two tables are titled by different sides, the outer one first on
// an outer wall, on a partition the face towards the lower-numbered cell
// first, named as the side columns of both files name it; every moment is
// the tension of the table's own face, positive (the files keep the signs
// of the model's faces); a failing row prints its bars and then the
// failure, and its width above the limit.
TEST_F(HostBookTest, WallTablesReadByTheSideTheyAreTitledWith) {
  const std::string example = std::string(TANK_SOURCE_DIR) + "/examples/grid-3x2.json";
  json project;
  std::ifstream(example) >> project;
  project["settings"]["calculation"]["crack_width_limit_mm"] = 0.010;
  std::ofstream(Path("grid.json")) << project.dump();
  const HostRun designed = RunTool({"design", Path("grid.json"), "-o", Path("designed")});
  ASSERT_TRUE(designed.code == 4) << designed.err;
  const HostRun analysed = RunTool({"analyse", Path("designed/tank.tkd"), "-o", Path("analysed")});
  ASSERT_TRUE(analysed.code == 0 || analysed.code == 3) << analysed.err;
  const HostRun run = RunTool({"book", Path("designed/tank.tkd"), "-o", Path("book")});
  ASSERT_EQ(run.code, 4) << run.err;

  // "wall N|upper|X" -> (side, basic moment); "wall N|upper" -> side in rebar.csv.
  std::map<std::string, std::pair<std::string, double>> moments;
  for (const auto& row : ReadMoments(Path("analysed/moments.csv")))
    if (row.size() > 4 && row[0].rfind("wall ", 0) == 0) moments[row[0] + "|" + row[1] + "|" + row[3]] = {row[2], std::stod(row[4])};
  std::map<std::string, std::string> rebarSides;
  const auto rebar = ReadMoments(Path("designed/rebar.csv"));
  ASSERT_EQ(rebar[0].back(), "side");
  for (const auto& row : rebar)
    if (row[0].rfind("wall ", 0) == 0) rebarSides[row[0] + "|" + row[1]] = row.back();

  // The walls by kind, from the plan.
  TankDesigner designer;
  OpenDesignFile(designer, Path("designed/tank.tkd"));
  const Tank& tank = designer.GetTank();
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const BoardPtr& w : tank.GetWalls())
    for (const _3dPoint& p : w->GetOutlinePoints()) {
      xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
  const auto kindOf = [&](const Board& w) {
    const _3dPoint o = w.GetOrigin();
    if (std::fabs(w.GetNormal().y) > 0.5) return o.y < ymin + 500 ? "front" : o.y > ymax - 500 ? "back" : "partition";
    return o.x < xmin + 500 || o.x > xmax - 500 ? "end" : "partition";
  };

  // The tables of the book: wall number -> (title side, table) in order.
  const json r = docx_reader::Read(Path("book/calcbook.docx"));
  ASSERT_TRUE(r.is_object());
  const std::regex title(R"(^池壁([0-9]+)(外侧|内侧|(?:左侧|右侧|前侧|后侧)\(池([0-9]+)侧\))计算结果)");
  std::map<int, std::vector<std::pair<std::string, json>>> tables;
  int wall = 0;
  std::string side;
  for (const json& block : r["body"]) {
    std::smatch m;
    const std::string text = block["kind"] == "p" ? block["text"].get<std::string>() : std::string();
    if (block["kind"] == "p" && std::regex_search(text, m, title)) {
      wall = std::stoi(m[1]);
      side = m[2];
    } else if (block["kind"] == "table" && block["columns"] == 10 && wall > 0) {
      tables[wall].push_back({side, block});
      wall = 0;
    }
  }

  struct Case {
    const char* kind;
    int walls;
    std::regex first, second;
  };
  const std::regex partitionSide(R"(^(左侧|右侧|前侧|后侧)\(池([0-9]+)侧\)$)");
  const std::vector<Case> cases = {{"front", 3, std::regex("^外侧$"), std::regex("^内侧$")},
                                   {"back", 3, std::regex("^外侧$"), std::regex("^内侧$")},
                                   {"end", 4, std::regex("^外侧$"), std::regex("^内侧$")},
                                   {"partition", 7, partitionSide, partitionSide}};
  const double limit = 0.010;
  int failing = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    int walls = 0;
    for (const BoardPtr& board : tank.GetWalls()) {
      if (std::string(kindOf(*board)) != c.kind) continue;
      ++walls;
      const int number = board->GetNumber();
      const std::string name = tank::app::BoardName(tank, board);
      SCOPED_TRACE(name);
      ASSERT_EQ(tables[number].size(), 2u);
      const auto& [first, firstTable] = tables[number][0];
      const auto& [second, secondTable] = tables[number][1];
      EXPECT_NE(first, second);
      EXPECT_TRUE(std::regex_match(first, c.first)) << first;
      EXPECT_TRUE(std::regex_match(second, c.second)) << second;
      std::smatch a, b;
      if (std::regex_match(first, a, partitionSide) && std::regex_match(second, b, partitionSide)) {
        EXPECT_LT(std::stoi(a[2]), std::stoi(b[2]));
      }
      for (const auto& [titled, table] : tables[number]) {
        // The model's face the table shows: the one whose side column reads
        // as the title.
        std::string face;
        for (const char* f : {"upper", "lower"}) {
          const std::string csvSide = moments[name + "|" + f + "|X"].first;
          const std::string words = csvSide == "outer" ? "外侧" : csvSide == "inner" ? "内侧" : csvSide;
          if (words == titled) face = f;
          EXPECT_EQ(rebarSides[name + "|" + f], csvSide);
        }
        ASSERT_FALSE(face.empty()) << titled;
        const auto& cells = table["cells"];
        for (std::size_t row = 1; row < cells.size(); ++row) {
          const std::string label = cells[row][0];
          const std::string where = row == 1 ? "X" : row == 2 ? "Y" : "edge " + std::to_string(row - 2);
          const double csv = moments[name + "|" + face + "|" + where].second;
          const double printed = std::stod(cells[row][2].get<std::string>());
          EXPECT_GE(printed, 0.0) << titled << " " << label;
          EXPECT_NEAR(printed, face == "upper" ? csv : -csv, 0.006) << titled << " " << label;
          const std::string bars = cells[row][7];
          if (bars == "-") continue;
          const double width = std::stod(cells[row][9].get<std::string>());
          if (width > limit) {
            ++failing;
            EXPECT_TRUE(std::regex_match(bars, std::regex("^[dDfF][0-9]+@[0-9]+ 裂缝超限$"))) << bars;
          } else {
            EXPECT_TRUE(std::regex_match(bars, std::regex("^[dDfF][0-9]+@[0-9]+$"))) << bars;
          }
        }
      }
    }
    EXPECT_EQ(walls, c.walls);
  }
  EXPECT_GT(failing, 0);
}

// A failed check or unsatisfied bar groups: the book is written all the
// same, the failure stands out as `analyse` and `design` show it, and the
// exit code is theirs (a failed check before the bars).
TEST_F(HostBookTest, FailuresAreShownAndGiveTheirExitCodes) {
  struct Case {
    const char* name;
    bool floats, cracks;
    int code;
  };
  for (const Case& c : {Case{"passes", false, false, 0}, Case{"floats", true, false, 3},
                        Case{"cracks", false, true, 4}, Case{"both", true, true, 3}}) {
    SCOPED_TRACE(c.name);
    const std::string project = Project([&c](json& p) {
      if (c.floats) p["settings"]["calculation"]["anti_float_safety_factor"] = 5.0;
      if (c.cracks) p["settings"]["calculation"]["crack_width_limit_mm"] = 0.05;
    });
    const std::string out = Path(c.name);
    const HostRun run = RunTool({"book", project, "-o", out, "--without", "schematics,loads"});
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_TRUE(std::filesystem::exists(out + "/calcbook.docx"));
    EXPECT_EQ(run.err.find("!! 警告 WARNING: 抗浮验算不满足要求") != std::string::npos, c.floats) << run.err;
    EXPECT_EQ(run.err.find("bar group(s) not satisfied:") != std::string::npos, c.cracks) << run.err;
    if (c.cracks) {
      EXPECT_NE(run.err.find("crack limit not met"), std::string::npos);
    }
  }
}

// The page furniture of a Word calculation book: the title in every page's
// header, "第x页 共y页" from page fields in the footer, member titles as
// second-level headings, captions kept with their tables, the bar grade
// letters explained once.
TEST_F(HostBookTest, PagesCarryTitleAndNumbersMembersAreHeadings) {
  const HostRun run = RunTool({"book", kExample, "-o", dir.string(), "--without", "title"});
  ASSERT_EQ(run.code, 0) << run.err;
  const json r = docx_reader::Read(Path("calcbook.docx"));
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["header"], "水池设计计算书");
  EXPECT_EQ(r["footer"]["text"], "第1页 共1页");
  EXPECT_EQ(r["footer"]["fields"], json::array({"PAGE", "NUMPAGES"}));

  const auto members = docx_reader::TextsOfStyle(r, "Heading 2");
  std::size_t resultTables = 0;
  for (const json& t : docx_reader::Tables(r)) resultTables += t["columns"] == 10 ? 1 : 0;
  EXPECT_EQ(2 * members.size(), resultTables);
  for (const std::string& m : members) EXPECT_TRUE(std::regex_match(m, std::regex("^(池壁|底板|顶板)[0-9]+计算$"))) << m;

  const auto& body = r["body"];
  int captions = 0;
  for (std::size_t i = 0; i + 1 < body.size(); ++i)
    if (body[i + 1]["kind"] == "table") {
      EXPECT_TRUE(body[i]["keep_with_next"].get<bool>()) << body[i]["text"];
      ++captions;
    }
  EXPECT_GT(captions, 20);
  const auto texts = docx_reader::ParagraphTexts(r);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.find("钢筋符号: d—HPB235, D—HRB335, f—HRB400") != std::string::npos; }),
            1);
}

// The blocks a reader keeps on one page: every run of blocks kept with
// the next one (by the paragraph or its style) holds at most one picture
// and has headings only at its start, so no picture drags another onto
// the next page and no heading is pulled away from its section.  The
// title block's lines are bold lines outside the outline; the result
// tables' headings break between words; with the basic data left out the
// grade letters stand before the first result table.
TEST_F(HostBookTest, KeptBlocksHoldOnePictureAndStartAtAHeading) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{"whole", {}}, Case{"without basic data", {"--without", "basic"}}}) {
    SCOPED_TRACE(c.name);
    const std::string out = Path(c.name);
    std::vector<std::string> args = {"book", kExample, "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const HostRun run = RunTool(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const json r = docx_reader::Read(out + "/calcbook.docx");
    ASSERT_TRUE(r.is_object());
    const auto& body = r["body"];
    const auto isHeading = [](const json& b) {
      return b["kind"] == "p" && std::regex_match(b["style"].get<std::string>(), std::regex("^Heading [0-9]$"));
    };
    int pictures = 0, chains = 0;
    std::size_t start = 0;
    bool headings = true;  // the chain so far holds headings only
    for (std::size_t i = 0; i < body.size(); ++i) {
      const json& b = body[i];
      if (i == start) headings = true;
      if (!headings) {
        EXPECT_FALSE(isHeading(b)) << "block " << i << " kept with the heading " << b["text"];
      }
      headings = headings && isHeading(b);
      pictures += b["kind"] == "p" ? b["pictures"].get<int>() : 0;
      EXPECT_LE(pictures, 1) << "block " << i << " is a second picture kept with the first";
      if (b["kind"] == "p" && b["kept"].get<bool>()) continue;
      chains += i > start ? 1 : 0;
      pictures = 0;
      start = i + 1;
    }
    EXPECT_GT(chains, 10);
    if (c.args.empty()) {
      EXPECT_EQ(docx_reader::TextsOfStyle(r, "Title Block"),
                (std::vector<std::string>{"项目名称_____________日    期_____________",
                                          "设 计 者_____________校 对 者_____________"}));
      for (const std::string& h : docx_reader::TextsOfStyle(r, "Heading 1")) EXPECT_EQ(h.find("____"), std::string::npos);
    }
    bool legend = false;
    int resultTables = 0;
    for (const json& b : body) {
      if (b["kind"] == "p" && b["text"].get<std::string>().find("钢筋符号: d—HPB235") != std::string::npos) legend = true;
      if (b["kind"] != "table" || b["columns"] != 10) continue;
      EXPECT_TRUE(legend) << "a result table before the grade letters";
      EXPECT_EQ(b["cells"][0], json::array({"部位", "约束", "基本\n组合", "工况\n组合", "标准\n组合", "准永久\n组合",
                                            "计算\n面积", "实配\n钢筋", "实配\n面积", "裂缝"}));
      ++resultTables;
    }
    EXPECT_GT(resultTables, 0);
  }
}

// The texts of a member picture in print: the picture drawn as the book
// draws it and printed at its share of the 160 mm text width.  Returns the
// picture's texts and the smallest text height in mm.
std::pair<std::vector<std::string>, double> PrintedTexts(const Board& board) {
  const double share = tank::app::MemberPictureShare(board);
  PreviewOptions options;
  options.width = tank::app::kMemberPictureWidth;
  options.projection = 0;
  std::ostringstream svg;
  g_ViewBoard.WriteSvg(svg, tank::app::MemberPictureEntities(board, share), options);
  const std::string text = svg.str();
  std::vector<std::string> texts;
  double smallest = 1e9;
  const std::regex element(R"rx(font-size="([0-9.]+)"[^>]*>([^<]*)</text>)rx");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
    smallest = std::min(smallest, std::stod((*it)[1]) * share * 160.0 / options.width);
    texts.push_back((*it)[2]);
  }
  return {texts, smallest};
}

// Member pictures are legible on paper (texts at least 2.5 mm high, for long
// low walls too), and a slab of more than four edges shows the edge numbers
// its result table's rows carry.
TEST_F(HostBookTest, MemberPicturesAreLegibleAndNumberTheirEdges) {
  TankDesigner designer;
  tank::app::BuildNewTank(designer, tank::app::ReadProjectFile(kExample), kExample);
  int walls = 0;
  for (const BoardPtr& board : designer.GetTank().GetWalls()) {
    SCOPED_TRACE(board->GetNumber());
    const auto [texts, smallest] = PrintedTexts(*board);
    EXPECT_GE(texts.size(), 6u);
    EXPECT_GE(smallest, 2.5);
    ++walls;
  }
  EXPECT_GT(walls, 0);

  // An L-shaped slab 8 m by 6 m with arms 3 m wide: six edges.
  auto slab = boost::make_shared<Board>();
  slab->SetKind(1);
  slab->SetOrigin(_3dPoint(0, 0, 0));
  slab->SetXAxis(_3dVector(1, 0, 0));
  slab->SetYAxis(_3dVector(0, 1, 0));
  const std::vector<_2dPoint> corners = {{0, 0}, {8000, 0}, {8000, 3000}, {3000, 3000}, {3000, 6000}, {0, 6000}};
  std::vector<BoardEdge> edges(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i)
    edges[i].SetLine(_2dLine(corners[i], corners[(i + 1) % corners.size()]));
  slab->SetEdges(edges);
  const auto [texts, smallest] = PrintedTexts(*slab);
  EXPECT_GE(smallest, 2.5);
  for (int edge = 1; edge <= 6; ++edge)
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::to_string(edge)), texts.end()) << edge;

  // A wall 30 m long and 2 m high is printed across the whole text width.
  const BoardPtr slender = fixtures::MakeWall(0, 0, 30000, 0, 0, 2000);
  EXPECT_EQ(tank::app::MemberPictureShare(*slender), 1.0);
  EXPECT_GE(PrintedTexts(*slender).second, 2.5);
}

// The load diagrams say what their values are: a point load in kN, a line
// load in kN/m, an area load in kN/m²; they show the slabs' openings as the
// schematics do, and a point load at the centre of a slab with a uniform
// load leaves both labels legible.
TEST_F(HostBookTest, LoadDiagramsGiveTheUnitsOfTheirValues) {
  const std::string project = Project([](json& p) {
    p["tank"]["loads"].push_back({{"board", "top slab 1"}, {"type", "point"}, {"value_kn", 20.0},
                                  {"position_mm", {3000, 3000}}});
    p["tank"]["loads"].push_back({{"board", "top slab 2"}, {"type", "point"}, {"value_kn", 30.0},
                                  {"position_mm", {9000, 3000}}});
    p["tank"]["loads"].push_back({{"board", "top slab 1"}, {"type", "line"}, {"value_kn_per_m", 8.0},
                                  {"start_mm", {1000, 4500}}, {"end_mm", {5000, 4500}}});
  });
  TankDesigner designer;
  tank::app::BuildNewTank(designer, tank::app::ReadProjectFile(project), project);
  std::vector<std::string> texts;
  std::vector<Extents> boxes;
  const EntityList loads = tank::app::PlanPictureEntities(designer, PlanKind::kTopSlabs, true);
  for (const EntityPtr& e : loads)
    if (const auto* t = dynamic_cast<const _Text*>(e.get())) {
      texts.push_back(t->GetText());
      boxes.push_back(t->GetExtents());
    }
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(boxes[i].minX < boxes[j].maxX && boxes[j].minX < boxes[i].maxX && boxes[i].minY < boxes[j].maxY &&
                   boxes[j].minY < boxes[i].maxY)
          << texts[i] << " over " << texts[j];
  const auto has = [&texts](const char* pattern) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return std::regex_match(t, std::regex(pattern)); });
  };
  EXPECT_TRUE(has("^P[0-9]+=20kN$"));
  EXPECT_TRUE(has("^Q[0-9]+=8kN/m$"));
  EXPECT_TRUE(has("^P[0-9]+=30kN$"));
  EXPECT_TRUE(has("^Qq=5kN/m²$"));
  // The plan picture itself carries no load values; both show the Ø700
  // opening of top slab 1 alike.
  const auto openings = [](const EntityList& entities) {
    std::vector<std::string> found;
    for (const EntityPtr& e : entities)
      if (!dynamic_cast<const _Text*>(e.get()) && e->GetLayer() == GetLayerName(4))
        found.push_back(typeid(*e).name());
    return found;
  };
  const EntityList plan = tank::app::PlanPictureEntities(designer, PlanKind::kTopSlabs, false);
  for (const EntityPtr& e : plan) {
    if (const auto* t = dynamic_cast<const _Text*>(e.get())) {
      EXPECT_EQ(t->GetText().find("kN"), std::string::npos);
    }
  }
  EXPECT_FALSE(openings(plan).empty());
  EXPECT_EQ(openings(loads), openings(plan));
}

}  // namespace
