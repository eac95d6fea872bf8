#include "encoder/sonpress_batch.h"

#include "encoder/frame_index.h"
#include "encoder/sonpress_work_list.h"

#include "engine/acm_converter.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_files.h"
#include "engine/wave_io.h"
#include "platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace encoder {
namespace {

namespace fs = std::filesystem;

std::string fileNameOf(const std::string& Path) {
    return fs::path(Path).filename().string();
}

int64_t fileSize(const std::string& Path) {
    std::error_code ec;
    const auto size = fs::file_size(Path, ec);
    return ec ? 0 : int64_t(size);
}

/// A write of Target that failed: the file and the cause, and whether a file
/// of that name stays as it was.
std::string outputFailureText(const std::string& Target, int Error, bool Replaces) {
    return platform::WriteFailureText(Target, Error) +
           (Replaces ? ". The file of that name is kept as it was." : ".");
}

int32_t scaled(int64_t Done, int64_t Size, int64_t Full) {
    return Size > 0 ? int32_t(Done * Full / Size) : 0;
}

// The format of a wave file as its header gives it; nothing when the file
// cannot be read as a wave (naming it reports that).
std::optional<engine::WaveFormatBlock> fileFormatOf(const std::string& Path) {
    engine::PWaveIOInfo info;
    if (engine::OpenWaveInfo(info, Path, engine::WaveModeFile) != engine::WaveIOOk || !info)
        return std::nullopt;
    return engine::WaveFormatBlock{info->Format, info->FormatExtra};
}

// "PCM, 24 bit, 4 channels, 44100 Hz": the fields that decide whether a
// format converts, in words a user can compare with a sound editor's.
std::string describeFormat(const engine::TWaveFormatEx& Format) {
    std::string name;
    switch (Format.wFormatTag) {
    case engine::WAVE_FORMAT_IEEE_FLOAT:
        name = "IEEE float";
        break;
    case engine::WAVE_FORMAT_EXTENSIBLE:
        name = "extensible";
        break;
    default:
        name = engine::GetFormatTagName(&Format);
        if (name == "Unknown")
            name = "format tag " + std::to_string(Format.wFormatTag);
    }
    return name + ", " + std::to_string(Format.wBitsPerSample) + " bit, " +
           std::to_string(Format.nChannels) + (Format.nChannels == 1 ? " channel, " : " channels, ") +
           std::to_string(Format.nSamplesPerSec) + " Hz";
}

} // namespace

SonpressBatch::SonpressBatch(SonpressView& View, const SonpressTexts& Texts)
    : m_view(View), m_texts(Texts), m_source(std::make_unique<engine::TMMWaveFile>()),
      m_trigger(std::make_unique<engine::TMMTrigger>()), m_sink(std::make_unique<TMMBinaryFile>()) {
    m_trigger->SetInput(m_source.get());
    m_sink->SetInput(m_trigger.get());
    m_trigger->SetBufferSize(EncodeTriggerBufferBytes);
    // The codec takes 16-bit PCM only: every other file is read through the
    // engine's conversion layer, which the enhanced wave holds.
    auto wave = std::make_unique<engine::TMMEnhancedWave>();
    wave->SetAutoPlayFormat(false);
    m_source->SetWaveObject(std::move(wave));
    m_trigger->OnBufferFilled = [this](engine::TObject*, engine::PWaveHdr Buffer) {
        // Pump thread: count, then let the main thread show the bars. The
        // pump does not wait for that: a hand-over per 4096-byte buffer
        // would stall the encoding thousands of times a minute of audio. One
        // showing at a time is queued; it reads the counts as they are then.
        addDone(int64_t(double(Buffer->dwBytesRecorded) * m_sourceBytesPerPlayByte.load()));
        if (m_sink->WriteFailed())
            m_trigger->Stop();
        if (!m_progressQueued.exchange(true))
            platform::postToMainThread(m_token, [this] {
                m_progressQueued = false;
                showProgress();
            });
    };
    m_trigger->OnError = [this](engine::TObject*) { m_triggerFailed = true; };
    m_trigger->OnStop = [this](engine::TObject*) {
        // The trigger is still inside its stop; close it once that returned.
        platform::postToMainThread(m_token, [this] { encodingEnded(); });
    };
}

