// Runs of export and render that are ended early: by SIGINT, SIGTERM, SIGHUP
// or SIGXFSZ sent in the middle, by the file-size limit, or by running out of
// memory. Each ends with an exit status of its own (128 + the signal, or 1
// with "out of memory while" for memory), leaves no temporary file, and leaves
// OUT as it was: an old OUT keeps its bytes, a missing one stays missing. And
// a load of a million polygons fits in a limit a few times a small load's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "CliChild.h"
#include "FolderState.h"
#include "bench/ModelGenerator.h"
#include "support/ModelBuilder.h"

// The sanitizers reserve terabytes of address space up front, so no address
// space limit leaves room for a run under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILMO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILMO_TEST_SANITIZED 1
#endif
#endif

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void Generate(const fs::path& path, bench::ModelShape shape, std::uint64_t size) {
    if (const auto error = bench::WriteModelFile(path.string(), shape, 1, size)) {
        throw std::runtime_error("cannot write " + path.string() + ": " + *error);
    }
}

// OUT in a folder of its own, old or missing.
struct Output {
    Output(const char* name, bool exists) : path(dir.Path() / name) {
        if (exists) {
            WriteText(path, "old contents\n");
        }
    }
    TempDir dir;
    fs::path path;
};

// Inputs that keep a run busy for a good while, each made when first asked
// for: a model whose export takes most of a second, and one whose picture
// does. CTest runs each test in a process of its own, which then makes only
// the one it needs.
class LongRun {
  public:
    static fs::path Model() {
        return Made("model.mdl", bench::ModelShape::Model, std::uint64_t{128} << 20);
    }
    // Millions of polygons in a few MiB.
    static fs::path Packed() {
        return Made("packed.mdl", bench::ModelShape::PackedRecords, std::uint64_t{16} << 20);
    }
    // A million polygons.
    static fs::path Million() {
        return Made("million.mdl", bench::ModelShape::PackedRecords, std::uint64_t{2} << 20);
    }
    // 20 million polygons in 100 KB.
    static fs::path Amplified() {
        return Made("amplified.mdl", bench::ModelShape::Amplified, 100000);
    }
    static void Remove() {
        delete inputs_;
        inputs_ = nullptr;
    }

  private:
    static fs::path Made(const char* name, bench::ModelShape shape, std::uint64_t size) {
        if (inputs_ == nullptr) {
            inputs_ = new TempDir;
        }
        const fs::path path = inputs_->Path() / name;
        if (!fs::exists(path)) {
            Generate(path, shape, size);
        }
        return path;
    }
    static TempDir* inputs_;
};
TempDir* LongRun::inputs_ = nullptr;

struct Interruption {
    const char* name;
    int signal;
    const char* command;
    bool outExists;
};

const Interruption kInterruptions[] = {
    {"ExportSigint", SIGINT, "export", true},   {"ExportSigintNoOut", SIGINT, "export", false},
    {"ExportSigterm", SIGTERM, "export", true}, {"ExportSigtermNoOut", SIGTERM, "export", false},
    {"ExportSighup", SIGHUP, "export", true},   {"ExportSighupNoOut", SIGHUP, "export", false},
    {"ExportSigxfsz", SIGXFSZ, "export", true}, {"ExportSigxfszNoOut", SIGXFSZ, "export", false},
    {"RenderSigint", SIGINT, "render", true},   {"RenderSigtermNoOut", SIGTERM, "render", false},
};

class InterruptedRun : public ::testing::TestWithParam<Interruption> {
  protected:
    static void TearDownTestSuite() { LongRun::Remove(); }
};

