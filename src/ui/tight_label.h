#pragma once

#include <QLabel>

// A plain-text label whose lines (split at CR LF or LF) stand closer together than the
// font's own spacing, so several lines fit a small area of a skinned window.
class TightLabel : public QLabel
{
    Q_OBJECT
public:
    TightLabel(const QString& objectName, QWidget* parent, int lineHeight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lineHeight;
};
