#pragma once
// The slides whose picture files changed since the project was last saved.
// The slide windows note every slide whose picture file they write
// (NewPictureIDs) and every slide they delete (DeletedPictureIDs). Saving
// the project deletes the picture files of the deleted slides; leaving it
// without saving deletes the picture files written since, except those of
// slides the saved project still holds. A picture imported again for a
// slide replaces its file: the file it replaces is kept aside first, put
// back when the user leaves without saving and dropped at the next save.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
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

/// A picture file of the slide ID is about to be written to Target: the
/// first time since the last save, Target (when it exists) is copied
/// aside, or its absence noted. False, with the reason in *Error, when the
/// copy cannot be made; the caller must not write Target then.
bool KeepReplacedPicture(uint32_t ID, const std::filesystem::path& Target,
                         std::string* Error = nullptr);
/// The project is left without saving: every kept file is put back where it
/// was and every target that did not exist is removed; returns how many
/// targets could not be put back.
int32_t RestoreReplacedPictures();
/// The project was saved: the kept copies go.
void DropReplacedPictures();
/// Targets kept aside since the last save (for inspection).
std::size_t ReplacedPictureCount();

/// The IDs of every slide in the program's store (trays and light table).
std::set<uint32_t> SlideIDsInStore();

} // namespace show
