#include "engine/wave_io.h"

#include "engine/mm_stream.h"
#include "engine/wave_format.h"
#include "platform/temp_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <random>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int32_t FactChunkSize = 12;
/// Room kept below the 32-bit limit so that byte counts rounded up to whole
/// blocks still fit.
constexpr int64_t CountHeadroom = 65536;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

int64_t roundDownToBlocks(int64_t bytes, uint16_t blockAlign) {
    return blockAlign > 1 ? bytes - bytes % blockAlign : bytes;
}

/// The most data bytes whose counts (bytes and samples) fit the record's 32-bit fields.
int64_t maxDataBytes(const TWaveFormatEx& f) {
    int64_t most = INT32_MAX - CountHeadroom;
    if (f.nSamplesPerSec > f.nAvgBytesPerSec && f.nSamplesPerSec > 0)
        most = std::min(most, (INT32_MAX - CountHeadroom) * int64_t{f.nAvgBytesPerSec} / f.nSamplesPerSec);
    return roundDownToBlocks(most, f.nBlockAlign);
}

/// The format chunk's bytes: the 18-byte record (cbSize 0 for PCM) and the extra bytes.
std::vector<uint8_t> formatChunkBytes(const TWaveIOInfo& info) {
    const auto size = static_cast<size_t>(GetFormatSize(&info.Format));
    std::vector<uint8_t> b(size, 0);
    const TWaveFormatEx& f = info.Format;
    put16(&b[0], f.wFormatTag);
    put16(&b[2], f.nChannels);
    putLE32(&b[4], f.nSamplesPerSec);
    putLE32(&b[8], f.nAvgBytesPerSec);
    put16(&b[12], f.nBlockAlign);
    put16(&b[14], f.wBitsPerSample);
    put16(&b[16], f.wFormatTag == WAVE_FORMAT_PCM ? uint16_t{0} : f.cbSize);
    std::copy_n(info.FormatExtra.begin(), std::min(info.FormatExtra.size(), size - 18), b.begin() + 18);
    return b;
}

/// Reads a format chunk of any size: a short one leaves the missing fields 0,
/// and the extra bytes are what the chunk really holds.
bool readFormat(RiffFile& file, const RiffChunkInfo& ck, TWaveIOInfo& info) {
    const int64_t length = std::min<int64_t>(ck.cksize, 18 + 65535);
    std::vector<uint8_t> b(static_cast<size_t>(std::max<int64_t>(length, 18)), 0);
    if (!file.readExact(b.data(), length))
        return false;
    TWaveFormatEx& f = info.Format;
    f.wFormatTag = get16(&b[0]);
    f.nChannels = get16(&b[2]);
    f.nSamplesPerSec = getLE32(&b[4]);
    f.nAvgBytesPerSec = getLE32(&b[8]);
    f.nBlockAlign = get16(&b[12]);
    f.wBitsPerSample = get16(&b[14]);
    const int64_t present = std::max<int64_t>(length - 18, 0);
    f.cbSize = static_cast<uint16_t>(std::min<int64_t>(get16(&b[16]), present));
    info.FormatExtra.assign(b.begin() + 18, b.begin() + 18 + f.cbSize);
    return true;
}

/// Recomputes what a PCM format implies and refuses formats the arithmetic
/// cannot work with.
bool usableFormat(TWaveFormatEx& f) {
    if (f.wFormatTag == WAVE_FORMAT_PCM) {
        // Both fields come from the file: a block that does not fit its
        // 16-bit field is no format we can read.
        const uint32_t blockAlign = uint32_t{f.nChannels} * f.wBitsPerSample / 8;
        if (blockAlign > UINT16_MAX)
            return false;
        f.nBlockAlign = static_cast<uint16_t>(blockAlign);
        f.nAvgBytesPerSec = static_cast<uint32_t>(uint64_t{f.nBlockAlign} * f.nSamplesPerSec);
    }
    return f.nBlockAlign > 0 && f.nSamplesPerSec > 0 && f.nSamplesPerSec <= INT32_MAX && f.nAvgBytesPerSec > 0 &&
           f.nAvgBytesPerSec <= INT32_MAX;
}

