// Ctrl-C and termination requests at any moment of a command: before the
// files are in place every staged and temporary file goes and the folder
// stays as it was; after that the command finishes and says what it wrote.
// And a drawing set written into a folder replaces the earlier set whole:
// its drawing files that are not drawn again go, nothing else.
#include "app/OutputSet.h"
#include "tests/folder_snapshot.h"
#include "tests/host_run.h"
#include "tests/test_paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tank::app::OutputSet;

using folder_snapshot::Put;
using folder_snapshot::Slurp;
using folder_snapshot::Snapshot;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::set<std::string> Hidden(const fs::path& dir) {
  std::set<std::string> names;
  for (const std::string& n : Names(dir))
    if (n.front() == '.') names.insert(n);
  return names;
}

// How a child process ended: by a signal (its number) or an exit (its code).
struct Ending {
  int signal = 0;
  int code = -1;
};

template <class Child>
Ending InChild(Child child) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  ::waitpid(pid, &status, 0);
  Ending e;
  if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
  return e;
}

// A stream that raises a signal in the process at the n-th line holding
// `text` written to it: the moment a command reaches a phase it reports.
class RaiseOnLine : public std::streambuf {
 public:
  RaiseOnLine(std::string text, int nth, int sig) : m_text(std::move(text)), m_nth(nth), m_sig(sig) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (c != '\n') {
      m_line += static_cast<char>(c);
      return c;
    }
    // Sent to the process, as from outside: the progress of the files is
    // reported by the threads that write them, which leave the signal to
    // the command's own thread.
    if (m_line.find(m_text) != std::string::npos && ++m_seen == m_nth) ::kill(::getpid(), m_sig);
    m_line.clear();
    return c;
  }

 private:
  std::string m_text, m_line;
  int m_nth, m_seen = 0;
  int m_sig;
};

class Interrupts : public HostCommandTest {};

// A cancel before the commit removes every staged file, however many, with
// the temporary files the writers make beside them.
TEST_F(Interrupts, BeforeTheCommitEveryStagedAndTemporaryFileGoes) {
  struct Case {
    const char* what;
    int sig;
    int staged;
    const char* writerSuffix;  // a writer's file in progress beside one staged name
  };
  const Case cases[] = {{"300 staged names", SIGTERM, 300, nullptr},
                        {"a DXF or preview writer's .part", SIGINT, 5, ".part"},
                        {"the design writer's .tmp", SIGTERM, 5, ".tmp"},
                        {"a writer's .part among 300", SIGINT, 300, ".part"}};
  for (const Case& c : cases) {
    const fs::path out = dir / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    Put(out / "f7.txt", "earlier");
    const Ending e = InChild([&] {
      OutputSet set(out.string());
      for (int i = 0; i < c.staged; ++i) {
        const std::string temp = set.Stage("f" + std::to_string(i) + ".txt");
        if (i % 2 == 0) Put(temp, "new");
        if (c.writerSuffix && i == c.staged - 1) Put(temp + c.writerSuffix, "half written");
      }
      ::raise(c.sig);
      return 0;
    });
    EXPECT_EQ(e.signal, c.sig) << c.what;
    EXPECT_EQ(Snapshot(out), (std::map<std::string, std::string>{{"f7.txt", "earlier"}})) << c.what;
  }
}

// After the commit there is nothing to undo: the process goes on, the files
// stay, and a later set is cancelled again as usual.
TEST_F(Interrupts, AfterTheCommitTheCommandFinishes) {
  const fs::path out = dir / "out";
  const Ending e = InChild([&] {
    {
      OutputSet set(out.string());
      set.WriteText("a.txt", "new");
      set.Commit();
    }
    ::raise(SIGINT);
    Put(out / "finished.txt", "yes");
    OutputSet later(out.string());
    later.WriteText("b.txt", "new");
    ::raise(SIGTERM);
    return 0;
  });
  EXPECT_EQ(e.signal, SIGTERM);
  EXPECT_EQ(Snapshot(out), (std::map<std::string, std::string>{{"a.txt", "new"}, {"finished.txt", "yes"}}));
}

