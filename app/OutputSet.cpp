#include "app/OutputSet.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <exception>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tank::app {

namespace fs = std::filesystem;

std::string FileErrorReason(int error) {
  switch (error) {
    case ENOENT: return "not found";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    case ENOTDIR: return "a folder on its path is not a folder";
    case ENOSPC: return "no space left on the device";
    case EROFS: return "read-only file system";
    case EEXIST: return "already exists";
    case ENAMETOOLONG: return "name too long";
    default: return std::strerror(error);
  }
}

namespace {

std::atomic<unsigned> g_nextTemp{0};
constexpr std::size_t kPathBytes = 4096;

// ---- Cancelling on SIGINT and SIGTERM ----------------------------------------
//
// The staged files of every live set are listed in a table that a signal
// handler can walk: on Ctrl-C or a termination request the handler removes
// them, with the temporary files the writers make beside them, and the
// folders the sets made while they are empty, then ends the process by the
// signal as it would have ended, so that the output folders stay as they
// were.  The table only grows outside the handler, before a name is staged
// (with the signals blocked, so the handler never sees it half grown); a
// table grown out of is kept, never freed, as the handler may still read it.
// Once every staged file of the process is committed there is nothing left
// to undo: the handler then lets the command finish and say what it wrote.

struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 a staged file, 3 a folder the set made
  std::atomic<char*> path{nullptr};
};

struct SlotTable {
  std::size_t size = 0;
  Slot* slots = nullptr;
  // The table this one replaced: kept (the signal handler may still be
  // reading it) and reachable through the tables after it.
  SlotTable* previous = nullptr;
};

std::atomic<SlotTable*> g_table{nullptr};
std::atomic<std::size_t> g_used{0};  // slots in state 1, 2 or 3
std::atomic<bool> g_committed{false};
std::atomic<int> g_lateSignal{0};

// The temporary files the writers make beside the file they are given: the
// design writer's ".tmp" and the DXF, preview and Word writers' ".part".
constexpr const char* kWriterSuffixes[] = {".tmp", ".part"};

// Blocks SIGINT and SIGTERM in this thread for its life.
class BlockCancel {
 public:
  BlockCancel() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
  }
  ~BlockCancel() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
  BlockCancel(const BlockCancel&) = delete;
  BlockCancel& operator=(const BlockCancel&) = delete;

 private:
  sigset_t m_old;
};

// The threads of a parallel run share two heaps: a heap of each thread's
// own would keep the largest block that thread held (a page's pixels, a
// file's buffer) for the rest of the run, and a heap a finished thread
// leaves is taken up by the next thread started (the writers after the
// drawings' placement).
void SharedHeaps() { mallopt(M_ARENA_MAX, 2); }

// A set whose drawings hold more than this when its parallel work begins
// is large: its peak is the one to keep down.
constexpr std::size_t kLargeSet = std::size_t{128} << 20;

// Room for `more` names beyond those registered now.
void ReserveSlots(std::size_t more) {
  const std::size_t need = g_used.load() + more;
  SlotTable* table = g_table.load();
  if (table && table->size >= need) return;
  const BlockCancel block;
  std::size_t size = table ? table->size : 64;
  while (size < need) size *= 2;
  auto* grown = new SlotTable{size, new Slot[size], table};
  if (table)
    for (std::size_t i = 0; i < table->size; ++i) {
      grown->slots[i].path.store(table->slots[i].path.load());
      grown->slots[i].state.store(table->slots[i].state.load());
    }
  g_table.store(grown);  // the old table stays allocated, linked from the new one
}

int Register(const fs::path& path, int kind) {
  ReserveSlots(1);
  SlotTable* table = g_table.load();
  for (std::size_t i = 0; i < table->size; ++i) {
    int expected = 0;
    if (!table->slots[i].state.compare_exchange_strong(expected, 1)) continue;
    ++g_used;
    delete[] table->slots[i].path.exchange(nullptr);
    const std::string& s = path.native();
    char* copy = new char[s.size() + 1];
    std::memcpy(copy, s.c_str(), s.size() + 1);
    table->slots[i].path.store(copy);
    table->slots[i].state.store(kind);
    return static_cast<int>(i);
  }
  return -1;
}

void Unregister(int slot) {
  if (slot < 0) return;
  SlotTable* table = g_table.load();
  if (table->slots[slot].state.exchange(0) != 0) --g_used;
}