/// Frames per block of an ADPCM format that declares them in its extra
/// bytes (IMA and Microsoft ADPCM: the first extra word), when they fit its
/// block; 0 for any other format.
uint32_t adpcmSamplesPerBlock(const TWaveIOInfo& info) {
    constexpr uint16_t MsAdpcm = 0x0002;
    constexpr uint16_t ImaAdpcm = 0x0011;
    const TWaveFormatEx& f = info.Format;
    if ((f.wFormatTag != MsAdpcm && f.wFormatTag != ImaAdpcm) || f.wBitsPerSample != 4 ||
        (f.nChannels != 1 && f.nChannels != 2) || info.FormatExtra.size() < 2)
        return 0;
    const uint32_t header = (f.wFormatTag == ImaAdpcm ? 4u : 7u) * f.nChannels;
    const uint32_t headerSamples = f.wFormatTag == ImaAdpcm ? 1 : 2;
    if (f.nBlockAlign <= header)
        return 0;
    const uint32_t capacity = (f.nBlockAlign - header) * 2 / f.nChannels + headerSamples;
    const uint32_t declared = get16(info.FormatExtra.data());
    return declared >= headerSamples && declared <= capacity ? declared : 0;
}

std::unique_ptr<RiffFile> openForRead(const TWaveIOInfo& info) {
    if (info.Mode == WaveModeMemory)
        return RiffFile::openMemory(info.MemoryData, info.MemorySize);
    return RiffFile::openRead(info.Name);
}

bool enterRiffWave(RiffFile& file, RiffChunkInfo& riff) {
    file.seek(0, SEEK_SET);
    return file.descend(riff, nullptr) && riff.ckid == FOURCC_RIFF && riff.fccType == FOURCC_WAVE;
}

/// Ids of the chunks writers put behind the samples.
bool isTrailingChunkId(FOURCC id) {
    switch (id) {
    case FOURCC_LIST:
    case FOURCC_fact:
    case FOURCC_DISP:
    case FOURCC_fmt:
    case MakeFOURCC('i', 'd', '3', ' '):
    case MakeFOURCC('I', 'D', '3', ' '):
    case MakeFOURCC('b', 'e', 'x', 't'):
    case MakeFOURCC('c', 'u', 'e', ' '):
    case MakeFOURCC('s', 'm', 'p', 'l'):
    case MakeFOURCC('i', 'n', 's', 't'):
    case MakeFOURCC('p', 'l', 's', 't'):
    case MakeFOURCC('J', 'U', 'N', 'K'):
    case MakeFOURCC('j', 'u', 'n', 'k'):
    case MakeFOURCC('P', 'A', 'D', ' '):
    case MakeFOURCC('c', 'a', 'r', 't'):
    case MakeFOURCC('i', 'X', 'M', 'L'):
    case MakeFOURCC('a', 'c', 'i', 'd'):
    case MakeFOURCC('_', 'P', 'M', 'X'):
    case MakeFOURCC('l', 'e', 'v', 'l'):
    case MakeFOURCC('u', 'm', 'i', 'd'):
        return true;
    default:
        return false;
    }
}

