#pragma once
// The engine's fixed English texts, by number. Other code quotes them by
// their number (engine text 60, ...) and the engine's exceptions carry them.

#include <cstdint>
#include <string>

namespace engine {

/// First number of the engine's block in the program's string table.
inline constexpr int32_t MMStringBase = 28000;

/// The engine text Id (table number MMStringBase + Id); empty when the table
/// holds no such number.
std::string LoadMMString(int32_t Id);

} // namespace engine
