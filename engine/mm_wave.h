#pragma once
// TMMWave: a wave file (or a WAVE image held in memory) as an object. It
// describes the file's format and reads its samples as a play list: the
// parts of the play range that a linked cut list does not remove, with the
// play fades applied. It can create a new file and append data to it, and
// save its play list, cuts removed and fades applied, as a new file.
//
// Positions are kept in samples; TimeFormat decides whether the public
// position properties speak milliseconds, bytes or samples. Observers are
// told of every change, with the wave as their data.
//
// Threads: the main thread opens, closes and changes a wave; while a chain
// plays it, only the chain's reading thread calls ReadPlayData, which
// allocates nothing.

#include "engine/mm_cut_list.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_filer.h"
#include "engine/mm_object.h"
#include "engine/mm_observer.h"
#include "engine/mm_stream.h"
#include "engine/wave_io.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

/// Every failure of a wave object; the message is one of the engine's texts.
class EMMWaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Raised by SetNoFades while the wave is open for reading.
inline constexpr const char* SChangeWhileFileOpen = "Change to property while file was open";

enum TMMTimeFormat : int32_t { tfMillisecond = 0, tfByte = 1, tfSample = 2 };
enum TMMMode : int32_t { mMono = 0, mStereo = 1 };

/// Progress of SaveToFile in bytes; setting Cancel aborts the save.
using TMMProgressEvent =
    std::function<void(TObject* Sender, int32_t Current, int32_t Total, bool& Cancel)>;

class TMMWave : public TMMObject {
public:
    /// A file wave, or with MemoryWave a wave whose WAVE image lives in memory
    /// (read only; it cannot create or write files).
    explicit TMMWave(bool MemoryWave = false);
    TMMWave(const TMMWave&) = delete;
    TMMWave& operator=(const TMMWave&) = delete;
    /// Closes the file (finishing one being written); observers are detached.
    ~TMMWave() override;

    TMMProgressEvent OnProgress;

    bool IsMemoryWave() const { return m_memoryWave; }

    // Observers.
    TMMObservable& Observable() { return m_observable; }
    void AddObserver(TMMObserver* Observer) { m_observable.AddObserver(Observer); }
    void RemoveObserver(TMMObserver* Observer) { m_observable.RemoveObserver(Observer); }

    // File and properties.

    /// Opens the named file (made absolute). The same name with an unchanged
    /// file size does nothing; an empty name frees the wave. A missing file
    /// raises "Error reading wave file" (with FileMustExist; without it only
    /// the name is kept), an unparsable one "Invalid wave file...". A memory
    /// wave reads the file into its image instead. On an error the wave is
    /// left as it was.
    virtual void SetFileName(const std::string& Name);
    const std::string& FileName() const { return m_fileName; }
    bool FileMustExist() const { return m_fileMustExist; }
    /// Ignored for a memory wave.
    void SetFileMustExist(bool Value);
    int32_t IOBufferSize() const { return m_ioBufferSize; }
    /// Stores at least 8192 bytes; an open file gets the new buffer at once.
    void SetIOBufferSize(int32_t Value);
    TMMTimeFormat TimeFormat() const { return m_timeFormat; }
    /// Rebuilds the play list.
    void SetTimeFormat(TMMTimeFormat Value);
    bool NoFades() const { return m_noFades; }
    /// Raises "Change to property while file was open" while open for reading.
    void SetNoFades(bool Value);
    /// Links the user's cut list (not owned: it must outlive the link, or be
    /// unlinked with nullptr) and rebuilds the play list from it. Edits of
    /// the cut list take effect when it is linked again.
    virtual void SetCutList(TMMCutList* List);
    TMMCutList* CutList() const { return m_cutList; }

    /// The segments to play: Start and Length in play samples, StartBytes and
    /// LengthBytes in bytes of the wave's format.
    const TMMCutList& PlayList() const { return m_playList; }

