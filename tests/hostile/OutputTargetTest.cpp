// Where export and render put their output. A name that leads to the model
// file being read, or to any name ending in .mdl, is refused before anything
// is written. Standard output, devices, FIFOs and /dev/null behind a link are
// written through, never replaced, and a FIFO swapped for a link to the model
// while it is opened is not written; a link to a file stays a link and its file
// gets the output. A file is written under a .quilmo- name in the folder it
// lives in and renamed over the old one, which keeps its mode and owner.
// Options end at "--", and a relative name opens in a working folder deeper
// than PATH_MAX.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "FolderState.h"
#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Run as root, a faulty run that replaced a device it should write through
// would replace the system's own /dev/null or /dev/full. Root gets nodes of the
// same devices in the test's folder instead. Gives why that cannot be done, or
// nothing.
std::string MakeDevices(const fs::path& root) {
    if (::geteuid() != 0) {
        return {};
    }
    fs::create_directory(root / "devices");
    for (const auto& [name, minorNumber] : {std::pair{"null", 3u}, std::pair{"full", 7u}}) {
        const fs::path node = root / "devices" / name;
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minorNumber)) != 0) {
            return "running as root, which may not make device nodes here (" +
                   std::string(std::strerror(errno)) + "); a faulty run would replace /dev/" + name;
        }
        const int fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return "running as root, and device nodes do not open here (a nodev mount?): " +
                   std::string(std::strerror(errno)) + "; a faulty run would replace /dev/" + name;
        }
        ::close(fd);
    }
    return {};
}

