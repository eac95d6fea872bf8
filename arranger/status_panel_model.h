#pragma once
// The lane headers in front of each lane, without windows: the audio
// header's volume, mute state and peak hold, the slide and aux headers'
// inactive state and title, their default titles by language text, the
// rename dialog's texts, and where the header's controls go for its size.
// Main thread only.

#include "engine/mm_rect.h"
#include "show/stored_texts.h"

#include <cstdint>
#include <functional>
#include <string>

namespace arranger {

using engine::TRect;

/// Shows the peak meter from the first positive peak until 100
/// consecutive updates without signal, then the title again.
class TPeakHold {
public:
    static constexpr int32_t HoldUpdates = 100;

    /// One update with the lane's current level. True when the meter is to
    /// show P (it is visible and holding).
    bool SetPeak(int32_t P);
    /// Counter 0, meter cleared and hidden, title shown.
    void Reset();
    bool MeterVisible() const { return m_meterVisible; }
    int32_t Counter() const { return m_counter; }

private:
    int32_t m_counter = 0;
    bool m_meterVisible = false;
};

/// What the headers' models share: the lane tag, the title, the change
/// event that is held back while a project is read, and the notice to the
/// window. Derived is the header's model, the sender of OnChange.
template <class Derived> class TStatusModel {
public:
    using TNotifyEvent = std::function<void(Derived& Sender)>;

    /// The lane index.
    int32_t Tag = 0;
    /// Set while a project or form is read: no OnChange.
    bool Loading = false;
    TNotifyEvent OnChange;
    /// Something the window shows changed here.
    std::function<void()> OnViewChanged;

    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& Value) {
        if (Value == m_title)
            return;
        m_title = Value;
        viewChanged();
    }

protected:
    void change() {
        if (!Loading && OnChange)
            OnChange(static_cast<Derived&>(*this));
    }
    void viewChanged() {
        if (OnViewChanged)
            OnViewChanged();
    }
    std::string m_title;
};

/// Volume, mute state and peak display of an audio lane's header.
class TAudioStatusModel : public TStatusModel<TAudioStatusModel> {
public:
    static constexpr int32_t VolumeMax = 32768;
    static constexpr int32_t VolumeUnity = 16384;

    /// Reset with tag 0 (lanes 0..7).
    TAudioStatusModel();

    /// Title = language text 266, a blank and the letter "A" + Tag;
    /// volume unity; not muted.
    void Reset();

    int32_t Volume() const { return m_volume; }
    /// Held to 0..32768 and kept exactly (a project's volume survives a
    /// load); no OnChange.
    void SetVolume(int32_t Value);
    bool Muted() const { return m_muted; }
    void SetMuted(bool Value);

    /// The user moved the slider or clicked the mute button.
    void SliderMoved(int32_t Position);
    void MuteClicked(bool Down);

    TPeakHold& PeakHold() { return m_peak; }
    const TPeakHold& PeakHold() const { return m_peak; }

private:
    int32_t m_volume = VolumeUnity;
    bool m_muted = false;
    TPeakHold m_peak;
};

/// The slide and aux headers.
enum class TLaneStatusKind : uint8_t { Slide, Aux };

class TLaneStatusModel : public TStatusModel<TLaneStatusModel> {
public:
    /// A push button of the header: ButtonTag 1 jump (select from the
    /// locator on), 2 range (select all).
    using TButtonClickEvent = std::function<void(TLaneStatusModel& Sender, int32_t ButtonTag)>;

    /// Reset with tag 0.
    explicit TLaneStatusModel(TLaneStatusKind Kind);

    TLaneStatusKind Kind() const { return m_kind; }
    /// Lanes 8..23 are slide lanes, 24..27 aux lanes.
    TButtonClickEvent OnClick;

    /// The lane's number in its kind: Tag - 7 for slide lanes, Tag - 23
    /// for aux lanes.
    int32_t LaneNumber() const;
    /// Title = "%s %d" of language text 267 (slide) or 306 (aux) and the
    /// lane number; not inactive.
    void Reset();

    bool InActive() const { return m_inActive; }
    void SetInActive(bool Value);

    void InActiveClicked(bool Down);
    void ButtonClicked(int32_t ButtonTag);

    /// The rename dialog: caption "%s %d" of language text 263 (slide) or
    /// 393 (aux) and the lane number, prompt language text 264.
    std::string RenameCaption() const;
    std::string RenamePrompt() const;
    /// The dialog was confirmed with Text: what a lane's title holds of it
    /// (TitleField), when different, becomes the title and OnChange fires.
    void Rename(const std::string& Text);
    /// A lane's title as a project stores it.
    static constexpr platform::TStoredTextField TitleField = show::LaneTitleField;

private:
    TLaneStatusKind m_kind;
    bool m_inActive = false;
};

/// Where the audio header's controls go. Rectangles are (left, top,
/// right, bottom) in the header's client coordinates.
struct TAudioHeaderLayout {
    int32_t Rows = 0; ///< min((H - 2e - 3) div 20, 4)
    bool ShowMute = false;
    bool ShowSlider = false;
    bool ShowMeter = false;
    bool ShowTitle = false;
    /// False with 3 or 4 rows: the controls keep their places.
    bool Place = false;
    TRect Mute, Slider, Meter, Title;
};
/// W x H header with bevel extent e; MeterShown: the peak hold shows the meter.
TAudioHeaderLayout LayoutAudioHeader(int32_t W, int32_t H, int32_t e, bool MeterShown);

struct TLaneHeaderLayout {
    TRect Title, RangeButton, JumpButton, InActiveButton;
};
TLaneHeaderLayout LayoutLaneHeader(int32_t W, int32_t H, int32_t e);

/// Control sizes of the headers.
inline constexpr int32_t HeaderTitleHeight = 13;
inline constexpr int32_t HeaderButtonSize = 17;
inline constexpr int32_t HeaderWideButtonWidth = 34;
inline constexpr int32_t HeaderSliderHeight = 17;
inline constexpr int32_t HeaderMeterHeight = 8;

} // namespace arranger
