// The show program runs on X11 on a Wayland desktop that offers it, so the
// window layouts can place its windows; a platform the user chose stands.
#include "mainwin/display_platform.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using mainwin::PreferredPlatform;

// One row of the table: the environment variables the case sets, whether a -platform argument was
// given, and the platform PreferredPlatform must return, nullopt meaning it picks none.
struct TCase {
    const char* Name;
    std::map<std::string, std::string> Environment;
    bool PlatformArgument;
    std::optional<std::string> Expected;
};

TEST(DisplayPlatform, WaylandWithX11TakesX11AndAChosenPlatformStands) {
    // Only a Wayland session (WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland) that also has DISPLAY
    // set yields "xcb"; a QT_QPA_PLATFORM value or a -platform argument keeps nullopt even then.
    const TCase Cases[] = {
        {"X11 desktop", {{"DISPLAY", ":0"}}, false, std::nullopt},
        {"Wayland with Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, false, "xcb"},
        {"Wayland session type", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, false, "xcb"},
        {"Wayland without X11", {{"WAYLAND_DISPLAY", "wayland-0"}}, false, std::nullopt},
        {"the user's platform", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
         false, std::nullopt},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, false,
         std::nullopt},
        {"-platform given", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, true, std::nullopt},
        {"no display", {}, false, std::nullopt},
    };
    for (const TCase& Case : Cases) {
        // SCOPED_TRACE puts the case's name on any failure inside this iteration.
        SCOPED_TRACE(Case.Name);
        // The lookup handed to PreferredPlatform returns an empty string for a variable the case
        // does not set, so unset and empty look the same to it.
        const auto Environment = [&Case](const char* Name) {
            const auto Found = Case.Environment.find(Name);
            return Found == Case.Environment.end() ? std::string() : Found->second;
        };
        EXPECT_EQ(PreferredPlatform(Environment, Case.PlatformArgument), Case.Expected);
    }
}

} // namespace
