#include "rows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "csv_reader.h"
#include "csv_writer.h"
#include "diagnostics.h"
#include "engine_messages.h"
#include "formula_line.h"
#include "json.h"
#include "regular_file.h"
#include "worker_pool.h"

namespace kalven_command {
namespace {

// Records per block: large enough to share out and to keep the engine's
// row program busy, small enough to answer soon.
constexpr std::size_t block_records = 4096;

// One formula of the command line, compiled once.
struct RowFormula {
    std::string text;         // as given
    LineResult compiled;      // its diagnosis when it does not compile
    kalven::Formula formula;  // empty when it did not compile, or is blank
    bool random = false;      // it calls @RAND: its records run in order on one instance
};

// What the whole run shares, read only while the blocks run.
struct RowsRun {
    std::vector<RowFormula> formulas;
    std::vector<std::uint16_t> columns;  // the sheet columns the formulas read in row 1, ascending
    std::string file;                    // as messages name it
    TextMode mode = TextMode::utf8;
    char delimiter = ',';
    bool json = false;
};

// One formula's value for one record.
struct RecordValue {
    std::uint8_t kind = 0;  // a kalven_kind; 0: the evaluation failed
    double number = 0;
    std::string text;                // in the code page
    std::uint16_t code = KALVEN_OK;  // the internal error of a failed evaluation
    std::string messages;            // the engine's, during that evaluation
};

// The fields of a block of records, bound to the run's columns.
struct RecordBlock {
    std::size_t first_record = 0;                   // from 1
    std::vector<std::size_t> lines;                 // where each record begins in the file
    std::vector<std::vector<double>> numbers;       // [column][record]
    std::vector<std::vector<std::uint8_t>> kinds;   // kalven_cell_kind values
    std::vector<std::vector<std::string>> strings;  // the code page's texts of string cells
    std::vector<std::vector<const char*>> texts;    // into strings, once the block is whole

    explicit RecordBlock(std::size_t columns) : numbers(columns), kinds(columns), strings(columns), texts(columns) {}
    std::size_t size() const { return lines.size(); }
};

// Receives the texts of kalven_run_rows_with_texts.
struct TextSink {
    std::vector<RecordValue>* values;
    std::size_t first;  // the record of the call's record 0
};

void keep_text(void* context, std::size_t record, const char* text) {
    const auto* sink = static_cast<const TextSink*>(context);
    (*sink->values)[sink->first + record].text = text;
}

// The formula over the block's records on `engine`. A record whose
// evaluation meets an internal error keeps it, and the run goes on from the
// record after it.
std::vector<RecordValue> run_formula(const kalven::Engine& engine, const kalven::Formula& formula, const RowsRun& run,
                                     const RecordBlock& block) {
    const std::size_t count = block.size();
    std::vector<RecordValue> values(count);
    std::vector<double> numbers(count);
    std::vector<std::uint8_t> kinds(count);
    std::vector<kalven_column> columns(run.columns.size());
    for (std::size_t first = 0; first < count;) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            columns[c] = kalven_column{run.columns[c], block.numbers[c].data() + first, block.kinds[c].data() + first,
                                       block.texts[c].data() + first};
        }
        TextSink sink{&values, first};
        std::string messages;
        std::uint16_t code;
        {
            const KeptMessages kept(messages);
            code = kalven_run_rows_with_texts(engine.handle(), formula.get(), count - first, columns.data(),
                                              columns.size(), numbers.data() + first, kinds.data() + first,
                                              KALVEN_TEXTS_OF_ALL, keep_text, &sink);
        }
        std::size_t failed = count;
        if (code != KALVEN_OK) {
            // The records before the failed one hold their values.
            failed = first;
            while (failed < count && kinds[failed] != 0) ++failed;
            if (code == KALVEN_NOT_A_FORMULA || code == KALVEN_NO_INSTANCE) failed = first;  // nothing was run
        }
        for (std::size_t k = first; k < std::min(failed, count); ++k) {
            values[k].kind = kinds[k];
            values[k].number = numbers[k];
        }
        if (failed == count) break;
        values[failed].code = code;
        values[failed].messages = std::move(messages);
        first = failed + 1;
    }
    return values;
}

