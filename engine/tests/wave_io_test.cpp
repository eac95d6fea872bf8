/*
 * Tests the wave reader and writer end to end. Headers built byte by byte are opened from memory,
 * and files from the writer are read back both from disk and as memory images. A record comes from
 * CreateWaveInfo or an open call and takes texts and lists before CreateWaveFile. It takes data
 * through WriteWaveData or WriteWaveSamples and is closed by FinishWaveFile, while reading needs
 * ReopenWaveForRead after the open. Full-disk cases run in a forked child under a file-size limit
 * and report back through a pipe.
 */
#include "engine/tests/wave_fixtures.h"
#include "engine/wave_format.h"
#include "engine/wave_io.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace engine;
using namespace wavetest;
namespace fs = std::filesystem;

fs::path dir() { return scratchDir("waveio"); }

// Hands back the result code when asked. On failure the returned record is empty.
PWaveIOInfo openMemory(const Bytes& image, int32_t* rc = nullptr) {
    PWaveIOInfo info;
    const int32_t result = OpenWaveMemory(info, image.data(), static_cast<int64_t>(image.size()));
    if (rc)
        *rc = result;
    return info;
}

// 65535 channels of 65280 bits need a block of 534,765,600 bytes, far more than the 16-bit
// block-align field holds. The product 4,278,124,800 also overflows a 32-bit int. The open must
// refuse with a structure error and return no record.
TEST(WaveReader, PcmHeaderWithABlockTooLargeForItsFieldIsRefusedWithoutOverflow) {
    int32_t rc = WaveIOOk;
    const Bytes image = riff(concat({pcmFmt(65535, 8000, 65280), chunk("data", Bytes(16, 0))}));
    EXPECT_EQ(openMemory(image, &rc), nullptr);
    EXPECT_EQ(rc, WaveIOStructureError);
}

TEST(WaveWriter, WrittenFileHasFmtDataFactAndInfoInThatOrder) {
    const fs::path p = dir() / "layout.wav";
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    PWaveIOInfo info;
    ASSERT_EQ(CreateWaveInfo(info, &f), WaveIOOk);
    SetInfoText(*info->Info, StringToFOURCC("INAM"), "Opening");
    AddDispEntry(*info->Disp, DispFormatText, {'T', 0});
    ASSERT_EQ(CreateWaveFile(info.get(), p.string()), WaveIOOk);
    const Bytes data = ramp(4000);
    ASSERT_EQ(WriteWaveData(info.get(), data.data(), 1000), 1000);
    ASSERT_EQ(WriteWaveData(info.get(), data.data() + 1000, 2000), 2000);
    ASSERT_EQ(WriteWaveData(info.get(), data.data() + 3000, 1000), 1000);
    // Counts are in frames: 4000 bytes of 16-bit stereo are 1000.
    EXPECT_EQ(info->SampleCount, 1000);
    ASSERT_EQ(FinishWaveFile(info.get()), WaveIOOk);
    // Finishing closes the handle and fixes the end at the last frame written.
    EXPECT_FALSE(info->Handle);
    EXPECT_EQ(info->EndSample, 1000);

    const Bytes b = readBytes(p);
    EXPECT_EQ(info->FileSize, static_cast<int32_t>(b.size()));
    ASSERT_GT(b.size(), 100u);
    // The RIFF size counts everything after its own 8-byte header.
    EXPECT_EQ(get32(b, 4), b.size() - 8);
    // Chunks start after the 12 bytes of RIFF, size and WAVE. Each step skips an 8-byte header,
    // the data and a pad byte for odd sizes, so ending exactly at the file's end shows every size
    // is true.
    size_t at = 12;
    std::vector<std::string> order;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at) + 4);
        const uint32_t size = get32(b, at + 4);
        order.push_back(id);
        if (id == "fmt ") {
            // 18 is the 16-byte PCM record plus its 2-byte extra-size field.
            EXPECT_EQ(size, 18u);
        }
        if (id == "data") {
            EXPECT_EQ(size, 4000u);
        }
        if (id == "fact") {
            EXPECT_EQ(size, 4u);
            // The fact chunk repeats the frame count.
            EXPECT_EQ(get32(b, at + 8), 1000u);
        }
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(order, (std::vector<std::string>{"fmt ", "data", "fact", "DISP", "LIST"}));
}

