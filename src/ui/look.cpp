#include "ui/look.h"

#include <QApplication>
#include <QFont>

using namespace Qt::StringLiterals;

void applyLook(QApplication& app)
{
    QFont font(u"Noto Sans CJK SC"_s);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    app.setFont(font);
    app.setStyleSheet(uR"(
QLineEdit, QComboBox, QPlainTextEdit {
    background: white;
    border: 1px solid #8aa88a;
    border-radius: 2px;
    padding: 0px 3px;
    selection-background-color: #3d7a4a;
}
QLineEdit:focus, QComboBox:focus { border: 1px solid #2f6b3a; }
QLineEdit:disabled { background: #eef2ee; color: #6a7a6a; }
QToolTip { color: #1f3a24; background: #fbfdf6; border: 1px solid #8aa88a; padding: 2px; }
)"_s);
}

const QString kEditingScreenStyle = u"QLabel { color: rgb(0,128,0); } QLineEdit, QComboBox { color: rgb(0,128,0); }"
                                    u"QPushButton { background: white; color: rgb(0,80,0); border: 1px solid #8aa88a;"
                                    u" border-radius: 2px; font-size: 11px; }"
                                    u"QPushButton:focus { border: 1px solid #2f6b3a; background: #eef7ec; }"
                                    u"QPushButton:pressed { background: #dfeedd; }"_s;
