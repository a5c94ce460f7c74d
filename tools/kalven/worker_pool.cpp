#include "worker_pool.h"

#include <cstdio>
#include <utility>

namespace kalven_command {

bool names_random(std::string_view text) {
    // Upper-casing maps no other character onto these letters, in any code
    // page, and no UTF-8 sequence holds their bytes.
    constexpr std::string_view name = "@RAND";
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        if (text.size() - at < name.size()) return false;
        std::size_t i = 1;
        while (i < name.size() && (text[at + i] & ~0x20) == name[i]) ++i;
        if (i == name.size()) return true;
    }
    return false;
}

WorkerPool::WorkerPool(const kalven::Engine& in_order, const std::vector<const kalven::Engine*>& engines,
                       const BatchSettings& settings, Output& output)
    : in_order_(in_order), settings_(settings), output_(output), most_ahead_(2 * engines.size()) {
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
            if (to_run_.empty()) return;
            job = std::move(to_run_.front());
            to_run_.pop_front();
            writing = !write_failed_;
        }
        // After a write error nothing more is written: the rest is skipped.
        if (writing) {
            job->reports.resize(job->lines.size());
            for (std::size_t i = 0; i < job->lines.size(); ++i) {
                if (names_random(job->lines[i].text)) {
                    job->in_order.push_back(i);
                } else {
                    job->reports[i] = report_line(engine, settings_, job->file, job->lines[i]);
                }
            }
        }
        std::unique_lock<std::mutex> hold(lock_);
        job->done = true;
        write_finished(hold);
    }
}

void WorkerPool::write(Job& job) {
    for (const std::size_t i : job.in_order) {
        job.reports[i] = report_line(in_order_, settings_, job.file, job.lines[i]);
    }
    for (const LineReport& r : job.reports) written_status_ = worst(written_status_, r.status);
    if (!output_.write(job.reports)) written_status_ = worst(written_status_, Status::io_error);
    if (!job.notice.empty()) std::fputs(job.notice.c_str(), stderr);
    written_status_ = worst(written_status_, job.status);
}

void WorkerPool::write_finished(std::unique_lock<std::mutex>& hold) {
    if (writing_) return;
    writing_ = true;
    while (!to_write_.empty() && to_write_.front()->done) {
        std::vector<std::shared_ptr<Job>> finished;
        while (!to_write_.empty() && to_write_.front()->done) {
            finished.push_back(std::move(to_write_.front()));
            to_write_.pop_front();
        }
        const bool failed = write_failed_;
        hold.unlock();
        bool ok = !failed;
        for (const std::shared_ptr<Job>& job : finished) {
            if (!ok) break;
            write(*job);
            ok = output_.ok();
        }
        hold.lock();
        write_failed_ = !ok;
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
        write_finished(hold);
    }
    return !write_failed_;
}

bool WorkerPool::run(std::string_view file, std::vector<InputLine>& lines) {
    auto job = std::make_shared<Job>();
    job->file = file;
    job->lines = std::move(lines);
    lines.clear();
    return queue(std::move(job), true);
}

void WorkerPool::notice(std::string text, Status status) {
    auto job = std::make_shared<Job>();
    job->notice = std::move(text);
    job->status = status;
    job->done = true;
    queue(std::move(job), false);
}

Status WorkerPool::finish() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    work_queued_.notify_all();
    for (std::thread& w : workers_) w.join();
    workers_.clear();
    const std::lock_guard<std::mutex> hold(lock_);
    return status_;
}

}  // namespace kalven_command
