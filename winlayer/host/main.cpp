// The program start-up on Linux: reads the host's settings, starts the host's display
// and sound, hands WinMain the module, the command-line tail and SW_SHOWDEFAULT, and ends
// the process with WinMain's result, or by the signal that asked it to stop. `--help`
// and `--version` first on the command line are answered instead (host/about.cpp).
// This object library sees only the layer's public include folder, hence the relative path.
#include "host/host_private.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

int RunProgram(int argc, char **argv) {
    using namespace winlayer;
    HostSettings settings = ReadHostSettings();
    host::StartHost(settings);
    host::StartCaptures(settings.capture_dir);

    kernel32::SetCommandLine(host::BuildCommandLine(argc, argv));
    const char *line = GetCommandLineA();
    const char *tail = host::CommandLineTail(line ? line : "");
    // WinMain may write into its tail; it gets a copy of its own.
    std::vector<char> tail_copy(tail, tail + std::char_traits<char>::length(tail) + 1);

    int result = WinMain(GetModuleHandleA(nullptr), nullptr, tail_copy.data(), SW_SHOWDEFAULT);

    host::FinishCaptures();
    // The process ends: the platform reclaims whatever the program still holds (the
    // greeting keeps its picture's block to the end, as a Win32 program may).
    Reset();
    // The display's window is left for the system to take back with the process: SDL's
    // orderly close of a full-screen window first leaves full screen and waits for a
    // window manager's answer (100 ms on X without one), and the greeting has left the
    // display already. Asked to stop, the process ends by its signal at once, leaving the
    // sound device to the system too (the sound library's threads take their time: 160
    // ms measured on X together with the window).
    if (!host::StopRequested()) host::EndHost();
    return result;
}

}  // namespace

int main(int argc, char **argv) {
    if (winlayer::host::AnswerInformationArgument(argc, argv)) return 0;
    // Before the host starts, so that no library it loads takes the signals over.
    winlayer::host::CatchStopSignals();
    int result = 1;
    try {
        result = RunProgram(argc, argv);
    } catch (const std::exception &error) {
        // Only the start-up itself can get here (the Win32 calls keep their exceptions).
        std::fprintf(stderr, "winlayer: the program cannot run (%s)\n", error.what());
    }
    winlayer::host::EndAsSignalled();
    return result;
}
