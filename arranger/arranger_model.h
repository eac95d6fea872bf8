#pragma once
// TArrangerModel: the arranger window's rules without a window. It keeps
// the 28 lanes (8 audio, 16 slide, 4 aux), their headers, the rulers and the
// two scroll bars on one visible time range and one locator; it owns the
// show's marker list, the 16 projector cue lists and the aux list
// (TShowLists), the slides visible at a time, the drag templates and the
// status bar's texts; and it answers what other windows ask of the lanes.
//
// The strips, lanes and headers are the parts' models (TArrangerParts):
// the arranger window's controls own them in the show program, a
// TWindowlessParts elsewhere. The model wires their events to its handlers
// when it is made. It calls on the main window and the controller link
// through arranger/arranger_links.h, and on its window through
// TArrangerView.
//
// The lists are never read stale: when a slide or aux lane gains or loses
// elements, the lists that refer to that lane's kind are rebuilt at once,
// or, inside a TListUpdate (loading a project, deleting many elements),
// emptied at once and rebuilt once when the update ends. Where both are
// rebuilt the aux list goes first, since the cue-list rebuild ends by
// showing the state at the locator. Every change marks the project
// modified. Main thread only.

#include "arranger/arranger_geometry.h"
#include "arranger/arranger_links.h"
#include "arranger/arranger_parts.h"
#include "arranger/show_lists.h"
#include "arranger/visible_slides.h"
#include "engine/mm_marker_list.h"
#include "show/aux_cue.h"
#include "show/cue.h"
#include "show/sample.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class IniFile;
}

namespace arranger {

/// Status bar panels.
enum TArrangerStatusPanel : int32_t {
    spHover = 0,    ///< hover information and progress
    spProject = 1,  ///< the project file name
    spCues = 2,     ///< "Events :  %4.4d"
    spSamples = 3,  ///< "Samples :  %4.4d"
    spAuxCues = 4,  ///< "Aux :  %4.4d"
    spSignal = 5,   ///< the cue-signal mode's name
    spSpare = 6,
    StatusPanelCount = 7,
};

/// Where the lanes and their headers stand in their panels (ArrangeLanes).
struct TLaneLayout {
    /// By lane index: shown (its button is down) and its top in the panel.
    std::array<bool, LaneCount> Shown{};
    std::array<int32_t, LaneCount> Top{};
    /// The fillers below the last shown lane and header.
    int32_t DummyTop = 0;
    int32_t DummyHeight = 0;
    /// The lanes do not fit the panel: the vertical scroll bar shows.
    bool VertScrollVisible = false;
};

/// What the model asks of the arranger window; the defaults do nothing.
class TArrangerView {
public:
    virtual ~TArrangerView() = default;
    /// A status bar panel's text changed (TArrangerModel::StatusText).
    virtual void StatusTextChanged(int32_t Panel) {}
    /// The lanes were laid out again (TArrangerModel::Layout).
    virtual void LanesArranged() {}
    /// The pointer moves horizontally to column X of a strip (the view
    /// scrolled under a drag).
    virtual void MovePointer(TBasePanelModel& Panel, int32_t X) {}
    /// The marker list changed: the rulers, the filler and every lane show
    /// their marks again.
    virtual void RepaintMarks() {}
};

class TArrangerModel {
public:
    /// Builds the arranger on complete parts: lanes and headers get their
    /// tags, kinds, titles, marker list, display range and grid, every
    /// event is wired, the lists are created with the global settings'
    /// projector data, and the locator goes to 0. Snapshots go to Store.
    TArrangerModel(const TArrangerParts& Parts, TArrangerMainWindow& MainWindow,
                   TArrangerController& Controller,
                   show::TShowSnapshotStore& Store = show::ShowSnapshots);
    ~TArrangerModel();
    TArrangerModel(const TArrangerModel&) = delete;
    TArrangerModel& operator=(const TArrangerModel&) = delete;

    void SetView(TArrangerView* View) { m_view = View; }
    const TArrangerParts& Parts() const { return m_parts; }

    TAudioPanelModel& AudioLane(int32_t N) const { return *m_parts.AudioLanes[std::size_t(N)]; }
    TDiaPanelModel& SlideLane(int32_t N) const { return *m_parts.SlideLanes[std::size_t(N)]; }
    TAuxPanelModel& AuxLane(int32_t N) const { return *m_parts.AuxLanes[std::size_t(N)]; }
    /// Lane 0..27 by index.
    TLanePanelModel& Lane(int32_t Index) const { return *m_parts.Lane(Index); }

