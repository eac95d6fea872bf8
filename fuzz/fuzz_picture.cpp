// Slide picture files (".klc" with its header) and raw preview files
// (".klb"), as a copied or damaged show folder may hold them.
#include "fuzz/fuzz_support.h"
#include "show/av_picture.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzzsupport::workDir() / "fuzz.klc";
    fuzzsupport::writeFile(file, {data, size});
    std::string error;
    show::TAVPicture slide;
    slide.LoadFromFile(file, &error);
    slide.UpdateStats();

    // A picture of the size the header names, when that size is small.
    if (size >= show::PictureHeaderSize) {
        const auto side = [&](int offset) {
            return static_cast<int32_t>(data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
                                        static_cast<uint32_t>(data[offset + 3]) << 24);
        };
        const int32_t width = side(show::TAVPicture::WidthOffset);
        const int32_t height = side(show::TAVPicture::HeightOffset);
        if (width >= 0 && height >= 0 && width <= 512 && height <= 512) {
            show::TAVPicture sized(width, height);
            sized.LoadFromFile(file, &error);
        }
    }

    show::T192X128Picture preview;
    if (preview.LoadFromFile(file, &error))
        preview.CopyToPicture(slide);
    return 0;
}
