// The batch on several threads (-j N): blocks of input lines shared out
// among N workers, each with an engine instance of its own,
// and their reports written in input order, so the output is byte for byte
// that of one thread. The thread that reads the input queues the blocks;
// the thread that finishes the block next in order becomes the writer and
// writes it, with every finished block behind it, outside the lock, while
// the others go on. A block is written as soon as it and those before it
// are done, so a line typed into a pipe is answered at once.
//
// A line's result depends on the settings and its text alone, except for
// @RAND, which draws the next number of its instance's sequence. The lines
// that name @RAND are therefore left to one more instance, the in-order
// one, which evaluates them as their block is written: in input order, the
// numbers one thread would have drawn.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch.h"
#include "input.h"
#include "output.h"
#include "status.h"

namespace kalven_command {

// True when the text names @RAND (in any case).
bool names_random(std::string_view text);

class WorkerPool : public BlockSink {
public:
    // One worker for each engine; `in_order` evaluates the @RAND lines. Each
    // is used by one thread at a time until finish returns.
    WorkerPool(const kalven::Engine& in_order, const std::vector<const kalven::Engine*>& engines,
               const BatchSettings& settings, Output& output);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the block, waiting while enough blocks are ahead of it.
    bool run(std::string_view file, std::vector<InputLine>& lines) override;
    void notice(std::string text, Status status) override;

    // Waits until every block is written; the worst status of all.
    Status finish() override;

private:
    struct Job {
        std::string file;
        std::vector<InputLine> lines;
        std::vector<LineReport> reports;
        std::vector<std::size_t> in_order;  // the lines left to the in-order instance
        std::string notice;
        Status status = Status::ok;
        bool done = false;
    };

    void work(const kalven::Engine& engine);
    bool queue(std::shared_ptr<Job> job, bool to_run);  // false once writing has failed
    // With the lock held: writes the finished blocks at the front, unless
    // another thread is writing (it writes them then).
    void write_finished(std::unique_lock<std::mutex>& hold);
    void write(Job& job);  // as the writer, without the lock

    // Used by the writer alone: the writer's role passes under the lock.
    const kalven::Engine& in_order_;
    BatchSettings settings_;
    Output& output_;
    std::size_t most_ahead_;  // blocks queued or running, not yet written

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