/// Where the samples of a "data" chunk whose size was never written end:
/// the start of the chain of known trailing chunks whose sizes lead exactly
/// to End (the last one may lack its pad byte), or End when there is none.
/// A header inside the samples counts only when it ends exactly where the
/// chain found so far begins, so sample bytes that merely look like a header
/// (silence reads as an empty chunk) never end the data. One backward pass
/// from End to From: every position is looked at once.
int64_t trailingChunksStart(RiffFile& file, int64_t From, int64_t End) {
    constexpr int64_t Block = 64 * 1024;
    std::vector<uint8_t> bytes(static_cast<size_t>(Block + 7));
    int64_t chainStart = End;
    // Positions [lo, hi] are headers to look at; their bytes are [lo, hi + 8).
    for (int64_t hi = End - 8; hi >= From;) {
        const int64_t lo = std::max(From, hi - Block + 1);
        const int64_t length = hi + 8 - lo;
        if (file.seek(lo, SEEK_SET) != lo || !file.readExact(bytes.data(), length))
            return End;
        for (int64_t at = hi; at >= lo; --at) {
            const uint8_t* header = &bytes[static_cast<size_t>(at - lo)];
            if (!isTrailingChunkId(getLE32(header)))
                continue;
            const uint32_t size = getLE32(header + 4);
            const int64_t end = at + 8 + size;
            if (end == chainStart || end + (size & 1) == chainStart)
                chainStart = at;
        }
        hi = lo - 1;
    }
    return chainStart;
}

