// WindowPorts.h: what the window needs from the desktop (the beep, the message
// box, ending the process, the volumes and the current directory), bundled so
// that tests can put their own in, and the ports through which the core
// reaches the beep and the message box.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "model/PolygonScanner.h"
#include "ui/Ports.h"

class QWidget;

namespace quilmo {

struct WindowServices {
    std::function<void()> Beep;
    // Shows a message over `parent`: a file that cannot be opened, a load that
    // ran out of memory or reached the polygon limit.
    std::function<void(QWidget* parent, const QString& message)> ShowError;
    // Ends the viewer at once.
    std::function<void()> Quit;
    // The roots of the volumes that the drive list offers, "/" first.
    std::function<std::vector<std::string>()> Volumes;
    // The process's current directory, absolute.
    std::function<std::string()> CurrentDirectory;
    // How often a long load shows its picture and counters at most, and
    // after how many polygons it looks at the clock again (a look costs about
    // as much as showing a polygon's fields). Also how often the load tells
    // how far it has come, polygons or none, at least.
    std::chrono::milliseconds LiveRepaintInterval{50};
    unsigned LiveClockPolygons = 64;
    // The most polygons a load enters; tests set a small one.
    std::int64_t PolygonLimit = POLYGON_LIMIT;

    // The system beep, a message box, the end of the event loop, the mounted
    // volumes and the working directory.
    static WindowServices Desktop();
};

class BeepPort : public Beeper {
  public:
    explicit BeepPort(std::function<void()> beep) : beep_(std::move(beep)) {}
    void Beep() override { beep_(); }

  private:
    std::function<void()> beep_;
};

// How far a load has come, told to the window, which answers whether the
// load goes on.
class LoadProgressPort : public WalkProgress {
  public:
    explicit LoadProgressPort(std::function<bool()> walked) : walked_(std::move(walked)) {}
    bool Walked(std::int64_t, std::int64_t) override { return walked_(); }

  private:
    std::function<bool()> walked_;
};

// The messages of an operation, kept until it has ended and the window shows
// its final fields and picture; then ShowPending opens them in turn.
class MessageBoxPort : public ErrorReport {
  public:
    MessageBoxPort(QWidget* parent, std::function<void(QWidget*, const QString&)> show)
        : parent_(parent), show_(std::move(show)) {}
    void ShowPending();
    // "cannot open "PATH": REASON"
    void CannotOpen(const OpenError& error) override;
    // "out of memory while loading "PATH""
    void OutOfMemory(const MemoryError& error) override;
    // ""PATH": more polygons than the viewer can index; the first N are shown"
    void LimitReached(const LimitNotice& notice) override;

  private:
    QWidget* parent_;
    std::function<void(QWidget*, const QString&)> show_;
    std::vector<QString> pending_;
};

}  // namespace quilmo
