// Runs a command with transparent huge pages refused for it and everything it starts
// (PR_SET_THP_DISABLE is kept across fork and exec): the memory a process gets when huge
// pages are not to be had, for the fragmented-memory runs of compare.sh.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: no_thp PROGRAM [ARGS...]\n");
        return 2;
    }
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::perror("no_thp: prctl");
        return 1;
    }
    execvp(argv[1], argv + 1);
    std::perror("no_thp: exec");
    return 127;
}
