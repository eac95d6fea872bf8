/*
 * Stores RegVariant values under a registry key through platform::RegistryKey, choosing the stored
 * form by tag: integer kinds and booleans as registry integers, floats, dates and currency as 8
 * raw bytes of binary data, and strings as strings. Reading picks the form from the default's tag,
 * not from what is stored, so a value must be read with a default of the same group it was written
 * with. The three shorthands wrap RegReadValue with a default of one kind and return its matching
 * field.
 */
#include "engine/reg_value.h"

#include <cstring>
#include <vector>

namespace engine {

using platform::RegistryKey;
using Tag = RegVariant::Tag;

namespace {

// Copies 8 bytes, the width of the real and currency fields passed in.
std::vector<uint8_t> bytesOf(const void* data) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), data, 8);
    return bytes;
}

template <typename T> T fromBytes(const std::vector<uint8_t>& bytes, std::string_view name) {
    // A stored block of any other length throws; a 4-byte block read as a double, for example,
    // raises platform::ERegistryException naming the value.
    if (bytes.size() != sizeof(T))
        throw platform::ERegistryException("Invalid data type for '" + std::string(name) + "'");
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

} // namespace

void RegWriteValue(platform::RootKey rootKey, std::string_view keyName, std::string_view valueName,
                   const RegVariant& value) {
    RegistryKey key(platform::normalizeRootKey(rootKey));
    switch (value.tag) {
    case Tag::Null:
    // Int16 and Int8 are written through the same 32-bit integer field as Int32.
    case Tag::Int16:
    case Tag::Int32:
    case Tag::Int8:
        // The key is opened, and created, inside each case, so an Unsupported value leaves the
        // store untouched.
        key.openKey(keyName, true);
        key.writeInteger(valueName, value.integer);
        break;
    // Single is stored as the 8-byte real field, the same form as Double and Date.
    case Tag::Single:
    case Tag::Double:
    case Tag::Date:
        key.openKey(keyName, true);
        key.writeBinaryData(valueName, bytesOf(&value.real));
        break;
    case Tag::Currency:
        key.openKey(keyName, true);
        key.writeBinaryData(valueName, bytesOf(&value.currency));
        break;
    case Tag::Boolean:
        key.openKey(keyName, true);
        key.writeInteger(valueName, value.boolean ? 1 : 0);
        break;
    case Tag::String:
        key.openKey(keyName, true);
        key.writeString(valueName, value.text);
        break;
    case Tag::Unsupported:
        break;
    }
}

RegVariant RegReadValue(platform::RootKey rootKey, std::string_view keyName, std::string_view valueName,
                        const RegVariant& defaultValue) {
    RegistryKey key(platform::normalizeRootKey(rootKey));
    // A missing key or value returns the default unchanged, tag included.
    if (!key.openKey(keyName, false) || !key.valueExists(valueName))
        return defaultValue;
    // Starting from a copy of the default keeps its other fields as they were.
    RegVariant result = defaultValue;
    switch (defaultValue.tag) {
    case Tag::Null:
    case Tag::Int16:
    case Tag::Int32:
    case Tag::Int8:
        // A Null default reads back tagged Int32; the other integer tags are kept.
        result.tag = defaultValue.tag == Tag::Null ? Tag::Int32 : defaultValue.tag;
        result.integer = key.readInteger(valueName);
        break;
    case Tag::Single:
    case Tag::Double:
    case Tag::Date:
        result.real = fromBytes<double>(key.readBinaryData(valueName), valueName);
        break;
    case Tag::Currency:
        result.currency = fromBytes<int64_t>(key.readBinaryData(valueName), valueName);
        break;
    case Tag::Boolean:
        // Any nonzero stored integer reads as true.
        result.boolean = key.readInteger(valueName) != 0;
        break;
    case Tag::String:
        result.text = key.readString(valueName);
        break;
    case Tag::Unsupported:
        break;
    }
    return result;
}

// Missing values give def, since the default's field is returned untouched.
int32_t regReadInteger(platform::RootKey root, std::string_view key, std::string_view name, int32_t def) {
    return RegReadValue(root, key, name, RegVariant::fromInteger(def)).integer;
}

bool regReadBool(platform::RootKey root, std::string_view key, std::string_view name, bool def) {
    return RegReadValue(root, key, name, RegVariant::fromBool(def)).boolean;
}

std::string regReadString(platform::RootKey root, std::string_view key, std::string_view name,
                          std::string_view def) {
    return RegReadValue(root, key, name, RegVariant::fromString(std::string(def))).text;
}

} // namespace engine
