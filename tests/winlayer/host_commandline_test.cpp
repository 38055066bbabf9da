// The start-up's command line: the tail WinMain receives, and the line GetCommandLineA
// gives back, rebuilt from argv.
#include "common/internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace winlayer {
namespace {

struct TailCase {
    const char *line;
    const char *tail;
};

const TailCase kTailCases[] = {
    {"splash", ""},
    {"splash ", ""},
    {"splash a b", "a b"},
    {"splash \t\n\v\f\r  a", "a"},  // every white-space character is skipped
    {"splash a  ", "a  "},          // trailing white space stays in the tail
    {"\"C:\\My Programs\\splash.exe\" -x", "-x"},
    {"\"a b\"c d", "c d"},  // the name ends at its closing quote
    {"\"unterminated name", ""},
    {"\"\" tail", "tail"},
    {"name\"with\"quotes tail", "tail"},  // quotes inside an unquoted name are plain
    {"splash\ttab", "tab"},
    {"splash\rcr", "cr"},
    {"", ""},
    {"   leading", "leading"},  // an empty name, then the white space
};

TEST(CommandLineTail, FollowsTheProgramNameRule) {
    for (const TailCase &c : kTailCases) {
        const char *tail = host::CommandLineTail(c.line);
        EXPECT_STREQ(tail, c.tail) << "line: [" << c.line << "]";
        // The tail is a part of the line itself, not a copy.
        EXPECT_GE(tail, c.line);
        EXPECT_LE(tail, c.line + std::char_traits<char>::length(c.line));
    }
}

struct LineCase {
    std::vector<const char *> argv;
    const char *line;
};

const LineCase kLineCases[] = {
    {{"./splash"}, "./splash"},
    {{"./splash", "a", "b"}, "./splash a b"},
    {{"/opt/my games/splash", "x"}, "\"/opt/my games/splash\" x"},
    {{"splash", "two words"}, "splash \"two words\""},
    {{"splash", ""}, "splash \"\""},
    {{"splash", "say \"hi\""}, "splash \"say \\\"hi\\\"\""},
    {{"splash", "dir with space\\"},
     "splash \"dir with space\\\\\""},            // a final backslash before the closing quote doubles
    {{"splash", "a\\b c"}, "splash \"a\\b c\""},  // other backslashes stay single
    {{"splash", "tab\there"}, "splash \"tab\there\""},
};

TEST(BuildCommandLine, QuotesArgumentsThatNeedIt) {
    for (const LineCase &c : kLineCases) {
        std::string line = host::BuildCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(line, c.line);
    }
}

TEST(BuildCommandLine, TailStartsAtTheFirstArgument) {
    const char *argv[] = {"/opt/my games/splash", "first", "second"};
    std::string line = host::BuildCommandLine(3, argv);
    EXPECT_STREQ(host::CommandLineTail(line.c_str()), "first second");
}

}  // namespace
}  // namespace winlayer
