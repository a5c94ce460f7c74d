/*
 * Runs formula lines through an engine and turns each into a LineReport of output, messages and
 * status. Formulas given in the options go through as a single block; otherwise run_sources reads
 * each source in blocks and hands them to a BlockSink. The sink either works through a block at
 * once on the one engine or passes it to a worker pool, and both ways end in report_line, so a
 * line is reported alike in either. A sink's run returns false to stop reading the current source,
 * and finish, called last, gives the status for the whole batch.
 */
#include "batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "diagnostics.h"
#include "json.h"
#include "worker_pool.h"

namespace kalven_command {
namespace {

// Lines per block: large enough to share out, small enough to answer soon.
constexpr std::size_t block_lines = 4096;

// Each block through the one instance as it comes, written at once.
class SerialSink : public BlockSink {
public:
    SerialSink(const kalven::Engine& engine, const BatchSettings& settings, Output& output)
        : engine_(engine), settings_(settings), output_(output) {}

    bool run(std::string_view file, std::vector<InputLine>& lines) override {
        const std::vector<LineReport> reports = run_block(engine_, settings_, file, lines);
        // Folded in before the write, so a failed line still counts when the output fails too.
        for (const LineReport& r : reports) status_ = worst(status_, r.status);
        if (!output_.write(reports)) status_ = worst(status_, Status::io_error);
        return output_.ok();
    }
    void notice(std::string text, Status status) override {
        // Can print directly, because run has already passed the earlier blocks to the output by
        // the time it returns.
        std::fputs(text.c_str(), stderr);
        status_ = worst(status_, status);
    }
    Status finish() override { return status_; }

private:
    const kalven::Engine& engine_;
    const BatchSettings& settings_;
    Output& output_;
    Status status_ = Status::ok;
};

// A block of lines on a worker; the lines that name @RAND are left to the
// in-order instance.
class LinesTask : public PoolTask {
public:
    // Takes its own copy of the file name and owns the lines, but keeps only a reference to the
    // settings, which must outlive the task.
    LinesTask(const BatchSettings& settings, std::string_view file, std::vector<InputLine> lines)
        : settings_(settings), file_(file), lines_(std::move(lines)) {}

    void run(const kalven::Engine& engine) override {
        // Sized up front so that each report sits at its line's index whichever pass fills it.
        // With three lines of which the second names @RAND, run fills 0 and 2 and records 1, and
        // run_in_order then fills 1. That pass relies on run having finished.
        reports.resize(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (names_random(lines_[i].text)) {
                in_order_.push_back(i);
            } else {
                reports[i] = report_line(engine, settings_, file_, lines_[i]);
            }
        }
    }
    void run_in_order(const kalven::Engine& engine) override {
        for (const std::size_t i : in_order_) reports[i] = report_line(engine, settings_, file_, lines_[i]);
    }

private:
    const BatchSettings& settings_;
    std::string file_;
    std::vector<InputLine> lines_;
    std::vector<std::size_t> in_order_;
};

// The blocks shared out among the pool's workers.
class PooledSink : public BlockSink {
public:
    PooledSink(WorkerPool& pool, const BatchSettings& settings) : pool_(pool), settings_(settings) {}

    bool run(std::string_view file, std::vector<InputLine>& lines) override {
        auto task = std::make_unique<LinesTask>(settings_, file, std::move(lines));
        // A moved-from vector has no promised contents; clearing it gives the caller a known empty
        // one to refill.
        lines.clear();
        return pool_.run(std::move(task));
    }
    // Goes to the pool as a task without lines, since blocks passed in earlier may still be with
    // the workers. Both run steps are therefore empty.
    void notice(std::string text, Status status) override {
        auto task = std::make_unique<NoticeTask>();
        task->notice = std::move(text);
        task->status = status;
        pool_.write(std::move(task));
    }
    Status finish() override { return pool_.finish(); }

private:
    struct NoticeTask : PoolTask {
        void run(const kalven::Engine&) override {}
        void run_in_order(const kalven::Engine&) override {}
    };