    /// The show's markers, shared by the rulers, every lane and the marker tools.
    engine::TMMMarkerList ShowMarkers;
    /// The 16 projector cue lists and the aux list.
    TShowLists Lists;
    std::array<show::TCueList, show::ProjectorCount>& ProjectorCueLists() {
        return Lists.ProjectorCueLists;
    }
    show::TAuxList& AuxList() { return Lists.AuxList; }
    /// The slides visible at a time (CollectVisibleSlides).
    TVisibleSlideTable VisibleSlideTable;
    /// What a drag carries (the mouse editing fills them).
    show::TSample DragSample;
    show::TCue DragCue;
    show::TAuxCue DragAuxCue;
    /// The locator when playback or a render began (the main window writes it).
    int32_t PlayStart = 0;
    /// Set while a project is read: marker changes do not mark it modified.
    bool Loading = false;

    /// The marks of every strip and lane and an open marker list show the
    /// marker list as it is now: after a project read or a new project,
    /// which change it without a word while Loading.
    void ShowMarkersAgain();
    /// Every lane and header back to a new arranger's settings, as a new
    /// project starts: the default titles, audio lanes sounding at unity
    /// and centred, slide and aux lanes active. The elements stay.
    void ResetLaneSettings();

    // --- Locator and visible range ------------------------------------------

    /// The time ruler's locator.
    int32_t Locator() const;
    /// Every strip and lane, the main window's time display and marker
    /// comment and the controller clock go to T; the controller window
    /// shows the state at T.
    void SetLocator(int32_t T);
    /// SetLocator, then SendStateAtLocator.
    void LocateTo(int32_t T);
    /// The ruler, both locator strips, every lane and the filler show From..To.
    void SetVisibleRange(int32_t From, int32_t To);
    /// Moves the view so T stays in sight on Panel (a ruler or lane): see
    /// arranger::ScrollToShow; a drag's pointer follows T to its new column.
    /// Following a run or a render moves the view without marking the
    /// project changed.
    bool ScrollToShow(TBasePanelModel& Panel, int32_t T, bool Following);
    /// The zoom span held to 2 ms per pixel of the lanes' width within the
    /// scroll range (arranger::LimitZoomRange).
    void LimitZoomRange(int32_t& From, int32_t& To) const;
    bool HorTracking() const { return m_horTracking; }

    // --- Lanes in the window ------------------------------------------------

    /// The lanes' panel has a new size: the lanes fill its width, the
    /// vertical scroll bar shows when they do not fit, its slider keeps its
    /// first lane where it can, and the lanes are laid out again. Without a
    /// window the lanes' and strips' models take the width themselves.
    void ArrangerPanelResize(int32_t Width, int32_t Height);
    int32_t ArrangerPanelWidth() const { return m_panelWidth; }
    int32_t ArrangerPanelHeight() const { return m_panelHeight; }
    /// Each lane whose button is down, in the buttons' order, from
    /// -VertShiftPixels down in steps of 50; the fillers below.
    void ArrangeLanes();
    const TLaneLayout& Layout() const { return m_layout; }
    /// Lanes whose button is down (28 at first).
    int32_t VisibleLaneCount() const { return m_visibleLaneCount; }
    /// The vertical scroll offset in pixels.
    int32_t VertShiftPixels() const { return m_vertShiftPixels; }

    // --- Cue lists, aux list and the state at the locator --------------------

    /// Rebuilds the cue lists from the slide lanes and publishes them, then
    /// shows and sends the state at the locator and redraws the cues whose
    /// ready time moved.
    void BuildAllCueLists();
    /// Rebuilds the aux list from the aux lanes, publishes it and shows the
    /// state at the locator.
    void BuildAuxList();
    /// The aux list, then the cue lists.
    void BuildAllLists();
    /// Publishes the lists as they stand: after a curve edit.
    void PublishShow();
    /// The lists take the global Settings' projector data and home mode,
    /// recompute their timing and are published.
    void ApplyProjectorSettings();
    /// The controller window shows each projector's slot, snap shutter and
    /// brightness, the 12 relays and the 16 dimmer channels at the marker
    /// strip's locator, as the published show has them.
    void ShowStateAtLocator();
    /// The main window's standing position := the ruler's locator; the
    /// controller is sent the projector state the controller window shows.
    void SendStateAtLocator();
    /// On each slide lane the span of the cues marked Changed is redrawn.
    void PaintAllBusyChanges();

