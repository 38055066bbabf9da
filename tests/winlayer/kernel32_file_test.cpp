// OpenFile and the _l/_h calls over POSIX files: creating and emptying, reading,
// writing, seeking, the OFSTRUCT, small handles, errors as the platform reports them
// (Wine 8 answered the same to our probe), and the open-handle count.
#include <windows.h>
#include <winlayer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/bands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        std::string pattern = (std::filesystem::temp_directory_path() / "kernel32_file_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        winlayer::Reset();
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    void WriteFile(const std::string &name, const std::string &bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadBack(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static size_t OpenCount() { return winlayer::LiveHandles(winlayer::HandleKind::File); }

    HFILE Open(const std::string &name, UINT style) {
        std::memset(&ofs_, 0xCC, sizeof ofs_);
        return OpenFile(Path(name).c_str(), &ofs_, style);
    }

    std::string dir_;
    OFSTRUCT ofs_;
};

std::string Hundred() {
    std::string s;
    for (int i = 0; i < 100; ++i) s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

TEST_F(Files, CreateWritesANewFileAndEmptiesAnExistingOne) {
    HFILE h = Open("new.bin", OF_CREATE | OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lwrite(h, "hello world", 11), 11u);
    EXPECT_EQ(_hwrite(h, "zz", 2), 2);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadBack("new.bin"), "hello worldzz");

    WriteFile("old.bin", Hundred());
    SetLastError(0);
    h = Open("old.bin", OF_CREATE | OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(_llseek(h, 0, FILE_END), 0);
    _lclose(h);
    EXPECT_EQ(ReadBack("old.bin"), "");
}

TEST_F(Files, ReadWriteWithoutCreateKeepsTheContents) {
    WriteFile("keep.bin", Hundred());
    HFILE h = Open("keep.bin", OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_llseek(h, 0, FILE_END), 100);
    _lclose(h);
    EXPECT_EQ(ReadBack("keep.bin"), Hundred());
}

TEST_F(Files, ReadsReturnWhatTheFileHolds) {
    WriteFile("data.bin", Hundred());
    HFILE h = Open("data.bin", OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[64];
    EXPECT_EQ(_lread(h, buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), Hundred().substr(0, 10));
    EXPECT_EQ(_llseek(h, 90, FILE_BEGIN), 90);
    SetLastError(0);
    EXPECT_EQ(_lread(h, buf, 64), 10u);  // a short read at the end is no error
    EXPECT_EQ(std::string(buf, 10), Hundred().substr(90));
    EXPECT_EQ(_lread(h, buf, 64), 0u);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(_llseek(h, 95, FILE_BEGIN), 95);
    EXPECT_EQ(_hread(h, buf, 64), 5);
    EXPECT_EQ(_llseek(h, 200, FILE_BEGIN), 200);  // past the end is allowed
    EXPECT_EQ(_hread(h, buf, 64), 0);
    _lclose(h);
}

TEST_F(Files, LargeTransfersMoveEveryByte) {
    std::string big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    HFILE h = Open("big.bin", OF_CREATE | OF_READWRITE);
    EXPECT_EQ(_hwrite(h, big.data(), static_cast<LONG>(big.size())), static_cast<LONG>(big.size()));
    EXPECT_EQ(_llseek(h, 0, FILE_BEGIN), 0);
    std::string back(big.size(), '\0');
    EXPECT_EQ(_hread(h, back.data(), static_cast<LONG>(back.size())), static_cast<LONG>(back.size()));
    EXPECT_EQ(back, big);
    _lclose(h);
}

// Reads of several MiB go in pieces on several threads: from any position, for any count
// (past the end of the file too), each read gives the bytes a plain read gives and leaves
// the position just past them.
TEST_F(Files, LargeReadsFromAnyPositionGiveTheFileAndMoveThePosition) {
    std::mt19937 rng(30);
    const size_t size = (13 << 20) + 12345;
    std::string big(size, '\0');
    for (char &c : big) c = static_cast<char>(rng());
    WriteFile("pieces.bin", big);
    winlayer::SetRowBandLimits(0, 1);  // a band for every piece
    for (int round = 0; round < 12; ++round) {
        const size_t start = round == 0 ? 0 : rng() % size;
        const size_t count = round == 1 ? size + (5 << 20) : (4 << 20) + rng() % (size - (4 << 20));
        HFILE h = Open("pieces.bin", OF_READ);
        ASSERT_EQ(_llseek(h, static_cast<LONG>(start), FILE_BEGIN), static_cast<LONG>(start));
        std::string back(count, '\x5A');
        const size_t expected = std::min(count, size - start);
        ASSERT_EQ(_hread(h, back.data(), static_cast<LONG>(count)), static_cast<LONG>(expected))
            << start << " " << count;
        EXPECT_EQ(back.compare(0, expected, big, start, expected), 0) << start << " " << count;
        EXPECT_EQ(back.find_first_not_of('\x5A', expected), std::string::npos);
        EXPECT_EQ(_llseek(h, 0, FILE_CURRENT), static_cast<LONG>(start + expected));
        _lclose(h);
    }
    winlayer::SetRowBandLimits(0, 0);
}

TEST_F(Files, SeekReturnsTheNewPosition) {
    WriteFile("seek.bin", Hundred());
    HFILE h = Open("seek.bin", OF_READ);
    struct Case {
        LONG offset;
        int origin;
        LONG expected;
    };
    const Case cases[] = {
        {0, FILE_END, 100}, {90, FILE_BEGIN, 90}, {-10, FILE_END, 90}, {5, FILE_CURRENT, 95}, {0, FILE_CURRENT, 95},
    };
    for (const Case &c : cases) EXPECT_EQ(_llseek(h, c.offset, c.origin), c.expected) << c.offset << "/" << c.origin;

    EXPECT_EQ(_llseek(h, -300, FILE_CURRENT), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(_llseek(h, 0, FILE_CURRENT), 95);  // a refused seek does not move
    EXPECT_EQ(_llseek(h, 0, 7), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    _lclose(h);
}

TEST_F(Files, EmptyWriteEndsTheFileAtThePosition) {
    WriteFile("cut.bin", Hundred());
    HFILE h = Open("cut.bin", OF_READWRITE);
    EXPECT_EQ(_llseek(h, 5, FILE_BEGIN), 5);
    EXPECT_EQ(_lwrite(h, "", 0), 0u);
    EXPECT_EQ(_llseek(h, 0, FILE_END), 5);
    EXPECT_EQ(_llseek(h, 20, FILE_BEGIN), 20);
    EXPECT_EQ(_lwrite(h, "!", 1), 1u);
    _lclose(h);
    EXPECT_EQ(ReadBack("cut.bin"), Hundred().substr(0, 5) + std::string(15, '\0') + "!");
}

TEST_F(Files, HandlesAreSmallAndCountedAndClosedOnExec) {
    WriteFile("a", "a");
    std::vector<HFILE> handles;
    for (int i = 0; i < 40; ++i) {
        HFILE h = Open("a", OF_READ);
        ASSERT_NE(h, HFILE_ERROR);
        EXPECT_GT(h, 0);
        EXPECT_LT(h, 65536);
        handles.push_back(h);
    }
    EXPECT_EQ(OpenCount(), 40u);
    // The handle is ours, not the descriptor: find the descriptor behind it by the file.
    struct stat want;
    ASSERT_EQ(stat(Path("a").c_str(), &want), 0);
    int found = 0;
    for (int fd = 3; fd < 1024; ++fd) {
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_ino != want.st_ino || st.st_dev != want.st_dev) continue;
        ++found;
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
    }
    EXPECT_EQ(found, 40);
    for (HFILE h : handles) EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(_lclose(handles[0]), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, ResetClosesEveryHandle) {
    WriteFile("a", "a");
    Open("a", OF_READ);
    Open("a", OF_READ);
    EXPECT_EQ(OpenCount(), 2u);
    winlayer::Reset();
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(Files, MissingFilesFailWithTheMappedError) {
    struct Case {
        const char *name;
        UINT style;
        DWORD error;
    };
    const Case cases[] = {
        {"missing.bin", OF_READ, ERROR_FILE_NOT_FOUND},
        {"missing.bin", OF_EXIST, ERROR_FILE_NOT_FOUND},
        {"nodir/file.bin", OF_CREATE | OF_READWRITE, ERROR_PATH_NOT_FOUND},
        {"nodir/file.bin", OF_READ, ERROR_PATH_NOT_FOUND},
        {".", OF_READ, ERROR_ACCESS_DENIED},  // a directory is not a file
    };
    for (const Case &c : cases) {
        SetLastError(0);
        EXPECT_EQ(Open(c.name, c.style), HFILE_ERROR) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(ofs_.nErrCode, c.error) << c.name;
        EXPECT_EQ(ofs_.cBytes, sizeof(OFSTRUCT));
    }
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(Files, FilesThatCannotBeWrittenRefuseWritingAccess) {
    // The running program's own file is busy on every host, root included.
    OFSTRUCT ofs;
    EXPECT_EQ(OpenFile("/proc/self/exe", &ofs, OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    if (geteuid() == 0) return;  // root may write any file that is not busy
    WriteFile("ro.bin", "x");
    ASSERT_EQ(chmod(Path("ro.bin").c_str(), 0444), 0);
    EXPECT_EQ(Open("ro.bin", OF_READWRITE), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, OfstructNamesTheFullPath) {
    WriteFile("named.bin", "x");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::memset(&ofs_, 0xCC, sizeof ofs_);
    HFILE h = OpenFile("./sub/../named.bin", &ofs_, OF_READ);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(h, HFILE_ERROR);
    char real[4096];
    ASSERT_NE(realpath(Path("named.bin").c_str(), real), nullptr);
    EXPECT_STREQ(ofs_.szPathName, real);
    EXPECT_EQ(ofs_.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(ofs_.nErrCode, 0);
    // Wine leaves fFixedDisk alone; the layer fills it as documented: a file on disk.
    EXPECT_EQ(ofs_.fFixedDisk, 1);
    _lclose(h);
}

TEST_F(Files, LongPathIsCutToTheStructure) {
    std::string name(200, 'n');
    EXPECT_EQ(Open(name, OF_READ), HFILE_ERROR);
    EXPECT_EQ(std::strlen(ofs_.szPathName), static_cast<size_t>(OFS_MAXPATHNAME - 1));
    EXPECT_EQ(std::string(ofs_.szPathName), Path(name).substr(0, OFS_MAXPATHNAME - 1));
}

TEST_F(Files, ExistAndDeleteLeaveNoHandleOpen) {
    WriteFile("e.bin", "x");
    EXPECT_NE(Open("e.bin", OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_NE(Open("e.bin", OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(Open("e.bin", OF_EXIST), HFILE_ERROR);
}

TEST_F(Files, WrongAccessModeAndClosedHandlesFail) {
    WriteFile("r.bin", "abc");
    HFILE h = Open("r.bin", OF_READ);
    EXPECT_EQ(_lwrite(h, "x", 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HFILE w = Open("w.bin", OF_CREATE | OF_WRITE);
    char c;
    EXPECT_EQ(_lread(w, &c, 1), static_cast<UINT>(HFILE_ERROR));
    _lclose(h);
    _lclose(w);
    for (HFILE bad : {h, HFILE{0}, HFILE{-1}, HFILE{70000}}) {
        EXPECT_EQ(_lread(bad, &c, 1), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(_hwrite(bad, "x", 1), HFILE_ERROR);
        EXPECT_EQ(_llseek(bad, 0, FILE_BEGIN), HFILE_ERROR);
    }
}

TEST_F(Files, WriteToAFullDeviceFails) {
    OFSTRUCT ofs;
    HFILE h = OpenFile("/dev/full", &ofs, OF_WRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(ofs.fFixedDisk, 0);
    EXPECT_EQ(_lwrite(h, "data", 4), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(_hwrite(h, "data", 4), HFILE_ERROR);
    _lclose(h);
}

TEST_F(Files, StylesTheLayerDoesNotOfferAreRefused) {
    WriteFile("s.bin", "x");
    for (UINT style : {UINT{OF_READ | OF_SHARE_EXCLUSIVE}, UINT{OF_PARSE}, UINT{3}}) {
        EXPECT_EQ(Open("s.bin", style), HFILE_ERROR) << style;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    HFILE h = Open("s.bin", OF_READ | OF_SHARE_DENY_NONE);
    EXPECT_NE(h, HFILE_ERROR);
    _lclose(h);
}

TEST_F(Files, NamedCallsFailOnRequestAndAreRecorded) {
    WriteFile("f.bin", Hundred());
    winlayer::FailCall("OpenFile", 1);
    EXPECT_EQ(Open("f.bin", OF_READ), HFILE_ERROR);
    HFILE h = Open("f.bin", OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[8];
    struct Case {
        const char *name;
        bool (*fails)(HFILE, char *);
    };
    const Case cases[] = {
        {"_lread", [](HFILE f, char *b) { return _lread(f, b, 8) == static_cast<UINT>(HFILE_ERROR); }},
        {"_hread", [](HFILE f, char *b) { return _hread(f, b, 8) == HFILE_ERROR; }},
        {"_lwrite", [](HFILE f, char *) { return _lwrite(f, "x", 1) == static_cast<UINT>(HFILE_ERROR); }},
        {"_hwrite", [](HFILE f, char *) { return _hwrite(f, "x", 1) == HFILE_ERROR; }},
        {"_llseek", [](HFILE f, char *) { return _llseek(f, 0, FILE_END) == HFILE_ERROR; }},
        {"_lclose", [](HFILE f, char *) { return _lclose(f) == HFILE_ERROR; }},
    };
    for (const Case &c : cases) {
        winlayer::FailCall(c.name, 1);
        EXPECT_TRUE(c.fails(h, buf)) << c.name;
        EXPECT_FALSE(c.fails(h, buf)) << c.name << " fails once, then works";
    }
    EXPECT_EQ(OpenCount(), 0u);  // the second _lclose, the last case, closed it
    EXPECT_EQ(ReadBack("f.bin"), Hundred().substr(0, 16) + "xx" + Hundred().substr(18));

    h = Open("f.bin", OF_READ);
    winlayer::ClearCallLog();
    _llseek(h, 3, FILE_BEGIN);
    _lclose(h);
    const auto &log = winlayer::CallLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "_llseek(" + std::to_string(h) + ", 3, 0) = 3");
    EXPECT_EQ(log[1], "_lclose(" + std::to_string(h) + ") = 0");
}

}  // namespace

// The calls a save that replaces a file whole is made of, answering as Wine 8 answered
// our probe (probes/safe_save.txt).
namespace {

TEST_F(Files, FullPathNamesGiveTheFilePartOrNoneForAFolder) {
    const struct {
        std::string name;
        const char *file_part;  // null: the name is a folder's
    } cases[] = {
        {Path("file.bmp"), "file.bmp"},
        {Path("sub/x.bmp"), "x.bmp"},
        {Path("sub/../y.bmp"), "y.bmp"},
        {Path("sub/"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[MAX_PATH];
        LPSTR part = buffer;
        const DWORD length = GetFullPathNameA(c.name.c_str(), sizeof buffer, buffer, &part);
        EXPECT_EQ(length, std::strlen(buffer));
        if (c.file_part == nullptr) {
            EXPECT_EQ(part, nullptr);
            EXPECT_EQ(std::string(buffer), Path("sub/"));
        } else {
            ASSERT_NE(part, nullptr);
            EXPECT_STREQ(part, c.file_part);
        }
    }
    char tiny[4] = "abc";
    EXPECT_EQ(GetFullPathNameA(Path("file.bmp").c_str(), sizeof tiny, tiny, nullptr), Path("file.bmp").size() + 1);
    EXPECT_STREQ(tiny, "abc");  // too small: left alone, told the size needed
    EXPECT_EQ(GetFullPathNameA("", sizeof tiny, tiny, nullptr), 0u);
}

TEST_F(Files, TempFileNamesAreFreshEmptyFilesInTheFolder) {
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    std::vector<std::string> made;
    for (const std::string &folder : {Path("sub"), Path("sub/")}) {
        for (int i = 0; i < 3; ++i) {
            char name[MAX_PATH];
            const UINT unique = GetTempFileNameA(folder.c_str(), "dibs", 0, name);
            ASSERT_NE(unique, 0u);
            char expected[32];
            std::snprintf(expected, sizeof expected, "/dib%x.tmp", unique);
            EXPECT_EQ(std::string(name), Path("sub") + expected);
            struct stat st;
            ASSERT_EQ(lstat(name, &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_size, 0);
            made.push_back(name);
        }
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());
    EXPECT_EQ(OpenCount(), 0u);

    // A name that stands already, a link that leads elsewhere included, is passed over.
    char probe[MAX_PATH];
    const UINT first = GetTempFileNameA(Path("sub").c_str(), "dib", 0, probe);
    ASSERT_NE(first, 0u);
    ASSERT_EQ(unlink(probe), 0);
    char next[32];
    std::snprintf(next, sizeof next, "sub/dib%x.tmp", first % 0xFFFF + 1);
    WriteFile("target", "kept");
    ASSERT_EQ(symlink(Path("target").c_str(), Path(next).c_str()), 0);
    char name[MAX_PATH];
    const UINT passed = GetTempFileNameA(Path("sub").c_str(), "dib", 0, name);
    EXPECT_NE(passed, first % 0xFFFF + 1);
    EXPECT_NE(std::string(name), Path(next));
    EXPECT_EQ(ReadBack("target"), "kept");

    for (const std::string &folder : {Path("missing"), Path("target")}) {
        EXPECT_EQ(GetTempFileNameA(folder.c_str(), "dib", 0, name), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    }
}

TEST_F(Files, MovingAFileReplacesOnlyWhenAskedAndNeverAFolderOrADevice) {
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    const struct {
        const char *what;
        const char *to;
        DWORD flags;
        BOOL result;
        DWORD error;
        const char *left_at_to;  // what the target holds afterwards (null: not a file)
    } cases[] = {
        {"over a file, replacing", "old.bmp", MOVEFILE_REPLACE_EXISTING, TRUE, 0, "new"},
        {"over a file, not replacing", "old.bmp", 0, FALSE, ERROR_ALREADY_EXISTS, "old"},
        {"onto a new name", "fresh.bmp", 0, TRUE, 0, "new"},
        {"over a folder", "sub", MOVEFILE_REPLACE_EXISTING, FALSE, ERROR_ACCESS_DENIED, nullptr},
        {"over a pipe", "pipe", MOVEFILE_REPLACE_EXISTING, FALSE, ERROR_ACCESS_DENIED, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("new.tmp", "new");
        WriteFile("old.bmp", "old");
        unlink(Path("fresh.bmp").c_str());
        SetLastError(0);
        EXPECT_EQ(MoveFileExA(Path("new.tmp").c_str(), Path(c.to).c_str(), c.flags), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        if (c.left_at_to) {
            EXPECT_EQ(ReadBack(c.to), c.left_at_to);
        }
        EXPECT_EQ(access(Path("new.tmp").c_str(), F_OK) == 0, !c.result);
    }
    struct stat st;
    EXPECT_EQ(stat(Path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    unlink(Path("new.tmp").c_str());
    EXPECT_FALSE(MoveFileExA(Path("new.tmp").c_str(), Path("old.bmp").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadBack("old.bmp"), "old");
}

TEST_F(Files, DeletingTellsAMissingFileFromAMissingFolder) {
    WriteFile("gone.bmp", "x");
    EXPECT_TRUE(DeleteFileA(Path("gone.bmp").c_str()));
    EXPECT_EQ(access(Path("gone.bmp").c_str(), F_OK), -1);
    EXPECT_FALSE(DeleteFileA(Path("gone.bmp").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(Path("missing/x.bmp").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