    WorkerPool& pool_;
    const BatchSettings& settings_;
};

std::string cannot_read(const std::string& what, int error) {
    return "kalven: cannot read " + what + ": " + error_text(error) + "\n";
}

// One file, or standard input ("-"); `name` is empty when messages name none.
void run_source(const std::string& path, std::string_view name, BlockSink& sink) {
    const bool standard_input = path == "-";
    const int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is passed by value, so building the message cannot change the number it reports.
        sink.notice(cannot_read(path, errno), Status::io_error);
        return;
    }
    LineReader reader(fd);
    std::vector<InputLine> lines;
    while (reader.next_block(lines, block_lines)) {
        if (!sink.run(name, lines)) break;
    }
    // The loop ends alike at the end of input, on a read error and when the sink stops, so the
    // error has to be asked for. The notice follows the blocks that were read before it.
    if (reader.error() != 0) {
        sink.notice(cannot_read(standard_input ? "standard input" : path, reader.error()), Status::io_error);
    }
    // Standard input was not opened here, so it stays open.
    if (!standard_input) close(fd);
}

// The sources through the sink, in order; the worst status.
Status run_sources(const std::vector<std::string>& sources, BlockSink& sink) {
    // Messages name the files when there are any; standard input alone
    // goes unnamed.
    bool named = false;
    // One real path is enough to name them all: "-" alone goes unnamed, while "a.txt" with "-"
    // reports standard input under the name "-".
    for (const std::string& s : sources) named = named || s != "-";
    for (const std::string& path : sources) run_source(path, named ? std::string_view(path) : std::string_view(), sink);
    return sink.finish();
}

}  // namespace

LineReport report_line(const kalven::Engine& engine, const BatchSettings& settings, std::string_view file,
                       const InputLine& line) {
    const LineResult result = run_line(engine, settings.mode, line.text, settings.action, line.cut);
    const Origin origin{file, line.number, settings.single};
    const UserText user(engine, settings.mode);
    LineReport report;
    report.status = line_status(result);
    if (settings.json) {
        report.out = json_line(origin, line.text, result, user);
        // The object carries the failure; the engine's own messages still go
        // to standard error.
        report.err = result.outcome.messages;
    } else {
        // A failed line leaves out empty here and speaks only through err, whereas the JSON form
        // fills out either way.
        if (result.outcome.ok()) report.out = result.text;
        report.err = line_messages(origin, line.text, result, user, settings.excerpt);
    }
    return report;
}

std::vector<LineReport> run_block(const kalven::Engine& engine, const BatchSettings& settings, std::string_view file,
                                  std::span<const InputLine> lines) {
    std::vector<LineReport> reports;
    reports.reserve(lines.size());
    // One report per line in the same order, so index i in the result belongs to line i.
    for (const InputLine& line : lines) reports.push_back(report_line(engine, settings, file, line));
    return reports;
}

Status run_batch(const Options& options, const kalven::Engine& engine, const Sheet* sheet, Output& output) {
    BatchSettings settings;
    settings.action = options.bytecode ? Action::bytecode : Action::evaluate;
    settings.mode = options.encoding;
    settings.json = options.json;
    // Formulas take precedence: when there are any, the sources are not read.
    if (!options.formulas.empty()) {
        std::vector<InputLine> lines;
        // The size is taken before push_back grows the vector, so the first formula is number 1.
        for (const std::string& f : options.formulas) lines.push_back(InputLine{lines.size() + 1, f, false});
        settings.single = lines.size() == 1;
        // With two formulas single is false, so there is no excerpt even on a terminal.
        settings.excerpt = settings.single && isatty(STDERR_FILENO);
        SerialSink sink(engine, settings, output);
        // The result can be dropped: no block follows, and a failed write is already in the status
        // that finish returns.
        sink.run({}, lines);
        return sink.finish();
    }
    std::vector<std::string> sources = options.sources;
    if (sources.empty()) sources.emplace_back("-");
    if (options.jobs <= 1) {
        SerialSink sink(engine, settings, output);
        return run_sources(sources, sink);
    }
    std::vector<std::unique_ptr<kalven::Engine>> workers = worker_engines(engine, options.jobs, sheet, options.seed);
    // Gives up before any input has been read.
    if (workers.empty()) return Status::internal_error;
    std::vector<const kalven::Engine*> engines;
    // These are borrowed pointers; workers keeps ownership. Locals are destroyed in reverse order,
    // so settings, workers and engines must stay declared before the pool and the sink that refer
    // to them.
    for (const std::unique_ptr<kalven::Engine>& w : workers) engines.push_back(w.get());
    WorkerPool pool(engine, engines, output);
    PooledSink sink(pool, settings);
    return run_sources(sources, sink);
}

}  // namespace kalven_command
