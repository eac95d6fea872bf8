/*
 * Implements the "Hardware" status window as the link's THardwareView. The constructor builds one
 * panel with a right-click popup that has a submenu of checkable items for each indicator kind;
 * each item toggles its indicator. Indicators are created on demand and kept in per-kind slot
 * arrays, where a null slot means not shown. New projector indicators take their values from the
 * link's arrays, while relay and voltage values are cached here so indicators created later start
 * right. The window registers itself as the link's view on construction and unregisters only if it
 * still holds that role.
 */
#include "control/hardware_window.h"

#include "control/indicator_place.h"
#include "show/language_texts.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace control {
namespace {

// Looks up a numbered language text and converts it for Qt.
QString text(int number) {
    return QString::fromStdString(show::LLStr(number));
}

// Numbers 0..15 give the letters A..P.
QString projectorLetter(int nr) {
    return QString(QChar('A' + nr));
}

} // namespace

THardwareWindow::THardwareWindow(THardware& Link, QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_link(Link) {
    setObjectName("Hardware");
    setWindowTitle(" KALEON  " + text(145));
    // Keys reach the window itself: the indicators take no focus.
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new QWidget(this);
    m_panel->setObjectName("IndicatorPanel");
    // A custom policy makes a right click emit customContextMenuRequested, and the lambda below
    // pops the menu at that point in global coordinates.
    m_panel->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // Room for the three projectors shown by default, side by side.
    resize(3 * TProjektor::kWidth, TProjektor::kHeight + 2 * kProjectorGridY);
    buildMenu();
    connect(m_panel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_panel->mapToGlobal(at)); });

    // From here on the link pushes its shown values through the THardwareView overrides below.
    m_link.SetView(this);
}

THardwareWindow::~THardwareWindow() {
    // The view is cleared only while it is still this window, so a window that replaced this one
    // as the view stays attached.
    if (m_link.View() == this)
        m_link.SetView(nullptr);
}

void THardwareWindow::buildMenu() {
    m_popup = new QMenu(this);
    m_popup->setObjectName("IndicatorMenu");
    struct Group {
        TIndicatorKind kind;
        int caption;
        const char* name;
    };
    // The captions are language text numbers. Each name also seeds item names such as
    // "ProjectorMenu3", which create() later turns into indicator names.
    static constexpr Group groups[] = {{TIndicatorKind::Projector, 394, "ProjectorMenu"},
                                       {TIndicatorKind::Relay, 395, "RelayMenu"},
                                       {TIndicatorKind::Voltage, 396, "VoltageMenu"}};
    for (const Group& g : groups) {
        QMenu* sub = m_popup->addMenu(text(g.caption));
        sub->setObjectName(g.name);
        const int count = g.kind == TIndicatorKind::Projector ? THardware::kProjectorCount
                          : g.kind == TIndicatorKind::Relay   ? THardware::kRelayCount
                                                              : THardware::kVoltageCount;
        for (int nr = 0; nr < count; ++nr) {
            // Relays are labelled by TRelais::letter, while projectors and voltage channels share
            // the A..P letters.
            QString label = g.kind == TIndicatorKind::Relay ? QString(TRelais::letter(nr))
                                                            : projectorLetter(nr);
            QAction* item = sub->addAction(label);
            item->setObjectName(QString(g.name) + QString::number(nr));
            item->setCheckable(true);
            const TIndicatorKind kind = g.kind;
            connect(item, &QAction::triggered, this,
                    [this, kind, nr] { ToggleIndicator(kind, nr); });
            switch (g.kind) {
            case TIndicatorKind::Projector:
                m_projectorItems[nr] = item;
                break;
            case TIndicatorKind::Relay:
                m_relayItems[nr] = item;
                break;
            case TIndicatorKind::Voltage:
                m_voltageItems[nr] = item;
                break;
            }
        }
    }
    // Check marks are refreshed just before the menu opens, so they also reflect indicators placed
    // or removed through SetIndicatorPlace.
    connect(m_popup, &QMenu::aboutToShow, this, &THardwareWindow::updateChecks);
}

