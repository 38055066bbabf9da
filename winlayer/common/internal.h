// What the layer's rooms need of one another: the screen surface, fault rules, the
// call and message records, window device contexts and the host's seam. Each function
// is implemented by the room named in its namespace.
#pragma once

#include <windows.h>
#include <winlayer.h>

#include "common/entry.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <utility>
#include <string>
#include <vector>

namespace winlayer {

// The largest surface the layer makes, bitmap, decoded DIB or scratch, in pixels (4 bytes
// each): beyond it a request fails as out of memory, and no size arithmetic can overflow.
constexpr int64_t kMaxSurfacePixels = int64_t{1} << 26;
constexpr size_t kMaxPixelBytes = static_cast<size_t>(kMaxSurfacePixels) * 4;

// Storage for pixels, always zero when fresh: large surfaces come straight from the
// kernel, with huge pages where it offers them (as large global blocks do), so that a big
// bitmap does not cost a page fault for every 4 KiB. Every request counts against the
// surface limit and the allocation fault rule; a refusal throws std::bad_alloc, which the
// entry points turn into their failure result. Defined in common/pixels.cpp.
void *AllocatePixels(size_t bytes);
void FreePixels(void *pixels, size_t bytes);

// Large storage straight from the kernel, zero when fresh: whole 2 MiB pages starting on
// a 2 MiB boundary, so that huge pages can back all of it and no 4 KiB page faults are
// left at its ends. Lengths come from LargeMappingLength (0: too large). Null on failure.
// Pixel stores and memory blocks of kMappedThreshold bytes or more take this path.
inline constexpr size_t kMappedThreshold = size_t{2} << 20;
size_t LargeMappingLength(size_t bytes);
void *MapLarge(size_t length);
void UnmapLarge(void *mapping, size_t length);
void *RemapLarge(void *mapping, size_t old_length, size_t new_length);

// Asks for small pages behind large pixel storage (from AllocatePixels) that one thread
// will write scattered over time, as an RLE stream does: on hosts that take free huge
// pages back, a fresh huge page costs far more to fault in than the small pages a
// single writer touches (measured 224 against 74 ms for a 4096 x 4096 RLE8 decode).
// Banded writers keep huge pages, whose faults they take side by side.
void PreferSmallPages(void *pixels, size_t bytes);

// Backs the first `bytes` of large pixel storage with memory now, in one system call
// rather than a fault a page: for storage that is written all over straight away, as
// the screen is at start-up. Where the system cannot, the pages fault in as before.
void PopulatePixels(void *pixels, size_t bytes);

// Backs the whole pages inside [start, start + bytes) with memory now, for memory this
// thread is about to write all of: one system call in place of a fault a page, and when
// each band of a job does it for its own part, the faults are taken side by side. Does
// nothing for short ranges, or where the system cannot.
void PopulateForWriting(void *start, size_t bytes);

// Backing pages hinted huge that takes longer than this a page (0.5 ms unless set) withdraws
// the hint from the rest of their mapping, which then takes small pages. Tests set it.
void SetSlowHugePage(int64_t nanoseconds);

template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U> &) {}
    T *allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T *>(AllocatePixels(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) { FreePixels(p, n * sizeof(T)); }
    // Fresh storage is already zero: value-initialising it again would only write every
    // page once more.
    template <typename U>
    void construct(U *) {}
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const PixelAllocator<U> &) const {
        return true;
    }
};

// One byte for each pixel of a surface (which pixels an RLE stream drew), stored and
// limited as pixels are.
using PixelMask = std::vector<uint8_t, PixelAllocator<uint8_t>>;

// A 32-bit pixel surface, pixels as 0x00RRGGBB, top row first.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t, PixelAllocator<uint32_t>> pixels;

    // The size changes only once the storage is there: a refused allocation leaves the
    // surface as it was.
    void Resize(int w, int h, uint32_t fill = 0) {
        size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        if (fill != 0) {
            pixels.assign(count, fill);
        } else {
            // Black is what fresh storage holds: take new storage rather than clearing the old.
            decltype(pixels) fresh;
            fresh.resize(count);
            pixels.swap(fresh);
        }
        width = w;
        height = h;
    }
    uint32_t *Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const uint32_t *Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// common/: fault rules and records.
// True when a FailCall rule says this call of the named function must fail.
bool ShouldFailCall(const char *function);
// True when the FailAllocation rule says this allocation must fail; counts it.
bool ShouldFailAllocation();
// Applies an EditDIBitsAnswer rule to the header a successful GetDIBits call answers with.
void EditDIBitsHeader(BITMAPINFOHEADER *header);
// Records the length of a block or pixel store just allocated (LargestAllocation).
void NoteAllocation(size_t bytes);

