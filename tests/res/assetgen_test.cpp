// The generator is the source of the asset files: run into a fresh folder, it
// writes the three files in res/ again, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "asset_bytes.h"

namespace {

TEST(AssetgenTest, RegeneratesTheCommittedAssetsExactly) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "assetgen-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string command = std::string("\"") + ASSETGEN_PATH + "\" \"" + dir + "\"";
    const int status = std::system(command.c_str());
    for (const char *name : {"picture.bmp", "sound.wav", "splash.ico"}) {
        if (status == 0) {
            const assets::Bytes fresh = assets::ReadWholeFile(dir + "/" + name);
            const assets::Bytes committed = assets::ReadWholeFile(assets::ResPath(name));
            EXPECT_EQ(fresh.size(), committed.size()) << name;
            EXPECT_TRUE(fresh == committed) << name << " differs from res/" << name;
        }
    }
    fs::remove_all(dir);
    EXPECT_EQ(status, 0) << command;
}

}  // namespace
