/*
 * Keeps five decoded slide pictures and mixes the collected visible slides into a BGR screen
 * image. CollectSlides copies the collector's table and marks the mixer dirty on any change.
 * Render does nothing unless the mixer is dirty. Otherwise it maps each entry to a slot through
 * slotFor, decodes the misses in parallel in load, and hands the placements to the accumulator. A
 * slot replaced in mid-render parks its old picture in m_retired until the mix is done; afterwards
 * up to two of these are kept as spares. The shared instance is reference-counted through
 * AcquirePictureMixer and ReleasePictureMixer.
 */
#include "slides/picture_mixer.h"

#include "slides/slide_selection.h"

#include "show/dias.h"
#include "show/settings.h"

#include "platform/main_thread.h"
#include "platform/parallel_for.h"
#include "platform/user_message.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace slides {

using show::Settings;

namespace {

/// Spare pictures kept for the next render that replaces a picture it drew
/// from; more would only hold memory (a picture is 4.7 MB at scale 8).
constexpr size_t MaxSpares = 2;
/// Pictures decoded at once.
constexpr int LoadWorkers = 4;

} // namespace

TPictureMixer::TPictureMixer() {
    const int32_t scale = Settings.clampedPicMixScale();
    for (TSlot& slot : m_slots)
        slot.Picture = std::make_unique<show::TAVPicture>(show::SlidePictureWidth * scale,
                                                          show::SlidePictureHeight * scale);
    // The area and each slot's picture are both multiplied by the same PicMixScale, so pictures
    // and offsets keep their proportions.
    SetSize(Settings.clampedRealSizeX() * scale, Settings.clampedRealSizeY() * scale);
    Render();
}

void TPictureMixer::SetSize(int32_t Width, int32_t Height) {
    // The size is stored even when the accumulator refuses it, so Width and Height report the
    // requested area.
    m_width = Width;
    m_height = Height;
    m_dirty = true;
    bool accepted = false;
    try {
        m_accu.SetSize(Width, Height);
        accepted = Width > 0 && Height > 0;
    } catch (const std::length_error&) {
        accepted = false;
    }
    // Reallocates only when the dimensions differ, so setting the same size keeps the current
    // image.
    if (accepted && (m_screen.width() != Width || m_screen.height() != Height))
        m_screen = QImage(Width, Height, QImage::Format_BGR888);
    // An image that failed to allocate comes back null and is handled as a refused size.
    if (accepted && !m_screen.isNull()) {
        m_refused = false;
        return;
    }
    m_screen = QImage();
    // m_refused suppresses repeat messages until an accepted size clears it again.
    if (m_refused || Width <= 0 || Height <= 0)
        return; // told already, or nothing to show
    m_refused = true;
    platform::showUserMessage("The virtual screen's picture area of " + std::to_string(Width) +
                              " x " + std::to_string(Height) +
                              " pixels is too large to mix; it stays black. Choose a smaller "
                              "picture area or scale.");
}

void TPictureMixer::SetPictureSize(int32_t Width, int32_t Height) {
    for (TSlot& slot : m_slots) {
        if (slot.Picture->SetSize(Width, Height)) {
            // Clearing the ID and stamp makes the slot a miss that is taken first, so its slide is
            // read again at the new size.
            slot.ID = 0;
            slot.Stamp = 0;
            m_dirty = true;
        }
    }
    // Spares of the old size are dropped.
    m_spares.clear();
}

void TPictureMixer::CollectSlides(int32_t Time) {
    assertMainThread();
    TVisibleSlideTable table;
    if (TSlideCollector* collector = SlideCollector()) {
        if (ShowSelectedSlide)
            collector->CollectSingleSlide(
                table, show::Dias.GetDia(SelectedSlideTray, SelectedSlidePlace).get());
        else
            collector->CollectVisibleSlides(table, Time, Settings.PicMixBigMode);
    }
    // Clamping keeps the array indexing below within capacity even if a collector reports a bad
    // count.
    const int32_t count = std::clamp(table.Count, 0, TVisibleSlideTable::Capacity);
    if (count != m_visible.Count)
        m_dirty = true;
    m_visible.Count = count;
    // Entries past Count keep old values, but Render reads only up to Count. File names are moved
    // rather than copied and are not compared.
    for (size_t i = 0; i < size_t(count); ++i) {
        if (m_visible.IDs[i] != table.IDs[i] || m_visible.Screens[i] != table.Screens[i] ||
            m_visible.Brightness[i] != table.Brightness[i])
            m_dirty = true;
        m_visible.IDs[i] = table.IDs[i];
        m_visible.Screens[i] = table.Screens[i];
        m_visible.Brightness[i] = table.Brightness[i];
        m_visible.FileNames[i] = std::move(table.FileNames[i]);
    }
}

std::unique_ptr<show::TAVPicture> TPictureMixer::sparePicture(int32_t Width, int32_t Height) {
    if (!m_spares.empty()) {
        auto picture = std::move(m_spares.back());
        m_spares.pop_back();
        picture->SetSize(Width, Height);
        return picture;
    }
    return std::make_unique<show::TAVPicture>(Width, Height);
}