void LogMessage(const MessageRecord &record);

// common/screen.cpp: the one screen of the session.
Surface &Screen();

// WriteScreenPng and WritePlayedSoundWav with the name taken relative to an open folder.
bool WriteScreenPngAt(int folder, const std::string &name);
bool WritePlayedSoundWavAt(int folder, const std::string &name);

namespace kernel32 {
size_t LiveGlobalBlocks();
size_t LiveLocalBlocks();
size_t OpenFiles();
void Reset();
// Advances the clock by ms: waits on the real clock, or moves the virtual one.
void Wait(DWORD ms);
// The command line GetCommandLineA returns, set by the program start-up.
void SetCommandLine(const std::string &command_line);
// The module handle GetModuleHandleA(NULL) returns.
HMODULE ModuleHandle();
}  // namespace kernel32

namespace gdi {
// A device context that draws on the screen: logical (0, 0) is the screen point
// origin, and drawing is clipped to the union of clip (screen coordinates).
HDC CreateScreenDC(POINT origin, const std::vector<RECT> &clip);
void SetScreenDCGeometry(HDC dc, POINT origin, const std::vector<RECT> &clip);
void DeleteScreenDC(HDC dc);
// The colour of a solid brush (stock or created); false for anything else.
bool BrushColor(HBRUSH brush, COLORREF *color);
size_t LiveDeviceContexts();
size_t LiveBrushes();
size_t LiveBitmaps();
size_t LivePalettes();
void Reset();
}  // namespace gdi

namespace user32 {
size_t LiveWindows();
void Reset();
// The window under a screen point that receives input (the deepest visible child), or null.
HWND WindowFromScreenPoint(int x, int y);
}  // namespace user32

namespace winmm {
void Reset();
// Reads a RIFF WAVE image whose length comes from its own RIFF header; false for
// anything but well-formed 8- or 16-bit PCM.
bool ParseWave(const void *image, SoundFormat *format, std::vector<uint8_t> *samples);
}  // namespace winmm

namespace host {
// The display window's title: the text of the program's first top-level window that
// has one (its taskbar name on the platform), in the ANSI code page 1252.
void SetTitle(const std::string &title);
// Shows the screen on the display (a no-op headless). Called when painting ends and
// before the thread blocks.
void Present();
// Keeps the display window alive while the thread is blocked: handles its events and
// posts the input it carries. Returns at once headless.
void PumpEvents();
// The last window left the screen: the display shows the desktop at once, since no
// paint follows (at a program's end, no frame would), while the screen keeps its pixels.
void ShowDesktop();
// Plays raw PCM through the sound backend, to its end or until a stop is asked for;
// *played_bytes says how much of it was played. False when there is no device or it
// refuses the format. Headless: a silent sink that takes the clip's playing time.
bool PlayPcm(const SoundFormat &format, const uint8_t *data, size_t size, size_t *played_bytes);
// The sound without waiting, through the sound backend: false as PlayPcm's, else the clip
// plays on (data stays valid until the stop); StopPcm ends the clip StartPcm began, if
// any, and says how many of its bytes had played.
bool StartPcm(const SoundFormat &format, const uint8_t *data, size_t size);
size_t StopPcm();
// True once SIGINT, SIGTERM, SIGHUP or SIGQUIT has come: the program is to end as its sound's end
// ends it, so sounds and waits return early and any message loop gets its quit message.
bool StopRequested();
// Writes a file through a fresh temporary file in the same folder (created exclusively,
// never through a link) renamed into place, so that the file is either complete or
// absent; a link at the path is replaced, not followed. write gets the open file. The
// name is taken relative to the open folder `folder` (AT_FDCWD: the current one).
bool WriteFileAtomically(int folder, const std::string &name, const std::function<bool(FILE *file)> &write);
bool WriteFileAtomically(const std::string &path, const std::function<bool(FILE *file)> &write);
// Writes the screen capture, when captures are on and none has been written yet.
void CaptureScreenOnce();
// The command line as the platform builds it from argv: arguments holding white space
// (or quotes, or nothing) are quoted.
std::string BuildCommandLine(int argc, const char *const *argv);
// The command-line tail WinMain receives: the program name removed (a quoted name up to
// and including its closing quote, any other up to the first white space), then the
// white space after it skipped.
const char *CommandLineTail(const char *command_line);
}  // namespace host

}  // namespace winlayer