/// The chunk walk of a file's header into a new record.
int32_t parseHeader(TWaveIOInfo& rec) {
    std::unique_ptr<RiffFile> file = openForRead(rec);
    if (!file)
        return WaveIOFileError;
    RiffChunkInfo& riff = rec.RiffChunk;
    if (!enterRiffWave(*file, riff))
        return WaveIOFileError;
    const int64_t realEnd = file->size();
    const int64_t claimedEnd = riff.dataEnd();
    if (claimedEnd > realEnd)
        riff.cksize = static_cast<uint32_t>(realEnd - riff.dwDataOffset); // truncated copies are accepted
    int64_t riffEnd = riff.dataEnd();
    // A RIFF size that ends before the samples were found was never patched
    // (a recording that was cut off): the chunks run to the end of the file.
    const auto riffIsStale = [&](int64_t chunkEnd, bool seenData) {
        if (seenData || riffEnd >= realEnd || chunkEnd > realEnd)
            return false;
        riff.cksize = static_cast<uint32_t>(std::min<int64_t>(realEnd - riff.dwDataOffset, 0xFFFFFFFF));
        riffEnd = riff.dataEnd();
        return true;
    };

    bool seenFmt = false, seenData = false, seenFact = false;
    int64_t dataOffset = 0, dataEnd = 0;
    int64_t pos = riff.dwDataOffset + 4;
    for (;;) {
        if (pos + 8 > riffEnd && !riffIsStale(pos + 8, seenData)) {
            if (pos < riffEnd && !(seenFmt && seenData))
                return WaveIOFileError; // a header cut by the end of the RIFF chunk
            break;
        }
        RiffChunkInfo ck;
        file->seek(pos, SEEK_SET);
        const bool header = file->descend(ck, nullptr);
        bool inside = header && ck.dataEnd() <= riffEnd;
        if (header && !inside && riffIsStale(ck.dataEnd(), seenData))
            inside = true;
        if (header && ck.ckid == FOURCC_data && !seenData && ck.cksize == 0) {
            // A recording that was cut off before its size was written: the
            // samples run to the end of the file, or to the chunks written
            // behind them, which the walk then reads.
            seenData = true;
            dataOffset = ck.dwDataOffset;
            const bool riffWritten = claimedEnd > dataOffset;
            const int64_t chunksEnd = riffWritten ? riffEnd : realEnd;
            const int64_t trailer = trailingChunksStart(*file, dataOffset, chunksEnd);
            if (trailer >= chunksEnd) {
                dataEnd = realEnd;
                break;
            }
            if (!riffWritten) {
                riff.cksize = static_cast<uint32_t>(std::min<int64_t>(realEnd - riff.dwDataOffset, 0xFFFFFFFF));
                riffEnd = riff.dataEnd();
            }
            dataEnd = trailer;
            pos = trailer;
            continue;
        }
        if (header && ck.ckid == FOURCC_data && !seenData && !inside) {
            // Samples cut short by the end of the file end with it; without
            // a format before them nothing else of the file can be reached.
            if (!seenFmt)
                return WaveIOFileError;
            seenData = true;
            dataOffset = ck.dwDataOffset;
            dataEnd = std::min(ck.dataEnd(), realEnd);
            break;
        }
        if (!inside) {
            if (seenFmt && seenData)
                break;
            return WaveIOFileError;
        }
        bool endWalk = false;
        switch (ck.ckid) {
        case FOURCC_LIST:
            if (ck.fccType == FOURCC_INFO && ReadInfoList(file.get(), ck, rec.Info.get()) != RiffListOk)
                return WaveIOStructureError;
            break;
        case FOURCC_DISP:
            if (ReadDispChunk(file.get(), ck, rec.Disp.get()) != RiffListOk)
                return WaveIOStructureError;
            break;
        case FOURCC_fmt:
            if (seenFmt) {
                endWalk = true;
                break;
            }
            if (!readFormat(*file, ck, rec))
                return WaveIOFileError;
            seenFmt = true;
            break;
        case FOURCC_data:
            if (seenData) {
                endWalk = true;
                break;
            }
            seenData = true;
            dataOffset = ck.dwDataOffset;
            dataEnd = ck.dataEnd();
            break;
        case FOURCC_fact:
            // Its frame count is replaced by the one the data size gives.
            endWalk = seenFact;
            seenFact = true;
            break;
        default:
            break;
        }
        if (endWalk)
            break;
        pos = ck.nextChunk();
    }
    if (!seenFmt || !seenData)
        return WaveIOStructureError;
    TWaveFormatEx& f = rec.Format;
    if (!usableFormat(f) || dataOffset > INT32_MAX - CountHeadroom)
        return WaveIOStructureError;
    // Some encoders write a byte rate that does not match their ADPCM
    // blocks; lengths and seeks follow the blocks, as the decoder does.
    const uint32_t samplesPerBlock = adpcmSamplesPerBlock(rec);
    if (samplesPerBlock > 0)
        f.nAvgBytesPerSec = static_cast<uint32_t>(
            std::max<uint64_t>((uint64_t{f.nBlockAlign} * f.nSamplesPerSec + samplesPerBlock / 2) / samplesPerBlock, 1));

    // MPEG audio in a wave file has no fixed block: the block align written
    // there (576 or 1152 by some encoders) is no frame size, and cutting the
    // data to whole "blocks" would drop the last frame. The decoder finds
    // the frames itself, so these take the chunk whole.
    const bool mpeg = f.wFormatTag == WAVE_FORMAT_MPEG || f.wFormatTag == WAVE_FORMAT_MPEGLAYER3;
    const int64_t dataBytes =
        std::min(mpeg ? dataEnd - dataOffset : roundDownToBlocks(dataEnd - dataOffset, f.nBlockAlign),
                 maxDataBytes(f));
    rec.DataChunk = RiffChunkInfo{FOURCC_data, static_cast<uint32_t>(dataBytes), 0, dataOffset, 0};
    rec.DataOffset = static_cast<int32_t>(dataOffset);
    rec.DataSize = static_cast<int32_t>(dataBytes);
    rec.SampleCount = samplesPerBlock > 0
                          ? static_cast<int32_t>(std::min<int64_t>(dataBytes / f.nBlockAlign * samplesPerBlock, INT32_MAX))
                          : BytesToSamples(&f, rec.DataSize);
    rec.StartSample = 0;
    rec.EndSample = rec.SampleCount;
    rec.BytesLeft = 0;
    rec.Position = 0;
    rec.FileSize = static_cast<int32_t>(std::min<int64_t>(realEnd, INT32_MAX));
    return WaveIOOk;
}

