#pragma once

#include <QLabel>

// A label that answers clicks and double-clicks. Transparent unless given a
// background, so it can lie over a painted button as its click area.
//
// A double-click is one click, then one double-click: the first press and release
// click, the second press is the double-click and its release clicks nothing, so a
// click action never runs twice for one double-click.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    ClickLabel(const QString& objectName, const QString& caption, QWidget* parent);

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Set by the second press of a double-click until its button comes up.
    bool m_inDoubleClick = false;
};
