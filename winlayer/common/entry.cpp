// How a call record is written and read back: the one format of the call log, from the
// arguments an entry point passes (entry.h) to the parts the tests compare.
#include "common/entry.h"

#include "common/internal.h"

#include <cstdio>

namespace winlayer {

std::string Arg::Format() const {
    switch (kind_) {
        case Kind::Signed: return std::to_string(signed_);
        case Kind::Unsigned: return std::to_string(unsigned_);
        case Kind::Hex: {
            char text[24];
            std::snprintf(text, sizeof text, "%#llx", unsigned_);
            return text;
        }
        case Kind::Pointer: return FormatHandle(pointer_);
        case Kind::Name: return FormatName(text_);
        case Kind::Quoted: return text_ ? std::string(1, '"').append(text_).append(1, '"') : std::string("null");
        case Kind::Text: return text_;
    }
    return {};
}

std::string FormatCall(const char *name, std::initializer_list<Arg> args) {
    std::string text(name);
    text += '(';
    bool first = true;
    for (const Arg &arg : args) {
        if (!first) text += ", ";
        text += arg.Format();
        first = false;
    }
    text += ')';
    return text;
}

void RecordCall(const char *name, std::initializer_list<Arg> args) noexcept {
    try {
        LogCall(FormatCall(name, args));
    } catch (...) {}
}

CallRecord ParseCallRecord(const std::string &line) {
    CallRecord record;
    const size_t open = line.find('(');
    if (open == std::string::npos) {
        record.name = line;
        return record;
    }
    record.name = line.substr(0, open);
    // Quoted names may hold commas and parentheses: only those outside quotes count.
    bool quoted = false;
    size_t start = open + 1;
    size_t i = start;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            record.args.push_back(line.substr(start, i - start));
            start = i + 2;  // past ", "
            ++i;
        } else if (!quoted && c == ')') {
            break;
        }
    }
    if (i > open + 1 || !record.args.empty()) record.args.push_back(line.substr(start, i - start));
    const std::string rest = i < line.size() ? line.substr(i + 1) : std::string();
    if (rest.rfind(" = ", 0) == 0) {
        record.has_result = true;
        record.result = rest.substr(3);
    }
    return record;
}

}  // namespace winlayer
