// The program's module: its fixed handle, its command line, the thread's last error,
// and the reset that puts the whole kernel32 room back to its start.
#include "kernel32/kernel32_private.h"

namespace winlayer::kernel32 {
namespace {

// Where a 32-bit program's image is classically loaded: non-null and recognisable.
const uintptr_t kModuleHandle = 0x00400000;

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
    else
        SetLastError(ERROR_MOD_NOT_FOUND);  // the program loads no other module
    LogCall("GetModuleHandleA(" + (lpModuleName ? std::string("\"") + lpModuleName + "\"" : std::string("null")) +
            ") = " + FormatHandle(result));
    return result;
} catch (...) {
    return OutOfMemory<HMODULE>();
}

LPSTR WINAPI GetCommandLineA(void) { return kernel32::CommandLine().data(); }
