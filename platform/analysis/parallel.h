// Independent pieces of work run on the machine's cores.
//
// The work is cut into a fixed list of tasks by the caller (the cut depends
// on the problem alone, never on the number of threads) and every task
// writes only its own results, so what is computed does not depend on how
// many threads run the tasks or in which order they finish: anything summed
// over tasks is summed afterwards, in task order, by the caller.
#pragma once

#include <cstddef>
#include <functional>

namespace analysis {

// The threads the analysis runs on: the cores the process may use (as the
// machine or `taskset` leaves them), or the number set by SetWorkerThreads.
int WorkerThreads();
// Sets the number of threads (0: the process's cores again).
void SetWorkerThreads(int threads);

// Runs task(0) … task(count − 1), on WorkerThreads() threads, the calling
// one among them; returns when all are done.  A call made from inside a
// task runs its tasks on the calling thread, in order.  An exception thrown
// by a task is thrown again here (the first one, once every task has run or
// been skipped).
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace analysis
