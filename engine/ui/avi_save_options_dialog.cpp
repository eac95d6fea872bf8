#include "engine/ui/avi_save_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace engine {

namespace {
QString text(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

TAVISaveOptionsDialog::TAVISaveOptionsDialog(TAVISaveOptionsRequest& Request, QWidget* Parent)
    : QDialog(Parent), m_model(Request) {
    setWindowTitle(tr("Compression Options"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    m_streams = new QComboBox(this);
    m_streams->setObjectName("streams");
    top->addRow(tr("Stream:"), m_streams);
    layout->addLayout(top);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("pages");
    for (int32_t i = 0; i < m_model.StreamCount(); ++i) {
        m_streams->addItem(text(m_model.StreamTitle(i)));
        m_pages->addWidget(m_model.IsAudio(i) ? audioPage(i) : videoPage(i));
    }
    layout->addWidget(m_pages);
    connect(m_streams, &QComboBox::currentIndexChanged, m_pages, &QStackedWidget::setCurrentIndex);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* TAVISaveOptionsDialog::choicePage(int32_t Stream, const char* Name, const QString& Caption,
                                           const std::vector<std::string>& Items, int32_t Current,
                                           void (TAVISaveOptionsModel::*Choose)(int32_t, int32_t)) {
    auto* page = new QWidget;
    page->setObjectName(QString("page%1").arg(Stream));
    auto* form = new QFormLayout(page);
    auto* choice = new QComboBox(page);
    choice->setObjectName(Name);
    for (const std::string& item : Items)
        choice->addItem(text(item));
    choice->setCurrentIndex(Current);
    connect(choice, &QComboBox::currentIndexChanged, this,
            [this, Stream, Choose](int Index) { (m_model.*Choose)(Stream, Index); });
    form->addRow(Caption, choice);
    return page;
}

QWidget* TAVISaveOptionsDialog::videoPage(int32_t Stream) {
    QWidget* page = choicePage(Stream, "compressor", tr("Compressor:"), m_model.Compressors(),
                               m_model.Compressor(Stream), &TAVISaveOptionsModel::SetCompressor);
    auto* form = static_cast<QFormLayout*>(page->layout());

    // Full frames take neither key frames nor a data rate: the rows show
    // the record's values greyed, as the system's dialog did.
    const bool usable = m_model.CompressorTakesRates(Stream);
    if (m_model.ShowKeyFrames())
        addRateRow(page, form, Stream,
                   {"keyFrames", tr("Key frame every"), "keyFrameEvery", tr(" frames"), 1, 32767,
                    m_model.KeyFramesOn(Stream), m_model.KeyFrameEvery(Stream), usable,
                    &TAVISaveOptionsModel::SetKeyFramesOn, &TAVISaveOptionsModel::SetKeyFrameEvery});
    if (m_model.ShowDataRate())
        addRateRow(page, form, Stream,
                   {"dataRate", tr("Data rate"), "dataRateKB", tr(" KB/sec"), 0, 1 << 20, m_model.DataRateOn(Stream),
                    m_model.DataRateKB(Stream), usable, &TAVISaveOptionsModel::SetDataRateOn,
                    &TAVISaveOptionsModel::SetDataRateKB});
    return page;
}

void TAVISaveOptionsDialog::addRateRow(QWidget* Page, QFormLayout* Form, int32_t Stream, const TRateRow& Row) {
    auto* on = new QCheckBox(Row.Caption, Page);
    on->setObjectName(Row.Name);
    on->setChecked(Row.On);
    on->setEnabled(Row.Usable);
    auto* value = new QSpinBox(Page);
    value->setObjectName(Row.ValueName);
    value->setRange(Row.Minimum, Row.Maximum);
    value->setValue(Row.Value);
    value->setSuffix(Row.Suffix);
    value->setEnabled(Row.Usable);
    connect(on, &QCheckBox::toggled, this, [this, Stream, Set = Row.SetOn](bool B) { (m_model.*Set)(Stream, B); });
    connect(value, &QSpinBox::valueChanged, this,
            [this, Stream, Set = Row.SetValue](int V) { (m_model.*Set)(Stream, V); });
    Form->addRow(on, value);
}

QWidget* TAVISaveOptionsDialog::audioPage(int32_t Stream) {
    return choicePage(Stream, "soundFormat", tr("Format:"), m_model.FormatNames(Stream), m_model.FormatIndex(Stream),
                      &TAVISaveOptionsModel::SetFormatIndex);
}

void TAVISaveOptionsDialog::accept() {
    m_model.Apply();
    QDialog::accept();
}

bool TAVISaveOptionsDialog::Run(TAVISaveOptionsRequest& Request) {
    TAVISaveOptionsDialog dialog(Request, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void InstallAVISaveOptionsDialog() {
    SetAVISaveOptionsHandler([](TAVISaveOptionsRequest& Request) { return TAVISaveOptionsDialog::Run(Request); });
}

} // namespace engine
