// What the host says to a wrong command line or a refused input: one case
// per refusal, with its exit code and wording; `settings --check` refuses
// what `new` refuses, in the same words; an edit line's plan holds for that
// line only.
#include "app/OutputSet.h"
#include "tests/host_run.h"
#include "tests/source_paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kExamples = std::string(TANK_SOURCE_DIR) + "/examples/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostMessages : public HostCommandTest {
 protected:
  // The two-cell example as a project file, changed by `change`, written to
  // a file of the test's own.
  template <class F>
  std::string Project(const std::string& name, F change) {
    nlohmann::ordered_json project = nlohmann::ordered_json::parse(ReadFile(kExamples + "buried-two-cell.json"));
    change(project);
    const std::string path = Path(name + ".json");
    std::ofstream(path, std::ios::binary) << project.dump(1);
    return path;
  }
};

// Refused command lines and inputs, each with the code and the words the
// README gives them; nothing is written.
TEST_F(HostMessages, RefusalsExitWithTheirCodeAndSayWhy) {
  const std::string t = Path("t"), out = Path("out");
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", t}).code, 0);
  ASSERT_EQ(RunTool({"design", t + "/tank.tkd", "-o", t}).code, 0);
  const std::string design = t + "/tank.tkd";
  const std::string unknownKey = Project("unknown-key", [](auto& p) {
    p["tank"].erase("cells_y");
    p["tank"]["cell_y"] = 1;
  });
  const std::string textCount = Project("text-count", [](auto& p) { p["tank"]["cells_x"] = "2"; });
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"draw", design, "--section", "line:1e300,0,0,0", "-o", out}, 2,
       "\"line:1e300,0,0,0\" has an end beyond the plan's ±10,000,000 mm"},
      {{"draw", design, "--at", "", "-o", out}, 2, "--at: \"\" is not a point X,Y"},
      {{"draw", design, "--no-sections", "--section", "wall:1", "-o", out}, 2, "--no-sections excludes --section"},
      {{"draw", design, "--section", "wall:0", "-o", out}, 1,
       "--section wall:0: there is no wall 0: the walls are numbered 1 to 7"},
      {{"draw", design, "--section", "wall:8", "-o", out}, 1,
       "--section wall:8: there is no wall 8: the walls are numbered 1 to 7"},
      {{"draw", design, "--section", "wall:-1", "-o", out}, 2, "\"wall:-1\" has no wall number"},
      {{"book", design, "--members", "wall:1,1", "-o", out}, 2, "\"wall:1,1\" names wall 1 twice (each member once)"},
      {{"book", design, "--members", "wall:2", "wall:2", "-o", out}, 2, "wall 2 is named twice (each member once)"},
      {{"export", design, "--rebar3d", out + "/calcbook.docx"}, 2, "does not end in .dxf"},
      {{"export", design, "--svg", out + "/plan.png"}, 2, "does not end in .svg"},
      {{"export", design, "--png", out + "/plan"}, 2, "does not end in .png"},
      {{"new", unknownKey}, 1, "tank.cell_y: unknown key (did you mean \"cells_y\"?)"},
      {{"new", textCount}, 1, "tank.cells_x: must be a whole number of at least 1, not a text (\"2\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::filesystem::create_directories(out);
    const HostRun r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(out));
    std::filesystem::remove_all(out);
  }
  // A name of its kind is taken whatever its case; an existing regular file
  // of that name is replaced.
  std::filesystem::create_directories(out);
  std::ofstream(out + "/bars.DXF") << "old";
  const HostRun taken = RunTool({"export", design, "--rebar3d", out + "/bars.DXF", "--png", out + "/bars.png"});
  EXPECT_EQ(taken.code, 0) << taken.err;
  EXPECT_NE(ReadFile(out + "/bars.DXF"), "old");
}

