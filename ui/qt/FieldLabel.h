// FieldLabel.h: a status field's label, which always shows its whole text in
// its fixed rectangle: a text wider than the field is drawn in a smaller size
// of the field's font, as large as fits. The path field instead shows the end
// of a long path, from "…", so that the file name stays in view. text() stays
// the whole text either way.
#pragma once

#include <QFont>
#include <QLabel>

namespace quilmo {

class FieldLabel : public QLabel {
    Q_OBJECT

  public:
    enum class Fit { ShrinkFont, ElideStart };

    FieldLabel(Fit fit, QWidget* parent = nullptr);

    // What is drawn, and in which font.
    QString ShownText() const;
    QFont ShownFont() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Fit fit_;
};

// The largest size of `font`, down to a few pixels, in which `text` takes no
// more than `width` pixels.
QFont FittedFont(const QFont& font, const QString& text, int width);

}  // namespace quilmo
