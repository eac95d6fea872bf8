/*
 * Opens popup menus through a replaceable service. It defaults to QMenu::popup, and passing null
 * to SetPopupService restores that default.
 */
#include "engine/ui/popup_service.h"

#include <QMenu>

namespace engine {

namespace {

class MenuPopup : public TPopupService {
public:
    void Popup(QMenu& Menu, const QPoint& Global) override { Menu.popup(Global); }
};

MenuPopup g_default;
TPopupService* g_service = &g_default;

} // namespace

TPopupService& PopupService() {
    return *g_service;
}

void SetPopupService(TPopupService* Service) {
    g_service = Service ? Service : &g_default;
}

} // namespace engine
