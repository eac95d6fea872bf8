/*
 * Moves the system mouse pointer through a replaceable service. Callers reach the installed object
 * through PointerService; SetPointerService swaps it, and null falls back to the default.
 */
#include "engine/ui/pointer_service.h"

#include <QCursor>
#include <QGuiApplication>

namespace engine {

namespace {

class SystemPointer : public TPointerService {
public:
    void MoveTo(const QPoint& Global) override {
        // Without a screen there is no pointer to move.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return;
        QCursor::setPos(Global);
    }
};

SystemPointer g_system;
TPointerService* g_service = &g_system;

} // namespace

TPointerService& PointerService() {
    return *g_service;
}

void SetPointerService(TPointerService* Service) {
    // Callers always get a usable object, since null selects the default system pointer.
    g_service = Service ? Service : &g_system;
}

} // namespace engine