// A block of records on a worker; the formulas that call @RAND are left to
// the in-order instance, which then makes the reports.
class RowsTask : public PoolTask {
public:
    RowsTask(const RowsRun& run, RecordBlock block)
        : run_(run), block_(std::move(block)), values_(run.formulas.size()) {}

    void run(const kalven::Engine& engine) override { run_formulas(engine, false); }

    void run_in_order(const kalven::Engine& engine) override {
        run_formulas(engine, true);
        const UserText user(engine, run_.mode);
        reports.resize(block_.size());
        for (std::size_t k = 0; k < block_.size(); ++k) reports[k] = report(k, user);
    }

private:
    void run_formulas(const kalven::Engine& engine, bool random) {
        for (std::size_t f = 0; f < run_.formulas.size(); ++f) {
            const RowFormula& formula = run_.formulas[f];
            if (formula.formula && formula.random == random)
                values_[f] = run_formula(engine, formula.formula, run_, block_);
        }
    }

    LineReport report(std::size_t k, const UserText& user) const {
        LineReport r;
        std::string undefined;
        if (run_.json) {
            r.out = "{\"record\":" + std::to_string(block_.first_record + k) +
                    ",\"line\":" + std::to_string(block_.lines[k]) + ",\"results\":[";
        }
        for (std::size_t f = 0; f < run_.formulas.size(); ++f) {
            const RowFormula& formula = run_.formulas[f];
            const RecordValue* v = formula.formula ? &values_[f][k] : nullptr;
            std::string text;
            if (v != nullptr && v->kind != 0) text = user.to_user(v->text, undefined);
            if (v != nullptr && v->kind == 0) {
                // The engine's messages on standard error; the failure in
                // the object alone with --json.
                r.status = worst(r.status, Status::internal_error);
                r.err += v->messages;
                if (!run_.json) {
                    r.err += "kalven: " + run_.file + ':' + std::to_string(block_.lines[k]) + ": internal error " +
                             std::to_string(v->code) + " (" + std::string(kalven::result_text(v->code)) +
                             "): " + quoted(formula.text, user) + '\n';
                }
            }
            if (!run_.json) {
                if (f != 0) r.out += run_.delimiter;
                append_csv_field(r.out, text, run_.delimiter);
                continue;
            }
            if (f != 0) r.out += ',';
            r.out += json_result(formula, v, text, user);
        }
        if (run_.json) r.out += "]}";
        return r;
    }

    // A result as --json writes it: as a line's object without its line and
    // formula.
    static std::string json_result(const RowFormula& formula, const RecordValue* v, const std::string& text,
                                   const UserText& user) {
        std::string out = "{\"code\":";
        if (v == nullptr) {
            // Blank, or no formula: its diagnosis.
            const Outcome& o = formula.compiled.outcome;
            if (formula.compiled.blank) return "{\"code\":0,\"kind\":\"blank\",\"value\":null,\"text\":\"\"}";
            out += std::to_string(o.code) + ",\"kind\":\"error\",\"value\":null,\"text\":\"\",\"offset\":";
            out += o.offset ? std::to_string(*o.offset) : "null";
            out += ",\"reason\":";
            append_json_string(out, valid_utf8(o.reason));
            if (!formula.compiled.hint.empty()) {
                out += ",\"hint\":";
                append_json_string(out, user.to_json(formula.compiled.hint));
            }
            return out + '}';
        }
        if (v->kind == 0) {
            out += std::to_string(v->code) +
                   ",\"kind\":\"error\",\"value\":null,\"text\":\"\",\"offset\":null,\"reason\":";
            append_json_string(out, std::string(kalven::result_text(v->code)));
            return out + '}';
        }
        out += "0,\"kind\":\"";
        out += json_kind_name(v->kind);
        out += "\",\"value\":";
        if (v->kind == KALVEN_NUMBER) {
            append_json_number(out, v->number);
        } else if (v->kind == KALVEN_STRING) {
            append_json_string(out, user.to_json(text));
        } else {
            out += "null";
        }
        out += ",\"text\":";
        append_json_string(out, user.to_json(text));
        return out + '}';
    }

