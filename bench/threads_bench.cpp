// Throughput of the engine on threads: every thread with an instance of its
// own on 1 and on T threads (T = half the processors, from 2 to 8), and T
// threads sharing one instance, whose calls take turns. Each thread runs
// the corpus and string formulas through CE16CALCNOW, as a host does,
// through libkalven.so. Prints the scaling ratio of the run at the end:
// requests per second on T threads / (T x requests per second on one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "corpus.h"
#include "kalven/kalven.h"
#include "rates_reporter.h"
#include "requests.h"

namespace {

int scaling_threads() {
    const int half = static_cast<int>(std::thread::hardware_concurrency() / 2);
    return std::clamp(half, 2, 8);
}

// The corpus, then formulas on strings: joins, comparisons, @IF.
const std::vector<std::string>& formulas() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        for (const bench::CorpusLine& c : bench::load_corpus()) out.push_back(c.engine);
        for (const char* s : {"+\"abc\"&\"def\"", "+\"abc\"<\"abcd\"", "+\"A B\"=\"A,B\"", "@IF(0,1,\"s\")",
                              "+\"left\"&\" \"&\"right\"&\"!\"", "+\"b\">\"a\"#AND#\"x\"=\"x\""}) {
            out.emplace_back(s);
        }
        return out;
    }();
    return lines;
}

void run_formulas(benchmark::State& state, std::uint16_t handle) { bench::run_requests(state, handle, formulas()); }

// Each thread with an instance of its own.
void BM_own_instance(benchmark::State& state) {
    std::uint16_t handle = 0;
    if (CE16CREATEINSTANCE(&handle) != KALVEN_OK) {
        state.SkipWithError("no instance");
        return;
    }
    run_formulas(state, handle);
    CE16DESTROYINSTANCE(handle);
}

// Every thread on one instance.
std::uint16_t shared_handle = 0;

void BM_shared_instance(benchmark::State& state) { run_formulas(state, shared_handle); }

}  // namespace

int main(int argc, char** argv) {
    const int t = scaling_threads();
    BENCHMARK(BM_own_instance)->Threads(1)->Threads(t)->UseRealTime();
    BENCHMARK(BM_shared_instance)->Threads(t)->UseRealTime();

    std::vector<char*> args = bench::with_default_arguments(argc, argv, false);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (CE16CREATEINSTANCE(&shared_handle) != KALVEN_OK) return 1;
    bench::RatesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    CE16DESTROYINSTANCE(shared_handle);

    const std::string one = "BM_own_instance/real_time/threads:1";
    const std::string many = "BM_own_instance/real_time/threads:" + std::to_string(t);
    const std::string shared = "BM_shared_instance/real_time/threads:" + std::to_string(t);
    const double r1 = reporter.rate(one), rt = reporter.rate(many), rs = reporter.rate(shared);
    std::printf("\nRequests per second (medians), %zu formulas a pass:\n", formulas().size());
    if (r1 > 0) std::printf("%-40s %12.0f  (%.1f ns a request)\n", "1 thread, own instance", r1, 1e9 / r1);
    if (rt > 0) std::printf("%-40s %12.0f\n", (std::to_string(t) + " threads, own instances").c_str(), rt);
    if (rs > 0) std::printf("%-40s %12.0f\n", (std::to_string(t) + " threads, one shared instance").c_str(), rs);
    if (r1 > 0 && rt > 0) {
        std::printf("%-40s %12.3f  (target at least 0.70)\n",
                    ("scaling: T=" + std::to_string(t) + " / (T x 1)").c_str(), rt / (t * r1));
    }
    benchmark::Shutdown();
    return 0;
}
