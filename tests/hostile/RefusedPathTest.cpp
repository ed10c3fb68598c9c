// Paths the viewer must refuse: an empty path field, a missing file, a
// directory, a FIFO, character devices and a file without read permission. A
// refused load or recall changes nothing, sounds no beep, never blocks, and
// names the path and the reason, through the core's error report and on
// quilmo-cli's standard error with exit status 1.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "HostilePaths.h"
#include "support/ChildProcess.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

using ::testing::HasSubstr;

// Runs `operation` on a thread of its own. When it has not returned after a
// long wait it is blocked, on a FIFO without a writer say: the FIFO then gets
// a writer and loses it again, which lets a blocked open or read return.
bool FinishesWithoutBlocking(const std::function<void()>& operation, const std::string& path) {
    auto done = std::async(std::launch::async, operation);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    }
    done.wait();
    return false;
}

// One refusal, as the error report got it.
void ExpectRefused(const CoreHarness& h, const std::string& path, const std::string& reason) {
    ASSERT_EQ(h.errors.errors.size(), 1u);
    EXPECT_EQ(h.errors.errors[0].path, path);
    EXPECT_EQ(h.errors.errors[0].reason, reason);
    const std::string message = h.errors.errors[0].Message();
    EXPECT_THAT(message, HasSubstr(path));
    EXPECT_THAT(message, HasSubstr(reason));
}

// Nothing a person could see changed: no beep, no drawing, no field, no button.
void ExpectNothingChanged(const CoreHarness& h) {
    EXPECT_EQ(h.beeper.count, 0);
    EXPECT_TRUE(h.canvas.calls.empty());
    EXPECT_TRUE(h.status.writes.empty());
    EXPECT_TRUE(h.status.navigation.empty());
}

class RefusedPath : public ::testing::TestWithParam<HostilePath> {
  protected:
    void SetUp() override {
        if (UnreadableNeedsAnotherUser(GetParam().kind)) {
            GTEST_SKIP() << "running as root, whom no file permission keeps out; "
                            "run the tests as another user to check an unreadable file";
        }
    }
    TempDir dir;
    std::string path = (dir.Path() / "model.mdl").string();
};

TEST_P(RefusedPath, LoadChangesNothingAndNamesPathAndReason) {
    MakeHostile(GetParam().kind, path);
    CoreHarness h;
    h.core.ChooseFile(path);
    const StatusFields before = h.core.Fields();
    h.ResetLogs();

    ASSERT_TRUE(FinishesWithoutBlocking([&] { h.core.Scan(); }, path));

    ExpectRefused(h, path, GetParam().reason);
    ExpectNothingChanged(h);
    EXPECT_EQ(h.core.Count(), 0);
    EXPECT_FALSE(h.core.NavigationEnabled());
    for (const Field field : ALL_FIELDS) {
        EXPECT_EQ(h.core.Text(field), before.Text(field)) << FieldName(field);
    }
}

// The file was fine for the load and is not for the recalls; once it is back,
// the recalls go on as if nothing had happened.
TEST_P(RefusedPath, RecallChangesNothingAndNamesPathAndReason) {
    Triangle().WriteTo(path);
    CoreHarness h;
    h.Load(path);
    h.core.Next();
    ASSERT_EQ(h.core.Current(), 1);
    const StatusFields before = h.core.Fields();
    MakeHostile(GetParam().kind, path);

    const std::vector<std::pair<const char*, std::function<void()>>> recalls = {
        {"Next", [&] { h.core.Next(); }},
        {"Previous", [&] { h.core.Previous(); }},
        {"Show", [&] { h.core.Show("1"); }},
    };
    for (const auto& [name, recall] : recalls) {
        SCOPED_TRACE(name);
        h.ResetLogs();
        ASSERT_TRUE(FinishesWithoutBlocking(recall, path));
        ExpectRefused(h, path, GetParam().reason);
        ExpectNothingChanged(h);
        EXPECT_EQ(h.core.Count(), 1);
        EXPECT_EQ(h.core.Current(), 1);
        EXPECT_TRUE(h.core.NavigationEnabled());
        for (const Field field : ALL_FIELDS) {
            if (field != Field::Text1) {  // what the user typed for "< Show" stays typed
                EXPECT_EQ(h.core.Text(field), before.Text(field)) << FieldName(field);
            }
        }
    }

    std::filesystem::remove_all(path);
    Triangle().WriteTo(path);
    h.ResetLogs();
    h.core.Next();
    EXPECT_TRUE(h.errors.errors.empty());
    EXPECT_EQ(h.core.Current(), 1);
    EXPECT_EQ(h.core.Text(Field::Label2), " 1");
    EXPECT_EQ(h.beeper.count, 50);
}

