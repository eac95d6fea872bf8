#pragma once
// A project settings file whose layout is hostile: a lane shown twice and
// one never, places far off the screen, sizes huge, negative, hexadecimal
// and not numbers at all. Every tool window is marked open.

#include "mainwin/window_layout.h"

#include <cstdio>
#include <string>

namespace mainwin::testing {

inline std::string HostileLayoutCfg() {
    std::string text = "[Environment]\r\nLayoutValid=1\r\n";
    for (int i = 0; i < LaneRowCount; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "[Track%2.2X]\r\n", i);
        // Every row down, lane 9 shown twice and lane 10 never.
        text += std::string(section) + "Active=1\r\nNumber=" + std::to_string(i == 10 ? 9 : i) + "\r\n";
    }
    text += "[MainWindow]\r\nLeft=-7000\r\nTop=99999\r\nWidth=2147483647\r\n"
            "[FindMarkerWindow]\r\nLeft=2147483000\r\nTop=-2147483648\r\nWidth=2147483647\r\nHeight=-5\r\nVisible=1\r\n"
            "[TitleEditor]\r\nLeft=5000\r\nTop=5000\r\nWidth=90\r\nHeight=90\r\nVisible=1\r\n"
            "[StatusWindow]\r\nValid=1\r\nLeft=-100\r\nTop=900\r\nWidth=30000\r\nHeight=88\r\nVisible=1\r\n"
            "[CutterWindow]\r\nLeft=0\r\nTop=0\r\nWidth=0x7FFFFFFF\r\nHeight=$FFFFFFFF\r\n"
            "[ArrangerWindow]\r\nLeft=-1\r\nTop=800\r\nWidth=-20\r\nVisibleTracks=1000\r\n"
            "[TrayEditor]\r\nLeft=1020\r\nTop=767\r\nWidth=50\r\nRows=-3\r\nVisible=1\r\n"
            "[SlideSorter]\r\nLeft=abc\r\nTop=10\r\nWidth=4000\r\nHeight=160\r\nVisible=1\r\n"
            "[VirtualScreenWindow]\r\nLeft=-2147483648\r\nTop=2147483647\r\nVisible=1\r\n";
    return text;
}

} // namespace mainwin::testing
