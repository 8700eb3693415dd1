// Previews drawn on several threads at once, as a drawing set's files are
// written: every writer measures and draws its texts in font sizes of its
// own, so fonts are made and dropped all the time on every thread.  The
// process must neither abort nor draw one writer's texts in another's size.
#include "platform/Kernel.h"
#include "platform/ViewBoard.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A board of many short texts whose heights run through `sizes` values,
// starting at `offset`: each text is drawn in another font size than the
// one before, and boards drawn at the same page size share their sizes.
struct TextBoard {
  AcadViewBoard board;
  EntityList entities;
  TextBoard(int texts, int sizes, int offset) {
    for (int k = 0; k < texts; ++k) {
      auto t = boost::make_shared<_Text>(k % 3 ? "1" : "池", _3dPoint(150.0 * (k % 20), 300.0 * (k / 20), 0.0),
                                         100.0 + 4.0 * ((k + offset) % sizes), 0.0);
      board.AddEntity(t);
      entities.push_back(t);
    }
  }
};

// Writes SVG and PNG previews of boards of texts on `threads` threads at
// once for `seconds` (more threads than cores: a thread may stop at any
// point of its work while the others go on); answers how many previews were
// drawn (-1: one came out wrong).
long DrawAtOnce(int threads, double seconds) {
  std::atomic<long> drawn{0};
  std::atomic<bool> wrong{false};
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      TextBoard texts(400, 16, t);
      PreviewOptions options;
      options.width = 400;
      for (unsigned round = 0; std::chrono::steady_clock::now() < until; ++round) {
        if (round % 16 != 15) {
          std::ostringstream svg;
          texts.board.WriteSvg(svg, texts.entities, options);
          if (svg.str().find("</svg>") == std::string::npos) wrong = true;
        } else if (texts.board.RenderPng(texts.entities, options).size() < 8) {
          wrong = true;
        }
        ++drawn;
      }
    });
  }
  for (std::thread& t : pool) t.join();
  return wrong ? -1 : drawn.load();
}

// Run in a child process, so that an abort is a failure of this test, not
// the end of the suite.
TEST(PreviewThreads, PreviewsDrawnOnManyThreadsAtOnceNeverAbort) {
  const unsigned cores = std::max(4u, std::thread::hardware_concurrency());
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const long drawn = DrawAtOnce(static_cast<int>(8 * cores), 6.0);
    std::fprintf(stderr, "%ld previews drawn\n", drawn);
    ::_exit(drawn > 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_FALSE(WIFSIGNALED(status)) << "the process ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wrong previews";
}

// A writer's texts are drawn the same alone and among other writers.
TEST(PreviewThreads, APreviewIsTheSameDrawnAloneOrAmongOthers) {
  TextBoard texts(300, 16, 0);
  PreviewOptions options;
  options.width = 400;
  const std::vector<std::uint8_t> alone = texts.board.RenderPng(texts.entities, options);
  std::atomic<bool> stop{false};
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t)
    others.emplace_back([&, t] {
      for (unsigned round = 0; !stop; ++round) {
        TextBoard other(200, 16, t + 1);
        PreviewOptions o;
        o.width = 400 + static_cast<int>(round % 2u);
        other.board.RenderPng(other.entities, o);
      }
    });
  for (int k = 0; k < 20; ++k) EXPECT_EQ(texts.board.RenderPng(texts.entities, options), alone) << "round " << k;
  stop = true;
  for (std::thread& t : others) t.join();
}

}  // namespace