TEST_P(RefusedPath, CliScanNamesPathAndReasonOnStderrWithExit1) {
    MakeHostile(GetParam().kind, path);
    const ChildEnd run = RunQuilmoCli({"scan", path});
    ASSERT_FALSE(run.hung) << "quilmo-cli scan blocked on " << path;
    EXPECT_EQ(run.ExitStatus(), 1);
    EXPECT_THAT(run.err, HasSubstr("\"" + path + "\""));
    EXPECT_THAT(run.err, HasSubstr(GetParam().reason));
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedPath, ::testing::ValuesIn(kHostilePaths),
                         [](const auto& info) { return std::string(info.param.name); });

// The path field is empty right after start and after choosing an empty path.
TEST(EmptyPathField, LoadIsRefusedAndChangesNothing) {
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "after choosing \"\"" : "right after start");
        CoreHarness h;
        if (chosen) {
            h.core.ChooseFile("");
        }
        h.ResetLogs();
        h.core.Scan();
        ExpectRefused(h, "", "No model file is chosen");
        EXPECT_EQ(h.errors.errors[0].Message(), "No model file is chosen");
        ExpectNothingChanged(h);
        EXPECT_FALSE(h.core.NavigationEnabled());
    }
}

TEST(EmptyPathField, CliScanOfAnEmptyNameFailsWithExit1) {
    const ChildEnd run = RunQuilmoCli({"scan", ""});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.ExitStatus(), 1);
    EXPECT_EQ(run.err, "quilmo-cli: No model file is chosen\n");
}

// replay reports a refused step on its line and on stderr, exits 1 at the
// end, and runs every step after it.
TEST(CliReplay, KeepsGoingAfterRefusedSteps) {
    TempDir dir;
    const std::string missing = (dir.Path() / "missing.mdl").string();
    const std::string fifo = (dir.Path() / "pipe.mdl").string();
    MakeHostile(HostileKind::Fifo, fifo);
    const std::string good = dir.Write("good.mdl", Triangle());

    const ChildEnd run = RunQuilmoCli({"replay", "load", "choose=" + missing, "load",
                                       "choose=" + fifo, "load", "choose=" + good, "load", "next"});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.ExitStatus(), 1);

    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 9u) << run.out;
    const auto hasError = [](const std::string& line) {
        return line.find("\"error\":") != std::string::npos;
    };
    EXPECT_THAT(lines[1], HasSubstr("\"error\":\"No model file is chosen\""));
    EXPECT_THAT(lines[3], HasSubstr(missing));
    EXPECT_THAT(lines[3], HasSubstr(std::strerror(ENOENT)));
    EXPECT_THAT(lines[5], HasSubstr(fifo));
    EXPECT_THAT(lines[5], HasSubstr("Not a regular file"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(hasError(lines[i]), i == 1 || i == 3 || i == 5) << lines[i];
    }
    EXPECT_THAT(lines[7], HasSubstr("\"count\":1,"));
    EXPECT_THAT(lines[8], HasSubstr("\"current\":1,"));
    EXPECT_THAT(lines[8], HasSubstr("\"beeps\":50,"));

    EXPECT_THAT(run.err, HasSubstr("No model file is chosen"));
    EXPECT_THAT(run.err, HasSubstr("\"" + missing + "\": " + std::strerror(ENOENT)));
    EXPECT_THAT(run.err, HasSubstr("\"" + fifo + "\": Not a regular file"));
}

}  // namespace
}  // namespace quilmo::test
