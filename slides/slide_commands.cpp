/*
 * Carries out the slide windows' commands on the slide store: creating and deleting slides,
 * opening and closing gaps, selecting, fixing, packing, moving slides between trays and light
 * table, importing pictures and grid drag and drop. Changes to slides mark the project modified
 * through the host, which also rebuilds cue lists and repaints lanes and cues. Questions go
 * through ask, whose answers may arrive later and only while this object lives. For that reason
 * the handlers that delete check again that the place still holds the slide they asked about.
 * m_lightTable picks question texts and drag rules for the light table window rather than a tray
 * window.
 */
#include "slides/slide_commands.h"

#include "slides/picture_mixer.h"

#include "arranger/arranger_drag_drop.h"
#include "show/language_texts.h"
#include "show/picture_ids.h"
#include "show/settings.h"
#include "show/text_format.h"

#include "platform/main_thread.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <memory>

namespace slides {

using show::TDiaRef;
using show::TDias;

namespace {

/// The light table's question before deleting a slide cues show; the
/// program has no language text for it.
constexpr const char* UsedSlideQuestion = "Das Dia wird verwendet. Event(s) werden mitentfernt";

// The light table has its own number of places; every other tray has TraySlots.
int32_t placesOf(int32_t Tray) {
    return Tray == show::LightTableTray ? TDias::LightTablePlaces : TDias::TraySlots;
}

// Only ASCII A to Z are folded, by adding 32; other bytes compare as unsigned values, so "b.jpg"
// sorts after "A.jpg" because 'b' is compared with 'a'.
bool lessNoCase(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        const auto Lx = static_cast<unsigned char>(X >= 'A' && X <= 'Z' ? X + 32 : X);
        const auto Ly = static_cast<unsigned char>(Y >= 'A' && Y <= 'Z' ? Y + 32 : Y);
        return Lx < Ly;
    });
}

} // namespace

// The place a grid drag starts from: the light table tray for the light table grid, else
// arranger::GridDragTray; the slot is always arranger::GridDragSlot.
void GridDragStart(TGridSource Source, int32_t& Tray, int32_t& Slot) {
    Tray = Source == TGridSource::LightTableGrid ? show::LightTableTray : arranger::GridDragTray;
    Slot = arranger::GridDragSlot;
}

TSlideCommands::TSlideCommands(TSlideWindowHost& Host, bool LightTable, show::TDias& Dias)
    : m_host(Host), m_lightTable(LightTable), m_dias(Dias) {}

// Visits the trays firstTray to lastTray inclusive, slot by slot, using the place count each tray
// has.
template <class F> void TSlideCommands::forEachPlace(F&& Function) const {
    for (int32_t Tray = firstTray(); Tray <= lastTray(); ++Tray)
        for (int32_t Slot = 0; Slot < placesOf(Tray); ++Slot)
            Function(Tray, Slot);
}

// --- Helpers --------------------------------------------------------------------

void TSlideCommands::freeSlide(int32_t Tray, int32_t Slot) {
    // ID 0 marks an empty place, which is left alone; otherwise the ID is noted as deleted before
    // the place is cleared.
    const uint32_t ID = m_dias.GetID(Tray, Slot);
    if (ID == 0)
        return;
    show::NotePictureID(show::DeletedPictureIDs, ID);
    m_dias.SetDia(Tray, Slot, nullptr);
}

// The slide gets a fresh ID and then the standard title for its place; the caller marks the
// project modified.
void TSlideCommands::newSlide(int32_t Tray, int32_t Slot) {
    m_dias.SetDia(Tray, Slot, std::make_shared<show::TDia>(show::NewDiaID()));
    m_dias.SetStandardTitle(Tray, Slot);
}

void TSlideCommands::rebuildAndRepaint() {
    m_host.BuildAllCueLists();
    m_host.RepaintSlideLanes();
}

