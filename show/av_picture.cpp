#include "show/av_picture.h"

#include "show/dia.h"

#include "platform/ini_file.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace show {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t Magic[4] = {'K', 'L', 'X', 'C'};

int32_t readInt32LE(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

void writeInt32LE(uint8_t* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

/// Pixel bytes of a picture of that size; throws for sizes the pictures refuse.
size_t checkedPixelBytes(int32_t width, int32_t height) {
    if (width < 0 || height < 0 || width > MaxPictureSide || height > MaxPictureSide ||
        int64_t(width) * height > MaxPicturePixels)
        throw std::length_error("picture size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is out of range");
    return size_t(width) * size_t(height) * 3;
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

/// A file opened for reading, with the reasons of failures in words.
class InputFile {
public:
    explicit InputFile(const fs::path& name) : m_name(name) {
        if (!name.empty())
            m_file.reset(std::fopen(name.c_str(), "rb"));
        if (!m_file)
            m_reason = name.empty() ? "no file name" : std::strerror(errno);
    }
    bool isOpen() const { return m_file != nullptr; }
    /// Reads exactly size bytes; false (with a reason) when fewer arrive.
    bool read(uint8_t* buffer, size_t size, const char* what) {
        const size_t got = std::fread(buffer, 1, size, m_file.get());
        if (got == size)
            return true;
        m_reason = std::ferror(m_file.get()) ? std::string(std::strerror(errno))
                                             : "file too short for its " + std::string(what);
        return false;
    }
    std::string reason() const { return m_name.string() + ": " + m_reason; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    fs::path m_name;
    std::unique_ptr<std::FILE, Closer> m_file;
    std::string m_reason;
};

uint32_t readUint32LE(const uint8_t* p) {
    return static_cast<uint32_t>(readInt32LE(p));
}
uint16_t readUint16LE(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The bitmap decoder accepts a file whose pixel data is cut short and fills
// the missing rows with whatever it likes, and it decides how much to
// allocate from the header. So the header is checked here first: sizes
// within our limits, and for uncompressed and run-length files all the
// pixel data the header promises present in the file. For a run-length
// coded file the picture's size goes to runLengthSize (else left empty).
bool checkBitmapHeader(const QByteArray& head, int64_t fileSize, std::string& reason,
                       QSize& runLengthSize) {
    const auto* h = reinterpret_cast<const uint8_t*>(head.constData());
    if (head.size() < 26 || h[0] != 'B' || h[1] != 'M') {
        reason = "not a Windows bitmap file";
        return false;
    }
    const uint32_t pixelOffset = readUint32LE(h + 10);
    const uint32_t infoSize = readUint32LE(h + 14);
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = 0, imageSize = 0;
    if (infoSize == 12) {
        width = readUint16LE(h + 18);
        height = readUint16LE(h + 20);
        bitCount = readUint16LE(h + 24);
    } else if (infoSize >= 40 && head.size() >= 38) {
        width = readInt32LE(h + 18);
        height = readInt32LE(h + 22);
        bitCount = readUint16LE(h + 28);
        compression = readUint32LE(h + 30);
        imageSize = readUint32LE(h + 34);
    } else {
        reason = "unsupported bitmap header";
        return false;
    }
    height = height < 0 ? -height : height; // a negative height marks top-down rows
    if (width <= 0 || height <= 0) {
        reason = "bitmap without pixels";
        return false;
    }
    if (width > MaxBitmapSide || height > MaxBitmapSide || width * height > MaxBitmapPixels) {
        reason = "bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is larger than " + std::to_string(MaxBitmapPixels) + " pixels or " +
                 std::to_string(MaxBitmapSide) + " pixels a side";
        return false;
    }
    int64_t needed = -1;
    if (compression == 0 || compression == 3 || compression == 6) { // plain rows, bit fields
        needed = int64_t(pixelOffset) + (width * bitCount + 31) / 32 * 4 * height;
    } else if (compression == 1 || compression == 2) { // run-length coded
        needed = int64_t(pixelOffset) + std::max<int64_t>(imageSize, 1);
        runLengthSize = QSize(int(width), int(height));
    }
    if (needed > fileSize) {
        reason = "bitmap file is truncated (" + std::to_string(fileSize) + " of " +
                 std::to_string(needed) + " bytes)";
        return false;
    }
    return true;
}

// A palette image whose colour table is shorter than its pixel indices
// reach (a bitmap file that lists fewer colours than its pixels use; the
// bitmap decoder does not check the indices) makes Qt look colours up past
// the table's end when converting or stretching it, on its worker threads
// for larger pictures: garbage colours, or a crash. Every index the pixel
// depth can hold gets a colour; those the file did not name are black.
QImage withFullColorTable(const QImage& Image) {
    const QImage::Format format = Image.format();
    if (format != QImage::Format_Mono && format != QImage::Format_MonoLSB &&
        format != QImage::Format_Indexed8)
        return Image;
    const qsizetype indices = qsizetype(1) << Image.depth();
    if (Image.colorCount() >= indices)
        return Image;
    QList<QRgb> table = Image.colorTable();
    table.resize(indices, qRgb(0, 0, 0));
    QImage full = Image;
    full.setColorTable(std::move(table));
    return full;
}

} // namespace

// ---- Images -----------------------------------------------------------------

void copyBottomUpBgrInto(std::span<const uint8_t> Bytes, QImage& Image) {
    const int height = Image.height();
    const size_t rowBytes = size_t(Image.width()) * 3;
    for (int row = 0; row < height; ++row)
        std::memcpy(Image.scanLine(row), Bytes.data() + size_t(height - 1 - row) * rowBytes,
                    rowBytes);
}

QImage bottomUpBgrToImage(std::span<const uint8_t> Bytes, int32_t Width, int32_t Height) {
    QImage image(Width, Height, QImage::Format_BGR888);
    if (!image.isNull())
        copyBottomUpBgrInto(Bytes, image);
    return image;
}

void stretchImageOver(const QImage& Source, QImage& Target) {
    if (Source.isNull() || Target.isNull())
        return;
    QPainter painter(&Target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(Target.rect(), Source);
}

// ---- TAVPicture ---------------------------------------------------------------

TAVPicture::TAVPicture(int32_t Width, int32_t Height) {
    m_pixels.assign(checkedPixelBytes(Width, Height), 0);
    std::copy(std::begin(Magic), std::end(Magic), m_header.begin() + MagicOffset);
    writeInt32LE(&m_header[WidthOffset], Width);
    writeInt32LE(&m_header[HeightOffset], Height);
}

int32_t TAVPicture::Width() const {
    return readInt32LE(&m_header[WidthOffset]);
}
int32_t TAVPicture::Height() const {
    return readInt32LE(&m_header[HeightOffset]);
}

TColorTriple TAVPicture::triple(int offset) const {
    return {m_header[offset], m_header[offset + 1], m_header[offset + 2]};
}

void TAVPicture::setTriple(int offset, const TColorTriple& value) {
    std::copy(value.begin(), value.end(), m_header.begin() + offset);
}

bool TAVPicture::SetSize(int32_t Width, int32_t Height) {
    if (Width == this->Width() && Height == this->Height())
        return false;
    const size_t bytes = checkedPixelBytes(Width, Height);
    if (bytes != m_pixels.size())
        std::vector<uint8_t>(bytes, 0).swap(m_pixels);
    writeInt32LE(&m_header[WidthOffset], Width);
    writeInt32LE(&m_header[HeightOffset], Height);
    Clear();
    return true;
}

void TAVPicture::Clear() {
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
    std::fill(m_header.begin() + MinOffset, m_header.begin() + SpareOffset + 3, 0);
}

void TAVPicture::clearWithError(std::string* Error, std::string reason) {
    Clear();
    setError(Error, std::move(reason));
}

void TAVPicture::UpdateStats() {
    const size_t n = m_pixels.size() / 3;
    if (n == 0) {
        std::fill(m_header.begin() + MinOffset, m_header.begin() + SpareOffset + 3, 0);
        return;
    }
    TColorTriple min{255, 255, 255}, max{0, 0, 0};
    // 64-bit sums: a picture of the mixer's largest size would carry 32 bits.
    uint64_t sum[3] = {0, 0, 0};
    const uint8_t* p = m_pixels.data();
    for (size_t i = 0; i < n; ++i, p += 3) {
        for (int c = 0; c < 3; ++c) {
            min[c] = std::min(min[c], p[c]);
            max[c] = std::max(max[c], p[c]);
            sum[c] += p[c];
        }
    }
    TColorTriple mean;
    for (int c = 0; c < 3; ++c)
        mean[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    setTriple(MinOffset, min);
    setTriple(MaxOffset, max);
    setTriple(MeanOffset, mean);
    setTriple(SpareOffset, {0, 0, 0});
}

namespace {

/// Opens Name and reads a header that names a picture of Width x Height;
/// false with the reason otherwise.
bool readPictureHeader(const fs::path& Name, int32_t Width, int32_t Height, InputFile& File,
                       TAVPicture::THeader& Header, std::string& Reason) {
    if (!File.isOpen() || !File.read(Header.data(), Header.size(), "header")) {
        Reason = File.reason();
        return false;
    }
    if (!std::equal(std::begin(Magic), std::end(Magic), Header.begin())) {
        Reason = Name.string() + ": not a slide picture file";
        return false;
    }
    const int32_t width = readInt32LE(&Header[TAVPicture::WidthOffset]);
    const int32_t height = readInt32LE(&Header[TAVPicture::HeightOffset]);
    if (width != Width || height != Height) {
        Reason = Name.string() + ": picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels, expected " + std::to_string(Width) + " x " +
                 std::to_string(Height);
        return false;
    }
    return true;
}

} // namespace

bool PictureFileReadable(const fs::path& Name, std::string* Error) {
    InputFile file(Name);
    TAVPicture::THeader header;
    std::string reason;
    if (!readPictureHeader(Name, SlidePictureWidth, SlidePictureHeight, file, header, reason)) {
        setError(Error, reason);
        return false;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(Name, ec);
    if (ec || size < std::uintmax_t(SlidePictureFileSize)) {
        setError(Error,
                 Name.string() + ": " + (ec ? ec.message() : "file too short for its pixels"));
        return false;
    }
    return true;
}

bool BitmapFileReadable(const fs::path& Name, std::string* Error) {
    QFile file(QFile::decodeName(Name.c_str()));
    if (Name.empty() || !file.open(QIODevice::ReadOnly)) {
        setError(Error, Name.string() + ": " +
                            (Name.empty() ? std::string("no bitmap file name")
                                          : file.errorString().toStdString()));
        return false;
    }
    std::string reason;
    QSize runLengthSize;
    if (!checkBitmapHeader(file.peek(64), file.size(), reason, runLengthSize)) {
        setError(Error, Name.string() + ": " + reason);
        return false;
    }
    return true;
}

bool TAVPicture::LoadFromFile(const fs::path& Name, std::string* Error) {
    InputFile file(Name);
    THeader header;
    std::string reason;
    if (!readPictureHeader(Name, Width(), Height(), file, header, reason)) {
        clearWithError(Error, reason);
        return false;
    }
    m_header = header;
    if (!file.read(m_pixels.data(), m_pixels.size(), "pixels")) {
        clearWithError(Error, file.reason());
        return false;
    }
    return true;
}

bool TAVPicture::LoadByID(uint32_t SlideID, std::string* Error) {
    if (Width() != SlidePictureWidth) {
        setError(Error, "only slide pictures are loaded by slide ID");
        return false;
    }
    const fs::path name = PictureFileNameOf(SlideID);
    if (name.empty()) {
        char id[9];
        std::snprintf(id, sizeof id, "%8.8x", SlideID);
        clearWithError(Error, std::string("no picture file for slide ") + id);
        return false;
    }
    return LoadFromFile(name, Error);
}

bool TAVPicture::LoadFromBitmapFile(const fs::path& Name, std::string* Error) {
    if (Name.empty()) {
        clearWithError(Error, "no bitmap file name");
        return false;
    }
    QFile file(QFile::decodeName(Name.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        clearWithError(Error, Name.string() + ": " + file.errorString().toStdString());
        return false;
    }
    std::string reason;
    QSize runLengthSize;
    if (!checkBitmapHeader(file.peek(64), file.size(), reason, runLengthSize)) {
        clearWithError(Error, Name.string() + ": " + reason);
        return false;
    }
    // Runs may leave pixels out (a line or the picture ended early, a jump
    // ahead), and the decoder leaves those as whatever the memory held. It
    // decodes into a picture of the right size and kind when given one, so
    // it gets a cleared one: left-out pixels take the palette's first colour.
    QImage image;
    if (runLengthSize.isValid()) {
        image = QImage(runLengthSize, QImage::Format_Indexed8);
        if (!image.isNull())
            image.fill(0);
    }
    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false);
    if (!reader.read(&image) || image.isNull()) {
        clearWithError(Error, Name.string() + ": " + reader.errorString().toStdString());
        return false;
    }
    if (!AssignGraphic(image)) {
        clearWithError(Error, Name.string() + ": the bitmap could not be converted");
        return false;
    }
    return true;
}

bool TAVPicture::AssignGraphic(const QImage& Graphic) {
    const int32_t width = Width(), height = Height();
    bool assigned = false;
    if (!Graphic.isNull() && width > 0 && height > 0) {
        // Into 24 bits first, alpha dropped: the slide keeps the colours the
        // file stores. Scaling with alpha would weight each pixel by it, and
        // a transparent one would come out black.
        const QImage source = withFullColorTable(Graphic).convertToFormat(QImage::Format_BGR888);
        const QImage bgr =
            source.size() == QSize(width, height)
                ? source
                : source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_BGR888);
        if (bgr.width() == width && bgr.height() == height) {
            const size_t rowBytes = size_t(width) * 3;
            for (int32_t row = 0; row < height; ++row)
                std::memcpy(&m_pixels[size_t(height - 1 - row) * rowBytes], bgr.constScanLine(row),
                            rowBytes);
            assigned = true;
        }
    }
    UpdateStats();
    return assigned;
}

bool TAVPicture::LoadFrom192X128File(const fs::path& Name, std::string* Error) {
    if (Width() != SlidePictureWidth || Height() != SlidePictureHeight) {
        setError(Error, "raw preview files hold 192 x 128 pictures only");
        return false;
    }
    T192X128Picture raw;
    const bool loaded = raw.LoadFromFile(Name, Error);
    raw.CopyToPicture(*this);
    return loaded;
}

QImage TAVPicture::toImage() const {
    return bottomUpBgrToImage(m_pixels, Width(), Height());
}

void TAVPicture::DrawTo(QImage& Target) const {
    stretchImageOver(toImage(), Target);
}

bool TAVPicture::SaveToFile(const fs::path& Name, std::string* Error) const {
    std::string contents;
    contents.reserve(m_header.size() + m_pixels.size());
    contents.append(reinterpret_cast<const char*>(m_header.data()), m_header.size());
    contents.append(reinterpret_cast<const char*>(m_pixels.data()), m_pixels.size());
    try {
        platform::writeFileAtomically(Name, contents);
    } catch (const std::exception& e) {
        setError(Error, e.what());
        return false;
    }
    return true;
}

// ---- T192X128Picture ----------------------------------------------------------

T192X128Picture::T192X128Picture() : m_data(FileSize, 0) {}

void T192X128Picture::Clear() {
    std::fill(m_data.begin(), m_data.end(), 0);
}

bool T192X128Picture::LoadFromFile(const fs::path& Name, std::string* Error) {
    InputFile file(Name);
    if (!file.isOpen() || !file.read(m_data.data(), m_data.size(), "pixels")) {
        Clear();
        setError(Error, file.reason());
        return false;
    }
    return true;
}

bool T192X128Picture::CopyToPicture(TAVPicture& Picture) const {
    if (Picture.Width() != SlidePictureWidth || Picture.Height() != SlidePictureHeight)
        return false;
    Picture.Clear();
    uint8_t* out = Picture.Pixels().data();
    for (size_t i = 0; i < m_data.size(); i += 4, out += 3) {
        const uint32_t word = readUint32LE(&m_data[i]);
        out[0] = static_cast<uint8_t>(((word >> 20) & 31) * 8);
        out[1] = static_cast<uint8_t>(((word >> 10) & 31) * 8);
        out[2] = static_cast<uint8_t>((word & 31) * 8);
    }
    Picture.UpdateStats();
    return true;
}

} // namespace show
