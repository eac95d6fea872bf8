/*
 * Wraps one wave, either a file opened or created on disk or a memory image loaded from a stream,
 * around a wave I/O record. SetFileName, CreateFile and loadImage each end in takeRecord, which
 * sets the play range to the whole record and rebuilds the play list. The play list is that range
 * minus the cuts of the cut list, as segments given in samples and bytes. SetPosition maps a play
 * position to a segment and a file sample. ReadPlayData then reads across the segments in order
 * and applies the fades to PCM data. SaveToFile streams the play data into a new file that
 * replaces the target, and Assign gathers the change notifications it causes into one.
 */
#include "engine/mm_wave.h"

#include "engine/class_errors.h"
#include "engine/mm_files.h"
#include "engine/mm_strings.h"
#include "engine/mm_time.h"
#include "engine/wave_format.h"

#include "platform/file_replacement.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Engine text numbers.
constexpr int32_t TextErrorReading = 130;
constexpr int32_t TextCantWriteMemory = 131;
constexpr int32_t TextInvalidWaveFile = 133;
constexpr int32_t TextInvalidParam = 134;
constexpr int32_t TextIOBuffer = 137;
constexpr int32_t TextUnableToOpen = 138;
constexpr int32_t TextUnableToCreate = 139;
constexpr int32_t TextUnableToSave = 140;
constexpr int32_t TextSavingAborted = 141;
constexpr int32_t TextErrorSeeking = 147;
constexpr int32_t TextNotMemoryWave = 63;

// SetIOBufferSize raises any smaller request to this size.
constexpr int32_t MinIOBufferSize = 8192;
/// Room a save keeps free beyond the data it writes next and the I/O buffer.
constexpr int64_t SaveDiskReserve = 10240;

// Narrows 64-bit sample sums by saturation rather than wrapping: a segment start of 3,000,000,000
// becomes INT32_MAX.
int32_t clampToInt32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Computed in 64 bits because Start + Length of two large 32-bit values can exceed INT32_MAX.
int64_t cutEnd(const TMMCut& cut) {
    return int64_t{cut.Start} + cut.Length;
}

/// Thrown inside SaveToFile to leave the copy loop; turned into the texts.
struct SaveFailed {
    // True when the progress handler asked to stop; SaveToFile then raises the aborted text
    // instead of the failure text.
    bool cancelled = false;
};

} // namespace

TMMWave::TMMWave(bool MemoryWave) : m_memoryWave(MemoryWave) {}

TMMWave::~TMMWave() {
    CloseWave();
}

// Each wave error goes through here: the text is looked up by its id and thrown as EMMWaveError,
// so this call never returns.
void TMMWave::raise(int32_t TextId) const {
    throw EMMWaveError(LoadMMString(TextId));
}

// ---------------------------------------------------------------------------
// Properties

const TWaveFormatEx* TMMWave::GetPWaveFormat() const {
    // saveInto compares the address returned here with the file's own format to decide whether the
    // extra format bytes go along.
    return GetFileFormat();
}

const TWaveFormatEx* TMMWave::GetFileFormat() const {
    return m_info ? &m_info->Format : nullptr;
}

std::span<const uint8_t> TMMWave::GetFileFormatExtra() const {
    return m_info ? std::span<const uint8_t>(m_info->FormatExtra) : std::span<const uint8_t>();
}

int32_t TMMWave::BitLength() const {
    const TWaveFormatEx* f = GetPWaveFormat();
    return f ? f->wBitsPerSample : 0;
}

TMMMode TMMWave::Mode() const {
    const TWaveFormatEx* f = GetPWaveFormat();
    return f && f->nChannels == 2 ? mStereo : mMono;
}

int32_t TMMWave::FormatTag() const {
    const TWaveFormatEx* f = GetPWaveFormat();
    return f ? f->wFormatTag : 0;
}

std::string TMMWave::FormatString() const {
    return GetFormatTagName(GetPWaveFormat());
}

int32_t TMMWave::SampleRate() const {
    const TWaveFormatEx* f = GetPWaveFormat();
    // Without a format the rate reads as 11025, while the other format properties read as 0.
    return f ? int32_t(f->nSamplesPerSec) : 11025;
}

int32_t TMMWave::FileSize() const {
    return m_info ? m_info->FileSize : 0;
}