bool AnyStaged() {
  const SlotTable* table = g_table.load();
  if (!table) return false;
  for (std::size_t i = 0; i < table->size; ++i)
    if (table->slots[i].state.load() == 2) return true;
  return false;
}

// ---- Writers at work while a cancel comes ------------------------------------
//
// The threads that write a set's files in parallel announce each file they
// work on; a cancel first stops new work and waits for the files in hand,
// so that no writer makes a file after the handler has removed it.

std::atomic<int> g_writersBusy{0};
std::atomic<bool> g_cancelling{false};

void PauseForever() {
  for (;;) ::pause();
}

void WaitForWriters() {
  g_cancelling.store(true);
  // At most ten seconds: a writer that hangs must not hold the cancel.
  for (int i = 0; i < 10000 && g_writersBusy.load() > 0; ++i) {
    const struct timespec ms {0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
}

void RemoveWithSuffixes(const char* path) {
  ::unlink(path);
  char side[kPathBytes];
  const std::size_t n = std::strlen(path);
  for (const char* suffix : kWriterSuffixes) {
    const std::size_t k = std::strlen(suffix);
    if (n + k + 1 > sizeof side) continue;
    std::memcpy(side, path, n);
    std::memcpy(side + n, suffix, k + 1);
    ::unlink(side);
  }
}

void CancelHandler(int sig) {
  const int saved = errno;
  if (g_committed.load() && !AnyStaged()) {
    // Everything is in place already: the command finishes and says what it
    // wrote.
    if (g_lateSignal.exchange(sig) == 0) {
      static const char kLate[] = "tankdesign: interrupted after the files were written; finishing\n";
      [[maybe_unused]] const auto written = ::write(2, kLate, sizeof kLate - 1);
    }
    errno = saved;
    return;
  }
  WaitForWriters();
  SlotTable* table = g_table.load();
  if (table) {
    for (std::size_t i = 0; i < table->size; ++i)
      if (table->slots[i].state.load() == 2)
        if (const char* path = table->slots[i].path.load()) RemoveWithSuffixes(path);
    // Folders the sets made, innermost (registered last) first, while empty.
    for (std::size_t i = table->size; i-- > 0;)
      if (table->slots[i].state.load() == 3)
        if (const char* path = table->slots[i].path.load()) ::rmdir(path);
  }
  static const char kMessage[] = "tankdesign: cancelled; the output folder is left as it was\n";
  [[maybe_unused]] const auto written = ::write(2, kMessage, sizeof kMessage - 1);
  errno = saved;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Installs the handler once, for the signals whose disposition is still the
// default (a signal the caller ignores stays ignored).
void InstallCancelHandler() {
  static const bool installed = [] {
    for (int sig : {SIGINT, SIGTERM}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa {};
      sa.sa_handler = CancelHandler;
      sigemptyset(&sa.sa_mask);
      ::sigaction(sig, &sa, nullptr);
    }
    return true;
  }();
  (void)installed;
}

bool ProcessGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// The hidden names in `dir` that look like what a run that was killed
// leaves: staged files ".STEM.part-PID-N.EXT" and kept earlier files
// ".STEM.old-PID-N.EXT" (with anything a writer appended to them).  The
// folder is read once per set, not once per file staged into it.
std::vector<std::string> LeftoverCandidates(const fs::path& dir) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return found;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry(e->d_name);
    if (entry.size() > 1 && entry[0] == '.' &&
        (entry.find(".part-") != std::string_view::npos || entry.find(".old-") != std::string_view::npos))
      found.emplace_back(entry);
  }
  ::closedir(d);
  return found;
}

// Removes, among the candidates of `dir`, what a run that was killed left
// beside `name`, where the process PID no longer runs.
void RemoveLeftovers(const fs::path& dir, const std::vector<std::string>& candidates, const std::string& name) {
  const std::string stem = fs::path(name).stem().string();
  std::vector<std::string> gone;
  for (const std::string& candidate : candidates) {
    const std::string_view entry(candidate);
    for (const char* kind : {".part-", ".old-"}) {
      const std::string prefix = "." + stem + kind;
      if (entry.rfind(prefix, 0) != 0) continue;
      long pid = 0;
      const char* first = entry.data() + prefix.size();
      const char* last = entry.data() + entry.size();
      const auto [end, ec] = std::from_chars(first, last, pid);
      if (ec != std::errc() || end == first || end == last || *end != '-') continue;
      if (pid != static_cast<long>(::getpid()) && ProcessGone(pid)) gone.emplace_back(entry);
    }
  }
  for (const std::string& n : gone) {
    struct stat st {};
    const fs::path p = (dir.empty() ? fs::path(".") : dir) / n;
    if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(p.c_str());
  }
}

// Why an output cannot be put at `target`, or empty: whatever stands there
// must be a regular file (a device, a pipe or a folder is never replaced by
// a file, nor a symbolic link by the file it points to).
std::string TargetProblem(const fs::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (S_ISLNK(st.st_mode)) return "is a symbolic link (not replaced; remove it or name another file)";
  if (!S_ISREG(st.st_mode)) return "not a regular file (a device, pipe or socket is never replaced)";
  return {};
}

// A hidden name beside `name` that keeps its extension (writers may choose
// the format by it).
fs::path SideName(const fs::path& dir, const std::string& name, const char* kind) {
  const fs::path p(name);
  return dir / fmt::format(".{}.{}-{}-{}{}", p.stem().string(), kind, static_cast<long>(::getpid()),
                           g_nextTemp.fetch_add(1), p.extension().string());
}

bool Exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

OutputSet::OutputSet() {
  // A new set's work is not written yet: a cancel undoes it.
  g_committed.store(false);
}

OutputSet::OutputSet(const std::string& dir) : m_dir(dir.empty() ? fs::path(".") : fs::path(dir)) {
  g_committed.store(false);
  if (m_dir.filename().empty() && m_dir.has_parent_path() && m_dir != m_dir.root_path()) m_dir = m_dir.parent_path();
  // The outermost missing folder on the path, to remove again on failure.
  fs::path missing;
  for (fs::path p = m_dir; !p.empty(); p = p.parent_path()) {
    if (Exists(p)) break;
    missing = p;
    if (p == p.parent_path()) break;
  }
  std::error_code ec;
  fs::create_directories(m_dir, ec);
  struct stat st {};
  if (::stat(m_dir.c_str(), &st) != 0)
    throw std::runtime_error(fmt::format("{}: cannot make the output folder: {}", m_dir.string(),
                                         FileErrorReason(ec ? ec.value() : errno)));
  if (!S_ISDIR(st.st_mode))
    throw std::runtime_error(fmt::format("{}: cannot write into it: not a folder", m_dir.string()));
  m_created = missing;
  InstallCancelHandler();
  // The folders made here, outermost first, so that the handler removes the
  // innermost first.
  if (!m_created.empty()) {
    std::vector<fs::path> made;
    for (fs::path p = m_dir; !p.empty(); p = p.parent_path()) {
      made.push_back(p);
      if (p == m_created || p == p.parent_path()) break;
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) m_slots.push_back(Register(*it, 3));
  }
}

OutputSet::~OutputSet() {
  if (!m_committed) Discard();
  for (int slot : m_slots) Unregister(slot);
}

std::string OutputSet::Stage(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    throw std::invalid_argument("OutputSet: not a plain file name: " + name);
  return StageTarget(m_dir / name);
}

std::string OutputSet::StagePath(const std::string& path) {
  if (path.empty()) throw std::invalid_argument("OutputSet: empty path");
  return StageTarget(fs::path(path));
}

std::string OutputSet::StageTarget(const fs::path& target) {
  if (const auto staged = m_staged.find(target.string()); staged != m_staged.end())
    return m_entries[staged->second].temp.string();
  if (target.filename().empty()) throw std::runtime_error(target.string() + ": cannot write: is a directory");
  if (const std::string why = TargetProblem(target); !why.empty())
    throw std::runtime_error(target.string() + ": cannot write: " + why);
  InstallCancelHandler();
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  auto listed = m_leftovers.find(dir.string());
  if (listed == m_leftovers.end()) listed = m_leftovers.emplace(dir.string(), LeftoverCandidates(dir)).first;
  RemoveLeftovers(dir, listed->second, target.filename().string());
  const fs::path temp = SideName(dir, target.filename().string(), "part");
  // The name is in the cancel handler's list before the file exists: a
  // cancel at any moment removes every hidden file the set made (removing
  // a name not made yet does no harm).
  m_entries.reserve(m_entries.size() + 1);
  const int slot = Register(temp, 2);
  // The temporary file is made now, so that a file that cannot be written
  // is reported before any work is done for it.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A missing folder is the reason, not the hidden name.
    const int error = errno;
    Unregister(slot);
    throw std::runtime_error(fmt::format("{}: cannot write: {}", target.string(),
                                         error == ENOENT ? "its folder " + dir.string() + " does not exist"
                                                         : FileErrorReason(error)));
  }
  ::close(fd);
  m_entries.push_back({target, temp, slot});
  m_staged.emplace(target.string(), m_entries.size() - 1);
  return temp.string();
}

