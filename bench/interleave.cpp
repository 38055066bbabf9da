// Times commands as users run them, interleaved: every command once a round, in a new
// shuffled order each round, after the same pause, so that no command inherits a warm
// state (freed huge pages, caches) from a run of its own. Prints one line per command:
// label, runs, median, quartiles, minimum and maximum of the wall time in ms, the median
// peak resident size, the median CPU time (user and system) and the 90th percentile of
// the wall time.
//
// Usage: interleave [--rounds N] [--warmup N] [--pause-ms N] [--seed N] FILE
// FILE holds one command a line: LABEL, a tab, then the command: NAME=VALUE words first
// (set in its environment), then the program and its arguments, split at blanks, with
// '...' or "..." quoting. Blank lines and lines starting with # are skipped.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Command {
    std::string label;
    std::vector<std::string> env;  // NAME=VALUE, added to ours
    std::vector<std::string> argv;
    std::vector<double> ms;
    std::vector<long> rss_kib;
    std::vector<double> cpu_ms;  // user and system time of each run
};

// Blank-separated words, quotes grouping (and removed); false on an unclosed quote.
bool SplitWords(const std::string &text, std::vector<std::string> *words) {
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const size_t end = text.find(c, i + 1);
            if (end == std::string::npos) return false;
            word += text.substr(i + 1, end - i - 1);
            in_word = true;
            i = end;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words->push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words->push_back(word);
    return true;
}

bool IsAssignment(const std::string &word) {
    const size_t eq = word.find('=');
    if (eq == 0 || eq == std::string::npos) return false;
    return std::all_of(word.begin(), word.begin() + static_cast<long>(eq), [](char c) {
        return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool ReadCommands(const char *path, std::vector<Command> *out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string::npos) return false;
        Command c;
        c.label = line.substr(0, tab);
        std::vector<std::string> words;
        if (!SplitWords(line.substr(tab + 1), &words)) return false;
        size_t first = 0;
        while (first < words.size() && IsAssignment(words[first])) c.env.push_back(words[first++]);
        if (first == words.size()) return false;
        c.argv.assign(words.begin() + static_cast<long>(first), words.end());
        out->push_back(std::move(c));
    }
    return !out->empty();
}

long long NowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The command's environment: ours, with its own assignments replacing same-named ones.
std::vector<std::string> EnvironmentOf(const Command &c) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(c.env.begin(), c.env.end(),
                         [&](const std::string &a) { return a.compare(0, name.size(), name) == 0; }))
            env.push_back(entry);
    }
    env.insert(env.end(), c.env.begin(), c.env.end());
    return env;
}

std::vector<char *> Pointers(std::vector<std::string> &words) {
    std::vector<char *> p;
    for (std::string &w : words) p.push_back(w.data());
    p.push_back(nullptr);
    return p;
}

// Runs the command once with its output discarded; false when it cannot start or fails.
bool RunOnce(Command &c, bool record) {
    std::vector<std::string> env = EnvironmentOf(c), argv = c.argv;
    std::vector<char *> envp = Pointers(env), args = Pointers(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const long long start = NowNs();
    pid_t pid;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    const long long end = NowNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    if (record) {
        c.ms.push_back((end - start) / 1e6);
        c.rss_kib.push_back(usage.ru_maxrss);
        c.cpu_ms.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    }
    return true;
}

// The q-quantile of sorted values, interpolated between neighbours.
double Quantile(const std::vector<double> &sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, sorted.size() - 1);
    return sorted[low] + (sorted[high] - sorted[low]) * (at - static_cast<double>(low));
}

void Pause(int ms) {
    if (ms <= 0) return;
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {}
}

}  // namespace

int main(int argc, char **argv) {
    int rounds = 11, warmup = 1, pause_ms = 200;
    unsigned seed = std::random_device{}();
    const char *file = nullptr;
    for (int i = 1; i < argc; ++i) {
        auto number = [&](int *value) {
            if (i + 1 >= argc) return false;
            *value = std::atoi(argv[++i]);
            return true;
        };
        int s = 0;
        if (std::strcmp(argv[i], "--rounds") == 0 && number(&rounds)) continue;
        if (std::strcmp(argv[i], "--warmup") == 0 && number(&warmup)) continue;
        if (std::strcmp(argv[i], "--pause-ms") == 0 && number(&pause_ms)) continue;
        if (std::strcmp(argv[i], "--seed") == 0 && number(&s)) {
            seed = static_cast<unsigned>(s);
            continue;
        }
        if (argv[i][0] != '-' && !file) {
            file = argv[i];
            continue;
        }
        file = nullptr;
        break;
    }
    std::vector<Command> commands;
    if (!file || rounds < 1 || warmup < 0 || !ReadCommands(file, &commands)) {
        std::fprintf(stderr,
                     "usage: interleave [--rounds N] [--warmup N] [--pause-ms N] [--seed N] FILE\n"
                     "FILE: one 'LABEL<tab>[NAME=VALUE...] PROGRAM [ARGS...]' a line\n");
        return 2;
    }
    std::mt19937 random(seed);
    std::vector<size_t> order(commands.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int round = 0; round < warmup + rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (size_t index : order) {
            Pause(pause_ms);
            if (!RunOnce(commands[index], round >= warmup)) {
                std::fprintf(stderr, "interleave: %s failed\n", commands[index].label.c_str());
                return 1;
            }
        }
    }
    std::printf("# %d rounds after %d warm-up, %d ms pause before every run, seed %u\n", rounds, warmup, pause_ms,
                seed);
    std::printf("# label\truns\tmedian_ms\tq1_ms\tq3_ms\tmin_ms\tmax_ms\tmedian_rss_kib\tmedian_cpu_ms\tp90_ms\n");
    for (Command &c : commands) {
        std::vector<double> t = c.ms;
        std::sort(t.begin(), t.end());
        std::vector<long> r = c.rss_kib;
        std::sort(r.begin(), r.end());
        std::vector<double> cpu = c.cpu_ms;
        std::sort(cpu.begin(), cpu.end());
        std::printf("%s\t%zu\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%ld\t%.2f\t%.2f\n", c.label.c_str(), t.size(),
                    Quantile(t, 0.5), Quantile(t, 0.25), Quantile(t, 0.75), t.front(), t.back(), r[r.size() / 2],
                    Quantile(cpu, 0.5), Quantile(t, 0.9));
    }
    return 0;
}