// A signal sent in each phase of `draw` and `book`.  Before the commit
// (drawing, staging, writing on several threads, the book's last part) the
// process ends by the signal and the folder is as it was; after it, the
// command finishes, says what it wrote and leaves no hidden file.
TEST_F(Interrupts, EachPhaseOfDrawAndBook) {
  const fs::path design = dir / "design";
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", design.string()}).code, 0);
  ASSERT_EQ(RunTool({"design", (design / "tank.tkd").string(), "-o", design.string()}).code, 0);
  const std::string tkd = (design / "tank.tkd").string();
  struct Case {
    const char* command;
    const char* line;  // the phase: the line it reports
    int nth;           // which of those lines
    bool onOut;        // the line comes on the output stream
    int sig;
    bool committed;
  };
  const Case cases[] = {
      {"draw", "drawing   0%", 1, false, SIGTERM, false},  {"draw", "正在绘制剖面图1", 1, false, SIGINT, false},
      {"draw", "writing   0%", 1, false, SIGINT, false},   {"draw", "writing ", 4, false, SIGTERM, false},
      {"draw", "writing 100%", 1, false, SIGINT, false},   {"draw", "wrote ", 1, true, SIGINT, true},
      {"book", "calculation book ", 1, false, SIGTERM, false},
      {"book", "calculation book ", 5, false, SIGINT, false},
      {"book", "calculation book 100%", 1, false, SIGINT, false},
      {"book", "wrote ", 1, true, SIGINT, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.command) + " at \"" + c.line + "\"";
    const fs::path out = dir / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    Put(out / "calcbook.docx", "an earlier book");
    Put(out / "wall-plan.dxf", "an earlier drawing");
    const auto before = Snapshot(out);
    const Ending e = InChild([&] {
      RaiseOnLine raiser(c.line, c.nth, c.sig);
      std::ostream watched(&raiser);
      std::ostringstream other;
      const std::vector<std::string> args = {"tankdesign", c.command, tkd, "-o", out.string()};
      return tank::app::RunHost(args, c.onOut ? watched : other, c.onOut ? other : watched);
    });
    if (!c.committed) {
      EXPECT_EQ(e.signal, c.sig) << what;
      EXPECT_EQ(Snapshot(out), before) << what;
    } else {
      EXPECT_EQ(e.signal, 0) << what;
      EXPECT_EQ(e.code, 0) << what;
      EXPECT_TRUE(Hidden(out).empty()) << what;
      EXPECT_NE(Slurp(out / (c.command == std::string("book") ? "calcbook.docx" : "wall-plan.dxf")),
                before.at(c.command == std::string("book") ? "calcbook.docx" : "wall-plan.dxf"))
          << what;
    }
  }
}

class DrawingSets : public HostCommandTest {
 protected:
  // A designed example in its own folder; answers its design.
  std::string Designed(const std::string& example) {
    const fs::path d = dir / ("design-" + example);
    if (!fs::exists(d / "tank.tkd")) {
      EXPECT_EQ(RunTool({"new", "--example", example, "-o", d.string()}).code, 0);
      const int code = RunTool({"design", (d / "tank.tkd").string(), "-o", d.string()}).code;
      EXPECT_TRUE(code == 0 || code == 4) << example;
    }
    return (d / "tank.tkd").string();
  }
};

bool IsDrawingFile(const std::string& n) {
  for (const char* ext : {".dxf", ".svg", ".png"})
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ext) == 0) return true;
  return n == "rebar-schedule.csv" || n == "materials.csv";
}

