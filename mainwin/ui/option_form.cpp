/*
 * Shows the program's settings as an eight-page options dialog over a TOptionsModel made from the
 * settings. Each page builder makes its controls, wires each control's signal to write into the
 * model's TOptionControls or to call a model setter, and pushes a loader that copies the model's
 * value back into the control. loadControls runs every loader in push order with m_loading set,
 * which the handlers that check it use to skip writing. The projector page and the screen grid are
 * redrawn from the model after each change there. OK and the defaults button both check the
 * folders through the model first and stay open when they are refused.
 */
#include "mainwin/ui/option_form.h"

#include "platform/qt_after_return.h"
#include "platform/qt_modal.h"
#include "platform/qt_stored_text.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/stored_texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace mainwin::ui {

namespace {

// The controls' captions come from show::LLStr by text number; the number is passed on unchanged.
QString caption(int32_t number) { return QString::fromStdString(show::LLStr(number)); }
// The settings' texts are Windows-1252 bytes; the controls show Unicode.
QString shown(const std::string& stored) { return QString::fromStdString(platform::cp1252ToUtf8(stored)); }
// The inverse of shown: the control's Unicode text back to the Windows-1252 bytes the settings
// keep.
std::string stored(const QString& shownText) { return platform::utf8ToCp1252(shownText.toStdString()); }

// Sets the object name and returns the same pointer, so creating and naming a control fit in one
// expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Adds the non-null widgets as one horizontal line at the end of the page's layout. The line is
// returned so a caller can append more to it, as screenPage does with the size column.
QHBoxLayout* row(QVBoxLayout* page, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
    auto* line = new QHBoxLayout;
    // The list always holds three entries; null ones are the unused slots and are skipped.
    for (QWidget* w : {a, b, c})
        if (w)
            line->addWidget(w);
    page->addLayout(line);
    return line;
}

// The corner cell of the screen grid is crossed out.
class TCornerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell is painted as usual first; the diagonal is then drawn over it, and only for row 0,
    // column 0.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.row() == 0 && index.column() == 0)
            painter->drawLine(option.rect.topLeft(), option.rect.bottomRight());
    }
};

} // namespace

TOptionForm::TOptionForm(show::TSettings& settings, TOptionFormSetup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)) {
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(QStringLiteral(" KALEON ") + caption(177));
    m_model = std::make_unique<TOptionsModel>(settings, m_setup.Actions);
    m_model->SetDeviceNames(m_setup.RecordingDevices, m_setup.PlayingDevices);

    m_pages = named(new QTabWidget(this), "PageControl1");
    m_pages->addTab(generalPage(), caption(178));
    m_pages->addTab(displayPage(), caption(179));
    m_pages->addTab(audioPage(), caption(180));
    m_pages->addTab(projectorsPage(), caption(181));
    m_pages->addTab(eventsPage(), caption(182));
    m_pages->addTab(hardwarePage(), caption(183));
    m_pages->addTab(pathsPage(), caption(359));
    m_pages->addTab(screenPage(), caption(376));
    // Every page's tab shows at any font: the dialog grows to the row of
    // tabs rather than scrolling some of them out of sight.
    m_pages->setUsesScrollButtons(false);

    // Only OK is the default button, so Enter in a line edit runs the overridden accept. Cancel
    // goes to QDialog::reject and never reaches the model's Ok.
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), "BtnOk");
    auto* cancel = named(new QPushButton(caption(19), this), "BtnCancel");
    auto* help = named(new QPushButton(caption(18), this), "BtnHelp");
    auto* defaults = named(new QPushButton(caption(198), this), "BtnVorgabe");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TOptionForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // With no Help hook set, the click does nothing.
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_setup.Help)
            m_setup.Help();
    });
    // The defaults button also ends the dialog as accepted (see BtnVorgabeClick).
    connect(defaults, &QPushButton::clicked, this, &TOptionForm::BtnVorgabeClick);

    auto* buttons = new QHBoxLayout;
    // The leading stretch pushes the four buttons to the right edge.
    buttons->addStretch();
    for (QPushButton* b : {ok, cancel, help, defaults})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Show runs on the model before loadControls copies its controls into the widgets.
    m_model->Show();
    loadControls();
}

TOptionForm::~TOptionForm() = default;

// ---- Control helpers ------------------------------------------------------------