// In a table's path "%ROOT%" stands for the test's folder and "%DEV%" for the
// folder of the devices MakeDevices gives.
std::string Expand(std::string text, const fs::path& root) {
    const std::pair<std::string, std::string> marks[] = {
        {"%ROOT%", root.string()},
        {"%DEV%", ::geteuid() == 0 ? (root / "devices").string() : "/dev"}};
    for (const auto& [mark, value] : marks) {
        if (const auto at = text.find(mark); at != std::string::npos) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// What `command` writes for `file` into a plain new file elsewhere: what every
// other place it writes to must get.
std::string Reference(const std::string& command, const std::string& file,
                      const fs::path& workDir) {
    TempDir scratch;
    const std::string out = (scratch.Path() / "reference.out").string();
    const ChildEnd end = RunChild({{command, file, "-o", out}, workDir});
    EXPECT_TRUE(end.ExitedWith(0)) << command << " into a new file: " << end.Describe() << "\n"
                                   << end.err;
    return ReadWhole(out);
}

// An OBJ file without the line that names its material file, which is named
// after OUT.
std::string WithoutMaterialLibrary(std::string text) {
    if (const auto at = text.find("\nmtllib "); at != std::string::npos) {
        text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    return text;
}

// Watches `root` and every folder in it.
void WatchAll(FolderWatch& watch, const fs::path& root) {
    watch.Watch(root);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_directory() && !item.is_symlink()) {
            watch.Watch(item.path());
        }
    }
}

void ExpectNoNameMade(FolderWatch& watch) {
    for (const FolderWatch::Event& event : watch.Take()) {
        ADD_FAILURE() << "\"" << event.name << "\" was made, moved or removed in " << event.folder;
    }
}

struct Command {
    const char* name;
};

const Command kCommands[] = {{"export"}, {"render"}};

// A fixture for one command: a folder with the model in it, where the command
// runs.
template <typename Row>
class CommandTest : public ::testing::TestWithParam<std::tuple<Command, Row>> {
  protected:
    void SetUp() override {
        dir.Write("model.bin", Triangle());
        fs::create_directory(root / "sub");
    }
    // Just before the run: what the folder holds, and a watch on its names.
    void WatchFolder() {
        before = StateOf(root);
        WatchAll(watch, root);
    }
    // After a run that writes no file in the folder: no name made, moved or
    // removed there, and every entry as it was.
    void ExpectFolderUnchanged() {
        ExpectNoNameMade(watch);
        ExpectOnlyWritten(before, StateOf(root));
    }
    const char* command = std::get<0>(this->GetParam()).name;
    const Row& row = std::get<1>(this->GetParam());
    TempDir dir;
    const fs::path& root = dir.Path();
    FolderState before;
    FolderWatch watch;
};

template <typename Row>
std::string TestName(const ::testing::TestParamInfo<std::tuple<Command, Row>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// Each command with each row of a table.
template <typename Row, std::size_t N>
auto EachCommandWith(const Row (&rows)[N]) {
    return ::testing::Combine(::testing::ValuesIn(kCommands), ::testing::ValuesIn(rows));
}

// ---------------------------------------------------------------------------
// Names that are refused.

struct Refusal {
    const char* name;
    void (*setup)(const fs::path& root);  // beside model.bin and sub/
    const char* file;
    const char* out;
    bool forMdl;  // refused for its .mdl name rather than for naming the input
};

void NoSetup(const fs::path&) {}

const Refusal kRefusals[] = {
    {"SameName", NoSetup, "model.bin", "model.bin", false},
    {"DotSlash", NoSetup, "model.bin", "./model.bin", false},
    {"ThroughParent", NoSetup, "model.bin", "sub/../model.bin", false},
    {"Absolute", NoSetup, "model.bin", "%ROOT%/model.bin", false},
    {"AbsoluteFileRelativeOut", NoSetup, "%ROOT%/sub/../model.bin", "./sub/../model.bin", false},
    {"HardLink", [](const fs::path& r) { fs::create_hard_link(r / "model.bin", r / "hard.obj"); },
     "model.bin", "hard.obj", false},
    {"SymbolicLink", [](const fs::path& r) { fs::create_symlink("model.bin", r / "link.obj"); },
     "model.bin", "link.obj", false},
    {"LinkInAnotherFolder",
     [](const fs::path& r) { fs::create_symlink("../model.bin", r / "sub" / "link.obj"); },
     "model.bin", "sub/link.obj", false},
    {"FileGivenAsLink", [](const fs::path& r) { fs::create_symlink("model.bin", r / "alias"); },
     "alias", "model.bin", false},
    {"MdlName", NoSetup, "model.bin", "x.mdl", true},
    {"UpperCaseMdl", NoSetup, "model.bin", "X.MDL", true},
    {"ExistingMixedCaseMdl", [](const fs::path& r) { Triangle().WriteTo(r / "y.Mdl"); },
     "model.bin", "y.Mdl", true},
    {"MdlInSubfolder", NoSetup, "model.bin", "%ROOT%/sub/part.mdl", true},
    {"LinkToMdl",
     [](const fs::path& r) {
         Triangle().WriteTo(r / "other.mdl");
         fs::create_symlink("other.mdl", r / "picture.out");
     },
     "model.bin", "picture.out", true},
    {"DanglingLinkToMdl", [](const fs::path& r) { fs::create_symlink("gone.MDL", r / "new.out"); },
     "model.bin", "new.out", true},
    {"LinkChainToMdl",
     [](const fs::path& r) {
         Triangle().WriteTo(r / "sub" / "c.mdl");
         fs::create_symlink("sub/c.mdl", r / "b.out");
         fs::create_symlink("b.out", r / "a.out");
     },
     "model.bin", "a.out", true},
};

// The words after `refusing to write "OUT"` on its line.
std::string RefusalReason(const std::string& err, const std::string& phrase) {
    const auto at = err.find(phrase);
    if (at == std::string::npos) {
        return {};
    }
    const auto from = at + phrase.size();
    return err.substr(from, err.find('\n', from) - from);
}

using RefusedOutput = CommandTest<Refusal>;

TEST_P(RefusedOutput, IsRefusedBeforeAnythingIsWritten) {
    row.setup(root);
    const std::string out = Expand(row.out, root);
    WatchFolder();

    const ChildEnd end = RunChild({{command, Expand(row.file, root), "-o", out}, root});

    EXPECT_TRUE(end.ExitedWith(1)) << end.Describe();
    const std::string phrase = "refusing to write \"" + out + "\"";
    EXPECT_THAT(end.err, HasSubstr(phrase));
    std::string reason = RefusalReason(end.err, phrase);
    for (char& c : reason) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (row.forMdl) {
        EXPECT_THAT(reason, HasSubstr(".mdl")) << "no reason given in: " << end.err;
    } else {
        EXPECT_TRUE(std::any_of(reason.begin(), reason.end(),
                                [](unsigned char c) { return std::isalpha(c); }))
            << "no reason given in: " << end.err;
    }
    EXPECT_EQ(end.out, "");
    ExpectFolderUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedOutput, EachCommandWith(kRefusals), TestName<Refusal>);

// ---------------------------------------------------------------------------
// Standard output, devices and FIFOs, written as they are.

// Everything written into a FIFO while the object lives. The FIFO is held open
// for writing as well until Finish, so that the reader sees its end only once
// the run is over, however late the run opens it.
class FifoReader {
  public:
    explicit FifoReader(const fs::path& path)
        : read_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          keep_(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (read_ < 0 || keep_ < 0 || ::fcntl(read_, F_SETFL, 0) != 0) {
            throw std::runtime_error("cannot open the FIFO " + path.string());
        }
        thread_ = std::thread([this] {
            char buffer[1 << 16];
            for (;;) {
                const ssize_t got = ::read(read_, buffer, sizeof buffer);
                if (got > 0) {
                    data_.append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    return;
                }
            }
        });
    }
    ~FifoReader() {
        Finish();
        ::close(read_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    std::string Finish() {
        if (keep_ >= 0) {
            ::close(keep_);
            keep_ = -1;
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        return data_;
    }

  private:
    int read_;
    int keep_;
    std::thread thread_;
    std::string data_;
};

enum class Receiver { StandardOutput, Fifo, Nobody };

struct KeptOutput {
    const char* name;
    // Gives why the case cannot run here, or nothing.
    std::string (*setup)(const fs::path& root);
    const char* out;
    Receiver receiver;
};

const KeptOutput kKeptOutputs[] = {
    {"StandardOutput", [](const fs::path&) { return std::string(); }, "-",
     Receiver::StandardOutput},
    {"CharacterDevice",
     [](const fs::path& r) {
         const fs::path node = r / "device.out";
         if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
             return "cannot make a device node here: " + std::string(std::strerror(errno));
         }
         const int fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
         if (fd < 0) {
             return "cannot open a device node here (a nodev mount?): " +
                    std::string(std::strerror(errno));
         }
         ::close(fd);
         return std::string();
     },
     "device.out", Receiver::Nobody},
    {"Fifo",
     [](const fs::path& r) {
         if (::mkfifo((r / "pipe.out").c_str(), 0644) != 0) {
             throw std::runtime_error("cannot make a FIFO");
         }
         return std::string();
     },
     "pipe.out", Receiver::Fifo},
    {"LinkToDevNull",
     [](const fs::path& r) {
         fs::create_symlink(Expand("%DEV%/null", r), r / "null.out");
         return MakeDevices(r);
     },
     "null.out", Receiver::Nobody},
};

using WrittenThrough = CommandTest<KeptOutput>;

TEST_P(WrittenThrough, KeepsItsKindAndGetsTheWholeOutput) {
    const std::string reference = Reference(command, "model.bin", root);
    ASSERT_FALSE(reference.empty());
    if (const std::string cannot = row.setup(root); !cannot.empty()) {
        GTEST_SKIP() << cannot;
    }
    WatchFolder();
    std::optional<FifoReader> reader;
    if (row.receiver == Receiver::Fifo) {
        reader.emplace(root / row.out);
    }

    const ChildEnd end = RunChild({{command, "model.bin", "-o", row.out}, root});

    EXPECT_TRUE(end.ExitedWith(0)) << end.Describe();
    EXPECT_EQ(end.err, "");
    switch (row.receiver) {
        case Receiver::StandardOutput:
            EXPECT_TRUE(end.out == reference) << "standard output has " << end.out.size()
                                              << " bytes, a file gets " << reference.size();
            break;
        case Receiver::Fifo: {
            const std::string got = reader->Finish();
            EXPECT_TRUE(got == reference) << "the FIFO's reader got " << got.size()
                                          << " bytes, a file gets " << reference.size();
            EXPECT_EQ(end.out, "");
            break;
        }
        case Receiver::Nobody:
            EXPECT_EQ(end.out, "");
            break;
    }
    if (command == std::string("render")) {
        EXPECT_EQ(reference.substr(0, 4), "\x89PNG");
    }
    ExpectFolderUnchanged();
    ExpectSystemDevicesIntact();
}

INSTANTIATE_TEST_SUITE_P(Outputs, WrittenThrough, EachCommandWith(kKeptOutputs),
                         TestName<KeptOutput>);

// Another user of a shared folder keeps exchanging the FIFO that the runs
// write into with a link to the model, so that some runs find the link where
// the FIFO was checked. Each run writes the FIFO or refuses; the model keeps
// its bytes throughout.
TEST(SwappedFifo, NeverLetsTheModelBeWritten) {
    constexpr int kRuns = 200;
    TempDir dir;
    const fs::path& root = dir.Path();
    const std::string model = dir.Write("model.mdl", Triangle());
    ASSERT_EQ(::mkfifo((root / "pipe.out").c_str(), 0666), 0) << std::strerror(errno);
    fs::create_symlink(model, root / "spare");
    FifoReader reader(root / "pipe.out");
    const Entry untouched = EntryOf(model);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load()) {
            ::renameat2(AT_FDCWD, (root / "pipe.out").c_str(), AT_FDCWD, (root / "spare").c_str(),
                        RENAME_EXCHANGE);
        }
    });
    int written = 0;
    int refused = 0;
    for (int run = 0; run < kRuns; ++run) {
        const ChildEnd end = RunChild({{"export", "model.mdl", "-o", "pipe.out"}, root});
        if (end.ExitedWith(0)) {
            ++written;
        } else {
            ++refused;
            EXPECT_TRUE(end.ExitedWith(1)) << end.Describe() << "\n" << end.err;
            EXPECT_THAT(end.err, HasSubstr("refusing to write \"pipe.out\": "));
        }
        if (!(EntryOf(model) == untouched)) {
            ADD_FAILURE() << "run " << run + 1 << " wrote the model: it is now " << EntryOf(model);
            break;
        }
    }
    stop.store(true);
    swapper.join();
    // Both names took turns under the runs, or the race was never run.
    EXPECT_GT(written, 0);
    EXPECT_GT(refused, 0);
    const FolderState after = StateOf(root);
    EXPECT_EQ(after.size(), 3u) << "a name was made beside the FIFO";
}

struct Unwritable {
    const char* name;
    std::string (*setup)(const fs::path& root);  // as KeptOutput's
    const char* out;
    int reason;  // errno
};

const Unwritable kUnwritables[] = {
    {"DevFull", MakeDevices, "%DEV%/full", ENOSPC},
    {"Directory",
     [](const fs::path& r) {
         fs::create_directory(r / "folder.out");
         WriteText(r / "folder.out" / "kept.txt", "kept\n");
         return std::string();
     },
     "folder.out", EISDIR},
};

using UnwritableOutput = CommandTest<Unwritable>;

TEST_P(UnwritableOutput, FailsWithTheReasonAndChangesNothing) {
    if (const std::string cannot = row.setup(root); !cannot.empty()) {
        GTEST_SKIP() << cannot;
    }
    const std::string out = Expand(row.out, root);
    WatchFolder();

    const ChildEnd end = RunChild({{command, "model.bin", "-o", out}, root});

    EXPECT_TRUE(end.ExitedWith(1)) << end.Describe();
    EXPECT_THAT(end.err, HasSubstr("cannot write \"" + out + "\""));
    EXPECT_THAT(end.err, HasSubstr(std::strerror(row.reason)));
    EXPECT_EQ(end.out, "");
    ExpectFolderUnchanged();
    ExpectSystemDevicesIntact();
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutput, EachCommandWith(kUnwritables),
                         TestName<Unwritable>);

// ---------------------------------------------------------------------------
// Regular files, written under a temporary name beside them.

struct Destination {
    const char* name;
    void (*setup)(const fs::path& root);
    const char* out;
    const char* receiver;          // the file that gets the output
    const char* linkTo = nullptr;  // what `out` is made a link to, after setup
};

void OldRealFile(const fs::path& r) {
    WriteText(r / "real.out", "old contents\n");
}

void OldFilesFolder(const fs::path& r) {
    fs::create_directory(r / "links");
    fs::create_directory(r / "files");
    WriteText(r / "files" / "real.out", "old contents\n");
}

const std::string kLongName = std::string(246, 'n') + ".out";  // 250 bytes

const Destination kDestinations[] = {
    {"New", NoSetup, "result.out", "result.out"},
    {"Existing", [](const fs::path& r) { WriteText(r / "result.out", "old contents\n"); },
     "result.out", "result.out"},
    {"InSubfolder", NoSetup, "sub/result.out", "sub/result.out"},
    {"RelativeLink", OldRealFile, "link.out", "real.out", "real.out"},
    {"AbsoluteLink", OldRealFile, "link.out", "real.out", "%ROOT%/real.out"},
    {"LinkIntoAnotherFolder", OldFilesFolder, "links/link.out", "files/real.out",
     "../files/real.out"},
    {"DanglingLink", NoSetup, "link.out", "made.out", "made.out"},
    {"DanglingLinkIntoAnotherFolder", OldFilesFolder, "links/link.out", "files/made.out",
     "../files/made.out"},
    {"LongName", NoSetup, kLongName.c_str(), kLongName.c_str()},
};

using WrittenFile = CommandTest<Destination>;

TEST_P(WrittenFile, IsRenamedIntoPlaceFromATemporaryFileBesideIt) {
    const std::string reference = Reference(command, "model.bin", root);
    ASSERT_FALSE(reference.empty());
    row.setup(root);
    if (row.linkTo != nullptr) {
        fs::create_symlink(Expand(row.linkTo, root), root / row.out);
    }
    WatchFolder();

    const ChildEnd end = RunChild({{command, "model.bin", "-o", row.out}, root});

    EXPECT_TRUE(end.ExitedWith(0)) << end.Describe();
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(end.out, "");
    const FolderState after = StateOf(root);
    ExpectOnlyWritten(before, after, {row.receiver});
    const fs::path receiver = root / row.receiver;
    ASSERT_TRUE(after.count(row.receiver));
    const Entry& written = after.at(row.receiver);
    EXPECT_TRUE(S_ISREG(written.mode)) << written;
    EXPECT_TRUE(ReadWhole(receiver) == reference)
        << "\"" << row.receiver << "\" has " << written.size << " bytes, not the "
        << reference.size() << " a new file gets";
    if (const auto old = before.find(row.receiver); old != before.end()) {
        EXPECT_EQ(written.mode, old->second.mode);
        EXPECT_EQ(written.owner, old->second.owner);
        EXPECT_EQ(written.group, old->second.group);
    }

    // One temporary name made in the receiver's folder and moved onto it;
    // nothing made anywhere else, and the old file never removed first.
    const fs::path folder = receiver.parent_path();
    const std::string name = receiver.filename().string();
    std::string temporary;
    std::uint32_t cookie = 0;
    bool renamed = false;
    for (const FolderWatch::Event& event : watch.Take()) {
        SCOPED_TRACE("\"" + event.name + "\" in " + event.folder.string());
        if (event.folder != folder) {
            EXPECT_FALSE(event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE)) << event.mask;
            continue;
        }
        if (event.mask & IN_CREATE) {
            EXPECT_TRUE(IsTemporaryName(event.name)) << "the only name made is the temporary one";
            EXPECT_LE(event.name.size(), 32u) << "a temporary name this long may not fit";
            EXPECT_TRUE(temporary.empty()) << "one temporary file is enough";
            temporary = event.name;
        } else if (event.mask & IN_MOVED_FROM) {
            EXPECT_EQ(event.name, temporary);
            cookie = event.cookie;
        } else if (event.mask & IN_MOVED_TO) {
            EXPECT_EQ(event.name, name);
            renamed = renamed || (event.cookie == cookie && !temporary.empty());
        } else if (event.mask & IN_DELETE) {
            ADD_FAILURE() << "removed";
        }
    }
    EXPECT_TRUE(renamed) << "no temporary file in " << folder << " was renamed to " << name;
}

