/*
 * Builds the arranger's popup menus from constant item tables, and later captions their items,
 * submenus and hint widgets from the language texts. MakeArrangerMenus creates each action with
 * only an object name and a checkable flag and leaves its text empty. LocalizeArrangerCaptions
 * then finds those actions, submenus and widgets by object name below the owner and sets their
 * texts, titles and tooltips from the same tables, so captions appear only after it runs and a
 * table's names must match what was created. The aux popup is assembled in pieces: its head items,
 * the relay address submenu, the relay command submenu and then its tail items.
 */
#include "arranger/ui/arranger_menus.h"

#include "show/language_texts.h"

#include <QAction>
#include <QWidget>

#include <array>
#include <span>

namespace arranger {

namespace {

/// A menu item: its object name, its caption's language text and whether
/// the popup ticks it; a null name is a separator.
struct TItem {
    // Serves both as the QAction's object name and as the key by which captionItems finds that
    // action again.
    const char* Name;
    // The number handed to show::LLStr for the caption.
    int32_t Text;
    bool Checkable;
};

// A null name is turned into a separator by addItems and skipped by captionItems.
constexpr TItem Separator{nullptr, 0, false};

constexpr std::array CueItems{
    TItem{"Connect1", 117, true},      TItem{"CueFreeze", 118, true},
    TItem{"DiaInActive1", 119, true},  Separator,
    TItem{"CueGroup", 120, false},     TItem{"CueUngroup", 121, false},
    Separator,                         TItem{"SnapIn1", 28, true},
    TItem{"SnapOut1", 29, true},       Separator,
    TItem{"CueDelete", 122, false},    TItem{"CueDuplicate", 411, false},
    TItem{"CueProperties", 123, false},
};

// Edit mode hides the first ten items: everything above "Edit Modus".
constexpr std::array SampleItems{
    TItem{"WaveDisplay", 124, true},      TItem{"SampleFreeze", 118, true},
    TItem{"Mute1", 125, true},            Separator,
    TItem{"SampleGroup", 120, false},     TItem{"SampleUngroup", 121, false},
    Separator,                            TItem{"SampleDelete", 122, false},
    TItem{"SampleDuplicate", 411, false}, TItem{"SampleProperties", 123, false},
    Separator,                            TItem{"EditModus1", 126, true},
};

// Only the head of the aux popup; MakeArrangerMenus appends the two submenus and AuxTailItems
// after these.
constexpr std::array AuxItems{
    TItem{"AuxFreeze", 118, true},   TItem{"AuxInactiv", 119, true}, Separator,
    TItem{"AuxGroup", 120, false},   TItem{"AuxUngroup", 121, false}, Separator,
};
constexpr std::array AuxTailItems{
    Separator,
    TItem{"AuxDelete", 122, false},
    TItem{"AuxDuplicate", 411, false},
    TItem{"AuxProperties", 123, false},
};
// Their "Tag" values (1 and 0) are not in the table; MakeArrangerMenus sets them after the items
// exist.
constexpr std::array RelayCommandItems{TItem{"An1", 24, false}, TItem{"Aus1", 25, false}};

constexpr std::array MarkerItems{
    TItem{"AddMarker1", 62, false},
    TItem{"EditMarker1", 127, false},
    TItem{"Delete1", 128, false},
    TItem{"FindMarker1", 61, false},
};

constexpr std::array TrackItems{TItem{"TrackProperties", 123, false}};

/// The relay address items in menu order: the channels A, B, C, E, F, G, I,
/// J, K, M, N, O (mask bit i mod 3 + (i div 3) x 4 for item i).
constexpr std::array<char, 12> RelayLetters{'A', 'B', 'C', 'E', 'F', 'G',
                                            'I', 'J', 'K', 'M', 'N', 'O'};

/// Submenus, captioned like items.
constexpr std::array SubmenuTexts{TItem{"RelayAddresses", 409, false},
                                  TItem{"RelayCommand", 410, false}};

/// The drag sources and the waste bin, with their hints' language texts.
constexpr std::array HintTexts{TItem{"DiaQuelle", 131, false}, TItem{"AudioQuelle", 132, false},
                               TItem{"AuxQuelle", 408, false}, TItem{"Recycler", 133, false}};

// Creates each action with empty text; the caption is set later by name.
void addItems(QMenu& Menu, std::span<const TItem> Items) {
    for (const TItem& item : Items) {
        if (!item.Name) {
            Menu.addSeparator();
            continue;
        }
        QAction* action = Menu.addAction(QString());
        action->setObjectName(item.Name);
        action->setCheckable(item.Checkable);
    }
}

// The menu is parented to Owner, so Qt deletes it with the owner, and its object name lets it be
// found below Owner.
QMenu* makeMenu(QWidget& Owner, const char* Name, std::span<const TItem> Items) {
    auto* menu = new QMenu(&Owner);
    menu->setObjectName(Name);
    addItems(*menu, Items);
    return menu;
}

QString text(int32_t Number) { return QString::fromStdString(show::LLStr(Number)); }

// A name that no child of Owner carries is skipped silently, so a table entry with no matching
// action changes nothing.
template <std::size_t N> void captionItems(QWidget& Owner, const std::array<TItem, N>& Items) {
    for (const TItem& item : Items)
        if (item.Name)
            if (auto* action = Owner.findChild<QAction*>(item.Name))
                action->setText(text(item.Text));
}

} // namespace

TArrangerMenus MakeArrangerMenus(QWidget& Owner) {
    TArrangerMenus menus;
    menus.CuePopup = makeMenu(Owner, "CuePopup", CueItems);
    menus.SamplePopup = makeMenu(Owner, "SamplePopup", SampleItems);
    menus.AuxPopup = makeMenu(Owner, "AuxPopup", AuxItems);
    // Added after the head items, so in the aux popup the address submenu follows them and comes
    // before the command submenu and the tail.
    QMenu* addresses = menus.AuxPopup->addMenu(QString());
    addresses->setObjectName("RelayAddresses");
    for (std::size_t i = 0; i < RelayLetters.size(); ++i) {
        QAction* action = addresses->addAction(QString(QChar(RelayLetters[i])));
        action->setObjectName(QString("Relay") + QChar(RelayLetters[i]));
        action->setCheckable(true);
        // Worked example: item 4 ('F') gives 4 mod 3 = 1 plus (4 div 3) x 4 = 4, so bit 5 and Tag
        // 32; item 11 ('O') gives bit 2 + 12 = 14, Tag 16384. Bits 3, 7 and 11 are never used.
        action->setProperty("Tag", 1 << (i % 3 + (i / 3) * 4));
    }
    QMenu* command = menus.AuxPopup->addMenu(QString());
    command->setObjectName("RelayCommand");
    addItems(*command, RelayCommandItems);
    // The submenu was just filled from RelayCommandItems, so both names are present; the Tag says
    // which command the item sends.
    command->findChild<QAction*>("An1")->setProperty("Tag", 1);
    command->findChild<QAction*>("Aus1")->setProperty("Tag", 0);
    addItems(*menus.AuxPopup, AuxTailItems);
    menus.MarkerPopup = makeMenu(Owner, "MarkerPopup", MarkerItems);
    menus.TrackPopup = makeMenu(Owner, "TrackPopup", TrackItems);
    return menus;
}

// Only sets texts, and anything not found below Owner is left as it is, so it can run again to
// re-caption.
void LocalizeArrangerCaptions(QWidget& Owner) {
    captionItems(Owner, CueItems);
    captionItems(Owner, SampleItems);
    captionItems(Owner, AuxItems);
    captionItems(Owner, AuxTailItems);
    captionItems(Owner, RelayCommandItems);
    captionItems(Owner, MarkerItems);
    captionItems(Owner, TrackItems);
    // Submenus were created by addMenu with empty titles; their captions come only from here.
    for (const TItem& submenu : SubmenuTexts)
        if (auto* menu = Owner.findChild<QMenu*>(submenu.Name))
            menu->setTitle(text(submenu.Text));
    // Hint widgets get their tooltips here as well.
    for (const TItem& hint : HintTexts)
        if (auto* widget = Owner.findChild<QWidget*>(hint.Name))
            widget->setToolTip(text(hint.Text));
}

} // namespace arranger