int32_t TMMWave::DataSize() const {
    // Reported in the current TimeFormat's units, like the positions.
    return m_info ? SamplesToTime(m_info->SampleCount) : 0;
}

int32_t TMMWave::SampleCount() const {
    return m_info ? m_info->SampleCount : 0;
}

void TMMWave::ClearPlayFades() {
    if (m_playFades)
        m_playFades->Clear();
}

void TMMWave::SetFileMustExist(bool Value) {
    // A memory wave never looks for a file, so for it the flag stays as it is.
    if (!m_memoryWave)
        m_fileMustExist = Value;
}

void TMMWave::SetIOBufferSize(int32_t Value) {
    if (Value == m_ioBufferSize)
        return;
    // Example: a request of 4096 becomes 8192; an open record takes the new size at once.
    m_ioBufferSize = std::max(Value, MinIOBufferSize);
    if (m_open && m_info)
        setupIOBuffer();
}

void TMMWave::setupIOBuffer() {
    // Raises TextIOBuffer when the record refuses the size.
    if (SetWaveIOBuffer(m_info.get(), m_ioBufferSize) != WaveIOOk)
        raise(TextIOBuffer);
}

void TMMWave::SetTimeFormat(TMMTimeFormat Value) {
    m_timeFormat = Value;
    BuildPlayList();
}

void TMMWave::SetNoFades(bool Value) {
    // OpenFile prepares the fades, so this flag may only change while no file is open.
    if (m_open)
        throw EMMWaveError(SChangeWhileFileOpen);
    m_noFades = Value;
}

void TMMWave::SetCutList(TMMCutList* List) {
    // The list is held by pointer and read by each BuildPlayList call, so later edits to it take
    // effect at the next rebuild.
    m_cutList = List;
    BuildPlayList();
}

// ---------------------------------------------------------------------------
// Conversions

int32_t TMMWave::SamplesToBytes(int32_t Samples) const {
    return engine::SamplesToBytes(GetPWaveFormat(), Samples);
}

int32_t TMMWave::BytesToSamples(int32_t Bytes) const {
    return engine::BytesToSamples(GetPWaveFormat(), Bytes);
}

int32_t TMMWave::FileToPlaySamples(int32_t Samples) const {
    // At this level, play samples and file samples are the same.
    return Samples;
}

int32_t TMMWave::PlayToFileSamples(int32_t Samples) const {
    return Samples;
}

int32_t TMMWave::SamplesToTime(int32_t Samples) const {
    const TWaveFormatEx* f = GetPWaveFormat();
    if (!f)
        return 0;
    // tfSample, and any format not listed, returns the count unchanged.
    switch (m_timeFormat) {
    case tfMillisecond:
        return SamplesToMs(f, Samples);
    case tfByte:
        return SamplesToBytes(Samples);
    case tfSample:
        break;
    }
    return Samples;
}

int32_t TMMWave::TimeToSamples(int32_t Value) const {
    const TWaveFormatEx* f = GetPWaveFormat();
    if (!f)
        return 0;
    switch (m_timeFormat) {
    case tfMillisecond:
        return MsToSamples(f, Value);
    case tfByte:
        return BytesToSamples(Value);
    case tfSample:
        break;
    }
    return Value;
}

// ---------------------------------------------------------------------------
// Opening and closing

void TMMWave::takeRecord(PWaveIOInfo Record) {
    // The play range covers what the record reports, the position restarts at 0, and the play list
    // is rebuilt for the new format.
    m_info = std::move(Record);
    m_playStart = m_info->StartSample;
    m_playEnd = m_info->EndSample;
    m_bytesLeft = m_info->BytesLeft;
    m_position = 0;
    BuildPlayList();
}

