#include "mainwin/layout_settle.h"

#include <algorithm>
#include <utility>

namespace mainwin {

namespace {

bool anyFramed(const std::vector<TFrameReport>& Frames) {
    return std::any_of(Frames.begin(), Frames.end(),
                       [](const TFrameReport& F) { return F.Open && F.Framed; });
}

bool sameWindowsOpen(const std::vector<TFrameReport>& A, const std::vector<TFrameReport>& B) {
    return std::equal(
        A.begin(), A.end(), B.begin(), B.end(),
        [](const TFrameReport& X, const TFrameReport& Y) { return X.Open == Y.Open; });
}

} // namespace

bool AllFramed(const std::vector<TFrameReport>& Frames) {
    return std::all_of(Frames.begin(), Frames.end(),
                       [](const TFrameReport& F) { return !F.Open || F.Framed; });
}

void TLayoutSettle::Start(int64_t NowMs, std::vector<TFrameReport> Frames) {
    m_holding = true;
    m_timedOut = false;
    m_placings = 0;
    m_startMs = NowMs;
    m_firstLook = true;
    Placed(NowMs, std::move(Frames));
}

void TLayoutSettle::Placed(int64_t NowMs, std::vector<TFrameReport> Frames) {
    m_last = std::move(Frames);
    m_changed = false;
    m_changedMs = NowMs;
}

TSettleStep TLayoutSettle::finish(bool TimedOut) {
    m_holding = false;
    m_timedOut = TimedOut;
    return TSettleStep::Done;
}

TSettleStep TLayoutSettle::Look(int64_t NowMs, const std::vector<TFrameReport>& Frames) {
    if (!m_holding)
        return TSettleStep::Done;
    // The first look comes once the caller's own work after the placing
    // (a project's other windows, say) is done: what is open then is what
    // the hold holds.
    const bool FirstLook = std::exchange(m_firstLook, false);
    if (!FirstLook && !sameWindowsOpen(Frames, m_last)) {
        finish(false);
        return TSettleStep::Dropped;
    }
    if (Frames != m_last) {
        m_last = Frames;
        m_changedMs = NowMs;
        // Only a window manager's frames are waited for: without one the
        // program's own placings are final.
        m_changed = m_changed || anyFramed(Frames);
    }
    const bool Quiet = NowMs - m_changedMs >= m_times.QuietMs;
    if (m_changed && Quiet) {
        if (m_placings >= m_times.MaxPlacings)
            return finish(true);
        ++m_placings;
        m_changed = false;
        return TSettleStep::PlaceAgain;
    }
    if (!m_changed && AllFramed(Frames) && NowMs - m_changedMs >= m_times.SteadyMs)
        return finish(false);
    if (NowMs - m_startMs >= m_times.CapMs) {
        // One last placing with the frames as they are now.
        const bool PlaceLast = std::exchange(m_changed, false);
        finish(true);
        if (!PlaceLast)
            return TSettleStep::Done;
        ++m_placings;
        return TSettleStep::PlaceAgain;
    }
    return TSettleStep::Wait;
}

} // namespace mainwin
