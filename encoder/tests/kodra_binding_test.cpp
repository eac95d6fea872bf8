// Loading the codec library by absolute path and binding its entry points.
#include "encoder/kodra_binding.h"

#include <dlfcn.h>

#include <cmath>
#include "platform/testing/test_home.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace encoder {
namespace {

class KodraBindingTest : public ::testing::Test {
protected:
    void TearDown() override {
        FreeCodecLibrary();
        SetCodecLibraryFile({});
    }
};

std::filesystem::path systemMathLibrary() {
    Dl_info info{};
    double (*cosine)(double) = &std::cos;
    EXPECT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
    return info.dli_fname ? std::filesystem::path(info.dli_fname) : std::filesystem::path();
}

TEST_F(KodraBindingTest, RealLibraryBindsAllSevenEncoderEntryPoints) {
    SetCodecLibraryFile(KODRA_LIBRARY_FILE);
    ASSERT_TRUE(LoadCodecLibrary());
    EXPECT_TRUE(CodecLibraryLoaded());
    const KodraEntryPoints& k = Kodra();
    EXPECT_NE(k.mp3_EncOpen, nullptr);
    EXPECT_NE(k.mp3_EncEncode, nullptr);
    EXPECT_NE(k.mp3_EncGetSupportedFormatList, nullptr);
    EXPECT_NE(k.mp3_EncSetOutputFormat, nullptr);
    EXPECT_NE(k.mp3_EncGetCurrentConfiguration, nullptr);
    EXPECT_NE(k.mp3_EncSetConfiguration, nullptr);
    EXPECT_NE(k.mp3_EncClose, nullptr);
    void* encoder = k.mp3_EncOpen(44100, 2, 0);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(k.mp3_EncClose(encoder), 1);
}

TEST_F(KodraBindingTest, SecondLoadKeepsTheLibraryAndFreeClearsTheEntryPoints) {
    SetCodecLibraryFile(KODRA_LIBRARY_FILE);
    ASSERT_TRUE(LoadCodecLibrary());
    const mp3_EncOpen_fn first = Kodra().mp3_EncOpen;
    ASSERT_TRUE(LoadCodecLibrary());
    EXPECT_EQ(Kodra().mp3_EncOpen, first);
    FreeCodecLibrary();
    EXPECT_FALSE(CodecLibraryLoaded());
    EXPECT_EQ(Kodra().mp3_EncOpen, nullptr);
    EXPECT_EQ(Kodra().mp3_EncClose, nullptr);
}

TEST_F(KodraBindingTest, MissingLibraryIsNotLoaded) {
    SetCodecLibraryFile(std::filesystem::temp_directory_path() / "no-such-folder" / "libkodra.so");
    EXPECT_FALSE(LoadCodecLibrary());
    EXPECT_FALSE(CodecLibraryLoaded());
    EXPECT_EQ(Kodra().mp3_EncOpen, nullptr);
}

TEST_F(KodraBindingTest, LibraryWithoutTheEncoderEntryPointsCountsAsNotLoaded) {
    const std::filesystem::path other = systemMathLibrary();
    ASSERT_FALSE(other.empty());
    SetCodecLibraryFile(other);
    EXPECT_FALSE(LoadCodecLibrary());
    EXPECT_FALSE(CodecLibraryLoaded());
    EXPECT_EQ(Kodra().mp3_EncEncode, nullptr);
}

TEST_F(KodraBindingTest, LibraryFileIsAlwaysAbsoluteSoNoSearchPathIsUsed) {
    EXPECT_TRUE(CodecLibraryFile().is_absolute());
    // ctest runs in the build folder, where the program's copy of the library
    // lies; the bare name must resolve against a folder without one.
    const std::filesystem::path oldDir = std::filesystem::current_path();
    const std::filesystem::path emptyDir = platform::testsupport::useFreshHome();
    std::filesystem::current_path(emptyDir);
    SetCodecLibraryFile("libkodra.so");
    std::filesystem::current_path(oldDir);
    EXPECT_TRUE(CodecLibraryFile().is_absolute());
    EXPECT_EQ(CodecLibraryFile().parent_path(), emptyDir);
    // The test process's working directory holds no codec library, and the
    // run path that would find it by bare name must not be consulted.
    EXPECT_FALSE(LoadCodecLibrary());
}

} // namespace
} // namespace encoder
