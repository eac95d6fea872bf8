#pragma once
// The main of a benchmark program that paints windows: offscreen unless a
// platform is chosen, with the Qt application and the main thread set up
// around the runs.

#include "platform/main_thread.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace benchsupport {

/// Runs the registered benchmarks; AfterRuns (if any) tidies up while the
/// application still exists.
inline int RunWindowBenchmarks(int argc, char** argv, void (*AfterRuns)() = nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::setMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (AfterRuns)
        AfterRuns();
    return 0;
}

} // namespace benchsupport