    /// Holds the rebuilds that lanes gaining or losing elements cause until
    /// it ends: the lists are emptied at the first such change (they would
    /// refer to freed elements) and rebuilt once, aux list first, at the
    /// end. Updates nest.
    class TListUpdate {
    public:
        explicit TListUpdate(TArrangerModel& Model);
        ~TListUpdate();
        TListUpdate(const TListUpdate&) = delete;
        TListUpdate& operator=(const TListUpdate&) = delete;

    private:
        TArrangerModel& m_model;
    };
    void BeginListUpdate() { ++m_updateDepth; }
    void EndListUpdate();
    /// Code other than the lanes' own editing changed the show's slide cues
    /// (SlideCues) or aux cues (an import extending a cue in place, or
    /// adding cues): the lists of that kind are rebuilt now, or when the
    /// running update ends, and the project is modified.
    void LaneElementsEdited(bool SlideCues);

    // --- Services to other windows -------------------------------------------

    /// Redraws the cues that show the slide (nothing for none).
    void RepaintSlideCues(const show::TDia* Dia);
    /// Each slide lane redraws its visible range.
    void RepaintSlideLanes();
    /// A cue on a slide lane shows the slide / how many do.
    bool IsSlideUsed(const show::TDia* Dia) const;
    int32_t CountSlideUses(const show::TDia* Dia) const;
    /// Deletes every cue that shows the slide (neighbours stay joined); the
    /// cue lists are rebuilt once.
    void DeleteSlideCues(const show::TDia* Dia);
    /// The slides visible at T into VisibleSlideTable.
    void CollectVisibleSlides(int32_t T, bool Large);
    /// One slide into VisibleSlideTable.
    void CollectSingleSlide(const show::TDia* Dia);
    /// The selected elements' time range and every element's time range
    /// over all lanes, in frames at 44100 Hz whatever the show's rate
    /// (project files store them so). Without a selection the selection
    /// runs from the scroll range's end to -1 ms (-44 frames); the show
    /// range starts at the scroll range's start at the latest.
    void GetSelectionRange(int32_t& SelectionStart, int32_t& SelectionEnd, int32_t& ShowStart,
                           int32_t& ShowEnd) const;
    /// The audio lanes that hold samples, in track order: what the mixer
    /// plays (TMixer::AddTrack each).
    std::vector<TAudioPanelModel*> LanesForMixer() const;
    /// Selected elements over the 28 lanes.
    int32_t SelectedCount() const;
    /// The smallest group number from 1 that no element of any lane has.
    int32_t NextFreeGroup() const;
    /// Builds the wave's overview file when it has none that is valid, with
    /// "%d%% %s" (language text 129) in the hover panel, which is emptied
    /// afterwards. Raises what building raises ("Unable to create Display
    /// Data").
    void BuildWaveOverview(engine::TMMWave& Wave);

    // --- What the window forwards --------------------------------------------

    /// A lane shows a time under the mouse (a dragged edge or the help
    /// locator): the time display shows it, or the locator for T < 0.
    void ShowTimeInfo(int32_t T);
    /// A lane's triple click: play when the start button is enabled.
    void TriplePlay();
    /// Alt+F4 brings the main window up and is consumed; every other key
    /// goes to the main window's play keys. True when the key was consumed.
    bool FormKeyDown(uint16_t& Key, TShiftState Shift);
    /// The mouse left the window: the hover panel is emptied.
    void MouseLeft() { SetStatusText(spHover, std::string()); }
    /// A click on the hover panel: the mixer's overload is cleared and the
    /// panel emptied.
    void StatusPanelClick(int32_t Panel);
    /// "%d%% %s" with the percentage and language text TextNumber in the
    /// hover panel (129 overview, 130 rate conversion); ClearProgress empties it.
    void ShowProgress(int32_t Percent, int32_t TextNumber);
    void ClearProgress() { SetStatusText(spHover, std::string()); }

