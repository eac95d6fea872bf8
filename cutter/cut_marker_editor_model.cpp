/*
 * Holds the marker editor's state: start, end and length spin values in milliseconds with linked
 * limits, their texts, and the marker's name and flags. Show loads the current marker or region,
 * or defaults for a new one, and Apply replaces it in the list. Each spin change runs spinChanged
 * and then updateLength, which keep end equal to start plus length and keep each spin's limits
 * tied to the others. The sample offsets that were loaded are kept, so a field left unchanged
 * writes back its exact offset.
 */
#include "cutter/cut_marker_editor_model.h"

#include "cutter/edit_rules.h"
#include "engine/mm_text.h"

#include <algorithm>

namespace cutter {

using namespace engine;

namespace {

constexpr TColor RegionColor = 16776960;

} // namespace

bool TSpinValue::SetValue(int32_t V) {
    // A max below min counts as min. Example: min 10 and max 5 give 10 for any V.
    V = std::clamp(V, m_min, std::max(m_min, m_max));
    if (V == m_value)
        return false;
    m_value = V;
    return true;
}

void TSpinValue::SetMinValue(int32_t V) {
    m_min = V;
    m_value = std::max(m_value, m_min);
}

void TSpinValue::SetMaxValue(int32_t V) {
    m_max = V;
    // Lowering max pulls the value down, but never below min.
    m_value = std::min(m_value, std::max(m_max, m_min));
}

int32_t TCutMarkerEditorModel::samplesToMs(int32_t Samples) const {
    return m_hasFormat ? SamplesToMs(&m_format, Samples) : 0;
}

int32_t TCutMarkerEditorModel::msToSamples(int32_t Ms) const {
    return m_hasFormat ? MsToSamples(&m_format, Ms) : 0;
}

void TCutMarkerEditorModel::showSpin(TField Field) {
    m_texts[Field] = MsToCompactText(m_spins[Field].Value());
}

void TCutMarkerEditorModel::SetSpin(TField Field, int32_t Ms) {
    if (m_spins[Field].SetValue(Ms))
        spinChanged(Field);
}

void TCutMarkerEditorModel::spinChanged(TField Field) {
    switch (Field) {
    case fStart:
        showSpin(fStart);
        break;
    case fEnd:
        showSpin(fEnd);
        break;
    case fLength:
        // The recursion ends because SetSpin calls spinChanged only when a value actually changes.
        SetSpin(fEnd, m_spins[fStart].Value() + m_spins[fLength].Value());
        showSpin(fEnd);
        break;
    }
    updateLength();
}

void TCutMarkerEditorModel::updateLength() {
    if (m_updating || !m_region)
        return;
    // Example: start 1000, end 3000, end max 10000. Start max becomes 3000, end min 1000, length
    // max 9000, and length 2000.
    m_spins[fStart].SetMaxValue(m_spins[fEnd].Value());
    m_spins[fEnd].SetMinValue(m_spins[fStart].Value());
    m_spins[fLength].SetMaxValue(m_spins[fEnd].MaxValue() - m_spins[fStart].Value());
    if (m_spins[fLength].SetValue(m_spins[fEnd].Value() - m_spins[fStart].Value()))
        spinChanged(fLength);
    showSpin(fLength);
}

void TCutMarkerEditorModel::SetRegion(bool Region) {
    m_region = Region;
    if (!Region) {
        // The end is remembered so that switching back to a region restores it, held to at least
        // the start.
        m_rememberedEnd = m_spins[fEnd].Value();
        SetSpin(fEnd, 0);
        m_texts[fEnd] = m_texts[fLength] = MsToCompactText(0);
        return;
    }
    SetSpin(fEnd, std::max(m_rememberedEnd, m_spins[fStart].Value()));
    updateLength();
    showSpin(fEnd);
}

void TCutMarkerEditorModel::LeaveField(TField Field, const std::string& Text) {
    SetSpin(Field, CompactTextToMs(Text));
    // The field shows what the spin button took, held to its limits.
    if (Field != fEnd || m_region)
        showSpin(Field);
}

void TCutMarkerEditorModel::Show(const TMMMarkerList& Markers, int32_t Current, int32_t NewMarkerPos,
                                 int32_t RangeMax, const TWaveFormatEx* Format) {
    m_hasFormat = Format != nullptr;
    if (Format)
        m_format = *Format;
    m_rememberedEnd = 0;
    m_flags = m_remoteCode = 0;
    for (TSpinValue& spin : m_spins) {
        spin.SetMinValue(0);
        spin.SetMaxValue(samplesToMs(RangeMax));
    }
    // While set, updateLength does nothing, so start is not clamped to a stale end before the new
    // end is set.
    m_updating = true;
    int32_t start = NewMarkerPos, end = NewMarkerPos;
    m_current = Current >= 0 && Current < Markers.Count() ? Current : -1;
    if (m_current < 0) {
        Name = "Marker";
        Fixed = false;
        Visible = true;
        SetRegion(false);
        Comment.clear();
    } else {
        int32_t partner = Markers.Markers(m_current).NextID > 0 ? Markers.PartnerIndex(m_current) : -1;
        start = Markers.Markers(m_current).Offset;
        if (partner < 0) {
            SetRegion(false);
            end = start;
        } else {
            SetRegion(true);
            end = Markers.Markers(partner).Offset;
        }
        // A region opened from its end is swapped so that editing always starts from its earlier
        // marker.
        if (end < start) {
            std::swap(start, end);
            std::swap(m_current, partner);
        }
        const TMMMarker& m = Markers.Markers(m_current);
        Name = m.Name.str();
        Fixed = m.Fixed;
        Visible = m.Visible;
        Comment = m.Comment.str();
        m_flags = m.Flags;
        m_remoteCode = m.RemoteCode;
    }
    m_startSample = start;
    m_endSample = end;
    SetSpin(fStart, samplesToMs(start));
    showSpin(fStart);
    SetSpin(fEnd, samplesToMs(end));
    showSpin(fEnd);
    // sampleOf compares against these values to return the loaded sample instead of a ms round
    // trip.
    m_startMs = m_spins[fStart].Value();
    m_endMs = m_spins[fEnd].Value();
    m_updating = false;
    updateLength();
    if (!m_region)
        m_texts[fEnd] = m_texts[fLength] = MsToCompactText(0);
}

int32_t TCutMarkerEditorModel::sampleOf(TField Field) const {
    const int32_t ms = m_spins[Field].Value();
    if (Field == fStart && ms == m_startMs)
        return m_startSample;
    if (Field == fEnd && ms == m_endMs)
        return m_endSample;
    return msToSamples(ms);
}

void TCutMarkerEditorModel::Apply(TMMMarkerList& Markers) const {
    TMMUpdateScope update(Markers);
    if (int32_t current = m_current; current >= 0 && current < Markers.Count()) {
        // Deleting the partner shifts later indexes. Example: partner 2 and current 5 leave
        // current at 4.
        if (const int32_t partner = Markers.PartnerIndex(current); partner >= 0 && partner != current) {
            Markers.Delete(partner);
            if (partner < current)
                --current;
        }
        Markers.Delete(current);
    }
    TMMMarker m;
    m.Offset = sampleOf(fStart);
    m.Name = Name;
    m.Fixed = Fixed;
    m.Visible = Visible;
    m.Comment = Comment;
    m.Color = PlainMarkerColor;
    m.Flags = m_flags;
    m.RemoteCode = m_remoteCode;
    m.ID = Markers.NewID();
    m.NextID = 0;
    if (m_region) {
        const int32_t endOffset = sampleOf(fEnd);
        // An end that is not after the start leaves a plain marker.
        if (m.Offset < endOffset) {
            TMMMarker e;
            e.Offset = endOffset;
            e.Name = m.Name;
            e.Fixed = m.Fixed;
            e.Visible = m.Visible;
            // The two IDs link the start and end to each other, and both markers get RegionColor.
            e.ID = NewIDExcept(Markers, m.ID);
            e.NextID = m.ID;
            m.NextID = e.ID;
            m.Color = e.Color = RegionColor;
            Markers.AddMarker(e);
        }
    }
    Markers.AddMarker(m);
}

} // namespace cutter