void OutputSet::Reserve(std::size_t count) { ReserveSlots(count); }

void OutputSet::WriteInParallel(std::size_t count, const std::function<void(std::size_t)>& write,
                                const std::function<void(std::size_t)>& progress) {
  if (count == 0) return;
  // On a large set (its drawings hold more than kLargeSet when the files
  // are begun) a block of a quarter megabyte or more (a page's pixels, a
  // file's buffer) is mapped on its own and goes back to the system when
  // freed: left to the heap, as the allocator's own moving threshold would
  // after the first such block freed, each writer's large blocks stay
  // behind as room only the heap can use, on top of the drawings' own.  A
  // small set keeps the allocator's own threshold: there the peak is small
  // anyway, and mapping every large block afresh costs each one its page
  // faults (about a tenth of the time of an example's drawings).  What the
  // drawing left free goes back to the system before the files are made,
  // and what the writers left free once they are done.
  SharedHeaps();
  if (mallinfo2().uordblks > kLargeSet) mallopt(M_MMAP_THRESHOLD, 256 << 10);
  malloc_trim(0);
  try {
    RunInParallel(count, write, progress);
  } catch (...) {
    malloc_trim(0);
    throw;
  }
  malloc_trim(0);
}

void OutputSet::RunInParallel(std::size_t count, const std::function<void(std::size_t)>& task,
                              const std::function<void(std::size_t)>& progress, bool firstHere) {
  if (count == 0) return;
  const std::size_t first = firstHere ? 1 : 0;
  const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t threads = std::min<std::size_t>(count - first, std::max<std::size_t>(1, cores - first));
  // A large set's threads share the two heaps, for its peak.  A small
  // set's threads (the drawings placed side by side) each take a heap of
  // their own: on two shared heaps they wait for each other's allocations
  // (a 6 x 6 grid's drawing took about a fifth longer that way), and its
  // peak is small anyway.
  if (mallinfo2().uordblks > kLargeSet) SharedHeaps();
  std::atomic<std::size_t> next{first};
  std::mutex mutex;
  std::size_t done = 0;
  std::vector<std::exception_ptr> errors(count);
  // A worker counts itself busy while a task is in its hands; the calling
  // thread does not (see below).
  const auto work = [&](bool counted) {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      if (counted) ++g_writersBusy;
      if (g_cancelling.load()) {
        if (!counted) return;
        --g_writersBusy;
        PauseForever();  // the process ends by the cancel
      }
      try {
        task(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
      if (counted) --g_writersBusy;
      const std::lock_guard<std::mutex> lock(mutex);
      ++done;
      if (progress) progress(done);
    }
  };
  std::vector<std::thread> pool;
  {
    // The workers never take a cancel themselves: it comes to this thread,
    // which only waits (or places drawings, writing no file), so that the
    // handler can wait for them.
    const BlockCancel block;
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work, true);
  }
  if (firstHere) {
    // This thread's task is not counted busy: it writes no file, and a
    // cancel that comes to this thread must not wait for it.
    try {
      task(0);
    } catch (...) {
      errors[0] = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ++done;
      if (progress) progress(done);
    }
    // Its first task done, it takes the next ones as the workers do, so
    // that no core stands idle while they finish.
    work(false);
  }
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

namespace {

// A plain file name: no folder, not "." or "..", no control character.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool RegularFile(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> OutputSet::ReplaceDrawingSet(const std::string& manifest,
                                                      const std::vector<std::string>& files,
                                                      const std::function<bool(const std::string&)>& isDrawingFile) {
  const std::set<std::string> now(files.begin(), files.end());
  const fs::path listed = m_dir / manifest;
  std::vector<std::string> unlisted;
  if (RegularFile(listed)) {
    std::ifstream in(listed, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#' || !PlainName(line) || line == manifest || now.count(line) ||
          !isDrawingFile(line))
        continue;
      const fs::path stale = m_dir / line;
      if (RegularFile(stale) &&
          std::find(m_removals.begin(), m_removals.end(), stale) == m_removals.end())
        m_removals.push_back(stale);
    }
  } else if (DIR* d = ::opendir(m_dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name[0] != '.' && !now.count(name) && isDrawingFile(name) && RegularFile(m_dir / name))
        unlisted.push_back(name);
    }
    ::closedir(d);
    std::sort(unlisted.begin(), unlisted.end());
  }
  std::string text =
      "# The drawing files of the drawing set last written into this folder; the next drawing set\n"
      "# written here removes those of them it does not write again.\n";
  for (const std::string& f : files) text += f + "\n";
  WriteText(manifest, text);
  return unlisted;
}

