#pragma once
// Binds the platform's "call on the main thread" to Qt's event loop. Qt
// programs call this once after creating their application object.

class QCoreApplication;

namespace platform {

void installQtMainThread(QCoreApplication& app);

} // namespace platform
