#include "engine/mm_sound_device.h"

#include "platform/user_message.h"

#include <exception>
#include <utility>

namespace engine {

void TMMSoundDevice::requestStopFromThread() {
    bool postNow = false;
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_stopPending = true;
        postNow = m_nesting == 0;
        run = m_run;
    }
    if (postNow)
        postThreadStop(run);
}

void TMMSoundDevice::postThreadStop(uint64_t Run) {
    platform::postToMainThread(m_token, [this, Run] { stopFromThread(Run); });
}

void TMMSoundDevice::stopFromThread(uint64_t Run) {
    std::string error;
    {
        std::lock_guard lock(m_lock);
        if (Run != m_run)
            return; // a stop of an earlier run
        error = std::exchange(m_threadError, {});
    }
    if (!error.empty())
        fire(OnError);
    try {
        StopDevice();
    } catch (const std::exception& e) {
        try {
            CloseDevice();
        } catch (...) {
        }
        platform::showUserMessage(e.what());
    }
    if (!error.empty())
        platform::showUserMessage(error);
}

} // namespace engine
