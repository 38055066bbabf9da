// The clock: the real monotonic clock, or a virtual one that tests advance instantly,
// and the one wait that Sleep and the sound sink block in.
#include "kernel32/kernel32_private.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace winlayer {
namespace kernel32 {
namespace {

constexpr DWORD kPumpIntervalMs = 10;  // the display stays responsive while we block

struct ClockState {
    bool virtual_clock = false;
    uint64_t virtual_now = 0;
};

ClockState &Clock() {
    static ClockState state;
    return state;
}

uint64_t RealNowMs() {
    auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

}  // namespace

void Wait(DWORD ms) {
    ClockState &clock = Clock();
    if (clock.virtual_clock) {
        clock.virtual_now += ms;
        return;
    }
    if (ms == 0) {
        host::PumpEvents();
        std::this_thread::yield();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        host::PumpEvents();
        auto now = std::chrono::steady_clock::now();
        // A program asked to stop waits no longer.
        if (now >= deadline || host::StopRequested()) return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(kPumpIntervalMs)));
    }
}

void ResetClock() { Clock() = ClockState{}; }

}  // namespace kernel32

void UseVirtualClock(bool on) {
    kernel32::ClockState &clock = kernel32::Clock();
    if (on == clock.virtual_clock) return;
    // The virtual clock starts where the real one stands, so time never runs backwards.
    if (on) clock.virtual_now = kernel32::RealNowMs();
    clock.virtual_clock = on;
}

uint64_t NowMs() {
    const kernel32::ClockState &clock = kernel32::Clock();
    return clock.virtual_clock ? clock.virtual_now : kernel32::RealNowMs();
}

}  // namespace winlayer

// Sleep has no failure result: when recording, presenting or taking the display's events
// runs out of memory, the call ends there.
void WINAPI Sleep(DWORD dwMilliseconds) {
    winlayer::Entry("Sleep", {dwMilliseconds}, [&] {
        winlayer::host::Present();
        winlayer::kernel32::Wait(dwMilliseconds);
    });
}

DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(winlayer::NowMs()); }
