/*
 * Answers the free space, mount point and volume kind of a path that may not exist yet, by working
 * on its nearest existing ancestor. The mount comes from the longest matching mount point in
 * /proc/self/mounts. The kind comes from the file system type and then the block device's
 * removable flag in sysfs. Hooks set under a mutex can replace the space and kind queries.
 */
#include "platform/volume.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::mutex g_hookMutex;
VolumeHooks g_hooks;

// The loop stops at the root, where the parent equals the path. If absolute() fails, the empty
// path is returned as it is.
fs::path existingAncestor(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    while (!p.empty() && !fs::exists(p, ec)) {
        if (p == p.parent_path())
            break;
        p = p.parent_path();
    }
    return p;
}

/// Reads 0/1 from /sys/dev/block/MAJ:MIN/removable (or its parent disk's).
bool removableDevice(dev_t device) {
    std::ostringstream base;
    base << "/sys/dev/block/" << major(device) << ':' << minor(device);
    // A partition's directory may have no removable file, so the whole disk's, one level up, is
    // tried next.
    for (const char* rel : {"/removable", "/../removable"}) {
        std::ifstream in(base.str() + rel);
        int flag = 0;
        if (in >> flag)
            return flag == 1;
    }
    return false;
}

struct MountEntry {
    std::string mountPoint;
    std::string type;
};

/// The mount table writes blanks, tabs, newlines and backslashes in its
/// fields as three octal digits after a backslash.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            // Three octal digits give one byte. For example, "/mnt/my\040disk" becomes "/mnt/my
            // disk".
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

/// The mount that holds the path: the longest mount point that is the
/// path's nearest existing ancestor or lies above it.
std::optional<MountEntry> mountOf(const fs::path& path) {
    const std::string target = existingAncestor(path).string();
    std::ifstream mounts("/proc/self/mounts");
    std::string device, field, type, rest;
    std::optional<MountEntry> best;
    while (mounts >> device >> field >> type && std::getline(mounts, rest)) {
        const std::string mountPoint = unescapeMountField(field);
        // The prefix must end at a '/', so "/mnt/a" does not hold "/mnt/ab". The root holds every
        // path.
        const bool matches =
            target == mountPoint ||
            (target.starts_with(mountPoint) &&
             (mountPoint == "/" || (target.size() > mountPoint.size() && target[mountPoint.size()] == '/')));
        // With >=, a later entry for the same mount point replaces an earlier one.
        if (matches && (!best || mountPoint.size() >= best->mountPoint.size()))
            best = MountEntry{mountPoint, type};
    }
    return best;
}

VolumeKind systemKind(const fs::path& path) {
    const fs::path p = existingAncestor(path);
    const std::optional<MountEntry> mount = mountOf(p);
    const std::string bestType = mount ? mount->type : std::string();
    if (bestType.empty())
        return VolumeKind::Unknown;
    for (const char* remote : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"})
        if (bestType == remote)
            return VolumeKind::Remote;
    if (bestType == "iso9660" || bestType == "udf")
        return VolumeKind::CdRom;
    if (bestType == "tmpfs" || bestType == "ramfs")
        return VolumeKind::RamDisk;
    // stat on the existing ancestor gives the device number whose sysfs entry is read.
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && removableDevice(st.st_dev))
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

} // namespace

void setVolumeHooks(VolumeHooks hooks) {
    std::lock_guard lock(g_hookMutex);
    g_hooks = std::move(hooks);
}

std::optional<DiskSpace> diskSpace(const fs::path& path) {
    {
        std::lock_guard lock(g_hookMutex);
        if (g_hooks.space)
            return g_hooks.space(path);
    }
    struct statvfs info {};
    if (::statvfs(existingAncestor(path).c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail counts the blocks free to unprivileged users; both counts are multiplied by the
    // fragment size to give bytes.
    return DiskSpace{static_cast<uint64_t>(info.f_bavail) * info.f_frsize,
                     static_cast<uint64_t>(info.f_blocks) * info.f_frsize};
}

fs::path mountPoint(const fs::path& path) {
    const std::optional<MountEntry> mount = mountOf(path);
    return mount ? fs::path(mount->mountPoint) : fs::path();
}

VolumeKind volumeKind(const fs::path& path) {
    {
        std::lock_guard lock(g_hookMutex);
        if (g_hooks.kind)
            return g_hooks.kind(path);
    }
    return systemKind(path);
}

} // namespace platform
