#pragma once

#include <QLabel>

// A plain-text label whose lines (split at CR LF or LF) stand closer together than the
// font's own spacing, so several lines fit a small area of a skinned window.
//
// Every line is shown whole: when the widest line or the lines together do not fit the
// label at its font, the font is made smaller, down to a legible minimum; a line that
// is still too wide then ends in "…" and the whole text goes into the tool tip.
class TightLabel : public QLabel
{
    Q_OBJECT
public:
    // lineHeight is the distance of the lines, in pixels, at the label's own font.
    TightLabel(const QString& objectName, QWidget* parent, int lineHeight);

    // Shows the text (and keeps it as the label's text), fitted as above.
    void showText(const QString& text);

    // The font the lines are drawn in and the lines as drawn, after fitting.
    QFont shownFont() const;
    QStringList shownLines() const;

    // The smallest pixel size the label shrinks its font to.
    static constexpr int kMinimumPixelSize = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    int m_lineHeight;
    QString m_fittedText;
    int m_shownLineHeight;
    QFont m_shownFont;
    QStringList m_shownLines;
};
