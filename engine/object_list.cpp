/*
 * Keeps one registry of object classes for the whole program, keyed by names cut to 63 characters
 * and folded to lower case, and uses it to read and write single objects as a length byte, the
 * name bytes and the data the class writes. TObjectList builds on this. WriteData writes the
 * signature, the ownership flag, a 16-bit count and then each object. ReadData checks the same
 * header and reads every object into a temporary vector before it frees the old entries and adopts
 * the new ones. A class must be registered before a stream naming it is read.
 */
#include "engine/object_list.h"

#include "engine/class_errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace engine {

namespace {

constexpr std::array<uint8_t, 4> kSignature = {'O', 'B', 'J', 0};
const std::string kPropertyName = "ObjectContainer";

std::string registryKey(std::string_view name) {
    // Cuts before folding so both registration and lookup use the same key: "MyClass" and
    // "MYCLASS" both become "myclass". Only ASCII letters are folded.
    std::string key(name.substr(0, MaxObjectClassName));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

// Lives for the whole program, like the classes it names.
std::map<std::string, TRegisterRec>& classRegistry() {
    static std::map<std::string, TRegisterRec> registry;
    return registry;
}

[[noreturn]] void invalidStream() {
    throw EStreamError(std::string(SInvalidObjectStream));
}

} // namespace

void RegisterObjectClass(std::string_view ClassName, TObjectFactory Create,
                         TObjectReadProc ReadProc, TObjectWriteProc WriteProc) {
    TRegisterRec rec{std::string(ClassName.substr(0, MaxObjectClassName)), std::move(Create),
                     std::move(ReadProc), std::move(WriteProc)};
    // try_emplace keeps the first registration for a key, so a later class whose folded name
    // matches is ignored.
    classRegistry().try_emplace(registryKey(ClassName), std::move(rec));
}

const TRegisterRec* FindObjectClass(std::string_view Name) {
    const auto& registry = classRegistry();
    const auto it = registry.find(registryKey(Name));
    return it == registry.end() ? nullptr : &it->second;
}

std::unique_ptr<TObject> ReadObject(TStream& Stream) {
    // Any length up to 255 is read, though writers emit at most 63; FindObjectClass then matches
    // on the first 63 characters.
    const uint8_t length = Stream.readU8();
    std::string name(length, '\0');
    Stream.ReadBuffer(name.data(), length);
    const TRegisterRec* rec = FindObjectClass(name);
    if (!rec)
        throw EClassNotFound("Class <" + name + "> not registered");
    // The object is created only after its class is found; if ReadProc throws, the unique_ptr
    // frees it.
    std::unique_ptr<TObject> object = rec->Create();
    if (rec->ReadProc)
        rec->ReadProc(*object, Stream);
    return object;
}

void WriteObject(const TObject* Object, TStream& Stream) {
    if (!Object)
        throw EClassNotFound("Nil Source Class!");
    const std::string className = Object->ClassName();
    const TRegisterRec* rec = FindObjectClass(className);
    if (!rec)
        throw EClassNotFound("Source Class <" + className + "> not registered");
    // The same 63-character cut as the registry key, so ReadObject finds this class again from the
    // written name.
    const std::string_view name = std::string_view(className).substr(0, MaxObjectClassName);
    Stream.writeU8(uint8_t(name.size()));
    Stream.WriteBuffer(name.data(), int64_t(name.size()));
    if (rec->WriteProc)
        rec->WriteProc(*Object, Stream);
}

TObjectList::~TObjectList() {
    clearEvents();
    for (TObject* object : *this)
        FreeItem(object);
}

void TObjectList::AddList(const TObjectList& Other) {
    BeginUpdate();
    // By index against Other's count at the start: Other may be this list.
    const int32_t count = Other.Count();
    for (int32_t i = 0; i < count; ++i)
        Add(Other.Get(i));
    EndUpdate();
}

void TObjectList::Put(int32_t Index, TObject* Object) {
    at(Index) = Object;
}

TObject* TObjectList::Get(int32_t Index) const {
    return at(Index);
}

void TObjectList::FreeAndDelete(int32_t Index) {
    FreeItem(Get(Index));
    Delete(Index);
}

void TObjectList::FreeItem(TObject* Object) {
    if (m_ownsObjects)
        delete Object;
}

void TObjectList::Clear() {
    // Skipped on an empty list so that no change is reported when nothing was removed.
    if (Count() != 0)
        Base::Clear();
}

void TObjectList::FreeAll() {
    for (TObject*& object : *this) {
        FreeItem(object);
        object = nullptr;
    }
    Clear();
}

int32_t TObjectList::IndexOf(const TObject* Object) const {
    const auto it = std::find(begin(), end(), Object);
    return it == end() ? -1 : int32_t(it - begin());
}

void TObjectList::Pack() {
    // Runs backwards so a deletion never shifts an entry that has not been checked yet.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (!Get(i))
            Delete(i);
}

void TObjectList::ReadData(TStream& Stream) {
    TMMUpdateScope update(*this);
    std::array<uint8_t, 4> signature{};
    if (Stream.Read(signature.data(), 4) != 4 || signature != kSignature)
        invalidStream();
    // Any nonzero byte counts as owning.
    const bool owns = Stream.readU8() != 0;
    const int16_t count = Stream.readI16();
    if (count < 0)
        invalidStream();
    // Every object takes at least its name-length byte, so a count beyond the
    // remaining bytes is a cut-off stream; refuse it before allocating.
    if (count > Stream.Remaining())
        throw EReadError(std::string(SReadError));
    // Read everything before touching the list, so that a stream that fails
    // halfway leaves the list as it was.
    std::vector<std::unique_ptr<TObject>> objects;
    objects.reserve(std::size_t(count));
    for (int16_t i = 0; i < count; ++i)
        objects.push_back(ReadObject(Stream));
    // Reached only after every object was read. A throw above leaves the old entries in place, and
    // the vector frees the objects read so far.
    FreeAll();
    m_ownsObjects = owns;
    // Grows the capacity once for the whole batch. Count() is 0 after FreeAll, so a count of 100
    // makes the capacity at least 100.
    if (Capacity() < Count() + count)
        SetCapacity(Count() + count);
    for (auto& object : objects)
        Add(object.release());
}

void TObjectList::WriteData(TStream& Stream) const {
    Stream.WriteBuffer(kSignature.data(), int64_t(kSignature.size()));
    Stream.writeU8(m_ownsObjects ? 1 : 0);
    // Count() fits the signed 16-bit field, whose negative values ReadData refuses.
    Stream.writeI16(Count());
    for (const TObject* object : *this)
        WriteObject(object, Stream);
}

void TObjectList::DefineProperties(TFiler& Filer) {
    Filer.DefineBinaryProperty(
        kPropertyName, [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
        Count() > 0);
}

} // namespace engine
