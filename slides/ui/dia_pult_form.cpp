/*
 * The light table window: a TDiaGrid of whole cells beside a vertical scroll bar, over a
 * TLightTableModel. Cells are drawn from the slide store by place number. Presses, arrow keys and
 * drops go to the model, and a right press on a place opens the command menu after its states are
 * refreshed. The scroll bar value is the single source of the grid's top row. The window's size
 * and LightTableRect are kept in step with whole cells: SetCells derives the window size from cell
 * counts, resizeEvent turns sizes back into cells, and m_sizing and m_loading stop these from
 * feeding back or overwriting the stored rectangle too early.
 */
#include "slides/ui/dia_pult_form.h"

#include "slides/ui/tray_form.h"

#include "show/language_texts.h"
#include "show/settings.h"
#include "show/ui/snap_after_drag.h"

#include "engine/ui/popup_service.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

namespace slides {

namespace {

// These cell dimensions are shared by the grid and the size/cell conversions, so window size
// increments match whole cells.
constexpr int CellW = TLightTableModel::CellWidth;
constexpr int CellH = TLightTableModel::CellHeight;

} // namespace

TFrameMetrics TDiaPultForm::FrameMetrics() {
    // The client area is the window here: no frame, and the scroll bar is
    // part of the client.
    TFrameMetrics Frame;
    Frame.FrameHeight = 0;
    Frame.CaptionAndFrameHeight = 0;
    Frame.ScrollBarWidth = 16;
    return Frame;
}

TDiaPultForm::TDiaPultForm(TSlideWindowHost& Host, QWidget* Parent)
    : TSlideToolWindow(Host, Parent), m_model(Host) {
    setObjectName("DiaPultForm");
    setWindowTitle(QString::fromStdString(" KALEON  " + show::LLStr(71)));
    m_grid = new TDiaGrid(TGridSource::LightTableGrid, QSize(CellW, CellH), this);
    m_grid->OnDrawCell = [this](QPainter& Painter, int Row, int Column, QPoint TopLeft) {
        // A negative place means the cell has no place. It gets the window colour, because the
        // grid is opaque.
        const int32_t Place = m_model.PlaceAt(Row, Column);
        if (Place < 0) {
            Painter.fillRect(QRect(TopLeft, QSize(CellW, CellH)), palette().window());
            return;
        }
        const show::TDiaRef Dia = show::Dias.GetDia(show::LightTableTray, Place);
        // The label is the place number, padded on the left to a width of two.
        DrawSlideCell(Painter, LightTableCellStyle(), TopLeft, Dia.get(), QString("%1").arg(Place, 2));
    };
    m_grid->OnPress = [this](engine::TMouseButton Button, engine::TShiftState Shift, int Row, int Column, QPoint Global) {
        const TGridPress Result = m_model.MouseDown(Button, Shift, Row, Column);
        // An Import answer from the model opens the picture import for the model's current place.
        if (Result == TGridPress::Import)
            BildImport();
        // The menu appears only for a right press on a real place. Its texts, enables and checks
        // are refreshed first from the model's current place.
        if (Button == engine::TMouseButton::mbRight && m_model.PlaceAt(Row, Column) >= 0) {
            PultPopupPopup();
            engine::PopupService().Popup(*m_menu.Menu, Global);
        }
        return Result;
    };
    m_grid->OnHover = [this](int Row, int Column) { showStatus(Row, Column); };
    m_grid->OnKey = [this](QKeyEvent& Event) {
        TGridKey Key;
        switch (Event.key()) {
        case Qt::Key_Left: Key = TGridKey::Left; break;
        case Qt::Key_Right: Key = TGridKey::Right; break;
        case Qt::Key_Up: Key = TGridKey::Up; break;
        case Qt::Key_Down: Key = TGridKey::Down; break;
        default: return false;
        }
        // When the model refuses the move, Left/Right are still taken, while Up/Down return false
        // and go on to the base key handling.
        if (!m_model.KeyDown(Key))
            return Key == TGridKey::Left || Key == TGridKey::Right;
        // After a move, the scroll bar is adjusted so the new current place is visible.
        showPlace(m_model.CurrentPlace());
        return true;
    };
    // QScrollBar clamps the sum to its range, and that range is the grid's upper limit for the top
    // row.
    m_grid->OnScroll = [this](int Rows) { m_scroll->setValue(m_scroll->value() + Rows); };
    m_grid->OnDragOver = [this](TGridSource Source, int Row, int Column) {
        return m_model.DragOver(Source, Row, Column);
    };
    m_grid->OnDragDrop = [this](TGridSource Source, int Row, int Column) { m_model.DragDrop(Source, Row, Column); };
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName("PultScrollBar");
    // The only path that changes the grid's top row: wheel, arrow keys and the bar itself all go
    // through the bar's value.
    QObject::connect(m_scroll, &QScrollBar::valueChanged, this, [this](int Value) { m_grid->SetTopRow(Value); });
    buildMenu();
    show::Dias.AddView(this);
    // Once the user lets go of an edge, the cells that fit the current size are recomputed.
    // SetCells then resizes the window to exactly those cells.
    m_snapAfterDrag = new show::TSnapAfterDrag(*this, [this] {
        const auto [Rows, Columns] = TLightTableModel::CellsForSize(width(), height(), FrameMetrics());
        SetCells(Rows, Columns);
    });

    const TFrameMetrics Frame = FrameMetrics();
    // The window system is told to grow in whole cells above the scroll-bar width. The smallest
    // window is one cell plus the bar wide and one cell tall.
    setSizeIncrement(CellW, CellH);
    setBaseSize(Frame.ScrollBarWidth, 0);
    setMinimumSize(TLightTableModel::SizeForCells(1, 1, Frame).first, CellH);
    int32_t Rows = 12;
    int32_t Columns = 12;
    // The stored rectangle is used only when it has both width and height. Otherwise the window
    // opens as 12×12 cells.
    if (LightTableRect.Width() > 0 && LightTableRect.Height() > 0)
        std::tie(Rows, Columns) = TLightTableModel::CellsForSize(LightTableRect.Width(), LightTableRect.Height(), Frame);
    SetCells(Rows, Columns);
    if (LightTableRect.Width() > 0)
        move(LightTableRect.Left, LightTableRect.Top);
    // m_loading is cleared last, so the resizes and move made during construction do not overwrite
    // LightTableRect through rememberPlace.
    DiaPultForm = this;
    m_loading = false;
}

TDiaPultForm::~TDiaPultForm() {
    // The view is removed so the store's change notices stop reaching this window. The global
    // pointer is cleared only if it still names this window.
    show::Dias.RemoveView(this);
    if (DiaPultForm == this)
        DiaPultForm = nullptr;
}

void TDiaPultForm::buildMenu() {
    m_menu.Menu = new QMenu(this);
    m_menu.Menu->setObjectName("PultPopup");
    // The place is read when an item fires, not when the menu is built.
    auto Place = [this] { return m_model.CurrentPlace(); };
    auto& C = m_model.Commands();
    constexpr int32_t LT = show::LightTableTray;
    m_menu.Add("DiaCreateDestroy", 280, [&C, Place] { C.CreateDestroy(LT, Place()); });
    m_menu.Add("Diainsert", 1, [&C, Place] { C.Insert(LT, Place()); });
    m_menu.Add("Diaremove", 2, [&C, Place] { C.Remove(LT, Place()); });
    m_menu.Add("GapInsert", 299, [&C, Place] { C.GapInsert(LT, Place()); });
    m_menu.Add("DiaFixed", 295, [&C, Place] { C.ToggleFixed(LT, Place()); })->setCheckable(true);
    // Duplicate prepares the model and starts the grid drag at once, without waiting for pointer
    // movement.
    m_menu.Add("DiaDuplicate", 282, [this] {
        m_model.BeginDuplicate();
        m_grid->BeginGridDrag();
    });
    m_assignScreen = m_menu.Menu->addMenu(QString::fromStdString(show::LLStr(379)));
    m_assignScreen->setObjectName("AssignScreen");
    m_assignSelected = m_menu.Menu->addMenu(QString::fromStdString(show::LLStr(378)));
    m_assignSelected->setObjectName("AssignSelected");
    // Each screen gets one action that assigns the current place's slide and one that assigns
    // every selected slide. Their texts are set each time the menu opens.
    for (int32_t K = 0; K < show::ScreenCount; ++K) {
        QAction* One = m_assignScreen->addAction(QString());
        One->setObjectName(K == 0 ? QString("SingleScreen") : QString("S%11").arg(K + 1));
        One->setCheckable(true);
        QObject::connect(One, &QAction::triggered, this, [&C, Place, K] { C.AssignScreen(LT, Place(), K); });
        QAction* All = m_assignSelected->addAction(QString());
        All->setObjectName(QString("S%1").arg(K + 1));
        All->setCheckable(true);
        QObject::connect(All, &QAction::triggered, this, [&C, K] { C.AssignSelected(K); });
    }
    m_menu.Menu->addSeparator();
    m_menu.Add("SelectAll", 284, [&C] { C.SelectAll(); });
    m_menu.Add("SelectFixed", 285, [&C] { C.SelectFixed(); });
    m_menu.Add("SelectUnFixed", 286, [&C] { C.SelectUnfixed(); });
    m_menu.Add("FixSelected", 288, [&C] { C.FixSelected(true); });
    m_menu.Add("UnFixSelected", 289, [&C] { C.FixSelected(false); });
    m_menu.Add("DeleteSelected", 290, [&C] { C.DeleteSelected(); });
    m_menu.Add("SetStandardTitle", 298, [&C] { C.SetStandardTitle(); });
    m_menu.Add("Pack", 346, [&C] { C.Pack(); });
    m_menu.Menu->addSeparator();
    m_menu.Add("BildImport", 7, [this] { BildImport(); });
}

void TDiaPultForm::PultPopupPopup() {
    const int32_t Place = m_model.CurrentPlace();
    // The menu state is computed once for the current place and drives every text, enable and
    // check below.
    const TSlideMenuState State = m_model.Commands().MenuState(show::LightTableTray, Place);
    m_menu.Item("DiaCreateDestroy")->setText(QString::fromStdString(show::LLStr(State.CreateDestroyText)));
    m_menu.Item("Diainsert")->setEnabled(State.LastFree);
    m_menu.Item("DiaDuplicate")->setEnabled(State.HasSlide);
    m_menu.Item("DiaFixed")->setEnabled(State.HasSlide);
    m_menu.Item("DiaFixed")->setChecked(State.Fixed);
    m_assignScreen->setEnabled(State.HasSlide);
    // These commands act on the selection and are enabled only when something is selected.
    for (const char* Name : {"FixSelected", "UnFixSelected", "DeleteSelected", "SetStandardTitle"})
        m_menu.Item(Name)->setEnabled(State.AnySelected);
    const auto Ones = m_assignScreen->actions();
    const auto Alls = m_assignSelected->actions();
    // Index K matches the K-th action added in buildMenu. Both sub-menus check the screen of the
    // current place's slide.
    for (int32_t K = 0; K < show::ScreenCount; ++K) {
        const QString Label = QString::fromStdString(ScreenLabel(K));
        Ones[K]->setText(Label);
        Alls[K]->setText(Label);
        Ones[K]->setChecked(State.Screen == K);
        Alls[K]->setChecked(State.Screen == K);
    }
}

void TDiaPultForm::BildImport() {
    const int32_t Place = m_model.CurrentPlace();
    // The window may close while the picture dialog is open. The guarded pointer then makes the
    // callback do nothing.
    QPointer<TDiaPultForm> Self(this);
    m_host.OpenPictures(show::LLStr(296), TSlideCommands::PictureFilter, [Self, Place](std::vector<std::string> Files) {
        if (!Self)
            return;
        Self->m_model.Commands().ImportPictures(show::LightTableTray, Place, std::move(Files));
        // Re-laying with the same rows refreshes the scroll range after the import may have
        // changed the model's row count.
        Self->SetCells(Self->m_visibleRows, Self->m_model.Columns());
    });
}

void TDiaPultForm::SetCells(int32_t VisibleRows, int32_t Columns) {
    layCells(VisibleRows, Columns);
    // m_sizing makes resizeEvent ignore the resize this call makes itself. The size comes from the
    // clamped row count and the model's column count, which may differ from the requested Columns.
    m_sizing = true;
    const auto [W, H] = TLightTableModel::SizeForCells(m_visibleRows, m_model.Columns(), FrameMetrics());
    resize(W, H);
    m_sizing = false;
    rememberPlace();
}

void TDiaPultForm::layCells(int32_t VisibleRows, int32_t Columns) {
    m_visibleRows = std::max(VisibleRows, 1);
    // The model reports whether the shape changed. Only then does the view jump back to the top
    // row.
    const bool Changed = m_model.SetCells(m_visibleRows, Columns);
    const TFrameMetrics Frame = FrameMetrics();
    m_grid->SetCells(m_visibleRows, m_model.Columns());
    m_grid->move(0, 0);
    // The scroll bar sits directly right of the grid and matches its height.
    m_scroll->setGeometry(m_grid->width(), 0, Frame.ScrollBarWidth, m_grid->height());
    // For example, with 334 model rows and 12 visible rows, the range is 0 to 322, so the last
    // position shows rows 322 to 333.
    m_scroll->setRange(0, std::max(m_model.Rows() - m_visibleRows, 0));
    m_scroll->setPageStep(m_visibleRows);
    if (Changed)
        m_scroll->setValue(0);
    m_grid->RedrawAll();
}

void TDiaPultForm::resizeEvent(QResizeEvent* Event) {
    // This is the resize requested by SetCells itself.
    if (m_sizing)
        return;
    const auto [Rows, Columns] = TLightTableModel::CellsForSize(width(), height(), FrameMetrics());
    // A size the window system gives (the user dragging an edge) is drawn
    // as it is, and snapped once the user lets go (show/ui/snap_after_drag.h).
    if (Event->spontaneous() || m_snapAfterDrag->Adopting()) {
        layCells(Rows, Columns);
        rememberPlace();
        m_snapAfterDrag->Reported();
        return;
    }
    SetCells(Rows, Columns);
}

void TDiaPultForm::moveEvent(QMoveEvent*) { rememberPlace(); }

void TDiaPultForm::rememberPlace() {
    // The rectangle is stored as left, top, right, bottom, with right and bottom being position
    // plus size.
    if (!m_loading)
        LightTableRect = {x(), y(), x() + width(), y() + height()};
}

void TDiaPultForm::showPlace(int32_t Place) {
    const int32_t Row = m_model.RowOf(Place);
    // Scrolls as little as possible. With 12 visible rows and value 10, row 25 sets the value to
    // 14, so rows 14 to 25 show.
    if (Row < m_scroll->value())
        m_scroll->setValue(Row);
    else if (Row >= m_scroll->value() + m_visibleRows)
        m_scroll->setValue(Row - m_visibleRows + 1);
}

// RedrawCell ignores places whose row is scrolled out of view.
void TDiaPultForm::RefreshPlace(int32_t Place) { m_grid->RedrawCell(m_model.RowOf(Place), m_model.ColumnOf(Place)); }

void TDiaPultForm::RefreshAll() { m_grid->RedrawAll(); }

void TDiaPultForm::DiaPlaceChanged(int32_t Tray, int32_t Slot) {
    // Notices for other trays are ignored, because only the light table tray is shown here.
    if (Tray == show::LightTableTray)
        RefreshPlace(Slot);
}

void TDiaPultForm::showStatus(int Row, int Column) {
    // The status texts go to the tray window's status bar, so nothing is shown while that window
    // is closed.
    if (!TrayForm)
        return;
    const int32_t Place = m_model.PlaceAt(Row, Column);
    if (Place < 0)
        TrayForm->StatusBar1()->Clear();
    else
        TrayForm->StatusBar1()->SetTexts(m_model.Commands().StatusTexts(show::LightTableTray, Place));
}




} // namespace slides