TOptionForm::TRadioGroup TOptionForm::radioGroup(QWidget* page, const char* name, const QString& title,
                                                 const QStringList& items) {
    // Button ids equal the item index, so the checked id is exactly the value written to an int32
    // control. Objects are named "<name>Item<i>"; for example, the third COM item is
    // "RGSerialItem2". The button group is a child of the box and lives as long as it.
    TRadioGroup group;
    group.Box = named(new QGroupBox(title, page), name);
    group.Buttons = new QButtonGroup(group.Box);
    auto* layout = new QVBoxLayout(group.Box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], group.Box);
        button->setObjectName(QStringLiteral("%1Item%2").arg(QString::fromLatin1(name)).arg(i));
        group.Buttons->addButton(button, i);
        layout->addWidget(button);
    }
    return group;
}

// Checks the button whose id equals item and unchecks every other. An item that matches no id
// leaves the group with none checked.
void TOptionForm::checkItem(const TRadioGroup& group, int32_t item) {
    // An exclusive group cannot show none; it is lifted for the moment.
    group.Buttons->setExclusive(false);
    for (QAbstractButton* button : group.Buttons->buttons())
        button->setChecked(group.Buttons->id(button) == item);
    group.Buttons->setExclusive(true);
}

// Each spec becomes a group box, placed side by side in one row. idClicked fires on clicks but not
// on setChecked, so the loader's checkItem never writes back into the control.
void TOptionForm::radioRow(QWidget* page, QVBoxLayout* layout, std::initializer_list<TRadioSpec> radios) {
    auto* groups = new QHBoxLayout;
    for (const TRadioSpec& r : radios) {
        const TRadioGroup group = radioGroup(page, r.Name, r.Title, r.Items);
        groups->addWidget(group.Box);
        int32_t* control = r.Control;
        // The control pointer points into the model's TOptionControls, which the form's m_model
        // owns for the dialog's lifetime.
        connect(group.Buttons, &QButtonGroup::idClicked, this, [control](int id) { *control = id; });
        m_loaders.push_back([group, control] { checkItem(group, *control); });
    }
    layout->addLayout(groups);
}

// toggled also fires when the loader calls setChecked, so the m_loading check keeps loading from
// writing into the control.
QCheckBox* TOptionForm::checkBox(QWidget* page, const char* name, int32_t text, bool* control) {
    auto* box = named(new QCheckBox(caption(text), page), name);
    connect(box, &QCheckBox::toggled, this, [this, control](bool on) {
        if (!m_loading)
            *control = on;
    });
    m_loaders.push_back([box, control] { box->setChecked(*control); });
    return box;
}

// Made without a parent; the layout it is added to gives it one. min and max are in the units the
// handler names, such as minutes or tenths.
QSlider* TOptionForm::slider(const char* name, int32_t min, int32_t max) {
    auto* s = named(new QSlider(Qt::Horizontal), name);
    s->setRange(min, max);
    return s;
}

// ---- Pages ------------------------------------------------------------------------

QWidget* TOptionForm::generalPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();

    radioRow(page, v,
             {{"RGCueSignal", caption(189),
               {caption(190), caption(191), caption(192), QStringLiteral("L=Quintalo analog  R=Audio")},
               &c.CueSignal}});

    auto* title = named(new QLineEdit(page), "EditProjectTitle");
    platform::KeepStorable(*title, show::ProjectTitleField);
    row(v, new QLabel(caption(193), page), title);
    // textEdited fires only on typing, not on the loader's setText, so this handler needs no
    // m_loading check.
    connect(title, &QLineEdit::textEdited, this, [&c](const QString& t) { c.ProjectTitle = stored(t); });
    m_loaders.push_back([title, &c] { title->setText(shown(c.ProjectTitle)); });

    // Minutes from 3 to 180. The change goes through the model's setter rather than the field, and
    // the label text comes from MaxArrTimeText.
    auto* maxTime = slider("SliderMaxArrTime", 3, 180);
    m_timeLabelMaxArrTime = named(new QLabel(page), "TimeLabelMaxArrTime");
    row(v, new QLabel(caption(194), page), maxTime, m_timeLabelMaxArrTime);
    connect(maxTime, &QSlider::valueChanged, this, [this](int minutes) {
        m_model->SetMaxArrMinutes(minutes);
        refreshLabels();
    });
    m_loaders.push_back([maxTime, &c] { maxTime->setValue(c.MaxArrMinutes); });

    auto* autoSave = checkBox(page, "CBAutoSave", 195, &c.AutoSave);
    auto* minutes = named(new QLineEdit(page), "EditAutoSave");
    row(v, autoSave, new QLabel(caption(196), page), minutes);
    // The auto-save minutes are kept as text, in the settings' bytes, not as a number.
    connect(minutes, &QLineEdit::textEdited, this, [&c](const QString& t) { c.AutoSaveMinutes = stored(t); });
    m_loaders.push_back([minutes, &c] { minutes->setText(shown(c.AutoSaveMinutes)); });

    v->addWidget(checkBox(page, "CBLastProject", 197, &c.LastProject));
    v->addStretch();
    return page;
}