    /// The wave's format, null without a file.
    virtual const TWaveFormatEx* GetPWaveFormat() const;
    /// The format stored in the file and its extra bytes (null and none
    /// without a file), whatever format the wave is read in.
    const TWaveFormatEx* GetFileFormat() const;
    std::span<const uint8_t> GetFileFormatExtra() const;
    /// Bits of a sample, 0 without a format.
    int32_t BitLength() const;
    TMMMode Mode() const;
    int32_t FormatTag() const;
    /// The format tag's name; "Unknown" without a format.
    std::string FormatString() const;
    /// 11025 without a file.
    int32_t SampleRate() const;
    /// Bytes of the file, 0 without one.
    int32_t FileSize() const;
    /// The file's length in TimeFormat units.
    int32_t DataSize() const;
    bool IsEmpty() const { return DataSize() == 0; }
    /// Frames of the file in its own format, 0 without a file.
    int32_t SampleCount() const;
    /// True while open for reading (OpenFile .. CloseFile).
    bool IsOpen() const { return m_open; }

    // Conversions by the wave's format; 0 without one.
    virtual int32_t SamplesToBytes(int32_t Samples) const;
    virtual int32_t BytesToSamples(int32_t Bytes) const;
    virtual int32_t FileToPlaySamples(int32_t Samples) const;
    virtual int32_t PlayToFileSamples(int32_t Samples) const;
    /// Samples in TimeFormat units.
    virtual int32_t SamplesToTime(int32_t Samples) const;
    virtual int32_t TimeToSamples(int32_t Value) const;

    // Opening and closing.

    /// Opens the file for reading at the present position. Raises "Unable to
    /// open wave file" or "Unable to setup file IO buffer". Nothing without a file.
    virtual void OpenFile();
    /// Closes the file; one being written is finished (sizes, "fact", DISP,
    /// INFO). The position returns to 0.
    virtual void CloseFile();
    /// Closes everything (file, name, play list and range, memory image) and
    /// announces the change when there was anything.
    void FreeWave();
    /// FreeWave without the announcement.
    void CloseWave();
    /// Called when a play loop starts again; nothing here.
    virtual void ResetFile() {}

    /// Builds the play fades for reading from the position on; with Seek
    /// only their cursor moves to the position. Nothing here: descendants
    /// with play fades build them. The wave file component calls it when a
    /// chain starts, the wave itself when it opens or seeks.
    virtual void SetupFades(bool Seek) {}
    /// Empties the play fades (a chain that stops plays none until it starts again).
    void ClearPlayFades();

    // Play range and position, in TimeFormat units; -1 without a file.

    void SetStartPos(int32_t Value);
    int32_t GetStartPos() const;
    void SetEndPos(int32_t Value);
    int32_t GetEndPos() const;
    /// Where reading continues along the play list. When the wave is open the
    /// file is sought there at once ("Error seeking file position").
    virtual void SetPosition(int32_t Value);
    int32_t GetPosition() const;
    int32_t GetPlaySamples() const;
    int32_t GetPlayBytes() const;
    int32_t GetPlayLength() const;
    int32_t GetBytesLeft() const { return m_bytesLeft; }

    // Reading (the reading thread while a chain plays).

    /// Reads up to Bytes bytes of the play list, cuts skipped and play fades
    /// applied: the count read; -1 without a file or when nothing is left.
    /// When the file yields nothing although bytes were left, one zero byte
    /// is stored, the play list counts as read to its end, and 1 is returned.
    int32_t ReadPlayData(void* Buffer, int32_t Bytes);
    /// ReadPlayData counted in samples.
    int32_t ReadPlaySamples(void* Buffer, int32_t Samples);

    // Writing.

    /// Creates (replacing) the named file with Format and an empty "data"
    /// chunk, and makes it this wave's file. Nothing for an empty name or no
    /// format. Raises "Can't write to MemoryWave" or "Unable to create wave file".
    void CreateFile(const std::string& Name, const TWaveFormatEx* Format,
                    std::span<const uint8_t> FormatExtra = {});
    /// Appends to a created file: the count written, -1 without a file or on
    /// a failed write. Raises "Can't write to MemoryWave".
    int32_t WriteData(const void* Buffer, int32_t Bytes);
    int32_t WriteSamples(const void* Buffer, int32_t Samples);
    /// The system's error number of the first write to the created file
    /// that failed (the finish included); 0 when none did.
    int WriteError() const { return m_info ? m_info->WriteError : 0; }
    /// Makes what a created file holds so far a whole wave file on disk and
    /// goes on appending (CommitWaveFile); false without a created file or
    /// when a write failed.
    bool CommitFile();

