// The inputs of the differential checks, drawn from a byte stream: the
// bytes of a seeded generator in the test suite, the bytes a fuzzer gives
// in fuzz_fast_paths. Every draw reads the bytes it needs from the stream
// (the fewest that cover the choice), so the same generator is a random
// generator in the one and follows the fuzzer's bytes in the other; a
// fuzzer's bytes that run out read as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace kalven::testing {

class Draw {
public:
    // An endless stream from a fixed seed.
    explicit Draw(std::uint64_t seed) : random_(seed) {}
    // The n bytes at `data`, then zeros.
    Draw(const std::uint8_t* data, std::size_t n) : data_(data), size_(n), from_bytes_(true) {}

    std::uint8_t byte() {
        if (from_bytes_) return at_ < size_ ? data_[at_++] : 0;
        if (left_ == 0) {
            bits_ = random_();
            left_ = 8;
        }
        --left_;
        const auto b = static_cast<std::uint8_t>(bits_);
        bits_ >>= 8;
        return b;
    }

    // Any 64 bits.
    std::uint64_t word() { return bits(64); }

    // The low `n` bits of the next bytes (n from 1 to 64).
    std::uint64_t bits(int n) {
        std::uint64_t v = 0;
        for (int got = 0; got < n; got += 8) v |= std::uint64_t{byte()} << got;
        return n >= 64 ? v : v & ((std::uint64_t{1} << n) - 1);
    }

    // 0 to n - 1 (0 for n of 0 or 1).
    std::uint64_t below(std::uint64_t n) {
        if (n <= 1) return 0;
        int width = 0;
        while (width < 64 && (n - 1) >> width != 0) width += 8;
        return bits(width) % n;
    }

    // True one time in n.
    bool one_in(std::uint64_t n) { return below(n) == 0; }

    // One of the characters.
    char from(std::string_view characters) { return characters[below(characters.size())]; }

    // Up to `longest` characters from the set.
    std::string text(std::string_view characters, std::size_t longest) {
        std::string t(below(longest + 1), '\0');
        for (char& c : t) c = from(characters);
        return t;
    }

    // Up to `longest` bytes of any value but the terminator.
    std::string bytes(std::size_t longest) {
        std::string t(below(longest + 1), '\0');
        for (char& c : t) c = static_cast<char>(1 + below(255));
        return t;
    }

private:
    std::mt19937_64 random_{0};
    std::uint64_t bits_ = 0;
    int left_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    bool from_bytes_ = false;
};

}  // namespace kalven::testing
