// The load as the window runs it: a click and a double-click on the file's name
// in File1, drawing into Picture1, the fields shown in their labels and the
// live repaints while the load runs. And the file list of a large folder:
// listed, sorted and shown, beside a plain listing and sort of the same
// names, and the window's start in it. Offscreen unless QT_QPA_PLATFORM names
// a platform. Built only when the window is.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>

#include "LoadBenchmarks.h"
#include "ui/qt/FileListBox.h"
#include "ui/qt/PictureBox.h"
#include "ui/qt/ViewerWindow.h"
#include "ui/qt/WindowPorts.h"

namespace quilmo::bench {

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "quilmo_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication application(argc, argv);
    return application;
}

// A folder of `count` empty model files, made once per count and copy. The
// lists keep the folder they read last, so the benchmarks take turns with
// two copies, and every run reads its folder afresh.
const std::filesystem::path& FolderOf(std::int64_t count, int copy) {
    static std::map<std::pair<std::int64_t, int>, std::filesystem::path> folders;
    auto [entry, added] = folders.emplace(std::pair(count, copy), std::filesystem::path());
    if (added) {
        entry->second = std::filesystem::temp_directory_path() /
                        ("quilmo-bench-list-" + std::to_string(::getpid()) + "-" +
                         std::to_string(count) + "-" + std::to_string(copy));
        std::filesystem::create_directories(entry->second);
        for (std::int64_t k = 0; k < count; ++k) {
            std::ofstream(entry->second / ("model-" + std::to_string(k * 7919 % count) + ".mdl"));
        }
        static std::vector<std::filesystem::path> made;
        made.push_back(entry->second);
        static const struct Cleanup {
            ~Cleanup() {
                for (const auto& folder : made) {
                    std::error_code ignored;
                    std::filesystem::remove_all(folder, ignored);
                }
            }
        } cleanup;
    }
    return entry->second;
}

// The names a plain program lists and sorts: the yardstick.
void PlainListing(benchmark::State& state) {
    const std::filesystem::path* folders[] = {&FolderOf(state.range(0), 0),
                                              &FolderOf(state.range(0), 1)};
    int turn = 0;
    for (auto _ : state) {
        const std::filesystem::path& folder = *folders[turn++ % 2];
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".mdl") == 0) {
                names.push_back(std::move(name));
            }
        }
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}

// File1 set to the folder, then painted.
void FileList(benchmark::State& state) {
    Application();
    const std::filesystem::path* folders[] = {&FolderOf(state.range(0), 0),
                                              &FolderOf(state.range(0), 1)};
    int turn = 0;
    FileListBox list;
    list.resize(185, 160);
    list.show();
    for (auto _ : state) {
        list.SetDirectory(*folders[turn++ % 2]);
        list.repaint();
    }
    state.counters["names"] = static_cast<double>(list.count());
}

// The window made and shown in the folder.
void WindowStart(benchmark::State& state) {
    Application();
    const std::filesystem::path* folders[] = {&FolderOf(state.range(0), 0),
                                              &FolderOf(state.range(0), 1)};
    int turn = 0;
    for (auto _ : state) {
        const std::filesystem::path& folder = *folders[turn++ % 2];
        WindowServices services;
        services.Beep = [] {};
        services.ShowError = [](QWidget*, const QString&) {};
        services.Quit = [] {};
        services.Volumes = [] { return std::vector<std::string>{"/"}; };
        services.CurrentDirectory = [&folder] { return folder.string(); };
        ViewerWindow window(std::move(services));
        window.show();
        window.repaint();
    }
}

BENCHMARK(PlainListing)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FileList)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WindowStart)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

void LoadInWindow(benchmark::State& state, const std::string& path, std::uint64_t size) {
    Application();
    const std::filesystem::path file(path);
    WindowServices services;
    services.Beep = [] {};
    std::string error;
    services.ShowError = [&error](QWidget*, const QString& message) {
        error = message.toStdString();
    };
    services.Quit = [] {};
    services.Volumes = [] { return std::vector<std::string>{"/"}; };
    services.CurrentDirectory = [&file] { return file.parent_path().string(); };
    ViewerWindow window(std::move(services));
    window.show();
    auto* files = window.findChild<FileListBox*>(QStringLiteral("File1"));
    const auto* picture = window.findChild<PictureBox*>(QStringLiteral("Picture1"));
    const QByteArray name = QByteArray::fromStdString(file.filename().string());
    for (auto _ : state) {
        Q_EMIT files->FileClicked(name);
        Q_EMIT files->FileDoubleClicked(name);
        // Until the whole picture is drawn, as the paint after the load waits.
        benchmark::DoNotOptimize(picture->Raster().Pixels().data());
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

}  // namespace quilmo::bench