    const std::string& StatusText(int32_t Panel) const;
    void SetStatusText(int32_t Panel, std::string Text);
    /// Element counts over the lanes of each kind, as the status bar shows them.
    int32_t SlideCueCount() const { return m_slideCueCount; }
    int32_t SampleCount() const { return m_sampleCount; }
    int32_t AuxCueCount() const { return m_auxCueCount; }

    // --- Settings file ---------------------------------------------------------

    /// Section "Arranger": SliderMin, SliderMax and Locator of the
    /// horizontal scroll bar, VertShift (the first shown lane).
    void SaveSettings(platform::IniFile& Settings) const;
    /// The same keys; a missing key takes its default (60000, 0, 0, 0).
    /// The file is outside input: the slider range is ordered, held to the
    /// scroll range and never narrower than 2 ms per pixel, the locator is
    /// held to the scroll range and the first lane to the lanes there are.
    void LoadSettings(const platform::IniFile& Settings);

private:
    void setUpLanes();
    /// Lane Index's title in a new arranger (its header's default title).
    static std::string defaultTitle(int32_t Index);
    void setUpHeaders();
    void wireStrips();
    void wireLanes();

    // Handlers of the strips and lanes.
    void locatorChanged(TBasePanelModel& Sender, int32_t T);
    void locatorFinalChanged(TBasePanelModel& Sender);
    void helpLocatorChanged(TBasePanelModel& Sender, int32_t T);
    void horScrollTrack(int32_t Min, int32_t Max);
    void horScrollTrackEnd(int32_t Min, int32_t Max);
    void timePanelZooming(int32_t Min, int32_t Max);
    void timePanelZoomEnd(int32_t From, int32_t To);
    void timePanelGridChanged();
    void vertScrollTrack(int32_t Min);
    void buttonsChanged(const TLaneButton& Button);
    void audioHeaderChanged(TAudioStatusModel& Header);
    void laneHeaderChanged(TLaneStatusModel& Header);
    void laneHeaderButtonClicked(TLaneStatusModel& Header, int32_t ButtonTag);
    void laneCountChanged(TMediaPanelModel& Sender);
    /// A slide lane (or an aux lane) gained or lost elements.
    void listElementsChanged(bool SlideCues);
    void laneFinalChange(TMediaPanelModel& Sender);
    void markersChanged();

    /// The vertical slider over the lanes that fit, keeping its first lane
    /// unless it would show past the end.
    void fitVerticalSlider(int32_t First);
    int32_t lanesThatFit() const { return m_panelHeight / LaneHeight; }
    void sizeWindowlessStrips();
    void modified() { m_main.SetProjectModified(); }
    void statusChanged(int32_t Panel);
    /// "Events :  %4.4d", "Samples :  %4.4d" or "Aux :  %4.4d" in its panel.
    void showCount(int32_t Panel, int32_t Count);
    template <class F> void forEachLane(F&& Function) const {
        for (int32_t i = 0; i < LaneCount; ++i)
            Function(*m_parts.Lane(i));
    }
    /// The strips above and below the lanes that show the time line: the
    /// ruler, both locator strips and the filler.
    template <class F> void forEachStrip(F&& Function) const {
        Function(static_cast<TBasePanelModel&>(*m_parts.TimePanel));
        Function(*m_parts.LocatorPanel1);
        Function(*m_parts.LocatorPanel2);
        Function(*m_parts.ArrangerDummy);
    }

    TArrangerParts m_parts;
    TArrangerMainWindow& m_main;
    TArrangerController& m_controller;
    TArrangerView* m_view = nullptr;

    bool m_horTracking = false;
    /// The view is following a run or a render, not the user.
    bool m_following = false;
    bool m_lanesExist = false;
    int32_t m_visibleLaneCount = LaneCount;
    int32_t m_vertShiftPixels = 0;
    int32_t m_panelWidth = 0;
    int32_t m_panelHeight = 0;
    TLaneLayout m_layout;

    int32_t m_updateDepth = 0;
    bool m_cueListsStale = false;
    bool m_auxListStale = false;

    std::array<std::string, StatusPanelCount> m_status;
    int32_t m_slideCueCount = 0;
    int32_t m_sampleCount = 0;
    int32_t m_auxCueCount = 0;
};

} // namespace arranger
