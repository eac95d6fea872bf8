#pragma once
// Recording chain elements for the chain, trigger and wave file tests: each
// writes "<name>.<operation>" into a shared log and then does what the base
// does; the source delivers a counted amount of data.

#include "engine/mm_dsp_component.h"
#include "engine/mm_sound_device.h"

#include "platform/main_thread.h"
#include "platform/user_message.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dsptest {

using namespace engine;

/// A call log that the pump thread and the main thread may both write.
class CallLog {
public:
    void add(std::string entry) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_entries, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

template <class Base> class Recording : public Base {
public:
    Recording(CallLog& log, std::string name, bool input = true, bool output = true)
        : m_log(log), m_name(std::move(name)), m_input(input), m_output(output) {}

    bool PublishesInput() const override { return m_input; }
    bool PublishesOutput() const override { return m_output; }

    void Open() override {
        note("Open");
        Base::Open();
    }
    void Close() override {
        note("Close");
        Base::Close();
    }
    void Start() override {
        note("Start");
        Base::Start();
    }
    void Pause() override {
        note("Pause");
        Base::Pause();
    }
    void Restart() override {
        note("Restart");
        Base::Restart();
    }
    void Stop() override {
        note("Stop");
        Base::Stop();
    }
    void Reset() override {
        note("Reset");
        Base::Reset();
    }
    void SetBufferSize(int32_t Size) override {
        note("SetBufferSize " + std::to_string(Size));
        Base::SetBufferSize(Size);
    }

protected:
    void note(const std::string& what) { m_log.add(m_name + "." + what); }

private:
    CallLog& m_log;
    std::string m_name;
    bool m_input;
    bool m_output;
};

/// A plain element that passes buffers on.
using Element = Recording<TMMDSPComponent>;
/// A sound component without a device: it only forwards its operations.
using Sound = Recording<TMMCustomSoundComponent>;

/// A source of Total bytes, counting 0, 1, 2, ... (mod 251, so that a
/// shifted or repeated block shows). Each load fills up to the asked length
/// and reports more data while some is left.
class CountingSource : public Element {
public:
    CountingSource(CallLog& log, std::string name, int64_t total)
        : Element(log, std::move(name), false, true), m_total(total) {}

    void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override {
        TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
        const int64_t n = std::min<int64_t>(lpWaveHdr->dwBufferLength, m_total - m_done);
        for (int64_t i = 0; i < n; ++i)
            lpWaveHdr->lpData[i] = static_cast<uint8_t>((m_done + i) % 251);
        m_done += n;
        lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(n);
        MoreBuffers = n > 0 && m_done < m_total;
    }
    void rewind() { m_done = 0; }

private:
    int64_t m_total;
    int64_t m_done = 0;
};

/// A sink that keeps every byte handed to it.
class CollectingSink : public Element {
public:
    CollectingSink(CallLog& log, std::string name) : Element(log, std::move(name), true, false) {}

    void BufferReady(PWaveHdr lpWaveHdr) override {
        TMMDSPComponent::BufferReady(lpWaveHdr);
        std::lock_guard lock(m_mutex);
        m_data.insert(m_data.end(), lpWaveHdr->lpData,
                      lpWaveHdr->lpData + lpWaveHdr->dwBytesRecorded);
        ++m_buffers;
    }
    std::vector<uint8_t> data() {
        std::lock_guard lock(m_mutex);
        return m_data;
    }
    int buffers() {
        std::lock_guard lock(m_mutex);
        return m_buffers;
    }

private:
    std::mutex m_mutex;
    std::vector<uint8_t> m_data;
    int m_buffers = 0;
};

/// A DSP thread that runs the given body once; joined when it goes.
class BodyThread final : public TMMDSPThread {
public:
    BodyThread(TMMDSPComponent* owner, std::function<void()> body)
        : TMMDSPThread(owner), m_body(std::move(body)) {}
    ~BodyThread() override { endThreadsFirst(this); }

protected:
    void Execute() override { m_body(); }

private:
    std::function<void()> m_body;
};

/// The bytes a CountingSource delivers in all.
inline std::vector<uint8_t> countingBytes(int64_t total) {
    std::vector<uint8_t> bytes(static_cast<size_t>(total));
    for (int64_t i = 0; i < total; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 251);
    return bytes;
}

/// Makes the calling thread the main thread, runs what an earlier test left
/// posted, and keeps the user messages shown while it lives (checking that
/// they are shown in the main thread).
class RecordedMessages {
public:
    RecordedMessages() {
        platform::setMainThread();
        platform::processPostedTasks();
        m_previous = platform::setUserMessageHandler([this](std::string_view text) {
            EXPECT_TRUE(platform::isMainThread()) << "a message shown outside the main thread";
            texts.emplace_back(text);
        });
    }
    ~RecordedMessages() {
        platform::processPostedTasks();
        platform::setUserMessageHandler(m_previous);
    }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    std::vector<std::string> texts;

private:
    platform::UserMessageHandler m_previous;
};

/// Counts a sound device's stops and errors, and checks that both come in
/// the main thread.
inline void countStopsAndErrors(TMMSoundDevice& Device, int& Stops, int& Errors) {
    Device.OnStop = [&Stops](TObject*) {
        EXPECT_TRUE(platform::isMainThread()) << "OnStop outside the main thread";
        ++Stops;
    };
    Device.OnError = [&Errors](TObject*) {
        EXPECT_TRUE(platform::isMainThread()) << "OnError outside the main thread";
        ++Errors;
    };
}

/// Runs the main thread's posted work until Done holds; false when a
/// minute of real time passes first (a hung test fails instead of hanging).
inline bool pumpMainUntil(const std::function<bool()>& Done) {
    const auto guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        platform::waitForPostedTasks(5);
    }
    return true;
}

/// A PCM format block.
inline WaveFormatBlock pcmBlock(int32_t bits, int32_t channels, int32_t rate) {
    WaveFormatBlock block{};
    InitPCMFormat(block.Format, bits, channels, rate);
    return block;
}

} // namespace dsptest
