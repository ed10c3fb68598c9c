// The viewer never writes a model file: loads and recalls, in the core and
// through quilmo-cli, open it for reading only, close it before they return,
// and leave its bytes, its modification time and its status change time as
// they were.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FolderState.h"
#include "support/ChildProcess.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

struct FileEvents {
    int opened = 0;
    int closedUnwritten = 0;
    int closedWritten = 0;
    int modified = 0;
    int attributes = 0;
    int movedOrDeleted = 0;
};

// What the kernel reports of one file while the object lives.
class FileWatch {
  public:
    explicit FileWatch(const std::string& path) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(),
                                           IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MODIFY |
                                               IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0) {
            throw std::runtime_error("cannot watch " + path);
        }
    }
    ~FileWatch() { ::close(fd_); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // The events since the last call.
    FileEvents Take() {
        FileEvents events;
        for (const WatchEvent& event : ReadWatchEvents(fd_)) {
            events.opened += (event.mask & IN_OPEN) != 0;
            events.closedUnwritten += (event.mask & IN_CLOSE_NOWRITE) != 0;
            events.closedWritten += (event.mask & IN_CLOSE_WRITE) != 0;
            events.modified += (event.mask & IN_MODIFY) != 0;
            events.attributes += (event.mask & IN_ATTRIB) != 0;
            events.movedOrDeleted += (event.mask & (IN_MOVE_SELF | IN_DELETE_SELF)) != 0;
        }
        return events;
    }

  private:
    int fd_ = -1;
};

struct Stamp {
    timespec modified;
    timespec changed;
};

Stamp StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw std::runtime_error("cannot stat " + path);
    }
    return {info.st_mtim, info.st_ctim};
}

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void ExpectOnlyReadOpens(const FileEvents& events, int opens) {
    EXPECT_EQ(events.opened, opens);
    EXPECT_EQ(events.closedUnwritten, opens) << "each open is closed before the operation returns";
    EXPECT_EQ(events.closedWritten, 0);
    EXPECT_EQ(events.modified, 0);
    EXPECT_EQ(events.attributes, 0);
    EXPECT_EQ(events.movedOrDeleted, 0);
}

TEST(ReadOnly, LoadsAndRecallsLeaveTheFileAsItWas) {
    TempDir dir;
    ModelBuilder model = Triangle();
    model.Points6({{1, 2, 3}, {4, 5, 6}}, 0x6805).Polygon({2, 1}).Polygon({1, 2}, 2, 62);
    const std::string path = dir.Write("model.mdl", model);
    // A modification time well in the past, so that any write would move it.
    const timespec past[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    const std::string bytes = ReadWhole(path);
    const Stamp before = StampOf(path);
    FileWatch watch(path);

    CoreHarness h;
    h.Load(path);
    h.core.Next();
    h.core.Previous();
    h.core.Show("2");
    h.core.StepMagnification();
    h.core.MoveCenterRight();
    h.core.ClearView();
    h.core.Next();
    h.core.Scan();
    ASSERT_EQ(h.core.Count(), 3);
    ASSERT_TRUE(h.errors.errors.empty());
    ExpectOnlyReadOpens(watch.Take(), 6);

    const ChildEnd scan = RunQuilmoCli({"scan", "--list", path});
    EXPECT_EQ(scan.ExitStatus(), 0) << scan.err;
    const ChildEnd replay =
        RunQuilmoCli({"replay", "choose=" + path, "load", "next", "show=3", "prev", "load"});
    EXPECT_EQ(replay.ExitStatus(), 0) << replay.err;
    ExpectOnlyReadOpens(watch.Take(), 1 + 5);

    const Stamp after = StampOf(path);
    EXPECT_TRUE(after.modified == before.modified);
    EXPECT_TRUE(after.changed == before.changed);
    EXPECT_EQ(ReadWhole(path), bytes);
}

}  // namespace
}  // namespace quilmo::test
