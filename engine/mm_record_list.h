#pragma once
// TMMRecordList: a list of fixed-size records kept in order of a 32-bit key:
// the marker, cut and fade lists.

#include "engine/mm_array_list.h"

#include <algorithm>
#include <cstdint>

namespace engine {

template <class TRecord, int32_t TRecord::*Key>
class TMMRecordList : public TMMArrayList<TRecord, 134217727> {
    using Base = TMMArrayList<TRecord, 134217727>;

public:
    /// The record at Index, for reading and writing in place.
    TRecord& Items(int32_t Index) { return this->at(Index); }
    const TRecord& Items(int32_t Index) const { return this->at(Index); }

    /// -1 for an empty list; Count when KeyValue is not below the last key;
    /// else the index of the first record whose key is greater.
    int32_t FindIndex(int32_t KeyValue) const {
        if (this->Count() == 0)
            return -1;
        if (KeyValue >= (this->end() - 1)->*Key)
            return this->Count();
        const TRecord* it =
            std::upper_bound(this->begin(), this->end(), KeyValue,
                             [](int32_t k, const TRecord& r) { return k < r.*Key; });
        return int32_t(it - this->begin());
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
        this->BeginUpdate();
        this->Clear();
        if (other)
            for (const TRecord* r = other->begin(); r != other->end(); ++r)
                this->Add(*r);
        afterAssign();
        this->EndUpdate();
    }

protected:
    /// Runs inside Assign after the copy (a sorted list sorts here).
    virtual void afterAssign() {}

    /// Inserts a copy after every record with the same or a smaller key;
    /// returns its index.
    int32_t addSorted(const TRecord& Item) {
        const int32_t index = FindIndex(Item.*Key);
        if (index == -1 || index == this->Count())
            return this->Add(Item);
        this->Insert(index, Item);
        return index;
    }
};

} // namespace engine