void TMMWave::SetFileName(const std::string& Name) {
    std::string name = Name;
    // An empty or unparsable name empties the wave instead of raising an error.
    if (name.empty() || !ParseWaveFileName(name)) {
        FreeWave();
        return;
    }
    if (m_memoryWave) {
        // A memory wave reads the whole file into an image and loads it like a stream, so no file
        // stays open.
        std::ifstream in(name, std::ios::binary);
        if (!in)
            raise(TextErrorReading);
        std::vector<uint8_t> bytes;
        try {
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        } catch (const std::bad_alloc&) {
            raise(TextErrorReading);
        }
        if (in.bad())
            raise(TextErrorReading);
        TMemoryStream stream(std::move(bytes));
        LoadFromStream(stream);
        return;
    }
    // The same name with the same size on disk counts as unchanged, and the current record is
    // kept.
    if (m_info && name == m_fileName && GetFileSizeByName(name) == m_info->FileSize)
        return;
    // A file this wave is writing is finished first, so that its header and
    // every buffered sample are on disk before anything reads it.
    if (m_info && m_info->Handle && m_info->Handle->written())
        CloseFile();
    PWaveIOInfo record;
    // The old wave is closed only after the new one has opened, so a failed open leaves it intact.
    if (OpenWaveInfo(record, name, WaveModeFile) == WaveIOOk) {
        CloseWave();
        takeRecord(std::move(record));
        m_fileName = name;
        Changed();
        return;
    }
    // For a name that fails to open, an existing file is an invalid wave. A missing file is an
    // error only when the file must exist; otherwise the wave keeps just the name and has no
    // record.
    const bool exists = WaveFileExists(name);
    if (exists || m_fileMustExist)
        raise(exists ? TextInvalidWaveFile : TextErrorReading);
    CloseWave();
    m_fileName = name;
    Changed();
}

void TMMWave::OpenFile() {
    // Without a record there is nothing to open, and the call does nothing.
    if (!m_info)
        return;
    if (ReopenWaveForRead(m_info.get()) != WaveIOOk)
        raise(TextUnableToOpen);
    setupIOBuffer();
    BuildPlayList();
    SetupFades(false);
    m_open = true;
    // Reapplies the stored position now that the file is open, which sets the bytes left and seeks
    // the file.
    SetPosition(GetPosition());
}

void TMMWave::CloseFile() {
    if (m_info)
        FinishWaveFile(m_info.get());
    m_open = false;
    m_position = 0;
    m_bytesLeft = 0;
}

void TMMWave::CloseWave() {
    if (m_info)
        CloseFile();
    m_info.reset();
    m_open = false;
    m_position = 0;
    m_bytesLeft = 0;
    m_playBytes = 0;
    m_segmentIndex = 0;
    m_segmentBytesLeft = 0;
    m_fileName.clear();
    m_playList.Clear();
    m_playStart = 0;
    m_playEnd = 0;
    // Swapping with an empty vector releases the image's storage, which clear would keep.
    std::vector<uint8_t>().swap(m_memory);
}

void TMMWave::FreeWave() {
    // Changed fires only when there was something to free, so freeing an empty wave stays silent.
    const bool hadWave = !m_fileName.empty() || m_info || !m_memory.empty();
    CloseWave();
    if (hadWave)
        Changed();
}

void TMMWave::Changed() {
    // During Assign a change is only noted here, and Assign sends it once at its end.
    if (m_assigning) {
        m_changePending = true;
        return;
    }
    // Observers follow OnChange: inside BeginUpdate/EndUpdate both hear of
    // the changes once, at the end.
    if (UpdateCount() > 0)
        return;
    TMMObject::Changed();
    m_observable.NotifyObservers(this);
}

bool TMMWave::DoProgress(int32_t Current, int32_t Total) {
    // The handler sets cancel to true to stop, and that true is returned to the caller.
    bool cancel = false;
    if (OnProgress)
        OnProgress(this, Current, Total, cancel);
    return cancel;
}

// ---------------------------------------------------------------------------
// Play list, range and position