    const RowsRun& run_;
    RecordBlock block_;
    std::vector<std::vector<RecordValue>> values_;  // [formula][record]
};

// Where the blocks go: through the one instance, or the pool's workers.
class RowsSink {
public:
    RowsSink(const kalven::Engine& engine, Output& output, WorkerPool* pool)
        : engine_(engine), output_(output), pool_(pool) {}

    bool run(std::unique_ptr<RowsTask> task) {
        if (pool_ != nullptr) return pool_->run(std::move(task));
        task->run(engine_);
        task->run_in_order(engine_);
        for (const LineReport& r : task->reports) status_ = worst(status_, r.status);
        if (!output_.write(task->reports)) status_ = worst(status_, Status::io_error);
        return output_.ok();
    }
    void notice(std::string text, Status status) {
        if (pool_ != nullptr) {
            auto task = std::make_unique<NoticeTask>();
            task->notice = std::move(text);
            task->status = status;
            pool_->write(std::move(task));
            return;
        }
        std::fputs(text.c_str(), stderr);
        status_ = worst(status_, status);
    }
    Status finish() { return pool_ != nullptr ? pool_->finish() : status_; }

private:
    struct NoticeTask : PoolTask {
        void run(const kalven::Engine&) override {}
        void run_in_order(const kalven::Engine&) override {}
    };

    const kalven::Engine& engine_;
    Output& output_;
    WorkerPool* pool_;
    Status status_ = Status::ok;
};

// The columns the formulas read in row 1, where each record stands.
std::vector<std::uint16_t> record_columns(const std::vector<RowFormula>& formulas) {
    std::vector<bool> read(256, false);
    for (const RowFormula& f : formulas) {
        if (!f.formula) continue;
        for (const kalven::Reference& r : f.formula.references()) {
            if (r.first.row > 1 || r.last.row < 1) continue;
            for (unsigned c = r.first.column; c <= r.last.column; ++c) read[c] = true;
        }
    }
    std::vector<std::uint16_t> columns;
    for (unsigned c = 0; c < read.size(); ++c) {
        if (read[c]) columns.push_back(static_cast<std::uint16_t>(c));
    }
    return columns;
}

// One record's fields into the block, as --cells reads a field: empty, a
// number as a whole, or a string converted to the code page. False, with
// the problem, for a field the code page cannot hold.
bool add_record(const std::vector<CsvField>& fields, std::size_t line, const RowsRun& run, const UserText& user,
                RecordBlock& block, CsvProblem& problem) {
    block.lines.push_back(line);
    for (std::size_t c = 0; c < run.columns.size(); ++c) {
        const std::size_t at = run.columns[c];
        double number = 0;
        std::uint8_t kind = KALVEN_CELL_EMPTY;
        std::string text;
        if (at < fields.size() && !fields[at].text.empty()) {
            const CsvField& field = fields[at];
            if (const std::optional<double> d = parse_number(field.text)) {
                kind = KALVEN_CELL_NUMBER;
                number = *d;
            } else {
                UserText::Problem why;
                if (!user.to_engine(field.text, text, why)) {
                    problem = CsvProblem{field.line, at + 1, why.reason};
                    block.lines.pop_back();
                    return false;
                }
                kind = KALVEN_CELL_STRING;
            }
        }
        block.numbers[c].push_back(number);
        block.kinds[c].push_back(kind);
        block.strings[c].push_back(std::move(text));
    }
    return true;
}