TEST(WaveWriter, RoundTripGivesTheSameSamplesForEveryShape) {
    struct Case {
        int bits, channels, rate;
        size_t bytes, piece;
    };
    // Pieces are sized to cut through frames. 9602 bytes of 16-bit mono (4801 frames) go in pieces
    // of 333, 1001 bytes of 8-bit mono in pieces of 7, and 5000 bytes in one piece.
    const Case cases[] = {{16, 2, 44100, 176400, 4096}, {16, 1, 48000, 9602, 333}, {8, 1, 22050, 1001, 7},
                          {8, 2, 11025, 5000, 5000}};
    for (const Case& c : cases) {
        const fs::path p = dir() / "roundtrip.wav";
        // The byte count doubles as the seed, giving each case different but repeatable samples.
        const Bytes data = randomBytes(c.bytes, static_cast<unsigned>(c.bytes));
        ASSERT_EQ(writeWave(p, c.bits, c.channels, c.rate, data, c.piece), WaveIOOk);
        PWaveIOInfo info;
        EXPECT_EQ(samplesOf(p, &info), data) << c.bits << "/" << c.channels;
        EXPECT_EQ(info->Format.nSamplesPerSec, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(info->SampleCount, static_cast<int32_t>(c.bytes / (c.bits / 8 * c.channels)));

        // The same bytes as a memory image.
        const Bytes image = readBytes(p);
        // A memory image also needs ReopenWaveForRead before its samples can be read.
        PWaveIOInfo mem = openMemory(image);
        ASSERT_TRUE(mem);
        ASSERT_EQ(ReopenWaveForRead(mem.get()), WaveIOOk);
        EXPECT_EQ(readAll(mem.get(), 4096), data);
    }
}

TEST(WaveWriter, OddDataSizeIsPaddedAndStillReadsBackExactly) {
    const fs::path p = dir() / "odd.wav";
    const Bytes data = ramp(3);
    ASSERT_EQ(writeWave(p, 8, 1, 8000, data, 4096, {{"ICMT", "x"}}), WaveIOOk);
    const Bytes b = readBytes(p);
    // Offset 42 is the data size field. It follows 12 bytes of RIFF header, 26 of format chunk
    // with its header, and the 4-byte data id.
    EXPECT_EQ(get32(b, 12 + 8 + 18 + 4), 3u);
    // Offset 49 follows those 12 + 26 bytes, the 8-byte data header and the 3 samples.
    EXPECT_EQ(b[12 + 26 + 8 + 3], 0) << "pad byte after odd data";
    PWaveIOInfo info;
    EXPECT_EQ(samplesOf(p, &info), data);
    EXPECT_EQ(InfoText(*info->Info, StringToFOURCC("ICMT")), "x");
}

TEST(WaveWriter, EmptyFileWithTextsReadsBackWithoutSamples) {
    const fs::path p = dir() / "empty.wav";
    ASSERT_EQ(writeWave(p, 16, 2, 44100, {}, 4096, {{"INAM", "Nothing"}}), WaveIOOk);
    PWaveIOInfo info;
    ASSERT_EQ(OpenWaveInfo(info, p.string(), WaveModeFile), WaveIOOk);
    EXPECT_EQ(info->SampleCount, 0) << "the chunks after an empty data chunk were taken as samples";
    EXPECT_EQ(InfoText(*info->Info, StringToFOURCC("INAM")), "Nothing");
}

TEST(WaveWriter, WriteWaveSamplesCountsInFrames) {
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    PWaveIOInfo info;
    CreateWaveInfo(info, &f);
    ASSERT_EQ(CreateWaveFile(info.get(), (dir() / "samples.wav").string()), WaveIOOk);
    const Bytes data = ramp(400);
    // 100 frames of 16-bit stereo are 400 bytes. A zero-byte write, a missing record and a write
    // after finishing each return -1.
    EXPECT_EQ(WriteWaveSamples(info.get(), data.data(), 100), 100);
    EXPECT_EQ(info->DataSize, 400);
    EXPECT_EQ(WriteWaveData(info.get(), data.data(), 0), -1);
    EXPECT_EQ(WriteWaveData(nullptr, data.data(), 4), -1);
    EXPECT_EQ(FinishWaveFile(info.get()), WaveIOOk);
    EXPECT_EQ(WriteWaveData(info.get(), data.data(), 4), -1) << "a finished file took more data";
}

TEST(WaveWriter, CreateInAMissingFolderFailsAndLeavesNothing) {
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    PWaveIOInfo info;
    CreateWaveInfo(info, &f);
    const fs::path p = dir() / "no-such-folder" / "x.wav";
    // Creating in a missing folder fails without creating anything. A missing record, or a missing
    // format for CreateWaveInfo, is a bad argument.
    EXPECT_EQ(CreateWaveFile(info.get(), p.string()), WaveIOFileError);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(CreateWaveFile(nullptr, p.string()), WaveIOBadArgument);
    PWaveIOInfo none;
    EXPECT_EQ(CreateWaveInfo(none, nullptr), WaveIOBadArgument);
}

// The file can hold no more: the write is refused whole, and the finished
// file is complete up to there, with its texts.
TEST(WaveWriter, WritePastTheLargestSizeFailsCleanlyAndTheFileFinishesValid) {
    const fs::path p = dir() / "limit.wav";
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    PWaveIOInfo info;
    CreateWaveInfo(info, &f);
    SetInfoText(*info->Info, StringToFOURCC("INAM"), "Long show");
    ASSERT_EQ(CreateWaveFile(info.get(), p.string()), WaveIOOk);
    // The handle refuses to grow past 10000 bytes, so the loop runs until a block of 1000 no
    // longer fits.
    info->Handle->setSizeLimit(10000);
    const Bytes block = ramp(1000);
    int written = 0;
    while (WriteWaveData(info.get(), block.data(), 1000) == 1000)
        ++written;
    EXPECT_GT(written, 5);
    // Only accepted blocks count: the refused write added nothing.
    EXPECT_EQ(info->DataSize, written * 1000);
    EXPECT_EQ(FinishWaveFile(info.get()), WaveIOOk);
    // The finished file, its texts included, stays within the limit and reads back every accepted
    // block.
    EXPECT_LE(fs::file_size(p), 10000u);
    PWaveIOInfo back;
    EXPECT_EQ(samplesOf(p, &back).size(), static_cast<size_t>(written) * 1000);
    EXPECT_EQ(InfoText(*back->Info, StringToFOURCC("INAM")), "Long show");
}

// Sent from the child to the parent as raw bytes through a pipe. A zero stands for a step the
// child never reached.
struct ChildResult {
    int lastWrite = 0;
    int finish = 0;
    int create = 0;
};

/// Writes `blocks` blocks of ramp data under a file-size limit in a child
/// process, as a full disk would stop it.
ChildResult writeUnderFileSizeLimit(const fs::path& p, int bits, int channels, rlim_t limit, int blocks) {
    int pipes[2];
    EXPECT_EQ(::pipe(pipes), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipes[0]);
        // A process that grows a file past RLIMIT_FSIZE gets SIGXFSZ, which ends it by default.
        // With the signal ignored, the write fails with an error instead, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        ChildResult r;
        TWaveFormatEx f;
        InitPCMFormat(f, bits, channels, 44100);
        PWaveIOInfo info;
        CreateWaveInfo(info, &f);
        SetInfoText(*info->Info, StringToFOURCC("INAM"), "lost when the disk is full");
        r.create = CreateWaveFile(info.get(), p.string());
        if (r.create == WaveIOOk) {
            // Blocks are 999 frames, so their edges do not fall on round sizes. Each block
            // continues the ramp where the last one stopped, so the data on disk should be one
            // unbroken ramp.
            const size_t blockBytes = 999 * static_cast<size_t>(bits / 8 * channels);
            for (int i = 0; i < blocks; ++i) {
                const Bytes shifted = ramp(blockBytes, static_cast<size_t>(i) * blockBytes);
                r.lastWrite = WriteWaveData(info.get(), shifted.data(), static_cast<int32_t>(shifted.size()));
                // The first refused write stops the loop, and the file is finished anyway.
                if (r.lastWrite < 0)
                    break;
            }
            r.finish = FinishWaveFile(info.get());
        }
        // _exit leaves the child without running exit handlers or static destructors copied from
        // the parent.
        [[maybe_unused]] auto n = ::write(pipes[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(pipes[1]);
    ChildResult r;
    // The parent blocks until the child's whole result arrives, then reaps the child and checks it
    // exited normally.
    EXPECT_EQ(::read(pipes[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    ::close(pipes[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return r;
}

TEST(WaveWriter, DiskFullEndsWithAValidFinishedFileAndAReportedFailure) {
    struct Case {
        int bits, channels;
        rlim_t limit;
    };
    // Odd and even limits, with frames of 4, 1 and 2 bytes.
    const Case cases[] = {{16, 2, 200001}, {8, 1, 100000}, {8, 1, 100001}, {16, 1, 70003}};
    for (const Case& c : cases) {
        const fs::path p = dir() / "full.wav";
        const ChildResult r = writeUnderFileSizeLimit(p, c.bits, c.channels, c.limit, 1000);
        ASSERT_EQ(r.create, WaveIOOk);
        EXPECT_EQ(r.lastWrite, -1) << "the write that hit the limit succeeded";
        EXPECT_EQ(r.finish, WaveIOFileError) << "the lost data went unreported";
        EXPECT_LE(fs::file_size(p), c.limit);
        PWaveIOInfo info;
        const Bytes samples = samplesOf(p, &info);
        ASSERT_TRUE(info) << "the file was left unreadable";
        const size_t frame = static_cast<size_t>(c.bits / 8 * c.channels);
        // More than half the limit must survive as samples, in whole frames only, forming an
        // unbroken prefix of the ramp.
        EXPECT_GT(samples.size(), c.limit / 2);
        EXPECT_EQ(samples.size() % frame, 0u);
        EXPECT_EQ(samples, ramp(samples.size())) << "the samples that reached the disk changed";
        const Bytes b = readBytes(p);
        EXPECT_EQ(get32(b, 4), b.size() - 8) << "RIFF size does not match the file";
    }
}

TEST(WaveWriter, DiskFullWhileWritingTheHeaderFailsTheCreateAndLeavesNoFile) {
    const fs::path p = dir() / "tiny.wav";
    // 20 bytes is less than the 12-byte RIFF header plus the 26-byte format chunk, so writing the
    // header itself fails.
    const ChildResult r = writeUnderFileSizeLimit(p, 16, 2, 20, 1);
    EXPECT_EQ(r.create, WaveIOFileError);
    EXPECT_FALSE(fs::exists(p));
}

TEST(WaveWriter, ListsCopiedFromAnotherFileAreWrittenWithTheNewOne) {
    // The DISP chunk starts with a 4-byte type of 1. The entry read back holds only the 4 bytes
    // after it, and the text Ab with its closing zero reads back as Ab.
    const Bytes source = riff(concat({pcmFmt(1, 8000, 8),
                                      chunk("LIST", concat({Bytes{'I', 'N', 'F', 'O'}, chunk("IART", {'A', 'b', 0})})),
                                      chunk("DISP", {1, 0, 0, 0, 'p', 'i', 'c', 0}), chunk("data", ramp(10))}));
    PWaveIOInfo src = openMemory(source);
    ASSERT_TRUE(src);
    TWaveFormatEx f;
    InitPCMFormat(f, 8, 1, 8000);
    PWaveIOInfo dest;
    CreateWaveInfo(dest, &f);
    // The lists are copied into the new record before CreateWaveFile, so they are written into the
    // new file.
    ASSERT_EQ(CopyWaveInfoLists(dest.get(), src.get()), WaveIOOk);
    const fs::path p = dir() / "copied.wav";
    ASSERT_EQ(CreateWaveFile(dest.get(), p.string()), WaveIOOk);
    WriteWaveData(dest.get(), ramp(4).data(), 4);
    ASSERT_EQ(FinishWaveFile(dest.get()), WaveIOOk);
    PWaveIOInfo back;
    ASSERT_EQ(OpenWaveInfo(back, p.string(), WaveModeFile), WaveIOOk);
    EXPECT_EQ(InfoText(*back->Info, StringToFOURCC("IART")), "Ab");
    ASSERT_EQ(back->Disp->Entries.size(), 1u);
    EXPECT_EQ(back->Disp->Entries[0].Data, (Bytes{'p', 'i', 'c', 0}));
    EXPECT_EQ(CopyWaveInfoLists(nullptr, src.get()), WaveIOBadArgument);
}

// Headers as show producers' files really have them, and hostile ones.
TEST(WaveReader, DamagedAndHostileHeadersGiveTheirCodeOrTheSamplesThatAreThere) {
    const Bytes fmt16 = pcmFmt(2, 44100, 16);
    const Bytes samples = ramp(400);
    Bytes listAfter = chunk("LIST", concat({Bytes{'I', 'N', 'F', 'O'}, chunk("INAM", {'x', 0})}));
    struct Case {
        const char* what;
        Bytes image;
        int32_t rc;
        int32_t sampleCount;
    };
    // 400 sample bytes are 100 frames of 4. RIFF covering the header only means a size of 4 + 24 +
    // 8: the WAVE id, the format chunk and the data header. 403 bytes are 100.75 frames, cut to
    // 100.
    const Case cases[] = {
        {"RIFF size past the end is cut to the file", riff(concat({fmt16, chunk("data", samples)}), 100000), WaveIOOk,
         100},
        {"data size past the end is cut to the file",
         riff(concat({fmt16, chunkWithSize("data", 1000000, samples)}), 1000000), WaveIOOk, 100},
        {"interrupted recording: sizes 0, samples to the end",
         riff(concat({fmt16, chunkWithSize("data", 0, samples)}), 0), WaveIOOk, 100},
        {"interrupted recording: RIFF covers the header only",
         riff(concat({fmt16, chunkWithSize("data", 0, samples)}), 4 + 24 + 8), WaveIOOk, 100},
        {"data size inside the file is honoured: trailing chunks are not audio",
         riff(concat({fmt16, chunk("data", samples), listAfter, chunk("id3 ", ramp(40))})), WaveIOOk, 100},
        {"data size that is not whole frames is rounded down", riff(concat({fmt16, chunk("data", ramp(403))})),
         WaveIOOk, 100},
        {"trailing partial header after the data",
         concat({riff(concat({fmt16, chunk("data", samples), Bytes{'a', 'b'}}))}), WaveIOOk, 100},
        {"wrong block align and byte rate are recomputed",
         riff(concat({chunk("fmt ", fmtData(1, 2, 44100, 16, 1, 12345)), chunk("data", samples)})), WaveIOOk, 100},
        {"format chunk of 18 bytes with extra size", riff(concat({chunk("fmt ", concat({fmtData(1, 2, 44100, 16, 4,
                                                                                               176400),
                                                                                       Bytes{0, 0}})),
                                                                  chunk("data", samples)})),
         WaveIOOk, 100},
        {"fmt without data", riff(fmt16), WaveIOStructureError, 0},
        {"data without fmt", riff(chunk("data", samples)), WaveIOStructureError, 0},
        {"second fmt ends the walk before data", riff(concat({fmt16, fmt16, chunk("data", samples)})),
         WaveIOStructureError, 0},
        {"PCM of 4 bits has no block", riff(concat({chunk("fmt ", fmtData(1, 1, 8000, 4, 1, 4000)),
                                                    chunk("data", samples)})),
         WaveIOStructureError, 0},
        {"compressed format with byte rate 0", riff(concat({chunk("fmt ", fmtData(2, 1, 8000, 4, 256, 0)),
                                                            chunk("data", samples)})),
         WaveIOStructureError, 0},
        {"format chunk shorter than a record", riff(concat({chunk("fmt ", Bytes{1, 0, 2, 0}), chunk("data", samples)})),
         WaveIOStructureError, 0},
        {"chunk before the data runs past the file",
         riff(concat({fmt16, chunkWithSize("junk", 0x7FFFFFF0, ramp(20)), chunk("data", samples)})), WaveIOFileError,
         0},
        {"chunk after the data runs past the file",
         riff(concat({fmt16, chunk("data", samples), chunkWithSize("junk", 0x7FFFFFF0, ramp(20))})), WaveIOOk, 100},
        {"data reaching past the file before the format",
         riff(concat({chunkWithSize("data", 1000000, samples), fmt16}), 1000000), WaveIOFileError, 0},
        {"INFO list claiming more than the file", riff(concat({fmt16, chunkWithSize("LIST", 5000, {'I', 'N', 'F', 'O'}),
                                                               chunk("data", samples)})),
         WaveIOFileError, 0},
        {"not RIFF", concat({Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}}), WaveIOFileError, 0},
        {"RIFF but not WAVE", concat({Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}}), WaveIOFileError, 0},
        {"four bytes", Bytes{'R', 'I', 'F', 'F'}, WaveIOFileError, 0},
        {"RIFF header only", riff({}), WaveIOStructureError, 0},
    };
    // A failed open must leave the record empty. An opened record must have block align 4 and byte
    // rate 176400 even where the header held 1 and 12345. Its reads must give exactly its first
    // SampleCount frames of the ramp.
    for (const Case& c : cases) {
        int32_t rc = -1;
        PWaveIOInfo info = openMemory(c.image, &rc);
        EXPECT_EQ(rc, c.rc) << c.what;
        if (rc != WaveIOOk) {
            EXPECT_FALSE(info) << c.what;
            continue;
        }
        ASSERT_TRUE(info);
        EXPECT_EQ(info->SampleCount, c.sampleCount) << c.what;
        EXPECT_EQ(info->Format.nBlockAlign, 4) << c.what;
        EXPECT_EQ(info->Format.nAvgBytesPerSec, 176400u) << c.what;
        ASSERT_EQ(ReopenWaveForRead(info.get()), WaveIOOk) << c.what;
        EXPECT_EQ(readAll(info.get(), 64), Bytes(samples.begin(), samples.begin() + c.sampleCount * 4)) << c.what;
    }
}

// A "data" chunk whose size was never written, in a file whose RIFF size
// was: the samples run to the end of the file, or to the chunks a writer put
// behind them. Sample bytes that merely look like a chunk header (silence
// reads as an empty chunk) never end them.
TEST(WaveReader, DataOfSizeZeroRunsToTheEndOrToTheChunksBehindTheSamples) {
    // silentStart opens with 400 zero bytes, then 3600 ramp bytes, so every case holds 4000 bytes,
    // which is 1000 frames.
    const Bytes fmt16 = pcmFmt(2, 44100, 16);
    const Bytes silentStart = concat({Bytes(400, 0), ramp(3600)});
    const Bytes info = chunk("LIST", concat({Bytes{'I', 'N', 'F', 'O'}, chunk("INAM", {'T', 'a', 'k', 'e', 0})}));
    // Sample bytes that spell a trailing chunk's id with a size leading nowhere.
    Bytes lookalike = ramp(4000);
    // Only the first 8 bytes are placed at offset 1000 inside the samples: LIST and a size of 4.
    std::copy_n(chunk("LIST", Bytes(4, 0)).begin(), 8, lookalike.begin() + 1000);
    Bytes oddWithoutPad = chunk("id3 ", ramp(33));
    // Dropping the last byte removes the pad that a 33-byte chunk needs.
    oddWithoutPad.pop_back();
    const struct {
        const char* what;
        Bytes samples, trailer;
        int64_t riffSize; // < 0: the size that covers the file
        bool named;       // the LIST INFO behind the samples was read
    } cases[] = {
        {"leading silence, nothing behind", silentStart, {}, -1, false},
        {"leading silence, LIST INFO behind", silentStart, info, -1, true},
        {"a chain of fact, LIST and id3 behind", silentStart,
         concat({chunk("fact", {0xE8, 3, 0, 0}), info, chunk("id3 ", ramp(33))}), -1, true},
        {"a header look-alike inside the samples", lookalike, info, -1, true},
        {"RIFF size not written either, LIST behind", silentStart, info, 0, true},
        {"an odd last chunk without its pad byte", silentStart, concat({info, oddWithoutPad}), -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& trailer = c.trailer;
        // The data size field is 0 in every case, with the samples and then the trailer behind it.
        const Bytes image = riff(concat({fmt16, chunkWithSize("data", 0, c.samples), trailer}), c.riffSize);
        int32_t rc = -1;
        PWaveIOInfo info = openMemory(image, &rc);
        ASSERT_EQ(rc, WaveIOOk);
        EXPECT_EQ(info->SampleCount, 1000);
        EXPECT_EQ(info->DataSize, 4000);
        if (c.named) {
            EXPECT_EQ(InfoText(*info->Info, MakeFOURCC('I', 'N', 'A', 'M')), "Take");
        }
        ASSERT_EQ(ReopenWaveForRead(info.get()), WaveIOOk);
        EXPECT_EQ(readAll(info.get(), 512), c.samples);
    }
    // An empty recording whose chunks follow its data header directly.
    int32_t rc = -1;
    // The LIST chunk starts right after the zero-size data header, so there are no samples to
    // find.
    PWaveIOInfo empty = openMemory(riff(concat({fmt16, chunkWithSize("data", 0, {}), info})), &rc);
    ASSERT_EQ(rc, WaveIOOk);
    EXPECT_EQ(empty->SampleCount, 0);
}

TEST(WaveReader, ExtraSizeLargerThanTheFormatChunkIsCutToItsBytes) {
    // The extra size claims 500 bytes, but the chunk holds only two more, the little-endian bytes
    // of 505. The extra size must be cut to 2, and those two bytes, 0xF9 and 0x01, must become the
    // format extra.
    Bytes fmt = fmtData(17, 1, 22050, 4, 512, 11100);
    put16(fmt, 500); // claims 500 extra bytes
    put16(fmt, 505); // holds 2
    const Bytes image = riff(concat({chunk("fmt ", fmt), chunk("data", ramp(1024))}));
    int32_t rc = -1;
    PWaveIOInfo info = openMemory(image, &rc);
    ASSERT_EQ(rc, WaveIOOk);
    EXPECT_EQ(info->Format.cbSize, 2);
    EXPECT_EQ(info->FormatExtra, (Bytes{0xF9, 0x01}));
    EXPECT_EQ(info->DataSize, 1024);
    EXPECT_EQ(GetFormatTagName(&info->Format), "IMA ADPCM");
}

// Random damage to a valid file must give a result code or samples that lie
// inside the file, never a crash or a read past the image.
TEST(WaveReader, RandomlyDamagedHeadersNeverReadPastTheImage) {
    // A valid file with a LIST of two texts, a DISP chunk, the data and a fact chunk behind it.
    const Bytes valid =
        riff(concat({pcmFmt(2, 44100, 16), chunk("LIST", concat({Bytes{'I', 'N', 'F', 'O'}, chunk("INAM", {'a', 0}),
                                                                chunk("ICMT", {'b', 'c', 0})})),
                     chunk("DISP", {8, 0, 0, 0, 40, 0, 0, 0, 1, 2}), chunk("data", ramp(64)), chunk("fact", {1, 0, 0, 0})}));
    // A fixed seed makes the 3000 rounds repeatable. Each round overwrites one to four bytes, and
    // about one in three also cuts the image to a random length of at least one byte.
    std::mt19937 random(1234);
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes image = valid;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            image[random() % image.size()] = static_cast<uint8_t>(random());
        if (random() % 3 == 0)
            image.resize(1 + random() % image.size());
        // A heap copy of exactly the image's size lets the sanitizer see any overread.
        auto* heap = new uint8_t[image.size()];
        std::copy(image.begin(), image.end(), heap);
        PWaveIOInfo info;
        if (OpenWaveMemory(info, heap, static_cast<int64_t>(image.size())) == WaveIOOk) {
            ++opened;
            // The data region the reader reports must lie inside the image, and reads must never
            // return more than it.
            EXPECT_LE(int64_t{info->DataOffset} + info->DataSize, static_cast<int64_t>(image.size()));
            if (ReopenWaveForRead(info.get()) == WaveIOOk) {
                EXPECT_LE(readAll(info.get(), 17).size(), static_cast<size_t>(info->DataSize));
            }
            // Reading every text id touches whatever a damaged LIST left behind.
            for (int i = 0; i < InfoIdCount; ++i)
                InfoText(*info->Info, i);
        }
        // The record is dropped before the image it was opened from is freed.
        info.reset();
        delete[] heap;
    }
    // Enough damaged images must still open for the checks inside the loop to run.
    EXPECT_GT(opened, 100);
}

TEST(WaveReader, MissingFilesAndEmptyImagesCannotBeOpened) {
    PWaveIOInfo info;
    EXPECT_EQ(OpenWaveInfo(info, (dir() / "missing.wav").string(), WaveModeFile), WaveIOFileError);
    EXPECT_EQ(OpenWaveMemory(info, nullptr, 10), WaveIOFileError);
    const uint8_t byte = 0;
    EXPECT_EQ(OpenWaveMemory(info, &byte, 0), WaveIOFileError);
    // Memory mode with a file name is a bad argument. So is freeing a record that was never
    // opened.
    EXPECT_EQ(OpenWaveInfo(info, "x.wav", WaveModeMemory), WaveIOBadArgument);
    EXPECT_FALSE(IsValidWaveFile((dir() / "missing.wav").string()));
    EXPECT_EQ(FreeWaveInfo(info), WaveIOBadArgument);
}

class WaveSeekTest : public ::testing::Test {
protected:
    // 100 frames of 16-bit stereo, ramp bytes 0 to 399, opened from memory and ready to read.
    void SetUp() override {
        image = riff(concat({pcmFmt(2, 44100, 16), chunk("data", ramp(400))}));
        info = openMemory(image);
        ASSERT_TRUE(info);
        ASSERT_EQ(ReopenWaveForRead(info.get()), WaveIOOk);
    }
    Bytes image;
    PWaveIOInfo info;
};

TEST_F(WaveSeekTest, SeekingToTheLastSampleOrBeyondLeavesExactlyOneSample) {
    // Seeks to the last frame, to the frame count and far past it all land on frame 99, whose
    // bytes are 396 to 399.
    for (const int32_t sample : {99, 100, 5000}) {
        ASSERT_EQ(SeekWave(info.get(), sample), WaveIOOk);
        EXPECT_EQ(info->BytesLeft, 4) << sample;
        EXPECT_EQ(info->Position, 99);
        EXPECT_EQ(readAll(info.get()), ramp(4, 396)) << sample;
    }
}

TEST_F(WaveSeekTest, NegativeSeekIsAnError) {
    EXPECT_EQ(SeekWave(info.get(), -1), WaveIOFileError);
    EXPECT_EQ(SeekWave(nullptr, 0), WaveIOBadArgument);
}

TEST_F(WaveSeekTest, ReadsStayInsideTheRangeAndTrackThePosition) {
    // Frames 10 to 20 form the range, and seeks and positions count from its start. Seeking to 2
    // reaches frame 12, whose first byte is 48, with (20 - 12) * 4 = 32 bytes left.
    info->StartSample = 10;
    info->EndSample = 20;
    ASSERT_EQ(SeekWave(info.get(), 2), WaveIOOk);
    EXPECT_EQ(info->Position, 2);
    EXPECT_EQ(info->BytesLeft, 32);
    Bytes buffer(100);
    EXPECT_EQ(ReadWaveData(info.get(), buffer.data(), 8), 8);
    EXPECT_EQ(info->Position, 4);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 8), ramp(8, 48));
    // Only the 24 bytes left in the range come back, and the position stops at 10, the length of
    // the range. The next read gives -1.
    EXPECT_EQ(ReadWaveData(info.get(), buffer.data(), 100), 24) << "read past the end of the range";
    EXPECT_EQ(info->Position, 10);
    EXPECT_EQ(ReadWaveData(info.get(), buffer.data(), 100), -1);
}

TEST_F(WaveSeekTest, ClosedRecordReadsNothingAndReopensAtItsPosition) {
    ASSERT_EQ(SeekWave(info.get(), 50), WaveIOOk);
    // Dropping the handle closes the record but keeps its position, so after reopening the read
    // starts at frame 50, byte 200.
    info->Handle.reset();
    Bytes buffer(4);
    EXPECT_EQ(ReadWaveData(info.get(), buffer.data(), 4), -1);
    ASSERT_EQ(ReopenWaveForRead(info.get()), WaveIOOk);
    EXPECT_EQ(ReadWaveData(info.get(), buffer.data(), 4), 4);
    EXPECT_EQ(buffer, ramp(4, 200));
}

TEST_F(WaveSeekTest, IoBufferNeedsAnOpenRecordAndAPositiveSize) {
    // A memory record accepts any positive size. A size of -1 or a closed record gives a structure
    // error.
    EXPECT_EQ(SetWaveIOBuffer(info.get(), 4096), WaveIOOk) << "memory images need no buffer";
    EXPECT_EQ(SetWaveIOBuffer(info.get(), -1), WaveIOStructureError);
    info->Handle.reset();
    EXPECT_EQ(SetWaveIOBuffer(info.get(), 4096), WaveIOStructureError);
    EXPECT_EQ(SetWaveIOBuffer(nullptr, 4096), WaveIOBadArgument);

    const fs::path p = dir() / "buffer.wav";
    ASSERT_EQ(writeWave(p, 16, 2, 44100, ramp(4000)), WaveIOOk);
    PWaveIOInfo file;
    ASSERT_EQ(OpenWaveInfo(file, p.string(), WaveModeFile), WaveIOOk);
    ASSERT_EQ(ReopenWaveForRead(file.get()), WaveIOOk);
    // A 3-byte buffer, smaller than a frame and than each 5-byte read, must still deliver every
    // byte in order.
    EXPECT_EQ(SetWaveIOBuffer(file.get(), 3), WaveIOOk);
    EXPECT_EQ(readAll(file.get(), 5), ramp(4000));
}

TEST(WaveFileNames, StripParseExistsAndDelete) {
    std::string name = "/shows/2024/opening.wav";
    // The folder is kept with its trailing slash, and a bare name leaves an empty string.
    StripFileName(name);
    EXPECT_EQ(name, "/shows/2024/");
    name = "plain.wav";
    StripFileName(name);
    EXPECT_EQ(name, "");

    // Relative names are resolved against the working folder, with . and .. removed.
    name = "a/../b/./c.wav";
    ASSERT_TRUE(ParseWaveFileName(name));
    EXPECT_EQ(name, (fs::current_path() / "b/c.wav").string());

    const fs::path p = dir() / "exists.wav";
    writeBytes(p, {1});
    EXPECT_TRUE(WaveFileExists(p.string()));
    // A folder is not reported as a wave file, and deleting the same file a second time fails.
    EXPECT_FALSE(WaveFileExists(dir().string())) << "a folder is not a wave file";
    EXPECT_TRUE(DeleteWaveFile(p.string()));
    EXPECT_FALSE(WaveFileExists(p.string()));
    EXPECT_FALSE(DeleteWaveFile(p.string()));
}

// Temporary names are created exclusively and never delete a file that has one.
TEST(WaveFileNames, TempNameIsCreatedBesideThePathAndNeverReplacesAFile) {
    const fs::path folder = dir() / "temp";
    fs::create_directories(folder);
    std::vector<std::string> names;
    // Twenty names are made in one folder, and each file gets its own byte. A name that reused an
    // existing file would show up below as changed contents.
    for (int i = 0; i < 20; ++i) {
        std::string path = (folder / "song.wav").string();
        ASSERT_TRUE(MakeTempFileName(path));
        EXPECT_EQ(fs::path(path).parent_path(), folder);
        // The name is w, then one to four upper-case hex digits, then .TMP.
        EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex("w[0-9A-F]{1,4}\\.TMP")));
        writeBytes(path, {static_cast<uint8_t>(i)});
        names.push_back(path);
    }
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(readBytes(names[i]), Bytes{static_cast<uint8_t>(i)}) << "an existing temporary file was replaced";

    std::string inTemp;
    // With an empty path a name is still made, and the file already exists when the call returns.
    ASSERT_TRUE(MakeTempFileName(inTemp));
    EXPECT_TRUE(fs::exists(inTemp));
    std::string nowhere = "/no/such/folder/x.wav";
    // No name can be made in a folder that does not exist.
    EXPECT_FALSE(MakeTempFileName(nowhere));
}

} // namespace
