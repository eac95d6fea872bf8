/*
 * Runs one open wave device as a queue of headers, served by a thread of its own. The owner's
 * calls first ask the port's step hook. write then changes the queue under m_mutex; the other
 * calls post request bits and block until the thread has served them. Each pass of the thread
 * moves due frames through the port, serves the requests, pops finished headers into a done list
 * and delivers it with the lock released, then acknowledges. Positions are stream frames: an
 * output header's first frame is kept in reserved, m_moved counts frames given to the port and
 * m_heard counts frames heard.
 */
#include "platform/wave_stream.h"

#include "platform/clock.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A header's first stream frame is kept in its reserved field while it is
// queued (output): the device's own field, as the system's drivers use it.
int64_t startOf(const WaveHdr* Header) {
    return static_cast<int64_t>(Header->reserved);
}

} // namespace

// m_align is at least 1, so a zero nBlockAlign cannot divide by zero. The thread starts here and
// returns only from a pass whose end request finds the queue empty.
WaveStream::WaveStream(Direction Dir, const WaveFormatEx& Format, std::unique_ptr<WavePort> Port,
                       WaveCallback Callback)
    : m_direction(Dir), m_format(Format), m_align(std::max<int64_t>(Format.nBlockAlign, 1)),
      m_port(std::move(Port)), m_callback(std::move(Callback)) {
    m_thread = std::thread([this] { run(); });
}

WaveStream::~WaveStream() {
    if (!isOpen())
        return;
    // Nobody is left to hear the notices: the headers come back marked done
    // only, and the thread ends with nothing queued.
    m_silentDelivery.store(true);
    // serve handles the reset before the end, so the queue is empty when the end is checked and
    // the thread always returns.
    request(ReqReset | ReqEnd);
    m_thread.join();
    m_port->close();
    m_closed.store(true);
}

int64_t WaveStream::framesOf(const WaveHdr* Header) const {
    // Whole frames only: 4410 bytes with a block of 4 give 1102 frames, and the last 2 bytes never
    // move.
    return static_cast<int64_t>(Header->dwBufferLength) / m_align;
}

int64_t WaveStream::endOf(const WaveHdr* Header) const {
    return startOf(Header) + framesOf(Header);
}

void WaveStream::notifyOpen() {
    if (m_callback)
        m_callback(WaveMessage::Open, nullptr);
}

// ---------------------------------------------------------------------------
// The owner's calls

