#pragma once
// One slide: the picture a projector shows, with its ID, place, screen and
// title. The ID names the slide's picture files: "%8.8x.klc" (the picture)
// and "%8.8x.klb" (a raw preview) in the picture folder or the alternative
// one; shows of older versions also have "%6.6x" names for IDs up to FFFFFE.
//
// Slides are shared (TDiaRef): the slide store holds them by place and the
// slide cues hold the slides they show, so a slide taken out of the store
// lives on while a cue still refers to it. Slides are created, changed and
// released on the main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace show {

class TDia;
using TDiaRef = std::shared_ptr<TDia>;

inline constexpr int32_t LightTableTray = -1;

class TDia {
public:
    /// A new slide with the given ID, or a new one (NewDiaID) for 0: on the
    /// light table's place 0, flags off, screen 0, texts empty.
    explicit TDia(uint32_t ID = 0);

    uint32_t ID = 0;               // never 0; 8 hexadecimal digits in project files
    int32_t Tray = LightTableTray; // 0..15 (projector A..P) or -1 for the light table
    int32_t Slot = 0;              // 0..250 in a tray, 0..3999 on the light table
    bool Fixed = false;            // keeps its tray place when trays are assigned
    bool Selected = false;         // selected in the slide views
    int32_t Screen = 0;            // 0..7
    int32_t UseCount = 0;          // slide cues showing the slide
    uint32_t ExcludeMask = 0;      // bit n: may not go on projector n
    std::string Title;             // Windows-1252
    std::string SourceFile;        // bitmap the picture came from (a path of this system), or empty

    /// "X 007" on the light table, "C 12" in a tray (slot blank-padded to two places).
    std::string GetPlaceText() const;
    /// The place text, two blanks and the title.
    std::string GetPlaceTitleText() const;
    /// The slide's existing picture file (see PictureFileNameOf), empty when none.
    std::filesystem::path GetPictureFileName() const;
    /// The same lookup for the raw preview file.
    std::filesystem::path GetBitmapFileName() const;
    /// SourceFile when it exists, else a file of its name in the picture
    /// folder, else in the alternative folder; empty when none exists.
    std::filesystem::path GetSourceFileName() const;
    /// Where a picture of this slide is written: "%8.8x.klc" in the picture folder.
    std::filesystem::path NewPictureFileName() const;

    /// Takes a ".bmp" or ".klc" file (either case) as the slide's picture and
    /// writes it to NewPictureFileName, creating the picture folder when
    /// needed. A bitmap's path is kept in SourceFile (a picture file leaves
    /// SourceFile empty); an empty title becomes the file name without folder
    /// and extension in upper case. A file of another kind, one that cannot
    /// be read or a picture that cannot be written returns false with the
    /// reason in *Error, which names the file once ("<file>: <reason>"), and
    /// leaves the slide and its picture file as they were.
    bool ImportPicture(const std::filesystem::path& FileName, std::string* Error = nullptr);
    /// Deletes the file GetPictureFileName finds; false when none was deleted.
    bool RemovePictureFile();
    /// A new slide (new ID) with this one's Tray, Slot, Screen, Fixed and
    /// Title, not placed in the store; the picture file is copied to the new
    /// slide's NewPictureFileName. When that copy fails the slide is still
    /// returned and the reason put into *Error.
    TDiaRef Duplicate(std::string* Error = nullptr) const;

    /// The picture folders, each with a trailing "/". Until set they are the
    /// "Pictures" and "Bitmaps" folders in the user's data folder.
    static std::filesystem::path PicFolder();
    static std::filesystem::path AltPicFolder();
    /// Sets a folder from a setting (a stored path: "\" and drive letters
    /// are translated). Main thread.
    static void SetPicFolder(std::string_view Path);
    static void SetAltPicFolder(std::string_view Path);
};

/// A random nonzero ID that no slide in the store has and that names no
/// existing picture or preview file in either folder: two random numbers
/// 0..65535, the first the high half, drawn again until one fits. Main thread.
uint32_t NewDiaID();
/// Replaces the random numbers behind NewDiaID (values are taken modulo
/// 65536); nullptr restores the program's generator. For tests.
void SetDiaIDRandomSource(std::function<uint32_t()> Source);

/// The first existing file of "%8.8x.klc" in the picture folder, then in the
/// alternative folder, then (IDs up to FFFFFE) "%6.6x.klc" in each; empty when none exists.
std::filesystem::path PictureFileNameOf(uint32_t ID);
/// The same for the raw preview file ".klb".
std::filesystem::path BitmapFileNameOf(uint32_t ID);

/// Upper case of a Windows-1252 text (ASCII and the accented letters).
std::string Cp1252UpperCase(std::string_view Text);

} // namespace show
