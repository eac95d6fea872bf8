/*
 * Serves a four-column grid listing one tray's places, one row each under a header row: the place
 * number, the title, a fixed mark and the source file. Title edits go into the slide at once and
 * set the project modified, but telling the views and repainting the slide's cues waits in a
 * single pending entry until CommitPendingTitle, which runs before a tab change, a cell selection,
 * an insert or delete, and deactivation. The chosen tab is kept in the global TitleEditorTab, so a
 * new editor opens on the last tab. Shift-clicks on the fixed column copy the anchor place's state
 * over a range.
 */
#include "slides/title_editor_model.h"

#include "slides/picture_mixer.h"
#include "slides/slide_commands.h"
#include "slides/slide_selection.h"

#include "show/language_texts.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace slides {

using show::TDias;

// Starts at -1; the constructor accepts only -1 up to TrayCount - 1.
int32_t TitleEditorTab = -1;

namespace {

// The light table has LightTablePlaces places, every other tray TraySlots.
int32_t placesOf(int32_t Tray) {
    return Tray == show::LightTableTray ? TDias::LightTablePlaces : TDias::TraySlots;
}

} // namespace

TTitleEditorModel::TTitleEditorModel(TSlideWindowHost& Host, TDias& Dias) : m_host(Host), m_dias(Dias) {
    // An out-of-range remembered tab falls back to -1.
    m_tab = TitleEditorTab >= -1 && TitleEditorTab < TDias::TrayCount ? TitleEditorTab : -1;
}

void TTitleEditorModel::SetTab(int32_t Tray) {
    if (Tray < -1 || Tray >= TDias::TrayCount)
        return;
    // The pending title is told to its views before the tab changes.
    CommitPendingTitle();
    m_tab = Tray;
    TitleEditorTab = Tray;
    // The new tab may hold fewer places, so the current row is held between 1 and its last place
    // row.
    m_currentRow = std::clamp(m_currentRow, 1, RowCount() - 1);
    SelectSlide(m_tab, m_currentRow - 1);
    // The anchor names a place of the old tab and is dropped.
    m_anchorValid = false;
}

// One header row plus one row per place.
int32_t TTitleEditorModel::RowCount() const { return placesOf(m_tab) + 1; }

show::TDiaRef TTitleEditorModel::slideAt(int32_t Row) const { return m_dias.GetDia(m_tab, PlaceOfRow(Row)); }

bool TTitleEditorModel::HasSlide(int32_t Row) const { return slideAt(Row) != nullptr; }

std::string TTitleEditorModel::CellText(int32_t Column, int32_t Row) const {
    if (Row == 0) {
        switch (Column) {
        case 0: return "Nr";
        case 1: return show::LLStr(151);
        case 2: return "F";
        default: return {};
        }
    }
    const show::TDiaRef Dia = slideAt(Row);
    switch (Column) {
    case 0: {
        char Text[16];
        // Place 7 shows as "07"; larger numbers keep all their digits.
        std::snprintf(Text, sizeof Text, "%2.2d", PlaceOfRow(Row));
        return Text;
    }
    case 1: return Dia ? platform::cp1252ToUtf8(Dia->Title) : std::string();
    case 2: return Dia && Dia->Fixed ? "x" : "";
    default: return Dia ? Dia->SourceFile : std::string();
    }
}

bool TTitleEditorModel::SelectCell(int32_t Column, int32_t Row) {
    CommitPendingTitle();
    if (Row >= 1 && Row < RowCount())
        m_currentRow = Row;
    SelectSlide(m_tab, m_currentRow - 1);
    // Only the title column is editable, so only it returns true.
    return Column == 1;
}

std::string TTitleEditorModel::GetEditText(int32_t Row) const { return CellText(1, Row); }

void TTitleEditorModel::SetEditText(int32_t Row, const std::string& Text) {
    const int32_t Place = PlaceOfRow(Row);
    if (!TDias::IsPlace(m_tab, Place))
        return;
    // An unchanged title sets no modified flag and leaves nothing pending.
    const std::string Title = platform::StoredText(Text, TitleField);
    show::TDiaRef Dia = m_dias.GetDia(m_tab, Place);
    if (!Dia) {
        // An edit left empty makes no slide: it would be a change the
        // project did not know of.
        if (Title.empty())
            return;
        Dia = std::make_shared<show::TDia>(show::NewDiaID());
        m_dias.SetDia(m_tab, Place, Dia);
    }
    if (Dia->Title == Title)
        return;
    m_host.SetProjectModified();
    Dia->Title = Title;
    m_pending = true;
    m_pendingTray = m_tab;
    m_pendingPlace = Place;
}

