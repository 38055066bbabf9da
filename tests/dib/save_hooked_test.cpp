// SaveDibFile over a named file replaces it whole or not at all: on a full disk (a small
// file system of its own where the machine allows mounting one, a file-size limit
// everywhere) and with each step failing in turn, the old bytes stay, no fresh file is
// left beside them, and the error is the step's.
#include "file_fixture.h"
#include "dib.h"

#include <winlayer.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bmp::ReadFileBytes;
using bmp::WriteFileBytes;

// 80 x 100 pixels of 24 bits: a 24,054-byte file.
std::vector<uint8_t> PictureFile() {
    bmp::Image image = bmp::Info(80, 100, 24);
    image.bits = bmp::Pattern(240 * 100, 7);
    image.info.biSizeImage = static_cast<DWORD>(image.bits.size());
    return bmp::Bytes(image);
}

class SaveReplacing : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        std::string pattern = (fs::temp_directory_path() / "dib-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        picture_ = PictureFile();
        dib_ = LoadDibMemoryCopy(picture_);
        ASSERT_NE(dib_, nullptr);
    }
    void TearDown() override {
        if (dib_) GlobalFree(dib_);
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        std::error_code error;
        fs::remove_all(dir_, error);
        winlayer::Reset();
    }

    // The packed DIB of a BMP file: what follows its 14-byte file header.
    static PackedDib LoadDibMemoryCopy(const std::vector<uint8_t> &file) {
        PackedDib dib = GlobalAlloc(GMEM_MOVEABLE, file.size() - 14);
        if (dib != nullptr) std::memcpy(GlobalLock(dib), file.data() + 14, file.size() - 14);
        return dib;
    }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A 64 KiB file system of its own over the folder, in a mount namespace of this
    // process alone; false where the machine does not allow it.
    bool MountSmallDisk() {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
        return mounted_;
    }

    // Fills what the disk has left with a file of its own.
    void FillDisk() {
        FILE *filler = std::fopen(Path("filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::vector<char> chunk(4096, 'f');
        while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() && std::fflush(filler) == 0) {}
        std::fclose(filler);
    }

    std::string dir_;
    bool mounted_ = false;
    std::vector<uint8_t> picture_;
    PackedDib dib_ = nullptr;
};

// What a failed save must leave: the old bytes (or no file), the folder as it was, no
// file open, and the reason.
void ExpectUntouched(const std::string &path, const std::vector<uint8_t> &old, bool existed,
                     const std::vector<std::string> &names_before, const std::vector<std::string> &names_after) {
    if (existed) {
        EXPECT_EQ(ReadFileBytes(path), old);
    } else {
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(names_after, names_before);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::File), 0u);
}

TEST_F(SaveReplacing, AFullDiskLeavesTheOldFileAndNoTemporary) {
    const std::vector<uint8_t> old = bmp::Pattern(20000, 3);
    for (bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an existing file" : "a new name");
        const std::string path = Path("picture.bmp");
        fs::remove(path);
        if (existed) WriteFileBytes(path, old);

        // Files may grow to 16 KiB: the image is written as far as that, then refused.
        struct rlimit saved_limit;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
        const std::vector<std::string> before = Names();
        struct sigaction ignore {
        }, saved_action;
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved_action);
        struct rlimit limit = saved_limit;
        limit.rlim_cur = 16384;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        SetLastError(0);
        const BOOL saved = SaveDibFile(path.c_str(), dib_);
        const DWORD error = GetLastError();
        setrlimit(RLIMIT_FSIZE, &saved_limit);
        sigaction(SIGXFSZ, &saved_action, nullptr);

        EXPECT_FALSE(saved);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
        ExpectUntouched(path, old, existed, before, Names());
        // Without the limit the same save replaces the file.
        ASSERT_TRUE(SaveDibFile(path.c_str(), dib_));
        EXPECT_EQ(ReadFileBytes(path), picture_);
        fs::remove(path);
        EXPECT_EQ(Names().size(), before.size() - (existed ? 1 : 0));
    }

    if (!MountSmallDisk()) GTEST_SKIP() << "no small file system can be mounted here; the file-size limit held";
    for (bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an existing file on a full disk" : "a new name on a full disk");
        const std::string path = Path("picture.bmp");
        fs::remove(path);
        fs::remove(Path("filler"));
        if (existed) WriteFileBytes(path, old);
        FillDisk();
        const std::vector<std::string> before = Names();
        SetLastError(0);
        EXPECT_FALSE(SaveDibFile(path.c_str(), dib_));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        ExpectUntouched(path, old, existed, before, Names());
        fs::remove(Path("filler"));
        ASSERT_TRUE(SaveDibFile(path.c_str(), dib_));
        EXPECT_EQ(ReadFileBytes(path), picture_);
    }
}

TEST_F(SaveReplacing, EachStepFailingLeavesTheOldFileAndGivesItsError) {
    const struct {
        const char *call;
        DWORD error;
    } cases[] = {
        {"GetTempFileNameA", ERROR_ACCESS_DENIED},
        {"OpenFile", ERROR_ACCESS_DENIED},
        {"_lwrite", ERROR_WRITE_FAULT},
        {"_hwrite", ERROR_WRITE_FAULT},
        {"MoveFileExA", ERROR_ACCESS_DENIED},
    };
    const std::vector<uint8_t> old = {1, 2, 3, 4};
    const std::string path = Path("picture.bmp");
    WriteFileBytes(path, old);
    const std::vector<std::string> before = Names();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        winlayer::FailCall(c.call, 1);
        SetLastError(0);
        EXPECT_FALSE(SaveDibFile(path.c_str(), dib_));
        EXPECT_EQ(GetLastError(), c.error);
        winlayer::ClearCallFailures();
        ExpectUntouched(path, old, true, before, Names());
    }
    // A folder that cannot take a fresh file refuses before anything is written.
    SetLastError(0);
    EXPECT_FALSE(SaveDibFile(Path("missing/picture.bmp").c_str(), dib_));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(SaveDibFile((dir_ + "/").c_str(), dib_));
    EXPECT_EQ(Names(), before);
}

// The saved file takes the name's place: a link standing there goes, and what it led
// to is not written through.
TEST_F(SaveReplacing, ALinkAtTheNameIsReplacedNotFollowed) {
    const std::vector<uint8_t> elsewhere = {9, 9, 9};
    WriteFileBytes(Path("elsewhere.bmp"), elsewhere);
    ASSERT_EQ(symlink(Path("elsewhere.bmp").c_str(), Path("picture.bmp").c_str()), 0);
    ASSERT_TRUE(SaveDibFile(Path("picture.bmp").c_str(), dib_));
    EXPECT_FALSE(fs::is_symlink(Path("picture.bmp")));
    EXPECT_EQ(ReadFileBytes(Path("picture.bmp")), picture_);
    EXPECT_EQ(ReadFileBytes(Path("elsewhere.bmp")), elsewhere);
    EXPECT_EQ(Names(), (std::vector<std::string>{"elsewhere.bmp", "picture.bmp"}));
}

}  // namespace
