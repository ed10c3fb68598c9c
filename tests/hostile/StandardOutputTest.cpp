// Standard output that cannot take what a command prints. /dev/full and a
// closed descriptor are write errors: exit status 1 and "cannot write
// standard output" with the reason. A pipe whose reader has gone is the end
// of the reader's interest: the command ends quietly, as by SIGPIPE, even
// when SIGPIPE was ignored by whoever started it. And a standard output that
// the caller opened on the model file, or on any file named *.mdl, is refused
// before anything is written.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "FolderState.h"
#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A command that prints to standard output, for a model file.
struct Printer {
    const char* name;
    std::vector<std::string> (*arguments)(const std::string& file);
};

const Printer kPrinters[] = {
    {"ScanList",
     [](const std::string& f) {
         return std::vector<std::string>{"scan", "--list", f};
     }},
    {"Replay",
     [](const std::string& f) {
         return std::vector<std::string>{"replay", "choose=" + f, "load", "next"};
     }},
    {"Export",
     [](const std::string& f) {
         return std::vector<std::string>{"export", f, "-o", "-"};
     }},
    {"Render",
     [](const std::string& f) {
         return std::vector<std::string>{"render", f, "-o", "-"};
     }},
};

enum class BadOutput { DevFull, Closed };

class UnwritableStandardOutput : public ::testing::TestWithParam<std::tuple<Printer, BadOutput>> {};

TEST_P(UnwritableStandardOutput, FailsWithExit1AndSaysWhy) {
    const auto& [printer, bad] = GetParam();
    TempDir dir;
    const std::string model = dir.Write("model.mdl", Triangle());
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0) << std::strerror(errno);
    const FolderState before = StateOf(dir.Path());
    FolderWatch watch;
    watch.Watch(dir.Path());

    ChildOptions options{printer.arguments(model), dir.Path()};
    options.out = bad == BadOutput::DevFull ? ChildStream::Given : ChildStream::Closed;
    options.outFd = full;
    const ChildEnd end = RunChild(options);
    ::close(full);

    EXPECT_TRUE(end.ExitedWith(1)) << end.Describe() << "\n" << end.err;
    EXPECT_THAT(end.err, HasSubstr("cannot write standard output"));
    if (bad == BadOutput::DevFull) {
        EXPECT_THAT(end.err, HasSubstr(std::strerror(ENOSPC)));
    }
    for (const FolderWatch::Event& event : watch.Take()) {
        ADD_FAILURE() << "\"" << event.name << "\" was made, moved or removed beside the model";
    }
    ExpectOnlyWritten(before, StateOf(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Commands, UnwritableStandardOutput,
                         ::testing::Combine(::testing::ValuesIn(kPrinters),
                                            ::testing::Values(BadOutput::DevFull,
                                                              BadOutput::Closed)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == BadOutput::DevFull ? "_DevFull"
                                                                                   : "_Closed");
                         });

// The commands whose "-" is standard output, with OUT given as `out`.
struct Writer {
    const char* name;
    std::vector<std::string> (*arguments)(const std::string& file, const std::string& out);
};

const Writer kWriters[] = {
    {"Render",
     [](const std::string& f, const std::string& o) {
         return std::vector<std::string>{"render", f, "-o", o};
     }},
    {"Export",
     [](const std::string& f, const std::string& o) {
         return std::vector<std::string>{"export", f, "-o", o};
     }},
    {"Thumbnail",
     [](const std::string& f, const std::string& o) {
         return std::vector<std::string>{"thumbnail", f, o};
     }},
};

// Standard output as a shell opens it for `1<>NAME` or `>>NAME`, in a folder
// that holds model.mdl (the FILE read), a hard link to it, another model
// other.MDL, a file plain.bin and links to some of them.
struct OpenedOutput {
    const char* name;
    const char* opened;  // the name the shell opens
    int flags;
    const char* out;      // OUT as given
    const char* refusal;  // what the message says is refused; null when it is written
};

constexpr int kReadWrite = O_RDWR;
constexpr int kAppend = O_WRONLY | O_APPEND;

