#pragma once
// TMMRecordList: the list scheme that the marker, cut and fade lists share:
// fixed-size records in one owned array kept in order of a 32-bit key,
// OnChanging before and OnChange after every edit, growth in steps of 4, 8
// and 16, and the list-index error for any index outside the list (raised
// before anything changes). Main thread.

#include "engine/class_errors.h"
#include "engine/mm_object.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

template <class TRecord, int32_t TRecord::*Key> class TMMRecordList : public TMMListObject {
public:
    /// Largest Count and Capacity a list accepts.
    static constexpr int32_t MaxListSize = 134217727;

    TMMRecordList() = default;
    TMMRecordList(const TMMRecordList&) = delete;
    TMMRecordList& operator=(const TMMRecordList&) = delete;
    /// Tears down silently: the events are cleared before the records go.
    ~TMMRecordList() override {
        clearEvents();
        m_items.clear();
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return int32_t(m_items.size()); }

    /// Appends a copy (the list may be out of order afterwards); returns its index.
    int32_t Add(const TRecord& Item) {
        const TRecord copy = Item; // Item may live in this list's array, which Grow moves
        Changing();
        if (m_count == Capacity())
            Grow();
        m_items[std::size_t(m_count)] = copy;
        ++m_count;
        Changed();
        return m_count - 1;
    }

    /// Inserts a copy before Index (0..Count); the list may be out of order afterwards.
    void Insert(int32_t Index, const TRecord& Item) {
        if (Index < 0 || Index > m_count)
            Error();
        const TRecord copy = Item;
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
        Changed();
    }

    /// Empties the list and releases the array (Capacity 0).
    virtual void Clear() {
        Changing();
        m_count = 0;
        std::vector<TRecord>().swap(m_items);
        Changed();
    }

    /// The record at Index, for reading and writing in place.
    TRecord& Items(int32_t Index) {
        checkIndex(Index);
        return m_items[std::size_t(Index)];
    }
    const TRecord& Items(int32_t Index) const {
        checkIndex(Index);
        return m_items[std::size_t(Index)];
    }

    /// N must lie in Count..MaxListSize.
    void SetCapacity(int32_t N) {
        if (N < m_count || N > MaxListSize)
            Error();
        m_items.resize(std::size_t(N));
    }

    /// N must lie in 0..MaxListSize; new records are zero.
    void SetCount(int32_t N) {
        if (N < 0 || N > MaxListSize)
            Error();
        if (N > Capacity())
            SetCapacity(N);
        if (N > m_count)
            std::fill(m_items.begin() + m_count, m_items.begin() + N, TRecord{});
        m_count = N;
    }

    /// -1 for an empty list; Count when KeyValue is not below the last key;
    /// else the index of the first record whose key is greater.
    int32_t FindIndex(int32_t KeyValue) const {
        if (m_count == 0)
            return -1;
        if (KeyValue >= m_items[std::size_t(m_count - 1)].*Key)
            return m_count;
        const auto it = std::upper_bound(m_items.begin(), m_items.begin() + m_count, KeyValue,
                                         [](int32_t k, const TRecord& r) { return k < r.*Key; });
        return int32_t(it - m_items.begin());
    }

    /// From another list of the same records: copies of its records in its
    /// order, then afterAssign, all as one change. A null source empties the
    /// list; the list itself changes nothing; any other class raises
    /// EConvertError.
    void Assign(const TPersistent* Source) override {
        const auto* other = dynamic_cast<const TMMRecordList*>(Source);
        if (Source && !other) {
            TMMListObject::Assign(Source);
            return;
        }
        if (other == this)
            return;
        BeginUpdate();
        Clear();
        for (int32_t i = 0; other && i < other->m_count; ++i)
            Add(other->m_items[std::size_t(i)]);
        afterAssign();
        EndUpdate();
    }

protected:
    /// Runs inside Assign after the copy (a sorted list sorts here).
    virtual void afterAssign() {}

    /// Raises the list-index error.
    [[noreturn]] virtual void Error() const { raiseListIndexError(); }

    /// Raises the capacity by 16 from 9 on, by 8 from 5 to 8, else by 4.
    virtual void Grow() {
        const int32_t capacity = Capacity();
        const int32_t delta = capacity > 8 ? 16 : capacity > 4 ? 8 : 4;
        SetCapacity(capacity + delta);
    }

    void checkIndex(int32_t Index) const {
        if (Index < 0 || Index >= m_count)
            Error();
    }

    /// Inserts a copy after every record with the same or a smaller key;
    /// returns its index.
    int32_t addSorted(const TRecord& Item) {
        const int32_t index = FindIndex(Item.*Key);
        if (index == -1 || index == m_count)
            return Add(Item);
        Insert(index, Item);
        return index;
    }

    TRecord* records() { return m_items.data(); }

private:
    std::vector<TRecord> m_items; // Capacity records; the first Count are in use
    int32_t m_count = 0;
};

} // namespace engine
