#pragma once
// Named binary properties of a stored object: an object lists its binary
// properties in DefineProperties(TFiler&), and a writer or reader filer
// stores or restores them by name.

#include "engine/mm_stream.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using TStreamProc = std::function<void(TStream& Stream)>;

class TFiler {
public:
    virtual ~TFiler() = default;
    /// ReadData restores the property from its stored bytes, WriteData stores
    /// it; a writer skips the property when HasData is false.
    virtual void DefineBinaryProperty(std::string_view Name, const TStreamProc& ReadData,
                                      const TStreamProc& WriteData, bool HasData) = 0;
};

/// Collects the bytes of every property that has data.
class TBinaryPropertyWriter : public TFiler {
public:
    void DefineBinaryProperty(std::string_view Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;
    const std::map<std::string, std::vector<uint8_t>>& Properties() const { return m_properties; }

private:
    std::map<std::string, std::vector<uint8_t>> m_properties;
};

/// Feeds stored bytes back to the properties of the same name; properties
/// without stored bytes are left alone.
class TBinaryPropertyReader : public TFiler {
public:
    explicit TBinaryPropertyReader(std::map<std::string, std::vector<uint8_t>> properties)
        : m_properties(std::move(properties)) {}
    void DefineBinaryProperty(std::string_view Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

private:
    std::map<std::string, std::vector<uint8_t>> m_properties;
};

} // namespace engine
