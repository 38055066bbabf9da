// Reading a user's file whole and within a bound, telling the accepted image formats by
// their signatures, and writing outputs through a temporary file and a rename.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "convert.h"

namespace splashconv {

namespace {

// Far above any picture or sound a greeting carries; refuses a mistaken path to a disk
// image before it is read into memory.
constexpr std::streamoff kMaxInputBytes = 512ll << 20;

struct Signature {
    const char *format;
    size_t at;
    const char *bytes;
    size_t length;
};

const Signature kSignatures[] = {
    {"PNG", 0, "\x89PNG\r\n\x1a\n", 8},
    {"JPEG", 0, "\xff\xd8\xff", 3},
    {"GIF", 0, "GIF87a", 6},
    {"GIF", 0, "GIF89a", 6},
    {"BMP", 0, "BM", 2},
    {"WEBP", 8, "WEBP", 4},  // after "RIFF" and a chunk size
};

// The temporary file being written, for the signal handler: a fixed buffer, since the
// handler may only call async-signal-safe functions (unlink, signal, raise).
char g_pending[4096];
volatile sig_atomic_t g_havePending = 0;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What was installed before, ImageMagick's own handler among them: it removes the
// library's disk caches, so it still runs.
struct sigaction g_previous[3];

// The job's scratch folder, where a library keeps its temporary files, for the handler
// to remove with system calls only (the library's own clean-up takes locks that the
// interrupted thread may hold).
char g_scratch[4096];
volatile sig_atomic_t g_haveScratch = 0;

// Removes the scratch folder's files and then the folder: open, getdents64, unlinkat
// and rmdir are system calls, safe in a signal handler.
void RemoveScratchFolder() {
    if (!g_haveScratch) return;
    const int folder = open(g_scratch, O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        alignas(8) char buffer[8192];
        for (;;) {
            const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
                unsigned short length;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const char *name = buffer + at + 19;
                if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) unlinkat(folder, name, 0);
                at += length;
            }
        }
        close(folder);
    }
    rmdir(g_scratch);
}

void RemovePendingAndDie(int signal) {
    if (g_havePending) unlink(g_pending);
    RemoveScratchFolder();
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal) continue;
        const auto handler = g_previous[i].sa_handler;
        if ((g_previous[i].sa_flags & SA_SIGINFO) == 0 && handler != SIG_DFL && handler != SIG_IGN) handler(signal);
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void WatchSignals() {
    static const bool installed = [] {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action = {};
            action.sa_handler = RemovePendingAndDie;
            sigemptyset(&action.sa_mask);
            sigaction(kSignals[i], &action, &g_previous[i]);
        }
        return true;
    }();
    (void)installed;
}

// Signals are held while the name changes, so the handler sees a whole one or none.
void SetPending(const std::string *path) {
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : kSignals) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    g_havePending = 0;
    if (path != nullptr && path->size() < sizeof g_pending) {
        std::memcpy(g_pending, path->c_str(), path->size() + 1);
        g_havePending = 1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void RemoveFolderOnSignal(const std::string &folder) {
    WatchSignals();
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : kSignals) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    g_haveScratch = 0;
    if (!folder.empty() && folder.size() < sizeof g_scratch) {
        std::memcpy(g_scratch, folder.c_str(), folder.size() + 1);
        g_haveScratch = 1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool ReadInput(const std::string &path, Bytes *data, std::string *error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0) {
        *error = "cannot tell its size (not a regular file?)";
        return false;
    }
    if (size == 0) {
        *error = "the file is empty";
        return false;
    }
    if (size > kMaxInputBytes) {
        *error = "the file is larger than 512 MiB";
        return false;
    }
    data->resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char *>(data->data()), size)) {
        *error = "cannot read the whole file";
        return false;
    }
    return true;
}

std::string SniffImageFormat(const Bytes &data) {
    for (const Signature &s : kSignatures) {
        if (data.size() < s.at + s.length) continue;
        if (std::memcmp(data.data() + s.at, s.bytes, s.length) != 0) continue;
        if (std::strcmp(s.format, "WEBP") == 0 && std::memcmp(data.data(), "RIFF", 4) != 0) continue;
        return s.format;
    }
    return "";
}

OutputFile::OutputFile(const std::string &path) : path_(path), temporary_(path + ".part-" + std::to_string(getpid())) {
    WatchSignals();
    SetPending(&temporary_);
}

OutputFile::~OutputFile() {
    SetPending(nullptr);
    if (!committed_) std::remove(temporary_.c_str());
}

bool OutputFile::Write(const Bytes &data, std::string *error) {
    std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot create " + temporary_ + ": " + std::strerror(errno);
        return false;
    }
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        *error = "cannot write " + temporary_;
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string *error) {
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        *error = "cannot create " + path_ + ": " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    SetPending(nullptr);
    return true;
}

}  // namespace splashconv