// The block with its texts bound, ready to run.
std::unique_ptr<RowsTask> whole_block(const RowsRun& run, RecordBlock& block) {
    for (std::size_t c = 0; c < run.columns.size(); ++c) {
        block.texts[c].resize(block.size());
        for (std::size_t k = 0; k < block.size(); ++k) {
            block.texts[c][k] = block.kinds[c][k] == KALVEN_CELL_STRING ? block.strings[c][k].c_str() : nullptr;
        }
    }
    const std::size_t next = block.first_record + block.size();
    auto task = std::make_unique<RowsTask>(run, std::move(block));
    block = RecordBlock(run.columns.size());
    block.first_record = next;
    return task;
}

// Reads the records and hands them on in blocks; the problem that ended the
// reading, if any, as a notice in its place.
void read_records(int fd, const Options& options, const RowsRun& run, const UserText& user, RowsSink& sink) {
    CsvReader reader(fd, options.delimiter);
    std::vector<CsvField> fields;
    RecordBlock block(run.columns.size());
    block.first_record = 1;
    bool header = options.header;
    std::optional<CsvProblem> problem;
    while (reader.next(fields)) {
        if (header) {
            header = false;
            continue;
        }
        CsvProblem why;
        if (!add_record(fields, fields.front().line, run, user, block, why)) {
            problem = why;
            break;
        }
        if (block.size() == block_records && !sink.run(whole_block(run, block))) return;
    }
    if (block.size() > 0 && !sink.run(whole_block(run, block))) return;
    if (reader.failed()) problem = reader.problem();
    if (problem) {
        sink.notice("kalven: " + run.file + ':' + std::to_string(problem->line) + ": field " +
                        std::to_string(problem->field) + ": " + problem->reason + '\n',
                    Status::io_error);
    } else if (reader.error() != 0) {
        sink.notice("kalven: cannot read " + (run.file == "-" ? std::string("standard input") : run.file) + ": " +
                        error_text(reader.error()) + '\n',
                    Status::io_error);
    }
}

}  // namespace

Status run_rows(const Options& options, const kalven::Engine& engine, const Sheet* sheet, Output& output) {
    RowsRun run;
    run.file = *options.rows;
    run.mode = options.encoding;
    run.delimiter = options.delimiter;
    run.json = options.json;
    const UserText user(engine, options.encoding);

    // Each formula compiled once, and diagnosed as the batch diagnoses a
    // formula of the command line, before any record.
    Status status = Status::ok;
    const bool single = options.formulas.size() == 1;
    for (std::size_t i = 0; i < options.formulas.size(); ++i) {
        RowFormula f;
        f.text = options.formulas[i];
        f.compiled = run_line(engine, options.encoding, f.text, Action::compile, false, &f.formula);
        f.random = f.formula && f.formula.calls_random();
        status = worst(status, line_status(f.compiled));
        if (!run.json) {
            std::fputs(
                line_messages(Origin{{}, i + 1, single}, f.text, f.compiled, user, single && isatty(STDERR_FILENO))
                    .c_str(),
                stderr);
        }
        run.formulas.push_back(std::move(f));
    }
    run.columns = record_columns(run.formulas);

    const bool standard_input = run.file == "-";
    std::string reason;
    const int fd = standard_input ? STDIN_FILENO : open_regular_file(run.file, reason);
    if (fd < 0) {
        std::fprintf(stderr, "kalven: cannot read %s: %s\n", run.file.c_str(), reason.c_str());
        return worst(status, Status::io_error);
    }
    std::vector<std::unique_ptr<kalven::Engine>> workers;
    std::optional<WorkerPool> pool;
    if (options.jobs > 1) {
        workers = worker_engines(engine, options.jobs, sheet, options.seed);
        if (workers.empty()) return Status::internal_error;
        std::vector<const kalven::Engine*> engines;
        for (const std::unique_ptr<kalven::Engine>& w : workers) engines.push_back(w.get());
        pool.emplace(engine, engines, output);
    }
    RowsSink sink(engine, output, pool ? &*pool : nullptr);
    read_records(fd, options, run, user, sink);
    if (!standard_input) close(fd);
    return worst(status, sink.finish());
}

}  // namespace kalven_command