SonpressBatch::~SonpressBatch() {
    m_token.revoke();
    m_trigger->OnStop = nullptr;
    m_trigger->OnBufferFilled = nullptr;
    m_trigger->OnError = nullptr;
    try {
        m_trigger->Close();
    } catch (...) {
        // Closing at the end reports nothing more.
    }
    m_sink.reset();
    m_trigger.reset();
    m_source.reset();
}

bool SonpressBatch::Start(const std::vector<std::string>& Items, const std::string& DestFolder,
                          const SonpressSettings& Settings) {
    if (Items.empty() || m_running)
        return false;
    m_items = Items;
    m_destFolder = WithTrailingSlash(DestFolder);
    m_settings = Settings;
    m_index = 0;
    m_totalBytes = 0;
    for (const std::string& item : m_items)
        m_totalBytes += fileSize(item);
    m_doneBytes = 0;
    m_fileBytes = 0;
    m_fileDoneBytes = 0;
    m_pendingIndex.clear();
    m_cancel = false;
    m_waitingAfterError = false;
    m_running = true;
    m_view.EnableTimer();
    return true;
}

void SonpressBatch::Tick() {
    if (!m_running || m_stepRunning)
        return;
    if (!m_pendingIndex.empty()) {
        writeIndex();
        return;
    }
    if (m_index >= ItemCount() || m_cancel) {
        finish();
        return;
    }
    char counter[256];
    std::snprintf(counter, sizeof counter, "%s %d %s %d", m_texts.DisplayText("LLFILE").c_str(),
                  int(m_index + 1), m_texts.DisplayText("LLOF").c_str(), int(ItemCount()));
    m_view.SetStatus(0, counter);
    m_view.SelectItem(m_index);
    processItem(m_index);
}

void SonpressBatch::Cancel() {
    if (!m_running)
        return;
    m_cancel = true;
    if (m_stepRunning && m_trigger->IsOpen()) {
        m_trigger->Stop();
    } else if (m_waitingAfterError) {
        m_waitingAfterError = false;
        m_view.EnableTimer();
    }
}

void SonpressBatch::processItem(int32_t Index) {
    const std::string& item = m_items[std::size_t(Index)];
    m_fileBytes = fileSize(item);
    m_fileDoneBytes = 0;
    if (ActionFor(item, m_settings.MakeMP3) == ItemAction::Encode)
        encode(item);
    else
        copy(item);
}

void SonpressBatch::encode(const std::string& Source) {
    const std::string target = DestinationFor(Source, m_destFolder, ".mp3");
    m_triggerFailed = false;
    try {
        if (!setSource(Source))
            return;
        m_output = std::make_unique<platform::TFileReplacement>(target);
        m_sink->SetEncodeMP3(true);
        m_sink->SetFileType(ftRAW);
        m_sink->SetFileName(m_output->Part().string());
        const EncodedFormat format = EncodedFormatOf(m_settings);
        m_sink->SetOutputFormat(OutputFormat{format.SampleRate, format.Channels, format.BitRate});
    } catch (const std::exception& e) {
        fail(e.what());
        return;
    }
    if (m_settings.MakeMFI)
        m_pendingIndex = target;
    m_encodeTarget = target;
    m_view.SetStatus(1, m_texts.DisplayText("LLENCODE") + " " + fileNameOf(Source));
    m_stepRunning = true;
    try {
        m_trigger->Open();
        m_trigger->Start();
    } catch (const std::exception& e) {
        m_stepRunning = false;
        try {
            m_trigger->Close();
        } catch (...) {
            // The open's own error is the one to show.
        }
        m_triggerFailed = false; // errors of the open come here unshown
        // The sink names the file it writes, beside the MP3: the user's
        // file is the MP3.
        std::string message = e.what();
        if (m_output)
            for (std::size_t at; (at = message.find(m_output->Part().string())) != std::string::npos;)
                message.replace(at, m_output->Part().string().size(), target);
        fail(message);
    }
}

