// Bitmap files a producer imports as slide pictures: the header check and
// the decode, stretched over a slide picture.
#include "fuzz/fuzz_support.h"
#include "show/av_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzzsupport::workDir() / "fuzz.bmp";
    fuzzsupport::writeFile(file, {data, size});
    std::string error;
    show::TAVPicture slide;
    slide.LoadFromBitmapFile(file, &error);
    return 0;
}
