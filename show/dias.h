#pragma once
// The slide store: 16 trays (projectors A..P) of 251 slots and a light table
// of 4000 places for slides not yet in a tray. A place is a tray 0..15 with a
// slot 0..250, or tray -1 with a light-table place 0..3999; every other pair
// is out of range, ignored by the setters and empty to the getters.
//
// The store shares its slides with the slide cues (TDiaRef): emptying or
// replacing a place drops only the store's reference. A slide is at most at
// one place and its Tray and Slot say where; the callers moving slides keep
// that true. The slide views learn of every changed place through
// TDiaView. Main thread only.

#include "show/dia.h"

#include <array>
#include <cstdint>
#include <vector>

namespace show {

/// A window that shows places of the store (a tray window, the light table,
/// the title editor). It is told of every changed place and picks those it shows.
class TDiaView {
public:
    virtual ~TDiaView() = default;
    /// The place (tray -1: the light table) changed. Main thread.
    virtual void DiaPlaceChanged(int32_t Tray, int32_t Slot) = 0;
};

class TDias {
public:
    static constexpr int32_t TrayCount = 16;
    static constexpr int32_t TraySlots = 251;
    static constexpr int32_t LightTablePlaces = 4000;

    TDias() = default;
    TDias(const TDias&) = delete;
    TDias& operator=(const TDias&) = delete;

    /// True for a tray 0..15 with a slot 0..250 or tray -1 with a place 0..3999.
    static bool IsPlace(int32_t Tray, int32_t Slot);

    /// The slide at the place, null when empty or out of range.
    TDiaRef GetDia(int32_t Tray, int32_t Slot) const;
    /// Puts a slide (or null) at the place; nothing happens out of range or
    /// when the place holds that slide already. A slide put into a tray takes
    /// the tray, the slot and the screen of the tray's projector; one put on
    /// the light table gets tray -1 and the place and keeps its screen. The
    /// slide that was there is left unchanged. Then NotifyViews.
    void SetDia(int32_t Tray, int32_t Slot, TDiaRef Dia);
    /// Fields of the slide at the place; 0 when empty or out of range.
    uint32_t GetID(int32_t Tray, int32_t Slot) const;
    bool GetFixed(int32_t Tray, int32_t Slot) const;
    bool GetSelected(int32_t Tray, int32_t Slot) const;
    /// Set the flag of the slide at the place; NotifyViews when it changes.
    void SetFixed(int32_t Tray, int32_t Slot, bool Flag);
    void SetSelected(int32_t Tray, int32_t Slot, bool Flag);
    /// No slide at the place.
    bool IsFree(int32_t Tray, int32_t Slot) const;
    /// The tray's last slot (250), or the light table's last place (3999), is empty.
    bool IsLastFree(int32_t Tray) const;
    /// When the last place is free: moves the slides from the place on one
    /// place up and empties the place. Otherwise nothing happens.
    void InsertGap(int32_t Tray, int32_t Slot);
    /// When the place is empty: moves every following slide one place down
    /// and empties the last place. Otherwise nothing happens.
    void CloseGap(int32_t Tray, int32_t Slot);
    /// Moves every slide that is not Fixed from the trays (tray 0 slot 0
    /// first) to the next free light-table place; stops when the light table is full.
    void MoveUnfixedToLightTable();
    /// Titles the slide at the place "X-007" (light table) or "C-12" (tray
    /// letter, slot blank-padded to two places); NotifyViews when it changed.
    void SetStandardTitle(int32_t Tray, int32_t Slot);
    /// Empties every place, dropping the store's references.
    void Clear();
    /// Tells every registered view that the place changed.
    void NotifyViews(int32_t Tray, int32_t Slot);

    /// Registers a view (once); it must be removed before it is destroyed.
    void AddView(TDiaView* View);
    void RemoveView(TDiaView* View);
    /// True when a slide at some place has the ID.
    bool ContainsID(uint32_t ID) const;

private:
    /// The place's cell; null out of range.
    TDiaRef* cell(int32_t Tray, int32_t Slot);
    const TDiaRef* cell(int32_t Tray, int32_t Slot) const;
    static int32_t lastPlace(int32_t Tray);
    void setFlag(int32_t Tray, int32_t Slot, bool TDia::*field, bool Flag);

    std::array<TDiaRef, TrayCount * TraySlots> m_trays; // tray-major
    std::array<TDiaRef, LightTablePlaces> m_lightTable;
    std::vector<TDiaView*> m_views; // not owned
};

/// The program's slide store (created at start, emptied when a project opens).
extern TDias Dias;

} // namespace show
