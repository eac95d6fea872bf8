/*
 * Builds and runs the slide cue editor dialog. It lays out a fixed-size grid holding the slide's
 * picture, place labels and title, the four time fields, three brightness sliders, two curve
 * lists, the pulse edits and the cue's flags, all backed by one TCueEditorModel. Every control
 * writes straight into the model. After an edit that can change other values, refill copies the
 * whole model back into the controls with their signals blocked, so the copy does not write back
 * again. Show must succeed before the controls hold a cue, and accept has the model apply its
 * working cue before the dialog closes.
 */
#include "arranger/ui/cue_editor.h"

#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/editor_widgets.h"
#include "arranger/ui/masked_edit.h"
#include "engine/ui/popup_service.h"
#include "show/av_picture.h"
#include "show/ui/dia_cache.h"

#include "platform/qt_stored_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace arranger {

namespace {

// fromStdString reads the model's std::string text as UTF-8.
QString qs(const std::string& Text) {
    return QString::fromStdString(Text);
}

QCheckBox* checkBox(QWidget* Parent, const char* Name, const QString& Caption) {
    return Named(new QCheckBox(Caption, Parent), Name);
}

// Eleven positions, 0 to 10, one step per page key. The raw position goes to the model's setter,
// and refill sets it back from the model's *Position getters.
QSlider* levelSlider(QWidget* Parent, const char* Name) {
    auto* slider = Named(new QSlider(Qt::Horizontal, Parent), Name);
    slider->setRange(0, 10);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

// Blocks toggled, so refill does not run the flag handler. That handler would write the same value
// into the model and call refill again.
void setChecked(QCheckBox& Box, bool Value) {
    const QSignalBlocker block(Box);
    Box.setChecked(Value);
}

} // namespace

TCueEditor::TCueEditor(QWidget* Parent, const show::TSettings& Settings)
    : QDialog(Parent), m_model(Settings) {
    setObjectName(QStringLiteral("CueEditor"));
    setWindowTitle(qs(TCueEditorModel::Caption()));
    // The model is built from Settings in the initializer list before this call, because
    // buildControls reads its time format and curve items.
    buildControls();
    // A dialog border: not sizeable, but as large as its controls need at
    // the user's font, so no label is cut or lies under the picture.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Column layout: columns 0–1 hold the picture and slide, columns 2–4 the times, levels, curves and
// pulse, and column 5 the flags, the curve button and Cancel. The second half connects each
// control to its model setter.
void TCueEditor::buildControls() {
    // Start and stand use the settings' time format; up and down use the separate fade mask.
    const std::string timeMask = EditTimeMask(m_model.TimeFormat());
    auto* grid = new QGridLayout(this);

    // The slide: its picture, place, title and fixed flag.
    m_image = Named(new QLabel(this), "Image");
    // Same 192 by 128 size as the image drawPicture renders, so the pixmap fills the label
    // exactly.
    m_image->setFixedSize(192, 128);
    m_image->setFrameShape(QFrame::Panel);
    m_image->setFrameShadow(QFrame::Sunken);
    // Spans rows 0 to 3 and both slide columns; the place labels go in row 4 below it.
    grid->addWidget(m_image, 0, 0, 4, 2);
    m_adr = Named(new QLabel(this), "LblAdr");
    m_pos = Named(new QLabel(this), "LblPos");
    QFont bold = m_adr->font();
    bold.setBold(true);
    m_adr->setFont(bold);
    m_pos->setFont(bold);
    grid->addWidget(m_adr, 4, 0);
    grid->addWidget(m_pos, 4, 1);
    grid->addWidget(Named(new QLabel(LanguageText(254), this), "Label1"), 5, 0);
    m_title = Named(new QLineEdit(this), "EditTitle");
    platform::KeepStorable(*m_title, TCueEditorModel::TitleField);
    grid->addWidget(m_title, 5, 1);
    m_fixed = checkBox(this, "CBFixed", LanguageText(295));
    grid->addWidget(m_fixed, 6, 0);
    auto* importButton = Named(new QPushButton(LanguageText(31), this), "BtnMapNeu");
    auto* deleteButton = Named(new QPushButton(LanguageText(30), this), "BtnMapDel");
    grid->addWidget(importButton, 7, 0);
    grid->addWidget(deleteButton, 7, 1);

    // The times.
    m_start = MakeMaskedEdit(this, timeMask, "MEStart");
    m_up = MakeMaskedEdit(this, FadeTimeMask(), "MEUp");
    m_stand = MakeMaskedEdit(this, timeMask, "MEStand");
    m_down = MakeMaskedEdit(this, FadeTimeMask(), "MEDown");
    // Object name and LanguageText number, in the same order as times, so index i puts a label in
    // column 2 and its field in column 3 on row i.
    const std::pair<const char*, int32_t> timeLabels[] = {
        {"LblStart", 17}, {"LblUp", 20}, {"LblStand", 21}, {"LblDown", 22}};
    QLineEdit* const times[] = {m_start, m_up, m_stand, m_down};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(
            Named(new QLabel(LanguageText(timeLabels[i].second), this), timeLabels[i].first), i, 2);
        grid->addWidget(times[i], i, 3);
    }

    // The levels, curves and pulse.
    m_startHell = levelSlider(this, "SliderStartHell");
    m_maxHell = levelSlider(this, "SliderMaxHell");
    m_endHell = levelSlider(this, "SliderEndHell");
    grid->addWidget(m_startHell, 4, 2);
    grid->addWidget(m_maxHell, 4, 3);
    grid->addWidget(m_endHell, 4, 4);
    m_curveUp = Named(new QComboBox(this), "ComboKurveAuf");
    m_curveDown = Named(new QComboBox(this), "ComboKurveAb");
    // Both lists get the same model items, and the list index is passed to the model unchanged.
    // Their enabled state is set only here; refill never changes it.
    for (QComboBox* list : {m_curveUp, m_curveDown}) {
        for (const std::string& item : m_model.CurveItems())
            list->addItem(qs(item));
        list->setEnabled(m_model.CurveListsEnabled());
    }
    grid->addWidget(Named(new QLabel(LanguageText(26), this), "Label8"), 5, 2);
    grid->addWidget(m_curveUp, 5, 3);
    grid->addWidget(Named(new QLabel(LanguageText(27), this), "Label9"), 6, 2);
    grid->addWidget(m_curveDown, 6, 3);
    m_pulse = checkBox(this, "CBPulse", LanguageText(23));
    m_pulseOn = Named(new QLineEdit(this), "EditPulsOn");
    m_pulseOff = Named(new QLineEdit(this), "EditPulsOff");
    // Read-only, with the edit's own context menu off. Keys reach the model only through
    // eventFilter, and the right button opens the pulse popup instead.
    for (QLineEdit* edit : {m_pulseOn, m_pulseOff}) {
        edit->setMaxLength(3);
        edit->setReadOnly(true);
        edit->setContextMenuPolicy(Qt::PreventContextMenu);
        edit->installEventFilter(this);
    }
    // Built once and kept; eventFilter picks one of them by which edit was clicked.
    m_popupOn = pulseMenu(true, "PopupAn");
    m_popupOff = pulseMenu(false, "PopupAus");
    grid->addWidget(m_pulse, 7, 2);
    grid->addWidget(Named(new QLabel(LanguageText(24), this), "Label14"), 7, 3);
    grid->addWidget(m_pulseOn, 7, 4);
    grid->addWidget(Named(new QLabel(LanguageText(25), this), "Label15"), 8, 3);
    grid->addWidget(m_pulseOff, 8, 4);

    // The flags.
    m_active = checkBox(this, "CBActive", LanguageText(14));
    m_freezed = checkBox(this, "CBFreezed", LanguageText(15));
    m_connect = checkBox(this, "CBConnect", LanguageText(16));
    // Starts disabled; refill enables it from ConnectEnabled once a cue is shown.
    m_connect->setEnabled(false);
    m_snapIn = checkBox(this, "CBUpSnap", LanguageText(28));
    m_snapOut = checkBox(this, "CBDownSnap", LanguageText(29));
    m_waitUp = checkBox(this, "CBWaitUp", LanguageText(255));
    m_waitDown = checkBox(this, "CBWaitDown", LanguageText(256));
    // Seven boxes stacked in rows 0 to 6 of column 5.
    int row = 0;
    for (QCheckBox* box :
         {m_active, m_freezed, m_connect, m_snapIn, m_snapOut, m_waitUp, m_waitDown})
        grid->addWidget(box, row++, 5);

    auto* curveButton = Named(new QPushButton(LanguageText(97), this), "BtnKurve");
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "BtnOK");
    auto* cancel = Named(new QPushButton(LanguageText(19), this), "BtnESC");
    // Enter in the dialog presses OK.
    ok->setDefault(true);
    grid->addWidget(curveButton, 8, 5);
    grid->addWidget(ok, 9, 4);
    grid->addWidget(cancel, 9, 5);

