/*
 * Builds the curve window's controls and ties them to TEnvelopeFormModel, which holds the curves
 * and the current tab. Each control event calls the model first, then refreshes the tab captions,
 * the name field or the envelope from it. TEnvelope only pairs the engine envelope control with a
 * new TEnvelopeModel. OK writes through the model before the dialog closes. Cancel lets the model
 * decide whether to close at once or ask; the answer comes later through the dialog service's
 * callback.
 */
#include "arranger/ui/envelope_form.h"

#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/editor_widgets.h"
#include "show/stored_texts.h"

#include "platform/qt_stored_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace arranger {

// The control owns the TEnvelopeModel made here, which is why TEnvelope::Envelope() can cast
// Model() back to it.
TEnvelope::TEnvelope(QWidget* Parent) : TMMEnvelope(std::make_unique<TEnvelopeModel>(), Parent) {}

TEnvelopeForm::TEnvelopeForm(TEditorHost* Host, QWidget* Parent, show::TCurveTable& Curves)
    : QDialog(Parent) {
    setObjectName(QStringLiteral("EnvelopeForm"));
    setWindowTitle(QString::fromStdString(TEnvelopeFormModel::Caption()));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabControl"));
    layout->addWidget(m_tabs);
    // The envelope control must exist before the form model is made, because the model is given
    // this control's TEnvelopeModel.
    m_envelope = new TEnvelope(this);
    m_envelope->setObjectName(QStringLiteral("Envelope"));
    m_envelope->setMinimumSize(400, 250);
    layout->addWidget(m_envelope, 1);
    // The model sets the envelope's ranges and shows the first curve.
    m_model = std::make_unique<TEnvelopeFormModel>(m_envelope->Envelope(), Host, Curves);

    auto* row = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    // The name field accepts only what the stored curve-name field can hold.
    platform::KeepStorable(*m_name, show::CurveNameField);
    row->addWidget(m_name, 1);
    const std::pair<const char*, const char*> buttons[] = {
        {"BtnUp", "+"}, {"BtnDown", "-"}, {"BtnReset", "0"}};
    QPushButton* made[3] = {};
    // made keeps the buttons in the table's order, so made[0], made[1] and made[2] are the "+",
    // "-" and "0" buttons connected below.
    for (int i = 0; i < 3; ++i) {
        made[i] = new QPushButton(QString::fromLatin1(buttons[i].second), this);
        made[i]->setObjectName(QString::fromLatin1(buttons[i].first));
        row->addWidget(made[i]);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    auto* cancel = new QPushButton(LanguageText(19), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);

    // The tabs are added before currentChanged is connected, so the change to tab 0 that adding
    // the first tab causes does not reach ChangeTab.
    for (const std::string& caption : m_model->TabCaptions())
        m_tabs->addTab(QString::fromStdString(caption));
    showName();

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        m_model->ChangeTab(tab);
        // After a switch every caption is read again from the model, not only the two tabs
        // involved.
        for (int i = 0; i < m_tabs->count(); ++i)
            m_tabs->setTabText(i, QString::fromStdString(m_model->TabCaptions()[std::size_t(i)]));
        showName();
        m_envelope->update();
    });
    // textEdited comes only from the user's typing; only the current tab's caption is refreshed,
    // since only the current curve's name changed.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) {
        m_model->SetName(name.toStdString());
        m_tabs->setTabText(
            m_model->CurrentTab(),
            QString::fromStdString(m_model->TabCaptions()[std::size_t(m_model->CurrentTab())]));
    });
    connect(made[0], &QPushButton::clicked, this, [this] {
        m_model->ScaleUp();
        m_envelope->update();
    });
    connect(made[1], &QPushButton::clicked, this, [this] {
        m_model->ScaleDown();
        m_envelope->update();
    });
    connect(made[2], &QPushButton::clicked, this, [this] {
        m_model->ResetCurve();
        m_envelope->update();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TEnvelopeForm::~TEnvelopeForm() = default;

void TEnvelopeForm::showName() {
    // Signals are blocked while the model's name is put in, so showing a curve's name is never
    // taken as an edit of it.
    const QSignalBlocker block(m_name);
    m_name->setText(QString::fromStdString(m_model->Name()));
}

void TEnvelopeForm::accept() {
    // The curves are written before QDialog::accept, so they are already stored when whoever waits
    // on the dialog learns it was accepted.
    m_model->Ok();
    QDialog::accept();
}

void TEnvelopeForm::reject() {
    // Ask returns at once and the window stays open, so a second Cancel or close request while the
    // question is showing is ignored rather than asking twice.
    if (m_asking)
        return;
    if (m_model->Cancel() == TEnvelopeFormModel::TClose::Closed) {
        QDialog::reject();
        return;
    }
    // m_asking is cleared in the callback whatever the answer; the window closes only when
    // AnswerCancel returns true, and otherwise stays open with its changes.
    m_asking = true;
    EditorDialogs().Ask(this, TEnvelopeFormModel::KeepChangesQuestion(), TButtons::YesNoCancel,
                        [this](TAnswer Answer) {
                            m_asking = false;
                            if (m_model->AnswerCancel(Answer))
                                QDialog::reject();
                        });
}

} // namespace arranger
