#include "batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "json.h"

namespace kalven_command {
namespace {

// Lines per block: large enough to share out, small enough to answer soon.
constexpr std::size_t block_lines = 4096;

Status run_lines(Calculator& calculator, TextEncoding& encoding, const BatchSettings& settings, std::string_view file,
                 std::span<const InputLine> lines, Output& output) {
    Status status = Status::ok;
    const std::vector<LineReport> reports = run_block(calculator, encoding, settings, file, lines);
    for (const LineReport& r : reports) status = worst(status, r.status);
    if (!output.write(reports)) status = worst(status, Status::io_error);
    return status;
}

// One file, or standard input ("-"); `name` is empty when messages name none.
Status run_source(const std::string& path, std::string_view name, Calculator& calculator, TextEncoding& encoding,
                  const BatchSettings& settings, Output& output) {
    const bool standard_input = path == "-";
    const int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "kalven: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return Status::io_error;
    }
    Status status = Status::ok;
    LineReader reader(fd);
    std::vector<InputLine> lines;
    while (reader.next_block(lines, block_lines)) {
        status = worst(status, run_lines(calculator, encoding, settings, name, lines, output));
        if (!output.ok()) break;
    }
    if (reader.error() != 0) {
        std::fprintf(stderr, "kalven: cannot read %s: %s\n", standard_input ? "standard input" : path.c_str(),
                     std::strerror(reader.error()));
        status = Status::io_error;
    }
    if (!standard_input) close(fd);
    return status;
}

}  // namespace

std::vector<LineReport> run_block(Calculator& calculator, TextEncoding& encoding, const BatchSettings& settings,
                                  std::string_view file, std::span<const InputLine> lines) {
    std::vector<LineReport> reports(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const InputLine& line = lines[i];
        const LineResult result = run_line(calculator, encoding, line.text, settings.action);
        const Origin origin{file, line.number, settings.single};
        LineReport& report = reports[i];
        report.status = line_status(result);
        if (settings.json) {
            report.out = json_line(origin, line.text, result, encoding);
            // The object carries the failure; the engine's own messages
            // still go to standard error.
            report.err = result.outcome.messages;
        } else {
            if (result.outcome.ok()) report.out = result.text;
            report.err = line_messages(origin, line.text, result, encoding, settings.excerpt);
        }
    }
    return reports;
}

Status run_batch(const Options& options, Calculator& calculator, TextEncoding& encoding, Output& output) {
    BatchSettings settings;
    settings.action = options.bytecode ? Action::bytecode : Action::evaluate;
    settings.json = options.json;
    if (!options.formulas.empty()) {
        std::vector<InputLine> lines;
        for (const std::string& f : options.formulas) lines.push_back(InputLine{lines.size() + 1, f});
        settings.single = lines.size() == 1;
        settings.excerpt = settings.single && isatty(STDERR_FILENO);
        return run_lines(calculator, encoding, settings, {}, lines, output);
    }
    std::vector<std::string> sources = options.sources;
    if (sources.empty()) sources.emplace_back("-");
    // Messages name the files when there are any; standard input alone
    // goes unnamed.
    bool named = false;
    for (const std::string& s : sources) named = named || s != "-";
    Status status = Status::ok;
    for (const std::string& path : sources) {
        status = worst(status, run_source(path, named ? std::string_view(path) : std::string_view(), calculator,
                                          encoding, settings, output));
        if (!output.ok()) break;
    }
    return status;
}

}  // namespace kalven_command
