// The window layer's keyboard: picture buttons and click areas are reached with Tab,
// pressed with Space or Enter and show a focus mark; Esc closes a window by its arrow.
#include "gui_support.h"

#include "ui/click_label.h"
#include "ui/image_store.h"
#include "ui/picture_button.h"
#include "ui/skinned_window.h"

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QPixmap filled(QColor colour)
{
    QPixmap p(72, 18);
    p.fill(colour);
    return p;
}

// A window with a field, a picture button with a pressed picture, a click label and an
// arrow that hides the window.
struct TestWindow
{
    SkinnedWindow window{u"probe"_s, 5595, 4095};
    QLineEdit* field = new QLineEdit(&window);
    PictureButton* button = new PictureButton(u"Picture2"_s, &window);
    ClickLabel* label = new ClickLabel(u"Label4"_s, u"+1"_s, &window);
    PictureButton* arrow = new PictureButton(u"Picture1"_s, &window);

    TestWindow()
    {
        field->setObjectName(u"Text1"_s);
        placeTwips(field, 300, 300, 1500, 270);
        button->setPictures([] { return filled(Qt::white); }, [] { return filled(Qt::black); });
        placeTwips(button, 300, 900, 1080, 270);
        placeTwips(label, 300, 1500, 450, 255);
        placeTwips(arrow, 5040, 180, 345, 345);
        QObject::connect(arrow, &PictureButton::clicked, &window, &QWidget::hide);
        window.setCloseButton(arrow);
        window.show();
        activate(&window);
        field->setFocus();
    }
};

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabVisitsButtonsAndLabelsButAClickLeavesTheFocus();
    void spaceAndEnterPressAButton();
    void spaceAndEnterPressALabel();
    void focusMarkOnlyForTheKeyboard();
    void escapePressesTheArrow();
    void escapeThatAControlUsesIsLeftToIt();
};

// Tab goes field → button → label → arrow → field; disabled and hidden controls are
// passed over. A mouse click on a button or label leaves the focus in the field.
void TestKeyboard::tabVisitsButtonsAndLabelsButAClickLeavesTheFocus()
{
    TestWindow t;
    QTest::mouseClick(t.button, Qt::LeftButton);
    QTest::mouseClick(t.label, Qt::LeftButton);
    QCOMPARE(focused(), t.field);

    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), t.button);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), t.label);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), t.arrow);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), t.field);

    t.button->setEnabled(false);
    t.label->hide();
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), t.arrow);
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), t.field);
}