QWidget* TOptionForm::displayPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();

    radioRow(page, v,
             {{"RGCueDisplay", caption(201), {caption(205), caption(206)}, &c.CueDisplay},
              {"RGDispFormat", caption(202), {caption(207), caption(208)}, &c.DispFormat},
              {"RGZeitFormat", QStringLiteral(" ") + caption(203) + QStringLiteral(" "),
               {QStringLiteral("MM.SS.xx"), QStringLiteral("SSSSS.xx")}, &c.ZeitFormat}});

    auto* gridBox = named(new QGroupBox(caption(204), page), "GroupGrid");
    auto* gridLine = new QHBoxLayout(gridBox);
    // Grid steps run from 1 to 10. The label is refreshed even while loading, though the model is
    // only told of user changes.
    m_gridSlider = slider("sliderGridSteps", 1, 10);
    m_lblGrid = named(new QLabel(gridBox), "LblGrid");
    gridLine->addWidget(m_gridSlider);
    gridLine->addWidget(m_lblGrid);
    v->addWidget(gridBox);
    connect(m_gridSlider, &QSlider::valueChanged, this, [this](int steps) {
        if (!m_loading)
            m_model->SetGridSteps(steps);
        refreshLabels();
    });
    m_loaders.push_back([this, &c] { m_gridSlider->setValue(c.GridSteps); });

    auto* snapGrid = named(new QCheckBox(caption(209), page), "CBSnapToGrid");
    v->addWidget(snapGrid);
    // Whether the grid slider is enabled comes from the model's GridSliderEnabled, not straight
    // from the box.
    connect(snapGrid, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            m_model->SetSnapToGrid(on);
        m_gridSlider->setEnabled(m_model->GridSliderEnabled());
    });
    // toggled fires only when the state changes, so loading an unchanged state emits nothing. The
    // loader therefore sets the slider's enabled state itself.
    m_loaders.push_back([this, snapGrid, &c] {
        snapGrid->setChecked(c.SnapToGrid);
        m_gridSlider->setEnabled(m_model->GridSliderEnabled());
    });

    v->addWidget(checkBox(page, "CBSnapToMarker", 210, &c.SnapToMarker));
    v->addWidget(checkBox(page, "CBDrawGrid", 211, &c.DrawGrid));
    v->addWidget(checkBox(page, "CBHelpLocator", 212, &c.HelpLocator));
    v->addWidget(checkBox(page, "CBHints", 213, &c.Hints));
    v->addWidget(checkBox(page, "CBWaveFast", 214, &c.WaveFast));
    v->addStretch();
    return page;
}

QWidget* TOptionForm::audioPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();

    // names refers to the model's device lists, read once here. The combo index is the value
    // stored in the control.
    struct Combo {
        const char* name;
        int32_t text;
        const std::vector<std::string>& names;
        int32_t* control;
    };
    const Combo combos[] = {{"ComboRec", 215, m_model->RecordingDevices(), &c.RecDevice},
                            {"ComboPlay", 216, m_model->PlayingDevices(), &c.PlayDevice}};
    for (const Combo& k : combos) {
        auto* combo = named(new QComboBox(page), k.name);
        for (const std::string& name : k.names)
            combo->addItem(QString::fromStdString(name));
        row(v, new QLabel(caption(k.text), page), combo);
        int32_t* control = k.control;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, control](int index) {
            if (!m_loading)
                *control = index;
        });
        m_loaders.push_back([combo, control] { combo->setCurrentIndex(*control); });
    }

    // Pre-roll runs from 3 to 40. Each move goes through SetPreRoll, and LblSize then shows the
    // model's MemoryEstimate.
    auto* preRoll = slider("PreRollSlider", 3, 40);
    m_lblSize = named(new QLabel(page), "LblSize");
    row(v, new QLabel(caption(217), page), preRoll);
    v->addWidget(m_lblSize);
    connect(preRoll, &QSlider::valueChanged, this, [this](int position) {
        m_model->SetPreRoll(position);
        refreshLabels();
    });
    m_loaders.push_back([preRoll, &c] { preRoll->setValue(c.PreRoll); });

    v->addWidget(checkBox(page, "CBTcBit16", 218, &c.TcBit16));
    v->addWidget(checkBox(page, "CBIgnoreVolume", 219, &c.IgnoreVolume));
    v->addWidget(checkBox(page, "CBNoScroll", 220, &c.NoScroll));
    v->addWidget(checkBox(page, "CBTrackLevel", 259, &c.TrackLevel));
    v->addWidget(checkBox(page, "CBSpektrum", 399, &c.Spectrum));
    v->addStretch();
    return page;
}