bool SonpressBatch::setSource(const std::string& Source) {
    auto& wave = static_cast<engine::TMMEnhancedWave&>(*m_source->Wave());
    // Named afresh every time: the wave keeps a file whose name and size are
    // unchanged, and a file rewritten since the last batch must be read anew.
    wave.SetFileName(std::string());
    m_sourceBytesPerPlayByte = 1.0;
    if (const std::optional<engine::WaveFormatBlock> file = fileFormatOf(Source)) {
        const engine::TWaveFormatEx& f = file->Format;
        // Read in the MP3's own rate and channels: the codec takes no rate
        // above the input's and no more channels, and left to itself it
        // keeps the input's, which may make a stream (MPEG 2.5 at 8000 Hz)
        // that the player devices and the frame index do not read.
        const EncodedFormat encoded = EncodedFormatOf(m_settings);
        engine::WaveFormatBlock play{};
        engine::InitPCMFormat(play.Format, 16, encoded.Channels, encoded.SampleRate);
        const bool converts = (f.nChannels == 1 || f.nChannels == 2) &&
                              (!engine::FormatsDiffer(&f, &play.Format) ||
                               engine::CanConvert(&*file, &play, false));
        if (!converts) {
            refuse("Cannot encode \"" + Source + "\": " + describeFormat(f) +
                   " does not convert to 16-bit PCM");
            return false;
        }
        // Set before the file is named, so the chain learns this format.
        wave.SetPlayFormat(&play.Format);
        if (play.Format.nAvgBytesPerSec > 0)
            m_sourceBytesPerPlayByte = double(f.nAvgBytesPerSec) / play.Format.nAvgBytesPerSec;
    } else {
        wave.SetPlayFormat(nullptr);
    }
    try {
        wave.SetFileName(Source);
    } catch (const engine::EMMWaveError& e) {
        throw engine::EMMWaveError(std::string(e.what()) + " \"" + Source + "\"");
    }
    return true;
}

void SonpressBatch::refuse(const std::string& Message) {
    // A file the codec cannot take is no reason to stop the others.
    m_view.ShowError(Message);
    ++m_index;
    stepDone();
}

void SonpressBatch::encodingEnded() {
    if (!m_stepRunning)
        return;
    m_stepRunning = false;
    const bool writeFailed = m_sink->WriteFailed();
    std::string closeError;
    try {
        m_trigger->Close();
    } catch (const std::exception& e) {
        closeError = e.what();
    }
    if (writeFailed || m_triggerFailed || !closeError.empty()) {
        // The trigger has shown its own error already.
        fail(writeFailed ? outputFailureText(m_encodeTarget, m_sink->WriteError(),
                                             m_output && m_output->Replaces())
                         : closeError);
        return;
    }
    // An encoding cut short by Cancel leaves the file it was to replace;
    // where there was none, the part encoded is the file, and indexed.
    if (m_cancel && m_output && m_output->Replaces()) {
        m_output.reset();
        m_pendingIndex.clear();
        stepDone();
        return;
    }
    if (!putOutputInPlace())
        return;
    showProgress();
    if (m_pendingIndex.empty())
        ++m_index;
    stepDone();
}

void SonpressBatch::copy(const std::string& Source) {
    const std::string dest = DestinationFor(Source, m_destFolder);
    m_view.SetStatus(1, m_texts.DisplayText("LLCOPY") + " " + fileNameOf(Source));
    std::error_code ec;
    if (fs::equivalent(Source, dest, ec)) {
        // Already in place: copying a file onto itself would empty it.
        addDone(m_fileBytes);
    } else {
        std::FILE* in = std::fopen(Source.c_str(), "rb");
        if (!in) {
            fail("Cannot open file \"" + Source + "\".");
            return;
        }
        std::FILE* out = nullptr;
        try {
            m_output = std::make_unique<platform::TFileReplacement>(dest);
            out = std::fopen(m_output->Part().c_str(), "wb");
        } catch (const platform::ReplaceError& e) {
            std::fclose(in);
            fail(std::string(e.what()) + ".");
            return;
        }
        if (!out) {
            std::fclose(in);
            fail("Cannot create file \"" + dest + "\".");
            return;
        }
        m_stepRunning = true;
        std::vector<uint8_t> block(CopyBlockBytes);
        bool failed = false;
        int writeError = 0;
        std::size_t n = 0;
        do {
            n = std::fread(block.data(), 1, block.size(), in);
            if (std::ferror(in)) {
                failed = true;
                break;
            }
            if (n > 0 && !engine::EnoughDiskSpace(fs::path(dest), int64_t(n)))
                writeError = ENOSPC;
            else if (n > 0 && std::fwrite(block.data(), 1, n, out) != n)
                writeError = errno ? errno : ENOSPC;
            if (writeError != 0) {
                failed = true;
                break;
            }
            addDone(int64_t(n));
            showProgress();
            m_view.ProcessMessages();
        } while (n == block.size() && !m_cancel);
        const bool readError = std::ferror(in) != 0;
        std::fclose(in);
        errno = 0;
        if (std::fclose(out) != 0 && !failed) {
            failed = true;
            writeError = errno ? errno : EIO;
        }
        m_stepRunning = false;
        if (failed) {
            fail(readError ? "Cannot read file \"" + Source + "\"."
                           : outputFailureText(dest, writeError, m_output->Replaces()));
            return;
        }
        if (m_cancel && n == block.size()) {
            // A copy cut short is no file to play or to index.
            m_output.reset();
            stepDone();
            return;
        }
        if (!putOutputInPlace())
            return;
    }
    if (IndexAfterCopy(dest, m_settings.MakeMFI))
        m_pendingIndex = dest;
    else
        ++m_index;
    stepDone();
}

