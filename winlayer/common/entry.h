// The contract every Win32 function of the layer keeps: it writes one record of the call
// to the call log, and no exception leaves it (running out of memory, or any other throw,
// becomes the function's failure result with ERROR_NOT_ENOUGH_MEMORY as the last error).
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

namespace winlayer {

// One argument or result of a call record. It holds the value, not its text, so that
// making one cannot throw: the text is written inside the entry's guard. Numbers are
// decimal and pointers hex ("0x1a2b", "null"), as FormatHandle writes them; the named
// forms cover the rest.
class Arg {
public:
    template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    Arg(T value) noexcept {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            signed_ = value;
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = value;
        }
    }
    Arg(const void *pointer) noexcept : kind_(Kind::Pointer), pointer_(pointer) {}
    Arg(std::nullptr_t) noexcept : kind_(Kind::Pointer), pointer_(nullptr) {}
    // A string argument is written in one of several ways: say which.
    Arg(const char *) = delete;

    // A resource, class or procedure name as FormatName writes it: an integer identifier
    // in decimal, a string in quotes.
    static Arg Name(LPCSTR name) noexcept { return Arg(Kind::Name, name); }
    // A string in quotes whatever its value ("null" for none): file and module names.
    static Arg Quoted(LPCSTR text) noexcept { return Arg(Kind::Quoted, text); }
    // A string pointer written as the pointer it is, as for any other handle.
    static Arg Pointer(LPCSTR pointer) noexcept { return Arg(static_cast<const void *>(pointer)); }
    // Flags in hex with a 0x prefix, and 0 as "0".
    static Arg Hex(unsigned long long flags) noexcept {
        Arg arg(flags);
        arg.kind_ = Kind::Hex;
        return arg;
    }
    // Text written as it stands (a string literal: it is not copied).
    static Arg Text(const char *text) noexcept { return Arg(Kind::Text, text); }

    std::string Format() const;

private:
    enum class Kind { Signed, Unsigned, Hex, Pointer, Name, Quoted, Text };
    Arg(Kind kind, const char *text) noexcept : kind_(kind), text_(text) {}

    Kind kind_;
    union {
        long long signed_;
        unsigned long long unsigned_;
        const void *pointer_;
        const char *text_;
    };
};

// "Name(a, b)": the record of a call with these arguments.
std::string FormatCall(const char *name, std::initializer_list<Arg> args);

// Writes the record of a call, or leaves it out when there is no memory for it: for the
// few functions that go on without their record.
void RecordCall(const char *name, std::initializer_list<Arg> args) noexcept;

// The failure result of an entry point that could not allocate: no exception may reach
// the caller, so each entry point's guard returns this.
template <typename R>
R OutOfMemory(R failure = R{}) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
}

void LogCall(std::string line);

// Runs the body of a Win32 function: records "Name(args)" first, then returns what the
// body returns. Any exception, from the record or the body, ends the call with `failure`
// and ERROR_NOT_ENOUGH_MEMORY; a function without a result just ends.
template <typename Body, typename R = std::invoke_result_t<Body &>>
R Entry(std::type_identity_t<R> failure, const char *name, std::initializer_list<Arg> args, Body &&body) noexcept {
    try {
        LogCall(FormatCall(name, args));
        return body();
    } catch (...) {
        return OutOfMemory<R>(std::move(failure));
    }
}

template <typename Body, typename R = std::invoke_result_t<Body &>>
R Entry(const char *name, std::initializer_list<Arg> args, Body &&body) noexcept {
    if constexpr (std::is_void_v<R>) {
        try {
            LogCall(FormatCall(name, args));
            body();
        } catch (...) {}
    } else {
        return Entry(R{}, name, args, std::forward<Body>(body));
    }
}

// As Entry, for functions whose record shows their result, "Name(args) = result": the
// record is written once the body has returned, the result as `show(result)` gives it
// (an Arg). The arguments are written as they came in.
// The usual way to show a result: numbers in decimal, handles and pointers in hex.
struct AsIs {
    template <typename T>
    T operator()(T result) const noexcept {
        return result;
    }
};

template <typename Body, typename Show, typename R = std::invoke_result_t<Body &>>
R EntryWithResult(std::type_identity_t<R> failure, const char *name, std::initializer_list<Arg> args, Body &&body,
                  Show &&show) noexcept {
    try {
        std::string call = FormatCall(name, args);
        R result = body();
        LogCall(std::move(call) + " = " + Arg(show(result)).Format());
        return result;
    } catch (...) {
        return OutOfMemory<R>(std::move(failure));
    }
}

template <typename Body, typename Show, typename R = std::invoke_result_t<Body &>>
R EntryWithResult(const char *name, std::initializer_list<Arg> args, Body &&body, Show &&show) noexcept {
    return EntryWithResult(R{}, name, args, std::forward<Body>(body), std::forward<Show>(show));
}

// The same guard for a function the call log leaves out.
template <typename Body, typename R = std::invoke_result_t<Body &>>
R EntryWithoutRecord(std::type_identity_t<R> failure, Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return OutOfMemory<R>(std::move(failure));
    }
}

template <typename Body, typename R = std::invoke_result_t<Body &>>
R EntryWithoutRecord(Body &&body) noexcept {
    return EntryWithoutRecord(R{}, std::forward<Body>(body));
}

}  // namespace winlayer
