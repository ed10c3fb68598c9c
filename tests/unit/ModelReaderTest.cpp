// Positioned reads of a model file: little-endian signed values, bytes before
// the start and past the end reading as zero, the tag test, and the files
// that cannot be opened. Over a file with holes: where its data lies, pages
// let go and read again, and a load that passes the holes over finding what
// the step-by-step walk finds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "model/ModelReader.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"
#include "support/ReferenceWalk.h"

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
        {"empty path", [](const TempDir&) { return std::string(); }, "No model file is chosen"},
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
        // A path is named with its reason; no path, no empty quotes.
        EXPECT_EQ(error->Message(),
                  path.empty() ? error->reason : "cannot open \"" + path + "\": " + error->reason);
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.Length(), 0);
        // Opened by the caller first, the same file is refused alike.
        if (const int fd = path.empty() ? -1 : OpenForReading(path); fd >= 0) {
            ModelReader taken;
            const auto refused = taken.Open(fd, path);
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->Message(), error->Message());
            EXPECT_FALSE(taken.IsOpen());
        }
    }
}

// Opens `path` into `reader` by its descriptor and holds every byte to
// `mapped`, the same file opened by its path, and to `model`.
void ExpectTheSameBytes(ModelReader& reader, const std::string& path, const ModelReader& mapped,
                        const ModelBuilder& model, std::int64_t size) {
    ASSERT_FALSE(reader.Open(OpenForReading(path), path));
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(reader.Length(), size);
    const auto span = reader.Span(0, size);
    ASSERT_EQ(span.Begin + span.Length, size);
    for (std::int64_t at = -3; at < size + 4; at += at < 64 || at > size - 64 ? 1 : 61) {
        ASSERT_EQ(reader.ReadInt32(at), mapped.ReadInt32(at)) << "offset " << at;
        if (at >= 0 && at < size) {
            ASSERT_EQ(span.Data[at - span.Begin], model.Data()[static_cast<std::size_t>(at)]);
        }
    }
}