void THardwareWindow::updateChecks() {
    for (int nr = 0; nr < THardware::kProjectorCount; ++nr)
        m_projectorItems[nr]->setChecked(m_projectors[nr] != nullptr);
    for (int nr = 0; nr < THardware::kRelayCount; ++nr)
        m_relayItems[nr]->setChecked(m_relays[nr] != nullptr);
    for (int nr = 0; nr < THardware::kVoltageCount; ++nr)
        m_voltageItems[nr]->setChecked(m_voltages[nr] != nullptr);
}

// This also serves as the range check: a number outside its kind's count gives nullptr, and every
// public caller tests it before touching slot(), whose at() would throw.
QAction* THardwareWindow::MenuItem(TIndicatorKind Kind, int Nr) const {
    switch (Kind) {
    case TIndicatorKind::Projector:
        return Nr >= 0 && Nr < THardware::kProjectorCount ? m_projectorItems[Nr] : nullptr;
    case TIndicatorKind::Relay:
        return Nr >= 0 && Nr < THardware::kRelayCount ? m_relayItems[Nr] : nullptr;
    case TIndicatorKind::Voltage:
        return Nr >= 0 && Nr < THardware::kVoltageCount ? m_voltageItems[Nr] : nullptr;
    }
    return nullptr;
}

// Returns a reference so callers can store or clear the pointer in place. Voltage leaves the
// switch and is handled by the final return.
control::IndicatorPanel*& THardwareWindow::slot(TIndicatorKind kind, int nr) {
    switch (kind) {
    case TIndicatorKind::Projector:
        return m_projectors.at(static_cast<size_t>(nr));
    case TIndicatorKind::Relay:
        return m_relays.at(static_cast<size_t>(nr));
    case TIndicatorKind::Voltage:
        break;
    }
    return m_voltages.at(static_cast<size_t>(nr));
}

control::IndicatorPanel* THardwareWindow::Indicator(TIndicatorKind Kind, int Nr) const {
    if (!MenuItem(Kind, Nr))
        return nullptr;
    // slot() is non-const but only read here.
    return const_cast<THardwareWindow*>(this)->slot(Kind, Nr);
}

// Precondition: the kind and number are already range-checked. A projector's snap is bit nr of the
// link's mask, so mask 0x0005 with nr 2 gives (5 >> 2) & 1 = 1.
control::IndicatorPanel* THardwareWindow::create(TIndicatorKind kind, int nr) {
    control::IndicatorPanel* indicator = nullptr;
    const auto n = static_cast<uint16_t>(nr);
    switch (kind) {
    case TIndicatorKind::Projector: {
        auto* p = new TProjektor(m_panel, n);
        p->SetGridX(kProjectorGridX);
        p->SetGridY(kProjectorGridY);
        p->SetPos(m_link.Positions()[nr]);
        p->SetHell(static_cast<uint16_t>(m_link.Levels()[nr]));
        p->SetSnap((m_link.SnapMask() >> nr) & 1);
        indicator = p;
        break;
    }
    case TIndicatorKind::Relay: {
        auto* r = new TRelais(m_panel, n);
        r->SetGridX(kSmallGrid);
        r->SetGridY(kSmallGrid);
        r->SetState(m_relayStates[nr]);
        indicator = r;
        break;
    }
    case TIndicatorKind::Voltage: {
        auto* d = new TDimmer(m_panel, n);
        d->SetGridX(kSmallGrid);
        d->SetGridY(kSmallGrid);
        d->SetVolt(m_volts[nr]);
        indicator = d;
        break;
    }
    }
    // An item name "RelayMenu4" becomes the indicator name "Relay4".
    indicator->setObjectName(MenuItem(kind, nr)->objectName().replace("Menu", ""));
    indicator->show();
    return indicator;
}