QWidget* TOptionForm::projectorsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();

    // Every tab shows: the page is as wide as the row of tabs.
    m_projectorTabs = named(new QTabBar(page), "TabControl1");
    // Tab 0 is "Alle" and tab n+1 is projector n, lettered from 'A'; with 16 projectors the tabs
    // run Alle, A through P.
    m_projectorTabs->addTab(QStringLiteral("Alle"));
    for (int i = 0; i < show::ProjectorCount; ++i)
        m_projectorTabs->addTab(QString(QChar('A' + i)));
    m_projectorTabs->setExpanding(false);
    m_projectorTabs->setUsesScrollButtons(false);
    v->addWidget(m_projectorTabs);
    // Ignored while loading, because refreshProjectorPage itself sets the current tab with
    // m_loading set.
    connect(m_projectorTabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (m_loading)
            return;
        m_model->SelectProjectorTab(tab);
        refreshProjectorPage();
    });

    // Kept as members because refreshProjectorPage re-checks them. Their clicks go to model
    // setters, and the whole page is then redrawn from the model.
    m_magazin = radioGroup(page, "RGMagazin", caption(221), {caption(225), caption(226)});
    m_dtMode = radioGroup(page, "RGDTMode", caption(222), {caption(227), caption(228), caption(229)});
    m_random = named(new QCheckBox(caption(230), page), "CBRandom");
    auto* groups = new QHBoxLayout;
    groups->addWidget(m_magazin.Box, 0, Qt::AlignTop);
    groups->addWidget(m_dtMode.Box, 0, Qt::AlignTop);
    groups->addWidget(m_random, 0, Qt::AlignTop);
    groups->addStretch();
    v->addLayout(groups);
    connect(m_magazin.Buttons, &QButtonGroup::idClicked, this, [this](int id) {
        m_model->SetMagazin(id);
        refreshProjectorPage();
    });
    connect(m_dtMode.Buttons, &QButtonGroup::idClicked, this, [this](int id) {
        m_model->SetTrayMode(id);
        refreshProjectorPage();
    });
    // A click, not a change: showing "Alle" ticks the box without writing.
    connect(m_random, &QCheckBox::clicked, this, [this](bool on) {
        m_model->SetRandom(on);
        refreshProjectorPage();
    });

    // The times take the room of their longest value ("4.0 s"), so the
    // page does not jump while a slider moves.
    m_cycTime = slider("SliderCycTime", 5, 40);
    m_cycTimeLabel = named(new QLabel(page), "LabelCycTime");
    m_stepDelay = slider("SliderStepDelay", 0, 15);
    m_stepDelayLabel = named(new QLabel(page), "LabelStepDelay");
    m_comboScreen = named(new QComboBox(page), "ComboScreen");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(caption(223), page), 0, 0);
    grid->addWidget(m_cycTime, 0, 1);
    grid->addWidget(m_cycTimeLabel, 0, 2);
    grid->addWidget(new QLabel(caption(224), page), 1, 0);
    grid->addWidget(m_stepDelay, 1, 1);
    grid->addWidget(m_stepDelayLabel, 1, 2);
    grid->addWidget(new QLabel(caption(373), page), 2, 0);
    grid->addWidget(m_comboScreen, 2, 1);
    // The width is that of ProjectorTimeText(40), 40 being the cycle-time slider's maximum; the
    // step delay's maximum is only 15.
    const int timeWidth = m_cycTimeLabel->fontMetrics().horizontalAdvance(
        QString::fromStdString(ProjectorTimeText(40)));
    grid->setColumnMinimumWidth(2, timeWidth);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    // Both sliders return while loading, since refreshProjectorPage sets their values with
    // m_loading set and must not feed them back into the model.
    connect(m_cycTime, &QSlider::valueChanged, this, [this](int tenths) {
        if (m_loading)
            return;
        m_model->SetCycTime(tenths);
        refreshProjectorPage();
    });
    connect(m_stepDelay, &QSlider::valueChanged, this, [this](int tenths) {
        if (m_loading)
            return;
        m_model->SetStepDelay(tenths);
        refreshProjectorPage();
    });
    // activated fires only on a user's choice, not on the clear, addItem or setCurrentIndex of a
    // refresh.
    connect(m_comboScreen, &QComboBox::activated, this, [this](int screen) {
        m_model->SetProjectorScreen(screen);
        refreshProjectorPage();
    });

    // The 16 buttons of the projectors for new standard cues, 23 x 23 side
    // by side.
    v->addWidget(new QLabel(caption(234), page));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    // Button n writes c.DefProjector[n]; toggled also fires on the loader's setChecked, hence the
    // guard.
    for (int n = 0; n < show::ProjectorCount; ++n) {
        auto* button = new QPushButton(QString(QChar('A' + n)), page);
        button->setObjectName(QStringLiteral("DefProjector%1").arg(QChar('A' + n)));
        button->setCheckable(true);
        button->setFixedSize(23, 23);
        button->setStyleSheet(QStringLiteral("QPushButton:checked { background: silver; }"));
        buttons->addWidget(button);
        connect(button, &QPushButton::toggled, this, [this, n, &c](bool down) {
            if (!m_loading)
                c.DefProjector[n] = down;
        });
        m_loaders.push_back([button, n, &c] { button->setChecked(c.DefProjector[n]); });
    }
    buttons->addStretch();
    v->addLayout(buttons);
    v->addStretch();
    // Pushed after the buttons' loaders, so it runs after them. It touches m_grid, which
    // screenPage builds later; this works only because loaders run once all pages exist.
    m_loaders.push_back([this] { refreshProjectorPage(); });
    return page;
}

