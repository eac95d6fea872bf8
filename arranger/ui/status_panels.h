#pragma once
// The lane headers in front of the lanes, over the models of
// arranger/status_panel_model.h: TAudioStatusPanel (title, volume slider,
// mute button and a peak meter that replaces the title while the lane
// sounds) and TDiaStatusPanel / TAuxStatusPanel (title and the inactive,
// jump and range buttons; a double click on the title renames the lane
// through InputQuery). All are created 115 x 50 with a lowered bevel and lay
// their controls out by rows (LayoutAudioHeader, LayoutLaneHeader).
// Main thread only.

#include "arranger/status_panel_model.h"
#include "engine/ui/mm_controls.h"

#include <QLabel>

namespace engine {
class TMMLevelMeter;
class TMMSlider;
class TMMSpeedButton;
} // namespace engine

namespace arranger {

/// The common base of the headers: Reset puts a header back to its
/// defaults (its constructor calls it).
class TStatusPanel : public engine::TMMCustomPanel {
public:
    explicit TStatusPanel(QWidget* Parent = nullptr);
    virtual void Reset() = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void BevelChanged() override;
    /// Places the controls for the header's size.
    virtual void LayoutControls() {}
    /// A title label as the headers show it.
    QLabel* makeTitle();
};

class TAudioStatusPanel : public TStatusPanel {
public:
    explicit TAudioStatusPanel(QWidget* Parent = nullptr);
    ~TAudioStatusPanel() override;

    TAudioStatusModel& Model() { return m_model; }
    void Reset() override;

    /// The lane index (0..7): the header's tag and its title letter.
    void SetTag(int32_t Tag) { m_model.Tag = Tag; }
    int32_t Volume() const { return m_model.Volume(); }
    void SetVolume(int32_t Value) { m_model.SetVolume(Value); }
    bool Muted() const { return m_model.Muted(); }
    void SetMuted(bool Value) { m_model.SetMuted(Value); }
    std::string Title() const { return m_model.Title(); }
    void SetTitle(const std::string& Value) { m_model.SetTitle(Value); }
    /// The lane's current level (from the arranger's display timer).
    void SetPeak(int32_t P);
    void ResetPeak();

    engine::TMMSpeedButton* MuteButton() const { return m_mute; }
    engine::TMMSlider* VolumeSlider() const { return m_slider; }
    engine::TMMLevelMeter* PeakMeter() const { return m_meter; }
    QLabel* TitleLabel() const { return m_title; }

protected:
    void LayoutControls() override;
    void Changed() override;

private:
    void sync();

    TAudioStatusModel m_model;
    engine::TMMSpeedButton* m_mute = nullptr;
    engine::TMMSlider* m_slider = nullptr;
    engine::TMMLevelMeter* m_meter = nullptr;
    QLabel* m_title = nullptr;
};

/// The slide and aux headers.
class TLaneStatusPanel : public TStatusPanel {
public:
    TLaneStatusPanel(TLaneStatusKind Kind, QWidget* Parent);
    ~TLaneStatusPanel() override;

    TLaneStatusModel& Model() { return m_model; }
    void Reset() override;

    /// The lane index (8..23 slide, 24..27 aux).
    void SetTag(int32_t Tag) { m_model.Tag = Tag; }
    bool InActive() const { return m_model.InActive(); }
    void SetInActive(bool Value) { m_model.SetInActive(Value); }
    std::string Title() const { return m_model.Title(); }
    void SetTitle(const std::string& Value) { m_model.SetTitle(Value); }

    engine::TMMSpeedButton* InActiveButton() const { return m_inActive; }
    engine::TMMSpeedButton* JumpButton() const { return m_jump; }
    engine::TMMSpeedButton* RangeButton() const { return m_range; }
    QLabel* TitleLabel() const { return m_title; }

    /// The title's double click: asks for a new title and applies it.
    void RenameTitle();

protected:
    void LayoutControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();

    TLaneStatusModel m_model;
    engine::TMMSpeedButton* m_inActive = nullptr;
    engine::TMMSpeedButton* m_jump = nullptr;
    engine::TMMSpeedButton* m_range = nullptr;
    QLabel* m_title = nullptr;
};

class TDiaStatusPanel : public TLaneStatusPanel {
public:
    explicit TDiaStatusPanel(QWidget* Parent = nullptr)
        : TLaneStatusPanel(TLaneStatusKind::Slide, Parent) {}
};

class TAuxStatusPanel : public TLaneStatusPanel {
public:
    explicit TAuxStatusPanel(QWidget* Parent = nullptr)
        : TLaneStatusPanel(TLaneStatusKind::Aux, Parent) {}
};

} // namespace arranger