void THardwareWindow::ToggleIndicator(TIndicatorKind Kind, int Nr) {
    if (!MenuItem(Kind, Nr))
        return;
    // A shown indicator is removed, which is the unchecked menu item's meaning.
    if (Indicator(Kind, Nr)) {
        SetIndicatorPlace(Kind, Nr, std::nullopt);
        return;
    }
    // Each new indicator where it can be seen: the first free place of its
    // raster, and the window grows when the panel is full.
    std::vector<engine::TRect> shown;
    // Every indicator on the panel becomes an occupied rectangle with its right and bottom at x +
    // width and y + height.
    for (const QObject* child : m_panel->children())
        if (const auto* w = qobject_cast<const control::IndicatorPanel*>(child))
            shown.push_back({w->x(), w->y(), w->x() + w->width(), w->y() + w->height()});
    const bool projector = Kind == TIndicatorKind::Projector;
    const int width = projector ? TProjektor::kWidth : TRelais::kWidth;
    const int height = projector ? TProjektor::kHeight : TRelais::kHeight;
    const int gridX = projector ? kProjectorGridX : kSmallGrid;
    const int gridY = projector ? kProjectorGridY : kSmallGrid;
    const engine::TPoint place =
        FirstFreeIndicatorPlace(shown, width, height, gridX, gridY, m_panel->width());
    SetIndicatorPlace(Kind, Nr, place);
    // If the new place reaches past the panel, the window grows by exactly the missing amount; the
    // layout has zero margins, so the panel grows the same. For example, with a 216-wide panel and
    // a place at X 216, the window widens by the indicator's width.
    const QSize need(std::max(m_panel->width(), place.X + width),
                     std::max(m_panel->height(), place.Y + height));
    if (need != m_panel->size())
        resize(size() + need - m_panel->size());
}

std::optional<engine::TPoint> THardwareWindow::IndicatorPlace(TIndicatorKind Kind, int Nr) const {
    const control::IndicatorPanel* indicator = Indicator(Kind, Nr);
    if (!indicator)
        return std::nullopt;
    return engine::TPoint{indicator->x(), indicator->y()};
}

void THardwareWindow::SetIndicatorPlace(TIndicatorKind Kind, int Nr,
                                        std::optional<engine::TPoint> Place) {
    if (!MenuItem(Kind, Nr))
        return;
    control::IndicatorPanel*& indicator = slot(Kind, Nr);
    if (!Place) {
        // Deleting the widget takes it off the panel, and nulling the slot makes Indicator()
        // report it as not shown.
        delete indicator;
        indicator = nullptr;
        return;
    }
    // An indicator that is already shown is only moved, and its state stays as it is.
    if (!indicator)
        indicator = create(Kind, Nr);
    indicator->move(Place->X, Place->Y);
}

// ------------------------------------------------------------ shown values

void THardwareWindow::ShowProjectorPos(int Projector, uint16_t Pos) {
    // Only a shown indicator is updated, because create() reads current projector values from the
    // link. The static_cast relies on projector slots holding only the TProjektor objects that
    // create() makes.
    if (auto* p = static_cast<TProjektor*>(Indicator(TIndicatorKind::Projector, Projector)))
        p->SetPos(Pos);
}

void THardwareWindow::ShowProjectorHell(int Projector, uint16_t Hell) {
    if (auto* p = static_cast<TProjektor*>(Indicator(TIndicatorKind::Projector, Projector)))
        p->SetHell(Hell);
}

void THardwareWindow::ShowProjectorSnap(int Projector, bool Snap) {
    if (auto* p = static_cast<TProjektor*>(Indicator(TIndicatorKind::Projector, Projector)))
        p->SetSnap(Snap);
}

void THardwareWindow::ShowRelaisState(int Relay, bool State) {
    // An explicit range check is needed here because the cache below is indexed before Indicator()
    // checks the number.
    if (Relay < 0 || Relay >= THardware::kRelayCount)
        return;
    // Cached so that a relay indicator created later shows the last state.
    m_relayStates[Relay] = State;
    if (auto* r = static_cast<TRelais*>(Indicator(TIndicatorKind::Relay, Relay)))
        r->SetState(State);
}

void THardwareWindow::ShowDimmerVolt(int Channel, uint16_t Volt) {
    if (Channel < 0 || Channel >= THardware::kVoltageCount)
        return;
    // The same cache applies to voltage indicators created later.
    m_volts[Channel] = Volt;
    if (auto* d = static_cast<TDimmer*>(Indicator(TIndicatorKind::Voltage, Channel)))
        d->SetVolt(Volt);
}

// ------------------------------------------------------------------- keys

void THardwareWindow::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // The handler may rewrite the key; 0 means it was consumed, and any other value goes to
    // QWidget's default handling.
    if (OnKey)
        OnKey(key);
    if (key == 0)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

} // namespace control
