#include "mainwin/recorder_chain.h"

#include <algorithm>

namespace mainwin {

void TRecordQueue::BufferReady(engine::PWaveHdr lpWaveHdr) {
    // Only this thread pushes into the queue, so the change of the drop
    // count across the push is this buffer's.
    const int64_t droppedBefore = DroppedBytes();
    engine::TMMCustomRingBuffer::BufferReady(lpWaveHdr);
    const int64_t dropped = DroppedBytes() - droppedBefore;
    if (dropped > 0)
        m_switch.Dropped(static_cast<uint32_t>(dropped));
    else if (lpWaveHdr->dwBytesRecorded > 0 && Allocated())
        m_switch.Queued(std::min(lpWaveHdr->dwBytesRecorded, static_cast<uint32_t>(GetBufferSize())));
}

void TRecordWaveFile::BufferReady(engine::PWaveHdr lpWaveHdr) {
    if (BeforeWrite)
        BeforeWrite();
    const TRecordSwitch::TPart part = m_switch.Flushed(lpWaveHdr->dwBytesRecorded);
    if (part.Count == 0 || WriteFailed())
        return;
    // The writer's chunk is its own; it is lent to the file with its
    // recorded part only and given back as it was.
    uint8_t* const data = lpWaveHdr->lpData;
    const uint32_t bytes = lpWaveHdr->dwBytesRecorded;
    lpWaveHdr->lpData = data + part.Skip;
    lpWaveHdr->dwBytesRecorded = part.Count;
    engine::TMMWaveFile::BufferReady(lpWaveHdr);
    lpWaveHdr->lpData = data;
    lpWaveHdr->dwBytesRecorded = bytes;
    if (!WriteFailed())
        m_switch.Written(part.Count);
}

} // namespace mainwin
