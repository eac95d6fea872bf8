/*
 * Tracks which slides are expected to have a picture and checks, from file headers, whether the
 * picture a slide uses can be found and read. PicturedSlideIDs is the shared state.
 * ReadPicturedSlides fills it when a project opens, PictureFaultOf uses it to tell a missing
 * picture from a slide that never had one, and WritePicturedSlides writes the list to the settings
 * file and replaces the set with what it wrote. PictureFaults gathers the results slide by slide
 * and PictureFaultText turns them into the message shown to the user.
 */
#include "show/slide_pictures.h"

#include "show/av_picture.h"

#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace show {

namespace fs = std::filesystem;

std::set<uint32_t> PicturedSlideIDs;

namespace {

constexpr std::string_view Section = "Pictures";
constexpr std::string_view Key = "Slides";
/// Slides named one a line; the rest are counted.
constexpr std::size_t NamedSlides = 12;

// Eight lowercase hex digits, zero-padded: 0x1A is written "0000001a", a word that parseIDs reads
// back.
std::string hexID(uint32_t ID) {
    char text[9];
    std::snprintf(text, sizeof text, "%8.8x", ID);
    return text;
}

/// The IDs of a list as written: hexadecimal words separated by commas;
/// anything else is skipped.
std::set<uint32_t> parseIDs(std::string_view List, const std::set<uint32_t>& InStore) {
    std::set<uint32_t> IDs;
    while (!List.empty()) {
        const std::size_t comma = List.find(',');
        const std::string_view word = List.substr(0, comma);
        // The last word has no comma after it, so the list is emptied once that word is taken.
        // Empty words, as from ",,", are skipped below.
        List = comma == std::string_view::npos ? std::string_view() : List.substr(comma + 1);
        // Words longer than eight digits are rejected so the value fits 32 bits. The unsigned char
        // cast keeps isxdigit defined for bytes above 127.
        if (word.empty() || word.size() > 8 || !std::all_of(word.begin(), word.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            }))
            continue;
        const auto ID = uint32_t(std::strtoul(std::string(word).c_str(), nullptr, 16));
        // Only slides of the project count: a list of any length holds no more.
        if (InStore.contains(ID))
            IDs.insert(ID);
    }
    return IDs;
}

std::set<uint32_t> idsOf(const TDias& Store) {
    std::set<uint32_t> IDs;
    for (const TDiaRef& Dia : SlidesInStore(Store))
        IDs.insert(Dia->ID);
    return IDs;
}

} // namespace

TPictureFault PictureFaultOf(const TDia& Dia, TPictureSource Source, std::string* Reason) {
    if (Source == TPictureSource::SourceBitmap) {
        if (Dia.SourceFile.empty()) {
            // A picture from a picture file has no bitmap to be enlarged from.
            if (!PicturedSlideIDs.contains(Dia.ID) && Dia.GetPictureFileName().empty())
                return TPictureFault::None;
            // A slide that is listed, or that has a picture file, but has no source bitmap is
            // Missing, and the reason is fixed text.
            if (Reason)
                *Reason = "no source bitmap for pictures larger than 192 x 128";
            return TPictureFault::Missing;
        }
        const fs::path bitmap = Dia.GetSourceFileName();
        // SourceFile names a bitmap, but no file is found for it, so the stored name becomes the
        // reason.
        if (bitmap.empty()) {
            if (Reason)
                *Reason = Dia.SourceFile;
            return TPictureFault::Missing;
        }
        return BitmapFileReadable(bitmap, Reason) ? TPictureFault::None : TPictureFault::Unreadable;
    }
    const fs::path file = Dia.GetPictureFileName();
    if (file.empty()) {
        if (!PicturedSlideIDs.contains(Dia.ID))
            return TPictureFault::None; // a slide without a picture
        // The reason is the file name the slide's picture would have.
        if (Reason)
            *Reason = Dia.NewPictureFileName().string();
        return TPictureFault::Missing;
    }
    return PictureFileReadable(file, Reason) ? TPictureFault::None : TPictureFault::Unreadable;
}