// `settings --check` on a project file refuses what `new` refuses (an
// opening, load or notch the tank cannot take), in the same words, one
// wrong field a line; a project `new` takes passes.
TEST_F(HostMessages, SettingsCheckRefusesWhatNewRefuses) {
  const std::vector<std::string> refused = {
      Project("load-on-wall-99", [](auto& p) { p["tank"]["loads"][0]["board"] = "wall 99"; }),
      Project("opening-far-away",
              [](auto& p) { p["tank"]["openings"][0]["center_mm"] = nlohmann::ordered_json::array({1e9, 2400}); }),
      Project("opening-off-its-wall",
              [](auto& p) { p["tank"]["openings"][0]["center_mm"] = nlohmann::ordered_json::array({30000, 2400}); }),
      Project("crossed-notch", [](auto& p) {
        p["tank"]["notches"] = nlohmann::ordered_json::parse(
            R"([{"board": "wall 1", "code": 0, "outline_mm": [[1000, 1000], [2000, 2000], [2000, 1000], [1000, 2000]]}])");
      }),
  };
  for (const std::string& project : refused) {
    SCOPED_TRACE(project);
    const HostRun made = RunTool({"new", project});
    ASSERT_EQ(made.code, 1) << made.out << made.err;
    const HostRun checked = RunTool({"settings", "--check", project});
    EXPECT_EQ(checked.code, 1) << checked.out << checked.err;
    EXPECT_EQ(checked.out.find("valid"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.err.find("\\n"), std::string::npos) << checked.err;
    // Every line `new` printed of the project, `settings --check` prints.
    std::istringstream lines(made.err.substr(made.err.find(": error: ") + 9));
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(checked.err.find(line), std::string::npos) << line << "\n" << checked.err;
  }
  const HostRun sound = RunTool({"settings", "--check", kExamples + "buried-two-cell.json"});
  EXPECT_EQ(sound.code, 0) << sound.err;
  EXPECT_NE(sound.out.find("a project file; its settings are valid"), std::string::npos) << sound.out;
}

// The hidden names of staged files are given back as the files the user
// asked for, in any message.
TEST(UserFileNames, HiddenStagedNamesBecomeTheUsersFiles) {
  using tank::app::WithUserFileNames;
  EXPECT_EQ(WithUserFileNames("cannot write out/.wall-plan.part-4711-3.dxf.part: No space left on device"),
            "cannot write out/wall-plan.dxf: No space left on device");
  EXPECT_EQ(WithUserFileNames("out/.tank.part-12-0.tkd.tmp: design not saved: No space left on device"),
            "out/tank.tkd: design not saved: No space left on device");
  EXPECT_EQ(WithUserFileNames(".rebar.part-1-2.csv: cannot write"), "rebar.csv: cannot write");
  EXPECT_EQ(WithUserFileNames("a.part of out/x.dxf stays"), "a.part of out/x.dxf stays");
}

// plan= holds for its own line: after an opening added on the top plan, a
// pick at a point without plan= picks on the bottom plan, with plan=top on
// the top plan, each line saying which; undo names what it took back.
TEST_F(HostMessages, APickPlanHoldsForItsLineOnly) {
  const std::string cell =
      "build-tank-from-curves polyline closed -150,-150 6150,-150 6150,4150 -150,4150 \\\n"
      "    polyline closed 150,150 5850,150 5850,3850 150,3850\n"
      "add-hole @3000,2000 circle 1500,1500 300 plan=top\n";
  const std::string script = Path("script.txt");
  std::ofstream(script) << cell << "change-slab-levels -5000 @3000,2000\nundo\n";
  const HostRun bottom = RunTool({"edit", kExamples + "face-lines.json", script});
  ASSERT_EQ(bottom.code, 0) << bottom.out << bottom.err;
  EXPECT_NE(bottom.out.find("line 3: add-hole: on the top plan: changed top slab 1"), std::string::npos)
      << bottom.out;
  EXPECT_NE(bottom.out.find("line 4: change-slab-levels: on the bottom plan: removed bottom slab 1, added bottom "
                            "slab 1, changed wall 1"),
            std::string::npos)
      << bottom.out;
  EXPECT_NE(bottom.out.find("line 5: undo: undo done: changed wall 1, wall 2, wall 3, wall 4, bottom slab 1; now"),
            std::string::npos)
      << bottom.out;

  std::ofstream(script) << cell << "change-slab-levels -5000 @3000,2000 plan=top\n";
  const HostRun top = RunTool({"edit", kExamples + "face-lines.json", script, "--keep-going"});
  const std::size_t line4 = top.out.find("line 4: change-slab-levels: ");
  ASSERT_NE(line4, std::string::npos) << top.out;
  const std::string said = top.out.substr(line4, top.out.find('\n', line4) - line4);
  EXPECT_NE(said.find("on the top plan: "), std::string::npos) << said;
  EXPECT_EQ(said.find("bottom slab"), std::string::npos) << said;
}

}  // namespace
