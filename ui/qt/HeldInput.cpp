#include "ui/qt/HeldInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace quilmo {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

}  // namespace

HeldInput::HeldInput(QWidget* window, QWidget* exit, std::function<void()> exitAsked)
    : window_(window), exit_(exit), exitAsked_(std::move(exitAsked)) {}

HeldInput::~HeldInput() {
    if (holding_) {
        qApp->removeEventFilter(this);
    }
}

void HeldInput::Hold() {
    if (!holding_) {
        holding_ = true;
        qApp->installEventFilter(this);
    }
}

void HeldInput::Release() {
    if (holding_) {
        holding_ = false;
        qApp->removeEventFilter(this);
    }
    if (handingOn_) {
        return;  // the call that hands on goes on with what came meanwhile
    }
    handingOn_ = true;
    while (!held_.empty() && !holding_) {
        Held held = std::move(held_.front());
        held_.pop_front();
        HandOn(held);
    }
    handingOn_ = false;
}

// The window system's input reaches the window's QWindow first, which hands it
// to the widget it is for; held there, it is handed on there again later.
bool HeldInput::eventFilter(QObject* watched, QEvent* event) {
    if (!holding_ || !IsUserInput(event->type()) || !watched->isWindowType()) {
        return false;
    }
    if (static_cast<QWindow*>(watched) != window_->windowHandle()) {
        return false;  // a message box of the operation, say
    }
    if (IsExitClick(watched, event)) {
        exitAsked_();
        return true;
    }
    held_.push_back(Held{watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

bool HeldInput::IsExitClick(QObject*, QEvent* event) const {
    if (event->type() != QEvent::MouseButtonRelease || exit_ == nullptr || !exit_->isEnabled()) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint at = window_->mapFromGlobal(mouse->globalPosition().toPoint());
    return window_->childAt(at) == exit_;
}

void HeldInput::HandOn(Held& held) {
    if (held.receiver == nullptr) {
        return;
    }
    // A press handed on here is not the window system's own, and Qt gives the
    // focus on a click only for those: the widget clicked takes it as it would.
    if (held.event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(held.event.get());
        QWidget* target =
            window_->childAt(window_->mapFromGlobal(mouse->globalPosition().toPoint()));
        while (target != nullptr && !(target->focusPolicy() & Qt::ClickFocus)) {
            target = target->isWindow() ? nullptr : target->parentWidget();
        }
        if (target != nullptr && target->isEnabled()) {
            target->setFocus(Qt::MouseFocusReason);
        }
    }
    QCoreApplication::sendEvent(held.receiver, held.event.get());
}

}  // namespace quilmo
