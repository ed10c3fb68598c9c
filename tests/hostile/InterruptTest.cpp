// Runs of export, render and thumbnail that are ended early: by a signal sent
// in the middle (SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGQUIT, SIGPIPE, SIGUSR1,
// SIGUSR2, SIGALRM, and SIGKILL, which no process can clean up after), by the
// file-size limit, or by running out of memory. Each ends with an exit status
// of its own (128 + the signal, or 1 with "out of memory while" for memory),
// leaves no temporary file, whether the file system gives it a name while it
// is written or not, and leaves OUT as it was: an old OUT keeps its bytes, a
// missing one stays missing. And a load of a million polygons fits in a limit
// a few times a small load's.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "FolderState.h"
#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"
#include "support/Sanitized.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void Generate(const fs::path& path, ModelShape shape, std::uint64_t size) {
    if (const auto error = WriteModelFile(path.string(), shape, 1, size)) {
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
        return Made("model.mdl", ModelShape::Model, std::uint64_t{128} << 20);
    }
    // Millions of polygons in a few MiB.
    static fs::path Packed() {
        return Made("packed.mdl", ModelShape::PackedRecords, std::uint64_t{16} << 20);
    }
    // A million polygons.
    static fs::path Million() {
        return Made("million.mdl", ModelShape::PackedRecords, std::uint64_t{2} << 20);
    }
    // 20 million polygons in 100 KB.
    static fs::path Amplified() { return Made("amplified.mdl", ModelShape::Amplified, 100000); }
    static void Remove() {
        delete inputs_;
        inputs_ = nullptr;
    }

  private:
    static fs::path Made(const char* name, ModelShape shape, std::uint64_t size) {
        if (inputs_ == nullptr) {
            inputs_ = new TempDir;
        }
        fs::path path = inputs_->Path() / name;
        if (!fs::exists(path)) {
            Generate(path, shape, size);
        }
        return path;
    }
    static TempDir* inputs_;
};
TempDir* LongRun::inputs_ = nullptr;

// Where OUT's temporary file is while it is written: unnamed, as the test's
// folder allows, or under a .quilmo- name, as on a file system that has no
// unnamed files.
enum class Form { Unnamed, Named };

// Whether `folder` can hold unnamed files.
bool HoldsUnnamedFiles(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Makes the calling thread, and every process it starts from now on, see a
// file system without unnamed files: their open of one fails as it does there.
// Gives why that cannot be done here, or nothing.
std::string RefuseUnnamedFiles() {
#if defined(__x86_64__)
    constexpr std::uint32_t kMachine = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kMachine = AUDIT_ARCH_AARCH64;
#else
    return "no system call filter is written for this machine";
#endif
    constexpr std::uint32_t kUnnamed = O_TMPFILE & ~O_DIRECTORY;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kMachine, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the flags
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
        return "cannot filter system calls here: " + std::string(std::strerror(errno));
    }
    return {};
}

// A run started as `form` asks. The named form's filter is set on a thread of
// its own, which hands it on to the run and takes it away when it ends.
std::unique_ptr<Child> Start(const ChildOptions& options, Form form, std::string& cannot) {
    if (form == Form::Unnamed) {
        return std::make_unique<Child>(options);
    }
    std::unique_ptr<Child> child;
    std::thread([&] {
        cannot = RefuseUnnamedFiles();
        if (cannot.empty()) {
            child = std::make_unique<Child>(options);
        }
    }).join();
    return child;
}

// The file in `folder` that process `pid` holds open with at least `bytes` in
// it, as /proc shows its name ("NAME", or "#INODE (deleted)" for an unnamed
// one); empty while there is none.
std::string OpenFileIn(pid_t pid, const fs::path& folder, std::int64_t bytes) {
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
        std::error_code gone;
        const fs::path target = fs::read_symlink(it->path(), gone);
        struct stat info {};
        if (!gone && target.parent_path() == folder && ::stat(it->path().c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_size >= bytes) {
            return target.filename().string();
        }
    }
    return {};
}

struct Interruption {
    const char* name;
    int signal;
    const char* command;
    bool outExists;
    Form form = Form::Unnamed;
};

constexpr Form kNamed = Form::Named;

const Interruption kInterruptions[] = {
    {"ExportSigint", SIGINT, "export", true},
    {"ExportSigintNoOut", SIGINT, "export", false},
    {"ExportSigterm", SIGTERM, "export", true},
    {"ExportSigtermNoOut", SIGTERM, "export", false},
    {"ExportSighup", SIGHUP, "export", true},
    {"ExportSighupNoOut", SIGHUP, "export", false},
    {"ExportSigxfsz", SIGXFSZ, "export", true},
    {"ExportSigxfszNoOut", SIGXFSZ, "export", false},
    {"RenderSigint", SIGINT, "render", true},
    {"RenderSigtermNoOut", SIGTERM, "render", false},
    {"ExportSigquit", SIGQUIT, "export", true},
    {"ExportSigpipeNoOut", SIGPIPE, "export", false},
    {"ExportSigusr1", SIGUSR1, "export", true},
    {"ExportSigusr2NoOut", SIGUSR2, "export", false},
    {"ExportSigalrm", SIGALRM, "export", true},
    {"ExportSigkill", SIGKILL, "export", true},
    {"ExportSigkillNoOut", SIGKILL, "export", false},
    {"ThumbnailSigusr1", SIGUSR1, "thumbnail", true},
    {"ThumbnailSigkillNoOut", SIGKILL, "thumbnail", false},
    {"NamedExportSigintNoOut", SIGINT, "export", false, kNamed},
    {"NamedExportSigterm", SIGTERM, "export", true, kNamed},
    {"NamedExportSighupNoOut", SIGHUP, "export", false, kNamed},
    {"NamedExportSigxfsz", SIGXFSZ, "export", true, kNamed},
    {"NamedExportSigquitNoOut", SIGQUIT, "export", false, kNamed},
    {"NamedExportSigpipe", SIGPIPE, "export", true, kNamed},
    {"NamedExportSigusr1NoOut", SIGUSR1, "export", false, kNamed},
    {"NamedExportSigusr2", SIGUSR2, "export", true, kNamed},
    {"NamedExportSigalrmNoOut", SIGALRM, "export", false, kNamed},
    {"NamedRenderSigint", SIGINT, "render", true, kNamed},
    {"NamedThumbnailSigalrmNoOut", SIGALRM, "thumbnail", false, kNamed},
};