void TTitleEditorModel::CommitPendingTitle() {
    if (!m_pending)
        return;
    // The flag is cleared first, and the cues are repainted only if a slide still sits at that
    // place.
    m_pending = false;
    m_dias.NotifyViews(m_pendingTray, m_pendingPlace);
    if (const show::TDiaRef Dia = m_dias.GetDia(m_pendingTray, m_pendingPlace))
        m_host.RepaintSlideCues(Dia.get());
}

// A plain click toggles one occupied place. A shift-click after an earlier click copies the
// anchor's state to every occupied place between the two, e.g. anchor 5 fixed and a shift-click on
// 2 fix 2 to 5. Either way the clicked place becomes the new anchor.
void TTitleEditorModel::FixedClick(int32_t Row, bool Shift) {
    const int32_t Place = PlaceOfRow(Row);
    if (!TDias::IsPlace(m_tab, Place))
        return;
    if (!Shift) {
        if (!m_dias.IsFree(m_tab, Place)) {
            m_host.SetProjectModified();
            m_dias.SetFixed(m_tab, Place, !m_dias.GetFixed(m_tab, Place));
        }
    } else if (m_anchorValid) {
        const bool Fixed = m_dias.GetFixed(m_tab, m_anchor);
        bool Changed = false;
        for (int32_t P = std::min(m_anchor, Place); P <= std::max(m_anchor, Place); ++P)
            if (!m_dias.IsFree(m_tab, P) && m_dias.GetFixed(m_tab, P) != Fixed) {
                m_dias.SetFixed(m_tab, P, Fixed);
                Changed = true;
            }
        if (Changed)
            m_host.SetProjectModified();
    }
    m_anchor = Place;
    m_anchorValid = true;
}

void TTitleEditorModel::InsertOrDelete(bool Insert) {
    const int32_t Place = m_currentRow - 1;
    if (!TDias::IsPlace(m_tab, Place))
        return;
    CommitPendingTitle();
    m_host.SetProjectModified();
    if (Insert)
        m_dias.InsertGap(m_tab, Place);
    else
        m_dias.CloseGap(m_tab, Place);
    // Only trays feed cue lists, so the light table skips the rebuild.
    if (m_tab != show::LightTableTray)
        m_host.BuildAllCueLists();
}

std::string TTitleEditorModel::SourceFolder(int32_t Row) const {
    const show::TDiaRef Dia = slideAt(Row);
    if (!Dia)
        return {};
    // Where the bitmap is found now (a moved show finds it in the picture
    // folders), else where it was.
    const std::filesystem::path Found = Dia->GetSourceFileName();
    return (Found.empty() ? std::filesystem::path(Dia->SourceFile) : Found).parent_path().string();
}

void TTitleEditorModel::SetSourceFile(int32_t Row, const std::string& File) {
    const show::TDiaRef Dia = slideAt(Row);
    if (!Dia)
        return;
    // Imported as the tray window's import does: the slide's stored
    // picture, which the thumbnails, lanes and screens show, becomes the
    // chosen bitmap, not only the name it came from.
    TSlideCommands(m_host, m_tab == show::LightTableTray, m_dias).ImportPictures(Dia->Tray, Dia->Slot, {File});
}

std::string TTitleEditorModel::StatusText(int32_t Column, int32_t Row) const {
    // Header cells and the number column show no status.
    const show::TDiaRef Dia = Column >= 1 && Row >= 1 ? slideAt(Row) : nullptr;
    if (!Dia)
        return {};
    char Text[32];
    // The slide's ID as eight hex digits.
    std::snprintf(Text, sizeof Text, " ID = %8.8X", unsigned(Dia->ID));
    return Text;
}

// Activation starts the selection on the current row's place; deactivation first commits the
// pending title.
void TTitleEditorModel::Activate() { BeginSlideSelection(m_tab, m_currentRow - 1); }

void TTitleEditorModel::Deactivate() {
    CommitPendingTitle();
    EndSlideSelection();
}

} // namespace slides
