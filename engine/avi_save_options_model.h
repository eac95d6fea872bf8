#pragma once
// The rules of the AVI compression options dialog, without the window: one
// page per stream of the request. A picture stream offers "full frames
// (uncompressed)" and the compressors present on this machine, key frames
// every n frames and a data rate (each shown when the request asks to
// choose it) and a quality, each usable only with a compressor that takes
// it; a sound stream offers the formats the conversion layer makes from its
// own format, by format and attributes. Apply writes the choices into the
// request's option records; a cancelled dialog never calls it. Values the
// user did not change stay in the records as they were (quality -1 and the
// exact data rate included). Main thread only.

#include "engine/avi_video_codecs.h"
#include "engine/mm_avi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// The picture "compressor" that stores frames whole (handler 0).
inline constexpr const char* FullFramesCompressorName = "full frames (uncompressed)";

class TAVISaveOptionsModel {
public:
    /// The request must outlive the model.
    explicit TAVISaveOptionsModel(TAVISaveOptionsRequest& Request);

    int32_t StreamCount() const { return int32_t(m_pages.size()); }
    /// "Video: <name>" or "Audio: <name>", as the stream list shows them.
    std::string StreamTitle(int32_t Stream) const;
    bool IsVideo(int32_t Stream) const;
    bool IsAudio(int32_t Stream) const;

    // --- Picture streams ------------------------------------------------------
    /// Full frames first, then each present compressor as "Name (FOURCC)".
    std::vector<std::string> Compressors() const;
    /// The index of the record's compressor; -1 when the record names one
    /// that is not present (it stays chosen, and the export reports it).
    int32_t Compressor(int32_t Stream) const;
    void SetCompressor(int32_t Stream, int32_t Index);
    /// The key frame and data rate rows are shown (the request's choose flags).
    bool ShowKeyFrames() const;
    bool ShowDataRate() const;
    /// What the chosen compressor takes: full frames take nothing (every
    /// frame is whole and its size fixed).
    bool TakesKeyFrames(int32_t Stream) const;
    bool TakesDataRate(int32_t Stream) const;
    bool TakesQuality(int32_t Stream) const;
    bool KeyFramesOn(int32_t Stream) const { return flagOn(Stream, AVICOMPRESSF_KEYFRAMES); }
    void SetKeyFramesOn(int32_t Stream, bool On) { setFlag(Stream, AVICOMPRESSF_KEYFRAMES, On); }
    /// Frames from one key frame to the next, at least 1.
    int32_t KeyFrameEvery(int32_t Stream) const;
    void SetKeyFrameEvery(int32_t Stream, int32_t Frames);
    bool DataRateOn(int32_t Stream) const { return flagOn(Stream, AVICOMPRESSF_DATARATE); }
    void SetDataRateOn(int32_t Stream, bool On) { setFlag(Stream, AVICOMPRESSF_DATARATE, On); }
    /// KB (1024 bytes) a second; the stored bytes stay exact unless changed.
    int32_t DataRateKB(int32_t Stream) const;
    void SetDataRateKB(int32_t Stream, int32_t KB);

    /// Quality in percent (0..100); the compressor's default while the
    /// record holds -1.
    int32_t Quality(int32_t Stream) const;
    void SetQuality(int32_t Stream, int32_t Percent);

    // --- Sound streams ----------------------------------------------------------
    /// "PCM, 44.100 kHz, 16 Bit, Stereo", ...: every format, the stream's
    /// own first.
    std::vector<std::string> FormatNames(int32_t Stream) const;
    int32_t FormatIndex(int32_t Stream) const;
    void SetFormatIndex(int32_t Stream, int32_t Index);
    /// The formats by kind: "PCM", "IMA ADPCM", ... in the order of the list.
    std::vector<std::string> FormatTags(int32_t Stream) const;
    int32_t FormatTag(int32_t Stream) const;
    /// Chooses the kind's format of the same rate and channels as the
    /// chosen one, else its first.
    void SetFormatTag(int32_t Stream, int32_t Index);
    /// The chosen kind's formats: "44.100 kHz, 4 Bit, Stereo, 43 KB/s", ...
    std::vector<std::string> Attributes(int32_t Stream) const;
    int32_t Attribute(int32_t Stream) const;
    void SetAttribute(int32_t Stream, int32_t Index);

    /// The choices go into the option records.
    void Apply();

private:
    struct TPage {
        TAVISaveOptionsRequest::TEntry* Entry = nullptr;
        TAVICompressOptions Options;            ///< edited copy
        std::vector<WaveFormatBlock> Formats;   ///< sound streams
        int32_t Format = 0;
    };
    TPage* page(int32_t Stream);
    const TPage* page(int32_t Stream) const;
    bool flagOn(int32_t Stream, uint32_t Flag) const;
    /// The chosen compressor of a picture page; null for full frames or
    /// one that is not present.
    const TAVIVideoCompressor* compressorOf(int32_t Stream) const;
    /// The formats of the page's chosen kind, as indexes into its list.
    std::vector<int32_t> sameTag(const TPage& Page) const;
    void setFlag(int32_t Stream, uint32_t Flag, bool On);

    TAVISaveOptionsRequest& m_request;
    std::vector<TPage> m_pages;
    std::vector<TAVIVideoCompressor> m_compressors; ///< present on this machine
};

} // namespace engine
