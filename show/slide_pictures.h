#pragma once
// Slides whose pictures cannot be shown. A slide's picture is its picture
// file (TDia::GetPictureFileName), or its source bitmap where the picture
// mixer enlarges pictures (PicMixScale above 1). A file that is there but
// holds no such picture cannot be read; a picture the slide had whose file
// is gone (a picture folder removed or moved) is missing. A slide that never
// had a picture is neither: slides may be titles only. Such slides show
// black on the virtual screen and in AVI exports and an empty cell on a
// printed list with pictures, so opening a project names them, and so do an
// AVI export and printing with pictures before they start.
//
// Which slides had a picture file: those whose picture this run wrote
// (TDia::ImportPicture, TDia::Duplicate) and those a project's settings
// file lists (section "Pictures", written at every save: the slides with a
// picture file then, and those listed before whose pictures are still
// missing). A project whose settings file has no such list counts the
// slides whose picture came from a bitmap (SourceFile). A slide's picture
// removed on purpose (TDia::RemovePictureFile) is no longer expected.
// Main thread only.

#include "show/dia.h"
#include "show/dias.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class IniFile;
}

namespace show {

/// Where the slides' pictures come from.
enum class TPictureSource {
    /// The slide's picture file: the virtual screen and AVI exports at
    /// scale 1, printing.
    PictureFile,
    /// The bitmap the picture came from: the picture mixer at a larger scale.
    SourceBitmap,
};

enum class TPictureFault { None, Missing, Unreadable };

struct TSlidePictureFault {
    TDiaRef Dia;
    TPictureFault Fault = TPictureFault::None;
    /// Why the file cannot be read (it names the file), or the missing bitmap.
    std::string Reason;
};

/// The slides known to have a picture file, by ID.
extern std::set<uint32_t> PicturedSlideIDs;

/// The slide's picture from Source: None when it reads (or the slide never
/// had one), Missing when the slide had one and none is found, Unreadable
/// when the file found holds no picture; *Reason says why for the last two.
/// Reads headers only.
TPictureFault PictureFaultOf(const TDia& Dia, TPictureSource Source, std::string* Reason = nullptr);

/// The slides of Slides (each once, in their order; null ones skipped)
/// whose pictures from Source are missing or cannot be read.
std::vector<TSlidePictureFault> PictureFaults(const std::vector<TDiaRef>& Slides,
                                              TPictureSource Source = TPictureSource::PictureFile);

/// Every slide of the store: the trays in order, then the light table.
std::vector<TDiaRef> SlidesInStore(const TDias& Store);

/// What the user is told: Lead, then each slide (its place, title and what
/// is wrong; the first ones, the rest counted), then the picture folders.
/// UTF-8.
std::string PictureFaultText(const std::vector<TSlidePictureFault>& Faults, std::string_view Lead);

/// A project was opened: PicturedSlideIDs becomes the slides of Store its
/// settings file lists, or, without that list, the slides of Store with a
/// source bitmap (SourceFile).
void ReadPicturedSlides(const platform::IniFile& Settings, const TDias& Store);
/// A project is saved: its settings file lists the slides of Store that
/// have a picture file or are in PicturedSlideIDs, and PicturedSlideIDs
/// becomes that list.
void WritePicturedSlides(platform::IniFile& Settings, const TDias& Store);

} // namespace show
