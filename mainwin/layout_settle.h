#pragma once
// When a layout's places are final. A window manager frames the windows a
// moment after they are shown, in its own time (a busy machine, a slow
// window manager), and a window's frame, the main window's height with its
// title bar and the margins every window gets all change the places a
// layout gives. A layout placed before the frames are final is placed
// again whenever the windows' frames change, once they have been quiet a
// moment, until every open window is framed and the frames stay as they
// are for a settle time, or the cap runs out; a window opened or closed
// meanwhile ends the hold. Without a window manager
// (no window framed) nothing changes a place but the program, and nothing
// is placed again.
//
// Plain data: the window layouts report what the window manager shows,
// this unit decides, so the rules are tested without a display. Times are
// milliseconds on any steady clock.

#include "engine/mm_rect.h"

#include <cstdint>
#include <vector>

namespace mainwin {

using engine::TRect;

/// A window of a layout as the window manager shows it.
struct TFrameReport {
    bool Open = false;
    /// The window manager has framed it (its title bar and border known).
    bool Framed = false;
    /// Its frame, title bar and border included.
    TRect Frame;
    bool operator==(const TFrameReport&) const = default;
};

/// Whether the window manager has framed every open window: with frames
/// that are all final, a layout placed needs no hold.
bool AllFramed(const std::vector<TFrameReport>& Frames);

enum class TSettleStep {
    /// Frames are still arriving.
    Wait,
    /// The frames changed and have been quiet since: place the layout again
    /// and report the windows as they then stand (Placed).
    PlaceAgain,
    /// The places are final (or the cap ran out: TimedOut).
    Done,
    /// A window opened or closed since the placing (the user closed one,
    /// the program is ending): the layout no longer speaks for the
    /// windows, and placing it again would open or close them once more.
    Dropped,
};

class TLayoutSettle {
public:
    struct TTimes {
        /// How long the frames stay unchanged before the layout is placed
        /// again: a window manager answers one placing in several reports.
        int64_t QuietMs = 150;
        /// How long every open window is framed and unchanged before the
        /// places count as final.
        int64_t SteadyMs = 600;
        /// The longest a layout is held, however the frames change.
        int64_t CapMs = 15000;
        /// The most placings again (a window manager that keeps answering).
        int32_t MaxPlacings = 12;
    };

    TLayoutSettle() = default;
    explicit TLayoutSettle(TTimes Times) : m_times(Times) {}

    /// A layout placed at NowMs; Frames are its windows just after. Starts
    /// a new hold, dropping one still running.
    void Start(int64_t NowMs, std::vector<TFrameReport> Frames);
    /// The layout placed again (after PlaceAgain); Frames as they stand.
    void Placed(int64_t NowMs, std::vector<TFrameReport> Frames);
    /// The windows at NowMs; what is to happen now. Once the hold ended,
    /// Done.
    TSettleStep Look(int64_t NowMs, const std::vector<TFrameReport>& Frames);

    bool Holding() const { return m_holding; }
    /// Whether the last hold ended at the cap rather than with steady frames.
    bool TimedOut() const { return m_timedOut; }
    int32_t Placings() const { return m_placings; }

private:
    TSettleStep finish(bool TimedOut);

    TTimes m_times;
    bool m_holding = false;
    bool m_timedOut = false;
    /// Changed since the last placing.
    bool m_changed = false;
    bool m_firstLook = false;
    int32_t m_placings = 0;
    int64_t m_startMs = 0;
    int64_t m_changedMs = 0;
    std::vector<TFrameReport> m_last;
};

} // namespace mainwin