int32_t openRecord(PWaveIOInfo& Info, std::unique_ptr<TWaveIOInfo> rec) {
    try {
        rec->Info = CreateInfoList();
        rec->Disp = CreateDispList();
        const int32_t rc = parseHeader(*rec);
        if (rc == WaveIOOk)
            Info = std::move(rec);
        return rc;
    } catch (const std::bad_alloc&) {
        return WaveIOOutOfMemory;
    }
}

/// Bytes the finished file needs after the samples: pad, "fact", DISP and INFO.
int64_t trailerBytes(const TWaveIOInfo& info) {
    return 1 + FactChunkSize + DispListWrittenSize(info.Disp.get()) + InfoListWrittenSize(info.Info.get());
}

bool writeTrailer(TWaveIOInfo& info) {
    RiffFile& file = *info.Handle;
    if (file.seek(int64_t{info.DataOffset} + info.DataSize, SEEK_SET) < 0 || !file.ascend(info.DataChunk))
        return false;
    uint8_t count[4];
    putLE32(count, static_cast<uint32_t>(info.SampleCount));
    RiffChunkInfo fact;
    fact.ckid = FOURCC_fact;
    fact.cksize = 4;
    return file.createChunk(fact) && file.write(count, 4) == 4 && file.ascend(fact) &&
           WriteDispList(&file, info.Disp.get()) == RiffListOk && WriteInfoList(&file, info.Info.get()) == RiffListOk &&
           file.ascend(info.RiffChunk);
}

/// After a failed write: keeps the whole blocks that reached the disk, cuts
/// the file after them and sets the sizes to match, without writing past
/// what is already there.
/// Keeps why the first write that failed did (a failure without the
/// system's word is an I/O error).
void noteWriteError(TWaveIOInfo& info) {
    if (info.WriteError == 0)
        info.WriteError = info.Handle && info.Handle->writeError() ? info.Handle->writeError() : EIO;
}

void closeOffAfterFailure(TWaveIOInfo& info) {
    RiffFile& file = *info.Handle;
    file.flush();
    const int64_t onDisk = file.size();
    const uint16_t block = std::max<uint16_t>(info.Format.nBlockAlign, 1);
    int64_t data = roundDownToBlocks(std::clamp<int64_t>(onDisk - info.DataOffset, 0, info.DataSize), block);
    // The pad byte of an odd size must already lie on disk; else one block less.
    if ((data & 1) && info.DataOffset + data + 1 > onDisk)
        data -= block;
    data = std::max<int64_t>(data, 0);
    const int64_t end = info.DataOffset + data + (data & 1);
    uint8_t bytes[4];
    if (data & 1) {
        bytes[0] = 0;
        file.seek(info.DataOffset + data, SEEK_SET);
        file.write(bytes, 1);
    }
    file.truncate(end);
    putLE32(bytes, static_cast<uint32_t>(data));
    file.seek(info.DataOffset - 4, SEEK_SET);
    file.write(bytes, 4);
    putLE32(bytes, static_cast<uint32_t>(end - 8));
    file.seek(4, SEEK_SET);
    file.write(bytes, 4);
    file.flush();
    info.DataSize = static_cast<int32_t>(data);
    info.SampleCount = BytesToSamples(&info.Format, info.DataSize);
}

} // namespace

int32_t OpenWaveInfo(PWaveIOInfo& Info, std::string_view Name, int32_t Mode) {
    Info.reset();
    if (Mode != WaveModeFile)
        return WaveIOBadArgument;
    auto rec = std::make_unique<TWaveIOInfo>();
    rec->Mode = WaveModeFile;
    rec->Name = std::string(Name);
    return openRecord(Info, std::move(rec));
}

int32_t OpenWaveMemory(PWaveIOInfo& Info, const void* Data, int64_t Size) {
    Info.reset();
    if (!Data || Size <= 0)
        return WaveIOFileError;
    auto rec = std::make_unique<TWaveIOInfo>();
    rec->Mode = WaveModeMemory;
    rec->MemoryData = Data;
    rec->MemorySize = Size;
    return openRecord(Info, std::move(rec));
}