// (first run, second run) into one folder: afterwards the folder holds
// exactly the second set's drawing files, as its manifest lists them, and
// every other file as it was.
TEST_F(DrawingSets, ASecondSetLeavesNoStaleDrawing) {
  struct Run {
    std::string example;
    std::vector<std::string> options;
  };
  struct Case {
    const char* what;
    Run first, second;
    std::vector<std::string> goneAfter;  // drawing files of the first set that must be gone
  };
  const std::vector<Case> cases = {
      {"fewer sections", {"buried-two-cell", {}}, {"buried-two-cell", {"--section", "wall:1"}}, {"section-2.dxf"}},
      {"no sections", {"buried-two-cell", {}}, {"buried-two-cell", {"--no-sections"}}, {"section-1.png"}},
      {"open after covered", {"buried-two-cell", {}}, {"open-single-cell", {}}, {"top-slab-plan.dxf"}},
      {"no openings after openings", {"buried-two-cell", {}}, {"grid-3x2", {}}, {"hole-JD1.svg"}},
  };
  for (const Case& c : cases) {
    const fs::path out = dir / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    // The design's own files and the user's stay whatever the sets do.
    const std::map<std::string, std::string> others = {
        {"rebar.csv", "design's bars"}, {"moments.csv", "analysis"}, {"calcbook.docx", "book"},
        {"notes.txt", "mine"},          {"section-notes.txt", "mine too"}};
    for (const auto& [name, text] : others) Put(out / name, text);
    std::vector<std::string> args = {"draw", Designed(c.first.example), "-o", out.string()};
    args.insert(args.end(), c.first.options.begin(), c.first.options.end());
    const HostRun first = RunTool(args);
    ASSERT_TRUE(first.code == 0 || first.code == 4 || first.code == 5) << c.what << first.err;
    for (const std::string& gone : c.goneAfter) ASSERT_TRUE(fs::exists(out / gone)) << c.what << ": " << gone;

    args = {"draw", Designed(c.second.example), "-o", out.string()};
    args.insert(args.end(), c.second.options.begin(), c.second.options.end());
    const HostRun second = RunTool(args);
    ASSERT_TRUE(second.code == 0 || second.code == 4 || second.code == 5) << c.what << second.err;
    std::set<std::string> listed;
    {
      std::ifstream manifest(out / "drawing-set.txt");
      for (std::string line; std::getline(manifest, line);)
        if (!line.empty() && line[0] != '#') listed.insert(line);
    }
    std::set<std::string> drawings;
    for (const std::string& n : Names(out))
      if (IsDrawingFile(n)) drawings.insert(n);
    EXPECT_EQ(drawings, listed) << c.what;
    for (const std::string& gone : c.goneAfter) EXPECT_FALSE(fs::exists(out / gone)) << c.what << ": " << gone;
    for (const auto& [name, text] : others) EXPECT_EQ(Slurp(out / name), text) << c.what << ": " << name;
    EXPECT_TRUE(Hidden(out).empty()) << c.what;
    EXPECT_NE(second.out.find("removed "), std::string::npos) << c.what << second.out;
  }
}

// Without a manifest, the drawing files the set did not write are named in a
// warning and left where they are.
TEST_F(DrawingSets, DrawingFilesOfNoKnownSetAreNamed) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  Put(out / "section-9.dxf", "from somewhere");
  Put(out / "hole-XX.png", "from somewhere");
  Put(out / "notes.dxf", "mine");
  const HostRun run = RunTool({"draw", Designed("buried-two-cell"), "-o", out.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("did not write, left as they are"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("hole-XX.png, section-9.dxf"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("notes.dxf"), std::string::npos) << run.err;
  for (const char* kept : {"section-9.dxf", "hole-XX.png", "notes.dxf"}) EXPECT_TRUE(fs::exists(out / kept)) << kept;
}

// The earlier set's files go only with a commit: a commit that fails leaves
// them; and only names of drawing files in the folder are ever removed.
TEST_F(DrawingSets, RemovalsAreUndoneWithAFailedCommit) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  Put(out / "drawing-set.txt", "# earlier\nsection-1.dxf\nsection-2.dxf\nrebar.csv\n../escape.dxf\n");
  Put(out / "section-1.dxf", "one");
  Put(out / "section-2.dxf", "two");
  Put(out / "rebar.csv", "the design's");
  const auto isDrawing = [](const std::string& n) { return n.rfind("section-", 0) == 0; };
  {
    OutputSet set(out.string());
    set.ReplaceDrawingSet("drawing-set.txt", {"section-1.dxf"}, isDrawing);
    set.WriteText("section-1.dxf", "new one");
    fs::remove(set.Stage("wall-plan.dxf"));  // a file that was never written: the commit fails
    EXPECT_THROW(set.Commit(), std::runtime_error);
  }
  EXPECT_EQ(Slurp(out / "section-2.dxf"), "two");
  EXPECT_EQ(Slurp(out / "section-1.dxf"), "one");
  {
    OutputSet set(out.string());
    set.ReplaceDrawingSet("drawing-set.txt", {"section-1.dxf"}, isDrawing);
    set.WriteText("section-1.dxf", "new one");
    set.Commit();
  }
  EXPECT_EQ(Names(out), (std::set<std::string>{"drawing-set.txt", "rebar.csv", "section-1.dxf"}));
}

}  // namespace
