// A pool of threads kept for the process (see parallel.h).
#include "platform/analysis/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace analysis {

namespace {

// Set on a thread while it runs a task: a ParallelFor inside a task runs
// on that thread alone.
thread_local bool t_inTask = false;

int ProcessCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

class Pool {
 public:
  explicit Pool(int threads) {
    for (int i = 1; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }
  int Threads() const { return static_cast<int>(m_threads.size()) + 1; }

  // Publishes the task under the lock and bumps m_round so each worker wakes once per call. The
  // caller then takes indices too and waits until every worker has drained. m_task points at the
  // caller's function only until Run returns, and the first exception caught is rethrown here.
  void Run(std::size_t count, const std::function<void(std::size_t)>& task) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_task = &task;
      m_count = count;
      m_next.store(0);
      m_error = nullptr;
      m_busy = m_threads.size();
      ++m_round;
    }
    m_wake.notify_all();
    Take();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_task = nullptr;
    if (m_error) std::rethrow_exception(m_error);
  }

 private:
  // Runs tasks until none is left.
  void Take() {
    t_inTask = true;
    // Indices come from an atomic counter. With count 5 and three threads, each thread grabs the
    // next free index until fetch_add returns 5 or more.
    for (std::size_t i = m_next.fetch_add(1); i < m_count; i = m_next.fetch_add(1)) {
      try {
        (*m_task)(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error) m_error = std::current_exception();
        // Pushing the counter to m_count stops every thread from taking new indices after a
        // failure, while tasks already running finish.
        m_next.store(m_count);
      }
    }
    t_inTask = false;
  }
  void Work() {
    unsigned long long seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        // seen holds the last round handled, so a spurious wake does not rerun a finished round.
        m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
        if (m_stop) return;
        seen = m_round;
      }
      Take();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the last worker to finish notifies, which releases Run's wait on m_busy == 0.
        if (--m_busy > 0) continue;
      }
      m_done.notify_all();
    }
  }

  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  const std::function<void(std::size_t)>* m_task = nullptr;
  std::size_t m_count = 0;
  std::atomic<std::size_t> m_next{0};
  std::size_t m_busy = 0;
  unsigned long long m_round = 0;
  bool m_stop = false;
  std::exception_ptr m_error;
};

std::mutex g_poolMutex;  // one ParallelFor at a time runs on the pool
std::unique_ptr<Pool> g_pool;
std::atomic<int> g_threads{0};  // 0: the process's cores

}  // namespace

int WorkerThreads() {
  const int set = g_threads.load();
  return set > 0 ? set : ProcessCores();
}

void SetWorkerThreads(int threads) { g_threads.store(std::max(0, threads)); }

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  // A nested call runs inline on the current thread, since the outer call holds g_poolMutex and
  // occupies the pool; so does a single index.
  const int threads = t_inTask || count == 1 ? 1 : WorkerThreads();
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  std::lock_guard<std::mutex> lock(g_poolMutex);
  // The pool is rebuilt when SetWorkerThreads changed the wanted count; resetting it joins the old
  // workers first.
  if (!g_pool || g_pool->Threads() != threads) {
    g_pool.reset();
    g_pool = std::make_unique<Pool>(threads);
  }
  g_pool->Run(count, task);
}

}  // namespace analysis