// Space shows the pressed picture while it is held and clicks at the release, as the
// mouse does; Enter clicks at once, and once however long it is held.
void TestKeyboard::spaceAndEnterPressAButton()
{
    TestWindow t;
    QSignalSpy clicks(t.button, &PictureButton::clicked);
    t.button->setFocus(Qt::TabFocusReason);
    const QImage normal = t.button->shownPicture().toImage();

    QTest::keyPress(t.button, Qt::Key_Space);
    QVERIFY(t.button->shownPicture().toImage() != normal);
    QCOMPARE(clicks.count(), 0);
    QTest::keyRelease(t.button, Qt::Key_Space);
    QCOMPARE(t.button->shownPicture().toImage(), normal);
    QCOMPARE(clicks.count(), 1);

    QTest::keyPress(t.button, Qt::Key_Return);
    QCOMPARE(clicks.count(), 2);
    QTest::sendKeyEvent(QTest::Press, t.button, Qt::Key_Return, QString(), Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(t.button, &repeat);
    QTest::keyRelease(t.button, Qt::Key_Return);
    QCOMPARE(clicks.count(), 3);
    QTest::keyClick(t.button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks.count(), 4);

    // Other keys do nothing to it.
    QTest::keyClick(t.button, Qt::Key_A);
    QCOMPARE(clicks.count(), 4);
}

void TestKeyboard::spaceAndEnterPressALabel()
{
    TestWindow t;
    QSignalSpy clicks(t.label, &ClickLabel::clicked);
    QSignalSpy doubleClicks(t.label, &ClickLabel::doubleClicked);
    t.label->setFocus(Qt::TabFocusReason);
    QTest::keyClick(t.label, Qt::Key_Space);
    QTest::keyClick(t.label, Qt::Key_Return);
    QTest::keyClick(t.label, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(doubleClicks.count(), 0);

    // A label whose action is its double-click gets that from the keys.
    t.label->setKeyDoubleClicks(true);
    QTest::keyClick(t.label, Qt::Key_Return);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(doubleClicks.count(), 1);
}

// The mark shows where Tab (or the program) put the focus, not where the window put it
// when it became active while nobody used a key in it; it goes with the focus.
void TestKeyboard::focusMarkOnlyForTheKeyboard()
{
    SkinnedWindow window(u"probe"_s, 3000, 1500);
    auto* button = new PictureButton(u"Picture1"_s, &window);
    button->setPictures([] { return filled(Qt::white); });
    placeTwips(button, 300, 300, 1080, 270);
    auto* label = new ClickLabel(u"Label1"_s, QString(), &window);
    placeTwips(label, 300, 900, 1080, 270);
    const QImage plainButton = button->grab().toImage();
    const QImage plainLabel = label->grab().toImage();

    window.show();
    QVERIFY(activate(&window));
    QCOMPARE(focused(), button); // the window's first control, given at activation
    QCOMPARE(button->grab().toImage(), plainButton);

    QTest::keyClick(&window, Qt::Key_Tab);
    QCOMPARE(focused(), label);
    QCOMPARE(button->grab().toImage(), plainButton);
    const QImage markedLabel = label->grab().toImage();
    QVERIFY(markedLabel != plainLabel);
    // The mark lies along the edge, in the dark green of a focused field.
    QCOMPARE(markedLabel.pixelColor(markedLabel.width() / 2, 1).rgb(), QColor(0x2f, 0x6b, 0x3a).rgb());

    QTest::keyClick(&window, Qt::Key_Tab);
    QCOMPARE(focused(), button);
    QVERIFY(button->grab().toImage() != plainButton);
    QCOMPARE(label->grab().toImage(), plainLabel);

    // The program moving the focus shows the mark too.
    SkinnedWindow other(u"probe2"_s, 3000, 1500);
    auto* otherButton = new PictureButton(u"Picture1"_s, &other);
    otherButton->setPictures([] { return filled(Qt::white); });
    placeTwips(otherButton, 300, 300, 1080, 270);
    auto* field = new QLineEdit(&other);
    placeTwips(field, 300, 900, 1080, 270);
    other.show();
    QVERIFY(activate(&other));
    field->setFocus();
    const QImage plainOther = otherButton->grab().toImage();
    otherButton->setFocus();
    QVERIFY(otherButton->grab().toImage() != plainOther);
}

// Esc anywhere in the window, in a field or on a button, closes it by its arrow, as a
// click on the arrow does; a window without an arrow ignores Esc.
void TestKeyboard::escapePressesTheArrow()
{
    TestWindow t;
    QSignalSpy arrowClicks(t.arrow, &PictureButton::clicked);
    QTest::keyClick(t.field, Qt::Key_Escape);
    QVERIFY(t.window.isHidden());
    QCOMPARE(arrowClicks.count(), 1);

    t.window.show();
    activate(&t.window);
    t.button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(t.button, Qt::Key_Escape);
    QVERIFY(t.window.isHidden());

    // Esc with a modifier is another key.
    t.window.show();
    activate(&t.window);
    QTest::keyClick(t.field, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(t.window.isVisible());

    SkinnedWindow plain(u"plain"_s, 3000, 1500);
    auto* field = new QLineEdit(&plain);
    plain.show();
    activate(&plain);
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(plain.isVisible());
}

// A table cancelling the edit of a cell keeps its Esc: the edit ends, the window stays.
void TestKeyboard::escapeThatAControlUsesIsLeftToIt()
{
    TestWindow t;
    auto* table = new QTableWidget(2, 2, &t.window);
    table->setItem(0, 0, new QTableWidgetItem(u"购物"_s));
    placeTwips(table, 300, 2000, 4000, 1500);
    table->show();
    table->setFocus();
    table->setCurrentCell(0, 0);
    table->editItem(table->item(0, 0));
    QWidget* editor = focused();
    QVERIFY(editor && editor != table);
    typeText(editor, u"餐饮"_s);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(t.window.isVisible());
    QCOMPARE(table->item(0, 0)->text(), u"购物"_s);
    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(t.window.isHidden());
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
