// The program's module: its fixed handle, its command line, the thread's last error,
// and the reset that puts the whole kernel32 room back to its start.
#include "kernel32/kernel32_private.h"

#include <cctype>
#include <cstring>

namespace winlayer::kernel32 {
namespace {

// Where a 32-bit program's image is classically loaded: non-null and recognisable.
const uintptr_t kModuleHandle = 0x00400000;
// The system libraries whose calls a program looks up at run time because older systems
// lack them: user32, which every program with a window has loaded, and msimg32, which
// LoadLibraryA loads.
const uintptr_t kUser32Handle = 0x77d00000;
const uintptr_t kMsimg32Handle = 0x76b00000;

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

const Export kMsimg32Exports[] = {
    {"AlphaBlend", AsFarProc(&AlphaBlend)},
};

struct Library {
    const char *name;
    uintptr_t handle;
    bool loaded_at_start;  // GetModuleHandleA finds it without a LoadLibraryA first
    const Export *exports;
    size_t count;
};

const Library kLibraries[] = {
    {"user32", kUser32Handle, true, kUser32Exports, sizeof kUser32Exports / sizeof *kUser32Exports},
    {"msimg32", kMsimg32Handle, false, kMsimg32Exports, sizeof kMsimg32Exports / sizeof *kMsimg32Exports},
};

// Module names compare without regard to case, with or without the ".dll".
const Library *FindLibrary(const char *name) {
    std::string text;
    for (const char *p = name; *p; ++p) text += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (text.size() > 4 && text.compare(text.size() - 4, 4, ".dll") == 0) text.resize(text.size() - 4);
    for (const Library &library : kLibraries)
        if (text == library.name) return &library;
    return nullptr;
}

const Library *LibraryOfHandle(HMODULE module) {
    for (const Library &library : kLibraries)
        if (reinterpret_cast<uintptr_t>(module) == library.handle) return &library;
    return nullptr;
}

bool &Msimg32Loaded() {
    static bool loaded = false;
    return loaded;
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
    Msimg32Loaded() = false;
    t_lastError = ERROR_SUCCESS;
}

}  // namespace winlayer::kernel32

using namespace winlayer;

DWORD WINAPI GetLastError(void) { return kernel32::t_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { kernel32::t_lastError = dwErrCode; }

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    return EntryWithResult(
        "GetModuleHandleA", {Arg::Quoted(lpModuleName)},
        [&]() -> HMODULE {
            HMODULE result = nullptr;
            if (lpModuleName == nullptr)
                result = kernel32::ModuleHandle();
            else if (const kernel32::Library *library = kernel32::FindLibrary(lpModuleName);
                     library && (library->loaded_at_start || kernel32::Msimg32Loaded()))
                result = reinterpret_cast<HMODULE>(library->handle);
            else
                SetLastError(ERROR_MOD_NOT_FOUND);  // the program loads no other module
            return result;
        },
        AsIs{});
}

// By name only; FailCall("GetProcAddress") stands in for a system without the call.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    return EntryWithResult(
        "GetProcAddress", {hModule, Arg::Name(lpProcName)},
        [&]() -> FARPROC {
            FARPROC result = nullptr;
            const bool named = lpProcName && !IS_INTRESOURCE(lpProcName);
            const kernel32::Library *library = kernel32::LibraryOfHandle(hModule);
            if (!library) {
                SetLastError(hModule ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
            } else if (!ShouldFailCall("GetProcAddress")) {
                for (size_t i = 0; i < library->count; ++i)
                    if (named && std::strcmp(library->exports[i].name, lpProcName) == 0)
                        result = library->exports[i].address;
                if (!result) SetLastError(ERROR_PROC_NOT_FOUND);
            } else {
                SetLastError(ERROR_PROC_NOT_FOUND);
            }
            return result;
        },
        [](FARPROC found) { return Arg::Text(found ? "found" : "null"); });
}

// Only the system libraries above load; FailCall("LoadLibraryA") stands in for a system
// without the library.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    return EntryWithResult(
        "LoadLibraryA", {Arg::Quoted(lpLibFileName)},
        [&]() -> HMODULE {
            HMODULE result = nullptr;
            const kernel32::Library *library = lpLibFileName ? kernel32::FindLibrary(lpLibFileName) : nullptr;
            if (!library || ShouldFailCall("LoadLibraryA")) {
                SetLastError(ERROR_MOD_NOT_FOUND);
            } else {
                if (library->handle == kernel32::kMsimg32Handle) kernel32::Msimg32Loaded() = true;
                result = reinterpret_cast<HMODULE>(library->handle);
            }
            return result;
        },
        AsIs{});
}

LPSTR WINAPI GetCommandLineA(void) { return kernel32::CommandLine().data(); }
