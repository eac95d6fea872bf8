#pragma once
// The one place where windows open popup menus (a lane's menu at the
// pointer, a header's menu). The default shows the menu without waiting for
// it (no nested event loop); tests install their own service to see which
// menu opened where. Main thread.

#include <QPoint>

class QMenu;

namespace engine {

class TPopupService {
public:
    virtual ~TPopupService() = default;
    /// Opens Menu at Global (screen coordinates).
    virtual void Popup(QMenu& Menu, const QPoint& Global) = 0;
};

/// The installed service (the menu's own popup unless a test installed one).
TPopupService& PopupService();
/// Installs Service (not owned); null restores the default.
void SetPopupService(TPopupService* Service);

} // namespace engine
