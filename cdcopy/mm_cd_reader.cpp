/*
 * Feeds CD audio into the engine's chain as 16-bit stereo 44.1 kHz PCM, taken from the CD access
 * layer. The constructor opens a layer context, generic when a /G or -G argument is given, and
 * lists the drives that have a name and letter. Drive, type, range, block count and copy mode are
 * set before reading, since refuseWhileReading turns changes down once Open has run. Open reopens
 * the drive for data, Start locks the door and starts burst or sync streaming, BufferLoad fills
 * each wave header through read, which fetches blocks of sectors up to m_endLba and keeps the
 * unused end of a block for the next call, and Stop and Close undo these steps.
 */
#include "cdcopy/mm_cd_reader.h"

#include "cdcopy/cd_toc.h"

#include "engine/mm_strings.h"
#include "engine/pcm_format.h"

#include "platform/program_arguments.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cdcopy {

namespace {

// Message numbers passed to LoadMMString.
constexpr int32_t TextChangeWhileOpen = 60;
constexpr int32_t TextInvalidDeviceId = 61;
// The block count is kept between 1 and 50 sectors.
constexpr int32_t kMaxBlockCount = 50;

engine::TWaveFormatEx cdFormat() {
    engine::TWaveFormatEx f{};
    engine::InitPCMFormat(f, 16, 2, 44100);
    return f;
}

// Every PCM field must match the CD format; one differing field, such as mono, is refused.
bool isCdFormat(const engine::TWaveFormatEx& F) {
    const engine::TWaveFormatEx cd = cdFormat();
    return F.wFormatTag == cd.wFormatTag && F.nChannels == cd.nChannels && F.nSamplesPerSec == cd.nSamplesPerSec &&
           F.nAvgBytesPerSec == cd.nAvgBytesPerSec && F.nBlockAlign == cd.nBlockAlign &&
           F.wBitsPerSample == cd.wBitsPerSample;
}

} // namespace

// An ordinal outside the mode range, such as -1, gives Default.
TMMCDCopyMode CDCopyModeFromOrdinal(int32_t Ordinal, TMMCDCopyMode Default) {
    if (Ordinal < 0 || Ordinal >= kCDCopyModeCount)
        return Default;
    return static_cast<TMMCDCopyMode>(Ordinal);
}

// Only a two-character argument counts: "/g" and "-G" match, "-gx" does not.
bool UseGenericCDAccess(const std::vector<std::string>& Arguments) {
    return std::any_of(Arguments.begin(), Arguments.end(), [](const std::string& a) {
        return a.size() == 2 && (a[0] == '/' || a[0] == '-') && std::toupper(static_cast<unsigned char>(a[1])) == 'G';
    });
}

TMMCDReader::TMMCDReader(engine::TMMComponent* Owner) : TMMDSPComponent(Owner) {
    const engine::TWaveFormatEx format = cdFormat();
    const auto block = engine::CopyWaveFormat(&format);
    // The base setter is called directly, so the CD-format check of the override is not applied to
    // this first format.
    TMMDSPComponent::SetPWaveFormat(&*block);
    m_generic = UseGenericCDAccess(platform::programArguments());
    int32_t error = CDERR_NONE;
    m_context = CDOpen(error, m_generic);
    // A constructor that throws runs no destructor, so a context returned with an error is closed
    // here before the throw.
    if (!m_context || error != CDERR_NONE) {
        if (m_context)
            CDClose(m_context);
        throw EMMCDDAError(CDErrorString(error), error);
    }
    // The list keeps each drive's index in the layer: a drive that cannot be
    // named is left out, and selecting by the list's index must not pick
    // its neighbour.
    const int32_t count = CDDeviceCount(m_context);
    for (int32_t i = 0; i < count; ++i) {
        TMMCDDevice d;
        if (CDGetDeviceName(m_context, i, d.Name) != CDERR_NONE || d.Name.empty())
            continue;
        if (CDGetDriveLetter(m_context, i, d.Letter) != CDERR_NONE || d.Letter.empty())
            continue;
        d.LayerIndex = i;
        m_devices.push_back(std::move(d));
    }
}

