#pragma once
// Disc images made by the tests: a .bin with a .cue and a TOC file over the
// same disc (its audio from a big-endian copy of the .bin, as the TOC
// format keeps raw audio) whose audio is a known pattern that never
// repeats, so every misplaced byte shows.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cdcopy::testing {

struct TTestTrack {
    bool Audio = true;
    int32_t Sectors = 225;
    bool Silent = false; ///< audio of digital silence
};

struct TTestDisc {
    std::filesystem::path Bin, Cue, Toc;
    std::filesystem::path
        TocAudio; ///< the .bin with the bytes of every sample swapped (big-endian)
    std::vector<TTestTrack> Tracks;
    std::vector<int32_t> Starts; ///< LBA of each track
    int32_t LeadOut = 0;

    /// The raw bytes of the sectors [Lba, Lba + Count) as the .bin holds them.
    std::vector<uint8_t> Bytes(int32_t Lba, int32_t Count) const;
    /// A track's bytes (index from 0).
    std::vector<uint8_t> TrackBytes(std::size_t Track) const;
};

/// The byte at Offset of a patterned disc: a hash, so that no run of
/// samples repeats within a disc.
uint8_t PatternByte(uint64_t Offset);

/// Writes Folder/Name.bin and Folder/Name.cue, and Folder/Name.toc over
/// Folder/Name.be.bin, for the tracks: audio tracks patterned (or silent), data tracks MODE1/2352
/// with sync, header and patterned user data.
TTestDisc MakeTestDisc(const std::filesystem::path& Folder, const std::string& Name,
                       const std::vector<TTestTrack>& Tracks);

/// The three tracks of the checks: two audio tracks and a MODE1 track of
/// Sectors sectors each.
TTestDisc MakeStandardDisc(const std::filesystem::path& Folder, const std::string& Name,
                           int32_t Sectors = 225);

/// A fresh folder for one test's files under KALEON_HOME (the temporary
/// folder when it is not set).
std::filesystem::path ScratchFolder(const std::string& Name);

} // namespace cdcopy::testing