MMRESULT WaveStream::prepareHeader(WaveHdr* Header) {
    if (!isOpen())
        return MMSYSERR_INVALHANDLE;
    if (!Header || !Header->lpData)
        return MMSYSERR_INVALPARAM;
    // A Silent step answers success without setting WHDR_PREPARED, so a later write of that header
    // gets WAVERR_UNPREPARED.
    const WaveStepAction action = m_port->step(WaveStep::Prepare);
    if (action.kind == WaveStepAction::Kind::Fail)
        return action.error;
    if (action.kind == WaveStepAction::Kind::Normal)
        Header->dwFlags.fetch_or(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::unprepareHeader(WaveHdr* Header) {
    if (!isOpen())
        return MMSYSERR_INVALHANDLE;
    if (!Header)
        return MMSYSERR_INVALPARAM;
    const WaveStepAction action = m_port->step(WaveStep::Unprepare);
    if (action.kind == WaveStepAction::Kind::Fail)
        return action.error;
    if (Header->dwFlags.load() & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (action.kind == WaveStepAction::Kind::Normal)
        Header->dwFlags.fetch_and(~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::write(WaveHdr* Header) {
    if (!isOpen())
        return MMSYSERR_INVALHANDLE;
    if (!Header || !Header->lpData)
        return MMSYSERR_INVALPARAM;
    const uint32_t flags = Header->dwFlags.load();
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    const WaveStepAction action = m_port->step(WaveStep::Write);
    if (action.kind == WaveStepAction::Kind::Fail)
        return action.error;
    std::lock_guard lock(m_mutex);
    Header->dwFlags.store((flags & ~WHDR_DONE) | WHDR_INQUEUE);
    Header->lpNext = nullptr;
    if (m_direction == Direction::Output) {
        // Output headers take consecutive frame ranges: with a block of 4, a first header of 4000
        // bytes starts at 0 and moves m_queuedEnd to 1000, so the next one starts at frame 1000.
        Header->reserved = static_cast<uintptr_t>(m_queuedEnd);
        m_queuedEnd += framesOf(Header);
    } else {
        Header->reserved = 0;
        Header->dwBytesRecorded = 0;
    }
    if (m_tail)
        m_tail->lpNext = Header;
    else
        m_head = Header;
    m_tail = Header;
    // A null cursor means nothing was waiting to move, so this header becomes the next to move and
    // its clock reading is kept as the arrival that ready() gets.
    if (!m_cursor) {
        m_cursor = Header;
        m_arrivalUs = currentClock().microseconds();
    }
    // A Silent write still queues the header, but the first such header becomes the stall point:
    // moving, completion and waits stop before it until a reset clears it.
    if (action.kind == WaveStepAction::Kind::Silent && !m_stallAt)
        m_stallAt = Header;
    poke();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::pause() {
    return control(Direction::Output, WaveStep::Pause, ReqPause);
}

MMRESULT WaveStream::restart() {
    return control(Direction::Output, WaveStep::Restart, ReqRestart);
}

MMRESULT WaveStream::start() {
    return control(Direction::Input, WaveStep::Start, ReqStart);
}

MMRESULT WaveStream::stop() {
    return control(Direction::Input, WaveStep::Stop, ReqStop);
}

MMRESULT WaveStream::reset() {
    if (!isOpen())
        return MMSYSERR_INVALHANDLE;
    const WaveStepAction action = m_port->step(WaveStep::Reset);
    if (action.kind == WaveStepAction::Kind::Fail)
        return action.error;
    if (action.kind == WaveStepAction::Kind::Normal)
        request(ReqReset);
    return MMSYSERR_NOERROR;
}

// Shared by pause, restart, start and stop. The wrong direction gets MMSYSERR_NOTSUPPORTED, and a
// Silent step answers success without asking the thread.
MMRESULT WaveStream::control(Direction For, WaveStep Step, uint32_t What) {
    if (!isOpen())
        return MMSYSERR_INVALHANDLE;
    if (m_direction != For)
        return MMSYSERR_NOTSUPPORTED;
    const WaveStepAction action = m_port->step(Step);
    if (action.kind == WaveStepAction::Kind::Fail)
        return action.error;
    if (action.kind == WaveStepAction::Kind::Normal)
        request(What);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::getPosition(WaveTimeUnit& Unit, int64_t& Value) {
    if (!isOpen())
        return MMSYSERR_INVALHANDLE;
    const WaveStepAction action = m_port->step(WaveStep::Position);
    if (action.kind == WaveStepAction::Kind::Fail)
        return action.error;
    // Unit is left as asked, since both units can be answered: 1000 frames with a block of 4 give
    // 4000 bytes. A Silent step reports 0.
    const int64_t frames = action.kind == WaveStepAction::Kind::Normal ? m_heard.load() : 0;
    Value = Unit == WaveTimeUnit::Bytes ? frames * m_align : frames;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::close() {
    if (!isOpen())
        return MMSYSERR_INVALHANDLE;
    const WaveStepAction action = m_port->step(WaveStep::Close);
    if (action.kind == WaveStepAction::Kind::Fail)
        return action.error;
    // The thread sets m_ended only when no header is queued; otherwise the stream goes on and the
    // caller gets WAVERR_STILLPLAYING.
    request(ReqEnd);
    {
        // A header queued meanwhile keeps the stream going; once ended, the
        // thread changes nothing more.
        std::lock_guard lock(m_mutex);
        if (!m_ended)
            return WAVERR_STILLPLAYING;
    }
    // The thread returns in the same pass that set m_ended, so this join waits for no further
    // work.
    m_thread.join();
    m_port->close();
    m_closed.store(true);
    if (m_callback && action.kind == WaveStepAction::Kind::Normal)
        m_callback(WaveMessage::Close, nullptr);
    return MMSYSERR_NOERROR;
}

// Each call takes a ticket. The thread copies m_asked together with the bits it takes and sets
// m_done to that copy only after serving and delivering. The call therefore returns once its own
// bits have been served and the headers they freed have come back.
void WaveStream::request(uint32_t What) {
    std::unique_lock lock(m_mutex);
    m_requests |= What;
    const uint64_t ticket = ++m_asked;
    poke();
    m_served.wait(lock, [&] { return m_done >= ticket; });
}

// Setting m_interrupt before wake() makes the loop run another pass rather than wait, even when
// the thread is busy at the moment of the poke.
void WaveStream::poke() {
    m_interrupt.store(true);
    m_port->wake();
}

// ---------------------------------------------------------------------------
// The stream's thread

void WaveStream::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // This is cleared before the requests are taken, so a poke arriving after this point
        // forces another pass.
        m_interrupt.store(false);
        const uint32_t requests = std::exchange(m_requests, 0u);
        const uint64_t asked = m_asked;
        // Frames that are due move before a request is served, so a pause or
        // a reset finds everything heard that was due by then.
        const bool moved = m_direction == Direction::Output ? moveOutput() : moveInput();
        serve(requests);
        collectDone();
        WaveHdr* done = std::exchange(m_doneHead, nullptr);
        m_doneTail = nullptr;
        // The lock is released during delivery, so owner calls such as write are not held up by
        // the callback.
        if (done) {
            lock.unlock();
            deliver(done);
            lock.lock();
        }
        // The acknowledgement comes after delivery, which is why reset returns only once its
        // headers are back.
        if (m_done != asked) {
            m_done = asked;
            m_served.notify_all();
        }
        if (m_ended)
            return;
        if (done || moved || requests || m_interrupt.load())
            continue;
        waitForWork(lock);
    }
}

// Tells the port how long it may sleep. Output example: a cursor header at frames 1000-2000 with
// 1400 moved wants 600 more frames, and a head ending at 2000 with 1700 heard sets untilHeard to
// 300. With nothing to move, or only the stall header left, the port is told it is starved. While
// paused, stopped or failed, both values stay 0.
void WaveStream::waitForWork(std::unique_lock<std::mutex>& Lock) {
    int64_t wanted = 0;
    int64_t untilHeard = 0;
    const bool moving = m_direction == Direction::Output ? !m_paused : m_running;
    if (moving && !m_failed) {
        if (m_cursor && m_cursor != m_stallAt) {
            wanted = m_direction == Direction::Output
                         ? endOf(m_cursor) - m_moved
                         : framesOf(m_cursor) -
                               static_cast<int64_t>(m_cursor->dwBytesRecorded) / m_align;
        } else {
            m_port->starved();
        }
        if (m_direction == Direction::Output && m_head && m_head != m_stallAt)
            untilHeard = std::max<int64_t>(endOf(m_head) - m_heard.load(), 0);
    }
    Lock.unlock();
    m_port->wait(wanted, untilHeard, m_interrupt);
    Lock.lock();
}

bool WaveStream::moveOutput() {
    if (m_paused || m_failed)
        return false;
    bool moved = false;
    while (m_cursor && m_cursor != m_stallAt) {
        WaveHdr* header = m_cursor;
        const int64_t end = endOf(header);
        // Fully moved headers are stepped over; a header shorter than one block has its end equal
        // to its start and is skipped at once.
        if (m_moved >= end) {
            m_cursor = header->lpNext;
            continue;
        }
        const int64_t ready = m_port->ready(m_arrivalUs);
        if (ready <= 0)
            break;
        const int64_t frames = std::min(end - m_moved, ready);
        // Byte offset into this header: a header starting at frame 1000, with 1400 frames moved
        // and a block of 4, gives 1600.
        const int64_t offset = (m_moved - startOf(header)) * m_align;
        const int64_t taken = m_port->transfer(header->lpData + offset, frames);
        if (taken < 0) {
            m_failed = true; // a dead device: what is queued waits for a reset
            break;
        }
        if (taken == 0)
            break;
        m_moved += taken;
        moved = true;
    }
    // Frames still in the port are not yet heard: 5000 moved with a latency of 800 gives 4200. The
    // max keeps the heard position from moving back.
    const int64_t unheard = std::clamp<int64_t>(m_port->latency(), 0, m_moved);
    m_heard.store(std::max(m_heard.load(), m_moved - unheard));
    return moved;
}

bool WaveStream::moveInput() {
    if (!m_running || m_failed)
        return false;
    bool moved = false;
    while (m_cursor && m_cursor != m_stallAt) {
        WaveHdr* header = m_cursor;
        const int64_t recorded = static_cast<int64_t>(header->dwBytesRecorded) / m_align;
        const int64_t room = framesOf(header) - recorded;
        if (room <= 0) {
            m_cursor = header->lpNext;
            continue;
        }
        const int64_t ready = m_port->ready(m_arrivalUs);
        if (ready <= 0)
            break;
        const int64_t taken =
            m_port->transfer(header->lpData + recorded * m_align, std::min(room, ready));
        if (taken < 0) {
            m_failed = true;
            break;
        }
        if (taken == 0)
            break;
        header->dwBytesRecorded += static_cast<uint32_t>(taken * m_align);
        m_moved += taken;
        moved = true;
    }
    m_heard.store(m_moved);
    return moved;
}

void WaveStream::serve(uint32_t Requests) {
    if ((Requests & ReqPause) && !m_paused) {
        // Pause is served before restart, so when both are pending in one pass the output ends up
        // playing.
        if (!m_port->pauseStream()) {
            // The port dropped what it had not played: play it again from the
            // last frame heard; the headers are all still here.
            m_moved = m_heard.load();
            m_cursor = m_head;
        }
        m_paused = true;
    }
    if ((Requests & ReqRestart) && m_paused) {
        m_paused = false;
        m_port->resumeStream();
    }
    if ((Requests & ReqStart) && !m_running) {
        m_running = true;
        m_port->resumeStream();
    }
    if ((Requests & ReqStop) && m_running) {
        m_running = false;
        m_port->pauseStream();
        // A head holding any recorded bytes comes back; headers with none stay queued for the next
        // start.
        if (m_head && m_head != m_stallAt && m_head->dwBytesRecorded > 0)
            popHead();
    }
    // An output keeps m_paused, so a paused output stays paused. The stall header is given back
    // too, and every counter starts again from 0.
    if (Requests & ReqReset) {
        if (m_running) {
            m_running = false;
            m_port->pauseStream();
        }
        m_port->drop();
        while (m_head)
            popHead();
        m_cursor = nullptr;
        m_stallAt = nullptr;
        m_queuedEnd = 0;
        m_moved = 0;
        m_heard.store(0);
    }
    if (Requests & ReqEnd)
        m_ended = m_head == nullptr;
}

void WaveStream::collectDone() {
    if (m_direction == Direction::Output) {
        const int64_t heard = m_heard.load();
        // Headers come back in queue order once all their frames are heard, never at or past the
        // stall header.
        while (m_head && m_head != m_stallAt && endOf(m_head) <= heard)
            popHead();
    } else {
        while (m_head && m_head != m_stallAt &&
               static_cast<int64_t>(m_head->dwBytesRecorded) / m_align >= framesOf(m_head))
            popHead();
    }
}

void WaveStream::popHead() {
    WaveHdr* header = m_head;
    m_head = header->lpNext;
    if (!m_head)
        m_tail = nullptr;
    // This keeps the cursor off a header that leaves the queue, since stop and reset pop headers
    // the cursor may point at.
    if (m_cursor == header)
        m_cursor = m_head;
    // The delivery list links through lpNext too; the thread hands the
    // headers on in this order.
    header->lpNext = nullptr;
    if (m_doneTail)
        m_doneTail->lpNext = header;
    else
        m_doneHead = header;
    m_doneTail = header;
}

void WaveStream::deliver(WaveHdr* List) {
    while (List) {
        WaveHdr* header = List;
        List = header->lpNext; // read before the owner may queue it again
        header->lpNext = nullptr;
        header->reserved = 0;
        const uint32_t flags = header->dwFlags.load();
        // The flags are stored after lpNext and reserved are cleared, so an owner that sees
        // WHDR_DONE finds those fields already reset.
        header->dwFlags.store((flags & ~WHDR_INQUEUE) | WHDR_DONE);
        // During destruction m_silentDelivery holds back the notices, but the flags still change.
        if (m_callback && !m_silentDelivery)
            m_callback(WaveMessage::Done, header);
    }
}

} // namespace platform
