// The MPEG file object and its component form: what they report closed and
// open, the change events, and the errors a failed open raises.
#include "encoder/mm_mpeg.h"
#include "encoder/mpeg_errors.h"
#include "encoder/tests/mpeg_fixtures.h"

#include <gtest/gtest.h>

namespace {
using namespace encoder;
using namespace mpegtest;
namespace fs = std::filesystem;

void expectClosed(const TMMMpeg& mpeg) {
    EXPECT_EQ(mpeg.FileName(), "");
    EXPECT_EQ(mpeg.Version(), v1);
    EXPECT_EQ(mpeg.Layer(), 0);
    EXPECT_EQ(mpeg.Mode(), smStereo);
    EXPECT_EQ(mpeg.BitRate(), 0);
    EXPECT_EQ(mpeg.SampleRate(), 0);
    EXPECT_EQ(mpeg.PlayBackRate(), 0);
    EXPECT_EQ(mpeg.Frames(), 0);
    EXPECT_EQ(mpeg.Time(), 0);
}

TEST(TMMMpegTest, ClosedObjectReportsZerosAndVersionOne) {
    TMMMpeg mpeg;
    expectClosed(mpeg);
    EXPECT_EQ(mpeg.ChannelMode(), cmBoth);
    EXPECT_EQ(mpeg.ClassName(), "TMMMpeg");
}

TEST(TMMMpegTest, SettingFileNameOpensAndAnEmptyNameCloses) {
    const fs::path folder = scratchDir();
    writeBytes(folder / "a.mp3", frames(100, headerWord(v2LSF, 3, 8, 0, false, smSingleChannel)));
    writeBytes(folder / "b.mp3", frames(10));
    TMMMpeg mpeg;
    int changes = 0;
    mpeg.OnChange = [&](engine::TObject* sender) {
        EXPECT_EQ(sender, &mpeg);
        ++changes;
    };
    mpeg.SetFileName((folder / "a.mp3").string());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(mpeg.FileName(), (folder / "a.mp3").string());
    EXPECT_EQ(mpeg.Version(), v2LSF);
    EXPECT_EQ(mpeg.Layer(), 3);
    EXPECT_EQ(mpeg.Mode(), smSingleChannel);
    EXPECT_EQ(mpeg.BitRate(), 64);
    EXPECT_EQ(mpeg.SampleRate(), 44100);
    EXPECT_EQ(mpeg.PlayBackRate(), 22050);

    mpeg.Scan(nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(mpeg.Frames(), 100);
    EXPECT_EQ(mpeg.Time(), 2612);

    mpeg.SetFileName((folder / "b.mp3").string());
    EXPECT_EQ(mpeg.Version(), v1);
    EXPECT_EQ(mpeg.BitRate(), 128);
    EXPECT_EQ(mpeg.Frames(), 9) << "estimated again for the new file";

    mpeg.SetFileName("");
    expectClosed(mpeg);
    EXPECT_GE(changes, 4);
}

TEST(TMMMpegTest, FailedOpenRaisesTheNumberedTextAndLeavesTheObjectClosed) {
    const fs::path folder = scratchDir();
    writeBytes(folder / "good.mp3", frames(10));
    writeBytes(folder / "noise.mp3", Bytes(8000, 0x11));
    const struct {
        std::string name;
        int32_t code;
        std::string text;
    } cases[] = {
        {(folder / "missing.mp3").string(), MpegFileNotFound, "File not found"},
        {(folder / "noise.mp3").string(), MpegNoHeader, "No valid mpeg header found"},
        {folder.string(), MpegOpenError,
         "Datei " + folder.string() + " konnte nicht geöffnet werden"},
        {"RESOURCE://NoSuchTrack", MpegOpenError, "Resource not found"},
    };
    for (const auto& c : cases) {
        TMMMpeg mpeg;
        mpeg.SetFileName((folder / "good.mp3").string());
        int changes = 0;
        mpeg.OnChange = [&](engine::TObject*) { ++changes; };
        try {
            mpeg.SetFileName(c.name);
            ADD_FAILURE() << c.name << " opened";
        } catch (const EMMMpegError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.name;
            EXPECT_EQ(std::string(e.what()), c.text) << c.name;
        }
        expectClosed(mpeg);
        EXPECT_GE(changes, 1) << "listeners learn that the old file is gone";
    }
}

TEST(TMMMpegTest, ScanWithoutAFileRaisesInvalidHandle) {
    TMMMpeg mpeg;
    try {
        mpeg.Scan(nullptr);
        ADD_FAILURE();
    } catch (const EMMMpegError& e) {
        EXPECT_STREQ(e.what(), "Invalid Handle");
    }
}

TEST(TMMMpegTest, MemoryBlockAndResourceOpenLikeFiles) {
    static const Bytes jingle = frames(60);
    RegisterResource("MPA", "Jingle60", jingle);
    TMMMpeg mpeg;
    mpeg.SetFileName("RESOURCE://Jingle60");
    mpeg.Scan(nullptr);
    EXPECT_EQ(mpeg.Frames(), 60);

    const Bytes block = frames(20);
    mpeg.OpenMemory(block);
    EXPECT_EQ(mpeg.FileName(), PointerPrefix);
    mpeg.Scan(nullptr);
    EXPECT_EQ(mpeg.Frames(), 20);

    const Bytes silence(5000, 0);
    EXPECT_THROW(mpeg.OpenMemory(silence), EMMMpegError);
    expectClosed(mpeg);
}

TEST(TMMMPEGFileTest, ComponentForwardsToItsFileAndNamesItselfAsSender) {
    const fs::path folder = scratchDir();
    writeBytes(folder / "c.mp3", frames(51));
    engine::TMMComponent owner;
    auto* file = new TMMMPEGFile(&owner);
    EXPECT_EQ(owner.ComponentCount(), 1);
    std::vector<engine::TObject*> senders;
    file->OnChange = [&](engine::TObject* sender) { senders.push_back(sender); };
    file->SetFileName((folder / "c.mp3").string());
    file->Scan(nullptr);
    EXPECT_EQ(file->Frames(), 51);
    EXPECT_EQ(file->Time(), 1332); // 1332.24
    EXPECT_EQ(file->Layer(), 3);
    EXPECT_EQ(file->SampleRate(), 44100);
    file->SetChannelMode(cmDownMix);
    EXPECT_EQ(file->Mpeg().ChannelMode(), cmDownMix);
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], file);
    EXPECT_EQ(file->ClassName(), "TMMMPEGFile");
}

} // namespace
