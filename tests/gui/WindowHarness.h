// A shown ViewerWindow with recording services, the window's controls by name,
// and real mouse and key input through the window system.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include "support/ModelBuilder.h"
#include "ui/qt/DirListBox.h"
#include "ui/qt/DriveListBox.h"
#include "ui/qt/FileListBox.h"
#include "ui/qt/ViewerWindow.h"

namespace quilmo::test {

// What the window asked of the desktop.
struct DesktopLog {
    int beeps = 0;
    QStringList errors;
    int quits = 0;
};

class WindowHarness : public ::testing::Test {
  protected:
    // The folder that the window starts in, and the volumes it offers.
    TempDir dir;
    std::string startDirectory = dir.Path().string();
    std::vector<std::string> volumes{"/"};
    std::chrono::milliseconds liveRepaintInterval{50};
    unsigned liveClockPolygons = 64;
    std::int64_t polygonLimit = POLYGON_LIMIT;

    DesktopLog log;
    std::function<void()> onBeep;   // runs at every beep, when set
    std::function<void()> onError;  // runs as each message is shown, when set
    std::unique_ptr<ViewerWindow> window;

    // Creates, shows and activates the window.
    void Open() {
        WindowServices services;
        services.Beep = [this] {
            ++log.beeps;
            if (onBeep) {
                onBeep();
            }
        };
        services.ShowError = [this](QWidget*, const QString& message) {
            log.errors.push_back(message);
            if (onError) {
                onError();
            }
        };
        services.Quit = [this] { ++log.quits; };
        services.Volumes = [this] { return volumes; };
        services.CurrentDirectory = [this] { return startDirectory; };
        services.LiveRepaintInterval = liveRepaintInterval;
        services.LiveClockPolygons = liveClockPolygons;
        services.PolygonLimit = polygonLimit;
        window = std::make_unique<ViewerWindow>(std::move(services));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename T = QWidget>
    T* Get(const char* name) const {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QString Text(const char* name) const {
        if (auto* box = window->findChild<QLineEdit*>(QString::fromLatin1(name))) {
            return box->text();
        }
        return Get<QLabel>(name)->text();
    }
    FileListBox* File1() const { return Get<FileListBox>("File1"); }
    DirListBox* Dir1() const { return Get<DirListBox>("Dir1"); }

    // Mouse and keys go through the window system, as the user's would.
    void ClickAt(QWidget* widget, QPoint at) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(window.get(), at));
    }
    void DoubleClickAt(QWidget* widget, QPoint at) {
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                           widget->mapTo(window.get(), at));
    }
    void Click(const char* name) {
        QWidget* control = Get(name);
        ClickAt(control, control->rect().center());
    }
    // A key to the control that has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    void Letter(char letter) { QTest::keyClick(window->windowHandle(), letter); }
    QString FocusName() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QStringLiteral("(none)");
    }
    // Where a row of a list stands, in its viewport, scrolled into view.
    static QPoint RowCenter(QAbstractItemView* list, int row) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        return list->visualRect(index).center();
    }
    // The texts a list shows, from row `from` on.
    static QStringList Entries(const QAbstractItemView* list, int from = 0) {
        QStringList texts;
        for (int row = from; row < list->model()->rowCount(); ++row) {
            texts << list->model()->index(row, 0).data().toString();
        }
        return texts;
    }
    int RowOf(const QAbstractItemView* list, const QString& text) const {
        const int row = static_cast<int>(Entries(list).indexOf(text));
        if (row < 0) {
            ADD_FAILURE() << "no row " << text.toStdString();
        }
        return row;
    }
    void ClickFile(const QString& name) {
        ClickAt(File1()->viewport(), RowCenter(File1(), RowOf(File1(), name)));
    }
    void DoubleClickFile(const QString& name) {
        DoubleClickAt(File1()->viewport(), RowCenter(File1(), RowOf(File1(), name)));
    }
    void DoubleClickDirectory(const QString& name) {
        DoubleClickAt(Dir1()->viewport(), RowCenter(Dir1(), RowOf(Dir1(), name)));
    }

    // What Picture1 shows now.
    QImage Picture() const {
        return Get("Picture1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QString PathOf(const std::string& name) const {
        return QString::fromStdString((dir.Path() / name).string());
    }
};

}  // namespace quilmo::test