void SonpressBatch::writeIndex() {
    const std::string path = m_pendingIndex;
    m_view.SetStatus(1, m_texts.DisplayText("LLINDEX") + " " + fileNameOf(path));
    // The scan runs in this tick; the window handles its events (the bar,
    // Cancel) from the scan's callback, and a tick that such an event might
    // start meanwhile finds a step under way.
    m_stepRunning = true;
    try {
        const platform::Clock& clock = platform::currentClock();
        int64_t handled = clock.microseconds();
        int32_t shown = -1;
        WriteMfiFile(m_mpeg, path, [&](int32_t Percent) {
            // Once per percent, not once per frame.
            if (Percent != shown)
                showScanProgress(Percent);
            shown = Percent;
            const int64_t now = clock.microseconds();
            if (now - handled >= ScanEventsEveryMicroseconds) {
                m_view.ProcessMessages();
                handled = clock.microseconds();
            }
        });
    } catch (const std::exception& e) {
        m_stepRunning = false;
        fail(e.what());
        return;
    }
    m_stepRunning = false;
    ++m_index;
    m_pendingIndex.clear();
    stepDone();
}

void SonpressBatch::finish() {
    m_doneBytes = 0;
    m_fileDoneBytes = 0;
    m_fileBytes = 0;
    m_view.SetStatus(0, "");
    m_view.SetStatus(1, m_texts.DisplayText(m_cancel ? "LLCANCELED" : "LLSUCCESS"));
    m_view.SelectItem(-1);
    m_view.SetProgress(0, 0);
    m_pendingIndex.clear();
    const bool cancelled = m_cancel;
    m_cancel = false;
    m_running = false;
    m_view.BatchFinished(cancelled);
}

bool SonpressBatch::putOutputInPlace() {
    try {
        if (m_output)
            m_output->Commit();
    } catch (const platform::ReplaceError& e) {
        fail(std::string(e.what()) + ".");
        return false;
    }
    m_output.reset();
    return true;
}

void SonpressBatch::fail(const std::string& Message) {
    // A file that failed is not indexed, and what was written of it goes:
    // nothing in the destination may look like a finished file, and a file
    // it was to replace stays as it was.
    m_pendingIndex.clear();
    m_output.reset();
    m_waitingAfterError = true;
    if (!m_triggerFailed)
        m_view.ShowError(Message);
    m_triggerFailed = false;
}

void SonpressBatch::addDone(int64_t Bytes) {
    m_doneBytes += Bytes;
    m_fileDoneBytes += Bytes;
}

void SonpressBatch::showProgress() {
    m_view.SetProgress(scaled(m_fileDoneBytes.load(), m_fileBytes, FileBarMaximum),
                       scaled(m_doneBytes.load(), m_totalBytes, TotalBarMaximum));
}

void SonpressBatch::showScanProgress(int32_t Percent) {
    m_view.SetProgress(Percent * FileBarMaximum / 100, scaled(m_doneBytes.load(), m_totalBytes, TotalBarMaximum));
}

void SonpressBatch::stepDone() {
    m_view.EnableTimer();
}

} // namespace encoder
