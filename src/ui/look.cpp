/*
 * Sets up the program-wide appearance: one antialiased 12-pixel CJK font and a style sheet for
 * text fields, combo boxes and tooltips, then Qt's own Chinese translation. loadQtChinese keeps
 * the translator as a named child of the application, so repeated calls load it only once. The
 * file also holds the green style string for the editing screens and a factory for plain word
 * buttons.
 */
#include "ui/look.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

using namespace Qt::StringLiterals;

void applyLook(QApplication& app)
{
    QFont font(u"Noto Sans CJK SC"_s);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    // The font is set on the application, so every widget starts from it unless a style sheet
    // overrides it.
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
    // Its result is ignored here: without the translation the program still runs, only with Qt's
    // texts untranslated.
    loadQtChinese(app);
}

bool loadQtChinese(QCoreApplication& app)
{
    // Qt's own texts (the file dialog, the buttons of standard dialogs, the context menu
    // of a text field) are in Chinese like the rest of the program, whatever the locale.
    const QString name = u"qtbase_zh_CN"_s;
    // The translator is found again by its object name, so a second call returns true without
    // loading a second copy.
    if (app.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto* loaded = new QTranslator(&app);
    loaded->setObjectName(name);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // A translator that fails to load or install is deleted at once, leaving no unnamed child
    // behind; the next call tries again.
    if (!loaded->load(name, folder) || !QCoreApplication::installTranslator(loaded)) {
        delete loaded;
        return false;
    }
    return true;
}

const QString kEditingScreenStyle = u"QLabel { color: rgb(0,128,0); } QLineEdit, QComboBox { color: rgb(0,128,0); }"
                                    u"QPushButton { background: white; color: rgb(0,80,0); border: 1px solid #8aa88a;"
                                    u" border-radius: 2px; font-size: 11px; }"
                                    u"QPushButton:focus { border: 1px solid #2f6b3a; background: #eef7ec; }"
                                    u"QPushButton:pressed { background: #dfeedd; }"_s;

QPushButton* makeTextButton(QWidget* parent, const QString& name, const QString& text, const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // TabFocus alone: Tab reaches the button, a click does not move the focus to it.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}
