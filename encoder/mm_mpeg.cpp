#include "encoder/mm_mpeg.h"

#include "encoder/mpeg_errors.h"

namespace encoder {

void TMMMpeg::SetFileName(const std::string& Value) {
    if (m_stream.IsOpen()) {
        const int32_t closed = m_stream.Close();
        m_fileName.clear();
        refresh();
        if (closed != MpegOk) {
            Changed();
            throw EMMMpegError(closed);
        }
    }
    if (Value.empty()) {
        Changed();
        return;
    }
    int32_t result = MpegOk;
    try {
        result = m_stream.Open(Value);
    } catch (const EMMMpegError&) {
        Changed();
        throw;
    }
    opened(result, Value);
}

void TMMMpeg::OpenMemory(std::span<const uint8_t> Block) {
    SetFileName(std::string());
    opened(m_stream.OpenMemory(Block), std::string(PointerPrefix));
}

void TMMMpeg::opened(int32_t Result, const std::string& Name) {
    if (Result == MpegOk)
        m_fileName = Name;
    refresh();
    Changed();
    if (Result != MpegOk)
        throw EMMMpegError(Result);
}

void TMMMpeg::Scan(const TMpegScanProgress& Progress, int32_t UserValue) {
    const int32_t result = m_stream.Scan(Progress, UserValue);
    if (result != MpegOk)
        throw EMMMpegError(result);
    refresh();
    Changed();
}

void TMMMpeg::refresh() {
    if (m_stream.GetInfo(m_info) != MpegOk)
        m_info = TMpegInfo{};
}

TMMMPEGFile::TMMMPEGFile(engine::TMMComponent* Owner) : engine::TMMNonVisualComponent(Owner) {
    m_mpeg.OnChange = [this](engine::TObject*) {
        if (OnChange)
            OnChange(this);
    };
}

} // namespace encoder