class InterruptedRun : public ::testing::TestWithParam<Interruption> {
  protected:
    static void TearDownTestSuite() { LongRun::Remove(); }
};

TEST_P(InterruptedRun, LeavesNoTraceAndExitsWith128PlusTheSignal) {
    const Interruption& row = GetParam();
    const std::string command = row.command;
    const Output out(command == "export" ? "result.obj" : "picture.png", row.outExists);
    const fs::path folder = fs::canonical(out.dir.Path());
    if (row.form == Form::Unnamed && !HoldsUnnamedFiles(folder)) {
        GTEST_SKIP() << "the file system of " << folder << " has no unnamed files";
    }
    const FolderState before = StateOf(folder);
    FolderWatch watch;
    watch.Watch(folder);
    const std::string input = (command == "export" ? LongRun::Model() : LongRun::Packed()).string();

    ChildOptions options{command == "thumbnail"
                             ? std::vector<std::string>{command, input, out.path.string()}
                             : std::vector<std::string>{command, input, "-o", out.path.string()},
                         folder};
    options.limits = {{RLIMIT_CORE, 0}};  // SIGQUIT's own action leaves no core file
    std::string cannot;
    const std::unique_ptr<Child> child = Start(options, row.form, cannot);
    if (!child) {
        GTEST_SKIP() << cannot;
    }
    // The signal goes once the temporary file is open, and an export's has
    // some of its text in it.
    std::string temporary;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (temporary.empty() && !child->Ended() && std::chrono::steady_clock::now() < giveUp) {
        temporary = OpenFileIn(child->Pid(), folder, command == "export" ? 1 : 0);
        if (temporary.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const bool sent = !temporary.empty() && ::kill(child->Pid(), row.signal) == 0;
    const ChildEnd end = child->Finish();

    ASSERT_TRUE(sent) << "the run had no temporary file open in OUT's folder to interrupt; it "
                         "ended with "
                      << end.Describe();
    EXPECT_TRUE(end.ShellStatus(128 + row.signal) ||
                (row.signal == SIGQUIT && end.KilledBy(SIGQUIT)))
        << end.Describe()
        << (end.ExitedWith(0) ? "; the run finished before the signal came: it needs a longer "
                                "input"
                              : "")
        << "\n"
        << end.err;
    EXPECT_EQ(end.err, "");
    if (row.form == Form::Named) {
        EXPECT_TRUE(IsTemporaryName(temporary)) << "the temporary file open was " << temporary;
    } else {
        for (const FolderWatch::Event& event : watch.Take()) {
            ADD_FAILURE() << "\"" << event.name << "\" was made, moved or removed in OUT's folder "
                          << "while its temporary file should have had no name";
        }
    }
    ExpectOnlyWritten(before, StateOf(folder));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, ::testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// The file-size limit stops the write itself, with SIGXFSZ from the kernel.
TEST(FileSizeLimit, EndsTheExportWith128PlusSigxfsz) {
    constexpr rlim_t kLimit = 64 << 10;
    TempDir inputs;
    const fs::path model = inputs.Path() / "model.mdl";
    Generate(model, ModelShape::Model, 1 << 20);
    {
        const ChildEnd whole =
            RunChild({{"export", model.string(), "-o", (inputs.Path() / "whole.obj").string()}});
        ASSERT_TRUE(whole.ExitedWith(0)) << whole.Describe() << "\n" << whole.err;
        ASSERT_GT(fs::file_size(inputs.Path() / "whole.obj"), kLimit)
            << "the export fits within the limit, so the limit stops nothing";
    }
    for (const Form form : {Form::Unnamed, Form::Named}) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(form == Form::Named ? "named, " : "unnamed, ") +
                         (exists ? "OUT exists" : "no OUT"));
            const Output out("result.obj", exists);
            if (form == Form::Unnamed && !HoldsUnnamedFiles(out.dir.Path())) {
                continue;
            }
            const FolderState before = StateOf(out.dir.Path());
            ChildOptions options{{"export", model.string(), "-o", out.path.string()}};
            options.limits = {{RLIMIT_FSIZE, kLimit}};
            std::string cannot;
            const std::unique_ptr<Child> child = Start(options, form, cannot);
            if (!child) {
                continue;  // no filter here: the named form is checked where there is one
            }

            const ChildEnd end = child->Finish();

            EXPECT_TRUE(end.ShellStatus(128 + SIGXFSZ)) << end.Describe() << "\n" << end.err;
            ExpectOnlyWritten(before, StateOf(out.dir.Path()));
        }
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
    ModelBuilder triangle = Triangle();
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
        options.out = ChildStream::Given;
        options.outFd = nothing;
        const ChildEnd end = RunChild(options);
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err.substr(0, 2000);
    }
    ::close(nothing);
}

}  // namespace
}  // namespace quilmo::test
