/*
 * Builds the slide tray window: a grid of slot cells, a tray letter and three spin buttons per
 * row, a three-panel status bar and the command menu, all over TTrayWindowModel, which maps grid
 * rows and columns to trays and slots. Grid callbacks pass presses, hovers and drags to the model,
 * and the model and the slide store call back through the view interfaces to redraw rows and
 * cells. The window is sized in whole cells, and rememberPlace stores its place, width and rows
 * once construction ends.
 */
#include "slides/ui/tray_form.h"


#include "arranger/arranger_drag_drop.h"
#include "show/language_texts.h"
#include "show/ui/snap_after_drag.h"
#include "show/ui/window_utils.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

#include "engine/ui/popup_service.h"

namespace slides {

namespace {

// 25 pixels for the tray letter plus the 15-pixel spin column.
constexpr int TrayPanelWidth = 40; // the tray letter and its spin buttons
constexpr int ScrollPanelWidth = 16;
constexpr int SpinWidth = 15;
constexpr int CellW = TTrayWindowModel::CellWidth;
constexpr int CellH = TTrayWindowModel::CellHeight;

// Tray letter, a space, then the slot padded to two digits: slot 7 of tray C gives "C 07".
QString placeText(int32_t Tray, int32_t Slot) {
    return QString("%1 %2").arg(QString::fromStdString(TTrayWindowModel::TrayLetter(Tray))).arg(Slot, 2, 10, QChar('0'));
}

} // namespace

TTrayForm::TTrayForm(TSlideWindowHost& Host, QWidget* Parent)
    : TSlideToolWindow(Host, Parent), m_model(Host) {
    setObjectName("TrayForm");
    setWindowTitle(QString::fromStdString(" KALEON  " + show::LLStr(8)));
    m_model.SetView(this);

    m_grid = new TDiaGrid(TGridSource::TrayGrid, QSize(CellW, CellH), this);
    // The model turns row and column into a tray and slot; the slide there, which may be none, is
    // drawn in the tray style.
    m_grid->OnDrawCell = [this](QPainter& Painter, int Row, int Column, QPoint TopLeft) {
        const auto [Tray, Slot] = m_model.PlaceAt(Row, Column);
        const show::TDiaRef Dia = show::Dias.GetDia(Tray, Slot);
        DrawSlideCell(Painter, TrayCellStyle(), TopLeft, Dia.get(), placeText(Tray, Slot));
    };
    m_grid->OnPress = [this](engine::TMouseButton Button, engine::TShiftState Shift, int Row, int Column, QPoint Global) {
        // Presses outside the cells do nothing. MouseDown runs before the menu is filled, so the
        // menu sees the place as the model has it after this press.
        if (Row < 0)
            return TGridPress::None;
        const TGridPress Result = m_model.MouseDown(Button, Shift, Row, Column);
        if (Result == TGridPress::Import)
            BildImport();
        if (Button == engine::TMouseButton::mbRight) {
            TrayPopupPopup();
            engine::PopupService().Popup(*m_menu.Menu, Global);
        }
        return Result;
    };
    m_grid->OnHover = [this](int Row, int Column) { showStatus(Row, Column); };
    m_grid->OnDragOver = [this](TGridSource Source, int Row, int Column) {
        return m_model.DragOver(Source, Row, Column);
    };
    m_grid->OnDragDrop = [this](TGridSource Source, int Row, int Column) { m_model.DragDrop(Source, Row, Column); };
    // Three panels, matching the three texts StatusTexts passes to SetTexts.
    m_status = new TSlideStatusBar({130, 100, 120}, this);

    // Widgets are built for all RowCount rows; layCells later hides the rows past m_rows.
    // RowChanged gives each label its tray letter.
    for (int Row = 0; Row < TTrayWindowModel::RowCount; ++Row) {
        auto* Label = new QLabel(this);
        Label->setObjectName(QString("PanelLStatus%1").arg(Row));
        Label->setAlignment(Qt::AlignCenter);
        Label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        m_labels[std::size_t(Row)] = Label;
        m_traySpins[std::size_t(Row)] = new TSpinArrows(SpinWidth, CellH, this);
        m_traySpins[std::size_t(Row)]->OnClick = [this, Row](bool Up) { m_model.TraySpin(Row, Up); };
        m_leftSpins[std::size_t(Row)] = new TSpinArrows(SpinWidth, CellH, this);
        m_leftSpins[std::size_t(Row)]->OnClick = [this, Row](bool Up) { m_model.LeftSpin(Row, Up); };
        m_rightSpins[std::size_t(Row)] = new TSpinArrows(SpinWidth, CellH, this);
        m_rightSpins[std::size_t(Row)]->OnClick = [this, Row](bool Up) { m_model.RightSpin(Row, Up); };
        RowChanged(Row);
    }
    buildMenu();
    // From here on the slide store's change notices reach DiaPlaceChanged; the destructor removes
    // this view.
    show::Dias.AddView(this);
    m_snapAfterDrag = new show::TSnapAfterDrag(*this, [this] { snapToCells(); });

    // A base size plus whole-cell increments lets the window system size the window in cells. With
    // 52-pixel cells, extra space of 72 x 19 and 12 columns, the width is 72 + 624 = 696. The
    // limits run from one row of MinColumns to RowCount rows of MaxColumns.
    const QSize Extra = nonGridSize();
    setBaseSize(Extra);
    setSizeIncrement(CellW, CellH);
    setMinimumSize(Extra.width() + TTrayWindowModel::MinColumns * CellW, Extra.height() + CellH);
    setMaximumSize(Extra.width() + TTrayWindowModel::MaxColumns * CellW,
                   Extra.height() + TTrayWindowModel::RowCount * CellH);
    // The work area for the remembered rectangle; the width is kept at least 1 so an unset width
    // still gives a valid rectangle.
    const QRect Desktop = show::WorkAreaFor(QRect(TrayFormLeft, TrayFormTop, std::max(TrayFormWidth, 1), height()));
    // A remembered width is snapped to whole columns; with none (0 or less), the window opens with
    // 12 columns.
    const int Columns = TrayFormWidth > 0
                            ? TTrayWindowModel::SnapCells(TrayFormWidth, 0, Extra.width(), 0).second
                            : 12;
    SetCells(std::clamp(TrayFormRows, 1, int32_t(TTrayWindowModel::RowCount)), Columns);
    // The place is clamped relative to the work area's top left, then moved back to screen
    // coordinates.
    const auto Place = TTrayWindowModel::ClampPlacement(TrayFormLeft - Desktop.left(), TrayFormTop - Desktop.top(),
                                                        width(), Desktop.width(), Desktop.height(), 30);
    move(Desktop.left() + Place.Left, Desktop.top() + Place.Top);
    // m_loading is cleared last because SetCells and the moves above call rememberPlace, which
    // must not overwrite the remembered place with values from the half-built window.
    TrayForm = this;
    m_loading = false;
}

// The views are removed first, so no notice reaches a freed window; TrayForm is cleared only if it
// still points here.
TTrayForm::~TTrayForm() {
    show::Dias.RemoveView(this);
    m_model.SetView(nullptr);
    if (TrayForm == this)
        TrayForm = nullptr;
}

QSize TTrayForm::nonGridSize() const {
    // The width beside the grid is 40 + 2 x 16 = 72. The height is the status bar's, or 19 before
    // the bar exists.
    return QSize(TrayPanelWidth + 2 * ScrollPanelWidth, m_status ? m_status->height() : 19);
}

QString TTrayForm::TrayLabel(int Row) const { return m_labels[std::size_t(Row)]->text(); }

void TTrayForm::buildMenu() {
    // The number after each name is the language text used as its caption. Place is read when an
    // item fires, not when the menu is built. C refers to m_model's commands, which live as long
    // as the window.
    m_menu.Menu = new QMenu(this);
    m_menu.Menu->setObjectName("TrayPopup");
    auto Place = [this] { return m_model.CurrentPlace(); };
    auto& C = m_model.Commands();
    m_menu.Add("DiaCreateDestroy", 280, [&C, Place] { C.CreateDestroy(Place().first, Place().second); });
    m_menu.Add("Diainsert", 1, [&C, Place] { C.Insert(Place().first, Place().second); });
    m_menu.Add("Diaremove", 2, [&C, Place] { C.Remove(Place().first, Place().second); });
    m_menu.Add("GapInsert", 299, [&C, Place] { C.GapInsert(Place().first, Place().second); });
    m_menu.Add("DiaFixed", 295, [&C, Place] { C.ToggleFixed(Place().first, Place().second); })->setCheckable(true);
    m_menu.Add("DiaDuplicate", 282, [this] {
        m_model.BeginDuplicate();
        m_grid->BeginGridDrag();
    });
    m_menu.Menu->addSeparator();
    m_menu.Add("SelectAll", 284, [&C] { C.SelectAll(); });
    m_menu.Add("SelectFixed", 285, [&C] { C.SelectFixed(); });
    m_menu.Add("SelectUnfixed", 286, [&C] { C.SelectUnfixed(); });
    m_menu.Add("SelectTray", 287, [&C, Place] { C.SelectTray(Place().first); });
    m_menu.Add("FixSelected", 288, [&C] { C.FixSelected(true); });
    m_menu.Add("UnfixSelected", 289, [&C] { C.FixSelected(false); });
    m_menu.Add("DeleteSelected", 290, [&C] { C.DeleteSelected(); });
    m_menu.Add("SetStandardTitle", 298, [&C] { C.SetStandardTitle(); });
    m_menu.Menu->addSeparator();
    m_menu.Add("DiaToPult", 283, [&C] { C.DiaToPult(); });
    m_menu.Add("PultToTray", 303, [&C] { C.PultToTray(); });
    m_menu.Add("DiaRealign", 294, [&C] { C.DiaRealign(); });
    m_menu.Menu->addSeparator();
    m_menu.Add("BildImport", 7, [this] { BildImport(); });
}

void TTrayForm::TrayPopupPopup() {
    // Runs on each right click, so captions, checks and enabled states follow the current place;
    // the four selection commands are enabled only while something is selected.
    const auto [Tray, Slot] = m_model.CurrentPlace();
    const TSlideMenuState State = m_model.Commands().MenuState(Tray, Slot);
    m_menu.Item("DiaCreateDestroy")->setText(QString::fromStdString(show::LLStr(State.CreateDestroyText)));
    m_menu.Item("Diainsert")->setEnabled(State.LastFree);
    m_menu.Item("DiaDuplicate")->setEnabled(State.HasSlide);
    m_menu.Item("DiaFixed")->setEnabled(State.HasSlide);
    m_menu.Item("DiaFixed")->setChecked(State.Fixed);
    for (const char* Name : {"FixSelected", "UnfixSelected", "DeleteSelected", "SetStandardTitle"})
        m_menu.Item(Name)->setEnabled(State.AnySelected);
}

void TTrayForm::BildImport() {
    const auto [Tray, Slot] = m_model.CurrentPlace();
    // The picture dialog may answer after the window has closed; the QPointer then drops the
    // files. Tray and Slot are copied when the dialog opens, so the pictures go to the place that
    // was current then.
    QPointer<TTrayForm> Self(this);
    m_host.OpenPictures(show::LLStr(296), TSlideCommands::PictureFilter,
                        [Self, Tray = Tray, Slot = Slot](std::vector<std::string> Files) {
                            if (Self)
                                Self->m_model.Commands().ImportPictures(Tray, Slot, std::move(Files));
                        });
}

void TTrayForm::SetCells(int32_t Rows, int32_t Columns) {
    layCells(Rows, Columns);
    const QSize Extra = nonGridSize();
    // m_sizing makes resizeEvent ignore this resize, which would otherwise snap the window again.
    m_sizing = true;
    resize(Extra.width() + m_grid->width(), Extra.height() + m_grid->height());
    m_sizing = false;
    rememberPlace();
}

void TTrayForm::layCells(int32_t Rows, int32_t Columns) {
    // Rows are clamped to 1..RowCount and columns to MinColumns..MaxColumns, so 0 columns from
    // SetPlacement still lays out MinColumns.
    m_rows = std::clamp(Rows, 1, int32_t(TTrayWindowModel::RowCount));
    m_model.SetColumns(std::clamp(Columns, int32_t(TTrayWindowModel::MinColumns), int32_t(TTrayWindowModel::MaxColumns)));
    m_grid->SetCells(m_rows, m_model.Columns());
    // Along x: the label spans 0..24, the tray spin is at 25, the left spin at 40, the grid at 56
    // and the right spin right after the grid (at 680 with 12 columns of 52).
    const int GridLeft = TrayPanelWidth + ScrollPanelWidth;
    m_grid->move(GridLeft, 0);
    for (int Row = 0; Row < TTrayWindowModel::RowCount; ++Row) {
        const bool Shown = Row < m_rows;
        const int Y = Row * CellH;
        m_labels[std::size_t(Row)]->setGeometry(0, Y, TrayPanelWidth - SpinWidth, CellH - 2);
        m_traySpins[std::size_t(Row)]->move(TrayPanelWidth - SpinWidth, Y);
        m_leftSpins[std::size_t(Row)]->move(TrayPanelWidth, Y);
        m_rightSpins[std::size_t(Row)]->move(GridLeft + m_grid->width(), Y);
        for (QWidget* W : std::initializer_list<QWidget*>{m_labels[std::size_t(Row)], m_traySpins[std::size_t(Row)],
                                                          m_leftSpins[std::size_t(Row)], m_rightSpins[std::size_t(Row)]})
            W->setVisible(Shown);
    }
    const QSize Extra = nonGridSize();
    // The status bar sits under the last shown row and spans the full width.
    m_status->setGeometry(0, m_rows * CellH, Extra.width() + m_grid->width(), m_status->height());
}

void TTrayForm::SetPlacement(int32_t Left, int32_t Top, int32_t Width, int32_t Rows) {
    // The work area of the monitor it is to stand on.
    const QRect Desktop = show::WorkAreaFor(QRect(Left, Top, std::max(Width, 1), std::max(height(), 1)));
    const int32_t ExtraWidth = nonGridSize().width();
    // Whole columns inside the width: a layout's tray never reaches into
    // the window beside it.
    SetCells(Rows, int32_t(std::clamp<int64_t>((int64_t(Width) - ExtraWidth) / CellW, 0, TTrayWindowModel::MaxColumns)));
    // The frame's extra height is measured after the resize and passed so ClampPlacement allows
    // for it.
    const int32_t Decoration = frameGeometry().height() - height();
    const auto Place = TTrayWindowModel::ClampPlacement(Left - Desktop.left(), Top - Desktop.top(),
                                                        frameGeometry().width(), Desktop.width(),
                                                        Desktop.height(), Decoration);
    move(Desktop.left() + Place.Left, Desktop.top() + Place.Top);
    show();
    rememberPlace();
}

void TTrayForm::resizeEvent(QResizeEvent* Event) {
    if (m_sizing)
        return;
    // A size the window system gives (the user dragging an edge) is drawn
    // as it is, and snapped once the user lets go (show/ui/snap_after_drag.h).
    if (Event->spontaneous() || m_snapAfterDrag->Adopting()) {
        const QSize Extra = nonGridSize();
        const auto [Rows, Columns] = TTrayWindowModel::SnapCells(width(), height(), Extra.width(), Extra.height());
        if (Rows != m_rows || Columns != m_model.Columns())
            layCells(Rows, Columns);
        rememberPlace();
        m_snapAfterDrag->Reported();
        return;
    }
    // Any other resize is snapped to whole cells at once.
    snapToCells();
}

void TTrayForm::snapToCells() {
    const QSize Extra = nonGridSize();
    const auto [Rows, Columns] = TTrayWindowModel::SnapCells(width(), height(), Extra.width(), Extra.height());
    // SetCells is called only when the rows, columns or size differ, so a window that already fits
    // is not resized again.
    if (Rows != m_rows || Columns != m_model.Columns() || size() != QSize(Extra.width() + Columns * CellW,
                                                                          Extra.height() + Rows * CellH))
        SetCells(Rows, Columns);
}

void TTrayForm::moveEvent(QMoveEvent*) { rememberPlace(); }

void TTrayForm::rememberPlace() {
    // Skipped during construction; see where the constructor clears m_loading.
    if (m_loading)
        return;
    TrayFormLeft = x();
    TrayFormTop = y();
    TrayFormWidth = width();
    TrayFormRows = m_rows;
}

void TTrayForm::RefreshSlot(int32_t Tray, int32_t Slot) {
    // One place may appear in more than one shown row, so every cell CellsOf returns is redrawn.
    for (const auto& [Row, Column] : m_model.CellsOf(Tray, Slot, m_rows))
        m_grid->RedrawCell(Row, Column);
}

void TTrayForm::InvalidateGrid() { m_grid->RedrawAll(); }

void TTrayForm::DiaPlaceChanged(int32_t Tray, int32_t Slot) {
    // Notices with a negative tray are ignored.
    if (Tray >= 0)
        RefreshSlot(Tray, Slot);
}

void TTrayForm::RowChanged(int32_t Row) {
    // The label shows the letter of the tray this row now holds; the grid check skips the redraw
    // when no grid exists.
    m_labels[std::size_t(Row)]->setText(QString::fromStdString(TTrayWindowModel::TrayLetter(m_model.GetRowTray(Row))));
    if (m_grid)
        for (int Column = 0; Column < m_model.Columns(); ++Column)
            m_grid->RedrawCell(Row, Column);
}

void TTrayForm::CellChanged(int32_t Row, int32_t Column) { m_grid->RedrawCell(Row, Column); }

void TTrayForm::showStatus(int Row, int Column) {
    // Hovering off the cells clears the panels, as leaving the window does.
    if (Row < 0) {
        m_status->Clear();
        return;
    }
    const auto [Tray, Slot] = m_model.PlaceAt(Row, Column);
    m_status->SetTexts(m_model.Commands().StatusTexts(Tray, Slot));
}

void TTrayForm::leaveEvent(QEvent*) { m_status->Clear(); }




} // namespace slides
