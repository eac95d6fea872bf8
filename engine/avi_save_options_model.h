#pragma once
// The rules of the AVI compression options dialog, without the window: one
// page per stream of the request. A picture stream offers its compressors
// (only "full frames (uncompressed)" here), key frames every n frames and a
// data rate, each shown when the request asks to choose it and usable only
// with a compressor that takes it; a sound stream offers the formats the
// conversion layer makes from its own format. Apply writes the choices into
// the request's option records; a cancelled dialog never calls it.
// Main thread only.

#include "engine/mm_avi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// The one picture compressor of this build: frames are stored whole.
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
    std::vector<std::string> Compressors() const { return {FullFramesCompressorName}; }
    int32_t Compressor(int32_t Stream) const;
    void SetCompressor(int32_t Stream, int32_t Index);
    /// The key frame and data rate rows are shown (the request's choose flags).
    bool ShowKeyFrames() const;
    bool ShowDataRate() const;
    /// The chosen compressor takes key frames and a data rate: full frames
    /// take neither (every frame is whole and its size is fixed).
    bool CompressorTakesRates(int32_t Stream) const;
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

    // --- Sound streams ----------------------------------------------------------
    /// "PCM, 44.100 kHz, 16 Bit, Stereo", ...: the stream's own format first.
    std::vector<std::string> FormatNames(int32_t Stream) const;
    int32_t FormatIndex(int32_t Stream) const;
    void SetFormatIndex(int32_t Stream, int32_t Index);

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
    void setFlag(int32_t Stream, uint32_t Flag, bool On);

    TAVISaveOptionsRequest& m_request;
    std::vector<TPage> m_pages;
};

} // namespace engine
