/*
 * Looks up the engine's fixed English texts by number in a constant table that is kept in number
 * order, checked at compile time and searched by binary search; a number the table lacks yields an
 * empty string.
 */
#include "engine/mm_strings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace engine {

namespace {

// One table row; text views a string literal, so the table is built at compile time and nothing is
// allocated until LoadMMString copies a text out.
struct Entry {
    int32_t id;
    std::string_view text;
};

// Stored wording, spelling slips and doubled apostrophes included: users and
// support notes quote these messages as they appear.
constexpr std::array kTexts = std::to_array<Entry>({
    {6, "Unknown"},
    {21, "The Audio Compression Manager (ACM) is not installed on this system. Most features of "
         "this application will not be available."},
    {22, "This application requires Version 2.00 or greater of the Audio Compression Manager "
         "(ACM). The version installed on this system is Version %u.%.02u. Most features of this "
         "application will not be available."},
    {23, "This format is not valid for conversion"},
    {24, "Unable to convert wave file"},
    {25, "Conversion aborted!"},
    {60, "Change to property while device was open"},
    {61, "Invalid DeviceID"},
    {62, "Invalid WaveFormat"},
    {63, "This is not a MemoryWave"},
    {64, "Unable to allocate memory for wave header"},
    {65, "Unable to free header memory"},
    {66, "Unable to get device position"},
    {67, "Unable to prepare waveheader"},
    {68, "Unable to unprepare waveheaders"},
    {69, "Unable to write to device"},
    {70, "The actual device can''t play this format"},
    {71, "Unable to open device"},
    {72, "Unable to close device"},
    {77, "Unable to reset device"},
    {78, "Unable to pause device"},
    {79, "Unabele to restart device"},
    {80, "Unable to start device"},
    {81, "Error filling wave buffer"},
    {86, "Specified error number is out of range (unknown error)"},
    {87, "The actual device can''t record this format"},
    {88, "Could not create thread"},
    {89, "Invalid wave format"},
    {90, "Unable to reset device"},
    {130, "Error reading wave file"},
    {131, "Can't write to MemoryWave"},
    {132, "InfoChunk %s not found"},
    {133, "Invalid wave file..."},
    {134, "Invalid param passed!"},
    {135, "Unable to import wave file"},
    {136, "Import aborted"},
    {137, "Unable to setup file IO buffer"},
    {138, "Unable to open wave file"},
    {139, "Unable to create wave file"},
    {140, "Unable to save wave file"},
    {141, "Saving was aborted"},
    {142, "Unable to convert wave file"},
    {143, "Conversion aborted"},
    {144, "This wave file is not valid for conversion"},
    {145, "Unable to set start position"},
    {146, "Unable to set end position"},
    {147, "Error seeking file position"},
    {148, "Can't write to file, disk full ?"},
    {160, "No wave audio recording device found"},
    {161, "No wave audio playing device found"},
    {162, "Unable to open device"},
    {163, "Unable to close device"},
});

// The lower_bound in LoadMMString finds rows only in a sorted table, so a row added out of order
// stops the build instead of making lookups miss.
static_assert(std::is_sorted(kTexts.begin(), kTexts.end(),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }),
              "engine texts are kept in number order");

} // namespace

std::string LoadMMString(int32_t Id) {
    // Finds the first row whose number is not below Id: Id 70 lands on row 70, Id 75 on row 77.
    const auto it = std::lower_bound(kTexts.begin(), kTexts.end(), Id,
                                     [](const Entry& e, int32_t id) { return e.id < id; });
    // A number past the last row, such as 200, reaches end(), and a gap in the numbering lands on
    // a different number; both give the empty string.
    if (it == kTexts.end() || it->id != Id)
        return {};
    // Copies the text, so the caller owns the string it gets.
    return std::string(it->text);
}

} // namespace engine
