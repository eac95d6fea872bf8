/*
 * Builds the marker editor's controls over a TMarkerEditorModel and moves values between the two.
 * Show gives the model the marker list and index, and refill copies the model's fields into the
 * controls. While the dialog is open, the mode and type combos write their index straight into the
 * model and refresh which controls are enabled. accept reads every control back, lets the model
 * apply the marker to the list, then closes.
 */
#include "arranger/ui/marker_editor.h"

#include "arranger/ui/editor_widgets.h"
#include "arranger/ui/masked_edit.h"
#include "show/stored_texts.h"

#include "platform/qt_stored_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace arranger {

TMarkerEditor::TMarkerEditor(QWidget* Parent, const show::TSettings& Settings)
    : QDialog(Parent), m_model(Settings) {
    setObjectName(QStringLiteral("MarkerEditor"));
    setWindowTitle(QString::fromStdString(TMarkerEditorModel::Caption()));
    auto* layout = new QVBoxLayout(this);
    // Not sizeable, and as large as the texts need at the user's font.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* form = new QFormLayout;
    m_name = Named(new QLineEdit(this), "editName");
    platform::KeepStorable(*m_name, show::MarkerNameField);
    // The start field's mask follows the model's time format, so the position text that refill
    // puts in it has that same layout.
    m_start = MakeMaskedEdit(this, EditTimeMask(m_model.TimeFormat()), "meStart");
    m_comment = Named(new QPlainTextEdit(this), "memoComment");
    platform::KeepStorable(*m_comment, show::MarkerCommentField);
    form->addRow(LanguageText(244), m_name);
    form->addRow(LanguageText(245), m_start);
    form->addRow(LanguageText(246), m_comment);
    layout->addLayout(form);
    m_fixed = Named(new QCheckBox(LanguageText(15), this), "ckbFixed");
    layout->addWidget(m_fixed);

    auto* merge = Named(new QGroupBox(" " + LanguageText(247) + " ", this), "grpMerge");
    auto* mergeLayout = new QVBoxLayout(merge);
    const std::vector<std::string> mergeItems = TMarkerEditorModel::MergeItems();
    // Three radio buttons made from the model's merge items and named grpMerge0 to grpMerge2; a
    // button's position in m_merge is the MergeIndex that refill and accept use.
    for (int i = 0; i < 3; ++i) {
        m_merge[i] = new QRadioButton(QString::fromStdString(mergeItems[std::size_t(i)]), merge);
        m_merge[i]->setObjectName(QStringLiteral("grpMerge%1").arg(i));
        mergeLayout->addWidget(m_merge[i]);
    }
    layout->addWidget(merge);

    auto* cd = Named(new QGroupBox(" " + LanguageText(335) + " ", this), "GroupBoxCD");
    auto* cdLayout = new QHBoxLayout(cd);
    m_mode = Named(new QComboBox(cd), "CBoxMode");
    // The combo items come straight from the model's lists, so a combo's current index is the
    // model's ModeIndex or TypeIndex without translation.
    for (const std::string& item : TMarkerEditorModel::ModeItems())
        m_mode->addItem(QString::fromStdString(item));
    m_type = Named(new QComboBox(cd), "CBoxType");
    for (const std::string& item : TMarkerEditorModel::TypeItems())
        m_type->addItem(QString::fromStdString(item));
    m_track = Named(new QSpinBox(cd), "SpinTrack");
    m_track->setRange(TMarkerEditorModel::TrackMin, TMarkerEditorModel::TrackMax);
    cdLayout->addWidget(m_mode);
    cdLayout->addWidget(m_type);
    cdLayout->addWidget(m_track);
    layout->addWidget(cd);

    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "btnOk");
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(LanguageText(19), this), "btnCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // A user's choice is written into the model at once, so TypeEnabled and TrackEnabled judge the
    // new mode or type before OK is pressed.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.ModeIndex = index;
        updateEnables();
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.TypeIndex = index;
        updateEnables();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TMarkerEditor::Show(engine::TMMMarkerList& Markers, int32_t& EditedIndex, int32_t PopupTime) {
    // Kept for accept, which applies the edit to this list; if Show was never called, accept only
    // stores the controls in the model.
    m_markers = &Markers;
    m_model.Show(Markers, EditedIndex, PopupTime);
    refill();
}

void TMarkerEditor::refill() {
    m_name->setText(QString::fromStdString(m_model.Name));
    SetFieldText(*m_start, m_model.PositionText);
    m_comment->setPlainText(QString::fromStdString(m_model.Comment));
    m_fixed->setChecked(m_model.Fixed);
    // An out-of-range merge index is clamped, so 5 checks button 2 and -1 checks button 0.
    m_merge[std::clamp(m_model.MergeIndex, 0, 2)]->setChecked(true);
    {
        // Blocked so that setting the indexes does not run the change handlers; updateEnables runs
        // once below, after the track value is in place.
        const QSignalBlocker mode(m_mode);
        const QSignalBlocker type(m_type);
        m_mode->setCurrentIndex(m_model.ModeIndex);
        m_type->setCurrentIndex(m_model.TypeIndex);
    }
    m_track->setValue(m_model.Track);
    updateEnables();
}

void TMarkerEditor::updateEnables() {
    // Disabled controls take the button face, enabled ones the window colour.
    m_type->setEnabled(m_model.TypeEnabled());
    m_track->setEnabled(m_model.TrackEnabled());
}

void TMarkerEditor::accept() {
    m_model.Name = m_name->text().toStdString();
    // displayText gives the full masked text, literals and blanks included, which is the form the
    // model reads.
    m_model.PositionText = m_start->displayText().toStdString();
    m_model.Comment = m_comment->toPlainText().toStdString();
    m_model.Fixed = m_fixed->isChecked();
    // If no button is checked, MergeIndex keeps the value Show gave it.
    for (int i = 0; i < 3; ++i)
        if (m_merge[i]->isChecked())
            m_model.MergeIndex = i;
    m_model.ModeIndex = m_mode->currentIndex();
    m_model.TypeIndex = m_type->currentIndex();
    m_model.Track = m_track->value();
    if (m_markers)
        m_model.Apply(*m_markers);
    QDialog::accept();
}

} // namespace arranger
