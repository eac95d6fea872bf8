#pragma once
// TOwningLaneModel: a lane that owns its elements (samples, slide cues or aux
// cues) in start order. It keeps the list and answers the flag accessors of
// the shared selection logic from the elements' own fields (Selected,
// Freezed, Group), so each lane writes only what differs: its spans, its
// moves and its placement. Main thread only.

#include "arranger/lane_panel_model.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace arranger {

template <class TElement> class TOwningLaneModel : public TLanePanelModel {
public:
    int32_t GetCount() const override { return int32_t(m_elements.size()); }

protected:
    /// The element at a valid index.
    TElement& element(int32_t Index) const { return *m_elements[std::size_t(Index)]; }
    /// The element at Index, null outside 0..Count - 1.
    TElement* elementOrNull(int32_t Index) const {
        return validIndex(Index) ? m_elements[std::size_t(Index)].get() : nullptr;
    }
    /// Puts an element in at Index (appended when Index is outside the list)
    /// and counts it when selected; returns where it went.
    int32_t insertElement(int32_t Index, std::unique_ptr<TElement> Element) {
        if (Index < 0 || Index > GetCount())
            Index = GetCount();
        m_elements.insert(m_elements.begin() + Index, std::move(Element));
        ElementInserted(Index);
        return Index;
    }
    void clearElements() { m_elements.clear(); }

    bool ElementSelected(int32_t Index) const override {
        if constexpr (requires(const TElement& e) { e.Selected(); })
            return element(Index).Selected(); // a flag the mixer reads: atomic
        else
            return element(Index).Selected;
    }
    void StoreSelected(int32_t Index, bool State) override {
        if constexpr (requires(TElement& e) { e.SetSelected(State); })
            element(Index).SetSelected(State);
        else
            element(Index).Selected = State;
    }
    bool ElementFrozen(int32_t Index) const override { return element(Index).Freezed; }
    void StoreFrozen(int32_t Index, bool State) override { element(Index).Freezed = State; }
    int32_t ElementGroup(int32_t Index) const override { return element(Index).Group; }
    /// Samples and aux cues keep 16-bit group numbers, as the project file does.
    void StoreGroup(int32_t Index, int32_t Group) override {
        element(Index).Group = static_cast<decltype(TElement::Group)>(Group);
    }
    void RemoveElement(int32_t Index) override { m_elements.erase(m_elements.begin() + Index); }

    const std::vector<std::unique_ptr<TElement>>& elements() const { return m_elements; }

private:
    std::vector<std::unique_ptr<TElement>> m_elements;
};

} // namespace arranger
