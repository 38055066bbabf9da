// Ending on a signal as a Linux program should: SIGINT, SIGTERM, SIGHUP and SIGQUIT only
// note the request, which cuts the sound and any wait short, so that the program tears
// down the way its sound's end does (its captures written whole); then the first signal
// is raised again with its default action (SIGQUIT's dumps). SIGXFSZ is ignored, so that
// a file-size limit fails a write, whose file is then removed, instead of killing the
// process in the middle of it.
#include "host/host_private.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace winlayer::host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The first stop signal that came, 0 for none; written by the handler on any thread.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");

void OnStopSignal(int signal) {
    int none = 0;
    g_stop_signal.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Calls under way (writing a capture, say) go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

void EndAsSignalled() {
    const int signal = g_stop_signal.load();
    if (signal == 0) return;
    std::signal(signal, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the default action did not end the process
}

bool StopRequested() { return g_stop_signal.load(std::memory_order_relaxed) != 0; }

void RequestStop(int signal) { OnStopSignal(signal); }

void ClearStopRequest() { g_stop_signal.store(0); }

}  // namespace winlayer::host