// Done(true) follows once the slide is gone, Done(false) for an empty place or a refusal. An
// unused slide goes at once without a question; a used one goes with its cues only after Ok, and
// Done then runs from the answer.
void TSlideCommands::deleteSlide(int32_t Tray, int32_t Slot, std::function<void(bool)> Done) {
    const TDiaRef Dia = m_dias.GetDia(Tray, Slot);
    if (!Dia) {
        Done(false);
        return;
    }
    if (m_host.CountSlideUses(Dia.get()) == 0) {
        m_host.SetProjectModified();
        freeSlide(Tray, Slot);
        Done(true);
        return;
    }
    // The light table window asks with the fixed text, tray windows with language text 291.
    const std::string Question = m_lightTable ? std::string(UsedSlideQuestion) : show::LLStr(291);
    ask(Question, TAskButtons::OkCancel, TAskKind::Confirmation,
               [this, Tray, Slot, Dia, Done = std::move(Done)](TAnswer Answer) {
                   // The place may have changed while the question was open.
                   if (Answer != TAnswer::Ok || m_dias.GetDia(Tray, Slot) != Dia) {
                       Done(false);
                       return;
                   }
                   m_host.SetProjectModified();
                   // Cues go before the slide is freed, and cue lists are rebuilt here; any
                   // repaint is left to Done.
                   m_host.DeleteSlideCues(Dia.get());
                   freeSlide(Tray, Slot);
                   m_host.BuildAllCueLists();
                   Done(true);
               });
}

// Only a weak reference to m_alive travels with the question. Once it has expired, the answer is
// dropped, so a Done that captures this never runs on a destroyed object.
void TSlideCommands::ask(const std::string& Text, TAskButtons Buttons, TAskKind Kind,
                         std::function<void(TAnswer)> Done) {
    // The answer may come after the window that asked is gone.
    m_host.Ask(Text, Buttons, Kind, [Alive = std::weak_ptr<int>(m_alive), Done = std::move(Done)](TAnswer Answer) {
        if (!Alive.expired())
            Done(Answer);
    });
}

// Yes saves first and goes on only if saving succeeds, No goes on unsaved, Cancel does nothing;
// the project is marked modified before Action runs.
void TSlideCommands::askSaveFirst(int32_t Text, std::function<void()> Action) {
    ask(show::LLStr(Text), TAskButtons::YesNoCancel, TAskKind::Warning,
               [this, Action = std::move(Action)](TAnswer Answer) {
                   if (Answer == TAnswer::Cancel)
                       return;
                   // Rearranging without the saved copy the user asked for
                   // could not be undone: a failed save stops here.
                   if (Answer == TAnswer::Yes && !m_host.SaveProject())
                       return;
                   m_host.SetProjectModified();
                   Action();
               });
}

void TSlideCommands::duplicateTo(const TDiaRef& Source, int32_t Tray, int32_t Slot) {
    // Duplicates only onto a free place and only from an existing source.
    if (!Source || !m_dias.IsFree(Tray, Slot))
        return;
    std::string Error;
    // The copy is placed and noted as a new picture even when Error reports a problem; the error
    // is shown afterwards.
    TDiaRef Copy = Source->Duplicate(&Error);
    show::NotePictureID(show::NewPictureIDs, Copy->ID);
    m_dias.SetDia(Tray, Slot, Copy);
    if (!Error.empty())
        m_host.Inform(Error, true);
}

// --- One place ----------------------------------------------------------------------

void TSlideCommands::CreateDestroy(int32_t Tray, int32_t Slot) {
    assertMainThread();
    // Places outside the store are ignored. A free place gets a new slide at once; an occupied one
    // is deleted, possibly after a question, and only a completed deletion rebuilds and repaints.
    if (!TDias::IsPlace(Tray, Slot))
        return;
    if (m_dias.IsFree(Tray, Slot)) {
        m_host.SetProjectModified();
        newSlide(Tray, Slot);
        return;
    }
    deleteSlide(Tray, Slot, [this](bool Deleted) {
        if (Deleted)
            rebuildAndRepaint();
    });
}

void TSlideCommands::Insert(int32_t Tray, int32_t Slot) {
    if (!TDias::IsPlace(Tray, Slot))
        return;
    // Opening a gap needs the tray's last place free; otherwise the user is told with text 11 and
    // nothing changes.
    if (!m_dias.IsLastFree(Tray)) {
        m_host.Inform(show::LLStr(11), false);
        return;
    }
    m_host.SetProjectModified();
    m_dias.InsertGap(Tray, Slot);
    newSlide(Tray, Slot);
    rebuildAndRepaint();
}

