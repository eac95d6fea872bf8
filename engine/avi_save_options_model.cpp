/*
 * Keeps one page per stream of the request, each holding a copy of the stream's option record that
 * the setters edit; the request changes only when Apply copies the pages back into the records
 * that exist. Picture pages map the record's handler to a list index where 0 is full frames and
 * the rest follow m_compressors, so Compressor and SetCompressor shift by one. Sound pages hold
 * the format choices built from the stream's own format and one index into them. The kind and
 * attribute views regroup that same index and keep no state of their own.
 */
#include "engine/avi_save_options_model.h"

#include <algorithm>

namespace engine {

// A page whose entry has no record keeps default options. Its format index stays 0, the first
// choice, when the record's format matches none of the choices.
TAVISaveOptionsModel::TAVISaveOptionsModel(TAVISaveOptionsRequest& Request)
    : m_request(Request), m_compressors(AVIVideoCompressors()) {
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
            // The first matching choice wins.
            for (size_t i = 0; i < p.Formats.size(); ++i)
                if (!FormatsDiffer(&p.Formats[i].Format, &chosen.Format)) {
                    p.Format = int32_t(i);
                    break;
                }
        }
        // Pages are indexed like m_request.Streams, so a stream number addresses both.
        m_pages.push_back(std::move(p));
    }
}

// Out-of-range streams give null, and every public accessor checks for it, so a bad index is
// ignored or reads as a neutral value.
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

std::vector<std::string> TAVISaveOptionsModel::Compressors() const {
    std::vector<std::string> names{FullFramesCompressorName};
    for (const TAVIVideoCompressor& c : m_compressors)
        names.push_back(c.Name + " (" + FOURCCToString(c.Handler) + ")");
    return names;
}

// Handler 0 and a missing page both read as full frames.
int32_t TAVISaveOptionsModel::Compressor(int32_t Stream) const {
    const TPage* p = page(Stream);
    if (!p || p->Options.fccHandler == 0)
        return 0;
    for (size_t i = 0; i < m_compressors.size(); ++i)
        if (m_compressors[i].Handler == p->Options.fccHandler)
            return int32_t(i + 1);
    return -1;
}

void TAVISaveOptionsModel::SetCompressor(int32_t Stream, int32_t Index) {
    TPage* p = page(Stream);
    // Index 0 is full frames and 1..size picks m_compressors[Index - 1]; sound pages ignore the
    // call.
    if (!p || !IsVideo(Stream) || Index < 0 || Index > int32_t(m_compressors.size()))
        return;
    p->Options.fccHandler = Index == 0 ? 0 : m_compressors[size_t(Index - 1)].Handler;
}

const TAVIVideoCompressor* TAVISaveOptionsModel::compressorOf(int32_t Stream) const {
    // Compressor's -1 for an absent handler also falls to null here, so every Takes... reads false
    // for it.
    const int32_t i = IsVideo(Stream) ? Compressor(Stream) : 0;
    return i > 0 ? &m_compressors[size_t(i - 1)] : nullptr;
}

bool TAVISaveOptionsModel::ShowKeyFrames() const {
    return (m_request.Flags & ICMF_CHOOSE_KEYFRAME) != 0;
}

bool TAVISaveOptionsModel::ShowDataRate() const {
    return (m_request.Flags & ICMF_CHOOSE_DATARATE) != 0;
}

bool TAVISaveOptionsModel::TakesKeyFrames(int32_t Stream) const {
    const TAVIVideoCompressor* c = compressorOf(Stream);
    return c && c->TakesKeyFrames;
}

bool TAVISaveOptionsModel::TakesDataRate(int32_t Stream) const {
    const TAVIVideoCompressor* c = compressorOf(Stream);
    return c && c->TakesDataRate;
}

bool TAVISaveOptionsModel::TakesQuality(int32_t Stream) const {
    const TAVIVideoCompressor* c = compressorOf(Stream);
    return c && c->TakesQuality;
}

int32_t TAVISaveOptionsModel::Quality(int32_t Stream) const {
    const TPage* p = page(Stream);
    if (!p)
        return 0;
    // A record holding -1 reads as 0xFFFFFFFF and so lands above 10000.
    uint32_t q = p->Options.dwQuality;
    if (q > 10000) {
        const TAVIVideoCompressor* c = compressorOf(Stream);
        // With no compressor the value is 10000, which shows as 100.
        q = c ? c->DefaultQuality : 10000;
    }
    // Integer division drops the remainder: 8500 shows 85 and 5490 shows 54.
    return int32_t(q / 100);
}

void TAVISaveOptionsModel::SetQuality(int32_t Stream, int32_t Percent) {
    // A value equal to the shown one writes nothing, so an untouched -1 or 5490 survives; setting
    // 54 explicitly would store 5400.
    if (TPage* p = page(Stream); p && Percent != Quality(Stream))
        p->Options.dwQuality = uint32_t(std::clamp(Percent, 0, 100)) * 100;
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
    // A stored 0 reads as 1.
    return p ? int32_t(std::clamp<uint32_t>(p->Options.dwKeyFrameEvery, 1, 32767)) : 1;
}