    // What the controls do.
    const auto field = [this](QLineEdit* edit, void (TCueEditorModel::*apply)(std::string_view)) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit, apply] { (m_model.*apply)(edit->displayText().toStdString()); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, apply] {
            (m_model.*apply)(edit->displayText().toStdString());
            refill();
        });
    };
    field(m_start, &TCueEditorModel::EditStart);
    field(m_up, &TCueEditorModel::EditUp);
    field(m_stand, &TCueEditorModel::EditStand);
    field(m_down, &TCueEditorModel::EditDown);
    // Every flag refills, because refill re-reads the enabled state of the up, down, connect, snap
    // and pulse controls from the model.
    const auto flag = [this](QCheckBox* box, void (TCueEditorModel::*set)(bool)) {
        connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
            (m_model.*set)(on);
            refill();
        });
    };
    flag(m_active, &TCueEditorModel::SetActive);
    flag(m_freezed, &TCueEditorModel::SetFreezed);
    flag(m_connect, &TCueEditorModel::SetConnect);
    flag(m_pulse, &TCueEditorModel::SetPulse);
    flag(m_snapIn, &TCueEditorModel::SetSnapIn);
    flag(m_snapOut, &TCueEditorModel::SetSnapOut);
    flag(m_waitUp, &TCueEditorModel::SetWaitUp);
    flag(m_waitDown, &TCueEditorModel::SetWaitDown);
    flag(m_fixed, &TCueEditorModel::SetFixed);
    // No refill: the slider already shows the value it sent.
    const auto level = [this](QSlider* slider, void (TCueEditorModel::*set)(int32_t)) {
        connect(slider, &QSlider::valueChanged, this,
                [this, set](int value) { (m_model.*set)(value); });
    };
    level(m_startHell, &TCueEditorModel::SetStartBrightness);
    level(m_maxHell, &TCueEditorModel::SetBrightness);
    level(m_endHell, &TCueEditorModel::SetEndBrightness);
    connect(m_curveUp, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_model.SetUpCurve(index); });
    connect(m_curveDown, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_model.SetDownCurve(index); });
    // textEdited fires only for user typing, not when refill sets the title, so refilling never
    // loops back into SetTitle.
    connect(m_title, &QLineEdit::textEdited, this,
            [this](const QString& title) { m_model.SetTitle(title.toStdString()); });
    connect(importButton, &QPushButton::clicked, this, [this] { importPicture(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deletePicture(); });
    // OnCurveEditor may be empty; the button then does nothing.
    connect(curveButton, &QPushButton::clicked, this, [this] {
        if (OnCurveEditor)
            OnCurveEditor();
    });
    // A pointer to the virtual QDialog::accept still calls TCueEditor::accept, so OK runs Apply
    // before closing.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Ten items, tags 0 to 9. Tag 0 is captioned "0.05" and tag n reads "0.n", so tag 3 shows "0.3".
// Choosing an item passes the menu's side (On) and the tag to SetPulseIndex, then refills so the
// pulse edit shows the new value.
QMenu* TCueEditor::pulseMenu(bool On, const char* Name) {
    auto* menu = Named(new QMenu(this), Name);
    for (int32_t tag = 0; tag < 10; ++tag) {
        const QString caption = tag == 0 ? QStringLiteral("0.05") : QStringLiteral("0.%1").arg(tag);
        QAction* item = menu->addAction(caption);
        item->setProperty("Tag", tag);
        connect(item, &QAction::triggered, this, [this, On, tag] {
            m_model.SetPulseIndex(On, tag);
            refill();
        });
    }
    return menu;
}

// When the model refuses the index, the controls and picture keep whatever they showed before.
bool TCueEditor::Show(TDiaPanelModel& Lane, int32_t Index) {
    if (!m_model.Show(Lane, Index))
        return false;
    refill();
    drawPicture();
    return true;
}

// Check boxes, sliders and lists are set with their signals blocked. The enabled states are read
// after the values so they match the current cue.
void TCueEditor::refill() {
    SetFieldText(*m_start, m_model.StartText());
    SetFieldText(*m_up, m_model.UpText());
    SetFieldText(*m_stand, m_model.StandText());
    SetFieldText(*m_down, m_model.DownText());
    m_up->setEnabled(m_model.UpEnabled());
    m_down->setEnabled(m_model.DownEnabled());
    const show::TCue& cue = m_model.Cue();
    setChecked(*m_active, cue.Active);
    setChecked(*m_freezed, cue.Freezed);
    setChecked(*m_connect, cue.Connect);
    m_connect->setEnabled(m_model.ConnectEnabled());
    setChecked(*m_pulse, cue.Pulse);
    setChecked(*m_snapIn, cue.SnapIn);
    setChecked(*m_snapOut, cue.SnapOut);
    m_snapIn->setEnabled(m_model.SnapInEnabled());
    m_snapOut->setEnabled(m_model.SnapOutEnabled());
    setChecked(*m_waitUp, cue.WaitUp);
    setChecked(*m_waitDown, cue.WaitDown);
    setChecked(*m_fixed, m_model.Fixed());
    SetFieldText(*m_pulseOn, m_model.PulseOnText());
    SetFieldText(*m_pulseOff, m_model.PulseOffText());
    m_pulseOn->setEnabled(m_model.PulseEditsEnabled());
    m_pulseOff->setEnabled(m_model.PulseEditsEnabled());
    // Blocked per slider, otherwise valueChanged would call the level setters with positions the
    // model just gave out.
    for (auto [slider, position] : {std::pair{m_startHell, m_model.StartBrightnessPosition()},
                                    std::pair{m_maxHell, m_model.BrightnessPosition()},
                                    std::pair{m_endHell, m_model.EndBrightnessPosition()}}) {
        const QSignalBlocker block(slider);
        slider->setValue(position);
    }
    for (auto [list, index] : {std::pair{m_curveUp, m_model.UpCurveIndex()},
                               std::pair{m_curveDown, m_model.DownCurveIndex()}}) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(index);
    }
    m_adr->setText(qs(m_model.TrayText()));
    m_pos->setText(qs(m_model.SlotText()));
    SetFieldText(*m_title, m_model.Title());
}

