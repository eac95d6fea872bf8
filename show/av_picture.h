#pragma once
// Slide pictures: a picture of width x height pixels with the 128-byte header
// of the slide picture files (".klc"), and the reader of the raw 192 x 128
// preview files (".klb").
//
// Pixel layout, shared with the files and the accumulator: rows run bottom-up
// (the first stored row is the bottom row of the image), each row holds Width
// pixels of three bytes blue, green, red, and rows are not padded.
//
// Every reader ends with a valid picture: a missing, short, foreign or
// mis-sized file leaves it cleared. The readers also say why they failed, so
// that a window can tell the user; code that only draws may ignore that.
// Pictures are not shared between threads.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class QImage;

namespace show {

/// Every slide picture is 192 x 128 (times PicMixScale in the picture mixer).
inline constexpr int32_t SlidePictureWidth = 192;
inline constexpr int32_t SlidePictureHeight = 128;
inline constexpr int32_t PictureHeaderSize = 128;
/// Bytes of a ".klc" file of a slide picture: header and 192 x 128 x 3 pixel bytes.
inline constexpr int64_t SlidePictureFileSize = PictureHeaderSize + 192 * 128 * 3;

/// The largest side and pixel count of a picture or an accumulator; a
/// larger size is refused before anything is allocated.
inline constexpr int32_t MaxPictureSide = 32767;
inline constexpr int64_t MaxPicturePixels = int64_t(1) << 25;

/// The largest bitmap file an import decodes: sides and pixels (128 MB as a
/// 32-bit image). Larger files are refused from their header, before decoding.
inline constexpr int32_t MaxBitmapSide = 32767;
inline constexpr int64_t MaxBitmapPixels = int64_t(1) << 25;

/// A colour triple in the files' order: blue, green, red.
using TColorTriple = std::array<uint8_t, 3>;

class TAVPicture {
public:
    /// Header bytes: the magic "KLXC", reserved, Width and Height (signed
    /// 32-bit little-endian), then the statistics Min, Max, Mean and a spare
    /// triple (blue, green, red each), then reserved bytes up to 128.
    using THeader = std::array<uint8_t, PictureHeaderSize>;
    static constexpr int MagicOffset = 0, WidthOffset = 8, HeightOffset = 12, MinOffset = 16,
                         MaxOffset = 19, MeanOffset = 22, SpareOffset = 25;

    /// A cleared picture of the given size. Throws std::length_error for a
    /// negative side or more than MaxPictureSide / MaxPicturePixels.
    explicit TAVPicture(int32_t Width = SlidePictureWidth, int32_t Height = SlidePictureHeight);

    int32_t Width() const;
    int32_t Height() const;
    const THeader& Header() const { return m_header; }
    /// Width x Height x 3 bytes in the layout above.
    std::span<uint8_t> Pixels() { return m_pixels; }
    std::span<const uint8_t> Pixels() const { return m_pixels; }
    TColorTriple Min() const { return triple(MinOffset); }
    TColorTriple Max() const { return triple(MaxOffset); }
    TColorTriple Mean() const { return triple(MeanOffset); }
    TColorTriple Spare() const { return triple(SpareOffset); }

    /// Returns false and keeps the pixels when the size is unchanged; else
    /// takes the new size (a new zero-filled buffer when the pixel count
    /// changes), clears and returns true. Throws std::length_error as the
    /// constructor does, changing nothing.
    bool SetSize(int32_t Width, int32_t Height);
    /// Zero-fills the pixels and the statistics (Min, Max, Mean, spare).
    void Clear();
    /// Recomputes Min, Max and the rounded Mean of each channel; the spare triple becomes 0.
    void UpdateStats();

    /// Reads a ".klc" file whose header names this picture's size; the
    /// header (statistics and reserved bytes included) is taken as stored.
    /// Bytes after the pixels are ignored. On failure the picture is cleared,
    /// false returned and the reason put into *Error.
    bool LoadFromFile(const std::filesystem::path& Name, std::string* Error = nullptr);
    /// For a picture 192 pixels wide: reads the slide's picture file
    /// (PictureFileNameOf); without one the picture ends cleared. Any other
    /// width: nothing happens and false is returned.
    bool LoadByID(uint32_t SlideID, std::string* Error = nullptr);
    /// Decodes a Windows bitmap file and stretches it over the picture
    /// (AssignGraphic). An empty name, an unreadable or foreign file, a
    /// truncated one or one larger than MaxBitmapSide / MaxBitmapPixels
    /// leaves the picture cleared and returns false.
    bool LoadFromBitmapFile(const std::filesystem::path& Name, std::string* Error = nullptr);
    /// Stretches the image over Width x Height pixels and takes it as the
    /// pixels, then UpdateStats. A null image leaves the pixels as they were
    /// and returns false.
    bool AssignGraphic(const QImage& Graphic);
    /// Reads a raw preview file (T192X128Picture) into this picture, which
    /// must be 192 x 128 (else false and nothing changes).
    bool LoadFrom192X128File(const std::filesystem::path& Name, std::string* Error = nullptr);
    /// Stretches the picture over the whole target image.
    void DrawTo(QImage& Target) const;
    /// Writes header and pixels. The file is replaced atomically, so a
    /// failed write keeps the old one; false and *Error on failure.
    bool SaveToFile(const std::filesystem::path& Name, std::string* Error = nullptr) const;

    /// The picture as a top-down image.
    QImage toImage() const;

private:
    TColorTriple triple(int offset) const;
    void setTriple(int offset, const TColorTriple& value);
    void clearWithError(std::string* Error, std::string reason);

    THeader m_header{};
    std::vector<uint8_t> m_pixels;
};

/// Whether Name reads as a slide picture file of 192 x 128 (LoadFromFile
/// would take it): its header and its length are checked, its pixels are
/// not read. False with the reason in *Error otherwise.
bool PictureFileReadable(const std::filesystem::path& Name, std::string* Error = nullptr);
/// Whether Name's header makes a Windows bitmap that LoadFromBitmapFile
/// decodes (the check it makes before decoding); nothing is decoded.
bool BitmapFileReadable(const std::filesystem::path& Name, std::string* Error = nullptr);

/// The raw preview file: exactly 98,304 bytes, 192 x 128 little-endian
/// 32-bit words in the pixel order of a picture. Bits 20..24 give blue,
/// 10..14 green and 0..4 red; a channel value v becomes the byte v x 8.
class T192X128Picture {
public:
    static constexpr int32_t FileSize = 192 * 128 * 4;

    T192X128Picture();
    void Clear();
    /// Reads the first 98,304 bytes; a missing or shorter file leaves the
    /// buffer cleared and returns false. Bytes beyond are ignored.
    bool LoadFromFile(const std::filesystem::path& Name, std::string* Error = nullptr);
    /// Only into a 192 x 128 picture (else false, nothing happens): converts
    /// every word and updates the picture's statistics.
    bool CopyToPicture(TAVPicture& Picture) const;

    std::span<uint8_t> Data() { return m_data; }

private:
    std::vector<uint8_t> m_data;
};

/// Bottom-up rows of blue, green, red bytes (unpadded) as a top-down image.
QImage bottomUpBgrToImage(std::span<const uint8_t> Bytes, int32_t Width, int32_t Height);
/// The same into an existing image of format BGR888 whose size the bytes fill.
void copyBottomUpBgrInto(std::span<const uint8_t> Bytes, QImage& Image);
/// Draws the source stretched over the whole target (smoothly).
void stretchImageOver(const QImage& Source, QImage& Target);

} // namespace show
