#pragma once
// TFindMarkerForm: the marker list window over its model
// (arranger/marker_list_model.h), a small stay-on-top tool window that
// lists every marker with its start and type under a three-part header.
// Each row starts with a play symbol: a press on it plays from the marker,
// a press elsewhere locates, a second press stops; a double click opens
// the marker editor; a move by the keys is a click on the row it reaches;
// Delete removes the highlighted marker with its partner; other keys go to
// the main window's play keys. The window remembers its place in a
// program-wide rectangle and frees itself when closed. Main thread only.

#include "arranger/marker_list_model.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QHeaderView;
class QLabel;
class QListWidget;
class QStandardItemModel;

namespace arranger {

/// Where the marker list window stands (the window layouts keep it).
inline std::optional<QRect> FindMarkerRect;

class TFindMarkerForm : public QWidget {
public:
    /// Placed at FindMarkerRect when there is one; deletes itself on close.
    TFindMarkerForm(engine::TMMMarkerList& Markers, TEditorHost& Host, QWidget* Parent = nullptr);
    ~TFindMarkerForm() override;

    TFindMarkerModel& Model() { return m_model; }
    /// Rebuilds the rows, selecting Index.
    void FillList(int32_t Index);
    QListWidget& List() const { return *m_list; }
    QHeaderView& Header() const { return *m_header; }
    const QLabel& Comment() const { return *m_comment; }
    /// The rectangle of row Index in the list's viewport.
    QRect RowRect(int32_t Index) const;

    /// While a layout places the window its moves are not remembered.
    bool Loading = false;
    /// A right press on the list: the arranger's marker popup for the
    /// marker of row Index (-1 off the rows) at the global point.
    std::function<void(int32_t Index, const QPoint& Global)> OnPopup;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    class TDelegate;
    void remember();
    void showSelection();
    /// One row for each item of the model; the columns fitted to them.
    void fillRows();
    /// Each column's width for its header text and its widest cell.
    std::array<int32_t, 3> neededWidths() const;
    /// The columns across the list, none narrower than it needs.
    void fitColumns();

    TFindMarkerModel m_model;
    QHeaderView* m_header = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_comment = nullptr;
    /// The rows are being made or the model's row shown: no key's move.
    bool m_filling = false;
};

} // namespace arranger