QWidget* TOptionForm::eventsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();

    auto* group = named(new QGroupBox(caption(231), page), "GroupEvents");
    auto* g = new QVBoxLayout(group);
    struct Slider {
        const char* name;
        int32_t text, min, max;
        int32_t* control;
    };
    // Fade up and fade down run from 0 to 120 and stand from 5 to 200, in tenths. Index i pairs
    // each slider with m_eventLabels[i] and with refreshLabels' FadeUp, Stand, FadeDown order, so
    // these orders must match.
    const Slider sliders[] = {{"SliderFadeUp", 20, 0, 120, &c.FadeUp},
                              {"SliderStand", 21, 5, 200, &c.Stand},
                              {"SliderFadeDown", 22, 0, 120, &c.FadeDown}};
    for (size_t i = 0; i < 3; ++i) {
        const Slider& k = sliders[i];
        QSlider* s = slider(k.name, k.min, k.max);
        m_eventLabels[i] = new QLabel(group);
        m_eventLabels[i]->setObjectName(QStringLiteral("%1Label").arg(QString::fromLatin1(k.name)));
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(caption(k.text), group));
        line->addWidget(s);
        line->addWidget(m_eventLabels[i]);
        g->addLayout(line);
        int32_t* control = k.control;
        // This handler has no m_loading check; during loading it writes back the value the loader
        // just set.
        connect(s, &QSlider::valueChanged, this, [this, control](int tenths) {
            *control = tenths;
            refreshLabels();
        });
        m_loaders.push_back([s, control] { s->setValue(*control); });
    }
    v->addWidget(group);
    v->addWidget(checkBox(page, "CBDefConnect", 232, &c.DefConnect));
    v->addWidget(checkBox(page, "CBDefLeft", 233, &c.DefLeft));
    v->addStretch();
    return page;
}

