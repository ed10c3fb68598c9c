// Positioned reads of a model file: little-endian signed values, bytes before
// the start and past the end reading as zero, the tag test, and the files
// that cannot be opened.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/ModelReader.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

// 1A 00 01 00 | FF FF | 00 80 | 68 | 29 00 01   (12 bytes; the last three start
// a 12-byte tag that the zeros past the end complete)
ModelBuilder TwelveBytes() {
    ModelBuilder model;
    model.Bytes({0x1A, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x68, 0x29, 0x00, 0x01});
    return model;
}

TEST(ModelReader, ReadsLittleEndianSignedValuesAndZerosOutsideTheFile) {
    TempDir dir;
    ModelReader reader;
    ASSERT_FALSE(reader.Open(dir.Write("a.mdl", TwelveBytes())));
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.Length(), 12);

    const struct {
        std::int64_t offset;
        std::int16_t int16;
        std::int32_t int32;
        char byte;
        int stride;
    } cases[] = {
        {0, 0x001A, POINTS6_TAG, 0x1A, 6},
        {1, 0x0100, 0x00000100 | static_cast<std::int32_t>(0xFF000000u), 0x00, 0},
        {4, -1, static_cast<std::int32_t>(0x8000FFFFu), static_cast<char>(0xFF), 0},
        {6, -32768, 0x29688000, 0x00, 0},
        {8, 0x2968, 0x01002968, 'h', 0},
        // Partly past the end: the missing bytes are zero, so a tag can match.
        {9, 0x0029, POINTS12_TAG, 0x29, 12},
        {11, 0x0001, 0x00000001, 0x01, 0},
        // Wholly past the end, and far past it.
        {12, 0, 0, 0, 0},
        {std::int64_t{1} << 40, 0, 0, 0, 0},
        // Partly before the start.
        {-1, 0x1A00, 0x01001A00, 0, 0},
        {-2, 0, 0x001A0000, 0, 0},
        {-3, 0, 0x1A000000, 0, 0},
        // Wholly before it.
        {-4, 0, 0, 0, 0},
        {-(std::int64_t{1} << 40), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(reader.ReadInt16(c.offset), c.int16);
        EXPECT_EQ(reader.ReadInt32(c.offset), c.int32);
        EXPECT_EQ(reader.ReadChar(c.offset), c.byte);
        EXPECT_EQ(reader.TagStride(c.offset), c.stride);
    }
}

TEST(ModelReader, CloseForgetsTheFileAndOpenReplacesIt) {
    TempDir dir;
    ModelBuilder small;
    small.Bytes({0x2A, 0x00, 0x03});
    ModelReader reader;
    ASSERT_FALSE(reader.Open(dir.Write("a.mdl", TwelveBytes())));
    ASSERT_FALSE(reader.Open(dir.Write("b.mdl", small)));
    EXPECT_EQ(reader.Length(), 3);
    EXPECT_EQ(reader.ReadInt16(0), 42);
    EXPECT_EQ(reader.ReadInt16(2), 3);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Length(), 0);
    EXPECT_EQ(reader.ReadInt16(0), 0);

    ASSERT_FALSE(reader.Open(dir.Write("empty.mdl", ModelBuilder())));
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.Length(), 0);
    EXPECT_EQ(reader.ReadInt32(0), 0);
}

// Makes a path that cannot be opened as a model file, of one kind.
using MakeUnopenable = std::string (*)(const TempDir& dir);

TEST(ModelReader, RefusesWhatIsNotAReadableRegularFileWithoutBlocking) {
    const struct {
        const char* what;
        MakeUnopenable make;
        const char* reason;  // empty: any reason
    } cases[] = {
        {"empty path", [](const TempDir&) { return std::string(); }, ""},
        {"missing file", [](const TempDir& dir) { return (dir.Path() / "missing.mdl").string(); },
         "No such file or directory"},
        {"directory",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.Path() / "dir.mdl");
             return (dir.Path() / "dir.mdl").string();
         },
         "Is a directory"},
        {"FIFO with no writer",
         [](const TempDir& dir) {
             const auto path = dir.Path() / "x.mdl";
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path.string();
         },
         ""},
        {"socket",
         [](const TempDir& dir) {
             const auto path = dir.Path() / "s.mdl";
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             path.string().copy(address.sun_path, sizeof address.sun_path - 1);
             EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
             return path.string();
         },
         ""},
        {"character device", [](const TempDir&) { return std::string("/dev/null"); }, ""},
        {"a file taken as a directory",
         [](const TempDir& dir) {
             ModelBuilder model;
             model.Byte(1);
             dir.Write("a.mdl", model);
             return (dir.Path() / "a.mdl" / "b.mdl").string();
         },
         "Not a directory"},
        {"dangling link",
         [](const TempDir& dir) {
             std::filesystem::create_symlink(dir.Path() / "gone.mdl", dir.Path() / "link.mdl");
             return (dir.Path() / "link.mdl").string();
         },
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        ModelReader reader;
        const auto error = reader.Open(path);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->path, path);
        EXPECT_FALSE(error->reason.empty());
        if (*c.reason != '\0') {
            EXPECT_EQ(error->reason, c.reason);
        }
        EXPECT_EQ(error->Message(), "cannot open \"" + path + "\": " + error->reason);
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.Length(), 0);
    }
}

// The reason an open of `path` gives, as a user who may not read it: the
// superuser, who reads every file, tries it in a child as the user nobody.
std::string ReasonForAnUnprivilegedOpen(const std::string& path) {
    if (::geteuid() != 0) {
        ModelReader reader;
        const auto error = reader.Open(path);
        return error ? error->reason : "opened";
    }
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string reason = "could not become nobody";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            ModelReader reader;
            const auto error = reader.Open(path);
            reason = error ? error->reason : "opened";
        }
        const ssize_t written = ::write(pipe[1], reason.data(), reason.size());
        ::_exit(written == static_cast<ssize_t>(reason.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        reason.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return reason;
}

TEST(ModelReader, RefusesAFileWithoutReadPermission) {
    TempDir dir;
    std::filesystem::permissions(
        dir.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    ModelBuilder model;
    model.Byte(1);
    const std::string path = dir.Write("locked.mdl", model);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(ReasonForAnUnprivilegedOpen(path), "Permission denied");
}

}  // namespace
}  // namespace quilmo::test