bool IsValidWaveFile(std::string_view Name) {
    PWaveIOInfo info;
    return OpenWaveInfo(info, Name, WaveModeFile) == WaveIOOk;
}

int32_t CreateWaveInfo(PWaveIOInfo& Info, const TWaveFormatEx* Format, std::span<const uint8_t> Extra) {
    Info.reset();
    if (!Format)
        return WaveIOBadArgument;
    try {
        auto rec = std::make_unique<TWaveIOInfo>();
        WaveFormatBlock copy = *CopyWaveFormat(Format, Extra);
        rec->Format = copy.Format;
        rec->FormatExtra = std::move(copy.Extra);
        if (rec->Format.wFormatTag != WAVE_FORMAT_PCM)
            rec->Format.cbSize = static_cast<uint16_t>(rec->FormatExtra.size());
        rec->Info = CreateInfoList();
        rec->Disp = CreateDispList();
        Info = std::move(rec);
        return WaveIOOk;
    } catch (const std::bad_alloc&) {
        return WaveIOOutOfMemory;
    }
}

int32_t CopyWaveInfoLists(TWaveIOInfo* Dest, const TWaveIOInfo* Source) {
    if (!Dest || !Source)
        return WaveIOBadArgument;
    if (!Dest->Info)
        Dest->Info = CreateInfoList();
    if (!Dest->Disp)
        Dest->Disp = CreateDispList();
    if (Source->Info && CopyInfoList(Dest->Info.get(), Source->Info.get()) != RiffListOk)
        return WaveIOStructureError;
    if (Source->Disp && CopyDispList(Dest->Disp.get(), Source->Disp.get()) != RiffListOk)
        return WaveIOStructureError;
    return WaveIOOk;
}

int32_t CreateWaveFile(TWaveIOInfo* Info, std::string_view Name) {
    if (!Info)
        return WaveIOBadArgument;
    Info->Handle.reset();
    const std::string name(Name);
    std::unique_ptr<RiffFile> file = RiffFile::create(name);
    if (!file) {
        Info->WriteError = errno;
        return WaveIOFileError;
    }
    Info->RiffChunk = RiffChunkInfo{};
    Info->RiffChunk.fccType = FOURCC_WAVE;
    RiffChunkInfo fmt;
    fmt.ckid = FOURCC_fmt;
    const std::vector<uint8_t> format = formatChunkBytes(*Info);
    fmt.cksize = static_cast<uint32_t>(format.size());
    Info->DataChunk = RiffChunkInfo{};
    Info->DataChunk.ckid = FOURCC_data;
    // Written through at once, so that a full disk shows here and not later.
    const bool ok = file->createChunk(Info->RiffChunk, RiffFind::Riff) && file->createChunk(fmt) &&
                    file->write(format.data(), static_cast<int64_t>(format.size())) ==
                        static_cast<int64_t>(format.size()) &&
                    file->ascend(fmt) && file->createChunk(Info->DataChunk) && file->flush();
    if (!ok) {
        Info->WriteError = file->writeError() ? file->writeError() : EIO;
        file->close();
        std::error_code ec;
        fs::remove(name, ec);
        return WaveIOFileError;
    }
    Info->WriteError = 0;
    Info->Mode = WaveModeFile;
    Info->Name = name;
    Info->Handle = std::move(file);
    Info->DataOffset = static_cast<int32_t>(Info->DataChunk.dwDataOffset);
    Info->DataSize = 0;
    Info->SampleCount = 0;
    Info->StartSample = 0;
    Info->EndSample = Info->SampleCount;
    Info->BytesLeft = 0;
    Info->Position = 0;
    return WaveIOOk;
}

