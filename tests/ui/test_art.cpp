// Every drawn picture has its logical size at ratio 1 and 2, is backed by size * ratio
// device pixels, and actually carries a drawing.
#include "ui/image_store.h"
#include "ui/look.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Describes one picture to check: its row name, how to draw it, its logical size and whether every
// pixel must be covered.
struct Case
{
    QString name;
    // Takes the device pixel ratio, so each case can be drawn at both ratios.
    std::function<QPixmap(qreal)> draw;
    QSize size;
    bool opaque; // window backgrounds fill every pixel: the windows have no frame of their own
};

// The list order fixes the indices stored in the data rows. everyPicture rebuilds the list and
// looks the case up by index, so the order must be the same on every call.
QList<Case> cases()
{
    QList<Case> all;
    // Numbered pictures 1 to 32 default to 72×18. The listed numbers are 72×16, and 31 and 32 are
    // 21×22.
    for (int n = 1; n <= 32; ++n) {
        QSize size(72, 18);
        if (n == 5 || n == 6 || n == 9 || n == 10 || n == 15 || n == 16 || (n >= 19 && n <= 24))
            size = QSize(72, 16);
        if (n >= 31)
            size = QSize(21, 22);
        all.append({u"Picture%1"_s.arg(n), [n](qreal r) { return art::numberedPicture(Picture(n), r); }, size, false});
    }
    // Each backdrop is paired with its logical size in pixels, and every backdrop is checked as
    // opaque.
    const std::pair<Backdrop, QSize> backdrops[] = {
        {Backdrop::Login, {375, 274}},          {Backdrop::Main, {276, 274}},
        {Backdrop::IncomeScreen, {373, 273}},   {Backdrop::ExpenseScreen, {373, 273}},
        {Backdrop::CategoryEditor, {373, 273}}, {Backdrop::AccountEditor, {373, 273}},
        {Backdrop::Help, {374, 273}},           {Backdrop::Mini, {255, 30}},
        {Backdrop::CategoryEditor, {373, 273}}, {Backdrop::Statistics, {373, 273}},
        {Backdrop::ReportWindow, {373, 273}},   {Backdrop::Finder, {520, 360}},
        {Backdrop::Budget, {600, 380}},         {Backdrop::Backup, {520, 360}},
    };
    for (const auto& [which, size] : backdrops)
        all.append({u"Backdrop%1"_s.arg(int(which)), [w = which](qreal r) { return art::backdrop(w, r); }, size, true});
    const std::pair<DesignPicture, QSize> designs[] = {
        {DesignPicture::CloseArrow, {23, 23}},   {DesignPicture::CategoryButton, {72, 16}},
        {DesignPicture::ExitButton, {72, 18}},   {DesignPicture::SaveButton, {68, 16}},
        {DesignPicture::FindButton, {56, 18}},   {DesignPicture::FindButtonPressed, {56, 18}},
        {DesignPicture::ExportButton, {70, 16}}, {DesignPicture::ExportButtonPressed, {70, 16}},
        {DesignPicture::ChartButton, {70, 16}},  {DesignPicture::ChartButtonPressed, {70, 16}},
        {DesignPicture::BudgetButton, {36, 16}}, {DesignPicture::BudgetButtonPressed, {36, 16}},
        {DesignPicture::BackupButton, {44, 16}}, {DesignPicture::BackupButtonPressed, {44, 16}},
    };
    for (const auto& [which, size] : designs)
        all.append({u"Design%1"_s.arg(int(which)), [w = which](qreal r) { return art::design(w, r); }, size, false});
    // The ratio is ignored: the cursor and the icon come at one fixed pixel size.
    all.append({u"HandCursor"_s, [](qreal) { return art::handCursor(); }, {32, 32}, false});
    all.append({u"ProgramIcon"_s, [](qreal) { return art::icon(64); }, {64, 64}, false});
    return all;
}

} // namespace

class TestArt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt's own dialogs and buttons read in Chinese whatever the locale (the tests run in C).
    void standardTextsInChinese()
    {
        // The call must succeed even though the tests run in the C locale.
        QVERIFY(loadQtChinese(*qApp));
        QVERIFY(loadQtChinese(*qApp)); // once is enough; a second call changes nothing
        QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), u"是(&Y)"_s);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), u"查找范围："_s);
    }
    void everyPicture_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("ratio");
        const QList<Case> all = cases();
        // Each case gets two rows, named like "Picture1@2", holding its index and the ratio.
        for (int i = 0; i < all.size(); ++i)
            for (qreal ratio : {1.0, 2.0})
                QTest::newRow(qPrintable(u"%1@%2"_s.arg(all[i].name).arg(ratio))) << i << ratio;
    }

    void everyPicture()
    {
        QFETCH(int, index);
        QFETCH(qreal, ratio);
        const Case c = cases().at(index);
        const QPixmap pm = c.draw(ratio);
        // The cursor and the icon are always drawn at their size in device pixels.
        const qreal expectedRatio = c.name == u"HandCursor"_s || c.name == u"ProgramIcon"_s ? 1.0 : ratio;
        // deviceIndependentSize divides the pixel size by the ratio, so a 72×18 picture at ratio 2
        // must be 144×36 device pixels yet still report 72×18.
        QCOMPARE(pm.deviceIndependentSize().toSize(), c.size);
        QCOMPARE(pm.size(), c.size * expectedRatio);

        // Converting to ARGB32 makes pixel() return the alpha along with the colour, whatever
        // format the pixmap held.
        const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> colours;
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                colours.insert(px);
                covered += qAlpha(px) > 0;
            }
        // At least four distinct pixel values, counting alpha, rule out an empty or single-colour
        // fill.
        QVERIFY2(colours.size() >= 4, "the picture is blank");
        // Integer division sets the bar: a 72×18 picture has 1296 pixels, so more than 259 must be
        // non-transparent.
        QVERIFY(covered > image.width() * image.height() / 5);
        if (c.opaque) {
            // For opaque backdrops every single pixel must have some alpha.
            QCOMPARE(covered, image.width() * image.height());
        }
    }
};

QTEST_MAIN(TestArt)
#include "test_art.moc"