void TMMWave::BuildPlayList() {
    // The play list is the range m_playStart to m_playEnd minus the cuts, which the loop walks in
    // order of ascending Start. Example: range 0 to 1000 with cuts (100, 50) and (400, 100) gives
    // the segments (0, 100), (150, 250) and (500, 500).
    m_playList.Clear();
    if (!GetPWaveFormat())
        return;
    int64_t a = FileToPlaySamples(m_playStart);
    const int64_t b = FileToPlaySamples(m_playEnd);
    bool added = false;
    const auto addSegment = [&](int64_t start, int64_t length) {
        TMMCut segment;
        segment.Start = clampToInt32(start);
        segment.StartBytes = SamplesToBytes(segment.Start);
        segment.Length = clampToInt32(length);
        segment.LengthBytes = SamplesToBytes(segment.Length);
        m_playList.Add(segment);
        added = true;
    };
    if (!m_cutList || m_cutList->Count() == 0) {
        addSegment(a, b - a);
        return;
    }
    const TMMCutList& cuts = *m_cutList;
    const int32_t count = cuts.Count();
    int32_t i = 0;
    while (i < count && cutEnd(cuts.Cuts(i)) < a)
        ++i;
    // Example: a = 120 lies inside the cut (100, 50), so a moves to 150.
    if (i < count && a >= cuts.Cuts(i).Start)
        a = std::max(a, cutEnd(cuts.Cuts(i))); // the range begins inside a cut
    for (; i <= count; ++i) {
        // A cut that starts at or after the range's end closes the list with the tail b - a.
        const bool last = i == count || cuts.Cuts(i).Start >= b;
        const int64_t length = last ? b - a : cuts.Cuts(i).Start - a;
        if (length > 0)
            addSegment(a, length);
        if (last)
            break;
        // Never backwards: a cut nested in or overlapping the one before
        // must not bring cut audio back.
        a = std::max(a, cutEnd(cuts.Cuts(i)));
    }
    // An empty range, or a range cut away entirely, still gets one zero-length segment, so
    // SetPosition always finds a segment.
    if (!added)
        addSegment(std::min(a, b), 0);
}

void TMMWave::SetStartPos(int32_t Value) {
    if (!m_info)
        return;
    // Clamped to 0 through m_playEnd; a start past the end becomes the end, which gives an empty
    // range.
    m_playStart = std::clamp(TimeToSamples(Value), 0, std::max(m_playEnd, 0));
    BuildPlayList();
}

int32_t TMMWave::GetStartPos() const {
    return m_info ? SamplesToTime(m_playStart) : -1;
}

void TMMWave::SetEndPos(int32_t Value) {
    if (!m_info)
        return;
    // Clamped between the start and the sample count; including m_playStart in the max keeps lo <=
    // hi, as std::clamp requires.
    m_playEnd =
        std::clamp(TimeToSamples(Value), m_playStart, std::max(m_info->SampleCount, m_playStart));
    BuildPlayList();
}

int32_t TMMWave::GetEndPos() const {
    return m_info ? SamplesToTime(m_playEnd) : -1;
}

int32_t TMMWave::GetPlaySamples() const {
    // -1 means no wave; the other play getters use the same value.
    if (!m_info)
        return -1;
    if (m_playList.Count() == 0)
        return FileToPlaySamples(m_playEnd - m_playStart);
    // Summed in 64 bits and saturated, because many segments together can exceed INT32_MAX
    // samples.
    int64_t sum = 0;
    for (int32_t i = 0; i < m_playList.Count(); ++i)
        sum += m_playList.Cuts(i).Length;
    return clampToInt32(sum);
}

int32_t TMMWave::GetPlayBytes() const {
    return m_info ? SamplesToBytes(GetPlaySamples()) : -1;
}

int32_t TMMWave::GetPlayLength() const {
    return m_info ? SamplesToTime(GetPlaySamples()) : -1;
}

void TMMWave::SetPosition(int32_t Value) {
    // The position is stored even while the file is closed; OpenFile applies it later.
    m_position = TimeToSamples(Value);
    if (!m_open)
        return;
    const int32_t p = std::clamp(FileToPlaySamples(m_position), 0, std::max(GetPlaySamples(), 0));
    m_playBytes = GetPlayBytes();
    m_bytesLeft = m_playBytes - SamplesToBytes(p);
    SetupFades(true);
    // Finds the first segment where the running sum reaches p. Example: segments of 100, 250 and
    // 500 samples and p = 300. The sum reaches 350 at segment 1, which starts at 150, so the file
    // sample is 150 + 250 + 300 - 350 = 350, and 50 samples of that segment remain.
    int64_t sum = 0;
    int32_t i = 0;
    for (; i < m_playList.Count(); ++i) {
        sum += m_playList.Cuts(i).Length;
        if (sum >= p)
            break;
    }
    if (i == m_playList.Count())
        raise(TextErrorSeeking);
    const TMMCut& segment = m_playList.Cuts(i);
    const int32_t sample =
        PlayToFileSamples(clampToInt32(int64_t{segment.Start} + segment.Length + p - sum));
    // One failed seek is retried once before the error is raised.
    if (!SeekFile(sample) && !SeekFile(sample))
        raise(TextErrorSeeking);
    m_segmentIndex = i;
    m_segmentBytesLeft = SamplesToBytes(clampToInt32(sum - p));
}