TEST_P(InterruptedRun, LeavesNoTraceAndExitsWith128PlusTheSignal) {
    const Interruption& row = GetParam();
    const bool render = row.command == std::string("render");
    const Output out(render ? "picture.png" : "result.obj", row.outExists);
    const FolderState before = StateOf(out.dir.Path());
    FolderWatch watch;
    watch.Watch(out.dir.Path());
    const std::string input = (render ? LongRun::Packed() : LongRun::Model()).string();

    CliChild child({{row.command, input, "-o", out.path.string()}});
    // The signal goes the moment the temporary file is there.
    bool sent = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sent && !child.Ended() && std::chrono::steady_clock::now() < giveUp) {
        watch.Wait(std::chrono::milliseconds(20));
        for (const FolderWatch::Event& event : watch.Take()) {
            if (!sent && (event.mask & IN_CREATE) && IsTemporaryName(event.name)) {
                sent = ::kill(child.Pid(), row.signal) == 0;
            }
        }
    }
    const ChildEnd end = child.Finish();

    ASSERT_TRUE(sent) << "no .quilmo- temporary file appeared in OUT's folder while the run "
                         "went on, so there was no moment to interrupt it; it ended with "
                      << end.Describe();
    EXPECT_TRUE(end.ShellStatus(128 + row.signal))
        << end.Describe()
        << (end.ExitedWith(0) ? "; the run finished before the signal came: it needs a longer "
                                "input"
                              : "")
        << "\n"
        << end.err;
    ExpectOnlyWritten(before, StateOf(out.dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, ::testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// The file-size limit stops the write itself, with SIGXFSZ from the kernel.
TEST(FileSizeLimit, EndsTheExportWith128PlusSigxfsz) {
    constexpr rlim_t kLimit = 64 << 10;
    TempDir inputs;
    const fs::path model = inputs.Path() / "model.mdl";
    Generate(model, bench::ModelShape::Model, 1 << 20);
    {
        const ChildEnd whole =
            RunChild({{"export", model.string(), "-o", (inputs.Path() / "whole.obj").string()}});
        ASSERT_TRUE(whole.ExitedWith(0)) << whole.Describe() << "\n" << whole.err;
        ASSERT_GT(fs::file_size(inputs.Path() / "whole.obj"), kLimit)
            << "the export fits within the limit, so the limit stops nothing";
    }
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "OUT exists" : "no OUT");
        const Output out("result.obj", exists);
        const FolderState before = StateOf(out.dir.Path());
        ChildOptions options{{"export", model.string(), "-o", out.path.string()}};
        options.limits = {{RLIMIT_FSIZE, kLimit}};

        const ChildEnd end = RunChild(options);

        EXPECT_TRUE(end.ShellStatus(128 + SIGXFSZ)) << end.Describe() << "\n" << end.err;
        ExpectOnlyWritten(before, StateOf(out.dir.Path()));
    }
}

// Limits on the memory a process may write to, which leave out the model file
// it maps. A small load fits in the tight one, 20 million polygons do not; any
// load fits in the roomy one. The file-size limit only keeps a run that never
// runs out of memory from filling the disk.
constexpr rlim_t kTightData = rlim_t{4} << 20;
constexpr rlim_t kRoomyData = rlim_t{64} << 20;
constexpr rlim_t kFileSizeGuard = rlim_t{512} << 20;

ChildOptions Limited(std::vector<std::string> arguments, const fs::path& workDir, rlim_t data) {
    ChildOptions options{std::move(arguments), workDir};
    options.limits = {{RLIMIT_DATA, data}, {RLIMIT_FSIZE, kFileSizeGuard}};
    return options;
}

class MemoryLimit : public ::testing::Test {
  protected:
    static void TearDownTestSuite() { LongRun::Remove(); }
    void SetUp() override {
#ifdef QUILMO_TEST_SANITIZED
        GTEST_SKIP() << "built with a sanitizer, whose own memory no such limit leaves room for";
#endif
    }
};

// Where an allocation fails, the command says so, removes its temporary file
// and exits 1.
TEST_F(MemoryLimit, RunningOutIsAnErrorWithExit1) {
    const std::string amplified = LongRun::Amplified().string();
    TempDir inputs;
    ModelBuilder triangle;
    triangle.Points6({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, -4096).Polygon({1, 2, 3});
    const std::string small = inputs.Write("small.mdl", triangle);
    {
        const ChildEnd start = RunChild(Limited({"scan", small}, inputs.Path(), kTightData));
        ASSERT_TRUE(start.ExitedWith(0))
            << "quilmo-cli cannot load even a small file within " << (kTightData >> 20) << " MiB ("
            << start.Describe() << "); the limit needs raising\n"
            << start.err;
    }
    const struct {
        const char* name;
        bool exportRun;
        bool outExists;
    } rows[] = {
        {"export", true, true}, {"export, no OUT", true, false}, {"scan --list", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Output out("result.obj", row.outExists);
        const FolderState before = StateOf(out.dir.Path());
        const ChildEnd end = RunChild(Limited(
            row.exportRun ? std::vector<std::string>{"export", amplified, "-o", out.path.string()}
                          : std::vector<std::string>{"scan", "--list", amplified},
            out.dir.Path(), kTightData));
        EXPECT_TRUE(end.ExitedWith(1)) << end.Describe() << "\n" << end.err.substr(0, 2000);
        EXPECT_THAT(end.err, HasSubstr("quilmo-cli: out of memory while "));
        ExpectOnlyWritten(before, StateOf(out.dir.Path()));
    }
}

// A load of a million polygons keeps no memory for each polygon it prints.
TEST_F(MemoryLimit, AMillionPolygonsListAndReplayWithinIt) {
    const std::string million = LongRun::Million().string();
    TempDir work;
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(nothing, 0);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"scan", "--list", million},
          std::vector<std::string>{"replay", "choose=" + million, "load", "next"}}) {
        SCOPED_TRACE(arguments[0]);
        ChildOptions options = Limited(arguments, work.Path(), kRoomyData);
        options.out = ChildOut::Given;
        options.outFd = nothing;
        const ChildEnd end = RunChild(options);
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err.substr(0, 2000);
    }
    ::close(nothing);
}

}  // namespace
}  // namespace quilmo::test
