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
        for (const LineReport& r : reports) status_ = worst(status_, r.status);
        if (!output_.write(reports)) status_ = worst(status_, Status::io_error);
        return output_.ok();
    }
    void notice(std::string text, Status status) override {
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

std::string cannot_read(const std::string& what, int error) {
    return "kalven: cannot read " + what + ": " + error_text(error) + "\n";
}

// One file, or standard input ("-"); `name` is empty when messages name none.
void run_source(const std::string& path, std::string_view name, BlockSink& sink) {
    const bool standard_input = path == "-";
    const int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        sink.notice(cannot_read(path, errno), Status::io_error);
        return;
    }
    LineReader reader(fd);
    std::vector<InputLine> lines;
    while (reader.next_block(lines, block_lines)) {
        if (!sink.run(name, lines)) break;
    }
    if (reader.error() != 0) {
        sink.notice(cannot_read(standard_input ? "standard input" : path, reader.error()), Status::io_error);
    }
    if (!standard_input) close(fd);
}

// The sources through the sink, in order; the worst status.
Status run_sources(const std::vector<std::string>& sources, BlockSink& sink) {
    // Messages name the files when there are any; standard input alone
    // goes unnamed.
    bool named = false;
    for (const std::string& s : sources) named = named || s != "-";
    for (const std::string& path : sources) run_source(path, named ? std::string_view(path) : std::string_view(), sink);
    return sink.finish();
}

}  // namespace

LineReport report_line(const kalven::Engine& engine, const BatchSettings& settings, std::string_view file,
                       const InputLine& line) {
    const LineResult result = run_line(engine, settings.mode, line.text, settings.action);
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
        if (result.outcome.ok()) report.out = result.text;
        report.err = line_messages(origin, line.text, result, user, settings.excerpt);
    }
    return report;
}

std::vector<LineReport> run_block(const kalven::Engine& engine, const BatchSettings& settings, std::string_view file,
                                  std::span<const InputLine> lines) {
    std::vector<LineReport> reports;
    reports.reserve(lines.size());
    for (const InputLine& line : lines) reports.push_back(report_line(engine, settings, file, line));
    return reports;
}

Status run_batch(const Options& options, const kalven::Engine& engine, const Sheet* sheet, Output& output) {
    BatchSettings settings;
    settings.action = options.bytecode ? Action::bytecode : Action::evaluate;
    settings.mode = options.encoding;
    settings.json = options.json;
    if (!options.formulas.empty()) {
        std::vector<InputLine> lines;
        for (const std::string& f : options.formulas) lines.push_back(InputLine{lines.size() + 1, f});
        settings.single = lines.size() == 1;
        settings.excerpt = settings.single && isatty(STDERR_FILENO);
        SerialSink sink(engine, settings, output);
        sink.run({}, lines);
        return sink.finish();
    }
    std::vector<std::string> sources = options.sources;
    if (sources.empty()) sources.emplace_back("-");
    if (options.jobs <= 1) {
        SerialSink sink(engine, settings, output);
        return run_sources(sources, sink);
    }
    // The workers' instances take the settings of this one (its profile's
    // included, whatever it gave) and the same cells, so every line gives
    // what it gives here; this one evaluates the lines that draw random
    // numbers, in input order.
    std::vector<std::unique_ptr<kalven::Engine>> workers;
    for (unsigned i = 0; i < options.jobs; ++i) {
        workers.push_back(std::make_unique<kalven::Engine>(kalven::Encoding::code_page));
        kalven::Engine& worker = *workers.back();
        if (!worker) {
            std::fprintf(stderr, "kalven: the engine could not create an instance: %s\n",
                         kalven_result_text(worker.creation_code()));
            return Status::internal_error;
        }
        worker.copy_settings(engine);
        if (sheet != nullptr) worker.set_cells(sheet->reader());  // read only while the batch runs
    }
    std::vector<const kalven::Engine*> engines;
    for (const std::unique_ptr<kalven::Engine>& w : workers) engines.push_back(w.get());
    WorkerPool pool(engine, engines, settings, output);
    return run_sources(sources, pool);
}

}  // namespace kalven_command