TMMCDReader::~TMMCDReader() {
    endThreadsFirst(this);
    CDClose(m_context);
}

void TMMCDReader::endThreads() noexcept {
    BeginDestroy();
    try {
        // The method is noexcept, so failures of Stop and Close are swallowed; burst streaming is
        // stopped whatever the copy mode.
        Stop();
        Close();
    } catch (...) {
        // Nobody is left to tell; the context is closed all the same.
    }
    CDStopBurst(m_context);
}

void TMMCDReader::check(int32_t Code) {
    // Only negative codes throw; zero and positive results pass through.
    if (Code < 0)
        throw EMMCDDAError(CDErrorString(Code), Code);
}

void TMMCDReader::refuseWhileReading() const {
    if (m_reading.load())
        throw EMMCDDAError(engine::LoadMMString(TextChangeWhileOpen));
}

void TMMCDReader::SetBlockCount(int32_t Value) {
    refuseWhileReading();
    m_blockCount = std::clamp(Value, 1, kMaxBlockCount);
}

void TMMCDReader::SetCopyMode(TMMCDCopyMode Value) {
    refuseWhileReading();
    m_copyMode = CDCopyModeFromOrdinal(Value, cmNormal);
}

void TMMCDReader::SetDeviceID(int32_t Index) {
    refuseWhileReading();
    // Re-selecting the current drive keeps its TOC and player state.
    if (Index == m_deviceId)
        return;
    if (Index < 0 || Index >= static_cast<int32_t>(m_devices.size()))
        throw EMMCDDAError(CDErrorString(CDERR_DEVICEID), CDERR_DEVICEID);
    const TMMCDDevice& d = m_devices[static_cast<std::size_t>(Index)];
    check(CDSelectDevice(m_context, d.LayerIndex));
    m_deviceId = Index;
    // Another drive makes the TOC and the player's open state stale; the type remembered for that
    // drive is then given to the layer.
    m_tocValid = false;
    m_mciOpen = false;
    check(CDSetDeviceType(m_context, d.Type, false));
}

std::string TMMCDReader::DeviceName() const {
    return validDevice() ? m_devices[static_cast<std::size_t>(m_deviceId)].Name
                         : engine::LoadMMString(TextInvalidDeviceId);
}

std::string TMMCDReader::DriveLetter() const {
    return validDevice() ? m_devices[static_cast<std::size_t>(m_deviceId)].Letter
                         : engine::LoadMMString(TextInvalidDeviceId);
}

TCDDeviceType TMMCDReader::DeviceType() const {
    return validDevice() ? m_devices[static_cast<std::size_t>(m_deviceId)].Type : dtAUTO;
}

void TMMCDReader::SetDeviceType(TCDDeviceType Type) {
    // The read rules are decided when the drive opens for data; changing
    // them under a running read would misread its blocks.
    refuseWhileReading();
    Type = CDDeviceTypeFromOrdinal(Type);
    check(CDSetDeviceType(m_context, Type, false));
    // Without a selected drive the type still goes to the layer but is not remembered in the list.
    if (validDevice())
        m_devices[static_cast<std::size_t>(m_deviceId)].Type = Type;
}

void TMMCDReader::SetListedDeviceType(int32_t Index, TCDDeviceType Type) {
    if (Index == m_deviceId) {
        SetDeviceType(Type);
        return;
    }
    // For a drive not selected the type is only remembered, and the layer gets it when SetDeviceID
    // picks that drive; an index out of range is ignored.
    if (Index >= 0 && Index < static_cast<int32_t>(m_devices.size()))
        m_devices[static_cast<std::size_t>(Index)].Type = CDDeviceTypeFromOrdinal(Type);
}

void TMMCDReader::SetRange(uint32_t Start, uint32_t Length) {
    refuseWhileReading();
    // Start and Length are MSF values; m_endLba is exclusive, as reads run while m_nextLba is
    // below it.
    m_firstLba = MSFToFrames(Start) - kCDMsfOffset;
    m_endLba = m_firstLba + MSFToFrames(Length);
    m_nextLba.store(m_firstLba);
}

