#pragma once
// TMMEnhancedWave: a wave that is always read as PCM, whatever the file's
// format, through a conversion chain (engine/acm_converter.h), with a volume
// fade list (the user's curve) and a link to a marker list. It turns the
// volume fades into the play fades the wave applies while reading, so a cut
// joins the gain before it to the gain after it.
//
// Two scales meet here. The play range and the read position are kept in
// samples of the file; time values, the play list, the cut list and the
// volume fades speak samples of the play format. They are the same numbers
// whenever the play rate equals the file's rate.
//
// Threads: as TMMWave. The main thread opens, closes and changes the wave;
// while a chain plays it, only the chain's reading thread reads it. Reading
// converts in that thread and may allocate inside a decoder, so it belongs
// in a loading thread, never in a device callback.

#include "engine/acm_converter.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_marker_list.h"
#include "engine/mm_wave.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class TMMEnhancedWave : public TMMWave {
public:
    /// Bytes of file data converted at a time.
    static constexpr int32_t ConverterInputSize = 4096;

    TMMEnhancedWave();
    ~TMMEnhancedWave() override;

    // Formats.

    /// The play format when one is set (tag not 0), else the file format.
    /// Every sample, byte and time conversion of the wave speaks it.
    const TWaveFormatEx* GetPWaveFormat() const override;
    const TWaveFormatEx* GetPlayFormat() const { return GetPWaveFormat(); }
    /// A PCM format becomes the play format; null (or any other format)
    /// makes it the file format's PCM suggestion, or none without a file.
    /// Rebuilds the play list. Not while the file is open.
    void SetPlayFormat(const TWaveFormatEx* Format);
    /// With the automatic play format (the default) the play format is the
    /// file's PCM suggestion, derived anew on every change of the wave. A
    /// wave read in a fixed format (the show's samples) switches it off.
    bool AutoPlayFormat() const { return m_autoPlayFormat; }
    void SetAutoPlayFormat(bool Value);

    /// Whether the file reads as PCM: while open, true without a needed
    /// conversion, else whether the converter was built; while closed,
    /// whether the file format converts to the play format. A file that
    /// cannot be converted reads nothing.
    bool CanConvert() const;
    /// The conversion chain while the file is open and needs one.
    const TAcmConverter* Converter() const { return m_converter.get(); }

    int32_t FileToPlaySamples(int32_t Samples) const override;
    int32_t PlayToFileSamples(int32_t Samples) const override;
    int32_t SamplesToTime(int32_t Samples) const override;
    int32_t TimeToSamples(int32_t Value) const override;
    /// The file's frames counted in play samples.
    int32_t PlaySampleCount() const { return FileToPlaySamples(SampleCount()); }

    // File.

    /// As TMMWave; when the file changed, the volume fades become (0, unity)
    /// and (the sample count, unity), so an untouched wave plays bit-exact,
    /// and then the change is announced.
    void SetFileName(const std::string& Name) override;
    /// Builds the converter when the file needs one, then opens as TMMWave.
    void OpenFile() override;
    void CloseFile() override;
    /// Drops converted data and the converter's state (a loop restarts).
    void ResetFile() override;
    /// Drops converted data and the converter's state, then as TMMWave.
    void SetPosition(int32_t Value) override;

    // Fades and markers.

    /// The user's volume curve: positions in play samples, Q14 levels.
    TMMFadeList& VolumeFades() { return m_volumeFades; }
    const TMMFadeList& VolumeFades() const { return m_volumeFades; }
    /// Copies List's points into the volume fades (null empties them).
    virtual void SetFadeList(const TMMFadeList* List);
    /// Links a marker list (not owned).
    virtual void SetMarkerList(TMMMarkerList* List);
    TMMMarkerList* MarkerList() const { return m_markerList; }
    /// The play fades applied while reading: positions in bytes of the play
    /// list, gains per channel.
    const TMMFadeList& PlayFadeList() const { return *PlayFades(); }

    /// Builds the play fades from the volume fades and the play list (in
    /// samples only; other time formats play without fades); with Seek only
    /// their cursor follows the position.
    void SetupFades(bool Seek) override;

    /// From another wave as TMMWave does; an enhanced source also gives its
    /// marker list link.
    void Assign(const TPersistent* Source) override;

protected:
    /// Play-format bytes: the file's own data, or its data converted.
    int32_t ReadData(void* Buffer, int32_t Bytes) override;
    bool SeekFile(int32_t FileSample) override;
    void Changed() override;

    /// The play list position (play samples) that the read position stands at.
    int32_t PlayPosition() const;

private:
    /// The file's format with its extra bytes; none without a file.
    std::optional<WaveFormatBlock> fileFormatBlock() const;
    void freeConverter();
    bool conversionNeeded() const;

    TMMFadeList m_volumeFades;
    TWaveFormatEx m_playFormat{}; // tag 0 = none
    bool m_autoPlayFormat = true;
    PAcmConverter m_converter;
    std::vector<uint8_t> m_converterInput;
    bool m_conversionNeeded = false;
    bool m_conversionAvailable = false;
    TMMMarkerList* m_markerList = nullptr;
    uint64_t m_changes = 0; // counts Changed, so SetFileName sees whether the file changed
    bool m_holdChanges = false; // SetFileName announces its change itself
};

} // namespace engine