void TAVISaveOptionsModel::SetKeyFrameEvery(int32_t Stream, int32_t Frames) {
    if (TPage* p = page(Stream))
        p->Options.dwKeyFrameEvery = uint32_t(std::clamp(Frames, 1, 32767));
}

int32_t TAVISaveOptionsModel::DataRateKB(int32_t Stream) const {
    const TPage* p = page(Stream);
    // The division floors: 150000 bytes a second shows as 146.
    return p ? int32_t(std::min<uint32_t>(p->Options.dwBytesPerSecond / 1024, 1 << 20)) : 0;
}

void TAVISaveOptionsModel::SetDataRateKB(int32_t Stream, int32_t KB) {
    // As with quality, only a changed value writes: 150000 stays exact, while 147 would store
    // 150528.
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

// Groups by numeric wFormatTag, whereas FormatTags groups by tag name.
std::vector<int32_t> TAVISaveOptionsModel::sameTag(const TPage& Page) const {
    std::vector<int32_t> indexes;
    if (Page.Formats.empty())
        return indexes;
    // Relies on Format being a valid index whenever the list is not empty.
    const uint16_t tag = Page.Formats[size_t(Page.Format)].Format.wFormatTag;
    for (size_t i = 0; i < Page.Formats.size(); ++i)
        if (Page.Formats[i].Format.wFormatTag == tag)
            indexes.push_back(int32_t(i));
    return indexes;
}

std::vector<std::string> TAVISaveOptionsModel::FormatTags(int32_t Stream) const {
    std::vector<std::string> tags;
    if (const TPage* p = page(Stream))
        for (const WaveFormatBlock& f : p->Formats)
            if (std::string name = GetFormatTagName(&f.Format); std::find(tags.begin(), tags.end(), name) == tags.end())
                tags.push_back(std::move(name));
    return tags;
}

int32_t TAVISaveOptionsModel::FormatTag(int32_t Stream) const {
    const TPage* p = page(Stream);
    if (!p || p->Formats.empty())
        return 0;
    const std::vector<std::string> tags = FormatTags(Stream);
    const std::string chosen = GetFormatTagName(&p->Formats[size_t(p->Format)].Format);
    // The chosen kind's position among the distinct names.
    return int32_t(std::find(tags.begin(), tags.end(), chosen) - tags.begin());
}

void TAVISaveOptionsModel::SetFormatTag(int32_t Stream, int32_t Index) {
    TPage* p = page(Stream);
    const std::vector<std::string> tags = FormatTags(Stream);
    // Choosing the current kind again leaves the chosen format alone.
    if (!p || Index < 0 || Index >= int32_t(tags.size()) || Index == FormatTag(Stream))
        return;
    // Copied before the loop, because Format may change inside it.
    const TWaveFormatEx was = p->Formats[size_t(p->Format)].Format;
    int32_t first = -1;
    for (size_t i = 0; i < p->Formats.size(); ++i) {
        const TWaveFormatEx& f = p->Formats[i].Format;
        if (GetFormatTagName(&f) != tags[size_t(Index)])
            continue;
        if (first < 0)
            first = int32_t(i);
        // Prefers the same channels and rate, and for PCM only 16 bits. For example, from IMA
        // ADPCM at 44100 Hz stereo, picking PCM takes the 16-bit 44100 Hz stereo entry over an
        // 8-bit one.
        if (f.nChannels == was.nChannels && f.nSamplesPerSec == was.nSamplesPerSec &&
            (f.wFormatTag != WAVE_FORMAT_PCM || f.wBitsPerSample == 16)) {
            p->Format = int32_t(i);
            return;
        }
    }
    // first is always set here, because tags come from these same formats' names.
    p->Format = first;
}

std::vector<std::string> TAVISaveOptionsModel::Attributes(int32_t Stream) const {
    std::vector<std::string> names;
    if (const TPage* p = page(Stream))
        for (const int32_t i : sameTag(*p)) {
            const TWaveFormatEx& f = p->Formats[size_t(i)].Format;
            // Rounds to the nearest KB: 44100 bytes a second gives (44100 + 512) / 1024 = 43.
            names.push_back(GetFormatText(&f) + ", " + std::to_string((f.nAvgBytesPerSec + 512) / 1024) + " KB/s");
        }
    return names;
}

int32_t TAVISaveOptionsModel::Attribute(int32_t Stream) const {
    const TPage* p = page(Stream);
    if (!p)
        return 0;
    const std::vector<int32_t> same = sameTag(*p);
    // Format's position within its kind's list.
    return int32_t(std::find(same.begin(), same.end(), p->Format) - same.begin());
}

void TAVISaveOptionsModel::SetAttribute(int32_t Stream, int32_t Index) {
    TPage* p = page(Stream);
    if (!p)
        return;
    const std::vector<int32_t> same = sameTag(*p);
    if (Index >= 0 && Index < int32_t(same.size()))
        p->Format = same[size_t(Index)];
}

// Pages without a record are skipped. On sound pages the chosen format's bytes go into the copy
// first, then the whole copy replaces the record.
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