int32_t TMMWave::GetPosition() const {
    return m_info ? SamplesToTime(m_position) : -1;
}

// ---------------------------------------------------------------------------
// Reading

int32_t TMMWave::ReadData(void* Buffer, int32_t Bytes) {
    return ReadWaveData(m_info.get(), Buffer, Bytes);
}

bool TMMWave::SeekFile(int32_t FileSample) {
    return SeekWave(m_info.get(), FileSample) == WaveIOOk;
}

// A zero-length segment needs no seek and counts as a success.
bool TMMWave::seekToSegment(int32_t Segment) {
    const TMMCut& segment = m_playList.Cuts(Segment);
    m_segmentIndex = Segment;
    m_segmentBytesLeft = segment.LengthBytes;
    return segment.LengthBytes <= 0 || SeekFile(PlayToFileSamples(segment.Start));
}

int32_t TMMWave::ReadPlayData(void* Buffer, int32_t Bytes) {
    // -1 tells the reader that there is no wave or nothing is left to read.
    if (!m_info || m_bytesLeft <= 0)
        return -1;
    // Nothing is stored for an empty request (not even the end-of-data byte).
    if (Bytes <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(Buffer);
    // The read never goes beyond the bytes that remain in the play range.
    const int32_t wanted = std::min(Bytes, m_bytesLeft);
    int32_t gathered = 0;
    while (gathered < wanted) {
        // A used-up segment moves the read on to the next one. After the last segment, the whole
        // wave counts as read.
        if (m_segmentBytesLeft <= 0) {
            if (m_segmentIndex + 1 >= m_playList.Count()) {
                m_bytesLeft = 0;
                break;
            }
            if (!seekToSegment(m_segmentIndex + 1))
                break;
            continue;
        }
        const int32_t got =
            ReadData(out + gathered, std::min(wanted - gathered, m_segmentBytesLeft));
        // A short or failed file read ends the gathering with what has been read so far.
        if (got <= 0)
            break;
        gathered += got;
        m_segmentBytesLeft -= got;
    }
    if (gathered == 0) {
        // The file gave out before the play list did: the reader gets one
        // zero byte and the wave counts as read to its end.
        out[0] = 0;
        m_bytesLeft = 0;
        m_segmentBytesLeft = 0;
        m_position = PlayToFileSamples(BytesToSamples(m_playBytes));
        return 1;
    }
    const TWaveFormatEx* format = GetPWaveFormat();
    // Fades are applied only to PCM data, only with at least two fade points, and not when NoFades
    // is set.
    if (m_playFades && m_playFades->Count() > 1 && !m_noFades && format &&
        format->wFormatTag == WAVE_FORMAT_PCM)
        ApplyFades(format, out, gathered, *m_playFades);
    // The position follows the bytes consumed: with m_playBytes at 4000 and 1000 bytes left, it is
    // the sample for 3000 play bytes.
    m_bytesLeft = std::max(m_bytesLeft - gathered, 0);
    m_position = PlayToFileSamples(BytesToSamples(m_playBytes - m_bytesLeft));
    return gathered;
}

int32_t TMMWave::ReadPlaySamples(void* Buffer, int32_t Samples) {
    if (!m_info)
        return -1;
    const int32_t read = ReadPlayData(Buffer, SamplesToBytes(Samples));
    // -1 and 0 are passed through unchanged; a positive byte count is converted back into samples.
    return read <= 0 ? read : BytesToSamples(read);
}

// ---------------------------------------------------------------------------
// Writing

void TMMWave::CreateFile(const std::string& Name, const TWaveFormatEx* Format,
                         std::span<const uint8_t> FormatExtra) {
    // A memory wave holds only an image and refuses every write.
    if (m_memoryWave)
        raise(TextCantWriteMemory);
    std::string name = Name;
    // An empty name, a missing format or an unparsable name returns without any change.
    if (name.empty() || !Format || !ParseWaveFileName(name))
        return;
    PWaveIOInfo record;
    if (CreateWaveInfo(record, Format, FormatExtra) != WaveIOOk)
        raise(TextUnableToCreate);
    // Any existing file of that name is deleted before the new one is created. If setting its
    // buffer then fails, the new file is deleted as well.
    DeleteWaveFile(name);
    if (CreateWaveFile(record.get(), name) != WaveIOOk)
        raise(TextUnableToCreate);
    if (SetWaveIOBuffer(record.get(), m_ioBufferSize) != WaveIOOk) {
        FreeWaveInfo(record);
        DeleteWaveFile(name);
        raise(TextUnableToCreate);
    }
    // The old wave is closed only once the new file exists with its buffer.
    CloseWave();
    takeRecord(std::move(record));
    m_fileName = name;
    Changed();
}

int32_t TMMWave::WriteData(const void* Buffer, int32_t Bytes) {
    if (m_memoryWave)
        raise(TextCantWriteMemory);
    return m_info ? WriteWaveData(m_info.get(), Buffer, Bytes) : -1;
}

bool TMMWave::CommitFile() {
    // False for a memory wave, without a record, or without an open handle.
    return !m_memoryWave && m_info && m_info->Handle && CommitWaveFile(m_info.get()) == WaveIOOk;
}

int32_t TMMWave::WriteSamples(const void* Buffer, int32_t Samples) {
    if (m_memoryWave)
        raise(TextCantWriteMemory);
    return m_info ? WriteWaveSamples(m_info.get(), Buffer, Samples) : -1;
}

void TMMWave::saveInto(const std::string& TempName) {
    // Copies the play bytes that remain; SaveToFile rewinds first, so this is the whole play
    // range.
    const int32_t total = m_bytesLeft;
    const TWaveFormatEx* format = GetPWaveFormat();
    // The file's own extra format bytes go along; a descendant's play format has none.
    const std::span<const uint8_t> extra = format == &m_info->Format
                                               ? std::span<const uint8_t>(m_info->FormatExtra)
                                               : std::span<const uint8_t>();
    PWaveIOInfo out;
    if (CreateWaveInfo(out, format, extra) != WaveIOOk ||
        CopyWaveInfoLists(out.get(), m_info.get()) != WaveIOOk ||
        CreateWaveFile(out.get(), TempName) != WaveIOOk)
        throw SaveFailed{};
    // The copy buffer holds about one second of data, rounded down to whole blocks and never
    // smaller than one block. Example: 1000 B/s with 3-byte blocks gives 999 bytes.
    const int32_t block = std::max<int32_t>(format->nBlockAlign, 1);
    const int32_t perSecond = int32_t(std::min<uint32_t>(format->nAvgBytesPerSec, INT32_MAX));
    std::vector<uint8_t> buffer(size_t(std::max(perSecond - perSecond % block, block)));
    int32_t done = 0;
    while (done < total) {
        const int32_t read =
            ReadPlayData(buffer.data(), std::min(int32_t(buffer.size()), total - done));
        if (read <= 0)
            break;
        // Before each write, the disk must have room for this chunk, the I/O buffer and the
        // reserve; without that room the save fails.
        if (!EnoughDiskSpace(fs::path(TempName),
                             int64_t{read} + m_ioBufferSize + SaveDiskReserve) ||
            WriteWaveData(out.get(), buffer.data(), read) != read)
            throw SaveFailed{};
        done += read;
        // Window messages are processed between chunks, so windows are serviced during a long
        // save.
        ProcessWindowMessages();
        if (DoProgress(done, total))
            throw SaveFailed{true};
    }
    // The source is closed before the output file is finished.
    CloseFile();
    if (FinishWaveFile(out.get()) != WaveIOOk)
        throw SaveFailed{};
}

void TMMWave::SaveToFile(const std::string& Name) {
    std::string target = Name;
    if (!m_info || target.empty() || !ParseWaveFileName(target))
        raise(TextInvalidParam);
    bool cancelled = false;
    bool saved = false;
    try {
        // Rewinds, then opens: OpenFile reapplies position 0, so saveInto reads the whole play
        // range.
        SetPosition(0);
        OpenFile();
        // The whole new file reaches the disk before it takes the target's
        // name in one step: after a crash the folder holds the old file or
        // the new one, never neither.
        platform::TFileReplacement replacement(target);
        saveInto(replacement.Part().string());
        replacement.Commit();
        saved = true;
    } catch (const SaveFailed& failure) {
        cancelled = failure.cancelled;
    } catch (const std::exception&) {
        // Whatever went wrong on the way, the caller hears one text.
    }
    // The source is closed whether the save succeeded or failed.
    CloseFile();
    if (!saved)
        raise(cancelled ? TextSavingAborted : TextUnableToSave);
}

// ---------------------------------------------------------------------------
// Memory waves and assignment

void TMMWave::loadImage(std::vector<uint8_t> Image) {
    PWaveIOInfo record;
    // The record points into Image's bytes, which therefore must stay alive as long as the record
    // does.
    if (OpenWaveMemory(record, Image.data(), int64_t(Image.size())) != WaveIOOk)
        raise(TextErrorReading);
    CloseWave();
    // Moving the vector keeps its bytes where the record points.
    m_memory = std::move(Image);
    takeRecord(std::move(record));
    Changed();
}

void TMMWave::LoadFromStream(TStream& Stream) {
    if (!m_memoryWave)
        raise(TextNotMemoryWave);
    std::vector<uint8_t> image;
    try {
        // A negative stream size reads as an empty image.
        image.resize(size_t(std::max<int64_t>(Stream.Size(), 0)));
        Stream.SetPosition(0);
        Stream.ReadBuffer(image.data(), int64_t(image.size()));
    } catch (const EStreamError&) {
        raise(TextErrorReading);
    } catch (const std::bad_alloc&) {
        raise(TextErrorReading);
    }
    loadImage(std::move(image));
}

void TMMWave::SaveToStream(TStream& Stream) const {
    // Only a memory wave has an image; a file wave writes nothing.
    if (!m_memory.empty())
        Stream.WriteBuffer(m_memory.data(), int64_t(m_memory.size()));
}

void TMMWave::DefineProperties(TFiler& Filer) {
    if (!m_memoryWave)
        return;
    // Only a memory wave stores its image with the component, under "Data", and the image is
    // written only when it is not empty.
    Filer.DefineBinaryProperty(
        "Data", [this](TStream& Stream) { LoadFromStream(Stream); },
        [this](TStream& Stream) { SaveToStream(Stream); }, !m_memory.empty());
}

void TMMWave::Assign(const TPersistent* Source) {
    // A null source empties the wave and also drops the cut list.
    if (!Source) {
        FreeWave();
        m_cutList = nullptr;
        return;
    }
    const auto* source = dynamic_cast<const TMMWave*>(Source);
    // A file wave cannot hold an image: refused before anything changes.
    if (!source || (source->m_memoryWave && !m_memoryWave)) {
        // Any other source goes to the base class's Assign.
        TMMObject::Assign(Source);
        return;
    }
    // Self-assignment returns before CloseWave would clear the source.
    if (source == this)
        return;
    CloseWave();
    SetFileMustExist(source->m_fileMustExist);
    // Each Changed call from here on is gathered into one notification at the end, including when
    // an exception leaves.
    m_assigning = true;
    m_changePending = false;
    try {
        if (!source->m_fileName.empty()) {
            SetFileName(source->m_fileName);
        } else if (m_memoryWave && !source->m_memory.empty()) {
            TMemoryStream image(source->m_memory);
            LoadFromStream(image);
        } else if (!m_memoryWave && source->m_info) {
            // A file wave copying a source that has no file name takes only its format, as a
            // record without a file.
            PWaveIOInfo record;
            if (CreateWaveInfo(record, &source->m_info->Format, source->m_info->FormatExtra) !=
                WaveIOOk)
                throw std::bad_alloc();
            takeRecord(std::move(record));
            Changed();
        } else {
            Changed();
        }
        // Range and position are copied after the load and override what takeRecord set;
        // SetCutList then rebuilds the play list from them.
        m_timeFormat = source->m_timeFormat;
        m_playStart = source->m_playStart;
        m_playEnd = source->m_playEnd;
        m_position = source->m_position;
        SetIOBufferSize(source->m_ioBufferSize);
        SetCutList(source->m_cutList);
    } catch (...) {
        m_assigning = false;
        if (std::exchange(m_changePending, false))
            Changed();
        throw;
    }
    m_assigning = false;
    if (std::exchange(m_changePending, false))
        Changed();
}

} // namespace engine