    /// Writes the play list, cuts removed and fades applied, as a new file in
    /// the wave's format with its INFO and DISP lists. The data go to a new
    /// temporary file in the target's folder, which then replaces the target
    /// by one rename: the target is either the old file or the whole new one.
    /// Raises "Invalid param passed!", "Saving was aborted" (OnProgress set
    /// Cancel) or "Unable to save wave file" (no room, a failed read or
    /// write); then no temporary file is left and the target is untouched.
    /// Main thread: posted tasks run after every second of data.
    void SaveToFile(const std::string& Name);

    // Memory waves.

    /// Takes the whole stream as the WAVE image (memory waves only, else
    /// "This is not a MemoryWave"); an image that does not parse raises
    /// "Error reading wave file" and the old one stays.
    virtual void LoadFromStream(TStream& Stream);
    /// Writes the image; nothing for an empty one.
    virtual void SaveToStream(TStream& Stream) const;
    const std::vector<uint8_t>& MemoryImage() const { return m_memory; }
    /// A memory wave with data stores its image as the binary property "Data".
    void DefineProperties(TFiler& Filer);

    /// From another wave: its file (or image, or format of a file being
    /// created), time format, play range, position, buffer size and cut list
    /// link, announced as one change. Null frees the wave and unlinks the cut
    /// list; another class, or a memory wave into a file wave, raises
    /// EConvertError.
    void Assign(const TPersistent* Source) override;

protected:
    /// Raw read from the file at its current position.
    virtual int32_t ReadData(void* Buffer, int32_t Bytes);
    /// Moves the file to a sample of the file for the next ReadData; false
    /// when the seek fails. Descendants that buffer converted data drop it here.
    virtual bool SeekFile(int32_t FileSample);
    /// Announces a change (postponed to the end of an Assign).
    void Changed() override;
    /// Fires OnProgress; true when the handler asked to cancel.
    virtual bool DoProgress(int32_t Current, int32_t Total);

    /// The open file record, null without a file.
    TWaveIOInfo* Info() const { return m_info.get(); }
    /// The play fades applied while reading (owned), null when none.
    TMMFadeList* PlayFades() const { return m_playFades.get(); }
    void SetPlayFades(std::unique_ptr<TMMFadeList> List) { m_playFades = std::move(List); }
    /// Read position along the play list, in samples (not TimeFormat units).
    int32_t PositionSamples() const { return m_position; }
    /// Rebuilds the play list from the play range and the linked cut list.
    void BuildPlayList();

private:
    void takeRecord(PWaveIOInfo Record);
    void loadImage(std::vector<uint8_t> Image);
    void raise(int32_t TextId) const;
    void setupIOBuffer();
    bool seekToSegment(int32_t Segment);
    void saveInto(const std::string& TempName);

    bool m_memoryWave;
    std::vector<uint8_t> m_memory; // the WAVE image of a memory wave
    PWaveIOInfo m_info;
    std::string m_fileName;
    bool m_fileMustExist = true;
    int32_t m_ioBufferSize = 32768;
    TMMTimeFormat m_timeFormat = tfSample;
    int32_t m_playStart = 0; // file samples
    int32_t m_playEnd = 0;
    int32_t m_position = 0;  // along the play list
    int32_t m_bytesLeft = 0; // play-list bytes still to read
    int32_t m_playBytes = 0;
    TMMCutList* m_cutList = nullptr;
    TMMCutList m_playList;
    int32_t m_segmentIndex = 0;
    int32_t m_segmentBytesLeft = 0;
    bool m_open = false;
    bool m_assigning = false;
    bool m_changePending = false;
    std::unique_ptr<TMMFadeList> m_playFades;
    bool m_noFades = false;
    TMMObservable m_observable;
};

} // namespace engine
