#include "engine/mm_wave_file.h"

#include "engine/mm_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {

// Room a recording keeps free on its volume beyond the buffer and the I/O
// buffer, so that finishing the file still fits.
constexpr int64_t ReserveBytes = 10240;

} // namespace

TMMCustomWaveFile::TMMCustomWaveFile(TMMComponent* Owner)
    : TMMDSPComponent(Owner), m_wave(std::make_unique<TMMWave>()) {
    m_observer.OnNotify = [this](TMMObserver*, void*) { DoChange(); };
    watch(m_wave.get());
}

TMMCustomWaveFile::~TMMCustomWaveFile() {
    BeginDestroy();
    try {
        Close();
    } catch (...) {
        // Nobody is left to hear of a failed finish; the file keeps what the
        // wave layer could finish.
    }
    m_token.revoke();
    m_wave->OnChange = nullptr;
    m_wave->RemoveObserver(&m_observer);
    m_wave.reset();
}

void TMMCustomWaveFile::watch(TMMWave* Wave) {
    Wave->AddObserver(&m_observer);
}

void TMMCustomWaveFile::SetWave(const TMMWave* Wave) {
    if (Wave != m_wave.get())
        m_wave->Assign(Wave);
}

void TMMCustomWaveFile::SetWaveObject(std::unique_ptr<TMMWave> Wave) {
    if (!Wave || Wave == m_wave)
        return;
    m_wave->RemoveObserver(&m_observer);
    m_wave = std::move(Wave);
    watch(m_wave.get());
}

void TMMCustomWaveFile::SaveToFile(const std::string& Name) {
    m_wave->SaveToFile(Name);
}

void TMMCustomWaveFile::DoChange() {
    if (OnChange)
        OnChange(this);
    try {
        const TWaveFormatEx* format = m_wave->GetPWaveFormat();
        if (m_wave->FileMustExist() || format) {
            // The wave object hands out the format record alone; formats
            // with extra bytes travel with those bytes zero.
            m_waveFormat.reset();
            if (format)
                m_waveFormat = CopyWaveFormat(format);
            SetPWaveFormat(m_waveFormat ? &*m_waveFormat : nullptr);
        }
    } catch (...) {
        if (OnChanged)
            OnChanged(this);
        throw;
    }
    if (OnChanged)
        OnChanged(this);
}

void TMMCustomWaveFile::DoOpen() {
    if (OnOpen)
        OnOpen(this);
}

void TMMCustomWaveFile::DoClose() {
    if (OnClose)
        OnClose(this);
}

void TMMCustomWaveFile::SetPWaveFormat(PWaveFormat Format) {
    TMMDSPComponent::SetPWaveFormat(Format);
    const PWaveFormat stored = GetPWaveFormat();
    const bool eightBitPCM = stored && stored->Format.wFormatTag == WAVE_FORMAT_PCM &&
                             stored->Format.wBitsPerSample == 8;
    m_silence.store(eightBitPCM ? 128 : 0);
}

void TMMCustomWaveFile::Open() {
    TMMDSPComponent::Open();
    if (m_open.load())
        return;
    if (TMMDSPComponent* input = GetInput()) {
        SetPWaveFormat(input->GetPWaveFormat());
        const PWaveFormat format = GetPWaveFormat();
        if (format && !m_wave->FileName().empty()) {
            // Copied first: creating the file changes the wave, and the
            // change hands this component a new copy of the format.
            const WaveFormatBlock create = *format;
            m_wave->CreateFile(m_wave->FileName(), &create.Format, create.Extra);
            m_writeFailed.store(false);
            m_writeError.store(0);
            m_open.store(true);
        }
    } else if (!m_wave->IsEmpty()) {
        m_wave->OpenFile();
        m_startPosition = m_wave->GetPosition();
        m_startPending = true;
        m_open.store(true);
    }
    if (m_open.load() && OnOpen)
        SynchronizeDSP([this] { DoOpen(); });
}

void TMMCustomWaveFile::Start() {
    TMMDSPComponent::Start();
    if (!m_open.load() || m_started.load())
        return;
    // Once per opening: an owner that stops, moves the wave and starts
    // again means to read from where it moved it.
    if (!GetInput() && m_startPending)
        m_wave->SetPosition(m_startPosition);
    m_startPending = false;
    m_wave->SetupFades(false);
    m_started.store(true);
}

