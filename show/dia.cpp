/*
 * Finds, names and copies the picture files of slides and draws new slide IDs. Until a setting
 * fills g_picFolder or g_altPicFolder, the folder getters return "Pictures" and "Bitmaps" in the
 * user's data folder. Every file lookup goes through findIdFile, so the folders in force decide
 * both which files a slide has and which IDs NewDiaID counts as taken. ImportPicture and Duplicate
 * write only to NewPictureFileName and add the ID to PicturedSlideIDs after a successful write;
 * RemovePictureFile takes it out.
 */
#include "show/dia.h"

#include "show/av_picture.h"
#include "show/dias.h"
#include "show/slide_pictures.h"
#include "show/stored_texts.h"

#include "engine/mm_files.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace show {

namespace fs = std::filesystem;

namespace {

// Empty until set: then the folders in the user's data folder are used.
fs::path g_picFolder;
fs::path g_altPicFolder;

// When set, this replaces the program's generator; only the low 16 bits of each value it returns
// are used.
std::function<uint32_t()> g_randomSource;

/// Larger files found under a picture name are not pictures of ours.
constexpr std::uintmax_t MaxCopiedPictureFile = 16u << 20;

fs::path withTrailingSeparator(const fs::path& folder) {
    return engine::SetPathBackslash(folder.string(), true);
}

fs::path folderFromSetting(std::string_view stored) {
    return withTrailingSeparator(platform::translateStoredPath(stored));
}

fs::path defaultFolder(const char* name) {
    return withTrailingSeparator(platform::userDataDir() / name);
}

bool isFile(const fs::path& name) {
    std::error_code ec;
    return fs::is_regular_file(name, ec);
}

// The precision zero-pads the lowercase hexadecimal to at least `digits` places: ID 0x1A2B gives
// "00001a2b.klc" with 8 and "001a2b.klc" with 6. A larger ID prints more digits than asked for.
std::string idFileName(uint32_t id, int digits, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%.*x%s", digits, id, extension);
    return name;
}

// Eight-digit names in both folders first; shows of older versions named
// the files of IDs up to FFFFFE with six digits.
fs::path findIdFile(uint32_t id, const char* extension) {
    // The order of folders and widths sets the precedence: the eight-digit name in the alternative
    // folder wins over a six-digit name in the picture folder.
    const fs::path folders[] = {TDia::PicFolder(), TDia::AltPicFolder()};
    for (int digits : {8, 6}) {
        if (digits == 6 && id > 0xFFFFFE)
            break;
        for (const fs::path& folder : folders) {
            fs::path name = folder / idFileName(id, digits, extension);
            if (isFile(name))
                return name;
        }
    }
    // An empty path means that no file was found; callers test it with empty().
    return {};
}

// The generator is seeded once, from std::random_device, on the first call without a test source.
uint32_t randomWord() {
    if (g_randomSource)
        return g_randomSource() & 0xFFFF;
    static std::mt19937 generator{std::random_device{}()};
    return generator() & 0xFFFF;
}

/// The last part of a path in either separator's form.
std::string fileNameOf(const std::string& path) {
    // Both separators count, so a stored path such as "C:\Old\sky.bmp" gives "sky.bmp" on any
    // system. A text without a separator is returned whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool createFolderFor(const fs::path& file, std::string* error) {
    std::error_code ec;
    // An existing folder is not an error: ec stays clear and the function returns true.
    fs::create_directories(file.parent_path(), ec);
    if (ec && error)
        *error = file.parent_path().string() + ": " + ec.message();
    return !ec;
}

/// Copies a file atomically (a failed copy leaves any old target whole).
bool copyPictureFile(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(from, ec);
    // A failed size query, or a file over 16 MiB (16 << 20 bytes), is refused before anything is
    // read into memory.
    if (ec || size > MaxCopiedPictureFile) {
        if (error)
            *error = from.string() + ": " + (ec ? ec.message() : "too large for a picture file");
        return false;
    }
    std::ifstream in(from, std::ios::binary);
    std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened leaves failbit set without eofbit, so it is reported here
    // rather than copied as an empty picture.
    if (!in.good() && !in.eof()) {
        if (error)
            *error = from.string() + ": cannot be read";
        return false;
    }
    if (!createFolderFor(to, error))
        return false;
    try {
        // Failures are reported as exceptions, and the message of the exception becomes the error
        // text.
        platform::writeFileAtomically(to, contents);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}

} // namespace

// ---- Folders and file names ----------------------------------------------------

fs::path TDia::PicFolder() {
    // While the folder is unset, the default is built anew on each call and is not stored.
    return g_picFolder.empty() ? defaultFolder("Pictures") : g_picFolder;
}

fs::path TDia::AltPicFolder() {
    return g_altPicFolder.empty() ? defaultFolder("Bitmaps") : g_altPicFolder;
}

void TDia::SetPicFolder(std::string_view Path) {
    assertMainThread();
    g_picFolder = folderFromSetting(Path);
}

void TDia::SetAltPicFolder(std::string_view Path) {
    assertMainThread();
    g_altPicFolder = folderFromSetting(Path);
}

fs::path PictureFileNameOf(uint32_t ID) {
    return findIdFile(ID, ".klc");
}
fs::path BitmapFileNameOf(uint32_t ID) {
    return findIdFile(ID, ".klb");
}

// ---- IDs ------------------------------------------------------------------------

void SetDiaIDRandomSource(std::function<uint32_t()> Source) {
    g_randomSource = std::move(Source);
}

uint32_t NewDiaID() {
    assertMainThread();
    // An ID already in use, or one whose picture files exist (a slide taken
    // out of the store, or of another show sharing the folder), would make
    // two slides share one picture file.
    for (;;) {
        const uint32_t high = randomWord();
        // The high half is drawn in its own statement because the order of two calls inside one
        // expression is unspecified. For example, words 0x1234 and 0xABCD give ID 0x1234ABCD. ID 0
        // is rejected because 0 is the constructor's request for a new ID.
        const uint32_t id = high << 16 | randomWord();
        if (id != 0 && !Dias.ContainsID(id) && PictureFileNameOf(id).empty() &&
            BitmapFileNameOf(id).empty())
            return id;
    }
}

// ---- TDia -----------------------------------------------------------------------

TDia::TDia(uint32_t ID) : ID(ID != 0 ? ID : NewDiaID()) {}

// '%3.3d' zero-pads the slot to three digits (slot 7 gives "X 007"), and '%2d' pads with a blank
// (tray 2, slot 5 gives "C  5").
std::string TDia::GetPlaceText() const {
    char text[32];
    if (Tray == LightTableTray)
        std::snprintf(text, sizeof text, "X %3.3d", Slot);
    else
        std::snprintf(text, sizeof text, "%c %2d", char('A' + Tray), Slot);
    return text;
}

std::string TDia::GetPlaceTitleText() const {
    return GetPlaceText() + "  " + Title;
}

fs::path TDia::GetPictureFileName() const {
    return PictureFileNameOf(ID);
}
fs::path TDia::GetBitmapFileName() const {
    return BitmapFileNameOf(ID);
}

fs::path TDia::GetSourceFileName() const {
    if (SourceFile.empty())
        return {};
    if (isFile(SourceFile))
        return SourceFile;
    // A SourceFile stored on another system may not exist here, so its bare file name is looked
    // for in the picture folder and then in the alternative folder.
    const std::string name = fileNameOf(SourceFile);
    for (const fs::path& folder : {PicFolder(), AltPicFolder()}) {
        if (isFile(folder / name))
            return folder / name;
    }
    return {};
}

fs::path TDia::NewPictureFileName() const {
    return PicFolder() / idFileName(ID, 8, ".klc");
}

bool TDia::ImportPicture(const fs::path& FileName, std::string* Error) {
    // The extension is compared in upper case, so ".bmp", ".Bmp" and ".BMP" are all accepted.
    const std::string extension = Cp1252UpperCase(FileName.extension().string());
    const bool bitmap = extension == ".BMP";
    if (!bitmap && extension != ".KLC") {
        if (Error)
            *Error = FileName.string() + ": neither a bitmap (.bmp) nor a picture file (.klc)";
        return false;
    }
    TAVPicture picture(SlidePictureWidth, SlidePictureHeight);
    const bool loaded = bitmap ? picture.LoadFromBitmapFile(FileName, Error)
                               : picture.LoadFromFile(FileName, Error);
    // A file that cannot be read must not replace the slide's picture with a
    // cleared one: the old picture may be the only copy.
    if (!loaded)
        return false;
    const fs::path target = NewPictureFileName();
    std::string stored;
    // `stored` gathers the inner reason, and it is wrapped once with the imported file's name. The
    // slide's fields change only after this write succeeds.
    if (!createFolderFor(target, &stored) || !picture.SaveToFile(target, &stored)) {
        if (Error)
            *Error = FileName.string() + ": cannot be stored as the slide's picture: " + stored;
        return false;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(FileName, ec);
    // A bitmap keeps its absolute path, so it is found again from another working folder; if
    // fs::absolute fails, the path is kept as given. Importing a picture file clears SourceFile.
    SourceFile = !bitmap ? std::string() : (ec ? FileName : absolute).string();
    if (Title.empty())
        Title = Cp1252UpperCase(platform::utf8ToCp1252(FileName.stem().string()))
                    .substr(0, SlideTitleField.Limit);
    PicturedSlideIDs.insert(ID);
    return true;
}

bool TDia::RemovePictureFile() {
    // Removed on purpose: the slide has no picture to miss.
    PicturedSlideIDs.erase(ID);
    const fs::path name = GetPictureFileName();
    std::error_code ec;
    // The error_code overload of remove does not throw; a failure simply returns false.
    return !name.empty() && fs::remove(name, ec);
}

TDiaRef TDia::Duplicate(std::string* Error) const {
    // The new slide is built with ID 0, so it draws a fresh ID through NewDiaID, which makes this
    // a main-thread call. Selected, UseCount, ExcludeMask and SourceFile keep their defaults.
    auto copy = std::make_shared<TDia>();
    copy->Tray = Tray;
    copy->Slot = Slot;
    copy->Screen = Screen;
    copy->Fixed = Fixed;
    copy->Title = Title;
    const fs::path picture = GetPictureFileName();
    // The copy always goes to an eight-digit name in the picture folder, even when the source was
    // a six-digit file or lay in the alternative folder. The new ID counts as pictured only after
    // the copy succeeds.
    if (!picture.empty() && copyPictureFile(picture, copy->NewPictureFileName(), Error))
        PicturedSlideIDs.insert(copy->ID);
    return copy;
}

// ---- Texts ------------------------------------------------------------------------

std::string Cp1252UpperCase(std::string_view Text) {
    std::string upper(Text);
    for (char& c : upper) {
        // Each byte is read as unsigned, so bytes above 0x7F compare as 128..255 even where char
        // is signed.
        const auto b = static_cast<unsigned char>(c);
        // Letters and bytes 0xE0..0xFE move down 0x20 (0xE9 becomes 0xC9), except 0xF7. Any byte
        // not tested here stays as it was.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
            c = static_cast<char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) // s, oe, z with caron / ligature
            c = static_cast<char>(b - 0x10);
        else if (b == 0xFF) // y with diaeresis
            c = static_cast<char>(0x9F);
    }
    return upper;
}

} // namespace show