int TPictureMixer::slotFor(uint32_t ID, const std::string& FileName, std::vector<TLoad>& Loads,
                           std::array<bool, PictureCount>& Used) {
    for (int k = 0; k < PictureCount; ++k) {
        // A hit leaves the stamp alone, so age counts from loading, not from use.
        if (m_slots[size_t(k)].ID == ID) {
            Used[size_t(k)] = true; // a hit keeps its stamp
            return k;
        }
    }
    // The stalest picture; among equal stamps the first.
    int k = 0;
    // A strict comparison picks the first of equal stamps. Empty slots have stamp 0 and are
    // therefore taken first; stamps {0, 7, 3, 0, 9} choose slot 0.
    for (int j = 1; j < PictureCount; ++j)
        if (m_slots[size_t(j)].Stamp < m_slots[size_t(k)].Stamp)
            k = j;
    TSlot& slot = m_slots[size_t(k)];
    // This happens when more distinct slides than slots are lit. For example, with six slides the
    // sixth evicts a slot that an earlier placement this render already points at.
    if (Used[size_t(k)]) {
        // An earlier entry of this render is placed from this picture, and
        // the mix comes after all loads: that entry keeps the old picture.
        const int32_t width = slot.Picture->Width(), height = slot.Picture->Height();
        m_retired.push_back(std::move(slot.Picture));
        slot.Picture = sparePicture(width, height);
    }
    // Every load gets a larger stamp than any before it.
    slot.Stamp = ++m_counter;
    slot.ID = ID;
    // The file name points into m_visible, which stays unchanged until load finishes. Because a
    // slot reloaded twice retires its first picture, no two loads share a picture, and the workers
    // write to separate pictures.
    Loads.push_back({slot.Picture.get(), ID, &FileName});
    Used[size_t(k)] = true;
    return k;
}

void TPictureMixer::load(const std::vector<TLoad>& Loads) {
    platform::parallelFor(int64_t(Loads.size()), LoadWorkers, [&](int, int64_t i) {
        const TLoad& load = Loads[size_t(i)];
        try {
            // Slide-sized pictures come from the slide's picture file, larger
            // ones from its source bitmap; either leaves black on failure.
            if (load.Picture->Width() == show::SlidePictureWidth)
                load.Picture->LoadByID(load.ID);
            else
                load.Picture->LoadFromBitmapFile(*load.FileName);
        } catch (...) {
            // Any failure leaves that picture black instead of stopping the render.
            load.Picture->Clear();
        }
    });
}

bool TPictureMixer::Render() {
    assertMainThread();
    if (!m_dirty)
        return true;
    // Dirty is cleared before the null check, so a refused area is not retried on every call.
    m_dirty = false;
    if (m_screen.isNull())
        return true;
    const int32_t scale = Settings.clampedPicMixScale();
    std::vector<show::TPicturePlacement> placements;
    std::vector<TLoad> loads;
    std::array<bool, PictureCount> used{};
    for (size_t i = 0; i < size_t(m_visible.Count); ++i) {
        const int32_t screen = m_visible.Screens[i];
        // Skipped entries take no slot, so they cost no load.
        if (screen < 0 || screen >= show::ScreenCount || m_visible.IDs[i] == 0)
            continue; // shown nowhere
        const int k = slotFor(m_visible.IDs[i], m_visible.FileNames[i], loads, used);
        const show::TScreenSettings& place = Settings.ScreenSettings[size_t(screen)];
        // Screen offsets are multiplied by the same scale as the area.
        placements.push_back({place.clampedOffsetX() * scale, place.clampedOffsetY() * scale,
                              m_visible.Brightness[i], m_slots[size_t(k)].Picture.get()});
    }
    load(loads);
    // Mixing comes after all loads, while the placements still point at every picture they use,
    // retired ones included.
    m_accu.MixTo(placements, m_screen);
    ++m_renders;
    // Retired pictures beyond two spares are freed here.
    while (!m_retired.empty()) {
        if (m_spares.size() < MaxSpares)
            m_spares.push_back(std::move(m_retired.back()));
        m_retired.pop_back();
    }
    return true;
}

void TPictureMixer::ForgetPicture(uint32_t SlideID) {
    for (TSlot& slot : m_slots) {
        // A zero stamp makes the slot stalest, so it is reused first.
        if (slot.ID == SlideID) {
            slot.ID = 0;
            slot.Stamp = 0;
        }
    }
    // The mixer is marked dirty even when no slot held the slide.
    m_dirty = true;
}

// ---- The shared instance ---------------------------------------------------------

namespace {
std::unique_ptr<TPictureMixer> sharedMixer;
int holders = 0;
} // namespace

TPictureMixer& AcquirePictureMixer() {
    assertMainThread();
    // The first holder creates the mixer; later acquisitions share it.
    if (holders == 0)
        sharedMixer = std::make_unique<TPictureMixer>();
    ++holders;
    return *sharedMixer;
}

void ReleasePictureMixer() {
    assertMainThread();
    // A release with no holder is ignored, so the count cannot go negative.
    if (holders == 0)
        return;
    if (--holders == 0)
        sharedMixer.reset();
}

TPictureMixer* PictureMixer() {
    return sharedMixer.get();
}

} // namespace slides
