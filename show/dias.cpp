/*
 * Holds the global slide store Dias: one flat array of tray places, TraySlots per tray and tray by
 * tray, and one array of light table places, each place holding a shared slide or null. SetDia and
 * setFlag ignore places outside IsPlace and values that do not change, then tell every registered
 * view of the place. The gap and move routines are sequences of SetDia calls, so the views hear of
 * each place in turn. Clear empties all places without telling the views.
 */
#include "show/dias.h"

#include "show/settings.h"

#include "platform/main_thread.h"

#include <algorithm>
#include <cstdio>

namespace show {

TDias Dias;

bool TDias::IsPlace(int32_t Tray, int32_t Slot) {
    if (Tray == LightTableTray)
        return Slot >= 0 && Slot < LightTablePlaces;
    return Tray >= 0 && Tray < TrayCount && Slot >= 0 && Slot < TraySlots;
}

TDiaRef* TDias::cell(int32_t Tray, int32_t Slot) {
    if (!IsPlace(Tray, Slot))
        return nullptr;
    // A tray place sits at Tray * TraySlots + Slot; for example, tray 2, slot 5 is entry 2 *
    // TraySlots + 5.
    return Tray == LightTableTray ? &m_lightTable[size_t(Slot)]
                                  : &m_trays[size_t(Tray) * TraySlots + size_t(Slot)];
}

const TDiaRef* TDias::cell(int32_t Tray, int32_t Slot) const {
    // The non-const lookup only computes an address and writes nothing through it.
    return const_cast<TDias*>(this)->cell(Tray, Slot);
}

int32_t TDias::lastPlace(int32_t Tray) {
    return Tray == LightTableTray ? LightTablePlaces - 1 : TraySlots - 1;
}

TDiaRef TDias::GetDia(int32_t Tray, int32_t Slot) const {
    const TDiaRef* place = cell(Tray, Slot);
    return place ? *place : nullptr;
}

void TDias::SetDia(int32_t Tray, int32_t Slot, TDiaRef Dia) {
    assertMainThread();
    TDiaRef* place = cell(Tray, Slot);
    // SetDia does not clear Dia's old place. A caller that moves a slide sets the old place to
    // null itself, as MoveUnfixedToLightTable does.
    if (!place || *place == Dia)
        return;
    if (Dia) {
        Dia->Tray = Tray;
        Dia->Slot = Slot;
        if (Tray != LightTableTray)
            Dia->Screen = ProjectorSettings[size_t(Tray)].clampedProScreen();
    }
    *place = std::move(Dia);
    NotifyViews(Tray, Slot);
}

uint32_t TDias::GetID(int32_t Tray, int32_t Slot) const {
    const TDiaRef* place = cell(Tray, Slot);
    return place && *place ? (*place)->ID : 0;
}

bool TDias::GetFixed(int32_t Tray, int32_t Slot) const {
    const TDiaRef* place = cell(Tray, Slot);
    return place && *place && (*place)->Fixed;
}

bool TDias::GetSelected(int32_t Tray, int32_t Slot) const {
    const TDiaRef* place = cell(Tray, Slot);
    return place && *place && (*place)->Selected;
}

void TDias::setFlag(int32_t Tray, int32_t Slot, bool TDia::*field, bool Flag) {
    assertMainThread();
    TDiaRef* place = cell(Tray, Slot);
    // The member pointer selects Fixed or Selected. An empty place, or a flag that already has the
    // value, tells no view.
    if (!place || !*place || (**place).*field == Flag)
        return;
    (**place).*field = Flag;
    NotifyViews(Tray, Slot);
}

void TDias::SetFixed(int32_t Tray, int32_t Slot, bool Flag) {
    setFlag(Tray, Slot, &TDia::Fixed, Flag);
}

void TDias::SetSelected(int32_t Tray, int32_t Slot, bool Flag) {
    setFlag(Tray, Slot, &TDia::Selected, Flag);
}

bool TDias::IsFree(int32_t Tray, int32_t Slot) const {
    return GetDia(Tray, Slot) == nullptr;
}

bool TDias::IsLastFree(int32_t Tray) const {
    return IsFree(Tray, lastPlace(Tray));
}

void TDias::InsertGap(int32_t Tray, int32_t Slot) {
    // A gap opens only when the tray's last place is free, so no slide falls off the end.
    if (!IsPlace(Tray, Slot) || !IsLastFree(Tray))
        return;
    // Slides are copied from the end downward so each one is copied before its place is
    // overwritten. For slot 3, place last-1 goes to last, and so on down to 3 going to 4; then
    // slot 3 is set to null.
    for (int32_t place = lastPlace(Tray) - 1; place >= Slot; --place)
        SetDia(Tray, place + 1, GetDia(Tray, place));
    SetDia(Tray, Slot, nullptr);
}

void TDias::CloseGap(int32_t Tray, int32_t Slot) {
    // Only a free place is closed. The later slides move up one place, and the last place becomes
    // free.
    if (!IsPlace(Tray, Slot) || !IsFree(Tray, Slot))
        return;
    const int32_t last = lastPlace(Tray);
    for (int32_t place = Slot; place < last; ++place)
        SetDia(Tray, place, GetDia(Tray, place + 1));
    SetDia(Tray, last, nullptr);
}

void TDias::MoveUnfixedToLightTable() {
    int32_t free = 0;
    for (int32_t tray = 0; tray < TrayCount; ++tray) {
        for (int32_t slot = 0; slot < TraySlots; ++slot) {
            TDiaRef dia = GetDia(tray, slot);
            if (!dia || dia->Fixed)
                continue;
            // The search resumes where the previous one stopped, since the places before it are
            // already taken. A full light table stops the move, and the remaining slides stay in
            // their trays.
            while (free < LightTablePlaces && !IsFree(LightTableTray, free))
                ++free;
            if (free >= LightTablePlaces)
                return;
            // Placing the slide on the light table first rewrites its Tray and Slot; the tray
            // place is cleared afterwards.
            SetDia(LightTableTray, free, dia);
            SetDia(tray, slot, nullptr);
        }
    }
}

void TDias::SetStandardTitle(int32_t Tray, int32_t Slot) {
    TDiaRef dia = GetDia(Tray, Slot);
    if (!dia)
        return;
    char title[32];
    if (Tray == LightTableTray)
        std::snprintf(title, sizeof title, "X-%3.3d", Slot);
    else
        std::snprintf(title, sizeof title, "%c-%2d", char('A' + Tray), Slot);
    if (dia->Title == title)
        return;
    dia->Title = title;
    // Views are told only when the title actually changes.
    NotifyViews(Tray, Slot);
}

void TDias::Clear() {
    assertMainThread();
    std::fill(m_trays.begin(), m_trays.end(), nullptr);
    std::fill(m_lightTable.begin(), m_lightTable.end(), nullptr);
}

void TDias::NotifyViews(int32_t Tray, int32_t Slot) {
    // A view may remove itself (or another) while it is told.
    const std::vector<TDiaView*> views = m_views;
    for (TDiaView* view : views) {
        if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->DiaPlaceChanged(Tray, Slot);
    }
}

void TDias::AddView(TDiaView* View) {
    // Null and duplicate views are ignored, so each view hears of a change once.
    if (View && std::find(m_views.begin(), m_views.end(), View) == m_views.end())
        m_views.push_back(View);
}

void TDias::RemoveView(TDiaView* View) {
    std::erase(m_views, View);
}

bool TDias::ContainsID(uint32_t ID) const {
    auto has = [ID](const TDiaRef& dia) { return dia && dia->ID == ID; };
    return std::any_of(m_trays.begin(), m_trays.end(), has) ||
           std::any_of(m_lightTable.begin(), m_lightTable.end(), has);
}

} // namespace show