void TMMCustomWaveFile::Stop() {
    if (m_open.load() && m_started.exchange(false))
        m_wave->ClearPlayFades();
    m_started.store(false);
    TMMDSPComponent::Stop();
}

void TMMCustomWaveFile::Reset() {
    TMMDSPComponent::Reset();
    if (m_open.load() && m_started.load())
        m_wave->ResetFile();
}

void TMMCustomWaveFile::Close() {
    if (!platform::isMainThread()) {
        platform::postToMainThread(m_token, [this] { Close(); });
        return;
    }
    if (m_open.load()) {
        Stop();
        // A recording that received nothing still gets a file with data, so
        // that the players it goes to accept it.
        if (GetInput() && !m_wave->FileName().empty() && m_wave->GetPWaveFormat() &&
            m_wave->DataSize() == 0 && !m_writeFailed.load()) {
            const uint8_t zeros[4] = {};
            m_wave->WriteData(zeros, sizeof zeros);
        }
        m_wave->CloseFile();
        // A finish that failed (the last buffered samples did not fit) is
        // a failed write too.
        if (GetInput() && m_wave->WriteError() != 0 && !m_writeFailed.load()) {
            m_writeError.store(m_wave->WriteError());
            m_writeFailed.store(true);
        }
        m_open.store(false);
        if (OnClose)
            SynchronizeDSP([this] { DoClose(); });
    }
    TMMDSPComponent::Close();
}

// ---------------------------------------------------------------------------
// Buffers

bool TMMCustomWaveFile::records() const {
    return !m_writeFailed.load() && m_started.load() && m_enabled.load() && GetInput() &&
           !m_wave->FileName().empty();
}

void TMMCustomWaveFile::record(const uint8_t* Data, uint32_t Bytes) {
    if (Bytes == 0 || !records())
        return;
    const int64_t needed = int64_t{m_wave->IOBufferSize()} + Bytes + ReserveBytes;
    const auto bytes = static_cast<int32_t>(Bytes);
    if (!EnoughDiskSpace(std::filesystem::path(m_wave->FileName()), needed)) {
        m_writeError.store(ENOSPC);
        endRecording();
    } else if (m_wave->WriteData(Data, bytes) != bytes) {
        m_writeError.store(m_wave->WriteError() ? m_wave->WriteError() : EIO);
        endRecording();
    }
}

// The file is finished by Close in the main thread; until then this thread
// writes nothing more, so the two never touch the wave at once.
void TMMCustomWaveFile::endRecording() {
    m_writeFailed.store(true);
    Close();
}

void TMMCustomWaveFile::BufferReady(PWaveHdr lpWaveHdr) {
    record(lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded);
    TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMCustomWaveFile::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    if (GetInput()) {
        record(lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded);
        return;
    }
    if (m_wave->IsEmpty()) {
        lpWaveHdr->dwBytesRecorded = 0;
        return;
    }
    if (!m_started.load() || !m_enabled.load()) {
        std::memset(lpWaveHdr->lpData, m_silence.load(), lpWaveHdr->dwBufferLength);
        lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
        MoreBuffers = true;
        return;
    }
    fillFromWave(lpWaveHdr, MoreBuffers);
}

void TMMCustomWaveFile::fillFromWave(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    const auto wanted =
        static_cast<int32_t>(std::min<uint32_t>(lpWaveHdr->dwBufferLength, INT32_MAX));
    const int32_t n = std::max(m_wave->ReadPlayData(lpWaveHdr->lpData, wanted), 0);
    lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(n);
    if (n <= 0)
        return;
    if (m_wave->GetBytesLeft() > 0) {
        MoreBuffers = true;
        return;
    }
    if (!lpWaveHdr->Looping)
        return;
    if (lpWaveHdr->LoopCount > 0)
        --lpWaveHdr->LoopsLeft;
    if (lpWaveHdr->LoopCount != 0 && lpWaveHdr->LoopsLeft < 0)
        return;
    m_wave->SetPosition(0);
    m_wave->ResetFile();
    if (OnLooping)
        OnLooping(this);
    MoreBuffers = true;
    lpWaveHdr->Looped = 1;
}

} // namespace engine
