#pragma once
// TMMArrayList: the list scheme the engine's lists share: entries in one
// owned array of Capacity slots, of which the first Count are in use;
// OnChanging before and OnChange after every edit; growth in steps of 4, 8
// and 16; the list-index error for any index or size outside the list,
// raised before anything changes. The marker, cut and fade lists (sorted
// records, engine/mm_record_list.h) and TObjectList build on it. Main thread.

#include "engine/class_errors.h"
#include "engine/mm_object.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

template <class T, int32_t MaxSize> class TMMArrayList : public TMMListObject {
public:
    /// Largest Count and Capacity the list accepts.
    static constexpr int32_t MaxListSize = MaxSize;

    TMMArrayList() = default;
    TMMArrayList(const TMMArrayList&) = delete;
    TMMArrayList& operator=(const TMMArrayList&) = delete;
    /// Tears down silently: the events are cleared before the entries go.
    ~TMMArrayList() override { clearEvents(); }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return int32_t(m_items.size()); }

    /// Appends a copy; returns its index.
    virtual int32_t Add(const T& Item) {
        Insert(m_count, Item);
        return m_count - 1;
    }

    /// Inserts a copy before Index (0..Count); a full list (MaxListSize)
    /// raises the list error.
    virtual void Insert(int32_t Index, const T& Item) {
        if (Index < 0 || Index > m_count || m_count >= MaxSize)
            Error();
        const T copy = Item; // Item may live in this list's array, which Grow moves
        Changing();
        if (m_count == Capacity())
            Grow();
        std::move_backward(m_items.begin() + Index, m_items.begin() + m_count,
                           m_items.begin() + m_count + 1);
        m_items[std::size_t(Index)] = copy;
        ++m_count;
        Changed();
    }

    void Delete(int32_t Index) {
        checkIndex(Index);
        Changing();
        std::move(m_items.begin() + Index + 1, m_items.begin() + m_count, m_items.begin() + Index);
        --m_count;
        m_items[std::size_t(m_count)] = T{};
        Changed();
    }

    /// Empties the list and releases the array (Capacity 0).
    virtual void Clear() {
        Changing();
        m_count = 0;
        std::vector<T>().swap(m_items);
        Changed();
    }

    /// N in Count..MaxListSize.
    void SetCapacity(int32_t N) {
        if (N < m_count || N > MaxSize)
            Error();
        m_items.resize(std::size_t(N));
    }

    /// N in 0..MaxListSize; new entries are zero, dropped ones forgotten.
    void SetCount(int32_t N) {
        if (N < 0 || N > MaxSize)
            Error();
        if (N > Capacity())
            SetCapacity(N);
        if (N > m_count)
            std::fill(m_items.begin() + m_count, m_items.begin() + N, T{});
        else
            std::fill(m_items.begin() + N, m_items.begin() + m_count, T{});
        m_count = N;
    }

protected:
    /// Raises the list-index error.
    [[noreturn]] virtual void Error() const { raiseListIndexError(); }

    /// Raises the capacity by 16 from 9 on, by 8 from 5 to 8, else by 4,
    /// never past MaxListSize.
    virtual void Grow() {
        const int32_t capacity = Capacity();
        const int32_t delta = capacity > 8 ? 16 : capacity > 4 ? 8 : 4;
        SetCapacity(std::min(capacity + delta, MaxSize));
    }

    void checkIndex(int32_t Index) const {
        if (Index < 0 || Index >= m_count)
            Error();
    }
    /// The entry at Index (range-checked).
    T& at(int32_t Index) {
        checkIndex(Index);
        return m_items[std::size_t(Index)];
    }
    const T& at(int32_t Index) const {
        checkIndex(Index);
        return m_items[std::size_t(Index)];
    }
    /// The entries in use.
    T* begin() { return m_items.data(); }
    T* end() { return m_items.data() + m_count; }
    const T* begin() const { return m_items.data(); }
    const T* end() const { return m_items.data() + m_count; }

private:
    std::vector<T> m_items; // Capacity entries; the first Count are in use
    int32_t m_count = 0;
};

} // namespace engine