void OutputSet::WriteText(const std::string& name, const std::string& text) {
  const std::string path = Stage(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out || !out.flush())
    throw std::runtime_error(fmt::format("{}: cannot write: {}", m_entries.back().target.string(), FileErrorReason(errno)));
}

void OutputSet::Commit() {
  if (m_committed) return;
  const BlockCancel block;
  for (const Entry& e : m_entries)
    if (!Exists(e.temp))
      throw std::runtime_error(fmt::format("{}: cannot write: the file was not written", e.target.string()));

  // Earlier files of the same names are kept aside (a second name for the
  // same file) until every new file is in place.
  struct Done {
    fs::path target;
    fs::path backup;  // empty: there was no earlier file
    bool removed = false;  // an earlier set's file taken away
  };
  std::vector<Done> done;
  auto rollback = [&done] {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (it->removed) {
        if (::link(it->backup.c_str(), it->target.c_str()) == 0) ::unlink(it->backup.c_str());
      } else if (it->backup.empty()) {
        ::unlink(it->target.c_str());
      } else if (::rename(it->backup.c_str(), it->target.c_str()) != 0) {
        ::unlink(it->backup.c_str());
      }
    }
  };
  for (const Entry& e : m_entries) {
    const fs::path& target = e.target;
    Done d{target, {}};
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
      if (const std::string why = TargetProblem(target); !why.empty()) {
        rollback();
        throw std::runtime_error(fmt::format("{}: cannot write: {}", target.string(), why));
      }
      d.backup = SideName(target.has_parent_path() ? target.parent_path() : fs::path("."),
                          target.filename().string(), "old");
      if (::link(target.c_str(), d.backup.c_str()) != 0) {
        const int error = errno;
        rollback();
        throw std::runtime_error(fmt::format("{}: cannot replace: {}", target.string(), FileErrorReason(error)));
      }
    }
    if (::rename(e.temp.c_str(), target.c_str()) != 0) {
      const int error = errno;
      if (!d.backup.empty()) ::unlink(d.backup.c_str());
      rollback();
      throw std::runtime_error(fmt::format("{}: cannot write: {}", target.string(), FileErrorReason(error)));
    }
    done.push_back(d);
  }
  // The earlier set's files that this one does not write again: kept aside
  // like the replaced ones until the commit is whole.
  for (const fs::path& stale : m_removals) {
    if (!RegularFile(stale)) continue;
    Done d{stale, SideName(stale.has_parent_path() ? stale.parent_path() : fs::path("."),
                           stale.filename().string(), "old")};
    if (::link(stale.c_str(), d.backup.c_str()) != 0 || ::unlink(stale.c_str()) != 0) {
      const int error = errno;
      ::unlink(d.backup.c_str());
      rollback();
      throw std::runtime_error(fmt::format("{}: cannot remove: {}", stale.string(), FileErrorReason(error)));
    }
    d.removed = true;
    done.push_back(d);
  }
  for (const Done& d : done)
    if (!d.backup.empty()) ::unlink(d.backup.c_str());
  for (Entry& e : m_entries) {
    Unregister(e.slot);
    e.slot = -1;
  }
  m_committed = true;
  g_committed.store(true);
}

std::vector<std::string> OutputSet::Files() const {
  std::vector<std::string> files;
  for (const Entry& e : m_entries) files.push_back(e.target.string());
  return files;
}

void OutputSet::Discard() noexcept {
  for (const Entry& e : m_entries) {
    ::unlink(e.temp.c_str());
    Unregister(e.slot);
  }
  m_entries.clear();
  m_staged.clear();
  if (m_created.empty() || m_dir.empty()) return;
  // Folders this set made, innermost first, while they are empty.
  for (fs::path p = m_dir; !p.empty(); p = p.parent_path()) {
    if (::rmdir(p.c_str()) != 0) break;
    if (p == m_created) break;
  }
}

std::string WithUserFileNames(const std::string& message) {
  static const std::regex hidden(R"((^|[/\s'"(])\.([^/\s]+?)\.part-\d+-\d+((?:\.[A-Za-z0-9]+)?)(?:\.part|\.tmp)?)");
  return std::regex_replace(message, hidden, "$1$2$3");
}

}  // namespace tank::app