void TSlideCommands::Remove(int32_t Tray, int32_t Slot) {
    if (!TDias::IsPlace(Tray, Slot))
        return;
    // Runs either at once or from deleteSlide's answer, and closes the gap only while the place is
    // free.
    auto CloseGap = [this, Tray, Slot] {
        if (!m_dias.IsFree(Tray, Slot))
            return;
        m_host.SetProjectModified();
        m_dias.CloseGap(Tray, Slot);
        rebuildAndRepaint();
    };
    if (m_dias.IsFree(Tray, Slot))
        CloseGap();
    else
        deleteSlide(Tray, Slot, [CloseGap](bool Deleted) {
            if (Deleted)
                CloseGap();
        });
}

// Like Insert without the new slide, and silently ignored when the tray's last place is taken.
void TSlideCommands::GapInsert(int32_t Tray, int32_t Slot) {
    if (!TDias::IsPlace(Tray, Slot) || !m_dias.IsLastFree(Tray))
        return;
    m_host.SetProjectModified();
    m_dias.InsertGap(Tray, Slot);
    rebuildAndRepaint();
}

void TSlideCommands::ToggleFixed(int32_t Tray, int32_t Slot) {
    if (m_dias.IsFree(Tray, Slot))
        return;
    m_host.SetProjectModified();
    m_dias.SetFixed(Tray, Slot, !m_dias.GetFixed(Tray, Slot));
}

void TSlideCommands::AssignScreen(int32_t Tray, int32_t Slot, int32_t Screen) {
    const TDiaRef Dia = m_dias.GetDia(Tray, Slot);
    // An out-of-range screen or the slide's current screen changes nothing, not even the modified
    // mark.
    if (!Dia || Screen < 0 || Screen >= show::ScreenCount || Dia->Screen == Screen)
        return;
    m_host.SetProjectModified();
    Dia->Screen = Screen;
    m_dias.NotifyViews(Tray, Slot);
    m_host.RepaintSlideCues(Dia.get());
}

// --- The area ------------------------------------------------------------------------

void TSlideCommands::SelectAll() {
    forEachPlace([this](int32_t T, int32_t S) { m_dias.SetSelected(T, S, true); });
}

void TSlideCommands::SelectFixed() {
    // Every visited place's selection is set, so fixed slides become selected and the others
    // deselected; SelectUnfixed does the reverse.
    forEachPlace([this](int32_t T, int32_t S) { m_dias.SetSelected(T, S, m_dias.GetFixed(T, S)); });
}

void TSlideCommands::SelectUnfixed() {
    forEachPlace([this](int32_t T, int32_t S) { m_dias.SetSelected(T, S, !m_dias.GetFixed(T, S)); });
}

void TSlideCommands::SelectTray(int32_t Tray) {
    // Only trays 0 to TrayCount-1, all TraySlots places of them; selections elsewhere stay as they
    // are.
    if (Tray < 0 || Tray >= TDias::TrayCount)
        return;
    for (int32_t Slot = 0; Slot < TDias::TraySlots; ++Slot)
        m_dias.SetSelected(Tray, Slot, true);
}

void TSlideCommands::SelectOnly(int32_t Tray, int32_t Slot) {
    // Every other visited place is deselected.
    forEachPlace([&](int32_t T, int32_t S) { m_dias.SetSelected(T, S, T == Tray && S == Slot); });
}

void TSlideCommands::FixSelected(bool Fixed) {
    // The project is marked modified only when some selected slide's flag actually changed.
    bool Changed = false;
    forEachPlace([&](int32_t T, int32_t S) {
        if (m_dias.GetSelected(T, S) && m_dias.GetFixed(T, S) != Fixed) {
            m_dias.SetFixed(T, S, Fixed);
            Changed = true;
        }
    });
    if (Changed)
        m_host.SetProjectModified();
}

