// An L-shaped covered tank (a 12 m square less a 6 m quarter, walls 300,
// top slab 250) by the table method, through the host: the top slab's span
// rows hold span moments (the top face no more than the minimum bars
// carry), the re-entrant corner's hogging stands in the rows of its two
// edges, whose bars run on past the corner, straight, the tank designs with
// every bar group satisfied, and the book words the slab as solved by
// finite elements.
#include "tests/docx_reader.h"
#include "tests/host_run.h"
#include "tests/source_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class HostLTank : public HostCommandTest {
 protected:
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The rows of a CSV whose first cell is `first`, split into cells.
  std::vector<std::vector<std::string>> Rows(const std::string& path, const std::string& first) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> cells;
      std::string cell;
      std::istringstream l(line);
      while (std::getline(l, cell, ',')) cells.push_back(cell);
      if (!cells.empty() && cells[0] == first) rows.push_back(cells);
    }
    return rows;
  }
};

TEST_F(HostLTank, TopSlabSpanCornerRowsBarsAndBook) {
  const std::string script = Path("l.txt");
  std::ofstream(script) << "build-tank-from-curves polyline closed 0,0 12000,0 12000,6000 6000,6000 6000,12000 "
                           "0,12000 polyline closed 300,300 11700,300 11700,5700 5700,5700 5700,11700 300,11700\n";
  const std::string examples = std::string(TANK_SOURCE_DIR) + "/examples/";
  ASSERT_EQ(RunTool({"edit", examples + "face-lines.json", script, "-o", Path("l")}).code, 0);
  const std::string tank = Path("l/tank.tkd");
  for (const char* command : {"analyse", "design", "book"}) {
    const HostRun r = RunTool({command, tank, "-o", Path("l")});
    ASSERT_EQ(r.code, 0) << command << ": " << r.err;
  }
  const HostRun drawn = RunTool({"draw", tank, "-o", Path("l")});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  // Moments (basic combination): the top face's span is what lies outside
  // the corner's reach, not the corner's peak (232.52 one element from the
  // corner before); the two re-entrant edges (the slab's edges 3 and 4)
  // carry the hogging averaged over the inner half of the reach past the
  // corner (about 186; the whole-tank shell's row at the corner is 176.67,
  // within 10 %); the other edges,
  // simply supported, nothing.
  std::map<std::string, double> upper;
  for (const auto& row : Rows(Path("l/moments.csv"), "top slab 1"))
    if (row.size() > 4 && row[1] == "upper") upper[row[3]] = std::stod(row[4]);
  ASSERT_EQ(upper.size(), 8u);
  EXPECT_GE(upper["X"], 0.0);
  EXPECT_LT(upper["X"], 32.0);  // what the minimum bars (D12@200) carry
  EXPECT_DOUBLE_EQ(upper["X"], upper["Y"]);
  EXPECT_GT(upper["edge 3"], 0.9 * 176.67);
  EXPECT_LT(upper["edge 3"], 1.1 * 176.67);
  EXPECT_DOUBLE_EQ(upper["edge 3"], upper["edge 4"]);
  for (const char* edge : {"edge 1", "edge 2", "edge 5", "edge 6"}) EXPECT_EQ(upper[edge], 0.0) << edge;
  // Every group of the top slab is satisfied: the top face by the minimum
  // bars, the re-entrant edges within the crack limit.
  for (const auto& row : Rows(Path("l/rebar.csv"), "top slab 1"))
    if (row.size() > 11) EXPECT_EQ(row[11], "ok") << row[1] << " " << row[2];
  // The top slab's edge bars: the rows along the re-entrant edges (6 m from
  // the walls' corner to the outer walls) and their run-on past the corner
  // by 0.4 of the 5.7 m arm, together at least that long.
  double edgeRows = 0.0;
  for (const auto& row : Rows(Path("l/rebar-schedule.csv"), "top slab"))
    if (row.size() > 7 && row[2] == "edge") edgeRows += std::stod(row[7]) * std::stod(row[5]);
  EXPECT_GT(edgeRows, 2 * (6000.0 + 2000.0));
  // The book: the L slab is a plate of finite elements, with no spans.
  const auto texts = docx_reader::ParagraphTexts(docx_reader::Read(Path("l/calcbook.docx")));
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  const std::size_t at = all.find("顶板1计算");
  ASSERT_NE(at, std::string::npos);
  const std::string section = all.substr(at, 400);  // the head of the section
  EXPECT_NE(section.find("按有限元计算"), std::string::npos) << section;
  EXPECT_EQ(section.find("计算跨度"), std::string::npos) << section;
  EXPECT_EQ(section.find("11700"), std::string::npos) << section;
}

// The same tank by the whole-tank shell: it designs with every bar group
// of the top slab satisfied, the joint bars of the re-entrant edges run on
// past the corner as by the table method.
TEST_F(HostLTank, ShellMethodDesignsTheTopSlab) {
  std::string project = ReadFile(std::string(TANK_SOURCE_DIR) + "/examples/face-lines.json");
  const std::size_t at = project.find("\"settings\": {");
  ASSERT_NE(at, std::string::npos);
  project.insert(at + 13, "\n    \"loads\": {\"analysis_method\": 1},");
  std::ofstream(Path("shell.json")) << project;
  std::ofstream(Path("l.txt")) << "build-tank-from-curves polyline closed 0,0 12000,0 12000,6000 6000,6000 6000,12000 "
                                  "0,12000 polyline closed 300,300 11700,300 11700,5700 5700,5700 5700,11700 300,11700\n";
  ASSERT_EQ(RunTool({"edit", Path("shell.json"), Path("l.txt"), "-o", Path("l")}).code, 0);
  const HostRun analysed = RunTool({"analyse", Path("l/tank.tkd"), "-o", Path("l")});
  ASSERT_EQ(analysed.code, 0) << analysed.err;
  EXPECT_NE(analysed.out.find("method 1, whole-tank shell"), std::string::npos) << analysed.out;
  const HostRun r = RunTool({"design", Path("l/tank.tkd"), "-o", Path("l")});
  ASSERT_EQ(r.code, 0) << r.err;
  int rows = 0;
  for (const auto& row : Rows(Path("l/rebar.csv"), "top slab 1"))
    if (row.size() > 11) {
      ++rows;
      EXPECT_EQ(row[11], "ok") << row[1] << " " << row[2];
    }
  EXPECT_EQ(rows, 16);
}

}  // namespace
