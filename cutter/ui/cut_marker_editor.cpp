/*
 * Lets the user edit one marker or region: name, type, fixed and visible flags, start, end, length
 * and comment. Every edit is handed to TCutMarkerEditorModel, and ShowModel then redraws all
 * controls from the model, so the model alone decides the values. m_showing is raised while
 * ShowModel writes the controls, so the signals that writing raises are ignored rather than fed
 * back. done copies the free-text fields and flags back, commits the time fields on OK, and then
 * lets QDialog emit finished, which the cutter uses to apply the model.
 */
#include "cutter/ui/cut_marker_editor.h"

#include "show/stored_texts.h"

#include "platform/qt_stored_text.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace cutter {

using F = TCutMarkerEditorModel::TField;

namespace {

// Stored marker texts are Windows-1252, and these helpers convert to and from the UTF-8 of Qt
// strings. toStored passes the field on to platform::StoredText.
QString fromStored(const std::string& Text) { return QString::fromStdString(platform::cp1252ToUtf8(Text)); }
std::string toStored(const QString& Text, const platform::TStoredTextField& Field) {
    return platform::StoredText(Text.toStdString(), Field);
}

/// "HH:MM:SS:zzz" shown for the compact text "HHMMSSzzz".
QString masked(const std::string& Compact) {
    return QString::fromStdString(Compact);
}

} // namespace

TCutMarkerEditor::TCutMarkerEditor(QWidget* Parent) : QDialog(Parent) {
    setObjectName("CutMarkerEditor");
    setWindowTitle("Edit Marker/Region");
    setFixedSize(324, 273);
    auto* grid = new QGridLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName("editName");
    platform::KeepStorable(*m_name, show::MarkerNameField);
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 3);

    auto* type = new QGroupBox(" Type ", this);
    type->setObjectName("GroupBox1");
    auto* typeLayout = new QVBoxLayout(type);
    m_radioMarker = new QRadioButton("&Marker", type);
    m_radioMarker->setObjectName("radioMarker");
    m_radioRegion = new QRadioButton("&Region", type);
    m_radioRegion->setObjectName("radioRegion");
    typeLayout->addWidget(m_radioMarker);
    typeLayout->addWidget(m_radioRegion);
    grid->addWidget(type, 1, 0, 2, 2);
    m_fixed = new QCheckBox("&Fixed", this);
    m_fixed->setObjectName("ckbFixed");
    m_visible = new QCheckBox("&Visible", this);
    m_visible->setObjectName("ckbVisible");
    grid->addWidget(m_fixed, 1, 2, 1, 2);
    grid->addWidget(m_visible, 2, 2, 1, 2);

    const char* fieldNames[3] = {"meStart", "meEnd", "meLength"};
    const char* spinNames[3] = {"spinStart", "spinEnd", "spinLength"};
    const char* labelNames[3] = {"lblStart", "lblEnd", "lblLength"};
    const char* captions[3] = {"&Start:", "&End:", "&Length:"};
    for (int i = 0; i < 3; ++i) {
        // F(i) relies on TField's values 0, 1 and 2 being Start, End and Length, in the order of
        // the name arrays.
        const auto field = F(i);
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(fieldNames[i]);
        // Nine digits fill the mask's places around the colons, with '_' marking empty places.
        // fieldLeft strips the colons again to get the compact text the model reads.
        m_fields[i]->setInputMask("99:99:99:999;_");
        m_spins[i] = new QSpinBox(this);
        m_spins[i]->setObjectName(spinNames[i]);
        m_spins[i]->setFixedWidth(18);
        m_spins[i]->setSingleStep(1);
        m_labels[i] = new QLabel(captions[i], this);
        m_labels[i]->setObjectName(labelNames[i]);
        m_labels[i]->setBuddy(m_fields[i]);
        grid->addWidget(m_labels[i], 3 + i, 0);
        grid->addWidget(m_fields[i], 3 + i, 1, 1, 2);
        grid->addWidget(m_spins[i], 3 + i, 3);
        connect(m_fields[i], &QLineEdit::editingFinished, this, [this, field] { fieldLeft(field); });
        // Each field and spin box reports with its own TField, captured by value.
        connect(m_spins[i], &QSpinBox::valueChanged, this, [this, field](int v) { spinMoved(field, v); });
    }
    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName("memoComment");
    platform::KeepStorable(*m_comment, show::MarkerCommentField);
    auto* commentLabel = new QLabel("&Comment:", this);
    commentLabel->setBuddy(m_comment);
    grid->addWidget(commentLabel, 6, 0);
    grid->addWidget(m_comment, 6, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 7, 0, 1, 4);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_radioMarker, &QRadioButton::toggled, this, [this](bool on) {
        // Switching type fires toggled for both radios. Only the one turning on acts, and not
        // while ShowModel sets it.
        if (on && !m_showing) {
            m_editor.SetRegion(false);
            ShowModel();
        }
    });
    connect(m_radioRegion, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_showing) {
            m_editor.SetRegion(true);
            ShowModel();
        }
    });
}

