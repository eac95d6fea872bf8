#include "engine/avi_save_options_model.h"

#include <algorithm>

namespace engine {

TAVISaveOptionsModel::TAVISaveOptionsModel(TAVISaveOptionsRequest& Request) : m_request(Request) {
    for (TAVISaveOptionsRequest::TEntry& entry : m_request.Streams) {
        TPage p;
        p.Entry = &entry;
        if (entry.Options)
            p.Options = *entry.Options;
        if (entry.Info.fccType == streamtypeAUDIO) {
            const WaveFormatBlock own = WaveFormatFromBytes(entry.StreamFormat);
            p.Formats = AVIAudioFormatChoices(own);
            // The record's format (a choice made before) is selected when listed.
            const WaveFormatBlock chosen = WaveFormatFromBytes(p.Options.Format);
            for (size_t i = 0; i < p.Formats.size(); ++i)
                if (!FormatsDiffer(&p.Formats[i].Format, &chosen.Format)) {
                    p.Format = int32_t(i);
                    break;
                }
        }
        m_pages.push_back(std::move(p));
    }
}

TAVISaveOptionsModel::TPage* TAVISaveOptionsModel::page(int32_t Stream) {
    return Stream >= 0 && Stream < StreamCount() ? &m_pages[size_t(Stream)] : nullptr;
}

const TAVISaveOptionsModel::TPage* TAVISaveOptionsModel::page(int32_t Stream) const {
    return Stream >= 0 && Stream < StreamCount() ? &m_pages[size_t(Stream)] : nullptr;
}

std::string TAVISaveOptionsModel::StreamTitle(int32_t Stream) const {
    const TPage* p = page(Stream);
    if (!p)
        return {};
    const char* kind = IsVideo(Stream) ? "Video: " : IsAudio(Stream) ? "Audio: " : "Stream: ";
    return kind + p->Entry->Info.szName;
}

bool TAVISaveOptionsModel::IsVideo(int32_t Stream) const {
    const TPage* p = page(Stream);
    return p && p->Entry->Info.fccType == streamtypeVIDEO;
}

bool TAVISaveOptionsModel::IsAudio(int32_t Stream) const {
    const TPage* p = page(Stream);
    return p && p->Entry->Info.fccType == streamtypeAUDIO;
}

int32_t TAVISaveOptionsModel::Compressor(int32_t Stream) const {
    return 0; // full frames: the only one, handler 0
}

void TAVISaveOptionsModel::SetCompressor(int32_t Stream, int32_t Index) {
    if (TPage* p = page(Stream); p && Index == 0)
        p->Options.fccHandler = 0;
}

bool TAVISaveOptionsModel::ShowKeyFrames() const {
    return (m_request.Flags & ICMF_CHOOSE_KEYFRAME) != 0;
}

bool TAVISaveOptionsModel::ShowDataRate() const {
    return (m_request.Flags & ICMF_CHOOSE_DATARATE) != 0;
}

bool TAVISaveOptionsModel::CompressorTakesRates(int32_t Stream) const {
    const TPage* p = page(Stream);
    return p && IsVideo(Stream) && p->Options.fccHandler != 0;
}

bool TAVISaveOptionsModel::flagOn(int32_t Stream, uint32_t Flag) const {
    const TPage* p = page(Stream);
    return p && (p->Options.dwFlags & Flag) != 0;
}

void TAVISaveOptionsModel::setFlag(int32_t Stream, uint32_t Flag, bool On) {
    if (TPage* p = page(Stream))
        p->Options.dwFlags = On ? p->Options.dwFlags | Flag : p->Options.dwFlags & ~Flag;
}

int32_t TAVISaveOptionsModel::KeyFrameEvery(int32_t Stream) const {
    const TPage* p = page(Stream);
    return p ? int32_t(std::clamp<uint32_t>(p->Options.dwKeyFrameEvery, 1, 32767)) : 1;
}

void TAVISaveOptionsModel::SetKeyFrameEvery(int32_t Stream, int32_t Frames) {
    if (TPage* p = page(Stream))
        p->Options.dwKeyFrameEvery = uint32_t(std::clamp(Frames, 1, 32767));
}

int32_t TAVISaveOptionsModel::DataRateKB(int32_t Stream) const {
    const TPage* p = page(Stream);
    return p ? int32_t(std::min<uint32_t>(p->Options.dwBytesPerSecond / 1024, 1 << 20)) : 0;
}

void TAVISaveOptionsModel::SetDataRateKB(int32_t Stream, int32_t KB) {
    if (TPage* p = page(Stream); p && KB != DataRateKB(Stream))
        p->Options.dwBytesPerSecond = uint32_t(std::clamp(KB, 0, 1 << 20)) * 1024;
}

std::vector<std::string> TAVISaveOptionsModel::FormatNames(int32_t Stream) const {
    std::vector<std::string> names;
    if (const TPage* p = page(Stream))
        for (const WaveFormatBlock& f : p->Formats)
            names.push_back(GetFormatTagName(&f.Format) + ", " + GetFormatText(&f.Format));
    return names;
}

int32_t TAVISaveOptionsModel::FormatIndex(int32_t Stream) const {
    const TPage* p = page(Stream);
    return p ? p->Format : 0;
}

void TAVISaveOptionsModel::SetFormatIndex(int32_t Stream, int32_t Index) {
    if (TPage* p = page(Stream); p && Index >= 0 && Index < int32_t(p->Formats.size()))
        p->Format = Index;
}

void TAVISaveOptionsModel::Apply() {
    for (TPage& p : m_pages) {
        if (!p.Entry->Options)
            continue;
        if (p.Entry->Info.fccType == streamtypeAUDIO && !p.Formats.empty())
            p.Options.Format = WaveFormatToBytes(p.Formats[size_t(p.Format)]);
        *p.Entry->Options = p.Options;
    }
}

} // namespace engine
