#pragma once
// The render tests' fixture: a fresh host with its chain, the options at
// their defaults for renders (mode 0, no time code, home mode off, 44100
// Hz, 5 pictures a second), and helpers that read rendered files back
// through sox and soxi.

#include "mainwin/mixdown/testing/render_host_stand_in.h"

#include "arranger/tests/mixer_fixtures.h"
#include "engine/tests/wave_fixtures.h"
#include "show/settings.h"

#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mixdowntest {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = show::Settings;
        show::Settings.CueSignalMode = 0;
        show::Settings.TcBit16 = false;
        show::Settings.HomeMode = 0;
        show::Settings.SampleFreq = 44100;
        show::Settings.AviRate = 5;
        host = std::make_unique<TRenderHostStandIn>();
    }
    void TearDown() override {
        host.reset();
        show::Settings = m_saved;
        platform::setVolumeHooks({});
        // Renders are large: they go as the test ends, not with the home when
        // the process ends.
        std::error_code ignored;
        fs::remove_all(dir(), ignored);
    }

    /// A folder of this test's own.
    fs::path dir() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return wavetest::scratchDir((std::string("renders-") + info->name()).c_str());
    }

    /// Frames (soxi -s) of a wave file, -1 when soxi cannot read it.
    static int64_t soxiFrames(const fs::path& P) {
        const auto r = platform::testsupport::runProgram({"soxi", "-s", P.string()});
        return r.exitCode == 0 ? std::stoll(r.out) : -1;
    }

    std::unique_ptr<TRenderHostStandIn> host;

private:
    show::TSettings m_saved;
};

} // namespace mixdowntest
