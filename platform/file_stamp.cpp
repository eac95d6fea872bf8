/*
 * Reads a file's device, inode, size and nanosecond modification time with stat, which follows
 * links. An empty or unexaminable name gives the default stamp, with Exists false.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace platform {

TFileStamp fileStamp(const std::filesystem::path& Name) {
    struct stat st {};
    if (Name.empty() || ::stat(Name.c_str(), &st) != 0)
        return {};
    return TFileStamp{true,
                      uint64_t(st.st_dev),
                      uint64_t(st.st_ino),
                      int64_t(st.st_size),
                      int64_t(st.st_mtim.tv_sec),
                      int64_t(st.st_mtim.tv_nsec)};
}

} // namespace platform
