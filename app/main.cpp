// app/: the desktop program quilmo: reads its command line, creates the
// application and the window, and opens a model file given to it, as a file
// manager or `gio open` gives one; and the desktop entry, icons and metainfo
// that an install puts in place.
#include <QApplication>
#include <QTimer>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "ui/qt/ViewerWindow.h"

namespace {

constexpr int EXIT_USAGE = 2;

constexpr const char* kUsage =
    "Usage: quilmo [--] [FILE]\n"
    "\n"
    "The QUILMO MDL file viewer. Without FILE the window opens in the current\n"
    "directory; with FILE it opens in FILE's folder, chooses FILE and loads it.\n"
    "\n"
    "  -h, --help   print this help\n"
    "  --version    print the version\n"
    "  --           ends the options: a FILE may then start with '-'\n";

// Help and version go to standard output, which may fail as any output may.
int Print(const char* text) {
    std::cout << text << std::flush;
    if (!std::cout) {
        std::cerr << "quilmo: cannot write standard output\n";
        return 1;
    }
    return 0;
}

int Usage(std::string_view message) {
    std::cerr << "quilmo: " << message << "\n\n" << kUsage;
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char* argv[]) {
    // All of the command line is read here, before the application that needs
    // a display, and none of it is left to Qt: a FILE is never taken for one
    // of Qt's options.
    std::optional<std::string> file;
    bool options = true;  // until "--"
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            return Print(kUsage);
        } else if (options && argument == "--version") {
            return Print("quilmo " QUILMO_VERSION "\n");
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            return Usage("unknown option '" + std::string(argument) + "'");
        } else if (file) {
            return Usage("unexpected argument '" + std::string(argument) + "': one FILE at most");
        } else {
            file = std::string(argument);
        }
    }

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("quilmo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quilmo"));

    quilmo::ViewerWindow window(quilmo::WindowServices::Desktop());
    window.show();
    if (file) {
        // Once the event loop runs, so that the load shows its progress in
        // the window as a double-click's does.
        QTimer::singleShot(0, &window, [&window, path = *file] { window.OpenFile(path); });
    }
    return QApplication::exec();
}
