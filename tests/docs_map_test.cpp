// The map of the code (docs/architecture.md) names folders and files in code
// spans; a file renamed or split without the map following would send a
// newcomer to nothing.  Every named path must exist in the source tree.
#include "tests/source_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
  if (const char* dir = std::getenv("TANK_SOURCE_DIR"); dir && *dir) return dir;
  return TANK_SOURCE_DIR;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The code spans of a Markdown text that name a path: those holding a '/'
// or ending in .h, .cpp or .md.  Fenced code blocks (a diagram) are skipped;
// a span does not run over a line end.
std::vector<std::string> NamedPaths(const std::string& markdown) {
  std::vector<std::string> paths;
  std::istringstream lines(markdown);
  std::string line;
  bool fenced = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    for (std::size_t open = line.find('`'); open != std::string::npos;) {
      const std::size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string span = line.substr(open + 1, close - open - 1);
      if (span.find('/') != std::string::npos || EndsWith(span, ".h") || EndsWith(span, ".cpp") ||
          EndsWith(span, ".md"))
        paths.push_back(span);
      open = line.find('`', close + 1);
    }
  }
  return paths;
}

// The named paths that are neither a file nor a folder under `root`, each
// once, in the order the text names them.
std::vector<std::string> MissingPaths(const fs::path& root, const std::string& markdown) {
  std::vector<std::string> missing;
  for (const std::string& path : NamedPaths(markdown))
    if (!fs::exists(root / path) && std::find(missing.begin(), missing.end(), path) == missing.end())
      missing.push_back(path);
  return missing;
}

TEST(DocsMap, NamedPathsAreTheCodeSpansThatLookLikePaths) {
  struct Case {
    const char* markdown;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"| the crack width | `rebar/SectionDesign.cpp` |", {"rebar/SectionDesign.cpp"}},
      {"a folder `platform/kernel/`, a header `Kernel.h`, a book `README.md`",
       {"platform/kernel/", "Kernel.h", "README.md"}},
      {"`TankDesigner::Analyse` writes `moments.csv` with `-o DIR`", {}},
      {"two on a line: `app/A.cpp`, `app/B.cpp`", {"app/A.cpp", "app/B.cpp"}},
      {"```\nnew ─► `plan/in/a/diagram.cpp`\n```\nafter `docs/x.md`", {"docs/x.md"}},
      {"an unclosed `app/Half.cpp", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(NamedPaths(c.markdown), c.paths) << c.markdown;
}

TEST(DocsMap, MissingPathsAreNamed) {
  const std::string text = "`app/main.cpp` and `app/Gone.cpp`; `rebar/` and `nofolder/`; `app/Gone.cpp` again";
  EXPECT_EQ(MissingPaths(SourceDir(), text), (std::vector<std::string>{"app/Gone.cpp", "nofolder/"}));
}

TEST(DocsMap, EveryPathTheMapNamesExists) {
  const fs::path map = SourceDir() / "docs" / "architecture.md";
  std::ifstream in(map);
  ASSERT_TRUE(in) << "cannot read " << map;
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(NamedPaths(text.str()).empty()) << map << " names no path";
  std::string missing;
  for (const std::string& path : MissingPaths(SourceDir(), text.str())) missing += "\n  " + path;
  EXPECT_TRUE(missing.empty()) << map << " names paths that do not exist:" << missing;
}

TEST(DocsMap, TheReadmeLinksTheMap) {
  std::ifstream in(SourceDir() / "README.md");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("(docs/architecture.md)"), std::string::npos);
}

}  // namespace
