// The cloud backup of the full ledger (100001 + 100001 records) to a WebDAV server on
// this machine (`rclone serve webdav` on 127.0.0.1): the zip made from the files on disk,
// then uploaded under a temporary name, moved, listed back and the rotation done. The
// floors, in the same run: `rclone copy` of the same zip to the same served folder, and
// a PUT of it with curl; both start a process per copy, as a person's copy would.
#include "bench_data.h"

#include "backup/backup_archive.h"
#include "backup/dav_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString kUser = u"bench"_s;
const QString kPass = u"bench-pass"_s;

struct Server
{
    QTemporaryDir served;
    QTemporaryDir config;
    QProcess process;
    int port = 0;
    QString url;

    bool start()
    {
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            port = probe.serverPort();
        }
        process.start(u"rclone"_s,
                      {u"serve"_s, u"webdav"_s, served.path(), u"--addr"_s, u"127.0.0.1:%1"_s.arg(port), u"--user"_s,
                       kUser, u"--pass"_s, kPass, u"--config"_s, config.filePath(u"rclone.conf"_s)});
        if (!process.waitForStarted(10000))
            return false;
        for (int tries = 0; tries < 200; ++tries) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (socket.waitForConnected(100)) {
                url = u"http://127.0.0.1:%1/"_s.arg(port);
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }
    ~Server()
    {
        process.kill();
        process.waitForFinished();
    }
};

Server& server()
{
    static Server s;
    return s;
}

LedgerFixture& full()
{
    static LedgerFixture f(100001, false);
    return f;
}

// The zip of the full ledger, once, in a file for the floors.
QString zipFile()
{
    static QTemporaryDir dir;
    static const QString path = [&] {
        const QString file = dir.filePath(u"tallumo-20260101-000000.zip"_s);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(backup::makeZip(full().dir.path()).bytes);
        return file;
    }();
    return path;
}

// zip:1 the whole backup; zip:0 the upload of a zip made beforehand.
void BM_BackupFullLedger(benchmark::State& state)
{
    DavClient client;
    DavConfig config;
    config.url = server().url;
    config.user = kUser;
    config.password = kPass;
    config.folder = u"tallumo"_s;
    client.setConfig(config);
    // Every copy has a name of its own, also over repetitions: a name is never overwritten.
    static QDateTime when(QDate(2026, 1, 1), QTime(0, 0));
    qint64 bytes = 0;
    const backup::Zip prepared = state.range(0) ? backup::Zip() : backup::makeZip(full().dir.path());
    for (auto _ : state) {
        const backup::Zip zip = state.range(0) ? backup::makeZip(full().dir.path()) : prepared;
        bytes = zip.bytes.size();
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&client, &DavClient::finished, &loop, [&](const DavResult& result) {
            ok = result.ok;
            loop.quit();
        });
        when = when.addSecs(1);
        client.upload(zip.bytes, backup::copyName(when));
        loop.exec();
        if (!ok)
            state.SkipWithError("backup failed");
    }
    state.counters["zip_MiB"] = double(bytes) / (1024.0 * 1024.0);
}

// The zip alone: the ledger's files read and deflated.
void BM_ZipFullLedger(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(backup::makeZip(full().dir.path()).bytes.size());
}

void runProcess(benchmark::State& state, const QString& program, const QStringList& args)
{
    for (auto _ : state) {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            state.SkipWithError(
                qPrintable(u"%1 failed: %2"_s.arg(program, QString::fromLocal8Bit(process.readAllStandardError()))));
    }
}

void BM_FloorRcloneCopy(benchmark::State& state)
{
    QProcess obscure;
    obscure.start(u"rclone"_s, {u"obscure"_s, kPass});
    obscure.waitForFinished();
    const QString pass = QString::fromLatin1(obscure.readAllStandardOutput().trimmed());
    const QString remote = u":webdav,url='%1',user=%2,pass=%3:floor"_s.arg(server().url, kUser, pass);
    runProcess(state, u"rclone"_s,
               {u"copy"_s, zipFile(), remote, u"--config"_s, server().config.filePath(u"rclone.conf"_s)});
}

void BM_FloorCurlPut(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(u"curl"_s).isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    runProcess(state, u"curl"_s,
               {u"-sS"_s, u"-f"_s, u"-u"_s, kUser + u':' + kPass, u"-T"_s, zipFile(), server().url + u"floor.zip"_s});
}

BENCHMARK(BM_BackupFullLedger)->ArgName("zip")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipFullLedger)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorRcloneCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorCurlPut)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(u"rclone"_s).isEmpty() || !server().start()) {
        fprintf(stderr, "tallumo_bench_backup: rclone serve webdav could not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