// ---------------------------------------------------------------------------
// The player

void TMMCDReader::OpenMCI() {
    check(CDOpenDevice(m_context, false));
    m_mciOpen = true;
}

void TMMCDReader::CloseMCI() {
    check(CDCloseDevice(m_context));
    m_mciOpen = false;
}

bool TMMCDReader::MediaPresent() {
    return CDMediaPresent(m_context) == CDERR_NONE;
}

int32_t TMMCDReader::GetMode() {
    // Layer modes map to 1 to 5; any other mode gives 0.
    switch (CDGetMode(m_context)) {
    case MCI_MODE_STOP:
        return 1;
    case MCI_MODE_PLAY:
        return 2;
    case MCI_MODE_SEEK:
        return 3;
    case MCI_MODE_PAUSE:
        return 4;
    case MCI_MODE_OPEN:
        return 5;
    default:
        return 0;
    }
}

void TMMCDReader::LockDoor(bool Lock) {
    check(CDLockDoor(m_context, Lock));
}

void TMMCDReader::LoadEject(bool Load) {
    check(CDLoadEject(m_context, Load));
}

uint32_t TMMCDReader::GetPosition() {
    const int32_t r = CDGetPosition(m_context);
    // A failed position query reads as 0 and a failed track query as track 1.
    return r < 0 ? 0 : static_cast<uint32_t>(r);
}

int32_t TMMCDReader::GetCurrentTrack() {
    const int32_t r = CDGetCurrentTrack(m_context);
    return r < 0 ? 1 : r;
}

void TMMCDReader::Play(uint32_t Start, uint32_t Length) {
    check(CDPlay(m_context, Start, Length));
}

void TMMCDReader::StopPlaying() {
    check(CDStop(m_context));
}

bool TMMCDReader::ReadTOC() {
    // The TOC is read only with a disc present; a failure leaves an empty TOC and false.
    m_tocValid = MediaPresent() && CDReadTOC(m_context, m_toc) == CDERR_NONE;
    if (!m_tocValid)
        m_toc = {};
    return m_tocValid;
}

int32_t TMMCDReader::GetDiscID() const {
    return CDDiscID(m_toc);
}

// ---------------------------------------------------------------------------
// The chain

void TMMCDReader::SetPWaveFormat(engine::PWaveFormat Format) {
    // While the component is being destroyed the call is ignored; otherwise no format but CD audio
    // is taken.
    if (Destroying())
        return;
    if (!Format || !isCdFormat(Format->Format))
        throw EMMCDDAError("It's not allowed to change the WaveFormat");
    TMMDSPComponent::SetPWaveFormat(Format);
}

void TMMCDReader::Open() {
    TMMDSPComponent::Open();
    // A second Open while reading changes nothing.
    if (m_reading.load())
        return;
    check(CDStop(m_context));
    // The buffer holds one block of m_blockCount sectors for read to keep a block's unused end in.
    m_block.assign(static_cast<std::size_t>(m_blockCount) * kCDSectorSize, 0);
    m_blockHeld = 0;
    m_blockTaken = 0;
    m_nextLba.store(m_firstLba);
    CDCloseDevice(m_context);
    // The drive is reopened for data; m_mciOpen stays as it was, so Close can reopen the player.
    check(CDOpenDevice(m_context, true));
    m_reading.store(true);
}

void TMMCDReader::Start() {
    if (m_reading.load() && !m_streaming.load()) {
        m_blockHeld = 0;
        m_blockTaken = 0;
        m_nextLba.store(m_firstLba);
        // A door that does not lock does not stop a copy.
        CDLockDoor(m_context, true);
        // A range whose end lies before its start reads nothing.
        const int32_t count = std::max(m_endLba - m_firstLba, 0);
        // Only burst runs a layer thread; normal mode starts nothing and reads each block at
        // m_nextLba.
        if (m_copyMode == cmBurst) {
            check(CDStartBurst(m_context, m_blockCount, m_firstLba, count));
            threadStarted();
        } else if (m_copyMode == cmSync) {
            check(CDStartSync(m_context, m_blockCount, m_firstLba, count));
        }
        m_streaming.store(true);
    }
    TMMDSPComponent::Start();
}

