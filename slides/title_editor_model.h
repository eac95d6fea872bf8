#pragma once
// The title editor without its window: one tray or the light table as a
// table of place number, title, fixed flag and source bitmap. Typing a
// title writes it into the slide at once (creating a slide on an empty
// place); the other views hear of it when the user leaves the cell, the tab
// or the window. Main thread only.

#include "slides/slide_window_host.h"

#include "show/dias.h"
#include "show/stored_texts.h"

#include "engine/mm_rect.h"

#include <cstdint>
#include <string>

namespace slides {

/// The tab the title editor showed last: -1 the light table, 0..15 a tray.
extern int32_t TitleEditorTab;
/// The title editor's remembered rectangle (empty: not yet placed).
inline engine::TRect TitleEditorRect{};
/// The title editor's narrowest and widest inside (pixels).
inline constexpr int32_t TitleEditorMinWidth = 166;
inline constexpr int32_t TitleEditorMaxWidth = 364;
/// The title editor's lowest inside (pixels).
inline constexpr int32_t TitleEditorMinHeight = 220;

class TTitleEditorModel {
public:
    static constexpr int32_t Columns = 4;
    /// The title column's field: a slide's title as a project stores it.
    static constexpr platform::TStoredTextField TitleField = show::SlideTitleField;

    /// Shows TitleEditorTab.
    explicit TTitleEditorModel(TSlideWindowHost& Host, show::TDias& Dias = show::Dias);

    /// The shown tray (-1 the light table); a change ends the edit, forgets
    /// the fixed anchor and selects the current row's place.
    int32_t Tab() const { return m_tab; }
    void SetTab(int32_t Tray);
    /// Header row + places.
    int32_t RowCount() const;
    /// The place of a grid row (row 1 is place 0), -1 for the header.
    static int32_t PlaceOfRow(int32_t Row) { return Row - 1; }

    /// The text of a cell (UTF-8): "Nr", the title header, "F" and "" in
    /// row 0; the place ("%2.2d"), title, "x" when fixed, source bitmap.
    std::string CellText(int32_t Column, int32_t Row) const;
    bool HasSlide(int32_t Row) const;

    /// The current cell moved: a pending title is told; the place is the
    /// selected slide. True when the cell may be edited (column 1).
    bool SelectCell(int32_t Column, int32_t Row);
    int32_t CurrentRow() const { return m_currentRow; }
    /// The title as the editor starts with it (UTF-8).
    std::string GetEditText(int32_t Row) const;
    /// The editor's text (UTF-8) for the row's place.
    void SetEditText(int32_t Row, const std::string& Text);
    /// Tells the views of a title typed since the last commit.
    void CommitPendingTitle();
    bool PendingTitle() const { return m_pending; }

    /// A press in column 2 (the fixed flag).
    void FixedClick(int32_t Row, bool Shift);
    /// Insert (true) or Delete at the current place.
    void InsertOrDelete(bool Insert);
    /// The folder of the row's slide's source bitmap, where the picture
    /// dialog opens; empty without one.
    std::string SourceFolder(int32_t Row) const;
    /// The bitmap chosen for the row's slide becomes its picture and its
    /// source bitmap (an unreadable one is told and changes nothing).
    void SetSourceFile(int32_t Row, const std::string& File);
    /// The status text for the pointer over a cell.
    std::string StatusText(int32_t Column, int32_t Row) const;

    /// The window became active or inactive.
    void Activate();
    void Deactivate();

private:
    show::TDiaRef slideAt(int32_t Row) const;

    TSlideWindowHost& m_host;
    show::TDias& m_dias;
    int32_t m_tab = -1;
    int32_t m_currentRow = 1;
    bool m_pending = false;
    int32_t m_pendingTray = 0;
    int32_t m_pendingPlace = 0;
    bool m_anchorValid = false;
    int32_t m_anchor = 0;
};

} // namespace slides