// Starts from the button colour, so a slide without a picture, or one whose picture fails to load,
// shows an empty grey panel.
void TCueEditor::drawPicture() {
    QImage picture(192, 128, QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Button));
    const show::TDia* dia = m_model.Dia().get();
    if (dia) {
        QPainter painter(&picture);
        if (show::DiaCache) {
            // With the thumbnail cache present, the cache paints the slide into the whole image.
            show::DiaCache->DrawPicture(dia, painter, picture.rect());
        } else {
            show::TAVPicture slide;
            if (slide.LoadByID(dia->ID)) {
                // Ends the painter first, because a QImage can have only one active painter and
                // DrawTo writes into the image itself.
                painter.end();
                slide.DrawTo(picture);
            }
        }
    }
    m_image->setPixmap(QPixmap::fromImage(picture));
}

void TCueEditor::importPicture() {
    // The filter uses pipe-separated name/pattern pairs, which FileDialogFilters turns into Qt
    // filters.
    EditorDialogs().OpenPictures(
        this, "Bitmap(s) importieren",
        "Windows Bitmaps (*.bmp)|*.bmp|Kaleon Bitmap (*.klb)|*.klb|Alle Bitmaps "
        "(*.bmp;*.klb)|*.bmp;*.klb",
        [this](std::vector<std::string> Files) {
            // A cancelled dialog delivers no files; only the first file is imported when there are
            // several.
            if (Files.empty())
                return;
            std::string error;
            if (!m_model.ImportPicture(Files.front(), &error))
                EditorDialogs().Inform(this, error, true);
            drawPicture();
            SetFieldText(*m_title, m_model.Title());
        });
}

