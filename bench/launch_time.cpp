// Runs a command and reports, as one line of key=value pairs, its wall time from the
// spawn to the end of the process and its peak resident size; with --trace it hands
// the command a SPLASH_BENCH_TRACE file and reports the marks in it relative to the
// spawn (see greeting_trace.cpp).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char **environ;

namespace {

long long NowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char **argv) {
    int first = 1;
    bool trace = false;
    if (first < argc && std::strcmp(argv[first], "--trace") == 0) trace = true, ++first;
    if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: launch_time [--trace] [--] COMMAND [ARGS...]\n");
        return 2;
    }
    std::string trace_path;
    if (trace) {
        char name[] = "/tmp/splash-trace-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return 2;
        close(fd);
        trace_path = name;
        setenv("SPLASH_BENCH_TRACE", name, 1);
    }
    const long long spawned = NowNs();
    pid_t pid;
    if (posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
        std::perror("launch_time: spawn");
        return 2;
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 2;
    const long long ended = NowNs();
    const double cpu_ms =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("total_ms=%.3f maxrss_kib=%ld exit=%d cpu_ms=%.3f", (ended - spawned) / 1e6, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, cpu_ms);
    if (trace) {
        std::ifstream in(trace_path);
        std::string line;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const long long at = std::stoll(line.substr(eq + 1));
            if (at == 0)
                std::printf(" %s_ms=none", line.substr(0, eq).c_str());
            else
                std::printf(" %s_ms=%.3f", line.substr(0, eq).c_str(), (at - spawned) / 1e6);
        }
        unlink(trace_path.c_str());
    }
    std::printf("\n");
    return 0;
}
