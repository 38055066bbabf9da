// The program's module: its fixed handle, its command line, the thread's last error,
// and the reset that puts the whole kernel32 room back to its start.
#include "kernel32/kernel32_private.h"

#include <cctype>
#include <cstring>

namespace winlayer::kernel32 {
namespace {

// Where a 32-bit program's image is classically loaded: non-null and recognisable.
const uintptr_t kModuleHandle = 0x00400000;
// user32, which every program with a window has loaded, for the calls a program looks up
// at run time because older systems lack them.
const uintptr_t kUser32Handle = 0x77d00000;

// An address as GetProcAddress hands it out; the caller casts it back to its own type.
template <typename F>
FARPROC AsFarProc(F *function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct Export {
    const char *name;
    FARPROC address;
};

const Export kUser32Exports[] = {
    {"MonitorFromPoint", AsFarProc(&MonitorFromPoint)},
    {"GetMonitorInfoA", AsFarProc(&GetMonitorInfoA)},
    {"EnumDisplayMonitors", AsFarProc(&EnumDisplayMonitors)},
    {"GetCursorPos", AsFarProc(&GetCursorPos)},
};

// Module names compare without regard to case, with or without the ".dll".
bool IsUser32(const char *name) {
    std::string text;
    for (const char *p = name; *p; ++p) text += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text == "user32" || text == "user32.dll";
}

thread_local DWORD t_lastError = ERROR_SUCCESS;

std::string &CommandLine() {
    static std::string line;
    return line;
}

}  // namespace

HMODULE ModuleHandle() { return reinterpret_cast<HMODULE>(kModuleHandle); }

void SetCommandLine(const std::string &command_line) { CommandLine() = command_line; }

void Reset() {
    ResetFiles();
    ResetMemory();
    ResetResources();
    ResetClock();
    t_lastError = ERROR_SUCCESS;
}

}  // namespace winlayer::kernel32

using namespace winlayer;

DWORD WINAPI GetLastError(void) { return kernel32::t_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { kernel32::t_lastError = dwErrCode; }

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) try {
    HMODULE result = nullptr;
    if (lpModuleName == nullptr)
        result = kernel32::ModuleHandle();
    else if (kernel32::IsUser32(lpModuleName))
        result = reinterpret_cast<HMODULE>(kernel32::kUser32Handle);
    else
        SetLastError(ERROR_MOD_NOT_FOUND);  // the program loads no other module
    LogCall("GetModuleHandleA(" + (lpModuleName ? std::string("\"") + lpModuleName + "\"" : std::string("null")) +
            ") = " + FormatHandle(result));
    return result;
} catch (...) {
    return OutOfMemory<HMODULE>();
}

// By name only; FailCall("GetProcAddress") stands in for a system without the call.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) try {
    FARPROC result = nullptr;
    const bool named = lpProcName && !IS_INTRESOURCE(lpProcName);
    if (reinterpret_cast<uintptr_t>(hModule) != kernel32::kUser32Handle) {
        SetLastError(hModule ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
    } else if (!ShouldFailCall("GetProcAddress")) {
        for (const kernel32::Export &e : kernel32::kUser32Exports)
            if (named && std::strcmp(e.name, lpProcName) == 0) result = e.address;
        if (!result) SetLastError(ERROR_PROC_NOT_FOUND);
    } else {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    LogCall("GetProcAddress(" + FormatHandle(hModule) + ", " + FormatName(lpProcName) +
            ") = " + (result ? "found" : "null"));
    return result;
} catch (...) {
    return OutOfMemory<FARPROC>();
}

LPSTR WINAPI GetCommandLineA(void) { return kernel32::CommandLine().data(); }