INSTANTIATE_TEST_SUITE_P(Files, WrittenFile, EachCommandWith(kDestinations), TestName<Destination>);

// A folder with the model and an old result.obj in it, and what an export of
// the model gives in a new file.
struct OldResult {
    OldResult() { WriteText(file, "old contents\n"); }
    TempDir dir;
    const std::string model = dir.Write("model.bin", Triangle());
    const std::string reference = Reference("export", model, dir.Path());
    const fs::path file = dir.Path() / "result.obj";
};

// A file that is replaced keeps its permission bits, whatever the umask, and
// so does the file behind a link.
class ReplacedFile : public ::testing::TestWithParam<std::tuple<mode_t, bool>>,
                     protected OldResult {};

TEST_P(ReplacedFile, KeepsItsMode) {
    const auto [mode, throughLink] = GetParam();
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    if (throughLink) {
        fs::create_symlink("result.obj", dir.Path() / "link.obj");
    }

    ChildOptions options{{"export", model, "-o", throughLink ? "link.obj" : "result.obj"},
                         dir.Path()};
    options.umask = 077;
    const ChildEnd end = RunChild(options);

    EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
    const Entry after = EntryOf(file);
    EXPECT_EQ(after.mode, S_IFREG | mode) << after;
    EXPECT_TRUE(WithoutMaterialLibrary(ReadWhole(file)) == reference);
    EXPECT_EQ(fs::is_symlink(dir.Path() / "link.obj"), throughLink);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedFile,
                         ::testing::Combine(::testing::Values(mode_t{0600}, mode_t{0640},
                                                              mode_t{0604}, mode_t{0664}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "Mode%04o%s", std::get<0>(info.param),
                                           std::get<1>(info.param) ? "ThroughLink" : "");
                             return std::string(name);
                         });

