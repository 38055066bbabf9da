// The command line as the platform keeps it: rebuilt from argv for GetCommandLineA,
// and the tail that the start-up hands to WinMain.
#include "common/internal.h"

#include <cstring>

namespace winlayer::host {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool NeedsQuotes(const char *arg) {
    if (*arg == '\0') return true;
    for (const char *p = arg; *p; ++p)
        if (IsBlank(*p) || *p == '"') return true;
    return false;
}

// Quotes an argument so that the platform's argument splitting gives it back: a quote
// is escaped with a backslash, and backslashes are doubled where they precede a quote.
void AppendQuoted(std::string &line, const char *arg) {
    line += '"';
    size_t backslashes = 0;
    for (const char *p = arg; *p; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        if (*p == '"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, '\\');
        backslashes = 0;
        line += *p;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string BuildCommandLine(int argc, const char *const *argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        const char *arg = argv[i] ? argv[i] : "";
        if (i == 0) {
            // The program name is taken verbatim up to its closing quote: no escapes.
            bool quote = *arg == '\0' || std::strpbrk(arg, " \t\n\v\f\r") != nullptr;
            if (quote) line += '"';
            for (const char *p = arg; *p; ++p)
                if (*p != '"') line += *p;
            if (quote) line += '"';
        } else if (NeedsQuotes(arg)) {
            AppendQuoted(line, arg);
        } else {
            line += arg;
        }
    }
    return line;
}

const char *CommandLineTail(const char *command_line) {
    if (!command_line) return "";
    const char *p = command_line;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && !IsBlank(*p)) ++p;
    }
    while (IsBlank(*p)) ++p;
    return p;
}

}  // namespace winlayer::host