// A file opened by the caller reads as the same file opened by its path:
// small ones from a buffer the reader keeps from file to file, or that the
// last reader on the thread left, or a thread that has ended, larger ones
// mapped; however large the file read before it, none of its bytes show.
TEST(ModelReader, AFileTakenFromADescriptorReadsAsTheFileOpenedByPath) {
    TempDir dir;
    const std::int64_t sizes[] = {
        12,   ModelReader::BUFFERED_BYTES + 1, ModelReader::BUFFERED_BYTES, 3 * 4096 + 5, 12, 1, 0,
        4096, ModelReader::BUFFERED_BYTES};
    ModelReader taken;
    for (const std::int64_t size : sizes) {
        SCOPED_TRACE(size);
        ModelBuilder model;
        for (std::int64_t k = 0; k < size; ++k) {
            model.Byte(static_cast<std::uint8_t>((k * 131 + size) >> 3));
        }
        const std::string path = dir.Write("f" + std::to_string(size) + ".mdl", model);
        ModelReader mapped;
        ASSERT_FALSE(mapped.Open(path));
        ModelReader fresh;
        for (ModelReader* reader : {&taken, &fresh}) {
            SCOPED_TRACE(reader == &taken ? "the same reader" : "a new reader");
            ExpectTheSameBytes(*reader, path, mapped, model, size);
        }
        // A reader on a thread of its own, which may take the buffer that the
        // thread of the size before left as it ended.
        std::thread([&] {
            SCOPED_TRACE("a reader on a new thread");
            ModelReader own;
            ExpectTheSameBytes(own, path, mapped, model, size);
        }).join();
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

// A file of `length` bytes, holes but for the pieces written at their offsets;
// false when the file system reports no holes in it.
bool WriteSparse(const std::string& path, std::int64_t length,
                 const std::vector<std::pair<std::int64_t, ModelBuilder>>& pieces) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0 && ::ftruncate(fd, length) == 0;
    for (const auto& [offset, piece] : pieces) {
        const auto& bytes = piece.Data();
        written = written && ::pwrite(fd, bytes.data(), bytes.size(), offset) ==
                                 static_cast<ssize_t>(bytes.size());
    }
    EXPECT_TRUE(written) << path;
    const bool holes = written && ::lseek(fd, 0, SEEK_HOLE) < length;
    ::close(fd);
    return holes;
}

constexpr std::int64_t kBlock = 4096;  // holes lie on whole blocks of the file system

ModelBuilder Filled(std::int64_t count, std::uint8_t byte) {
    ModelBuilder piece;
    for (std::int64_t k = 0; k < count; ++k) {
        piece.Byte(byte);
    }
    return piece;
}

TEST(ModelReader, TellsWhereTheDataOfAFileWithHolesLies) {
    TempDir dir;
    const std::string path = (dir.Path() / "holes.mdl").string();
    const std::int64_t length = 4 * kBlock + 10;
    // Data, a hole of two blocks, data up to the end.
    if (!WriteSparse(path, length,
                     {{0, Filled(kBlock, 7)}, {3 * kBlock, Filled(kBlock + 10, 9)}})) {
        GTEST_SKIP() << "the temporary folder's file system reports no holes";
    }
    ModelReader reader;
    ASSERT_FALSE(reader.Open(path));
    const struct {
        std::int64_t from;
        std::int64_t begin, end;
    } cases[] = {
        {-5, 0, kBlock},
        {100, 100, kBlock},
        {kBlock, 3 * kBlock, length},  // in the hole: the data after it
        {2 * kBlock + 1, 3 * kBlock, length},
        {length - 1, length - 1, length},
        {length, length, length},  // nothing past the end
        {std::int64_t{1} << 40, length, length},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const DataRange range = reader.DataFrom(c.from);
        EXPECT_EQ(range.Begin, c.begin);
        EXPECT_EQ(range.End, c.end);
    }
    // Cut short after the open, the file has no data past its new end, and
    // its old length still bounds what is given.
    ASSERT_EQ(::truncate(path.c_str(), kBlock / 2), 0);
    EXPECT_EQ(reader.DataFrom(0).End, kBlock / 2);
    EXPECT_EQ(reader.DataFrom(kBlock).Begin, length);
}

TEST(ModelReader, PagesLetGoReadTheSameAgainAlsoOnceTheFileIsCutShort) {
    TempDir dir;
    ModelBuilder model;
    for (std::int64_t k = 0; k < 3 * kBlock; ++k) {
        model.Byte(static_cast<std::uint8_t>(k * 7 + 1));
    }
    const std::string path = dir.Write("pages.mdl", model);
    ModelReader reader;
    ASSERT_FALSE(reader.Open(path));
    const auto expectBytes = [&](std::int64_t cutAt) {
        for (std::int64_t k = 0; k < 3 * kBlock; k += 997) {
            ASSERT_EQ(reader.ReadByte(k), k < cutAt ? model.Data()[static_cast<std::size_t>(k)] : 0)
                << "offset " << k;
        }
    };
    expectBytes(3 * kBlock);
    reader.Release(0, 3 * kBlock);
    expectBytes(3 * kBlock);
    reader.Release(kBlock / 2, 2 * kBlock + 1);  // only the one whole page in it
    expectBytes(3 * kBlock);
    // The pages past the cut read as zeros, before a release and after it.
    ASSERT_EQ(::truncate(path.c_str(), kBlock), 0);
    expectBytes(kBlock);
    reader.Release(0, 3 * kBlock);
    expectBytes(kBlock);
}

// Everything a load at magnification 2 shows and leaves, by the fast walk in
// a given division of its search, is what the step-by-step walk's did.
void ExpectSameLoad(const std::string& path, FastWalkShape shape, const CoreHarness& slow,
                    const std::vector<std::string>& slowJournal) {
    CoreHarness fast;
    fast.core.SetWalk(WalkOf(WalkMethod::Fast), shape);
    fast.core.StepMagnification();
    fast.Load(path);
    ASSERT_EQ(fast.core.Count(), slow.core.Count());
    for (std::int64_t k = 1; k <= fast.core.Count(); ++k) {
        ASSERT_EQ(fast.core.Index().Entry(k).PointListOffset,
                  slow.core.Index().Entry(k).PointListOffset);
        ASSERT_EQ(fast.core.Index().Entry(k).PolygonOffset,
                  slow.core.Index().Entry(k).PolygonOffset);
    }
    for (std::size_t slot = 0; slot <= 50; ++slot) {
        ASSERT_EQ(fast.core.Tables().ScaledX(slot), slow.core.Tables().ScaledX(slot)) << slot;
        ASSERT_EQ(fast.core.Tables().ScaledY(slot), slow.core.Tables().ScaledY(slot)) << slot;
        ASSERT_EQ(fast.core.Tables().ScaledZ(slot), slow.core.Tables().ScaledZ(slot)) << slot;
    }
    for (std::size_t slot = 0; slot < fast.core.Vertices().Slots(); ++slot) {
        ASSERT_EQ(fast.core.Vertices()[slot], slow.core.Vertices()[slot]) << slot;
    }
    EXPECT_EQ(fast.core.Color().ColorCode, slow.core.Color().ColorCode);
    EXPECT_EQ(fast.core.Color().TransparencyMarker, slow.core.Color().TransparencyMarker);
    EXPECT_EQ(fast.TakeJournal(), slowJournal);
}

// Pieces of model between holes, at the edges of the holes: a window that
// starts before its tag, across a hole; a 12-byte point list whose window
// runs into a hole, its record's marker and count in data and its indices in
// the hole; a tag whose last byte is in a hole; windows that go on past a hole
// to data; a polygon naming a point read long before, whose page the load has
// let go meanwhile; and data up to the end of the file.
TEST(ModelReader, ALoadOverHolesFindsWhatTheStepByStepWalkFinds) {
    constexpr std::int64_t kMiB = std::int64_t{1} << 20;
    std::vector<Point3> fifty;
    for (std::int16_t k = 1; k <= 50; ++k) {
        fifty.push_back({static_cast<std::int16_t>(k * 40), static_cast<std::int16_t>(-k * 30),
                         static_cast<std::int16_t>(k)});
    }
    ModelBuilder first, beforeHole, afterHole, cutRecord, pastCut, cutTag, pastCutTag, last;
    first.Points6(fifty, -4090).Polygon({1, 50, 25});
    beforeHole.Polygon({1, 2, 3});
    afterHole.PointHeader(12, -1000);  // its window starts 11994 bytes before it
    cutRecord.Points12({{7, 8, 9}}).Zeros(4).Bytes({0x2A, 0x00, 0x03, 0x00});
    pastCut.Polygon({1, 50});
    cutTag.Bytes({0x1A, 0x00, 0x01});
    pastCutTag.Polygon({0});
    last.Points6({{1, 1, 1}, {2, 2, 2}}, -4091).Polygon({1, 2}).Bytes({0x1A, 0x00, 0x01});

    const std::int64_t list12 = 9 * kMiB - cutRecord.Here();
    const std::int64_t lateTag = 2 * kMiB + kBlock + 100;
    const std::int64_t length = 12 * kMiB + last.Here();
    TempDir dir;
    const std::string path = (dir.Path() / "holes.mdl").string();
    if (!WriteSparse(path, length,
                     {{0, first},
                      {2 * kMiB - 2048, beforeHole},
                      {lateTag, afterHole},
                      {list12, cutRecord},
                      {9 * kMiB + kBlock + 16, pastCut},
                      {6 * kMiB - 3, cutTag},
                      {6 * kMiB + kBlock + 8, pastCutTag},
                      {12 * kMiB, last}})) {
        GTEST_SKIP() << "the temporary folder's file system reports no holes";
    }

    CoreHarness slow;
    slow.core.SetWalk(WalkOf(WalkMethod::StepByStep));
    slow.core.StepMagnification();
    slow.Load(path);
    const std::vector<std::string> journal = slow.TakeJournal();
    // What the walks must find, each record with its point list.
    const std::vector<std::pair<std::int64_t, std::int64_t>> found = {
        {0, first.Here() - 20},
        {lateTag, 2 * kMiB - 2048},
        {6 * kMiB - 3, 6 * kMiB + kBlock + 8},
        {list12, 9 * kMiB - 4},  // indices in the hole: 0, 0, 0
        {list12, 9 * kMiB + kBlock + 16},
        {12 * kMiB, 12 * kMiB + 22},
    };
    ASSERT_EQ(slow.core.Count(), static_cast<std::int64_t>(found.size()));
    for (std::size_t k = 0; k < found.size(); ++k) {
        EXPECT_EQ(slow.core.Index().Entry(static_cast<std::int64_t>(k) + 1).PointListOffset,
                  found[k].first);
        EXPECT_EQ(slow.core.Index().Entry(static_cast<std::int64_t>(k) + 1).PolygonOffset,
                  found[k].second);
    }
    for (const FastWalkShape shape : {FastWalkShape{0, 0}, FastWalkShape{3, 0},
                                      FastWalkShape{0, kBlock}, FastWalkShape{2, 3 * kBlock - 5}}) {
        SCOPED_TRACE(std::to_string(shape.SearchThreads) + " threads, stretches of " +
                     std::to_string(shape.StretchBytes));
        ExpectSameLoad(path, shape, slow, journal);
    }
}

}  // namespace
}  // namespace quilmo::test
