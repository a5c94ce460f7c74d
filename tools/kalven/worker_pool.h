// Work on several threads (-j N) written in input order: tasks shared out
// among N workers, each with an engine instance of its own, and their
// reports written in the order the tasks were given, so the output is byte
// for byte that of one thread. The thread that gives the tasks queues them;
// the thread that finishes the task next in order becomes the writer and
// writes it, with every finished task behind it, outside the lock, while
// the others go on. A task is written as soon as it and those before it
// are done, so a line typed into a pipe is answered at once.
//
// A result depends on the settings and its text alone, except for @RAND,
// which draws the next number of its instance's sequence. What draws random
// numbers is therefore left to one more instance, the in-order one, which
// does it as the task is written: in input order, the numbers one thread
// would have drawn.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kalven/kalven.hpp"
#include "output.h"
#include "sheet.h"
#include "status.h"

namespace kalven_command {

// True when the text names @RAND (in any case).
bool names_random(std::string_view text);

// The instances of `count` workers, each with the settings of `like` (its
// profile's included, whatever it gave), its function mode, the seed (they
// draw no random number, but hold the one state all the same) and the same
// cells (`sheet`, null: none; read only while the pool runs), so that each
// gives what `like` gives. None, reported, when one cannot be created.
std::vector<std::unique_ptr<kalven::Engine>> worker_engines(const kalven::Engine& like, unsigned count,
                                                            const Sheet* sheet, std::optional<std::uint32_t> seed);

// One unit of work of the pool: a block of lines or of records.
class PoolTask {
public:
    virtual ~PoolTask() = default;
    // On a worker's thread, with its engine: all but what draws random
    // numbers.
    virtual void run(const kalven::Engine& engine) = 0;
    // On the writer's thread, in order, with the in-order engine: the rest.
    virtual void run_in_order(const kalven::Engine& engine) = 0;

    std::vector<LineReport> reports;  // written in order once both have run
    std::string notice;               // for standard error after them
    Status status = Status::ok;       // beside the reports' own
};

class WorkerPool {
public:
    // One worker for each engine; `in_order` runs what draws random
    // numbers. Each is used by one thread at a time until finish returns.
    WorkerPool(const kalven::Engine& in_order, const std::vector<const kalven::Engine*>& engines, Output& output);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a task, waiting while enough tasks are ahead of it; one that is
    // done already (a notice) is only written. False once writing has
    // failed: nothing more is written, and tasks are no longer run.
    bool run(std::unique_ptr<PoolTask> task);
    bool write(std::unique_ptr<PoolTask> task);

    // Waits until every task is written; the worst status of all.
    Status finish();

private:
    struct Job {
        std::unique_ptr<PoolTask> task;
        bool done = false;
    };

    void work(const kalven::Engine& engine);
    bool queue(std::shared_ptr<Job> job, bool to_run);
    // With the lock held: writes the finished jobs at the front, unless
    // another thread is writing (it writes them then).
    void write_finished(std::unique_lock<std::mutex>& hold);
    void write_task(PoolTask& task);  // as the writer, without the lock

    // Used by the writer alone: the writer's role passes under the lock.
    const kalven::Engine& in_order_;
    Output& output_;
    std::size_t most_ahead_;  // jobs queued or running, not yet written

    std::mutex lock_;
    std::condition_variable work_queued_;
    std::condition_variable room_made_;
    std::deque<std::shared_ptr<Job>> to_run_;    // not yet taken by a worker
    std::deque<std::shared_ptr<Job>> to_write_;  // in input order
    bool writing_ = false;                       // a thread is the writer
    bool write_failed_ = false;                  // nothing more is written
    Status status_ = Status::ok;
    Status written_status_ = Status::ok;  // the writer's
    bool ending_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kalven_command
