#pragma once
// What the recorder's tests share: dialogs that answer from a script and
// record what they showed, and a bench that runs the recorder against the
// virtual input on a ManualClock.

#include "mainwin/recorder_dialogs.h"
#include "mainwin/recorder_model.h"

#include "engine/tests/wave_fixtures.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/virtual_wave_device.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace recordertest {

namespace fs = std::filesystem;
using wavetest::Bytes;

class FakeDialogs : public mainwin::TRecorderDialogs {
public:
    /// The save dialog's answers in turn; nothing (cancel) when they run out.
    std::deque<std::optional<std::string>> names;
    /// AskYesNo's answers in turn; Yes when they run out.
    std::deque<bool> answers;
    std::vector<fs::path> folders;
    std::vector<std::string> questions;
    std::vector<std::string> warnings;

    std::optional<std::string> AskSaveFileName(const fs::path& Folder) override {
        folders.push_back(Folder);
        if (names.empty())
            return std::nullopt;
        std::optional<std::string> name = names.front();
        names.pop_front();
        return name;
    }
    bool AskYesNo(const std::string& Text) override {
        questions.push_back(Text);
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowWarning(const std::string& Text) override { warnings.push_back(Text); }
};

/// Polls Done (running the main thread's hand-overs meanwhile) for up to
/// TimeoutMs of real time; its last value.
template <typename F>
bool pollFor(F Done, int TimeoutMs = platform::testsupport::WaitCapMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return Done();
        platform::runPendingHandOvers();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

/// soxi's reading of a file: samples and rate; -1 when it cannot read it.
struct SoxiInfo {
    int64_t samples = -1;
    int64_t rate = -1;
};
inline SoxiInfo soxi(const fs::path& File) {
    using platform::testsupport::runProgram;
    const auto samples = runProgram({"soxi", "-s", File.string()});
    const auto rate = runProgram({"soxi", "-r", File.string()});
    if (samples.exitCode != 0 || rate.exitCode != 0)
        return {};
    return {std::stoll(samples.out), std::stoll(rate.out)};
}

/// Makes a WAV file with sox from the arguments after the output name.
inline void soxMake(const fs::path& File, const std::vector<std::string>& Arguments) {
    std::vector<std::string> argv{"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", File.string()};
    argv.insert(argv.end(), Arguments.begin(), Arguments.end());
    const auto r = platform::testsupport::runProgram(argv);
    ASSERT_EQ(r.exitCode, 0) << File;
}

/// Where Slice lies in Whole (byte offsets at frame starts).
inline std::vector<size_t> findAll(const Bytes& Whole, const Bytes& Slice) {
    std::vector<size_t> at;
    if (Slice.empty() || Slice.size() > Whole.size())
        return at;
    for (size_t i = 0; i + Slice.size() <= Whole.size(); i += 4)
        if (std::equal(Slice.begin(), Slice.end(), Whole.begin() + std::ptrdiff_t(i)))
            at.push_back(i);
    return at;
}

/// The recorder on the virtual input, paced by a ManualClock.
class RecorderBench {
public:
    static constexpr int32_t BufferBytes = mainwin::TRecorderModel::InputBufferSize;

    /// Selection: "virtual:source=FILE" and the like.
    explicit RecorderBench(const std::string& Selection) : m_devices(Selection) {}
    ~RecorderBench() {
        model.reset();
        platform::processPostedTasks();
    }

    platform::VirtualWaveDevice& device() { return *m_devices.virtualDevice(); }

    /// The window's creation.
    mainwin::TRecorderModel& open() {
        model = std::make_unique<mainwin::TRecorderModel>(dialogs, memory);
        return *model;
    }
    /// SetTargetFile; the input's time starts now.
    void target(const fs::path& File) {
        model->SetTargetFile(File.string());
        m_startUs = clock.microseconds();
    }
    /// The model started its input anew (a new file or rate): its time
    /// starts now.
    void inputRestarted() { m_startUs = clock.microseconds(); }
    /// What a step waits for after moving the clock.
    enum Settle {
        Nothing = 0,
        Input = 1,  ///< the input has handed on every buffer that is due
        Writer = 2, ///< the writer has written what it was asked to
        Both = 3,
    };
    /// Moves the clock by Ms in steps of 10 ms. The clock would run far
    /// ahead of real time, so each step waits for the threads as asked:
    /// without Writer the queue fills faster than any disk could empty it.
    void run(int64_t Ms, Settle Waits = Both) {
        for (int64_t t = 0; t < Ms; t += 10) {
            clock.advance(10000);
            device().settle();
            if (Waits & Input)
                settleInput();
            if (Waits & Writer) {
                ASSERT_TRUE(pollFor([&] { return !model->WavRingBuffer().Busy(); })) << "the writer hangs";
            }
            platform::processPostedTasks();
        }
    }
    /// Bytes of the source the input has recorded by now.
    int64_t dueBytes() const {
        const int64_t frames = (clock.microseconds() - m_startUs) * 44100 / 1000000;
        return frames * 4 / BufferBytes * BufferBytes;
    }
    /// Waits until the input has handed on every buffer that is due.
    void settleInput() {
        const int64_t due = dueBytes();
        pollFor([&] { return model->Switch().OfferedBytes() >= due; });
        ASSERT_GE(model->Switch().OfferedBytes(), due) << "the input fell behind the clock";
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    FakeDialogs dialogs;
    mainwin::TRecorderMemory memory;
    std::unique_ptr<mainwin::TRecorderModel> model;

private:
    platform::ScopedWaveDevices m_devices;
    int64_t m_startUs = 0;
};

} // namespace recordertest
