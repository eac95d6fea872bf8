/*
 * Answers start-up questions: fixed version flags and, on x86, CPU family and MMX bit from CPUID
 * leaf 1; elsewhere the defaults.
 */
#include "platform/system_info.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

WindowsVersionFlags windowsVersionFlags() { return {}; }

CpuInfo cpuInfo() {
    CpuInfo info;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        info.family = static_cast<int32_t>((eax >> 8) & 0xF) - 5;
        info.mmx = (edx >> 23) & 1;
    }
#endif
    return info;
}

} // namespace platform
