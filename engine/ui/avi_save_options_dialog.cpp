/*
 * Builds the compression options dialog from a TAVISaveOptionsModel: a stream combo box over a
 * stacked widget with one page per stream, a picture page or a sound page as the model says. Every
 * widget writes its change into the model at once through the model's setters, and updateRows and
 * fillAttributes read the model back after a change. m_rows remembers each picture row's widgets
 * so updateRows can grey them by the model's rules. OK runs Apply before closing; Cancel closes
 * without it, so the request is only written on OK.
 */
#include "engine/ui/avi_save_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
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
    // Items and pages are added in the same order, so combo index i always shows page i; both
    // start at index 0 once filled.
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
    for (const std::string& item : m_model.Compressors())
        compressor->addItem(text(item));
    // A negative index selects nothing, and the placeholder text then fills the empty box.
    if (m_model.Compressor(Stream) < 0)
        compressor->setPlaceholderText(tr("(not present)"));
    compressor->setCurrentIndex(m_model.Compressor(Stream));
    // Connected only after the initial index is set, so building the page never writes back into
    // the model.
    connect(compressor, &QComboBox::currentIndexChanged, this, [this, Stream](int Index) {
        m_model.SetCompressor(Stream, Index);
        updateRows(Stream);
    });
    form->addRow(tr("Compressor:"), compressor);

    // Key frames range from 1 to 32767 frames and the data rate from 0 to 1 << 20 KB/sec.
    if (m_model.ShowKeyFrames())
        addRateRow(page, form, Stream,
                   {"keyFrames", tr("Key frame every"), "keyFrameEvery", tr(" frames"), 1, 32767,
                    m_model.KeyFramesOn(Stream), m_model.KeyFrameEvery(Stream), &TAVISaveOptionsModel::TakesKeyFrames,
                    &TAVISaveOptionsModel::SetKeyFramesOn, &TAVISaveOptionsModel::SetKeyFrameEvery});
    if (m_model.ShowDataRate())
        addRateRow(page, form, Stream,
                   {"dataRate", tr("Data rate"), "dataRateKB", tr(" KB/sec"), 0, 1 << 20, m_model.DataRateOn(Stream),
                    m_model.DataRateKB(Stream), &TAVISaveOptionsModel::TakesDataRate,
                    &TAVISaveOptionsModel::SetDataRateOn, &TAVISaveOptionsModel::SetDataRateKB});
    // Quality has no check box (null Name, no SetOn, always On) and passes Quality as Shown, so
    // updateRows reloads it for each compressor chosen.
    addRateRow(page, form, Stream,
               {nullptr, tr("Quality:"), "quality", tr(" %"), 0, 100, true, m_model.Quality(Stream),
                &TAVISaveOptionsModel::TakesQuality, nullptr, &TAVISaveOptionsModel::SetQuality,
                &TAVISaveOptionsModel::Quality});
    // Greys the rows the initial compressor does not take before the page is shown.
    updateRows(Stream);
    return page;
}

void TAVISaveOptionsDialog::addRateRow(QWidget* Page, QFormLayout* Form, int32_t Stream, const TRateRow& Row) {
    auto* value = new QSpinBox(Page);
    value->setObjectName(Row.ValueName);
    value->setRange(Row.Minimum, Row.Maximum);
    // Range, value and suffix are set before the connect below, so the initial value does not call
    // the model's setter.
    value->setValue(Row.Value);
    value->setSuffix(Row.Suffix);
    connect(value, &QSpinBox::valueChanged, this,
            [this, Stream, Set = Row.SetValue](int V) { (m_model.*Set)(Stream, V); });
    // The check box or the label is kept as On, so updateRows greys the caption together with its
    // spin box.
    QWidget* on = nullptr;
    // SetOn is used only here; rows without a check box may pass a null SetOn.
    if (Row.Name) {
        auto* box = new QCheckBox(Row.Caption, Page);
        box->setObjectName(Row.Name);
        box->setChecked(Row.On);
        connect(box, &QCheckBox::toggled, this, [this, Stream, Set = Row.SetOn](bool B) { (m_model.*Set)(Stream, B); });
        Form->addRow(box, value);
        on = box;
    } else {
        auto* label = new QLabel(Row.Caption, Page);
        Form->addRow(label, value);
        on = label;
    }
    m_rows.push_back({Stream, on, value, Row.Usable, Row.Shown});
}

void TAVISaveOptionsDialog::updateRows(int32_t Stream) {
    // The rows keep the record's values greyed, as the system's dialog did.
    for (const TRowWidgets& r : m_rows)
        if (r.Stream == Stream) {
            // The row is greyed but keeps its value, so switching back to a compressor that takes
            // it shows the earlier choice.
            const bool usable = (m_model.*r.Usable)(Stream);
            r.On->setEnabled(usable);
            r.Value->setEnabled(usable);
            if (r.Shown) {
                // Blocks valueChanged, so reloading the shown value does not call the row's setter
                // as if the user had typed it.
                const QSignalBlocker quiet(r.Value);
                r.Value->setValue((m_model.*r.Shown)(Stream));
            }
        }
}

QWidget* TAVISaveOptionsDialog::audioPage(int32_t Stream) {
    auto* page = new QWidget;
    page->setObjectName(QString("page%1").arg(Stream));
    auto* form = new QFormLayout(page);
    auto* tag = new QComboBox(page);
    tag->setObjectName("formatTag");
    for (const std::string& item : m_model.FormatTags(Stream))
        tag->addItem(text(item));
    // Set before the connect below, so the initial format does not call SetFormatTag.
    tag->setCurrentIndex(m_model.FormatTag(Stream));
    form->addRow(tr("Format:"), tag);
    auto* attributes = new QComboBox(page);
    attributes->setObjectName("attributes");
    fillAttributes(Stream, attributes);
    form->addRow(tr("Attributes:"), attributes);
    // The model changes first, so fillAttributes lists the attributes of the newly chosen format.
    connect(tag, &QComboBox::currentIndexChanged, this, [this, Stream, attributes](int Index) {
        m_model.SetFormatTag(Stream, Index);
        fillAttributes(Stream, attributes);
    });
    connect(attributes, &QComboBox::currentIndexChanged, this,
            [this, Stream](int Index) { m_model.SetAttribute(Stream, Index); });
    return page;
}

void TAVISaveOptionsDialog::fillAttributes(int32_t Stream, QComboBox* Attributes) {
    // Filling is no choice of the user's.
    const QSignalBlocker quiet(Attributes);
    // With signals blocked, clearing and refilling do not call SetAttribute with the transient
    // index -1 or 0.
    Attributes->clear();
    for (const std::string& item : m_model.Attributes(Stream))
        Attributes->addItem(text(item));
    Attributes->setCurrentIndex(m_model.Attribute(Stream));
}

void TAVISaveOptionsDialog::accept() {
    // Apply runs before QDialog::accept, so the request already holds the choices when exec
    // returns Accepted.
    m_model.Apply();
    QDialog::accept();
}

bool TAVISaveOptionsDialog::Run(TAVISaveOptionsRequest& Request) {
    // Lives on the stack for the modal exec; with no active window the dialog has no parent.
    TAVISaveOptionsDialog dialog(Request, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void InstallAVISaveOptionsDialog() {
    SetAVISaveOptionsHandler([](TAVISaveOptionsRequest& Request) { return TAVISaveOptionsDialog::Run(Request); });
}

} // namespace engine
