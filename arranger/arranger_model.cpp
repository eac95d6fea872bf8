/*
 * Sets up the arranger model, tears it down, and handles the locator, the visible time range, lane
 * layout, lane headers and the input the arranger window forwards. The constructor configures the
 * scroll bars, gives lanes and headers their tags, kinds and titles, then wires the events of
 * every strip, scroll bar, button panel and lane to the private handlers. The destructor clears
 * those callbacks again. Locator drags go through locatorChanged, which only displays, and end in
 * locatorFinalChanged, which sends the state and marks the project modified. Status texts live in
 * m_status, and the view hears of each real change through statusChanged.
 */
#include "arranger/arranger_model.h"

#include "platform/main_thread.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include <algorithm>
#include <cassert>

namespace arranger {

namespace {

/// The horizontal scroll range the window starts with (ms).
constexpr int32_t InitialRangeMax = 900000;
/// Alt+F4 (virtual key 115 with Alt).
constexpr uint16_t KeyF4 = 115;

} // namespace

// The steps depend on their order: the horizontal range is set before setUpLanes copies its slider
// range into each lane, and m_lanesExist is set only after the lanes have their grid. Until then
// timePanelGridChanged returns early.
TArrangerModel::TArrangerModel(const TArrangerParts& Parts, TArrangerMainWindow& MainWindow,
                               TArrangerController& Controller,
                               show::TShowSnapshotStore& Store)
    : Lists(Store), m_parts(Parts), m_main(MainWindow), m_controller(Controller) {
    assertMainThread();
    assert(m_parts.Complete());
    TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    // The bar keeps its current minimum, and its maximum becomes 900000 ms, which is 15 minutes.
    hor.SetRange(hor.RangeMin(), InitialRangeMax);
    TScrollPanelModel& vert = *m_parts.VertScrollPanel;
    vert.SetKind(TScrollPanelKind::spVertical);
    vert.SetSizeable(false); // its slider is as long as the lanes that fit
    // The vertical range counts lanes, not pixels: one step per lane, 0..LaneCount.
    // fitVerticalSlider later narrows the slider to the lanes that fit.
    vert.SetRange(0, LaneCount);

    forEachStrip([this](TBasePanelModel& strip) { strip.SetMarkerList(&ShowMarkers); });
    setUpLanes();
    // The strips start at their own defaults: one range from the start, so
    // a project whose range is the slider's own shows it on the ruler too.
    SetVisibleRange(hor.SliderMin(), hor.SliderMax());
    setUpHeaders();
    // From here on, grid changes on the ruler reach the lanes.
    m_lanesExist = true;
    wireStrips();
    wireLanes();
    // This is wired after setup, so the marker list's own changes during construction neither
    // repaint nor mark the project modified.
    ShowMarkers.OnChange = [this](engine::TObject*) { markersChanged(); };
    // spCues, spSamples and spAuxCues are the consecutive panels 2..4, so each starts at a count
    // of 0, e.g. "Events :  0000".
    for (int32_t panel = spCues; panel <= spAuxCues; ++panel)
        showCount(panel, 0);
    // SetLocator, not LocateTo: the controller window shows the state at 0, but nothing is sent
    // and the main window's standing position is left alone.
    SetLocator(0);
}

// Every callback that setUpHeaders, wireStrips and wireLanes installed is cleared here, along with
// the marker-list pointers, because the parts keep living after the model is gone.
TArrangerModel::~TArrangerModel() {
    // The parts outlive the model in the window: nothing may call back.
    ShowMarkers.OnChange = nullptr;
    forEachStrip([](TBasePanelModel& strip) {
        strip.SetMarkerList(nullptr);
        strip.OnLocatorChanged = nullptr;
        strip.OnHelpLocatorChanged = nullptr;
        strip.OnTrackEnd = nullptr;
    });
    m_parts.TimePanel->OnZooming = nullptr;
    m_parts.TimePanel->OnZoomEnd = nullptr;
    m_parts.TimePanel->OnGridChanged = nullptr;
    for (TScrollPanelModel* bar : {m_parts.HorScrollPanel, m_parts.VertScrollPanel}) {
        bar->OnTrack = nullptr;
        bar->OnTrackSize = nullptr;
        bar->OnTrackEnd = nullptr;
    }
    m_parts.ButtonPanel->OnButtonsChanged = nullptr;
    m_parts.ButtonPanel->OnOrderChanged = nullptr;
    forEachLane([](TLanePanelModel& lane) {
        lane.SetMarkerList(nullptr);
        lane.OnHelpLocatorChanged = nullptr;
        lane.OnLocatorChanged = nullptr;
        lane.OnCheckRange = nullptr;
        lane.OnTrackEnd = nullptr;
        lane.OnTimeInfo = nullptr;
        lane.OnCountChanged = nullptr;
        lane.OnFinalChange = nullptr;
        lane.OnTriplePlay = nullptr;
        lane.OnGlobalSelect = nullptr;
        lane.OnGroupElementSelected = nullptr;
        lane.OnPolyMoveQuery = nullptr;
        lane.OnPolyMove = nullptr;
    });
    for (TAudioStatusModel* header : m_parts.AudioHeaders)
        header->OnChange = nullptr;
    for (TLaneStatusModel* header : m_parts.SlideHeaders) {
        header->OnChange = nullptr;
        header->OnClick = nullptr;
    }
    for (TLaneStatusModel* header : m_parts.AuxHeaders) {
        header->OnChange = nullptr;
        header->OnClick = nullptr;
    }
}

// Each lane's Tag is its lane index: audio 0..AudioLaneCount-1, slide FirstSlideLane+n, aux
// FirstAuxLane+n. m_parts.Lane and the header handlers rely on this numbering.
void TArrangerModel::setUpLanes() {
    const TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    const float grid = m_parts.TimePanel->GridWidth();
    const auto common = [&](TLanePanelModel& lane, int32_t index, TLaneKind kind) {
        lane.Tag = index;
        lane.PanelKind = kind;
        lane.SetMarkerList(&ShowMarkers);
        lane.SetGridWidth(grid);
        lane.SetDisplayRange(hor.SliderMin(), hor.SliderMax());
    };
    for (int32_t n = 0; n < AudioLaneCount; ++n) {
        TAudioPanelModel& lane = AudioLane(n);
        common(lane, n, lkAudio);
        lane.SetDrawSolid(false);
        lane.TBasePanelModel::SetColor(1, 65280); // the locator in green
    }
    for (int32_t n = 0; n < SlideLaneCount; ++n)
        common(SlideLane(n), FirstSlideLane + n, lkSlide);
    for (int32_t n = 0; n < AuxLaneCount; ++n)
        common(AuxLane(n), FirstAuxLane + n, lkAux);
    for (int32_t i = 0; i < LaneCount; ++i)
        Lane(i).SetTitle(defaultTitle(i));
}

// Audio lanes are lettered from A, so index 1 gives language text 266 plus " B". Slide and aux
// lanes are numbered from 1 within their kind, so FirstSlideLane+2 gives text 267 plus " 3".
std::string TArrangerModel::defaultTitle(int32_t Index) {
    if (Index < FirstSlideLane)
        return show::LLStr(266) + " " + char('A' + Index);
    // Counted from 1 as the headers count (projector 1 is lane 0): the
    // project file keeps the lane's title, which reads back into both.
    if (Index < FirstAuxLane)
        return show::LLStr(267) + " " + std::to_string(Index - FirstSlideLane + 1);
    return show::LLStr(306) + " " + std::to_string(Index - FirstAuxLane + 1);
}

// Titles are reset on the lanes here, and each header resets itself separately. The lanes'
// elements are not touched.
void TArrangerModel::ResetLaneSettings() {
    for (int32_t i = 0; i < LaneCount; ++i)
        Lane(i).SetTitle(defaultTitle(i));
    for (int32_t n = 0; n < AudioLaneCount; ++n) {
        TAudioPanelModel& lane = AudioLane(n);
        lane.SetMuted(false);
        lane.SetVolume(LaneVolumeUnity);
        lane.SetPanning(0);
        m_parts.AudioHeaders[std::size_t(n)]->Reset();
    }
    for (int32_t n = 0; n < SlideLaneCount; ++n) {
        SlideLane(n).SetInActive(false);
        m_parts.SlideHeaders[std::size_t(n)]->Reset();
    }
    for (int32_t n = 0; n < AuxLaneCount; ++n) {
        AuxLane(n).SetInActive(false);
        m_parts.AuxHeaders[std::size_t(n)]->Reset();
    }
}

// Audio header tags are the audio lane index 0..7, while slide and aux header tags are full lane
// indices. laneHeaderChanged and laneHeaderButtonClicked rely on that difference.
void TArrangerModel::setUpHeaders() {
    for (int32_t n = 0; n < AudioLaneCount; ++n) {
        TAudioStatusModel& header = *m_parts.AudioHeaders[std::size_t(n)];
        header.Tag = n;
        header.Reset();
        header.OnChange = [this](TAudioStatusModel& h) { audioHeaderChanged(h); };
    }
    const auto laneHeader = [this](TLaneStatusModel& header, int32_t tag) {
        header.Tag = tag;
        header.Reset();
        header.OnChange = [this](TLaneStatusModel& h) { laneHeaderChanged(h); };
        header.OnClick = [this](TLaneStatusModel& h, int32_t button) {
            laneHeaderButtonClicked(h, button);
        };
    };
    for (int32_t n = 0; n < SlideLaneCount; ++n)
        laneHeader(*m_parts.SlideHeaders[std::size_t(n)], FirstSlideLane + n);
    for (int32_t n = 0; n < AuxLaneCount; ++n)
        laneHeader(*m_parts.AuxHeaders[std::size_t(n)], FirstAuxLane + n);
}

// The ruler, both locator strips and the filler share the lanes' locator handlers, so a drag on
// any of them moves the locator the same way.
void TArrangerModel::wireStrips() {
    forEachStrip([this](TBasePanelModel& strip) {
        strip.OnLocatorChanged = [this](TBasePanelModel& s, int32_t t) { locatorChanged(s, t); };
        strip.OnHelpLocatorChanged = [this](TBasePanelModel& s, int32_t t) {
            helpLocatorChanged(s, t);
        };
        strip.OnTrackEnd = [this](TBasePanelModel& s) { locatorFinalChanged(s); };
    });
    TTimePanelModel& ruler = *m_parts.TimePanel;
    ruler.OnZooming = [this](TBasePanelModel&, int32_t min, int32_t max) {
        timePanelZooming(min, max);
    };
    ruler.OnZoomEnd = [this](TBasePanelModel&, int32_t from, int32_t to) {
        timePanelZoomEnd(from, to);
    };
    ruler.OnGridChanged = [this](TBasePanelModel&) { timePanelGridChanged(); };

    TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    hor.OnTrack = [this](TScrollPanelModel&, int32_t min, int32_t max) { horScrollTrack(min, max); };
    // Resizing the slider's ends previews like dragging it: only the ruler and the first locator
    // strip follow until the drag ends.
    hor.OnTrackSize = hor.OnTrack;
    hor.OnTrackEnd = [this](TScrollPanelModel&, int32_t min, int32_t max) {
        horScrollTrackEnd(min, max);
    };
    TScrollPanelModel& vert = *m_parts.VertScrollPanel;
    vert.OnTrack = [this](TScrollPanelModel&, int32_t min, int32_t) { vertScrollTrack(min); };
    // Dragging the vertical slider and releasing it both shift the lanes and mark the project
    // modified.
    vert.OnTrackEnd = vert.OnTrack;

    TButtonPanelModel& buttons = *m_parts.ButtonPanel;
    buttons.OnButtonsChanged = [this](TButtonPanelModel&, const TLaneButton& button) {
        buttonsChanged(button);
    };
    // Reordering the buttons reorders the lanes, because ArrangeLanes walks the buttons in order.
    buttons.OnOrderChanged = [this](TButtonPanelModel&) {
        ArrangeLanes();
        modified();
    };
}

void TArrangerModel::wireLanes() {
    forEachLane([this](TLanePanelModel& lane) {
        lane.OnHelpLocatorChanged = [this](TBasePanelModel& s, int32_t t) {
            helpLocatorChanged(s, t);
        };
        lane.OnLocatorChanged = [this](TBasePanelModel& s, int32_t t) { locatorChanged(s, t); };
        lane.OnCheckRange = [this](TMediaPanelModel& s, int32_t t) { ScrollToShow(s, t, false); };
        lane.OnTrackEnd = [this](TBasePanelModel& s) { locatorFinalChanged(s); };
        lane.OnTimeInfo = [this](TMediaPanelModel&, int32_t t) { ShowTimeInfo(t); };
        lane.OnCountChanged = [this](TMediaPanelModel& s) { laneCountChanged(s); };
        lane.OnFinalChange = [this](TMediaPanelModel& s) { laneFinalChange(s); };
        lane.OnTriplePlay = [this](TMediaPanelModel&) { TriplePlay(); };
        // Selections and moves span the lanes.
        lane.OnGlobalSelect = [this](TMediaPanelModel& sender, bool state, int32_t keep) {
            forEachLane([&](TLanePanelModel& l) { l.SelectAll(state, &l == &sender ? keep : -1); });
        };
        lane.OnGroupElementSelected = [this](TMediaPanelModel&, int32_t group, bool state) {
            forEachLane([&](TLanePanelModel& l) { l.SelectGroup(group, state); });
        };
        // Every lane in turn receives the same count, min and max references, so the result is
        // gathered over all 28 lanes.
        lane.OnPolyMoveQuery = [this](TMediaPanelModel&, int32_t& count, int32_t& min,
                                      int32_t& max) {
            forEachLane([&](TLanePanelModel& l) { l.GetMoveLimits(count, min, max); });
        };
        lane.OnPolyMove = [this](TMediaPanelModel&, int32_t diff, bool moving) {
            forEachLane([&](TLanePanelModel& l) { l.MoveSelected(diff, moving); });
        };
    });
}

// --- Locator and visible range ------------------------------------------------

int32_t TArrangerModel::Locator() const { return m_parts.TimePanel->Locator(); }

// This only displays the locator and sends nothing to the controller. ShowStateAtLocator comes
// last because it reads the first locator strip's locator, which forEachStrip has just set.
void TArrangerModel::SetLocator(int32_t T) {
    m_parts.HorScrollPanel->SetLocator(T);
    forEachStrip([T](TBasePanelModel& strip) { strip.SetLocator(T); });
    forEachLane([T](TLanePanelModel& lane) { lane.SetLocator(T); });
    m_main.ShowTime(T);
    m_controller.SetClock(T);
    m_main.ShowMarkerComment(T);
    ShowStateAtLocator();
}

// This is used where a locator move is final: the display first, then the state is sent from the
// new position.
void TArrangerModel::LocateTo(int32_t T) {
    SetLocator(T);
    SendStateAtLocator();
}

// The horizontal scroll bar is left out; callers arrive here from its own events or have already
// set its slider.
void TArrangerModel::SetVisibleRange(int32_t From, int32_t To) {
    m_parts.TimePanel->SetDisplayRange(From, To);
    m_parts.LocatorPanel1->SetDisplayRange(From, To);
    m_parts.LocatorPanel2->SetDisplayRange(From, To);
    forEachLane([From, To](TLanePanelModel& lane) { lane.SetDisplayRange(From, To); });
    m_parts.ArrangerDummy->SetDisplayRange(From, To);
}

// The scroll view is read from the horizontal bar. When arranger::ScrollToShow reports that no
// move is needed, nothing changes and false is returned. m_following stays set only around
// SetSliderRange, so horScrollTrackEnd, if the bar's change reaches it during the call, leaves the
// modified flag alone.
bool TArrangerModel::ScrollToShow(TBasePanelModel& Panel, int32_t T, bool Following) {
    TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    const TScrollView view{hor.SliderMin(), hor.SliderMax(), hor.RangeMin(), hor.RangeMax()};
    int32_t from = 0;
    int32_t to = 0;
    if (!arranger::ScrollToShow(view, Panel.TimeToX(T), Panel.Width(), T, Following,
                                show::Settings.NoScroll, from, to))
        return false;
    // The view follows the run the program plays or renders: the show is
    // as it was, and a render must not leave a question at the close.
    m_following = Following;
    hor.SetSliderRange(from, to); // moves every strip and lane
    m_following = false;
    // The pointer is moved to T's new column only for the user's own drags, never while following
    // a run or a render.
    if (!Following && m_view)
        m_view->MovePointer(Panel, Panel.TimeToX(T));
    return true;
}

// m_panelWidth is 0 until the first ArrangerPanelResize.
void TArrangerModel::LimitZoomRange(int32_t& From, int32_t& To) const {
    const TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    arranger::LimitZoomRange(From, To, m_panelWidth, hor.RangeMin(), hor.RangeMax());
}

// The view scrolls first so T stays in sight, then the locator is shown. Sending waits for
// locatorFinalChanged when the drag ends.
void TArrangerModel::locatorChanged(TBasePanelModel& Sender, int32_t T) {
    ScrollToShow(Sender, T, false);
    SetLocator(T);
}

void TArrangerModel::locatorFinalChanged(TBasePanelModel& Sender) {
    LocateTo(Sender.Locator());
    modified();
}

// A negative T still goes to every strip and lane, but it never scrolls the view. The view scrolls
// only while a list marker is dragged, or when the sender is an audio lane in edit mode, found by
// comparing its address with the audio lane pointers.
void TArrangerModel::helpLocatorChanged(TBasePanelModel& Sender, int32_t T) {
    if (T >= 0) {
        const bool listMarkerDrag = Sender.Dragging() && Sender.DragKind() == msListMarker;
        const auto& audio = m_parts.AudioLanes;
        const auto* lane = std::find(audio.begin(), audio.end(), &Sender);
        const bool editedEnvelope = lane != audio.end() && (*lane)->EditMode();
        if (listMarkerDrag || editedEnvelope)
            ScrollToShow(Sender, T, false);
    }
    m_parts.TimePanel->SetHelpLocator(T);
    m_parts.LocatorPanel1->SetHelpLocator(T);
    m_parts.LocatorPanel2->SetHelpLocator(T);
    m_parts.ArrangerDummy->SetHelpLocator(T);
    forEachLane([T](TLanePanelModel& lane) { lane.SetHelpLocator(T); });
}

// While the bar is dragged, only the first locator strip and the ruler follow, and the lanes wait
// for the drag to end. m_horTracking holds back the grid updates until then.
void TArrangerModel::horScrollTrack(int32_t Min, int32_t Max) {
    m_horTracking = true;
    m_parts.LocatorPanel1->SetDisplayRange(Min, Max);
    m_parts.TimePanel->SetDisplayRange(Min, Max);
}

// The grid skipped during the drag is pushed to the lanes once here, before every strip takes the
// final range.
void TArrangerModel::horScrollTrackEnd(int32_t Min, int32_t Max) {
    if (m_horTracking) {
        m_horTracking = false;
        timePanelGridChanged();
    }
    SetVisibleRange(Min, Max);
    if (!m_following)
        modified();
}

void TArrangerModel::timePanelZooming(int32_t, int32_t Max) { m_main.ShowTime(Max); }

// The zoom span is limited first, so the bar never takes a range narrower than 2 ms per pixel.
void TArrangerModel::timePanelZoomEnd(int32_t From, int32_t To) {
    LimitZoomRange(From, To);
    m_parts.HorScrollPanel->SetSliderRange(From, To);
    modified();
}

void TArrangerModel::timePanelGridChanged() {
    if (m_horTracking || !m_lanesExist)
        return;
    const float grid = m_parts.TimePanel->GridWidth();
    forEachLane([grid](TLanePanelModel& lane) { lane.SetGridWidth(grid); });
}

// --- Lanes in the window ----------------------------------------------------------

void TArrangerModel::vertScrollTrack(int32_t Min) {
    // Min is a lane index, so with LaneHeight 50 a Min of 3 shifts the lanes up by 150 pixels.
    m_vertShiftPixels = LaneHeight * Min;
    ArrangeLanes();
    modified();
}

// With 20 visible lanes, room for 8 and First 15, First is clamped to 12 and the slider covers
// 12..20. When more lanes fit than are visible, First is clamped to 0. When none fit, the slider
// still spans one lane.
void TArrangerModel::fitVerticalSlider(int32_t First) {
    TScrollPanelModel& vert = *m_parts.VertScrollPanel;
    vert.SetRange(0, m_visibleLaneCount);
    const int32_t fit = lanesThatFit();
    First = std::max(0, std::min(First, m_visibleLaneCount - fit));
    // Quietly: fitting the slider to the window is no change of the show.
    vert.Loading = true;
    vert.SetSliderRange(First, First + std::max(fit, 1));
    vert.Loading = false;
    // The shift follows the slider as the bar actually set it, not the First that was asked for.
    m_vertShiftPixels = LaneHeight * vert.SliderMin();
}

// Negative sizes are held to 0, so lanesThatFit and the filler height never go below 0.
void TArrangerModel::ArrangerPanelResize(int32_t Width, int32_t Height) {
    m_panelWidth = std::max(Width, 0);
    m_panelHeight = std::max(Height, 0);
    // Without a window, the lane and strip models are sized here, because no control does it for
    // them.
    if (!m_view)
        sizeWindowlessStrips();
    fitVerticalSlider(m_parts.VertScrollPanel->SliderMin());
    ArrangeLanes();
}

void TArrangerModel::sizeWindowlessStrips() {
    forEachLane([this](TLanePanelModel& lane) { lane.SetSize(m_panelWidth, LaneHeight); });
    forEachStrip([this](TBasePanelModel& strip) { strip.SetSize(m_panelWidth, strip.Height()); });
    m_parts.HorScrollPanel->SetSize(m_panelWidth);
}

// With a shift of 100 and LaneHeight 50, the first two lanes whose buttons are down get tops -100
// and -50. A hidden lane keeps Top 0 and Shown false. With a panel 600 high and 28 visible lanes
// (1400 pixels), VertScrollVisible is true.
void TArrangerModel::ArrangeLanes() {
    TLaneLayout layout;
    int32_t y = -m_vertShiftPixels;
    const TButtonPanelModel& buttons = *m_parts.ButtonPanel;
    for (int32_t k = 0; k < TButtonPanelModel::ButtonCount; ++k) {
        const TLaneButton& button = buttons.GetButton(k);
        const std::size_t lane = std::size_t(button.Tag);
        layout.Shown[lane] = button.Down;
        if (!button.Down)
            continue;
        layout.Top[lane] = y;
        y += LaneHeight;
    }
    layout.DummyTop = y;
    layout.DummyHeight = std::max(0, m_panelHeight - y);
    layout.VertScrollVisible = m_panelHeight < LaneHeight * m_visibleLaneCount;
    m_layout = layout;
    // With a view, the view reads Layout() in LanesArranged and places the controls itself.
    if (!m_view) {
        m_parts.ArrangerDummy->SetSize(m_panelWidth, layout.DummyHeight);
        return;
    }
    m_view->LanesArranged();
}

// The project is marked modified even when the change is undone below. The buttons are counted
// after the change, so when hiding a lane would leave one visible, its button goes back down and
// the layout stays as it was.
void TArrangerModel::buttonsChanged(const TLaneButton& Button) {
    modified();
    int32_t down = 0;
    for (int32_t k = 0; k < TButtonPanelModel::ButtonCount; ++k)
        down += m_parts.ButtonPanel->GetButton(k).Down ? 1 : 0;
    if (down < 2) {
        // At least two lanes stay visible: the button is pressed again.
        m_parts.ButtonPanel->SetDown(Button.Tag, true);
        return;
    }
    m_visibleLaneCount = down;
    fitVerticalSlider(m_parts.VertScrollPanel->SliderMin());
    ArrangeLanes();
}

// --- Headers -------------------------------------------------------------------------

void TArrangerModel::audioHeaderChanged(TAudioStatusModel& Header) {
    // A header whose tag is not an audio lane index is ignored.
    if (Header.Tag < 0 || Header.Tag >= AudioLaneCount)
        return;
    TAudioPanelModel& lane = AudioLane(Header.Tag);
    lane.SetMuted(Header.Muted());
    lane.SetVolume(Header.Volume());
    modified();
}

void TArrangerModel::laneHeaderChanged(TLaneStatusModel& Header) {
    const int32_t tag = Header.Tag;
    // A slide header rebuilds only the cue lists. An aux header rebuilds both, aux list first, and
    // header tags outside the slide and aux ranges return without marking the project modified.
    if (tag >= FirstSlideLane && tag < FirstAuxLane) {
        TDiaPanelModel& lane = SlideLane(tag - FirstSlideLane);
        lane.SetInActive(Header.InActive());
        lane.SetTitle(Header.Title());
        BuildAllCueLists();
    } else if (tag >= FirstAuxLane && tag < LaneCount) {
        TAuxPanelModel& lane = AuxLane(tag - FirstAuxLane);
        lane.SetInActive(Header.InActive());
        lane.SetTitle(Header.Title());
        BuildAllLists();
    } else {
        return;
    }
    modified();
}

// Headers of audio lanes and unknown tags are ignored. Button 1 selects from the cue at the
// locator on; any other button selects every cue on the lane.
void TArrangerModel::laneHeaderButtonClicked(TLaneStatusModel& Header, int32_t ButtonTag) {
    TLanePanelModel* lane = m_parts.Lane(Header.Tag);
    if (!lane || Header.Tag < FirstSlideLane)
        return;
    int32_t first = 0;
    if (ButtonTag == 1) {
        // From the cue playing at the locator on.
        const int32_t t = lane->Locator();
        const int32_t covering = lane->CoveringIndex(t);
        // If FirstIndexAtOrAfter gives 2 and some cue covers the locator, the selection starts at
        // index 1, which is the cue playing there.
        first = lane->FirstIndexAtOrAfter(t) - (covering != -1 ? 1 : 0);
    }
    for (int32_t i = 0; i < lane->GetCount(); ++i)
        lane->SetSelected(i, i >= first);
}

// --- What the window forwards -----------------------------------------------------------

void TArrangerModel::ShowTimeInfo(int32_t T) { m_main.ShowTime(T >= 0 ? T : Locator()); }

void TArrangerModel::TriplePlay() {
    if (m_main.StartEnabled())
        m_main.BtnStartClick();
}

// Whether the key was consumed is read from the key itself: the main window sets it to 0 when it
// takes it.
bool TArrangerModel::FormKeyDown(uint16_t& Key, TShiftState Shift) {
    if (Key == KeyF4 && (Shift & ssAlt)) {
        m_main.BringToFront(); // the arranger is never closed by the user
        Key = 0;
        return true;
    }
    m_main.HandlePlayKeys(Key);
    return Key == 0;
}

void TArrangerModel::StatusPanelClick(int32_t Panel) {
    if (Panel != spHover)
        return;
    m_main.ClearMixerOverload();
    SetStatusText(spHover, std::string());
}

// For example, 42 with text 129 gives "42% " followed by language text 129.
void TArrangerModel::ShowProgress(int32_t Percent, int32_t TextNumber) {
    SetStatusText(spHover, std::to_string(Percent) + "% " + show::LLStr(TextNumber));
}

// Out-of-range panels get one shared empty string, so the returned reference stays valid after the
// call.
const std::string& TArrangerModel::StatusText(int32_t Panel) const {
    static const std::string none;
    return Panel >= 0 && Panel < StatusPanelCount ? m_status[std::size_t(Panel)] : none;
}

// Text identical to what the panel already shows does not notify the view.
void TArrangerModel::SetStatusText(int32_t Panel, std::string Text) {
    if (Panel < 0 || Panel >= StatusPanelCount || m_status[std::size_t(Panel)] == Text)
        return;
    m_status[std::size_t(Panel)] = std::move(Text);
    statusChanged(Panel);
}

void TArrangerModel::statusChanged(int32_t Panel) {
    if (m_view)
        m_view->StatusTextChanged(Panel);
}

void TArrangerModel::ShowMarkersAgain() {
    if (m_view)
        m_view->RepaintMarks();
}

// While Loading, there is neither a repaint nor a modified mark; ShowMarkersAgain repaints once
// the project has been read.
void TArrangerModel::markersChanged() {
    if (Loading)
        return;
    if (m_view)
        m_view->RepaintMarks();
    modified();
}

} // namespace arranger
