#include "arranger/ui/button_panel.h"

#include "engine/ui/drag_manager.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/press_watch.h"
#include "show/ui/show_cursors.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>
#include <array>

namespace arranger {

TPanelButton::TPanelButton(int32_t LaneIndex, uint8_t LaneKind, QWidget* Parent)
    : TMMSpeedButton(Parent), m_laneIndex(LaneIndex), m_laneKind(LaneKind) {
    Tag = LaneIndex;
    setObjectName(QStringLiteral("LaneButton%1").arg(LaneIndex));
}

TButtonPanel::TButtonPanel(QWidget* Parent) : TMMPanel(Parent) {
    setFont(engine::SubstituteFont("Small Fonts", 7));
    resize(20, 200);
    for (int32_t lane = 0; lane < TButtonPanelModel::ButtonCount; ++lane) {
        const TLaneButton& model = *m_model.ButtonByTag(lane);
        auto* button = new TPanelButton(lane, model.Kind, this);
        button->SetCaption(QString::fromStdString(model.Caption));
        button->SetGroupIndex(lane * 100 + 100);
        button->SetAllowAllUp(true);
        button->SetDownColor(engine::clBtnFace);
        button->installEventFilter(this);
        engine::WatchPresses(*button, [this, button] {
            button->CancelPress();
            m_model.SetPressing(false);
        });
        button->OnClick = [this](engine::TMMSpeedButton* sender) {
            m_model.ButtonClicked(sender->Tag, sender->Down());
        };
        engine::TDragManager::Instance().RegisterTarget(
            button,
            {[this, button](QWidget* source, QPoint, engine::TDragState) {
                 const auto* dragged = dynamic_cast<TPanelButton*>(source);
                 return dragged && dragged->parentWidget() == this &&
                        m_model.AcceptsDrop(dragged->LaneIndex(), button->LaneIndex());
             },
             [this, button](QWidget* source, QPoint) {
                 if (const auto* dragged = dynamic_cast<TPanelButton*>(source))
                     m_model.DropButton(dragged->LaneIndex(), button->LaneIndex());
             }});
        m_buttons[std::size_t(lane)] = button;
    }
    m_model.OnViewChanged = [this] { sync(); };
    sync();
}

TButtonPanel::~TButtonPanel() {
    m_model.OnViewChanged = nullptr;
    // A press still held on a button is ended when the window closes, and
    // that happens in the toolkit's part of the destruction, after the model
    // is gone: the buttons' cancels must not reach it then.
    for (TPanelButton* button : m_buttons)
        engine::WatchPresses(*button, {});
}

TPanelButton* TButtonPanel::GetButton(int32_t Index) const {
    return m_buttons[std::size_t(m_model.GetButton(Index).Tag)];
}

TPanelButton* TButtonPanel::ButtonByTag(int32_t Tag) const {
    return m_model.ButtonByTag(Tag) ? m_buttons[std::size_t(Tag)] : nullptr;
}

bool TButtonPanel::SetButtonStates(std::span<const int32_t> Order, std::span<const bool> Downs) {
    return m_model.SetButtonStates(Order, Downs);
}

void TButtonPanel::sync() {
    for (TPanelButton* button : m_buttons) {
        const TLaneButton& state = *m_model.ButtonByTag(button->LaneIndex());
        button->SetDown(state.Down);
        button->SetFontColor(m_model.CaptionColor(state));
    }
    Arrange();
}

namespace {

/// The smallest caption font (pixels): below it no caption could be read.
constexpr int MinCaptionPixels = 5;

/// Whether Caption, drawn centred in a button Height high (and a pixel
/// lower while the button is down), stays between its edges (1 pixel each).
bool fitsBetweenEdges(const QFontMetrics& Metrics, const QString& Caption, int32_t Height) {
    const int baseline = (Height - Metrics.height()) / 2 + Metrics.ascent();
    const QRect glyphs = Metrics.tightBoundingRect(Caption);
    return baseline + glyphs.top() >= 1 && baseline + glyphs.bottom() + 1 <= Height - 2;
}

/// The panel's font, smaller where the buttons are too low for it: every
/// caption shows whole between its button's edges, none runs into the next
/// (a column of a few lanes on a small screen). One font for all: the
/// lowest button decides.
QFont captionFont(const QFont& Panel, int32_t LowestButton, const std::array<QString, 28>& Captions) {
    QFont font = Panel;
    for (int pixels = Panel.pixelSize(); pixels > MinCaptionPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (std::all_of(Captions.begin(), Captions.end(),
                        [&](const QString& c) { return fitsBetweenEdges(metrics, c, LowestButton); }))
            return font;
    }
    font.setPixelSize(std::min(Panel.pixelSize(), MinCaptionPixels));
    return font;
}

} // namespace

int32_t TButtonPanel::columns() const {
    // A caption's text with a pixel above it and the button's two edges
    // below (fitsBetweenEdges).
    const int32_t readable = QFontMetrics(font()).height() + 3;
    return TButtonPanelModel::ColumnsFor(GetInnerRect().height(), readable);
}

int32_t TButtonPanel::WantedWidth() const {
    return columns() * ColumnWidth + (width() - GetInnerRect().width());
}

void TButtonPanel::Arrange() {
    const QRect inner = GetInnerRect();
    const int32_t columnCount = columns();
    const int32_t columnWidth = inner.width() / columnCount;
    int32_t lowest = inner.height();
    std::array<QString, TButtonPanelModel::ButtonCount> captions;
    for (int32_t i = 0; i < TButtonPanelModel::ButtonCount; ++i) {
        const auto cell = TButtonPanelModel::ButtonCell(i, columnCount, inner.top(), inner.height());
        TPanelButton* button = GetButton(i);
        const int32_t left = inner.left() + cell.Column * columnWidth;
        const int32_t right = cell.Column + 1 == columnCount ? inner.left() + inner.width() : left + columnWidth;
        button->setGeometry(left, cell.Top, right - left, cell.Height);
        lowest = std::min(lowest, cell.Height);
        captions[std::size_t(i)] = button->Caption();
    }
    const QFont caption = captionFont(font(), lowest, captions);
    for (TPanelButton* button : m_buttons)
        button->setFont(caption);
    if (OnWidthWanted && WantedWidth() != width()) {
        const int32_t arranged = width();
        OnWidthWanted(WantedWidth());
        // Resized inside the resize event the toolkit sends a hidden panel as
        // its window first shows, the panel gets no event for its new width:
        // the buttons take it here, or they keep the old columns' widths. A
        // shown panel gets its resize event and arranges itself there.
        if (!isVisible() && width() != arranged)
            Arrange();
    }
}

void TButtonPanel::resizeEvent(QResizeEvent* event) {
    TMMPanel::resizeEvent(event);
    Arrange();
}

void TButtonPanel::BevelChanged() {
    TMMPanel::BevelChanged();
    Arrange();
}

bool TButtonPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* button = dynamic_cast<TPanelButton*>(watched);
    if (!button)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_model.SetPressing(true);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_model.SetPressing(false);
        break;
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (m_model.Pressing() && !engine::TDragManager::Instance().Dragging() &&
            TButtonPanelModel::LeavesVertically(p.x(), p.y(), button->width(), button->height())) {
            startDrag(button);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void TButtonPanel::startDrag(TPanelButton* Button) {
    Button->CancelPress();
    engine::TDragManager::Instance().BeginDrag(
        Button, show::ScreenCursor(show::crBtnDrag),
        [this](QWidget*, QWidget*) { m_model.SetPressing(false); });
}

} // namespace arranger
