#pragma once
// Typed registry values: a tagged value of one of six kinds (integer, float,
// currency, date-time, boolean, string) written and read through the
// platform's registry store.

#include "platform/registry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// The tagged value. The tag groups into the six kinds: integer (Null,
/// Int16, Int32, Int8), float (Single, Double), currency, date-time (days
/// since 30 December 1899), boolean, string. Unsupported stands for every
/// other kind, which RegWriteValue ignores.
struct RegVariant {
    enum class Tag { Null, Int16, Int32, Int8, Single, Double, Currency, Date, Boolean, String, Unsupported };

    Tag tag = Tag::Null;
    int32_t integer = 0;  // Null, Int16, Int32, Int8
    double real = 0;      // Single, Double, Date
    int64_t currency = 0; // Currency: fixed point with 4 decimals
    bool boolean = false; // Boolean
    std::string text;     // String

    static RegVariant fromInteger(int32_t v) { RegVariant r; r.tag = Tag::Int32; r.integer = v; return r; }
    static RegVariant fromDouble(double v) { RegVariant r; r.tag = Tag::Double; r.real = v; return r; }
    static RegVariant fromCurrency(int64_t v) { RegVariant r; r.tag = Tag::Currency; r.currency = v; return r; }
    static RegVariant fromDate(double v) { RegVariant r; r.tag = Tag::Date; r.real = v; return r; }
    static RegVariant fromBool(bool v) { RegVariant r; r.tag = Tag::Boolean; r.boolean = v; return r; }
    static RegVariant fromString(std::string v) { RegVariant r; r.tag = Tag::String; r.text = std::move(v); return r; }

    bool operator==(const RegVariant&) const = default;
};

/// Opens KeyName under RootKey (created when missing) and writes the value by
/// its kind; an Unsupported value writes nothing. RootKey outside the
/// predefined handles 0x80000000..0x80000006 means HKEY_CURRENT_USER.
/// Main thread. Throws platform::ERegistryException when the store cannot be written.
void RegWriteValue(platform::RootKey rootKey, std::string_view keyName, std::string_view valueName,
                   const RegVariant& value);

/// Default unless the key exists and holds the value; then the value read in
/// the kind of Default. A stored value of another data type raises
/// platform::ERegistryException. Main thread.
RegVariant RegReadValue(platform::RootKey rootKey, std::string_view keyName, std::string_view valueName,
                        const RegVariant& defaultValue);

// Shorthands for the common kinds.
int32_t regReadInteger(platform::RootKey root, std::string_view key, std::string_view name, int32_t def);
bool regReadBool(platform::RootKey root, std::string_view key, std::string_view name, bool def);
std::string regReadString(platform::RootKey root, std::string_view key, std::string_view name,
                          std::string_view def);

} // namespace engine
