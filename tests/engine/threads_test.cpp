// The engine on several threads at once: distinct instances give every
// result a serial run gives; one instance shared by threads serialises its
// calls; destroying an instance waits for a call inside it, and its handle
// then names none; the message handler may be replaced while calls run.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kalven/kalven.h"
#include "support.h"

namespace {

using namespace std::chrono_literals;

// --- the formulas and what one request gives --------------------------------

std::vector<std::string> corpus() { return kalven::testing::corpus_formulas(KALVEN_BENCH_CORPUS); }

// The corpus, then string formulas (literals, joins that grow the string
// area past its first kilobyte, comparisons, strings through @functions),
// texts that do not compile, fatal errors with their messages, and @RAND,
// whose sequence is the instance's own.
std::vector<std::string> formulas() {
    std::vector<std::string> all = corpus();
    std::string joins = "+\"A\"";
    for (int i = 0; i < 58; ++i) joins += "&\"B\"";
    const std::vector<std::string> more = {
        "+\"abc\"&\"def\"",
        joins,
        "+\"" + std::string(200, 'q') + "\"&\"" + std::string(30, 'r') + "\"",
        "+\"abc\"<\"abcd\"",
        "+\"b\">\"a\"",
        "+\"A B\"=\"A,B\"",
        "@IF(0,1,\"s\")",
        "@IF(\"a\",1,2)",
        "@COUNT(\"a\",\"b\",3)",
        "+\"a\"&1",
        "1,5*2",
        "@SUM(1;2;3)",
        "abc",
        "+1+*2",
        "@SUM(1,2",
        "+" + std::string(124, '(') + "1",  // operator stack full: a message
        "@COUNT(" + std::string(123, ',').replace(0, 0, "1") + ")",
        "@RAND",
        "@RAND*100",
    };
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Everything the entry points say about one formula.
struct Answer {
    std::uint16_t calc_code = 0;
    std::string calc_text;
    std::uint16_t evaluate_code = 0;
    int kind = 0;
    std::uint64_t number_bits = 0;
    std::string evaluate_text;
    std::uint16_t diagnose_code = 0;
    std::uint16_t offset = 0;
    std::string reason;

    bool operator==(const Answer&) const = default;
};

Answer ask(std::uint16_t handle, const std::string& formula) {
    Answer a;
    std::string text = formula;
    char result[KALVEN_RESULT_SIZE] = "";
    a.calc_code = CE16CALCNOW(handle, text.data(), result);
    if (a.calc_code == KALVEN_OK) a.calc_text = result;
    kalven_value v{};
    a.evaluate_code = kalven_evaluate(handle, formula.c_str(), &v);
    if (a.evaluate_code == KALVEN_OK) {
        a.kind = v.kind;
        a.number_bits = std::bit_cast<std::uint64_t>(v.number);
        a.evaluate_text = v.text;
    }
    kalven_diagnosis d{};
    a.diagnose_code = kalven_diagnose(handle, formula.c_str(), &d);
    a.offset = d.offset;
    a.reason = d.reason != nullptr ? d.reason : "(null)";
    return a;
}

// Half the instances take other national settings: a decimal comma and
// the semicolon as the only list separator a profile would give.
void give_settings(std::uint16_t handle, bool comma) {
    if (!comma) return;
    struct kalven_settings s {};
    ASSERT_EQ(kalven_settings(handle, &s), KALVEN_OK);
    s.decimal = ',';
    s.list_separator = ';';
    s.thousands = '.';
    ASSERT_EQ(kalven_set_settings(handle, &s), KALVEN_OK);
}

// The answers of a fresh instance to `rounds` passes over the formulas.
std::vector<Answer> serial_answers(const std::vector<std::string>& texts, bool comma, int rounds) {
    std::uint16_t handle = 0;
    EXPECT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    give_settings(handle, comma);
    std::vector<Answer> answers;
    for (int r = 0; r < rounds; ++r) {
        for (const std::string& f : texts) answers.push_back(ask(handle, f));
    }
    CE16DESTROYINSTANCE(handle);
    return answers;
}

// --- messages ---------------------------------------------------------------

// Counts the messages, from any thread; checks that each came with the
// context installed with its handler.
struct MessageCount {
    std::atomic<long> count{0};
    std::atomic<long> wrong_context{0};
};

void count_message(std::uint16_t, std::uint16_t, const char*, const char*, void* context) {
    static_cast<MessageCount*>(context)->count.fetch_add(1, std::memory_order_relaxed);
}

class InstalledHandler {
public:
    InstalledHandler(kalven_message_handler handler, void* context) {
        previous_ = kalven_set_message_handler(handler, context);
    }
    ~InstalledHandler() { kalven_set_message_handler(previous_, nullptr); }
    InstalledHandler(const InstalledHandler&) = delete;
    InstalledHandler& operator=(const InstalledHandler&) = delete;

private:
    kalven_message_handler previous_;
};

unsigned thread_count() { return std::max(4u, std::min(8u, std::thread::hardware_concurrency())); }

// --- distinct instances -----------------------------------------------------

TEST(Threads, DistinctInstancesGiveTheResultsOfASerialRun) {
    const std::vector<std::string> texts = formulas();
    constexpr int rounds = 100;
    MessageCount messages;
    InstalledHandler handler(count_message, &messages);
    const std::vector<Answer> serial[2] = {serial_answers(texts, false, rounds), serial_answers(texts, true, rounds)};
    const long serial_messages = messages.count.exchange(0);
    ASSERT_GT(serial_messages, 0);

    const unsigned threads = thread_count();
    std::vector<long> mismatches(threads, 0);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const bool comma = t % 2 == 1;
            std::uint16_t handle = 0;
            if (CE16CREATEINSTANCE(&handle) != KALVEN_OK) {
                mismatches[t] = -1;
                return;
            }
            give_settings(handle, comma);
            std::size_t at = 0;
            for (int r = 0; r < rounds; ++r) {
                for (const std::string& f : texts) mismatches[t] += ask(handle, f) == serial[comma][at++] ? 0 : 1;
            }
            CE16DESTROYINSTANCE(handle);
        });
    }
    for (std::thread& w : workers) w.join();
    for (unsigned t = 0; t < threads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    // Every fatal error reported its message, once (the serial run made one
    // run of each settings).
    EXPECT_EQ(messages.count.load(), serial_messages * threads / 2);
}