bool TSlideCommands::AnySelected() const {
    bool Any = false;
    // Once a selection is found, the short-circuit stops asking the store, though the visit goes
    // on.
    forEachPlace([&](int32_t T, int32_t S) { Any = Any || m_dias.GetSelected(T, S); });
    return Any;
}

std::vector<TDiaRef> TSlideCommands::SelectedSlides() const {
    // In visiting order, tray by tray and slot by slot.
    std::vector<TDiaRef> Slides;
    forEachPlace([&](int32_t T, int32_t S) {
        if (m_dias.GetSelected(T, S))
            Slides.push_back(m_dias.GetDia(T, S));
    });
    return Slides;
}

void TSlideCommands::DeleteSelected() {
    // The first question, text 279, must be answered Yes. If selected slides are used by cues, a
    // second question names their count. Example: with 5 selected and 2 used, it asks "2 ...": Yes
    // deletes all 5 with their cues, No only the 3 unused, Cancel none.
    ask(show::LLStr(279), TAskButtons::YesNoCancel, TAskKind::Confirmation, [this](TAnswer First) {
        if (First != TAnswer::Yes)
            return;
        // The selection is read when the first answer arrives, not when the command was given.
        const std::vector<TDiaRef> Selected = SelectedSlides();
        int32_t Used = 0;
        for (const TDiaRef& Dia : Selected)
            Used += m_host.CountSlideUses(Dia.get()) > 0 ? 1 : 0;
        // Holds its own copy of the list, because it may run from the second answer after this
        // handler has returned.
        auto Delete = [this, Selected](bool WithCues) {
            bool Rebuild = false;
            for (const TDiaRef& Dia : Selected) {
                // Only slides still where they were selected.
                if (m_dias.GetDia(Dia->Tray, Dia->Slot) != Dia)
                    continue;
                if (m_host.CountSlideUses(Dia.get()) > 0) {
                    if (!WithCues)
                        continue;
                    m_host.DeleteSlideCues(Dia.get());
                    Rebuild = true;
                }
                m_host.SetProjectModified();
                freeSlide(Dia->Tray, Dia->Slot);
            }
            // Cue lists change only when cues were deleted; freeing unused slides needs no
            // rebuild.
            if (Rebuild)
                rebuildAndRepaint();
        };
        // With no used slides the second question is skipped.
        if (Used == 0) {
            Delete(false);
            return;
        }
        ask(show::FormatText("%d %s", {Used, show::LLStr(300)}), TAskButtons::YesNoCancel,
                   TAskKind::Confirmation, [Delete](TAnswer Second) {
                       if (Second != TAnswer::Cancel)
                           Delete(Second == TAnswer::Yes);
                   });
    });
}

void TSlideCommands::SetStandardTitle() {
    ask(show::LLStr(297), TAskButtons::YesNoCancel, TAskKind::Confirmation, [this](TAnswer Answer) {
        if (Answer != TAnswer::Yes)
            return;
        // Only a title that actually changed marks the project and repaints that slide's cues.
        for (const TDiaRef& Dia : SelectedSlides()) {
            const std::string Before = Dia->Title;
            m_dias.SetStandardTitle(Dia->Tray, Dia->Slot);
            if (Dia->Title != Before) {
                m_host.SetProjectModified();
                m_host.RepaintSlideCues(Dia.get());
            }
        }
    });
}

void TSlideCommands::AssignSelected(int32_t Screen) {
    for (const TDiaRef& Dia : SelectedSlides())
        AssignScreen(Dia->Tray, Dia->Slot, Screen);
}

// Packs only firstTray: each slide after the first free place moves to the next free place,
// keeping order. Example: A,-,B,-,C has Next 1, so B goes to 1 and C to 2, giving A,B,C,-,-. With
// no free place Next equals Places and nothing moves. Cue lists are not rebuilt.
void TSlideCommands::Pack() {
    const int32_t Tray = firstTray();
    const int32_t Places = placesOf(Tray);
    int32_t Next = 0;
    while (Next < Places && !m_dias.IsFree(Tray, Next))
        ++Next;
    bool Moved = false;
    for (int32_t From = Next + 1; From < Places; ++From) {
        const TDiaRef Dia = m_dias.GetDia(Tray, From);
        if (!Dia)
            continue;
        // The old place is cleared before the slide is set at its new place.
        m_dias.SetDia(Tray, From, nullptr);
        m_dias.SetDia(Tray, Next++, Dia);
        m_host.RepaintSlideCues(Dia.get());
        Moved = true;
    }
    if (Moved)
        m_host.SetProjectModified();
}

