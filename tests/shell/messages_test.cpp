// The messages the two window procedures receive in one run, in the points the greeting
// relies on, against the sequence recorded on Wine (tests/wine/greeting_messages.txt,
// checked there by the Windows build under Wine).
#include "shell_fixture.h"

#include <cstdio>
#include <fstream>

namespace {

const char *Kept(UINT message) {
    switch (message) {
        case WM_ACTIVATE: return "WM_ACTIVATE";
        case WM_PAINT: return "WM_PAINT";
        case WM_DESTROY: return "WM_DESTROY";
        case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    }
    return nullptr;
}

std::vector<std::string> Golden() {
    std::vector<std::string> lines;
    std::ifstream in(GREETING_MESSAGES);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

class GreetingMessages : public ShellTest {};

TEST_F(GreetingMessages, MatchTheSequenceRecordedOnWine) {
    ASSERT_EQ(RunGreeting(), 0);
    HWND backdrop = NthCreated(0);
    std::vector<std::string> seen;
    for (const winlayer::MessageRecord &r : winlayer::MessageLog()) {
        const char *name = Kept(r.message);
        if (!name || (r.hwnd != backdrop && r.hwnd != g_hwndPicture)) continue;
        char line[128];
        std::snprintf(line, sizeof line, "%d %s %s %s", r.depth, r.hwnd == backdrop ? "backdrop" : "picture",
                      r.posted ? "dispatched" : "sent", name);
        std::string text = line;
        if (r.message == WM_ACTIVATE) {
            std::snprintf(line, sizeof line, " wParam=0x%08X", static_cast<unsigned>(r.wParam));
            text += line;
        }
        seen.push_back(text);
    }
    std::vector<std::string> golden = Golden();
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(seen, golden);
}

}  // namespace