QWidget* TOptionForm::hardwarePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();

    // The hardware model comes from the setup, after the caption and five spaces.
    v->addWidget(named(new QLabel(caption(199) + QStringLiteral("     ") + QString::fromStdString(m_setup.HardwareModel),
                                  page),
                       "LblHardware"));
    radioRow(page, v,
             {{"RGSerial", caption(235),
               {QStringLiteral("COM 1"), QStringLiteral("COM 2"), QStringLiteral("COM 3"), QStringLiteral("COM 4")},
               &c.Serial},
              {"RGHome", caption(236), {caption(25), caption(239), caption(238)}, &c.Home}});
    v->addWidget(checkBox(page, "CBAutoPlay", 200, &c.AutoPlay));

    auto* tolBox = named(new QGroupBox(caption(237), page), "GroupTcTol");
    auto* tolLine = new QHBoxLayout(tolBox);
    // Tolerance runs from 0 to 60 seconds; the label text comes from TcTolText.
    QSlider* tol = slider("SliderTcTol", 0, 60);
    m_tcTolLabel = named(new QLabel(tolBox), "LabelTcTol");
    tolLine->addWidget(tol);
    tolLine->addWidget(m_tcTolLabel);
    v->addWidget(tolBox);
    connect(tol, &QSlider::valueChanged, this, [this, &c](int seconds) {
        c.TcTol = seconds;
        refreshLabels();
    });
    m_loaders.push_back([tol, &c] { tol->setValue(c.TcTol); });

    v->addWidget(checkBox(page, "CBIgnoreStop", 257, &c.IgnoreStop));
    v->addWidget(checkBox(page, "CBScreenOnTop", 377, &c.ScreenOnTop));

    // Editable: currentTextChanged fires while typing as well as on a pick, so any typed text is
    // stored, not only the AviRateItems entries.
    auto* avi = named(new QComboBox(page), "AviCombo");
    avi->setEditable(true);
    for (const char* item : AviRateItems)
        avi->addItem(QString::fromLatin1(item));
    row(v, new QLabel(QStringLiteral("AVI"), page), avi);
    connect(avi, &QComboBox::currentTextChanged, this, [this, &c](const QString& text) {
        if (!m_loading)
            c.AviRate = stored(text);
    });
    m_loaders.push_back([avi, &c] { avi->setCurrentText(shown(c.AviRate)); });
    v->addStretch();
    return page;
}

QWidget* TOptionForm::pathsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();
    // field is a pointer to member choosing one of the four string fields; control resolves it for
    // this dialog's controls.
    struct Path {
        const char* name;
        const char* button;
        int32_t text;
        std::string TOptionControls::*field;
    };
    const Path paths[] = {{"EditPicPath", "BtnPicPath", 360, &TOptionControls::PicPath},
                          {"EditAltPicPath", "BtnAltPicPath", 362, &TOptionControls::AltPicPath},
                          {"EditWavPath", "BtnWavPath", 361, &TOptionControls::WavPath},
                          {"EditAltWavPath", "BtnAltWavPath", 363, &TOptionControls::AltWavPath}};
    // The folders are file system names (UTF-8), shown and kept as they are.
    for (const Path& p : paths) {
        v->addWidget(new QLabel(caption(p.text), page));
        auto* edit = named(new QLineEdit(page), p.name);
        auto* pick = named(new QPushButton(QStringLiteral("..."), page), p.button);
        pick->setFixedWidth(28);
        row(v, edit, pick);
        std::string* control = &(c.*p.field);
        // textChanged fires on setText too, so loading and the pick handler's own setText are both
        // skipped here.
        connect(edit, &QLineEdit::textChanged, this, [this, control](const QString& t) {
            if (!m_loading)
                *control = t.toStdString();
        });
        const auto field = p.field;
        // Without a PickFolder hook, or when the user cancels, the path stays as it is. Otherwise
        // the model's PickFolder decides, and any text it returns is shown. Either way, the edit
        // then shows the field as the model left it.
        connect(pick, &QPushButton::clicked, this, [this, edit, control, field] {
            if (!m_setup.PickFolder)
                return;
            const auto folder =
                m_setup.PickFolder(this, show::LLStr(358), edit->text().toStdString());
            if (!folder)
                return;
            if (const auto refused = m_model->PickFolder(field, *folder))
                tell(*refused);
            // m_loading is raised around setText so the textChanged handler does not write the
            // shown text back.
            m_loading = true;
            edit->setText(QString::fromStdString(*control));
            m_loading = false;
        });
        m_loaders.push_back([edit, control] { edit->setText(QString::fromStdString(*control)); });
    }
    v->addStretch();
    return page;
}