const OpenedOutput kOpenedOutputs[] = {
    {"ReadWriteOnTheModel", "model.mdl", kReadWrite, "-", "standard output"},
    {"AppendToTheModel", "model.mdl", kAppend, "-", "standard output"},
    {"AppendToAHardLinkOfTheModel", "alias.bin", kAppend, "-", "standard output"},
    {"AppendToAnotherModel", "other.MDL", kAppend, "-", "standard output"},
    {"AppendThroughALinkToAModel", "to-other.bin", kAppend, "-", "standard output"},
    {"DevStdoutOnTheModel", "model.mdl", kReadWrite, "/dev/stdout", "\"/dev/stdout\""},
    // What the descriptor leads to is a plain file; the link's name is the shell's.
    {"LinkNamedMdlToAPlainFile", "x.mdl", kAppend, "-", nullptr},
};

// The folder the rows name: model.mdl (the FILE read), a hard link to it, another
// model other.MDL, a file plain.bin and links to some of them.
void LayOutOutputs(const TempDir& dir) {
    const fs::path& root = dir.Path();
    const std::string model = dir.Write("model.mdl", Triangle());
    fs::create_hard_link(model, root / "alias.bin");
    Triangle().Polygon({3, 2, 1}).WriteTo(root / "other.MDL");
    WriteText(root / "plain.bin", "");
    fs::create_symlink("other.MDL", root / "to-other.bin");
    fs::create_symlink("plain.bin", root / "x.mdl");
}

class ModelAsStandardOutput : public ::testing::TestWithParam<std::tuple<Writer, OpenedOutput>> {};