// --- Trays and light table ----------------------------------------------------------------

void TSlideCommands::DiaToPult() {
    // After the save question with text 293, all unfixed slides go to the light table.
    askSaveFirst(293, [this] {
        m_dias.MoveUnfixedToLightTable();
        rebuildAndRepaint();
    });
}

void TSlideCommands::PultToTray() {
    askSaveFirst(304, [this] {
        // The number of slides placed into trays is reported only when it is above 0.
        const int32_t Placed = m_host.AssignSlidesToTrays();
        rebuildAndRepaint();
        if (Placed > 0)
            m_host.Inform(show::FormatText("%d %s", {Placed, show::LLStr(301)}), false);
    });
}

void TSlideCommands::DiaRealign() {
    // Both steps under one question: unfixed slides to the light table, then back into the trays.
    askSaveFirst(292, [this] {
        m_dias.MoveUnfixedToLightTable();
        m_host.AssignSlidesToTrays();
        rebuildAndRepaint();
    });
}

// --- Import -----------------------------------------------------------------------------------

int32_t TSlideCommands::ImportPictures(int32_t Tray, int32_t Slot, std::vector<std::string> Files) {
    // Files is sorted case-insensitively and placed one per place from Slot on. The project is
    // marked modified before any file is read.
    if (Files.empty() || !TDias::IsPlace(Tray, Slot))
        return 0;
    std::sort(Files.begin(), Files.end(), lessNoCase);
    m_host.SetProjectModified();
    m_host.BusyCursor(true);
    std::string Errors;
    int32_t Placed = 0;
    for (std::size_t I = 0; I < Files.size(); ++I) {
        // Example: Slot 10 with 3 files fills places 10, 11 and 12 while they exist.
        const int32_t Place = Slot + int32_t(I);
        if (Place >= placesOf(Tray))
            break; // no place: the file is not read
        TDiaRef Dia = m_dias.GetDia(Tray, Place);
        // A used place keeps its slide and ID and only gets the new picture. An empty place gets a
        // new slide, which enters the store only after its picture is imported, so a failed file
        // leaves the place free.
        const bool Existing = Dia != nullptr;
        if (!Dia)
            Dia = std::make_shared<show::TDia>(show::NewDiaID());
        std::string Error;
        // The saved project may still show the picture this one replaces.
        if (Existing && !show::KeepReplacedPicture(Dia->ID, Dia->NewPictureFileName(), &Error)) {
            // Errors are gathered and shown together at the end, and the loop goes on with the
            // next file.
            Errors += Files[I] + ": " + Error + "\n";
            continue;
        }
        if (!Dia->ImportPicture(Files[I], &Error)) {
            Errors += Error + "\n"; // it names the file
            continue;
        }
        // The host and then the mixer are told that this ID's picture changed; the mixer forgets
        // the picture it holds.
        m_host.PictureReplaced(Dia->ID);
        if (TPictureMixer* Mixer = PictureMixer())
            Mixer->ForgetPicture(Dia->ID);
        show::NotePictureID(show::NewPictureIDs, Dia->ID);
        if (Existing)
            m_dias.NotifyViews(Tray, Place);
        else
            m_dias.SetDia(Tray, Place, Dia);
        m_host.RepaintSlideLanes();
        // Lets each placed slide show before the next file is read.
        m_host.ProcessPendingEvents();
        ++Placed;
    }
    m_host.BusyCursor(false);
    if (!Errors.empty())
        m_host.Inform(Errors, true);
    return Placed;
}

// --- Grid drag --------------------------------------------------------------------------------

