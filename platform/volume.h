#pragma once
// Free space and the kind of volume a path lies on. Tests install a hook to
// make a volume look full, removable or remote.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

enum class VolumeKind { Unknown, Removable, Fixed, Remote, CdRom, RamDisk };

struct DiskSpace {
    uint64_t freeBytes = 0;  // available to this user
    uint64_t totalBytes = 0;
};

/// Free and total bytes of the volume holding `path` (its nearest existing
/// parent); nullopt when the system cannot tell.
std::optional<DiskSpace> diskSpace(const std::filesystem::path& path);
VolumeKind volumeKind(const std::filesystem::path& path);
/// The mount point of the volume holding `path` (its nearest existing
/// parent), as the user knows the volume; empty when the system cannot tell.
std::filesystem::path mountPoint(const std::filesystem::path& path);

struct VolumeHooks {
    std::function<std::optional<DiskSpace>(const std::filesystem::path&)> space;
    std::function<VolumeKind(const std::filesystem::path&)> kind;
};
/// Replaces the system queries (an empty function keeps the system's). Tests only.
void setVolumeHooks(VolumeHooks hooks);

} // namespace platform
