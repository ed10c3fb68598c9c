// app/: the desktop program quilmo: creates the application and the window,
// and the desktop entry and icons that an install puts in place.
#include <QApplication>

#include "ui/qt/ViewerWindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quilmo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quilmo"));

    quilmo::ViewerWindow window(quilmo::WindowServices::Desktop());
    window.show();
    return QApplication::exec();
}
