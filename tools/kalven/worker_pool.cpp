/*
 * Prepares one engine per worker and runs tasks on them while keeping the output in input order. A
 * job given to run enters two queues: to_run_, from which a worker takes it, and to_write_, which
 * keeps its place in the output. Whoever marks a job done calls write_finished, which writes from
 * the front of to_write_ as far as the jobs are done. lock_ guards both queues and the flags, but
 * tasks run and are written without it. run must not follow finish, which ends the workers.
 */
#include "worker_pool.h"

#include <cstdio>
#include <utility>

namespace kalven_command {

bool names_random(std::string_view text) {
    // Upper-casing maps no other character onto these letters, in any code
    // page, and no UTF-8 sequence holds their bytes.
    constexpr std::string_view name = "@RAND";
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        // A later @ would have even less room behind it, so the search can end here.
        if (text.size() - at < name.size()) return false;
        // The @ is matched already; clearing bit 0x20 turns r (0x72) into R (0x52). Longer names
        // that begin with these letters match too.
        std::size_t i = 1;
        while (i < name.size() && (text[at + i] & ~0x20) == name[i]) ++i;
        if (i == name.size()) return true;
    }
    return false;
}

std::vector<std::unique_ptr<kalven::Engine>> worker_engines(const kalven::Engine& like, unsigned count,
                                                            const Sheet* sheet, std::optional<std::uint32_t> seed) {
    std::vector<std::unique_ptr<kalven::Engine>> workers;
    for (unsigned i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<kalven::Engine>(kalven::Encoding::code_page));
        kalven::Engine& worker = *workers.back();
        if (!worker) {
            std::fprintf(stderr, "kalven: the engine could not create an instance: %s\n",
                         kalven_result_text(worker.creation_code()));
            return {};
        }
        worker.copy_settings(like);
        worker.set_function_mode(like.function_mode());
        if (seed) worker.seed_random(*seed);
        if (sheet != nullptr) worker.set_cells(sheet->reader());
    }
    return workers;
}

WorkerPool::WorkerPool(const kalven::Engine& in_order, const std::vector<const kalven::Engine*>& engines,
                       Output& output)
    : in_order_(in_order), output_(output), most_ahead_(2 * engines.size()) {
    // The threads start only here, when every member they use is constructed. At least one engine
    // is needed: the limit is twice their number, and a limit of 0 would admit no job.
    for (const kalven::Engine* engine : engines) workers_.emplace_back([this, engine] { work(*engine); });
}

WorkerPool::~WorkerPool() { finish(); }

void WorkerPool::work(const kalven::Engine& engine) {
    for (;;) {
        std::shared_ptr<Job> job;
        bool writing = true;
        {
            std::unique_lock<std::mutex> hold(lock_);
            work_queued_.wait(hold, [this] { return !to_run_.empty() || ending_; });
            // Ending alone does not stop a worker: tasks still queued are taken first.
            if (to_run_.empty()) return;
            job = std::move(to_run_.front());
            to_run_.pop_front();
            writing = !write_failed_;
        }
        // After a write error nothing more is written: the rest is skipped.
        if (writing) job->task->run(engine);
        std::unique_lock<std::mutex> hold(lock_);
        // Set for a skipped task too, or the jobs behind it could never leave to_write_.
        job->done = true;
        write_finished(hold);
    }
}

void WorkerPool::write_task(PoolTask& task) {
    // Must come before the reports are read, since it may still fill them in.
    task.run_in_order(in_order_);
    for (const LineReport& r : task.reports) written_status_ = worst(written_status_, r.status);
    if (!output_.write(task.reports)) written_status_ = worst(written_status_, Status::io_error);
    if (!task.notice.empty()) std::fputs(task.notice.c_str(), stderr);
    written_status_ = worst(written_status_, task.status);
}

void WorkerPool::write_finished(std::unique_lock<std::mutex>& hold) {
    // No job is missed by leaving: the writer looks at the front again under the lock before it
    // gives up the role.
    if (writing_) return;
    writing_ = true;
    while (!to_write_.empty() && to_write_.front()->done) {
        std::vector<std::shared_ptr<Job>> finished;
        // If jobs 2 and 3 finish before job 1, they stay here until job 1 is done, and then all
        // three are taken together.
        while (!to_write_.empty() && to_write_.front()->done) {
            finished.push_back(std::move(to_write_.front()));
            to_write_.pop_front();
        }
        const bool failed = write_failed_;
        hold.unlock();
        bool ok = !failed;
        for (const std::shared_ptr<Job>& job : finished) {
            if (!ok) break;
            write_task(*job->task);
            ok = output_.ok();
        }
        finished.clear();  // a task's memory goes outside the lock
        hold.lock();
        write_failed_ = !ok;
        // The writer updates written_status_ without the lock, so it is copied here for finish to
        // read.
        status_ = worst(status_, written_status_);
        room_made_.notify_all();
    }
    writing_ = false;
}

bool WorkerPool::queue(std::shared_ptr<Job> job, bool to_run) {
    std::unique_lock<std::mutex> hold(lock_);
    room_made_.wait(hold, [this] { return to_write_.size() < most_ahead_; });
    to_write_.push_back(job);
    if (to_run) {
        to_run_.push_back(std::move(job));
        work_queued_.notify_one();
    } else {
        // The calling thread may become the writer itself; if an earlier job is unfinished, this
        // one is written after it by another thread.
        write_finished(hold);
    }
    // A failure may show only at a later call, as this job may not be written yet.
    return !write_failed_;
}

bool WorkerPool::run(std::unique_ptr<PoolTask> task) {
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    return queue(std::move(job), true);
}

bool WorkerPool::write(std::unique_ptr<PoolTask> task) {
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    job->done = true;
    return queue(std::move(job), false);
}

Status WorkerPool::finish() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so that a worker about to wait cannot miss the wake-up.
        ending_ = true;
    }
    work_queued_.notify_all();
    for (std::thread& w : workers_) w.join();
    // Emptied so that a second call, such as the destructor's, joins nothing.
    workers_.clear();
    const std::lock_guard<std::mutex> hold(lock_);
    return status_;
}

}  // namespace kalven_command