QWidget* TOptionForm::screenPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    TOptionControls& c = m_model->Controls();

    // Row 0 and column 0 are headings painted in the button colour; column 1 holds the names. The
    // narrow cells from column 2 on take clicks. Which cells can be edited is decided by the
    // model's ScreenCellEditable(column, row).
    m_grid = named(new QTableWidget(ScreenGridRows, ScreenGridColumns, page), "ScrNameGrid");
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->setItemDelegate(new TCornerDelegate(m_grid));
    m_grid->setColumnWidth(0, 24);
    m_grid->setColumnWidth(1, 100);
    for (int col = 2; col < ScreenGridColumns; ++col)
        m_grid->setColumnWidth(col, 20);
    for (int r = 0; r < ScreenGridRows; ++r)
        for (int col = 0; col < ScreenGridColumns; ++col) {
            auto* item = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (m_model->ScreenCellEditable(col, r))
                flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
            if (r == 0 || col == 0)
                item->setBackground(palette().button());
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(flags);
            m_grid->setItem(r, col, item);
        }
    // This heading uses the same text number as the projector page's screen label, and
    // refreshScreenGrid skips this cell.
    m_grid->item(0, 1)->setText(caption(373));
    v->addWidget(m_grid);
    // itemChanged also fires on refreshScreenGrid's setText, which runs with m_loading set; cells
    // that are not editable are ignored as well.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_loading || !m_model->ScreenCellEditable(item->column(), item->row()))
            return;
        m_model->SetScreenName(item->row(), stored(item->text()));
        refreshProjectorPage();
    });
    // Clicks in the first two columns or the heading row are ignored. A click at row 3, column 5
    // becomes ClickScreenCell(5, 3), column first.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int r, int col) {
        if (col < 2 || r < 1)
            return;
        m_model->ClickScreenCell(col, r);
        refreshProjectorPage();
    });

    // Per mille, so 1000 to 3000 is a scale of 1.0 to 3.0.
    QSlider* scale = slider("ScaleSlider", 1000, 3000);
    row(v, scale);
    connect(scale, &QSlider::valueChanged, this, [&c](int perMille) { c.ScreenScale = perMille; });
    m_loaders.push_back([scale, &c] { scale->setValue(c.ScreenScale); });

    const TRadioGroup mode = radioGroup(page, "RGPicMixMode", caption(400), {caption(401), caption(402)});
    m_picMixSize = named(new QComboBox(page), "RGPicMixSize");
    auto* sizeLine = row(v, mode.Box);
    auto* sizeColumn = new QVBoxLayout;
    sizeColumn->addWidget(new QLabel(caption(403), page));
    sizeColumn->addWidget(m_picMixSize);
    sizeLine->addLayout(sizeColumn);
    // After the mode changes, the size combo is rebuilt from the model's controls.
    connect(mode.Buttons, &QButtonGroup::idClicked, this, [this](int id) {
        m_model->SetPicMixMode(id);
        refreshPicMixSize();
    });
    // activated fires only on a user's choice, so the clear and refill in refreshPicMixSize do not
    // write here.
    connect(m_picMixSize, &QComboBox::activated, this, [&c](int index) { c.PicMixSize = index; });
    // The last loader: it sets the mode, rebuilds the size combo, then fills the grid with the
    // model's cells.
    m_loaders.push_back([this, mode, &c] {
        checkItem(mode, c.PicMixMode);
        refreshPicMixSize();
        refreshScreenGrid();
    });
    return page;
}

// ---- Showing the model --------------------------------------------------------------

void TOptionForm::loadControls() {
    // Loaders run in the order the pages pushed them. The stored page is selected while loading,
    // and the labels are refreshed after m_loading is cleared.
    m_loading = true;
    for (const auto& load : m_loaders)
        load();
    m_pages->setCurrentIndex(m_model->Controls().Page);
    m_loading = false;
    refreshLabels();
}

void TOptionForm::refreshLabels() {
    const TOptionControls& c = m_model->Controls();
    // Reads labels from every page, so it may only run once all pages are built; each text comes
    // from the model or its format helpers.
    m_timeLabelMaxArrTime->setText(QString::fromStdString(m_model->MaxArrTimeText()));
    m_lblGrid->setText(QString::number(c.GridSteps));
    m_lblSize->setText(QString::fromStdString(m_model->MemoryEstimate()));
    const int32_t events[] = {c.FadeUp, c.Stand, c.FadeDown};
    for (size_t i = 0; i < 3; ++i)
        m_eventLabels[i]->setText(QString::fromStdString(EventTimeText(events[i])));
    m_tcTolLabel->setText(QString::fromStdString(TcTolText(c.TcTol)));
}

