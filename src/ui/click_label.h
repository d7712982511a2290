#pragma once

#include <QLabel>

// A label that answers clicks and double-clicks. Transparent unless given a
// background, so it can lie over a painted button as its click area.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    ClickLabel(const QString& objectName, const QString& caption, QWidget* parent);

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
