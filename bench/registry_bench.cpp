// Writing a whole settings set in one batch must stay far below a second.
#include "platform/registry.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

// Each pass writes 250 integer values, Key0 to Key249, spread over the 30 subkeys S0 to S29 (i %
// 30), all inside one Batch. Each value adds the iteration count, so a later pass writes different
// data.
static void WriteSettingsBatch(benchmark::State& state) {
    // mkdtemp overwrites the XXXXXX in place, so home holds the created folder's name afterwards.
    std::string home = (std::filesystem::temp_directory_path() / "kaleon-bench-XXXXXX").string();
    ::mkdtemp(home.data());
    ::setenv("KALEON_HOME", home.c_str(), 1);
    // The reset comes after KALEON_HOME is set, so the singleton is reset while the temporary home
    // is in place.
    platform::Registry::instance().reset();
    for (auto _ : state) {
        // The batch lives for exactly one pass, so whatever it does when it goes out of scope is
        // timed too.
        platform::Registry::Batch batch;
        for (int i = 0; i < 250; ++i)
            platform::Registry::instance().writeValue(platform::HKEY_CURRENT_USER,
                                                      "Software\\Velmark\\Kaleon\\5.0\\Options\\S" +
                                                          std::to_string(i % 30),
                                                      "Key" + std::to_string(i),
                                                      platform::RegValue::fromInteger(i + state.iterations()));
    }
    // Only the folder is removed; KALEON_HOME still names it afterwards.
    std::filesystem::remove_all(home);
}
BENCHMARK(WriteSettingsBatch)->Unit(benchmark::kMillisecond);
