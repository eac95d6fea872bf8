#pragma once
// TObjectList: a list of objects that can store itself as an "OBJ" object
// stream, naming each object by its registered class. Envelope point lists
// derive from it. Main thread.
//
// Stream layout (little-endian): "OBJ" and a zero byte; OwnsObjects (1 byte,
// 0 or 1); Count (16-bit signed); per object a name length L (at most 63),
// L bytes of class name, then the object's data as its class writes them.

#include "engine/mm_array_list.h"
#include "engine/mm_filer.h"
#include "engine/mm_stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Longest class name an object stream holds; longer names are cut.
inline constexpr std::size_t MaxObjectClassName = 63;

inline constexpr std::string_view SInvalidObjectStream = "Invalid Object stream";

/// Fills a new object from the stream.
using TObjectReadProc = std::function<void(TObject& Object, TStream& Stream)>;
/// Writes the object's data.
using TObjectWriteProc = std::function<void(const TObject& Object, TStream& Stream)>;
/// Makes an object of the class with its default constructor.
using TObjectFactory = std::function<std::unique_ptr<TObject>()>;

struct TRegisterRec {
    std::string ClassName; ///< at most MaxObjectClassName characters
    TObjectFactory Create;
    TObjectReadProc ReadProc;
    TObjectWriteProc WriteProc;
};

/// Registers a class for object streams under ClassName (cut to 63
/// characters; compared without regard to ASCII case). A name already
/// registered is ignored. Main thread.
void RegisterObjectClass(std::string_view ClassName, TObjectFactory Create,
                         TObjectReadProc ReadProc, TObjectWriteProc WriteProc);

/// Registers T under its ClassName().
template <class T> void RegisterObjectClass(TObjectReadProc ReadProc, TObjectWriteProc WriteProc) {
    RegisterObjectClass(
        T().ClassName(), [] { return std::unique_ptr<TObject>(new T()); }, std::move(ReadProc),
        std::move(WriteProc));
}

/// The registration of Name (cut to 63 characters), null when absent.
const TRegisterRec* FindObjectClass(std::string_view Name);

/// Reads one object (name, then data). Raises EClassNotFound
/// "Class <name> not registered" for an unknown name and EReadError when the
/// stream ends early; nothing is created then.
std::unique_ptr<TObject> ReadObject(TStream& Stream);

/// Writes one object. Raises EClassNotFound "Nil Source Class!" for null and
/// "Source Class <name> not registered" for an unregistered class.
void WriteObject(const TObject* Object, TStream& Stream);

class TObjectList : public TMMArrayList<TObject*, 32767> {
    using Base = TMMArrayList<TObject*, 32767>;

public:
    /// Count and Capacity are 16-bit: the list holds at most this many objects.
    static constexpr int32_t MaxCount = MaxListSize;

    TObjectList() = default;
    /// Silent: clears the events, then frees every object through FreeItem.
    ~TObjectList() override;

    /// True: the list frees the objects it frees (FreeItem, FreeAll, the
    /// destructor). Also stored in the stream.
    bool OwnsObjects() const { return m_ownsObjects; }
    void SetOwnsObjects(bool Value) { m_ownsObjects = Value; }

    int16_t Count() const { return int16_t(Base::Count()); }
    int16_t Capacity() const { return int16_t(Base::Capacity()); }

    // Add (Object) appends and returns the index; Insert (Index, Object)
    // takes Index in 0..Count and refuses the 32768th object with the list
    // error; Delete (Index) removes the entry without freeing the object.
    using Base::Add;
    using Base::Delete;
    using Base::Insert;

    /// Adds every object of Other, in order, as one change. The same
    /// pointers: ownership is not transferred, so at most one list may own them.
    virtual void AddList(const TObjectList& Other);
    /// Replaces the entry without events; the old object is not freed.
    virtual void Put(int32_t Index, TObject* Object);
    virtual TObject* Get(int32_t Index) const;
    TObject* Items(int32_t Index) const { return Get(Index); }
    /// FreeItem, then Delete.
    void FreeAndDelete(int32_t Index);
    /// Frees Object when the list owns its objects.
    virtual void FreeItem(TObject* Object);
    /// Empties the list (one change when it held entries); frees no object.
    void Clear() override;
    /// FreeItem of every entry in index order, then Clear.
    virtual void FreeAll();
    /// First index holding Object, -1 when absent.
    virtual int32_t IndexOf(const TObject* Object) const;
    /// Deletes every null entry.
    void Pack();

    /// Replaces the contents by the objects of an object stream, as one
    /// change. A wrong signature or a negative count raises EStreamError
    /// "Invalid Object stream", an unknown class EClassNotFound, a short
    /// stream EReadError; in every such case the list is left as it was.
    virtual void ReadData(TStream& Stream);
    /// Writes the object stream (see the layout above).
    virtual void WriteData(TStream& Stream) const;
    /// Declares the binary property "ObjectContainer", stored only while the
    /// list holds objects.
    void DefineProperties(TFiler& Filer);

private:
    bool m_ownsObjects = true;
};

} // namespace engine