void TOptionForm::refreshProjectorPage() {
    // The previous m_loading is restored afterwards, so a call made from loadControls does not end
    // loading early.
    const bool wasLoading = m_loading;
    m_loading = true;
    // The values shown are those for the model's current projector tab.
    const TProjectorControls p = m_model->ProjectorControls();
    m_projectorTabs->setCurrentIndex(m_model->ProjectorTab());
    checkItem(m_magazin, p.Magazin);
    checkItem(m_dtMode, p.TrayMode);
    m_random->setChecked(p.Random);
    m_cycTime->setValue(p.CycTime);
    m_stepDelay->setValue(p.StepDelay);
    m_cycTimeLabel->setText(QString::fromStdString(ProjectorTimeText(p.CycTime)));
    m_stepDelayLabel->setText(QString::fromStdString(ProjectorTimeText(p.StepDelay)));
    // The screen choices are refilled on each refresh, since their names can change on the screen
    // page.
    m_comboScreen->clear();
    for (const std::string& choice : m_model->ScreenChoices())
        m_comboScreen->addItem(shown(choice));
    m_comboScreen->setCurrentIndex(p.Screen);
    m_loading = wasLoading;
    refreshScreenGrid(); // the projectors' screens show there too
}

void TOptionForm::refreshScreenGrid() {
    const bool wasLoading = m_loading;
    m_loading = true;
    for (int r = 0; r < ScreenGridRows; ++r)
        for (int col = 0; col < ScreenGridColumns; ++col)
            if (r > 0 || col != 1) // the name column's heading is the window's
                m_grid->item(r, col)->setText(shown(m_model->ScreenCell(col, r)));
    m_loading = wasLoading;
}

// When PicMixSizeEnabled is false, the combo is left empty and disabled, and setCurrentIndex has
// no item to select.
void TOptionForm::refreshPicMixSize() {
    const TOptionControls& c = m_model->Controls();
    m_picMixSize->clear();
    if (c.PicMixSizeEnabled)
        for (const char* item : PicMixSizeItems)
            m_picMixSize->addItem(QString::fromLatin1(item));
    m_picMixSize->setEnabled(c.PicMixSizeEnabled);
    m_picMixSize->setCurrentIndex(c.PicMixSize);
}

// ---- Closing ---------------------------------------------------------------------------

bool TOptionForm::foldersKept() {
    // When the model refuses the folders, the user is told why. The controls are then reloaded
    // from the model and the paths page is shown; false keeps the dialog open.
    const auto refused = m_model->RefuseFolders();
    if (!refused)
        return true;
    tell(*refused);
    loadControls();
    m_pages->setCurrentIndex(PathsPage);
    return false;
}

void TOptionForm::tell(const std::string& Text) {
    if (m_setup.Message)
        m_setup.Message(this, Text);
}

void TOptionForm::accept() {
    // The page is stored before foldersKept, whose loadControls reselects Controls().Page.
    m_model->Controls().Page = m_pages->currentIndex();
    if (!foldersKept())
        return;
    m_model->Ok();
    QDialog::accept();
}

// Runs the same checks as accept, but calls the model's Vorgabe instead of Ok. It also closes as
// accepted, so closed receives true.
void TOptionForm::BtnVorgabeClick() {
    m_model->Controls().Page = m_pages->currentIndex();
    if (!foldersKept())
        return;
    m_model->Vorgabe();
    QDialog::accept();
}

// Returns at once, with the form open. finished fires on accept and on reject alike; the form then
// deletes itself later.
TOptionForm* BtnOptionClick(show::TSettings& settings, TOptionFormSetup setup, QWidget* mainWindow,
                            std::function<void(bool Accepted)> closed) {
    auto* form = new TOptionForm(settings, std::move(setup), mainWindow);
    QObject::connect(form, &QDialog::finished, form, [form, mainWindow, closed = std::move(closed)](int result) {
        form->deleteLater();
        // Applying the options may read the project's audio again.
        platform::runAfterDialogReturns(mainWindow, [closed, accepted = result == QDialog::Accepted] {
            if (closed)
                closed(accepted);
        });
    });
    platform::openModal(*form);
    return form;
}

} // namespace mainwin::ui
