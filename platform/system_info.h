#pragma once
// What the engine asks of the machine at start-up.

#include <cstdint>

namespace platform {

struct WindowsVersionFlags {
    bool windows95 = false;
    bool windows98 = false;
    bool nt3 = false;
    bool nt4OrLater = true; // this system behaves as the NT family from version 4 on
    bool nt = true;
};

WindowsVersionFlags windowsVersionFlags();

struct CpuInfo {
    int32_t family = 0; // CPUID leaf 1 family (bits 8-11) minus 5; 0 without CPUID
    bool mmx = false;   // CPUID leaf 1 EDX bit 23
};

CpuInfo cpuInfo();

} // namespace platform
