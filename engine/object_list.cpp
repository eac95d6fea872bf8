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

// Brackets ReadData: EndUpdate also when reading fails.
class UpdateScope {
public:
    explicit UpdateScope(TMMObject& object) : m_object(object) { m_object.BeginUpdate(); }
    ~UpdateScope() { m_object.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    TMMObject& m_object;
};

} // namespace

void RegisterObjectClass(std::string_view ClassName, TObjectFactory Create,
                         TObjectReadProc ReadProc, TObjectWriteProc WriteProc) {
    TRegisterRec rec{std::string(ClassName.substr(0, MaxObjectClassName)), std::move(Create),
                     std::move(ReadProc), std::move(WriteProc)};
    classRegistry().try_emplace(registryKey(ClassName), std::move(rec));
}

const TRegisterRec* FindObjectClass(std::string_view Name) {
    const auto& registry = classRegistry();
    const auto it = registry.find(registryKey(Name));
    return it == registry.end() ? nullptr : &it->second;
}

std::unique_ptr<TObject> ReadObject(TStream& Stream) {
    const uint8_t length = Stream.readU8();
    std::string name(length, '\0');
    Stream.ReadBuffer(name.data(), length);
    const TRegisterRec* rec = FindObjectClass(name);
    if (!rec)
        throw EClassNotFound("Class <" + name + "> not registered");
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
    const std::string_view name = std::string_view(className).substr(0, MaxObjectClassName);
    Stream.writeU8(uint8_t(name.size()));
    Stream.WriteBuffer(name.data(), int64_t(name.size()));
    if (rec->WriteProc)
        rec->WriteProc(*Object, Stream);
}

TObjectList::~TObjectList() {
    clearEvents();
    for (int32_t i = 0; i < m_count; ++i)
        FreeItem(m_items[std::size_t(i)]);
}

void TObjectList::Error() const {
    raiseListIndexError();
}

void TObjectList::checkIndex(int32_t Index) const {
    if (Index < 0 || Index >= m_count)
        Error();
}

void TObjectList::Grow() {
    const int32_t capacity = Capacity();
    const int32_t delta = capacity > 8 ? 16 : capacity > 4 ? 8 : 4;
    SetCapacity(std::min(capacity + delta, MaxCount));
}

int32_t TObjectList::Add(TObject* Object) {
    Insert(m_count, Object);
    return m_count - 1;
}

void TObjectList::AddList(const TObjectList& Other) {
    BeginUpdate();
    // By index against Other's count at the start: Other may be this list.
    const int32_t count = Other.m_count;
    for (int32_t i = 0; i < count; ++i)
        Add(Other.m_items[std::size_t(i)]);
    EndUpdate();
}

void TObjectList::Insert(int32_t Index, TObject* Object) {
    // A 16-bit count: the 32768th entry would wrap it.
    if (Index < 0 || Index > m_count || m_count >= MaxCount)
        Error();
    Changing();
    if (m_count == Capacity())
        Grow();
    std::move_backward(m_items.begin() + Index, m_items.begin() + m_count,
                       m_items.begin() + m_count + 1);
    m_items[std::size_t(Index)] = Object;
    ++m_count;
    Changed();
}

void TObjectList::Put(int32_t Index, TObject* Object) {
    checkIndex(Index);
    m_items[std::size_t(Index)] = Object;
}

TObject* TObjectList::Get(int32_t Index) const {
    checkIndex(Index);
    return m_items[std::size_t(Index)];
}

void TObjectList::Delete(int32_t Index) {
    checkIndex(Index);
    Changing();
    std::move(m_items.begin() + Index + 1, m_items.begin() + m_count, m_items.begin() + Index);
    --m_count;
    m_items[std::size_t(m_count)] = nullptr;
    Changed();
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
    if (m_count == 0)
        return;
    Changing();
    m_count = 0;
    std::vector<TObject*>().swap(m_items);
    Changed();
}

void TObjectList::FreeAll() {
    for (int32_t i = 0; i < m_count; ++i) {
        FreeItem(m_items[std::size_t(i)]);
        m_items[std::size_t(i)] = nullptr;
    }
    Clear();
}

int32_t TObjectList::IndexOf(const TObject* Object) const {
    const auto end = m_items.begin() + m_count;
    const auto it = std::find(m_items.begin(), end, Object);
    return it == end ? -1 : int32_t(it - m_items.begin());
}

void TObjectList::Pack() {
    for (int32_t i = m_count - 1; i >= 0; --i)
        if (!m_items[std::size_t(i)])
            Delete(i);
}

void TObjectList::SetCapacity(int32_t N) {
    if (N < m_count || N > MaxCount)
        Error();
    m_items.resize(std::size_t(N), nullptr);
}

void TObjectList::SetCount(int32_t N) {
    if (N < 0 || N > MaxCount)
        Error();
    if (N > Capacity())
        SetCapacity(N);
    // New entries are null; entries dropped from the end are forgotten.
    if (N > m_count)
        std::fill(m_items.begin() + m_count, m_items.begin() + N, nullptr);
    else
        std::fill(m_items.begin() + N, m_items.begin() + m_count, nullptr);
    m_count = int16_t(N);
}

void TObjectList::ReadData(TStream& Stream) {
    UpdateScope update(*this);
    std::array<uint8_t, 4> signature{};
    if (Stream.Read(signature.data(), 4) != 4 || signature != kSignature)
        invalidStream();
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
    FreeAll();
    m_ownsObjects = owns;
    if (Capacity() < m_count + count)
        SetCapacity(m_count + count);
    for (auto& object : objects)
        Add(object.release());
}

void TObjectList::WriteData(TStream& Stream) const {
    Stream.WriteBuffer(kSignature.data(), int64_t(kSignature.size()));
    Stream.writeU8(m_ownsObjects ? 1 : 0);
    Stream.writeI16(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteObject(m_items[std::size_t(i)], Stream);
}

void TObjectList::DefineProperties(TFiler& Filer) {
    Filer.DefineBinaryProperty(
        kPropertyName, [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
        m_count > 0);
}

} // namespace engine
