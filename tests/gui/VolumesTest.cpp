// The drive list's volumes: which mounts hold real files, their order, and the
// volume a directory lies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/qt/Volumes.h"

namespace quilmo {
namespace {

// Feeds fixed mount tables to VolumeRoots and ParseMountTable, so the results don't depend on the
// mounts of the machine running the tests. A callback stands in for the directory check and
// decides by path alone. VolumeOf is tested apart from the parsing, on a hand-written list of
// roots.
const char* const TABLE =
    "sysfs /sys sysfs rw,nosuid 0 0\n"
    "proc /proc proc rw 0 0\n"
    "udev /dev devtmpfs rw 0 0\n"
    "devpts /dev/pts devpts rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
    "tmpfs /dev/shm tmpfs rw 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
    "/dev/nvme0n1p3 /home ext4 rw 0 0\n"
    "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "server:/export /mnt/share nfs4 rw 0 0\n"
    "/dev/sdb1 /media/ann/My\\040Disk exfat rw 0 0\n"
    "/dev/sdc1 /run/media/ann/STICK vfat rw 0 0\n"
    "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
    "ann@host: /home/ann/remote fuse.sshfs rw 0 0\n"
    "/dev/vda /etc/hosts ext4 rw 0 0\n"
    "/dev/nvme0n1p3 /home ext4 rw 0 0\n"
    "binfmt_misc /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0\n"
    "broken line\n";

TEST(Volumes, OfferTheRootFirstThenTheMountsThatHoldFilesInNameOrder) {
    // /etc/hosts is a file mounted over a file, not a directory.
    const auto roots =
        VolumeRoots(TABLE, [](const std::string& path) { return path != "/etc/hosts"; });
    // /home is in TABLE twice but expected once. The type alone does not decide: vfat is kept for
    // STICK but dropped at /boot/efi, and fuse.sshfs is kept where fuse.gvfsd-fuse is not.
    const std::vector<std::string> expected = {
        "/",
        "/home",
        "/home/ann/remote",
        "/media/ann/My Disk",
        "/mnt/share",
        "/run/media/ann/STICK",
    };
    EXPECT_EQ(roots, expected);
}

TEST(Volumes, RootIsOfferedWhateverItsFileSystem) {
    const auto roots = VolumeRoots("overlay / overlay rw 0 0\nproc /proc proc rw 0 0\n",
                                   [](const std::string&) { return true; });
    EXPECT_EQ(roots, std::vector<std::string>{"/"});
    // An empty table still yields "/", so the list is never empty.
    EXPECT_EQ(VolumeRoots("", [](const std::string&) { return true; }),
              std::vector<std::string>{"/"});
}

TEST(Volumes, MountTableEscapesAreUndone) {
    // The doubled backslashes leave octal escapes in the text: \134 is a backslash, \011 a tab,
    // \040 a space. Decoded blanks must stay inside their field and not split it.
    const auto entries = ParseMountTable("a\\134b /mnt/x\\011y\\040z vfat rw 0 0\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Source, "a\\b");
    EXPECT_EQ(entries[0].MountPoint, "/mnt/x\ty z");
    EXPECT_EQ(entries[0].Type, "vfat");
}

TEST(Volumes, DirectoryLiesOnTheLongestRootAboveIt) {
    // A root matches only at whole path components: /home/ann/remoteness begins with the text
    // /home/ann/remote, yet lies on /home.
    const std::vector<std::string> roots = {"/", "/home", "/home/ann/remote", "/mnt/a"};
    const struct {
        const char* path;
        const char* volume;
    } cases[] = {
        {"/", "/"},
        {"/usr/share", "/"},
        {"/home", "/home"},
        {"/home/ann/remote/x", "/home/ann/remote"},
        {"/home/ann/remoteness", "/home"},
        {"/mnt/ab", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VolumeOf(c.path, roots), c.volume) << c.path;
    }
}

}  // namespace
}  // namespace quilmo