void TCutMarkerEditor::ShowModel() {
    m_showing = true;
    // A focused name or comment is not rewritten, so typing in it is not disturbed by refreshes
    // caused by other controls.
    if (!m_name->hasFocus())
        m_name->setText(fromStored(m_editor.Name));
    m_fixed->setChecked(m_editor.Fixed);
    m_visible->setChecked(m_editor.Visible);
    (m_editor.IsRegion() ? m_radioRegion : m_radioMarker)->setChecked(true);
    if (!m_comment->hasFocus())
        m_comment->setPlainText(fromStored(m_editor.Comment));
    for (int i = 0; i < 3; ++i) {
        const auto field = F(i);
        const TSpinValue& spin = m_editor.Spin(field);
        // When the model's range is empty, the maximum is raised to the minimum, so setRange never
        // gets an inverted pair.
        m_spins[i]->setRange(spin.MinValue(), std::max(spin.MaxValue(), spin.MinValue()));
        m_spins[i]->setValue(spin.Value());
        m_fields[i]->setText(masked(m_editor.Text(field)));
        // Only Start is editable unless the model enables End, and Length follows the same switch.
        const bool enabled = i == 0 || m_editor.EndEnabled();
        for (QWidget* w : std::initializer_list<QWidget*>{m_fields[i], m_spins[i], m_labels[i]})
            w->setEnabled(enabled);
        // A disabled time field takes the button face, an enabled one the window colour.
        m_fields[i]->setBackgroundRole(enabled ? QPalette::Base : QPalette::Button);
    }
    m_showing = false;
}

void TCutMarkerEditor::fieldLeft(TCutMarkerEditorModel::TField Field) {
    // Leaving a field while ShowModel rewrites it is ignored, so a refresh does not feed back into
    // the model.
    if (m_showing)
        return;
    QString text = m_fields[Field]->text();
    text.remove(':');
    // With the mask's colons removed, "01:02:03:004" reaches the model as "010203004"; ShowModel
    // then shows what the model made of it.
    m_editor.LeaveField(Field, text.toStdString());
    ShowModel();
}

void TCutMarkerEditor::spinMoved(TCutMarkerEditorModel::TField Field, int Value) {
    if (m_showing)
        return;
    m_editor.SetSpin(Field, Value);
    ShowModel();
}

void TCutMarkerEditor::done(int Result) {
    // Name, comment and both flags go back to the model whether the dialog was accepted or not.
    m_editor.Name = toStored(m_name->text(), show::MarkerNameField);
    m_editor.Comment = toStored(m_comment->toPlainText(), show::MarkerCommentField);
    m_editor.Fixed = m_fixed->isChecked();
    m_editor.Visible = m_visible->isChecked();
    // On OK each enabled time field is committed as if it had been left. A value typed into a
    // still-focused field, as when Enter triggers the default OK button, thus reaches the model
    // before finished is emitted.
    if (Result == QDialog::Accepted)
        for (int i = 0; i < 3; ++i)
            if (m_fields[i]->isEnabled())
                fieldLeft(F(i));
    QDialog::done(Result);
}

} // namespace cutter
