// HeldInput.h: the keys, clicks and wheel turns that come while an operation
// runs, held and handed on in the order they came once it has ended, so that
// the window can keep handling what the window system asks (paints, a close)
// during a long load. A click on one given button (EXIT) is not held: it asks
// for the end of the viewer at once.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace quilmo {

class HeldInput : public QObject {
  public:
    // `window` is the one whose input is held; a left click on `exit` calls
    // `exitAsked` instead.
    HeldInput(QWidget* window, QWidget* exit, std::function<void()> exitAsked);
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // From now on input to the window is held.
    void Hold();
    // Input is no longer held; what was is handed on, in order. Input held
    // while an operation that this starts runs is handed on by this same call.
    void Release();
    // Drops what is held (the viewer is ending).
    void Forget() { held_.clear(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    bool IsExitClick(QObject* watched, QEvent* event) const;
    void HandOn(Held& held);

    QWidget* window_;
    QPointer<QWidget> exit_;
    std::function<void()> exitAsked_;
    std::deque<Held> held_;
    bool holding_ = false;
    bool handingOn_ = false;
};

}  // namespace quilmo
