#pragma once
// What the slide view tests share: a slide collector that answers with a
// scene the test sets, picture folders with solid or split slide pictures
// (".klc" written by the picture class, BMPs made by ffmpeg), settings back
// at their defaults and the user's messages recorded.

#include "slides/slide_collector.h"

#include "show/av_picture.h"

#include "platform/user_message.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace slides::testing {

/// Appends an entry to a slide table (nothing when it is full).
void AddEntry(TVisibleSlideTable& Table, uint32_t ID, int32_t Screen, int32_t Brightness,
              std::string FileName = {});

/// Answers with Scene (the arranger's rule for a single slide), counts the
/// questions.
class TFakeCollector : public TSlideCollector {
public:
    TVisibleSlideTable Scene;
    int VisibleCalls = 0;
    int SingleCalls = 0;
    int32_t LastTime = -1;
    bool LastLarge = false;
    uint32_t LastSingleID = 0; // 0 for no slide

    void CollectVisibleSlides(TVisibleSlideTable& Table, int32_t T, bool Large) override;
    void CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia) override;
};

/// Blue, green, red.
using TBgr = show::TColorTriple;

/// Settings at their defaults, an empty picture folder in the test's home,
/// the fake collector installed and no slide selected; messages recorded.
/// Everything is put back when it goes.
class TSlideEnvironment {
public:
    TSlideEnvironment();
    ~TSlideEnvironment();

    /// A slide picture file for the ID: every pixel the colour, or the left
    /// half Left and the right half Right.
    void WritePicture(uint32_t ID, TBgr Colour);
    void WriteSplitPicture(uint32_t ID, TBgr Left, TBgr Right);
    /// A 24-bit BMP of Width x Height made by ffmpeg, its left half Left and
    /// its right half Right (colours as "0xRRGGBB"); false when ffmpeg fails.
    bool WriteBitmap(const std::filesystem::path& File, int Width, int Height,
                     const std::string& Left, const std::string& Right);
    /// Adds a scene entry.
    void Show(uint32_t ID, int32_t Screen, int32_t Brightness, std::string FileName = {});

    std::filesystem::path Folder;
    TFakeCollector Collector;
    std::vector<std::string> Messages;

private:
    platform::UserMessageHandler m_previousHandler;
};

} // namespace slides::testing
