#include "ui/qt/FieldLabel.h"

#include <cmath>

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

namespace quilmo {

namespace {

// Tighter spacings than these let the bold digits touch.
constexpr int LETTER_SPACINGS[] = {100, 95, 90};
// A size below this share of the field's own reads as another number.
constexpr double SMALLEST_SHARE = 0.8;

int PixelSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

bool Fits(const QFont& font, const QString& text, int width) {
    return QFontMetrics(font).horizontalAdvance(text) <= width;
}

// A leading blank is the place of a minus sign; where room is short it is
// left out, as it shows nothing.
QString WithoutLeadingBlanks(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' ')) {
        ++start;
    }
    return text.mid(start);
}

}  // namespace

FontFit FittedFont(const QFont& font, const QString& text, int width) {
    if (Fits(font, text, width)) {
        return {font, true};
    }
    QFont face = font;
    if (font.stretch() == QFont::AnyStretch || font.stretch() > QFont::Condensed) {
        QFont condensed = font;
        condensed.setStretch(QFont::Condensed);
        if (QFontMetrics(condensed).horizontalAdvance(text) <
            QFontMetrics(font).horizontalAdvance(text)) {
            face = condensed;
        }
    }
    const int largest = PixelSize(font);
    const int smallest = static_cast<int>(std::ceil(largest * SMALLEST_SHARE - 1e-9));
    QFont tried = face;
    for (int pixels = largest; pixels >= smallest; --pixels) {
        for (int spacing : LETTER_SPACINGS) {
            tried = face;
            tried.setPixelSize(pixels);
            tried.setLetterSpacing(QFont::PercentageSpacing, spacing);
            if (Fits(tried, text, width)) {
                return {tried, true};
            }
        }
    }
    return {tried, false};
}

FieldLabel::FieldLabel(Fit fit, QWidget* parent) : QLabel(parent), fit_(fit) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
}

FieldLabel::Shown FieldLabel::Fitted() const {
    const int width = contentsRect().width();
    const QString whole = text();
    if (fit_ == Fit::ElideStart) {
        const QString shown = fontMetrics().elidedText(whole, Qt::ElideLeft, width);
        return {shown, font(), shown != whole};
    }
    if (Fits(font(), whole, width)) {
        return {whole, font(), false};
    }
    const QString number = WithoutLeadingBlanks(whole);
    const FontFit fitted = FittedFont(font(), number, width);
    if (fitted.Fits) {
        return {number, fitted.Font, false};
    }
    return {QFontMetrics(fitted.Font).elidedText(number, Qt::ElideLeft, width), fitted.Font, true};
}

QString FieldLabel::ShownText() const {
    return Fitted().Text;
}

QFont FieldLabel::ShownFont() const {
    return Fitted().Font;
}

bool FieldLabel::IsCut() const {
    return Fitted().Cut;
}

// The field's own font sets the baseline whatever font the text is drawn in,
// so that a narrowed number stands on the line of its caption.
int FieldLabel::Baseline() const {
    return contentsRect().top() + fontMetrics().ascent();
}

bool FieldLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        setToolTip(IsCut() ? text() : QString());
    }
    return QLabel::event(event);
}

// The path field's box is one closed outline, in the lines that the frame's
// own four edges give at whole device pixel ratios: at a ratio such as 1.25
// those edges, drawn one by one, can lose one where the field's edge falls
// between two of the screen's pixels.
void FieldLabel::DrawBox(QPainter& painter) const {
    if (frameShape() != QFrame::Box) {
        return;
    }
    const qreal width = lineWidth();
    painter.save();
    painter.setPen(QPen(palette().color(foregroundRole()), width, Qt::SolidLine, Qt::SquareCap,
                        Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
    painter.restore();
}

void FieldLabel::paintEvent(QPaintEvent*) {
    const Shown shown = Fitted();
    QPainter painter(this);
    DrawBox(painter);
    painter.setClipRect(contentsRect());
    painter.setFont(shown.Font);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QPoint(contentsRect().left(), Baseline()), shown.Text);
}

}  // namespace quilmo
