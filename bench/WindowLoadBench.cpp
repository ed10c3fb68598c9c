// The load as the window runs it: a click and a double-click on the file's name
// in File1, drawing into Picture1, the fields shown in their labels and the
// live repaints while the load runs. Offscreen unless QT_QPA_PLATFORM names a
// platform. Built only when the window is.
#include <QApplication>
#include <QByteArray>
#include <filesystem>
#include <memory>

#include "bench/LoadBenchmarks.h"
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
