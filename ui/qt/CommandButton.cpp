#include "ui/qt/CommandButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/qt/FocusFrame.h"

namespace quilmo {

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
    // Enter presses the button that has the focus, as Space does. Outside a
    // dialog no button is ever pressed by Enter from elsewhere.
    setAutoDefault(true);
    setDefault(false);
}

void CommandButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(),
                         caption, QPalette::ButtonText);
    DrawFocusFrame(painter, *this, rect().adjusted(3, 3, -3, -3));
}

}  // namespace quilmo