void TMMCDReader::Stop() {
    if (m_reading.load() && m_streaming.load()) {
        // The read loop checks m_streaming on each pass, so clearing it first ends the loop at its
        // next check.
        m_streaming.store(false);
        CDLockDoor(m_context, false);
        if (m_copyMode == cmBurst)
            check(CDStopBurst(m_context));
        else if (m_copyMode == cmSync)
            check(CDStopSync(m_context));
    }
    TMMDSPComponent::Stop();
}

void TMMCDReader::Close() {
    if (m_reading.load()) {
        m_reading.store(false);
        m_block.clear();
        m_block.shrink_to_fit();
        m_blockHeld = 0;
        m_blockTaken = 0;
        CDCloseDevice(m_context);
        // Player mode is restored only when OpenMCI had opened it before reading began.
        if (m_mciOpen)
            check(CDOpenDevice(m_context, false));
    }
    TMMDSPComponent::Close();
}

void TMMCDReader::BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    lpWaveHdr->dwBytesRecorded = 0;
    if (m_reading.load()) {
        if (OnDataRead)
            OnDataRead(this);
        lpWaveHdr->dwBytesRecorded = read(lpWaveHdr->lpData, lpWaveHdr->dwBufferLength);
        if (OnDataReadEnd)
            OnDataReadEnd(this);
    }
    // More buffers follow while sectors remain or the block buffer still holds bytes not taken.
    MoreBuffers = m_nextLba.load() < m_endLba || m_blockTaken < m_blockHeld;
}

void TMMCDReader::readSectors(uint8_t* Dest, int32_t Count) {
    const auto size = static_cast<int32_t>(Count * kCDSectorSize);
    // Burst and sync take the layer's next bytes in stream order and ignore m_nextLba, which then
    // only tracks progress; normal mode reads at m_nextLba.
    switch (m_copyMode) {
    case cmBurst:
        check(CDReadBurst(m_context, Dest, size));
        break;
    case cmSync:
        check(CDReadSync(m_context, Dest, size));
        break;
    case cmNormal:
        check(CDReadBlocks(m_context, Dest, m_nextLba.load(), Count));
        break;
    }
}

uint32_t TMMCDReader::read(uint8_t* Dest, uint32_t Bytes) {
    if (!m_reading.load() || !m_streaming.load())
        return 0;
    // Bytes kept from the last block go out first; m_blockTaken never passes m_blockHeld.
    uint32_t delivered = std::min(m_blockHeld - m_blockTaken, Bytes);
    std::memcpy(Dest, m_block.data() + m_blockTaken, delivered);
    m_blockTaken += delivered;
    while (delivered < Bytes && m_streaming.load() && m_nextLba.load() < m_endLba) {
        const int32_t next = m_nextLba.load();
        const int32_t count = std::min(m_blockCount, m_endLba - next);
        const auto size = static_cast<uint32_t>(count * kCDSectorSize);
        const uint32_t wanted = Bytes - delivered;
        // With a block of 2 sectors of S bytes and a request of 3S, the first pass reads 2S
        // straight into Dest and the second reads 2 sectors into the buffer, hands out S and keeps
        // S for the next call.
        if (wanted < size) {
            // The rest of these sectors waits in the block buffer.
            readSectors(m_block.data(), count);
            std::memcpy(Dest + delivered, m_block.data(), wanted);
            m_blockHeld = size;
            m_blockTaken = wanted;
            delivered += wanted;
        } else {
            readSectors(Dest + delivered, count);
            delivered += size;
        }
        m_nextLba.store(next + count);
    }
    return delivered;
}

} // namespace cdcopy
