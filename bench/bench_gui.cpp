// Window timings on the offscreen platform: the login screen shown, and the
// anonymous login up to the summary shown with 100001 + 100001 records.
#include "bench_data.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "app/session.h"
#include "shell/main_window.h"
#include "ui/look.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

LedgerFixture& full()
{
    static LedgerFixture f(kLedgerSlots, false);
    return f;
}

void BM_StartToLoginShown(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        Session session(QDir(dir.path()).filePath(u"tallumo"_s));
        Program program(session);
        program.start();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(program.loginScreen()->isVisible());
        state.PauseTiming();
        program.loginScreen()->hide();
        state.ResumeTiming();
    }
}

void BM_AnonymousLoginToSummary(benchmark::State& state)
{
    const QString dir = full().dir.path();
    resetPeakResident();
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(QDir(dir).filePath(u"tallumo"_s));
        auto program = std::make_unique<Program>(*session);
        program->start();
        LoginScreen* login = program->loginScreen();
        QTest::mouseClick(login->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
        QWidget* anonymous = login->findChild<QWidget*>(u"Picture1"_s);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        QTest::mouseClick(anonymous, Qt::LeftButton);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(program->mainWindow()->findChild<QLabel*>(u"Label1"_s)->text().size());

        state.PauseTiming();
        program.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakResidentKiB()) / 1024.0;
}

} // namespace

BENCHMARK(BM_StartToLoginShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_AnonymousLoginToSummary)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyLook(app);
    setMessageHook([](const QString& text) { qWarning("message: %s", qPrintable(text)); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
