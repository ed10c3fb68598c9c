// FieldLabel.h: a status field's label, in its fixed rectangle, its text on
// the baseline that the field's own font gives, which is that of the caption
// beside it. A number too wide for the field is drawn narrower first (a
// condensed face of the font where one is installed, then tighter letter
// spacing) and only then smaller, down to 80 % of the field's size; where
// even that cannot hold it, the field shows "…" and the end of the text. The
// path field shows the end of a long path after "…" in its own font, so that
// the file name stays in view. A field cut so shows its whole text in a
// tooltip; text() stays the whole text either way.
#pragma once

#include <QFont>
#include <QLabel>

class QPainter;

namespace quilmo {

class FieldLabel : public QLabel {
    Q_OBJECT

  public:
    enum class Fit { Narrow, ElideStart };

    FieldLabel(Fit fit, QWidget* parent = nullptr);

    // What is drawn, and in which font.
    QString ShownText() const;
    QFont ShownFont() const;
    // Whether the text is cut, and so shown whole only in the tooltip.
    bool IsCut() const;
    // Where the text's baseline lies, in the label's pixels.
    int Baseline() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Shown {
        QString Text;
        QFont Font;
        bool Cut = false;
    };
    Shown Fitted() const;
    void DrawBox(QPainter& painter) const;

    Fit fit_;
};

// The first of the narrowings above in which `text` takes no more than
// `width` pixels: `font` itself where the text fits in it, else a condensed
// face, then letter spacing of 95 and 90 %, at each size from `font`'s down
// to 80 % of it. Where none holds the text, the narrowest of them, with
// Fits false.
struct FontFit {
    QFont Font;
    bool Fits = false;
};
FontFit FittedFont(const QFont& font, const QString& text, int width);

}  // namespace quilmo
