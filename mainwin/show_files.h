#pragma once
// What the main window asks of the project files: read a project into the
// arranger, write it, read again the samples whose waves were not found,
// and reset the user curves. The show program binds the project file code
// over the arranger's lanes; tests bind their own.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace mainwin {

/// A save that failed: the text says which file and why.
class ESaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TShowFiles {
public:
    enum class TReadStatus {
        Read,    ///< the project was read (waves not found have been reported)
        Damaged, ///< read as far as the damaged file goes (reported): not to be saved over unasked
        Missing, ///< no file of the name: nothing read
        Refused, ///< no project file, or unreadable: nothing read (the reason was shown)
    };

    virtual ~TShowFiles() = default;
    /// The show was emptied for another project: what the last read kept of
    /// its file (the samples not loaded) is forgotten.
    virtual void NewProject() = 0;
    /// Reads the whole project into the arranger's lanes, markers, curves
    /// and the slide store (which the caller emptied). Sets the project's
    /// modified flag when waves could not be loaded. Samples not loaded are
    /// kept as the file holds them.
    virtual TReadStatus ReadProject(const std::filesystem::path& Name) = 0;
    /// Writes the whole project, the samples the read kept among it;
    /// returns the name written (".kl5"; a version-4 name is saved beside
    /// it as ".kl5"). Clears the modified flag. Raises ESaveError; the file
    /// of that name is then unchanged.
    virtual std::filesystem::path WriteProject(const std::filesystem::path& Name) = 0;
    /// Reads again, from the project file, the samples whose waves were not
    /// found when it was read (after the wave folders changed).
    virtual void ReadMissingAudio(const std::filesystem::path& Name) = 0;
    /// Every user curve to its reset state.
    virtual void ResetUserCurves() = 0;
};

} // namespace mainwin
