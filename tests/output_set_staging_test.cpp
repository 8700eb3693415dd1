// A Ctrl-C at any step of staging a set's files leaves the output folder as
// it was: the hidden file of every staged name is removed, whether the
// signal comes just before the file is made, just after, or once a writer
// has put its own temporary file beside it.
//
// The test stands in for the C library's open(): where the set makes a
// hidden file, it raises SIGINT just before or just after making it, at
// the chosen step.
#include "app/OutputSet.h"
#include "tests/folder_snapshot.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// The step at which the open() below raises SIGINT (-1: never), and the
// steps counted so far in this process.
int g_raiseAt = -1;
int g_step = 0;

// A step of staging: raises SIGINT when it is the chosen one.
void Step() {
  if (g_step++ == g_raiseAt) ::kill(::getpid(), SIGINT);
}

}  // namespace

// Every open() of the test program comes here; those of the set's hidden
// files (".NAME.part-PID-N.EXT") count two steps, before and after the file
// is made.
extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  const bool hidden = base[0] == '.' && std::strstr(base, ".part-") != nullptr;
  if (hidden) Step();
  const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
  if (hidden) Step();
  return fd;
}

namespace {

namespace fs = std::filesystem;
using tank::app::OutputSet;

using folder_snapshot::Put;
using folder_snapshot::Slurp;
using folder_snapshot::Snapshot;

// Stages `files` names into `out` as a command does: each staged file is
// written, a writer's own temporary file made beside it first, in a child
// process that takes SIGINT at step `raiseAt`.  Answers the signal that
// ended the child (0: it finished) and, through `steps`, how many steps it
// went through.
int StageInChild(const fs::path& out, int files, int raiseAt, int* steps = nullptr) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    g_raiseAt = raiseAt;
    g_step = 0;
    {
      OutputSet set(out.string());
      for (int i = 0; i < files; ++i) {
        const std::string temp = set.Stage("f" + std::to_string(i) + ".txt");
        Step();
        Put(temp + ".part", "half written");
        Step();
        fs::rename(temp + ".part", temp);
        Put(temp, "new " + std::to_string(i));
        Step();
      }
      // Not committed: the set is given up as a failed command gives it up.
    }
    [[maybe_unused]] const auto w = ::write(pipeFds[1], &g_step, sizeof g_step);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  int counted = 0;
  if (::read(pipeFds[0], &counted, sizeof counted) == sizeof counted && steps) *steps = counted;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(StagingInterrupts, ACtrlCAtEveryStepOfStagingLeavesTheFolderAsItWas) {
  const fs::path root = fs::temp_directory_path() / ("output_set_staging_" + std::to_string(::getpid()));
  fs::remove_all(root);
  struct Case {
    const char* what;
    bool folderExists;  // else the set makes it (and removes it again)
  };
  for (const Case& c : {Case{"an existing folder with earlier files", true}, Case{"a folder the set makes", false}}) {
    const fs::path out = root / "out";
    // The folder as the user left it, afresh for every run.
    const auto prepare = [&] {
      fs::remove_all(root);
      fs::create_directories(root);
      if (c.folderExists) {
        fs::create_directories(out);
        Put(out / "f1.txt", "earlier");
        Put(out / "notes.txt", "the user's own");
      }
      return Snapshot(root);
    };
    auto before = prepare();
    int steps = 0;
    ASSERT_EQ(StageInChild(out, 4, -1, &steps), 0);
    ASSERT_EQ(steps, 4 * 5) << "two steps round each hidden file made, three after it";
    EXPECT_EQ(Snapshot(root), before) << c.what << ": a set given up";
    for (int at = 0; at < steps; ++at) {
      before = prepare();
      EXPECT_EQ(StageInChild(out, 4, at), SIGINT) << c.what << ", step " << at;
      EXPECT_EQ(Snapshot(root), before) << c.what << ": SIGINT at step " << at << " (file " << at / 5 << ")";
    }
  }
  fs::remove_all(root);
}

}  // namespace