TEST(Threads, InstancesMadeAndDestroyedOnManyThreadsAtOnce) {
    const std::string formula = "+\"a\"&\"b\"&@SUM(1,2)";
    std::uint16_t reference = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&reference), KALVEN_OK);
    const Answer expected = ask(reference, "@SQRT(2)");
    CE16DESTROYINSTANCE(reference);

    std::atomic<long> failures{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < thread_count(); ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                std::uint16_t handle = 0;
                if (CE16CREATEINSTANCE(&handle) != KALVEN_OK) {
                    ++failures;
                    continue;
                }
                if (!(ask(handle, "@SQRT(2)") == expected)) ++failures;
                if (CE16DESTROYINSTANCE(handle) != KALVEN_OK) ++failures;
                char result[KALVEN_RESULT_SIZE];
                std::string text = "+1";
                // Destroyed: the handle names no instance (no other thread
                // can have been given it yet: handles go round 65535).
                if (CE16CALCNOW(handle, text.data(), result) != KALVEN_NO_INSTANCE) ++failures;
            }
        });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
}

// --- one instance, several threads -----------------------------------------

TEST(Threads, OneInstanceSharedByThreadsGivesEveryCallItsOwnResult) {
    const std::vector<std::string> texts = formulas();
    MessageCount messages;
    InstalledHandler handler(count_message, &messages);
    // @RAND moves with every call on the instance, so its value depends on
    // the order the threads came in: it is left out here.
    std::vector<std::string> fixed;
    for (const std::string& f : texts) {
        if (f.find("@RAND") == std::string::npos) fixed.push_back(f);
    }
    const std::vector<Answer> serial = serial_answers(fixed, false, 1);

    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    std::atomic<long> mismatches{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < thread_count(); ++t) {
        workers.emplace_back([&, t] {
            for (int r = 0; r < 10; ++r) {
                for (std::size_t i = 0; i < fixed.size(); ++i) {
                    const std::size_t k = (i + t * 7) % fixed.size();  // threads at different places
                    if (!(ask(handle, fixed[k]) == serial[k])) ++mismatches;
                }
            }
        });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(CE16DESTROYINSTANCE(handle), KALVEN_OK);
}

// A message handler that holds the thread marked `park` inside its call
// until released: a call that is sure to be running.
struct Parking {
    std::atomic<bool> parked{false};
    std::atomic<bool> released{false};
    // Called back into from inside the handler, on the parked thread.
    std::uint16_t call_back_handle = 0;
    bool destroy_from_handler = false;
    std::uint16_t call_back_code = 0xFFFF;
    std::string call_back_text;
};

thread_local bool park_here = false;

void park_message(std::uint16_t, std::uint16_t, const char*, const char*, void* context) {
    auto* p = static_cast<Parking*>(context);
    if (!park_here) return;
    if (p->call_back_handle != 0) {
        if (p->destroy_from_handler) {
            p->call_back_code = CE16DESTROYINSTANCE(p->call_back_handle);
        } else {
            std::string text = "+\"again\"&\"\"";
            char result[KALVEN_RESULT_SIZE] = "";
            p->call_back_code = CE16CALCNOW(p->call_back_handle, text.data(), result);
            p->call_back_text = result;
        }
    }
    p->parked = true;
    p->parked.notify_all();
    while (!p->released) std::this_thread::sleep_for(1ms);
}

const std::string fatal_formula = "+" + std::string(124, '(') + "1";  // error 4, with its message

// Starts a thread whose call on `handle` stays inside the engine until
// `parking.released`; returns when it is parked there.
std::thread park_a_call(std::uint16_t handle, Parking& parking, std::atomic<int>& code) {
    std::thread t([handle, &code] {
        park_here = true;
        std::string text = fatal_formula;
        char result[KALVEN_RESULT_SIZE];
        code = CE16CALCNOW(handle, text.data(), result);
    });
    parking.parked.wait(false);
    return t;
}

TEST(Threads, ASecondCallOnAnInstanceWaitsForTheFirst) {
    Parking parking;
    InstalledHandler handler(park_message, &parking);
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    std::atomic<int> first_code{-1};
    std::thread first = park_a_call(handle, parking, first_code);

    std::atomic<bool> second_done{false};
    std::string second_text;
    std::thread second([&] {
        kalven_value v{};
        EXPECT_EQ(kalven_evaluate(handle, "@SUM(2,3)*1.5", &v), KALVEN_OK);
        second_text = v.text;
        second_done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(second_done.load()) << "the second call ran while the first was inside";
    // Another instance is not held up.
    std::uint16_t other = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&other), KALVEN_OK);
    kalven_value v{};
    EXPECT_EQ(kalven_evaluate(other, "+1+1", &v), KALVEN_OK);
    EXPECT_STREQ(v.text, "2");
    CE16DESTROYINSTANCE(other);

    parking.released = true;
    first.join();
    second.join();
    EXPECT_EQ(first_code.load(), KALVEN_ERROR_OPERATOR_STACK_FULL);
    EXPECT_EQ(second_text, "7.5");
    CE16DESTROYINSTANCE(handle);
}

// While a reader runs, another thread's call on the instance waits for the
// evaluation, as any call does: it is not refused as a call from inside the
// reader is, and it finds the instance as the evaluation left it.
TEST(Threads, AnotherThreadWaitsForAnEvaluationInsideItsReader) {
    struct Slow {
        std::atomic<bool> inside{false};
        std::atomic<bool> released{false};
        std::uint16_t handle = 0;
        std::uint16_t own_call = 0xFFFF;
        static void read(void* context, std::uint16_t, std::uint16_t, kalven_cell* out) {
            auto* self = static_cast<Slow*>(context);
            kalven_value v;
            self->own_call = kalven_evaluate(self->handle, "+1", &v);
            self->inside = true;
            self->inside.notify_all();
            while (!self->released.load()) std::this_thread::sleep_for(1ms);
            out->kind = KALVEN_CELL_NUMBER;
            out->number = 5;
        }
    } slow;
    ASSERT_EQ(CE16CREATEINSTANCE(&slow.handle), KALVEN_OK);
    ASSERT_EQ(kalven_set_cell_reader(slow.handle, Slow::read, &slow), KALVEN_OK);
    std::string outer_text;
    std::thread outer([&] {
        kalven_value v{};
        EXPECT_EQ(kalven_evaluate(slow.handle, "+A1*2+1000", &v), KALVEN_OK);
        outer_text = v.text;
    });
    slow.inside.wait(false);
    std::atomic<bool> second_done{false};
    std::uint16_t second_code = 0xFFFF;
    std::thread second([&] {
        second_code = kalven_set_cell_reader(slow.handle, nullptr, nullptr);
        second_done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(second_done.load()) << "the second call ran while the reader was inside";
    slow.released = true;
    outer.join();
    second.join();
    EXPECT_EQ(slow.own_call, KALVEN_REENTERED);
    EXPECT_EQ(outer_text, "1010");
    EXPECT_EQ(second_code, KALVEN_OK);
    char formula[] = "+A1";
    char result[KALVEN_RESULT_SIZE];
    ASSERT_EQ(CE16CALCNOW(slow.handle, formula, result), KALVEN_OK);
    EXPECT_STREQ(result, "NA");
    CE16DESTROYINSTANCE(slow.handle);
}

TEST(Threads, DestroyWaitsForTheCallInsideAndLaterCallsGet70) {
    Parking parking;
    InstalledHandler handler(park_message, &parking);
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    std::atomic<int> call_code{-1};
    std::thread call = park_a_call(handle, parking, call_code);

    std::atomic<int> destroy_code{-1};
    std::thread destroyer([&] { destroy_code = CE16DESTROYINSTANCE(handle); });
    // A call that comes after the destroy waits too, then finds no instance.
    std::this_thread::sleep_for(20ms);
    std::atomic<int> late_code{-1};
    std::thread late([&] {
        kalven_value v{};
        late_code = kalven_evaluate(handle, "+1", &v);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(destroy_code.load(), -1) << "destroyed while a call was inside";
    EXPECT_EQ(late_code.load(), -1);

    parking.released = true;
    call.join();
    destroyer.join();
    late.join();
    EXPECT_EQ(call_code.load(), KALVEN_ERROR_OPERATOR_STACK_FULL);  // the call finished as it would have
    EXPECT_EQ(destroy_code.load(), KALVEN_OK);
    // The late call either came in before the destroy (and was answered) or
    // after it (and found no instance).
    EXPECT_TRUE(late_code.load() == KALVEN_OK || late_code.load() == KALVEN_NO_INSTANCE) << late_code.load();
    kalven_value v{};
    EXPECT_EQ(kalven_evaluate(handle, "+1", &v), KALVEN_NO_INSTANCE);
    EXPECT_EQ(CE16DESTROYINSTANCE(handle), KALVEN_NO_INSTANCE);
}

// Each of the three calls of `ask` either gave its whole answer or found no
// instance, and once one found none the later ones did too; `gone`: all
// found none.
bool whole_or_gone(const Answer& a, const Answer& expected, bool gone) {
    const bool calc_gone = a.calc_code == KALVEN_NO_INSTANCE;
    const bool evaluate_gone = a.evaluate_code == KALVEN_NO_INSTANCE;
    const bool diagnose_gone = a.diagnose_code == KALVEN_NO_INSTANCE;
    const bool calc_whole = a.calc_code == expected.calc_code && a.calc_text == expected.calc_text;
    const bool evaluate_whole = a.evaluate_code == expected.evaluate_code && a.kind == expected.kind &&
                                a.number_bits == expected.number_bits && a.evaluate_text == expected.evaluate_text;
    const bool diagnose_whole =
        a.diagnose_code == expected.diagnose_code && a.offset == expected.offset && a.reason == expected.reason;
    if (gone) return calc_gone && evaluate_gone && diagnose_gone;
    return (calc_gone || calc_whole) && (evaluate_gone || evaluate_whole) && (diagnose_gone || diagnose_whole) &&
           (!calc_gone || evaluate_gone) && (!evaluate_gone || diagnose_gone);
}

TEST(Threads, DestroyRacingCallsLeavesEveryCallWholeOr70) {
    const std::string formula = "+\"x\"&\"y\"";
    std::uint16_t reference = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&reference), KALVEN_OK);
    const Answer expected = ask(reference, formula);
    CE16DESTROYINSTANCE(reference);

    std::atomic<long> wrong{0};
    for (int round = 0; round < 200; ++round) {
        std::uint16_t handle = 0;
        ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
        std::atomic<bool> destroyed{false};
        std::vector<std::thread> callers;
        for (int c = 0; c < 3; ++c) {
            callers.emplace_back([&] {
                for (int i = 0; i < 50; ++i) {
                    const bool after = destroyed.load();
                    if (!whole_or_gone(ask(handle, formula), expected, after)) ++wrong;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(round * 5));
        if (CE16DESTROYINSTANCE(handle) != KALVEN_OK) ++wrong;
        destroyed = true;
        for (std::thread& t : callers) t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// --- calling back from the message handler ------------------------------------

TEST(Threads, AHandlerMayCallTheInstanceWhoseCallReportsBack) {
    Parking parking;
    parking.released = true;
    InstalledHandler handler(park_message, &parking);
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    parking.call_back_handle = handle;
    park_here = true;
    std::string text = fatal_formula;
    char result[KALVEN_RESULT_SIZE];
    EXPECT_EQ(CE16CALCNOW(handle, text.data(), result), KALVEN_ERROR_OPERATOR_STACK_FULL);
    park_here = false;
    EXPECT_EQ(parking.call_back_code, KALVEN_OK);
    EXPECT_EQ(parking.call_back_text, "AGAIN");
    kalven_value v{};
    EXPECT_EQ(kalven_evaluate(handle, "+10/4", &v), KALVEN_OK);
    EXPECT_STREQ(v.text, "2.5");
    EXPECT_EQ(CE16DESTROYINSTANCE(handle), KALVEN_OK);
}

TEST(Threads, AHandlerThatDestroysItsInstanceEndsItWhenTheCallReturns) {
    Parking parking;
    parking.released = true;
    parking.destroy_from_handler = true;
    InstalledHandler handler(park_message, &parking);
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    parking.call_back_handle = handle;
    park_here = true;
    std::string text = fatal_formula;
    char result[KALVEN_RESULT_SIZE];
    EXPECT_EQ(CE16CALCNOW(handle, text.data(), result), KALVEN_ERROR_OPERATOR_STACK_FULL);
    park_here = false;
    EXPECT_EQ(parking.call_back_code, KALVEN_OK);
    kalven_value v{};
    EXPECT_EQ(kalven_evaluate(handle, "+1", &v), KALVEN_NO_INSTANCE);
    EXPECT_EQ(CE16DESTROYINSTANCE(handle), KALVEN_NO_INSTANCE);
}

// --- the message handler ------------------------------------------------------

struct Tagged {
    MessageCount* counts;
    int tag;
};

void tagged_message_a(std::uint16_t, std::uint16_t, const char*, const char*, void* context) {
    auto* t = static_cast<Tagged*>(context);
    t->counts->count.fetch_add(1, std::memory_order_relaxed);
    if (t->tag != 1) t->counts->wrong_context.fetch_add(1, std::memory_order_relaxed);
}

void tagged_message_b(std::uint16_t, std::uint16_t, const char*, const char*, void* context) {
    auto* t = static_cast<Tagged*>(context);
    t->counts->count.fetch_add(1, std::memory_order_relaxed);
    if (t->tag != 2) t->counts->wrong_context.fetch_add(1, std::memory_order_relaxed);
}

TEST(Threads, TheMessageHandlerIsReplacedWhileCallsRun) {
    MessageCount counts;
    Tagged a{&counts, 1}, b{&counts, 2};
    InstalledHandler handler(tagged_message_a, &a);
    std::atomic<bool> done{false};
    std::thread installer([&] {
        for (int i = 0; !done; ++i) {
            if (i % 2 == 0) {
                kalven_set_message_handler(tagged_message_b, &b);
            } else {
                kalven_set_message_handler(tagged_message_a, &a);
            }
        }
    });
    constexpr int calls = 200;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < thread_count() - 1; ++t) {
        workers.emplace_back([] {
            std::uint16_t handle = 0;
            CE16CREATEINSTANCE(&handle);
            for (int i = 0; i < calls; ++i) {
                std::string text = fatal_formula;
                char result[KALVEN_RESULT_SIZE];
                CE16CALCNOW(handle, text.data(), result);
            }
            CE16DESTROYINSTANCE(handle);
        });
    }
    for (std::thread& w : workers) w.join();
    done = true;
    installer.join();
    // Every message reached one handler, with that handler's own context.
    EXPECT_EQ(counts.count.load(), calls * static_cast<long>(thread_count() - 1));
    EXPECT_EQ(counts.wrong_context.load(), 0);
}

}  // namespace
