/*
 * Writer filers run WriteData into a memory stream and keep its bytes under the property name;
 * reader filers feed those kept bytes to ReadData.
 */
#include "engine/mm_filer.h"

namespace engine {

void TBinaryPropertyWriter::DefineBinaryProperty(std::string_view Name, const TStreamProc&,
                                                 const TStreamProc& WriteData, bool HasData) {
    if (!HasData)
        return;
    TMemoryStream stream;
    WriteData(stream);
    // A later property of the same name replaces the earlier one's bytes.
    m_properties[std::string(Name)] = stream.Bytes();
}

void TBinaryPropertyReader::DefineBinaryProperty(std::string_view Name, const TStreamProc& ReadData,
                                                 const TStreamProc&, bool) {
    const auto it = m_properties.find(std::string(Name));
    if (it == m_properties.end())
        return;
    TMemoryStream stream(it->second);
    ReadData(stream);
}

} // namespace engine
