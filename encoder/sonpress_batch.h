#pragma once
// The encoder tool's batch: works through the work list one step a timer
// tick, encoding ".wav" files into MP3 files through the chain wave file ->
// trigger -> binary file sink, copying every other file, and writing the
// frame index of every MP3 file that lands in the destination. The window
// owns a single-shot 50 ms timer and shows what the batch reports through
// SonpressView; nothing here needs a window.
//
// Threads: everything runs in the main thread except the trigger's pump,
// which counts the encoded bytes and hands progress to the main thread.

#include "encoder/mm_bin_file.h"
#include "encoder/mm_mpeg.h"
#include "encoder/sonpress_settings.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "platform/file_replacement.h"
#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace encoder {

/// What the batch shows and asks of its window. Main thread. Texts are
/// UTF-8: language texts are converted when they are fetched, file names
/// and messages built here are UTF-8 already.
class SonpressView {
public:
    virtual ~SonpressView() = default;
    /// Status panel 0 (batch counter) or 1 (current step, result).
    virtual void SetStatus(int32_t Panel, const std::string& Text) = 0;
    /// File bar 0 to FileBarMaximum, total bar 0 to TotalBarMaximum.
    virtual void SetProgress(int32_t File, int32_t Total) = 0;
    /// Selects a work-list item; -1 selects none.
    virtual void SelectItem(int32_t Index) = 0;
    /// The platform's error box.
    virtual void ShowError(const std::string& Text) = 0;
    /// Arms the single-shot 50 ms timer that calls SonpressBatch::Tick.
    virtual void EnableTimer() = 0;
    /// Lets the window handle pending events (Cancel): between copy blocks
    /// and, at most every ScanEventsEveryMicroseconds, during an index scan.
    virtual void ProcessMessages() {}
    /// The batch ended (LLCANCELED or LLSUCCESS is already shown).
    virtual void BatchFinished(bool Cancelled) = 0;
};

/// Ranges of the file bar and the total bar.
inline constexpr int32_t FileBarMaximum = 1000;
inline constexpr int32_t TotalBarMaximum = 1024;
/// Bytes read and written a copy step.
inline constexpr int32_t CopyBlockBytes = 100000;
/// Buffer size of the encoding trigger.
inline constexpr int32_t EncodeTriggerBufferBytes = 4096;
/// While a frame index is written, the window handles its pending events
/// at most this often (on platform::currentClock()).
inline constexpr int64_t ScanEventsEveryMicroseconds = 50000;

class SonpressBatch {
public:
    SonpressBatch(SonpressView& View, const SonpressTexts& Texts);
    ~SonpressBatch();
    SonpressBatch(const SonpressBatch&) = delete;
    SonpressBatch& operator=(const SonpressBatch&) = delete;

    /// Starts a batch over Items into DestFolder (ending in "/") with the
    /// options of Settings; false (and nothing happens) for an empty list.
    /// The first step comes with the next tick.
    bool Start(const std::vector<std::string>& Items, const std::string& DestFolder,
               const SonpressSettings& Settings);
    /// One step of the running batch (the timer has fired and is off).
    void Tick();
    /// Stops a running encoding and lets the next tick end the batch.
    void Cancel();

    bool Running() const { return m_running; }
    bool Cancelled() const { return m_cancel; }
    /// The index file waiting to be written (empty for none).
    const std::string& PendingIndex() const { return m_pendingIndex; }
    int32_t ItemIndex() const { return m_index; }
    int32_t ItemCount() const { return int32_t(m_items.size()); }

    /// The encoding chain, for tests that check its state.
    TMMBinaryFile& Sink() { return *m_sink; }

private:
    void processItem(int32_t Index);
    void encode(const std::string& Source);
    /// Names Source as the chain's wave file, read as 16-bit PCM of its own
    /// rate and channels; that format goes down the chain. False (nothing
    /// named) when the file's format does not convert to it.
    bool setSource(const std::string& Source);
    /// Shows why Source cannot be encoded and goes on with the next item.
    void refuse(const std::string& Message);
    void encodingEnded();
    void copy(const std::string& Source);
    void writeIndex();
    void finish();
    /// Shows Message and waits for Cancel; the output being written goes.
    void fail(const std::string& Message);
    /// The output takes its name; false (shown) when it could not.
    bool putOutputInPlace();
    void addDone(int64_t Bytes);
    void showProgress();
    /// The file bar at Percent of its range, the total bar as it stands.
    void showScanProgress(int32_t Percent);
    void stepDone();

    SonpressView& m_view;
    const SonpressTexts& m_texts;
    std::vector<std::string> m_items;
    std::string m_destFolder;
    SonpressSettings m_settings;
    int32_t m_index = 0;
    int64_t m_totalBytes = 0;
    std::atomic<int64_t> m_doneBytes{0};
    int64_t m_fileBytes = 0;
    std::atomic<int64_t> m_fileDoneBytes{0};
    std::string m_pendingIndex;
    std::string m_encodeTarget;
    /// The MP3 or copy being written beside its name, which it takes only
    /// when whole: a failure or a cancel leave a file of that name as it was.
    std::unique_ptr<platform::TFileReplacement> m_output;
    bool m_running = false;
    bool m_cancel = false;
    bool m_stepRunning = false; ///< an encoding, copy or index scan is under way
    bool m_waitingAfterError = false;
    std::atomic<bool> m_triggerFailed{false}; ///< the trigger reported an error itself
    std::atomic<bool> m_progressQueued{false}; ///< a showing of the bars waits in the main thread
    /// Source file bytes per byte the chain hands on (the file's byte rate
    /// over the 16-bit PCM one), so the bars count bytes of the file.
    std::atomic<double> m_sourceBytesPerPlayByte{1.0};

    std::unique_ptr<engine::TMMWaveFile> m_source;
    std::unique_ptr<engine::TMMTrigger> m_trigger;
    std::unique_ptr<TMMBinaryFile> m_sink;
    TMMMpeg m_mpeg;
    platform::MainThreadToken m_token;
};

} // namespace encoder
