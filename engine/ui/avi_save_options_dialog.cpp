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

QWidget* TAVISaveOptionsDialog::videoPage(int32_t Stream) {
    auto* page = new QWidget;
    page->setObjectName(QString("page%1").arg(Stream));
    auto* form = new QFormLayout(page);
    auto* compressor = new QComboBox(page);
    compressor->setObjectName("compressor");
    for (const std::string& name : m_model.Compressors())
        compressor->addItem(text(name));
    compressor->setCurrentIndex(m_model.Compressor(Stream));
    connect(compressor, &QComboBox::currentIndexChanged, this,
            [this, Stream](int Index) { m_model.SetCompressor(Stream, Index); });
    form->addRow(tr("Compressor:"), compressor);

    // Full frames take neither key frames nor a data rate: the rows show
    // the record's values greyed, as the system's dialog did.
    const bool usable = m_model.CompressorTakesRates(Stream);
    if (m_model.ShowKeyFrames()) {
        auto* on = new QCheckBox(tr("Key frame every"), page);
        on->setObjectName("keyFrames");
        on->setChecked(m_model.KeyFramesOn(Stream));
        auto* every = new QSpinBox(page);
        every->setObjectName("keyFrameEvery");
        every->setRange(1, 32767);
        every->setValue(m_model.KeyFrameEvery(Stream));
        every->setSuffix(tr(" frames"));
        on->setEnabled(usable);
        every->setEnabled(usable);
        connect(on, &QCheckBox::toggled, this, [this, Stream](bool On) { m_model.SetKeyFramesOn(Stream, On); });
        connect(every, &QSpinBox::valueChanged, this, [this, Stream](int V) { m_model.SetKeyFrameEvery(Stream, V); });
        form->addRow(on, every);
    }
    if (m_model.ShowDataRate()) {
        auto* on = new QCheckBox(tr("Data rate"), page);
        on->setObjectName("dataRate");
        on->setChecked(m_model.DataRateOn(Stream));
        auto* rate = new QSpinBox(page);
        rate->setObjectName("dataRateKB");
        rate->setRange(0, 1 << 20);
        rate->setValue(m_model.DataRateKB(Stream));
        rate->setSuffix(tr(" KB/sec"));
        on->setEnabled(usable);
        rate->setEnabled(usable);
        connect(on, &QCheckBox::toggled, this, [this, Stream](bool On) { m_model.SetDataRateOn(Stream, On); });
        connect(rate, &QSpinBox::valueChanged, this, [this, Stream](int V) { m_model.SetDataRateKB(Stream, V); });
        form->addRow(on, rate);
    }
    return page;
}

QWidget* TAVISaveOptionsDialog::audioPage(int32_t Stream) {
    auto* page = new QWidget;
    page->setObjectName(QString("page%1").arg(Stream));
    auto* form = new QFormLayout(page);
    auto* format = new QComboBox(page);
    format->setObjectName("soundFormat");
    for (const std::string& name : m_model.FormatNames(Stream))
        format->addItem(text(name));
    format->setCurrentIndex(m_model.FormatIndex(Stream));
    connect(format, &QComboBox::currentIndexChanged, this,
            [this, Stream](int Index) { m_model.SetFormatIndex(Stream, Index); });
    form->addRow(tr("Format:"), format);
    return page;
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
