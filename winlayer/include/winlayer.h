// The layer's own face: the host's settings and the hooks that tests use (fault
// injection, a virtual clock, records of calls and messages, a replaceable resource
// set, live-handle counts, the in-memory screen and sound). Never included by shell/ or dib/.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace winlayer {

// ---- State ------------------------------------------------------------------

// Puts the whole layer back into its start-up state: no windows, classes, queued
// messages, GDI objects, open files or fault rules; the module's own resources; the
// real clock. Global memory blocks still allocated are freed.
void Reset();

// ---- Live handles -------------------------------------------------------------

enum class HandleKind { GlobalBlock, LocalBlock, File, Window, DeviceContext, Brush, Bitmap, Palette };

// Handles of the kind that exist now; stock objects and the screen's own device
// context are not counted.
size_t LiveHandles(HandleKind kind);

// ---- Fault injection ------------------------------------------------------------

// Makes the nth memory allocation from now fail (GlobalAlloc, a growing GlobalReAlloc,
// LocalAlloc, and the layer's own pixel storage: bitmaps, decoded DIBs, scratch), as the
// platform fails: the call's failure result and ERROR_NOT_ENOUGH_MEMORY. 1 is the next
// one; 0 switches the rule off. The rule fires once.
void FailAllocation(unsigned nth);

// Refuses memory blocks larger than bytes (as a smaller address space would), until
// Reset(); the default is what a 32-bit process could ever get.
void LimitBlockSize(size_t bytes);

// The largest single memory block or pixel store allocated since the last Reset(): what
// a limit on one allocation would have had to allow.
size_t LargestAllocation();

// Memory allocations made since the last Reset() or ResetAllocationCount().
unsigned AllocationCount();
void ResetAllocationCount();

// Makes the nth call from now of the named Win32 function fail as the platform fails
// (for example "RegisterClassA", "CreateWindowExA", "GlobalLock", "_lread"). With
// every_call the rule fires on that call and every one after it. Rules last until
// ClearCallFailures() or Reset().
void FailCall(const std::string &function, unsigned nth, bool every_call = false);
void ClearCallFailures();

// Lets the nth GetDIBits call from now answer with its header changed by edit, as a
// platform that counts otherwise would, for the callers' checks. Until Reset().
void EditDIBitsAnswer(unsigned nth, std::function<void(BITMAPINFOHEADER *)> edit);

// ---- Clock ----------------------------------------------------------------------

// With the virtual clock, Sleep and sound playing advance time instantly instead of
// waiting; GetTickCount and Now() report it.
void UseVirtualClock(bool on);
uint64_t NowMs();

// ---- Records of calls and messages ------------------------------------------------

// Platform calls the rooms record, one line each, e.g. "PlaySoundA(4) = 1",
// "Sleep(1000)", "MessageBeep(48)", "DeleteObject(bitmap) = 1".
void ClearCallLog();
const std::vector<std::string> &CallLog();
// How the call record writes its arguments: a handle or pointer in hex ("0x1a2b"), a
// name that may be an integer identifier or atom (decimal, or the string quoted), and a
// run of numbers each after ", ". Null is "null".
std::string FormatHandle(const void *handle);
std::string FormatName(LPCSTR name);
std::string FormatNumbers(std::initializer_list<long long> values);

// A call record taken apart: "GlobalLock(0x10) = 0x7f0000" has the name "GlobalLock",
// the arguments {"0x10"} and the result "0x7f0000"; "GetFocus()" has no arguments and no
// result. Quoted names keep their quotes, and a comma inside them splits nothing (the
// record does not escape quotes, so a name holding '"' itself is not read back).
struct CallRecord {
    std::string name;
    std::vector<std::string> args;
    bool has_result = false;
    std::string result;
};
CallRecord ParseCallRecord(const std::string &line);

// Every message a window procedure receives, in delivery order.
struct MessageRecord {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int depth;            // 0 for a message delivered from outside any window procedure
    bool posted;          // retrieved from the queue and dispatched, not sent
    uint64_t call_index;  // CallLog().size() when it was delivered: orders messages against calls
};
void ClearMessageLog();
const std::vector<MessageRecord> &MessageLog();

// ---- Resources ----------------------------------------------------------------------