class ReplacedFileOwner : public ::testing::Test, protected OldResult {};

TEST_F(ReplacedFileOwner, StaysWithTheFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user; run as root to check that "
                        "a replaced file keeps its owner";
    }
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    const ChildEnd end = RunChild({{"export", model, "-o", "result.obj"}, dir.Path()});

    EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
    const Entry after = EntryOf(file);
    EXPECT_EQ(after.owner, 12345u);
    EXPECT_EQ(after.group, 12345u);
    EXPECT_EQ(after.mode, S_IFREG | 0640) << after;
    EXPECT_TRUE(WithoutMaterialLibrary(ReadWhole(file)) == reference);
}

TEST(NewFile, GetsTheUsualModeLessTheUmask) {
    TempDir dir;
    const std::string model = dir.Write("model.bin", Triangle());
    const std::pair<mode_t, mode_t> kUmasks[] = {
        {022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const auto& [umask, mode] : kUmasks) {
        char name[32];
        std::snprintf(name, sizeof name, "umask%03o.obj", umask);
        SCOPED_TRACE(name);
        ChildOptions options{{"export", model, "-o", name}, dir.Path()};
        options.umask = umask;
        const ChildEnd end = RunChild(options);
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
        EXPECT_EQ(EntryOf(dir.Path() / name).mode, S_IFREG | mode);
    }
}

// ---------------------------------------------------------------------------
// Arguments.

std::string WithoutFirstLine(const std::string& text) {
    const auto end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

TEST(DoubleDash, EndsTheOptionsOfEveryCommand) {
    TempDir dir;
    const fs::path& root = dir.Path();
    dir.Write("-x.mdl", Triangle());
    dir.Write("--list", Triangle());
    // The header comment names FILE as given; the rest is the same.
    const std::string obj =
        WithoutMaterialLibrary(WithoutFirstLine(Reference("export", "./-x.mdl", root)));
    ASSERT_FALSE(obj.empty());
    const std::string png = Reference("render", "./-x.mdl", root);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* written;  // the file the run makes, if any
        std::function<void(const ChildEnd&)> check;
    };
    const Case cases[] = {
        {"scan",
         {"scan", "--", "-x.mdl"},
         nullptr,
         [](const ChildEnd& end) {
             EXPECT_THAT(end.out, HasSubstr("Polygons found: 1\n"));
             EXPECT_THAT(end.out.substr(0, end.out.find('\n')), HasSubstr("-x.mdl"));
         }},
        {"scan --list",
         {"scan", "--list", "--", "--list"},
         nullptr,
         [](const ChildEnd& end) {
             EXPECT_THAT(end.out, HasSubstr("Polygons found: 1\n"));
             EXPECT_THAT(end.out.substr(0, end.out.find('\n')), HasSubstr("--list"));
             EXPECT_THAT(end.out, HasSubstr("Vertices  Indices\n")) << "the listing is missing";
         }},
        {"export",
         {"export", "-o", "o.obj", "--", "-x.mdl"},
         "o.obj",
         [&](const ChildEnd&) {
             const std::string written = ReadWhole(root / "o.obj");
             EXPECT_THAT(written.substr(0, written.find('\n')), HasSubstr("-x.mdl"));
             EXPECT_EQ(WithoutMaterialLibrary(WithoutFirstLine(written)), obj);
         }},
        {"render",
         {"render", "-o", "o.png", "--", "-x.mdl"},
         "o.png",
         [&](const ChildEnd&) {
             ASSERT_FALSE(png.empty());
             EXPECT_TRUE(ReadWhole(root / "o.png") == png) << "not the picture of -x.mdl";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderState before = StateOf(root);
        const ChildEnd end = RunChild({c.arguments, root});
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe();
        EXPECT_EQ(end.err, "");
        c.check(end);
        std::set<std::string> written;
        if (c.written) {
            written.insert(c.written);
            if (std::string_view(c.written).ends_with(".obj")) {
                written.insert(std::string(c.written, std::strlen(c.written) - 4) + ".mtl");
            }
        }
        ExpectOnlyWritten(before, StateOf(root), written);
    }
}

// Removes `name` in the open folder `at`, with everything in it, however deep.
void RemoveTree(int at, const std::string& name) {
    if (::unlinkat(at, name.c_str(), 0) == 0) {
        return;
    }
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* folder = ::fdopendir(fd);
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(folder)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
            names.emplace_back(item->d_name);
        }
    }
    for (const std::string& inner : names) {
        RemoveTree(fd, inner);
    }
    ::closedir(folder);
    ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

// A chain of folders whose full path is longer than PATH_MAX, made and removed
// a folder at a time.
class DeepFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        int at = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(at, 0);
        deepest = dir.Path();
        for (int level = 0; level < 25; ++level) {
            const std::string name(200, static_cast<char>('a' + level));
            ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0) << std::strerror(errno);
            const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            ASSERT_GE(next, 0);
            at = next;
            deepest /= name;
        }
        ModelBuilder model;
        model.Points6(kTrianglePoints, -4096).Polygon({1, 2, 3}).Polygon({3, 1});
        const auto& bytes = model.Data();
        const int file = ::openat(at, "t.mdl", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::close(at);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(file);
    }
    void TearDown() override {
        const int at = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        RemoveTree(at, std::string(200, 'a'));
        ::close(at);
    }
    TempDir dir;
    fs::path deepest;
};

TEST_F(DeepFolder, RelativeNameOpensAsGiven) {
    ASSERT_GT(deepest.string().size(), static_cast<std::size_t>(PATH_MAX));
    const ChildEnd end = RunChild({{"scan", "t.mdl"}, deepest});
    EXPECT_TRUE(end.ExitedWith(0)) << end.Describe();
    EXPECT_EQ(end.err, "");
    EXPECT_THAT(end.out, HasSubstr("Polygons found: 2\n"));
}

}  // namespace
}  // namespace quilmo::test
