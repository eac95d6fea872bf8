#pragma once
// The arranger window's five popup menus (slide cues, samples, aux cues,
// markers, lane headers) with their items' object names, and the captions
// and hints that LocalizeCaptions takes from the language texts. What the
// items do is the mouse editing's (they are created here, their commands
// are connected by the window that handles them). Main thread only.

#include <QMenu>

#include <cstdint>
#include <memory>

class QWidget;

namespace arranger {

struct TArrangerMenus {
    QMenu* CuePopup = nullptr;
    QMenu* SamplePopup = nullptr;
    QMenu* AuxPopup = nullptr;
    QMenu* MarkerPopup = nullptr;
    QMenu* TrackPopup = nullptr;
};

/// Builds the five menus as children of Owner. Items carry object names
/// (Connect1, Freeze1, SnapIn1, ... as the handlers are named); checkable
/// items are those the popups tick; the relay address items carry their
/// mask bit in the "Tag" property, An and Aus 1 and 0.
TArrangerMenus MakeArrangerMenus(QWidget& Owner);

/// Sets the items' captions and the drag sources' and waste bin's hints
/// from the language texts: the items and widgets are found by object name
/// below Owner.
void LocalizeArrangerCaptions(QWidget& Owner);

} // namespace arranger
