#pragma once
// TCutFindMarkerForm: the cutter's marker list ("Marker/Region"), a small
// stay-on-top window with one row per marker or region: a play glyph, the
// name, start and end. A click moves the cutter's locator there; a press on
// the glyph plays from the marker; a double click opens it in the editor;
// Delete deletes it, every other key but Up and Down is the cutter's (Space
// plays or stops, the locator keys move its locator); the selection follows
// the cutter's locator. Its rules are TCutFindMarkerModel's. Main thread.

#include "cutter/cut_find_marker_model.h"

#include <QDialog>

class QHeaderView;
class QLabel;
class QListWidget;
class QTimer;

namespace cutter {

class TMMCutterForm;

class TCutFindMarkerForm : public QDialog {
    Q_OBJECT
public:
    /// Width of the play glyph in pixels.
    static constexpr int GlyphWidth = 14;

    /// A window of the cutter (which owns it); freed when it closes.
    explicit TCutFindMarkerForm(TMMCutterForm& Cutter);

    const TCutFindMarkerModel& List() const { return m_list; }
    QListWidget* ListBox() const { return m_listBox; }

    /// Rebuilds the rows and selects row Item.
    void FillList(int32_t Item);
    /// The cutter's marker list changed.
    void MarkersChanged();
    /// The cutter's locator moved.
    void LocatorChanged(int32_t Locator);

    /// A press on row Item at X (GlyphWidth and less: the glyph).
    void PressItem(int32_t Item, int X, bool RightButton);
    void DoubleClickItem(int32_t Item, int X);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void itemClicked(int32_t Item);
    void showComment();

    TMMCutterForm& m_cutter;
    TCutFindMarkerModel m_list;
    QHeaderView* m_header = nullptr;
    QListWidget* m_listBox = nullptr;
    QLabel* m_comment = nullptr;
    QTimer* m_timer = nullptr;
    bool m_busy = false;
    bool m_filling = false;
};

} // namespace cutter