void TCueEditor::deletePicture() {
    EditorDialogs().Ask(this, show::LLStr(35), TButtons::YesNoCancel, [this](TAnswer Answer) {
        // Only Yes deletes; No and Cancel leave the slide as it is.
        if (Answer != TAnswer::Yes)
            return;
        m_model.DeletePicture();
        drawPicture();
    });
}

// Handles only the two pulse edits. The side flag on is computed first so both branches can use
// it.
bool TCueEditor::eventFilter(QObject* Watched, QEvent* Event) {
    const bool on = Watched == m_pulseOn;
    if (Watched != m_pulseOn && Watched != m_pulseOff)
        return QDialog::eventFilter(Watched, Event);
    if (Event->type() == QEvent::KeyPress) {
        const QString key = static_cast<QKeyEvent*>(Event)->text();
        // Only keys that produce one character reach the model, as a Latin-1 byte. A key the model
        // accepts is consumed and refilled. Any other key passes on to the read-only edit, which
        // ignores the text.
        if (key.size() == 1 && m_model.PulseKey(on, key[0].toLatin1())) {
            refill();
            return true;
        }
    } else if (Event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
        auto* edit = static_cast<QLineEdit*>(Watched);
        // A disabled edit opens no menu, but its right clicks are still consumed below.
        if (edit->isEnabled())
            engine::PopupService().Popup(
                on ? *m_popupOn : *m_popupOff,
                edit->mapToGlobal(static_cast<QMouseEvent*>(Event)->position().toPoint()));
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Apply runs before QDialog::accept, so the lane already holds the cue when finished is emitted.
void TCueEditor::accept() {
    m_model.Apply();
    QDialog::accept();
}

} // namespace arranger