std::vector<TSlidePictureFault> PictureFaults(const std::vector<TDiaRef>& Slides,
                                              TPictureSource Source) {
    std::vector<TSlidePictureFault> faults;
    std::set<const TDia*> seen;
    for (const TDiaRef& Dia : Slides) {
        // Slides are compared by pointer, so the same slide given twice is checked once.
        if (!Dia || !seen.insert(Dia.get()).second)
            continue;
        TSlidePictureFault fault;
        fault.Dia = Dia;
        fault.Fault = PictureFaultOf(*Dia, Source, &fault.Reason);
        if (fault.Fault != TPictureFault::None)
            faults.push_back(std::move(fault));
    }
    return faults;
}

std::vector<TDiaRef> SlidesInStore(const TDias& Store) {
    std::vector<TDiaRef> slides;
    const auto add = [&](int32_t Tray, int32_t Places) {
        for (int32_t Slot = 0; Slot < Places; ++Slot)
            if (TDiaRef Dia = Store.GetDia(Tray, Slot))
                slides.push_back(std::move(Dia));
    };
    for (int32_t Tray = 0; Tray < TDias::TrayCount; ++Tray)
        add(Tray, TDias::TraySlots);
    add(LightTableTray, TDias::LightTablePlaces);
    return slides;
}

std::string PictureFaultText(const std::vector<TSlidePictureFault>& Faults, std::string_view Lead) {
    std::string text(Lead);
    // At most NamedSlides (12) slides are named: 15 faults give 12 lines, then "and 3 more
    // slides".
    for (std::size_t i = 0; i < std::min(Faults.size(), NamedSlides); ++i) {
        const TSlidePictureFault& fault = Faults[i];
        // Titles are converted from Windows-1252 so that the whole text is UTF-8.
        text += "\n" + platform::cp1252ToUtf8(fault.Dia->GetPlaceTitleText()) + ": ";
        if (fault.Fault == TPictureFault::Missing)
            text += "the picture is missing (" + fault.Reason + ")";
        else
            text += "the picture cannot be read (" + fault.Reason + ")";
    }
    if (Faults.size() > NamedSlides)
        text += "\nand " + std::to_string(Faults.size() - NamedSlides) + " more slides";
    text += "\nPicture folders: " + TDia::PicFolder().string() + " and " +
            TDia::AltPicFolder().string();
    return text;
}

void ReadPicturedSlides(const platform::IniFile& Settings, const TDias& Store) {
    assertMainThread();
    // Whether the key is there chooses the branch, not what it holds. With the key present, only
    // its list is used and no fallback applies.
    if (Settings.valueExists(Section, Key)) {
        // IDs of slides that are not in this store are dropped here.
        PicturedSlideIDs = parseIDs(Settings.readString(Section, Key, ""), idsOf(Store));
        return;
    }
    PicturedSlideIDs.clear();
    for (const TDiaRef& Dia : SlidesInStore(Store))
        if (!Dia->SourceFile.empty())
            PicturedSlideIDs.insert(Dia->ID);
}

void WritePicturedSlides(platform::IniFile& Settings, const TDias& Store) {
    assertMainThread();
    std::set<uint32_t> pictured;
    std::string list;
    for (const TDiaRef& Dia : SlidesInStore(Store)) {
        // Slides that are not expected and have no picture file are left out. IDs of slides no
        // longer in the store are never visited, so they drop out.
        if (!PicturedSlideIDs.contains(Dia->ID) && Dia->GetPictureFileName().empty())
            continue;
        // A slide reached twice under the same ID is written once.
        if (pictured.insert(Dia->ID).second)
            list += (list.empty() ? "" : ",") + hexID(Dia->ID);
    }
    Settings.writeString(Section, Key, list);
    PicturedSlideIDs = std::move(pictured);
}

} // namespace show
