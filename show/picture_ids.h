#pragma once
// The slides whose picture files changed since the project was last saved.
// The slide windows note every slide whose picture file they write
// (NewPictureIDs) and every slide they delete (DeletedPictureIDs). Saving
// the project deletes the picture files of the deleted slides; leaving it
// without saving deletes the picture files written since, except those of
// slides the saved project still holds (a picture imported again for such
// a slide replaced its file, and the saved project still shows it).
// Main thread only.

#include <cstdint>
#include <set>
#include <vector>

namespace show {

extern std::vector<uint32_t> NewPictureIDs;
extern std::vector<uint32_t> DeletedPictureIDs;

/// Notes a slide in a list once.
void NotePictureID(std::vector<uint32_t>& List, uint32_t ID);

/// Deletes the picture file of every slide in IDs (PictureFileNameOf)
/// unless its ID is in Keep; returns how many files were deleted. A file
/// that cannot be deleted stays.
int32_t DeletePictureFiles(const std::vector<uint32_t>& IDs, const std::set<uint32_t>& Keep = {});

/// The IDs of every slide in the program's store (trays and light table).
std::set<uint32_t> SlideIDsInStore();

} // namespace show