TEST_P(ModelAsStandardOutput, IsRefusedAndNothingIsWritten) {
    const auto& [writer, row] = GetParam();
    TempDir dir;
    const fs::path& root = dir.Path();
    LayOutOutputs(dir);
    const std::string reference = [&, &writer = writer] {
        TempDir scratch;
        const fs::path file = scratch.Path() / "reference.out";
        const ChildEnd end = RunChild({writer.arguments("model.mdl", file.string()), root});
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
        return ReadWhole(file);
    }();
    ASSERT_FALSE(reference.empty());
    const FolderState before = StateOf(root);
    FolderWatch watch;
    watch.Watch(root);

    const int fd = ::open((root / row.opened).c_str(), row.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ChildOptions options{writer.arguments("model.mdl", row.out), root};
    options.out = ChildStream::Given;
    options.outFd = fd;
    const ChildEnd end = RunChild(options);
    ::close(fd);

    for (const FolderWatch::Event& event : watch.Take()) {
        ADD_FAILURE() << "\"" << event.name << "\" was made, moved or removed beside the model";
    }
    if (row.refusal == nullptr) {
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
        EXPECT_EQ(end.err, "");
        ExpectOnlyWritten(before, StateOf(root), {"plain.bin"});
        EXPECT_TRUE(ReadWhole(root / "plain.bin") == reference)
            << "plain.bin has " << fs::file_size(root / "plain.bin") << " bytes, a new file gets "
            << reference.size();
        return;
    }
    EXPECT_TRUE(end.ExitedWith(1)) << end.Describe();
    EXPECT_THAT(end.err,
                HasSubstr(std::string("quilmo-cli: refusing to write ") + row.refusal + ": "));
    ExpectOnlyWritten(before, StateOf(root));
}

INSTANTIATE_TEST_SUITE_P(Commands, ModelAsStandardOutput,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::ValuesIn(kOpenedOutputs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// What prints only to standard output, scan's report and listing, scan
// --json's lines (of a file and of the folder that holds it) and replay's,
// is refused on a model the same way.
const Printer kReportPrinters[] = {
    kPrinters[0],
    kPrinters[1],
    {"ScanJson",
     [](const std::string& f) {
         return std::vector<std::string>{"scan", "--json", f};
     }},
    {"ScanJsonOfTheFolder",
     [](const std::string&) {
         return std::vector<std::string>{"scan", "--json", "."};
     }},
};

class ReportOnAModel : public ::testing::TestWithParam<std::tuple<Printer, OpenedOutput>> {};

TEST_P(ReportOnAModel, IsRefusedAndNothingIsWritten) {
    const auto& [printer, row] = GetParam();
    TempDir dir;
    const fs::path& root = dir.Path();
    LayOutOutputs(dir);
    const FolderState before = StateOf(root);

    const int fd = ::open((root / row.opened).c_str(), row.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ChildOptions options{printer.arguments("model.mdl"), root};
    options.out = ChildStream::Given;
    options.outFd = fd;
    const ChildEnd end = RunChild(options);
    ::close(fd);

    // The folder's scan reads x.mdl too, which leads to plain.bin.
    const bool readsPlain = std::string_view(printer.name) == "ScanJsonOfTheFolder";
    if (row.refusal == nullptr && !readsPlain) {
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
        ExpectOnlyWritten(before, StateOf(root), {"plain.bin"});
        EXPECT_GT(fs::file_size(root / "plain.bin"), 0U);
        return;
    }
    EXPECT_TRUE(end.ExitedWith(1)) << end.Describe();
    EXPECT_THAT(end.err, HasSubstr("quilmo-cli: refusing to write standard output: "));
    ExpectOnlyWritten(before, StateOf(root));
}

const OpenedOutput kShellOutputs[] = {kOpenedOutputs[0], kOpenedOutputs[1], kOpenedOutputs[2],
                                      kOpenedOutputs[3], kOpenedOutputs[4], kOpenedOutputs[6]};

INSTANTIATE_TEST_SUITE_P(Commands, ReportOnAModel,
                         ::testing::Combine(::testing::ValuesIn(kReportPrinters),
                                            ::testing::ValuesIn(kShellOutputs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A model whose listing, replay lines and OBJ text each fill a pipe many times.
class ClosedPipe : public ::testing::TestWithParam<std::tuple<Printer, bool, bool>> {
  protected:
    static void SetUpTestSuite() {
        inputs_ = new TempDir;
        model_ = (inputs_->Path() / "model.mdl").string();
        if (const auto error = WriteModelFile(model_, ModelShape::Model, 1, 4 << 20)) {
            throw std::runtime_error("cannot write " + model_ + ": " + *error);
        }
    }
    static void TearDownTestSuite() {
        delete inputs_;
        inputs_ = nullptr;
    }
    static TempDir* inputs_;
    static std::string model_;
};
TempDir* ClosedPipe::inputs_ = nullptr;
std::string ClosedPipe::model_;

TEST_P(ClosedPipe, EndsTheRunQuietly) {
    const auto& [printer, readFirst, ignoreSigpipe] = GetParam();
    TempDir dir;
    const FolderState before = StateOf(dir.Path());
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    if (!readFirst) {
        ::close(ends[0]);  // gone before anything is written
    }
    ChildOptions options{printer.arguments(model_), dir.Path()};
    options.out = ChildStream::Given;
    options.outFd = ends[1];
    options.ignoreSigpipe = ignoreSigpipe;
    Child child(options);
    ::close(ends[1]);
    if (readFirst) {
        // The reader takes a few bytes and goes.
        pollfd ready{ends[0], POLLIN, 0};
        char some[16];
        const bool readable = ::poll(&ready, 1, 30000) > 0;
        const ssize_t got = readable ? ::read(ends[0], some, sizeof some) : -1;
        ::close(ends[0]);
        EXPECT_GT(got, 0) << "nothing came through the pipe";
    }
    const ChildEnd end = child.Finish();

    EXPECT_EQ(end.err, "");
    EXPECT_TRUE(end.KilledBy(SIGPIPE) || end.ExitedWith(128 + SIGPIPE)) << end.Describe();
    ExpectOnlyWritten(before, StateOf(dir.Path()));
}

const Printer kPipePrinters[] = {kPrinters[0], kPrinters[1], kPrinters[2]};

INSTANTIATE_TEST_SUITE_P(Commands, ClosedPipe,
                         ::testing::Combine(::testing::ValuesIn(kPipePrinters), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_AfterAFewBytes"
                                                             : "_BeforeAnyByte") +
                                    (std::get<2>(info.param) ? "_SigpipeIgnored" : "");
                         });

}  // namespace
}  // namespace quilmo::test
