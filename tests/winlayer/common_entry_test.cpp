// The entry contract: a Win32 function's record is written from its arguments in the one
// call-log format, reads back into the same parts, and any exception its body throws
// becomes the function's failure result with ERROR_NOT_ENOUGH_MEMORY.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/internal.h"

namespace {

class EntryContract : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

[[noreturn]] void Throw(int kind) {
    switch (kind) {
        case 0: throw std::bad_alloc();
        case 1: throw std::length_error("vector");
        default: throw 7;  // not even an exception class
    }
}

// Whatever is thrown, the caller sees the function's own failure value and the error.
TEST_F(EntryContract, AThrowingBodyGivesTheFailureResultAndError) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(winlayer::Entry("Lookup", {1}, [&]() -> HWND { Throw(kind); }), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

        SetLastError(ERROR_SUCCESS);
        HGLOBAL kept = reinterpret_cast<HGLOBAL>(uintptr_t{0x40});
        EXPECT_EQ(winlayer::Entry(kept, "Free", {kept}, [&]() -> HGLOBAL { Throw(kind); }), kept);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(
            winlayer::EntryWithResult(
                COLORREF{CLR_INVALID}, "Pick", {2}, [&]() -> COLORREF { Throw(kind); }, [](COLORREF c) { return c; }),
            CLR_INVALID);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

        // A function without a result ends, leaving the last error as it was.
        SetLastError(ERROR_INVALID_HANDLE);
        bool after = false;
        winlayer::Entry("Pause", {3}, [&] {
            Throw(kind);
            after = true;
        });
        EXPECT_FALSE(after);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // A record written before the body stays; one that shows the result has none to show.
    EXPECT_EQ(winlayer::CallLog(),
              (std::vector<std::string>{"Lookup(1)", "Free(0x40)", "Pause(3)", "Lookup(1)", "Free(0x40)", "Pause(3)",
                                        "Lookup(1)", "Free(0x40)", "Pause(3)"}));
}

// A body that returns is untouched: its result and its own last error come through, and
// the record shows the result as the function asks.
TEST_F(EntryContract, AReturningBodyKeepsItsResultAndError) {
    SetLastError(ERROR_SUCCESS);
    const UINT got = winlayer::EntryWithResult(
        "Count", {winlayer::Arg::Hex(0x42), winlayer::Arg::Hex(0)},
        [] {
            SetLastError(ERROR_INVALID_PARAMETER);
            return UINT{5};
        },
        [](UINT n) { return n; });
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const BOOL found = winlayer::EntryWithResult(
        "Find", {winlayer::Arg::Quoted("a, b")}, [] { return FALSE; },
        [](BOOL f) { return winlayer::Arg::Text(f ? "found" : "null"); });
    EXPECT_EQ(found, FALSE);
    EXPECT_EQ(winlayer::CallLog(), (std::vector<std::string>{"Count(0x42, 0) = 5", "Find(\"a, b\") = null"}));
}

// Records made from generated arguments at the limits of each kind: the text is what the
// log has always written for them (decimal numbers, FormatHandle, FormatName, quoted
// strings), and ParseCallRecord gives back the name, each argument and the result.
TEST_F(EntryContract, RecordsAreWrittenFromTheArgumentsAndReadBack) {
    std::mt19937 random(20270104);
    const std::vector<std::string> strings = {"", "Splash", "a, b", "(x)", "one \"two\"", ",", ") = 1"};
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        std::vector<winlayer::Arg> args;
        std::vector<std::string> texts;
        std::vector<std::string> kept;  // the strings the arguments point at
        kept.reserve(8);
        const int count = static_cast<int>(random() % 8);
        bool ambiguous = false;  // a string holding a quote cannot be read back unambiguously
        for (int i = 0; i < count; ++i) {
            const uint64_t bits = (uint64_t{random()} << 32) | random();
            switch (random() % 7) {
                case 0: {
                    const long long limits[] = {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                static_cast<long long>(bits)};
                    const long long v = limits[random() % 5];
                    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                        args.emplace_back(static_cast<int>(v));
                        texts.push_back(std::to_string(static_cast<int>(v)));
                    } else {
                        args.emplace_back(v);
                        texts.push_back(std::to_string(v));
                    }
                    break;
                }
                case 1: {
                    const UINT v = random() % 2 ? static_cast<UINT>(bits) : std::numeric_limits<UINT>::max();
                    args.emplace_back(v);
                    texts.push_back(std::to_string(v));
                    break;
                }
                case 2: {
                    const void *p =
                        random() % 4 ? reinterpret_cast<const void *>(static_cast<uintptr_t>(bits)) : nullptr;
                    args.emplace_back(p);
                    texts.push_back(winlayer::FormatHandle(p));
                    break;
                }
                case 3: {
                    LPCSTR id = MAKEINTRESOURCEA(random() % 0x10000);
                    args.push_back(winlayer::Arg::Name(id));
                    texts.push_back(winlayer::FormatName(id));
                    break;
                }
                case 4: {
                    kept.push_back(strings[random() % strings.size()]);
                    ambiguous |= kept.back().find('"') != std::string::npos;
                    args.push_back(winlayer::Arg::Name(kept.back().c_str()));
                    texts.push_back(winlayer::FormatName(kept.back().c_str()));
                    break;
                }
                case 5: {
                    const UINT v = static_cast<UINT>(bits);
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "%#x", v);
                    args.push_back(winlayer::Arg::Hex(v));
                    texts.emplace_back(hex);
                    break;
                }
                default:
                    args.push_back(winlayer::Arg::Quoted(nullptr));
                    texts.emplace_back("null");
                    break;
            }
        }
        std::string expected = "Call(";
        for (size_t i = 0; i < texts.size(); ++i) expected += (i ? ", " : "") + texts[i];
        expected += ")";
        // An initializer list of the generated arguments, whatever their number.
        std::string line;
        switch (args.size()) {
            case 0: line = winlayer::FormatCall("Call", {}); break;
            case 1: line = winlayer::FormatCall("Call", {args[0]}); break;
            case 2: line = winlayer::FormatCall("Call", {args[0], args[1]}); break;
            case 3: line = winlayer::FormatCall("Call", {args[0], args[1], args[2]}); break;
            case 4: line = winlayer::FormatCall("Call", {args[0], args[1], args[2], args[3]}); break;
            case 5: line = winlayer::FormatCall("Call", {args[0], args[1], args[2], args[3], args[4]}); break;
            case 6: line = winlayer::FormatCall("Call", {args[0], args[1], args[2], args[3], args[4], args[5]}); break;
            default:
                line = winlayer::FormatCall("Call", {args[0], args[1], args[2], args[3], args[4], args[5], args[6]});
                break;
        }
        ASSERT_EQ(line, expected);
        if (ambiguous) continue;
        const bool with_result = random() % 2;
        if (with_result) line += " = " + (random() % 3 ? std::to_string(random()) : std::string("null"));
        const winlayer::CallRecord record = winlayer::ParseCallRecord(line);
        EXPECT_EQ(record.name, "Call");
        EXPECT_EQ(record.args, texts);
        EXPECT_EQ(record.has_result, with_result);
        if (with_result) {
            EXPECT_EQ(" = " + record.result, line.substr(expected.size()));
        }
    }
}

}  // namespace
