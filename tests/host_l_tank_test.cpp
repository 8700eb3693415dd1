// An L-shaped covered tank (a 12 m square less a 6 m quarter, walls 300,
// top slab 250) by the table method, through the host: the top slab's span
// rows hold span moments, the re-entrant corner's hogging stands in the rows
// of its two edges, whose bars run on past the corner, and the book words
// the slab as solved by finite elements.
#include "tests/docx_reader.h"
#include "tests/host_run.h"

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
  for (const char* command : {"analyse", "design", "book", "draw"}) {
    const HostRun r = RunTool({command, tank, "-o", Path("l")});
    ASSERT_TRUE(r.code == 0 || r.code == 3 || r.code == 4) << command << ": " << r.err;
  }
  // Moments (basic combination): the top face's span is what lies outside
  // the corner's disc, not the corner's peak (232.52 one element from the
  // corner before); the two re-entrant edges (the slab's edges 3 and 4)
  // carry the hogging one slab thickness past the corner; the other edges,
  // simply supported, nothing.
  std::map<std::string, double> upper;
  for (const auto& row : Rows(Path("l/moments.csv"), "top slab 1"))
    if (row.size() > 4 && row[1] == "upper") upper[row[3]] = std::stod(row[4]);
  ASSERT_EQ(upper.size(), 8u);
  EXPECT_GT(upper["X"], 30.0);
  EXPECT_LT(upper["X"], 60.0);
  EXPECT_DOUBLE_EQ(upper["X"], upper["Y"]);
  EXPECT_GT(upper["edge 3"], 280.0);
  EXPECT_DOUBLE_EQ(upper["edge 3"], upper["edge 4"]);
  for (const char* edge : {"edge 1", "edge 2", "edge 5", "edge 6"}) EXPECT_EQ(upper[edge], 0.0) << edge;
  // The top slab's edge bars: two rows along the re-entrant edges (6 m from
  // the walls' corner to the outer walls), each run on past the corner by a
  // quarter of the 5.7 m arm.
  bool found = false;
  for (const auto& row : Rows(Path("l/rebar-schedule.csv"), "top slab"))
    if (row.size() > 7 && row[2] == "edge") {
      found = true;
      const double spacing = std::stod(row[5]), count = std::stod(row[7]);
      EXPECT_GT(count * spacing, 2 * (6000.0 + 1300.0)) << "mark " << row[1];
    }
  EXPECT_TRUE(found);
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

}  // namespace