int32_t WriteWaveData(TWaveIOInfo* Info, const void* Data, int32_t Bytes) {
    if (!Info || !Info->Handle || Bytes <= 0 || !Data)
        return -1;
    RiffFile& file = *Info->Handle;
    // Refuse what would not fit, with room kept for the chunks that finish the file.
    const int64_t fileLimit = std::min<int64_t>(file.sizeLimit(), INT32_MAX);
    const int64_t dataAfter = int64_t{Info->DataSize} + Bytes;
    if (dataAfter > maxDataBytes(Info->Format) || Info->DataOffset + dataAfter + trailerBytes(*Info) > fileLimit)
        return -1;
    const int64_t end = int64_t{Info->DataOffset} + Info->DataSize;
    if ((file.tell() != end && file.seek(end, SEEK_SET) < 0) || file.write(Data, Bytes) != Bytes) {
        noteWriteError(*Info);
        return -1;
    }
    Info->DataSize += Bytes;
    const int32_t samples = BytesToSamples(&Info->Format, Bytes);
    Info->SampleCount += samples;
    Info->Position += samples;
    return Bytes;
}

int32_t WriteWaveSamples(TWaveIOInfo* Info, const void* Data, int32_t Samples) {
    if (!Info)
        return -1;
    const int32_t written = WriteWaveData(Info, Data, SamplesToBytes(&Info->Format, Samples));
    return written <= 0 ? written : BytesToSamples(&Info->Format, written);
}

int32_t CommitWaveFile(TWaveIOInfo* Info) {
    if (!Info || !Info->Handle)
        return WaveIOBadArgument;
    RiffFile& file = *Info->Handle;
    if (!file.flush() || file.failed()) {
        noteWriteError(*Info);
        return WaveIOFileError;
    }
    // No "fact" or lists yet: a PCM file is whole without them, and the
    // next samples go where they would stand. An odd size's pad byte is
    // the place of the next sample, written over by it.
    const int64_t data = Info->DataSize;
    const int64_t end = Info->DataOffset + data + (data & 1);
    uint8_t bytes[4] = {};
    bool ok = !(data & 1) ||
              (file.seek(Info->DataOffset + data, SEEK_SET) >= 0 && file.write(bytes, 1) == 1);
    putLE32(bytes, static_cast<uint32_t>(data));
    ok = ok && file.seek(int64_t{Info->DataOffset} - 4, SEEK_SET) >= 0 && file.write(bytes, 4) == 4;
    putLE32(bytes, static_cast<uint32_t>(end - 8));
    ok = ok && file.seek(4, SEEK_SET) >= 0 && file.write(bytes, 4) == 4 && file.flush();
    if (!ok)
        noteWriteError(*Info);
    return ok ? WaveIOOk : WaveIOFileError;
}

int32_t FinishWaveFile(TWaveIOInfo* Info) {
    if (!Info)
        return WaveIOBadArgument;
    bool ok = true;
    if (Info->Handle && Info->Handle->written()) {
        RiffFile& file = *Info->Handle;
        ok = file.flush() && !file.failed() && writeTrailer(*Info) && file.flush();
        if (!ok) {
            noteWriteError(*Info);
            closeOffAfterFailure(*Info);
        }
        Info->FileSize = static_cast<int32_t>(std::min<int64_t>(file.size(), INT32_MAX));
        Info->EndSample = Info->SampleCount;
    }
    if (Info->Handle) {
        ok = Info->Handle->close() && ok;
        if (!ok)
            noteWriteError(*Info);
        Info->Handle.reset();
    }
    Info->BytesLeft = 0;
    Info->Position = 0;
    return ok ? WaveIOOk : WaveIOFileError;
}

int32_t ReopenWaveForRead(TWaveIOInfo* Info) {
    if (!Info)
        return WaveIOBadArgument;
    if (!Info->Handle) {
        std::unique_ptr<RiffFile> file = openForRead(*Info);
        RiffChunkInfo riff;
        if (!file || !enterRiffWave(*file, riff))
            return WaveIOFileError;
        Info->Handle = std::move(file);
    }
    return SeekWave(Info, Info->Position);
}