bool TSlideCommands::DragOver(TGridSource Source, int32_t Tray, int32_t Slot) const {
    // A drag from outside the grids, or onto something that is not a place, is refused.
    if (Source == TGridSource::Other || !TDias::IsPlace(Tray, Slot))
        return false;
    int32_t FromTray = 0;
    int32_t FromSlot = 0;
    GridDragStart(Source, FromTray, FromSlot);
    const bool StartHolds = !m_dias.IsFree(FromTray, FromSlot);
    const bool SamePlace = FromTray == Tray && FromSlot == Slot;
    // Duplicating needs a free target, and is allowed from the light table window, from the light
    // table grid or from a start place holding a slide. Moving needs a held start and a different
    // target, which may hold a slide.
    if (arranger::GridDragDuplicate)
        return m_dias.IsFree(Tray, Slot) && (m_lightTable || Source == TGridSource::LightTableGrid || StartHolds);
    return StartHolds && !SamePlace;
}

void TSlideCommands::DragDrop(TGridSource Source, int32_t Tray, int32_t Slot) {
    // The drop is refused wherever DragOver would refuse it.
    if (!DragOver(Source, Tray, Slot))
        return;
    int32_t FromTray = 0;
    int32_t FromSlot = 0;
    GridDragStart(Source, FromTray, FromSlot);
    const TDiaRef Moving = m_dias.GetDia(FromTray, FromSlot);
    // A duplicating drag may be allowed from an empty start place; then nothing is dropped.
    if (!Moving)
        return;
    m_host.SetProjectModified();
    if (arranger::GridDragDuplicate) {
        duplicateTo(Moving, Tray, Slot);
    } else {
        // Moving swaps the two places: the target's slide, if any, goes to the start place.
        const TDiaRef There = m_dias.GetDia(Tray, Slot);
        m_dias.SetDia(Tray, Slot, Moving);
        m_dias.SetDia(FromTray, FromSlot, There);
        m_host.RepaintSlideCues(Moving.get());
        if (There)
            m_host.RepaintSlideCues(There.get());
    }
    // Cue lists hold only tray slides: a move within the light table leaves them.
    if (FromTray != show::LightTableTray || Tray != show::LightTableTray)
        m_host.BuildAllCueLists();
}

// --- What the windows show ---------------------------------------------------------------------

TSlideMenuState TSlideCommands::MenuState(int32_t Tray, int32_t Slot) const {
    TSlideMenuState State;
    const TDiaRef Dia = m_dias.GetDia(Tray, Slot);
    State.HasSlide = Dia != nullptr;
    State.Fixed = Dia && Dia->Fixed;
    // False for places outside the store.
    State.LastFree = TDias::IsPlace(Tray, Slot) && m_dias.IsLastFree(Tray);
    State.AnySelected = AnySelected();
    // Text 281 offers the deletion when the place holds a slide, 280 the creation when it is free;
    // Screen is -1 for an empty place.
    State.CreateDestroyText = Dia ? 281 : 280;
    State.Screen = Dia ? Dia->Screen : -1;
    return State;
}

// Screens outside 0 to ScreenCount-1 and unnamed screens show their number counted from 1, so
// screen 0 gives "1"; names are converted from CP1252 to UTF-8.
std::string ScreenLabel(int32_t Screen) {
    if (Screen < 0 || Screen >= show::ScreenCount)
        return std::to_string(Screen + 1);
    const std::string& Name = show::ScreenSettings[std::size_t(Screen)].ScrName;
    return Name.empty() ? std::to_string(Screen + 1) : platform::cp1252ToUtf8(Name);
}

// Title, screen and use, or three empty texts for an empty place. The third is text 397 in angle
// brackets when no cue uses the slide, else text 398 formatted with the number of uses.
std::array<std::string, 3> TSlideCommands::StatusTexts(int32_t Tray, int32_t Slot) const {
    const TDiaRef Dia = m_dias.GetDia(Tray, Slot);
    if (!Dia)
        return {};
    const int32_t Uses = m_host.CountSlideUses(Dia.get());
    return {platform::cp1252ToUtf8(Dia->GetPlaceTitleText()), ScreenLabel(Dia->Screen),
            Uses == 0 ? "<" + show::LLStr(397) + ">" : show::LLFormat(398, {Uses})};
}

} // namespace slides
