#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class SystemClock : public Clock {
public:
    int64_t microseconds() const override {
        using namespace std::chrono;
        return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMicroseconds(int64_t us) override {
        if (us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
};

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

} // namespace

Clock& currentClock() { return *g_clock.load(std::memory_order_acquire); }

void setClock(Clock* c) { g_clock.store(c ? c : &g_systemClock, std::memory_order_release); }

} // namespace platform