// Serves FindResourceA and friends from this compiled resource image (.res format, as
// windres writes it) instead of the module's embedded one. The bytes are copied.
void SetResourceImage(const void *image, size_t size);
void UseModuleResources();

// Builds a .res image from entries, for tests that need a resource set of their own.
struct ResourceEntry {
    std::string type;  // "#500" for an integer type, otherwise a name
    std::string name;  // "#101" for an integer name, otherwise a name
    WORD language = 0;
    std::vector<uint8_t> data;
};
std::vector<uint8_t> BuildResourceImage(const std::vector<ResourceEntry> &entries);
// The resource set FindResourceA serves now, in the order the image stores it.
std::vector<ResourceEntry> ResourceEntries();

// ---- Screen -----------------------------------------------------------------------

// The screen's size (GetSystemMetrics, window DCs, the presenter). Clears the screen
// to black. False, the screen unchanged, for a size of no pixels or above the surface
// limit, or when its memory cannot be had.
bool SetScreenSize(int width, int height);
int ScreenWidth();
int ScreenHeight();
// Several monitors tiling the screen, as rectangles of it: the first is the primary and
// sits at the origin, none reaches left of or above it; the screen becomes the smallest
// rectangle holding them all, cleared to black. False, nothing changed, otherwise or
// beyond the surface limit. SetScreenSize makes one monitor of the whole screen.
bool SetScreenMonitors(const std::vector<RECT> &monitors);
std::vector<RECT> ScreenMonitors();
// Where the mouse pointer is on the screen (GetCursorPos); until set, the primary
// monitor's centre.
void SetCursorPosition(int x, int y);
POINT CursorPosition();
// A pixel of the screen as 0x00RRGGBB (not COLORREF order).
uint32_t ScreenPixel(int x, int y);
// Writes the screen as it stands now to a PNG file; false on failure.
bool WriteScreenPng(const std::string &path);

// ---- Sound ------------------------------------------------------------------------

// Makes the next n PlaySoundA calls with a sound refuse to play (FALSE); -1 refuses
// every call until changed.
void RefuseSounds(int n);
// Everything the sound service played since Reset(), as raw sample bytes, with the
// format of the first clip played (0 when nothing played).
const std::vector<uint8_t> &PlayedSound();
struct SoundFormat {
    WORD channels = 0;
    DWORD samples_per_second = 0;
    WORD bits_per_sample = 0;
};
SoundFormat PlayedSoundFormat();
// Writes what was played as a RIFF WAVE file; false on failure or when nothing played.
bool WritePlayedSoundWav(const std::string &path);

// ---- Host ---------------------------------------------------------------------------

// The host's settings, from the environment (WINLAYER_SCREEN=WxH, or several monitors as
// WxH[+X+Y],WxH[+X+Y],... where one without a place sits right of the one before, top
// edges level; WINLAYER_CURSOR=X,Y; WINLAYER_CAPTURE=DIR, WINLAYER_HEADLESS=1,
// WINLAYER_HOST=...), read once by the program start-up. A value
// that cannot be used counts as unset and leaves one line in problems (the screen's:
// screen_problem, finished by the host once it knows the size used instead).
struct HostSettings {
    int screen_width = 0;  // 0: the display's size, or 1024 x 768 headless
    int screen_height = 0;
    std::vector<RECT> monitors;  // two or more: the screen as these monitors (screen_* unset)
    bool cursor_set = false;     // WINLAYER_CURSOR: where the mouse pointer starts
    POINT cursor = {0, 0};
    std::string capture_dir;  // empty: no captures
    bool headless = false;
    // The backends asked for by name; empty: chosen automatically (the display's backend
    // when a display is reachable, headless otherwise; the sound follows the display).
    std::string display_backend;
    std::string audio_backend;
    std::string screen_problem;  // "WINLAYER_SCREEN=... is ...", without what is used instead
    std::vector<std::string> problems;
};
HostSettings ReadHostSettings();

// Input as the host delivers it: a left click at a screen position is posted to the
// window under it as WM_LBUTTONDOWN and WM_LBUTTONUP.
void PostMouseClick(int x, int y);
// A key pressed and released (a virtual-key code) is posted to the focus window, else
// the active one, as WM_KEYDOWN and WM_KEYUP; nothing when there is neither.
void PostKeyPress(UINT vk);

}  // namespace winlayer
