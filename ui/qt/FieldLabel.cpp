#include "ui/qt/FieldLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace quilmo {

namespace {

constexpr int SMALLEST_PIXELS = 4;

}  // namespace

QFont FittedFont(const QFont& font, const QString& text, int width) {
    QFont fitted = font;
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    while (pixels > SMALLEST_PIXELS && QFontMetrics(fitted).horizontalAdvance(text) > width) {
        --pixels;
        fitted.setPixelSize(pixels);
    }
    return fitted;
}

FieldLabel::FieldLabel(Fit fit, QWidget* parent) : QLabel(parent), fit_(fit) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
}

QString FieldLabel::ShownText() const {
    if (fit_ == Fit::ElideStart) {
        return fontMetrics().elidedText(text(), Qt::ElideLeft, contentsRect().width());
    }
    return text();
}

QFont FieldLabel::ShownFont() const {
    if (fit_ == Fit::ElideStart) {
        return font();
    }
    return FittedFont(font(), text(), contentsRect().width());
}

void FieldLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(ShownFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

}  // namespace quilmo
