// Our AVI files read by ffprobe and ffmpeg: the picture and sound streams,
// every frame and every sample, the OpenDML layout past the part limit, and
// a file whose write failed.
#include "engine/tests/avi_fixtures.h"
#include "engine/tests/wave_fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace avitest;
namespace fs = std::filesystem;

// Concatenates the first Count frames, stopping early if Frames is shorter, so the result can be
// compared with decodePictures, which returns every frame in one block.
Bytes joined(const std::vector<Bytes>& Frames, size_t Count) {
    Bytes all;
    for (size_t i = 0; i < Count && i < Frames.size(); ++i)
        all.insert(all.end(), Frames[i].begin(), Frames[i].end());
    return all;
}

// True when the chunk id occurs anywhere in the file's bytes. The tests use it to tell which index
// and part chunks the writer emitted.
bool contains(const Bytes& File, std::string_view Id) {
    return std::search(File.begin(), File.end(), Id.begin(), Id.end()) != File.end();
}

TEST(AviPeers, FfmpegReadsRawBottomUpPicturesAndPcmSoundFrameForFrame) {
    const fs::path p = wavetest::scratchDir("avi") / "plain.avi";
    const TAviWritten w = writeAvi(p, TAviLayout{});
    ASSERT_EQ(w.RiffParts, 1);

    // With -count_frames, nb_read_frames counts the frames ffprobe actually decodes, not the
    // header's claim. 10 buffers x 1 frame gives 10.
    auto v = probe(p, "v:0", "codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames", true);
    EXPECT_EQ(v["codec_name"], "rawvideo");
    EXPECT_EQ(v["pix_fmt"], "bgr24");
    // 33 pixels x 3 bytes = 99 bytes a row, padded in the DIB. The exact decode below shows the
    // padding is dropped on reading.
    EXPECT_EQ(v["width"], "33");
    EXPECT_EQ(v["height"], "20");
    EXPECT_EQ(v["r_frame_rate"], "5/1");
    EXPECT_EQ(v["nb_read_frames"], "10");
    auto a = probe(p, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(a["codec_name"], "pcm_s16le");
    EXPECT_EQ(a["sample_rate"], "44100");
    EXPECT_EQ(a["channels"], "2");

    // An empty report means ffmpeg noticed no damage while decoding the whole file.
    EXPECT_EQ(decodeErrors(p), "");
    EXPECT_TRUE(decodePictures(p) == joined(w.Frames, w.Frames.size()));
    // Source and Stored are the same PCM format, so the stored sound is the written bytes
    // unchanged.
    EXPECT_TRUE(decodeSound(p, "s16le") == w.Sound);
    const Bytes file = wavetest::readBytes(p);
    // A single-part file carries only the legacy idx1 index and no AVIX continuation part.
    EXPECT_TRUE(contains(file, "idx1"));
    EXPECT_FALSE(contains(file, "AVIX"));
}

// Each 64 x 48 frame takes 9216 bytes, and five frames per buffer at 25 fps again span 0.2 s.
// About 0.9 MB of pictures plus 0.7 MB of sound against a 256 KiB part limit forces more than
// three RIFF parts.
TEST(AviPeers, PartsPastTheLimitMakeAnOpenDMLFileThatReadsAndSeeksWhole) {
    const fs::path p = wavetest::scratchDir("avi") / "odml.avi";
    TAviLayout l;
    l.Width = 64;
    l.Height = 48;
    l.Fps = 25;
    l.FramesPerBuffer = 5;
    l.Buffers = 20;
    l.RiffLimit = 256 * 1024;
    const TAviWritten w = writeAvi(p, l);
    ASSERT_GT(w.RiffParts, 3);

    // nb_frames comes from the stream header and nb_read_frames from decoding, so each side is
    // checked on its own.
    auto v = probe(p, "v:0", "r_frame_rate,nb_frames,nb_read_frames", true);
    EXPECT_EQ(v["r_frame_rate"], "25/1");
    EXPECT_EQ(v["nb_read_frames"], "100");
    EXPECT_EQ(v["nb_frames"], "100"); // the stream header counts every part
    EXPECT_EQ(decodeErrors(p), "");
    EXPECT_TRUE(decodePictures(p) == joined(w.Frames, w.Frames.size()));
    // The seek that follows asks for 3 s, which at 25 fps is frame 75 counted from zero.
    EXPECT_TRUE(decodeSound(p, "s16le") == w.Sound);

    // A seek goes through the indexes into a later part.
    EXPECT_TRUE(pictureAfterSeek(p, "3") == w.Frames[75]);

    // The OpenDML chunks: AVIX parts, indx super indexes, ix00/ix01 per-stream indexes, the
    // odml/dmlh extended header, and the legacy idx1.
    const Bytes file = wavetest::readBytes(p);
    for (const char* id : {"AVIX", "indx", "ix00", "ix01", "odml", "dmlh", "idx1"})
        EXPECT_TRUE(contains(file, id)) << id;
}

/// What a writer that ran out of room kept, as the child reports it.
struct FailedWrite {
    // Length of stream 0 (the pictures) after the close.
    int64_t Frames = -1;
    // Length of stream 1 (the sound) in samples after the close.
    int64_t Samples = -1;
    // Loop passes whose sound and all five frames went through without a raise.
    int32_t BuffersWritten = 0;
    int32_t Parts = 0;
    bool Raised = false;
    // The close raised as well as the writing.
    bool CloseRaised = false;
};

struct FailureCase {
    const char* Name;
    // RLIMIT_FSIZE that the child sets for itself.
    int64_t FileLimit;
    int64_t RiffLimit;
    int32_t Parts; ///< RIFF parts the file keeps
};

class AviFailedWrite : public ::testing::TestWithParam<FailureCase> {};

// The writer runs in a forked child so the file-size limit caps only that process. The child's
// 1000 buffers of 35280 + 5 x 9216 = 81360 bytes each are about 81 MB, far past either limit, so a
// write must fail.
TEST_P(AviFailedWrite, LeavesTheFileReadableUpToItsLastWholeFrame) {
    const FailureCase c = GetParam();
    const fs::path p = wavetest::scratchDir("avi") / (std::string(c.Name) + ".avi");
    TAviLayout l;
    l.Width = 64;
    l.Height = 48;
    l.Fps = 25;
    l.FramesPerBuffer = 5;
    l.RiffLimit = c.RiffLimit;

    // Carries the child's FailedWrite back to the parent.
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipes[0]);
        // With SIGXFSZ ignored, writing past the limit fails with an error instead of killing the
        // child, so the AVI unit can raise and the close still runs.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are equal, so the child cannot raise its own cap.
        const rlimit rl{rlim_t(c.FileLimit), rlim_t(c.FileLimit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        FailedWrite r;
        engine::TMMAVIFile file;
        file.SetFileName(p.string());
        file.AccessMode = engine::amWrite;
        file.OpenFile();
        // Kept as a shared_ptr so stream lengths and part count can be read after CloseFile.
        std::shared_ptr<engine::TAVIFile> handle = file.GetHandle();
        handle->SetRiffSizeLimit(l.RiffLimit);
        try {
            // The streams and workers live inside the try. They are destroyed when the raise
            // leaves the block, before CloseFile runs.
            engine::TAVIRef<engine::TMMAVIStream> video(file.CreateVideoStream(l.Fps, "Video"));
            engine::TAVIRef<engine::TMMAVIStream> audio(file.CreateAudioStream(l.Stored, "Audio"));
            engine::TMMAVIAudioWorker sound(audio.get(), &l.Source);
            sound.BeginWrite(0, l.BufferBytes);
            engine::TMMAVIVideoWorker pictures(video.get(), nullptr);
            for (int32_t b = 0, frame = 0; b < 1000; ++b) {
                const Bytes s = soundBuffer(b, l.BufferBytes);
                sound.Write(s.data(), int32_t(s.size()));
                for (int32_t k = 0; k < l.FramesPerBuffer; ++k, ++frame)
                    pictures.WriteFrame(frame, framePicture(frame, l.Width, l.Height).get());
                // Set only after a whole buffer, its sound and its five frames, has gone through.
                r.BuffersWritten = b + 1;
            }
        } catch (const engine::EMMAVIError&) {
            r.Raised = true;
        }
        // The close runs in its own try, so it is attempted after the failure and its raise is
        // recorded separately.
        try {
            file.CloseFile();
        } catch (const engine::EMMAVIError&) {
            r.CloseRaised = true;
        }
        // Read after the close, so these are what the finished file keeps. Stream 0 is video and
        // stream 1 audio, the order they were created in.
        r.Frames = handle->StreamLength(0);
        r.Samples = handle->StreamLength(1);
        r.Parts = handle->RiffParts();
        [[maybe_unused]] auto n = ::write(pipes[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(pipes[1]);
    FailedWrite r;
    // A short read means the child ended before it reported.
    ASSERT_EQ(::read(pipes[0], &r, sizeof r), ssize_t(sizeof r));
    ::close(pipes[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child must have left through _exit, not been killed by a signal.
    ASSERT_TRUE(WIFEXITED(status));

    ASSERT_TRUE(r.Raised);
    EXPECT_EQ(r.Parts, c.Parts);
    EXPECT_TRUE(r.CloseRaised); // the finish still reports the failure
    ASSERT_GT(r.Frames, 0);
    // Every frame kept has its buffer's sound before it. Within a part the
    // cut drops the sound behind the last frame; a part that held no whole
    // frame goes, and its predecessor may end with the next buffer's sound.
    const int64_t buffers = (r.Frames + l.FramesPerBuffer - 1) / l.FramesPerBuffer;
    // 35280 bytes / 4 = 8820 samples a buffer. For example, 12 frames kept gives (12 + 4) / 5 = 3
    // buffers, so between 26460 and 35280 samples.
    const int64_t perBuffer = l.BufferBytes / 4;
    EXPECT_GE(r.Samples, buffers * perBuffer);
    EXPECT_LE(r.Samples, (buffers + 1) * perBuffer);

    auto v = probe(p, "v:0", "nb_read_frames", true);
    EXPECT_EQ(v["nb_read_frames"], std::to_string(r.Frames));
    EXPECT_EQ(decodeErrors(p), "");
    // The child's records are gone. Expected frames and sound are rebuilt from the same
    // deterministic generators and frame numbers.
    std::vector<Bytes> frames;
    Bytes sound;
    for (int64_t f = 0; f < r.Frames; ++f) {
        const engine::TPackedDIB dib = framePicture(int32_t(f), l.Width, l.Height);
        frames.push_back(topDownPixels(dib.get()));
    }
    // Adds whole buffers until they cover r.Samples x 4 bytes, then cuts the tail to the exact
    // length.
    for (int64_t b = 0; int64_t(sound.size()) < r.Samples * 4; ++b) {
        const Bytes s = soundBuffer(int32_t(b), l.BufferBytes);
        sound.insert(sound.end(), s.begin(), s.end());
    }
    sound.resize(size_t(r.Samples * 4));
    EXPECT_TRUE(decodePictures(p) == joined(frames, frames.size()));
    EXPECT_TRUE(decodeSound(p, "s16le") == sound);
}

// FirstPart fails inside the default-sized first part and keeps 1 part. LaterPart fails after 256
// KiB parts and keeps 4. Each case's Name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Layouts, AviFailedWrite,
                         ::testing::Values(FailureCase{"FirstPart", 700 * 1024, engine::TAVIFile::DefaultRiffSizeLimit, 1},
                                           FailureCase{"LaterPart", 900 * 1024, 256 * 1024, 4}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