int32_t SetWaveIOBuffer(TWaveIOInfo* Info, int32_t Size) {
    if (!Info)
        return WaveIOBadArgument;
    if (!Info->Handle || Size < 0)
        return WaveIOStructureError;
    if (Info->Handle->isMemory())
        return WaveIOOk;
    return Info->Handle->setBuffer(Size) ? WaveIOOk : WaveIOFileError;
}

int32_t SeekWave(TWaveIOInfo* Info, int32_t Sample) {
    if (!Info)
        return WaveIOBadArgument;
    if (!Info->Handle || Sample < 0)
        return WaveIOFileError;
    const TWaveFormatEx* f = &Info->Format;
    Sample = std::min(Sample, std::max(Info->EndSample - Info->StartSample - 1, 0));
    const int32_t offset = std::min(SamplesToBytes(f, Sample + Info->StartSample), Info->DataSize);
    RiffFile& file = *Info->Handle;
    RiffChunkInfo data;
    data.ckid = FOURCC_data;
    if (file.seek(int64_t{Info->DataOffset} - 8, SEEK_SET) < 0 || !file.descend(data, nullptr, RiffFind::Chunk) ||
        data.dwDataOffset != Info->DataOffset || file.seek(int64_t{Info->DataOffset} + offset, SEEK_SET) < 0)
        return WaveIOFileError;
    // Whole blocks can round past the data; reading stops at its end.
    Info->BytesLeft = std::max(std::min(SamplesToBytes(f, Info->EndSample), Info->DataSize) - offset, 0);
    Info->Position = BytesToSamples(f, offset) - Info->StartSample;
    return WaveIOOk;
}

int32_t ReadWaveData(TWaveIOInfo* Info, void* Buffer, int32_t Bytes) {
    if (!Info || !Info->Handle || Info->BytesLeft <= 0)
        return -1;
    const int64_t got = Info->Handle->read(Buffer, std::min(Bytes, Info->BytesLeft));
    if (got < Bytes)
        Info->BytesLeft = 0;
    if (got <= 0)
        return static_cast<int32_t>(got);
    Info->BytesLeft = std::max(Info->BytesLeft - static_cast<int32_t>(got), 0);
    Info->Position = (Info->EndSample - Info->StartSample) - BytesToSamples(&Info->Format, Info->BytesLeft);
    return static_cast<int32_t>(got);
}

int32_t FreeWaveInfo(PWaveIOInfo& Info) {
    if (!Info)
        return WaveIOBadArgument;
    Info.reset();
    return WaveIOOk;
}

bool ParseWaveFileName(std::string& Name) {
    if (Name.empty())
        return false;
    std::error_code ec;
    const fs::path full = fs::absolute(Name, ec);
    if (ec)
        return false;
    Name = full.lexically_normal().string();
    return true;
}

bool WaveFileExists(std::string_view Name) {
    std::error_code ec;
    return !Name.empty() && fs::is_regular_file(fs::path(Name), ec);
}

bool DeleteWaveFile(std::string_view Name) {
    std::error_code ec;
    return !Name.empty() && fs::remove(fs::path(Name), ec);
}

void StripFileName(std::string& Name) {
    const size_t slash = Name.find_last_of('/');
    Name.resize(slash == std::string::npos ? 0 : slash + 1);
}

bool MakeTempFileName(std::string& Path) {
    std::string folder;
    try {
        folder = Path.empty() ? platform::privateTempDir().string() + "/" : Path;
    } catch (const std::runtime_error&) {
        return false;
    }
    if (!ParseWaveFileName(folder))
        return false;
    if (!Path.empty())
        StripFileName(folder);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // The old names were one of 256; any free number of the same shape will do.
    std::random_device random;
    const unsigned first = random() % 0xFFFF;
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "w%X.TMP", (first + i) % 0xFFFF + 1);
        const std::string candidate = folder + name;
        if (platform::createFileExclusively(candidate)) {
            Path = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace engine
