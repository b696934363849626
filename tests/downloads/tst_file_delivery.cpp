// SPDX-License-Identifier: MIT
// Putting a finished download's data into its target: what the target, its backup and the
// read's file hold after a placement that succeeds, and after one that fails at each step.
// The downloads' own tests cover naming, folders and what the host is told.

#include "private_component.h"

#include "downloads/download_texts.h"
#include "downloads/file_delivery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Parlon::DownloadRecord;
using Parlon::FileDelivery;
namespace RuntimeError = Parlon::RuntimeError;

namespace {

const QByteArray OldContent = "what the target held before";
const QByteArray NewContent = "the downloaded data";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool executable(const QString &path)
{
    return QFile::permissions(path) & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

} // namespace

class FileDeliveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        component = std::make_unique<PrivateComponent>();
        component->d->state().silentMode = true;
        delivery = std::make_unique<FileDelivery>(*component->d, nullptr);
    }
    void init()
    {
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(work->isValid());
        QVERIFY(QDir(work->path()).mkpath(u"reads"_s));
        QVERIFY(QDir(work->path()).mkpath(u"target"_s));
    }

    void placement_data()
    {
        QTest::addColumn<bool>("moveData"); // DeleteCachedDataWhenDone
        QTest::addColumn<bool>("backup");   // CreateBackupIfFileExists
        QTest::addColumn<bool>("targetExisted");
        QTest::addColumn<QStringList>("filesAfter");
        const QStringList withBackup{u"file.bin"_s, u"file.bin [Backup 1].bin"_s};
        QTest::newRow("copied, old target kept as backup") << false << true << true << withBackup;
        QTest::newRow("moved, old target kept as backup") << true << true << true << withBackup;
        QTest::newRow("copied over the old target") << false << false << true << QStringList{u"file.bin"_s};
        QTest::newRow("moved over the old target") << true << false << true << QStringList{u"file.bin"_s};
        QTest::newRow("moved to a new target") << true << true << false << QStringList{u"file.bin"_s};
    }
    void placement()
    {
        QFETCH(bool, moveData);
        QFETCH(bool, backup);
        QFETCH(bool, targetExisted);
        QFETCH(QStringList, filesAfter);
        const QString source = work->filePath(u"reads/answer"_s);
        QVERIFY(writeFile(source, NewContent));
        // The read's file may carry any permission: the saved file is never a program.
        QVERIFY(QFile::setPermissions(source, QFile::permissions(source) | QFileDevice::ExeOwner));
        DownloadRecord record;
        record.SaveToFile = work->filePath(u"target/file.bin"_s);
        record.DeleteCachedDataWhenDone = moveData;
        record.CreateBackupIfFileExists = backup;
        if (targetExisted)
            QVERIFY(writeFile(record.SaveToFile, OldContent));

        const Parlon::SaveFailure failure = delivery->place(record, source);

        QCOMPARE(failure.number, 0);
        QCOMPARE(readFile(record.SaveToFile), NewContent);
        QVERIFY(!executable(record.SaveToFile));
        QCOMPARE(QDir(work->filePath(u"target"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name), filesAfter);
        if (filesAfter.size() > 1)
            QCOMPARE(readFile(work->filePath(u"target/"_s) + filesAfter.at(1)), OldContent);
        QCOMPARE(QFile::exists(source), !moveData);
    }

    // A read whose file already is the target (a host pointed SaveToFile at it): the data stays
    // where it is, even when the read's file is to be removed.
    void dataAlreadyInTheTarget_data()
    {
        QTest::addColumn<bool>("moveData");
        QTest::newRow("kept") << false;
        QTest::newRow("moved") << true;
    }
    void dataAlreadyInTheTarget()
    {
        QFETCH(bool, moveData);
        DownloadRecord record;
        record.SaveToFile = work->filePath(u"target/file.bin"_s);
        record.DeleteCachedDataWhenDone = moveData;
        QVERIFY(writeFile(record.SaveToFile, NewContent));
        QCOMPARE(delivery->place(record, record.SaveToFile).number, 0);
        QCOMPARE(readFile(record.SaveToFile), NewContent);
        QCOMPARE(QDir(work->filePath(u"target"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"file.bin"_s});
    }

    // A placement that fails leaves the old target as it was, writes nothing beside it, and
    // keeps the read's file for another try.
    void failures_data()
    {
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<bool>("targetIsFolder");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<bool>("moveData");
        QTest::addColumn<int>("number");
        // The numbered backup's name is longer than a file name may be, so no backup can be
        // made while the target itself stays valid.
        const QString longName = QString(240, u'n') + u".bin"_s;
        QTest::newRow("target is a folder") << u"file.bin"_s << true << true << false << int(RuntimeError::PathFileAccess);
        QTest::newRow("read's file gone") << u"file.bin"_s << false << false << false << int(RuntimeError::FileNotFound);
        QTest::newRow("no backup possible, copying") << longName << false << true << false
                                                     << int(RuntimeError::FileAlreadyExists);
        QTest::newRow("no backup possible, moving") << longName << false << true << true
                                                    << int(RuntimeError::FileAlreadyExists);
    }
    void failures()
    {
        QFETCH(QString, targetName);
        QFETCH(bool, targetIsFolder);
        QFETCH(bool, sourceExists);
        QFETCH(bool, moveData);
        QFETCH(int, number);
        const QString source = work->filePath(u"reads/answer"_s);
        if (sourceExists)
            QVERIFY(writeFile(source, NewContent));
        DownloadRecord record;
        record.SaveToFile = work->filePath(u"target/"_s + targetName);
        record.DeleteCachedDataWhenDone = moveData;
        record.CreateBackupIfFileExists = true;
        if (targetIsFolder)
            QVERIFY(QDir().mkpath(record.SaveToFile));
        else
            QVERIFY(writeFile(record.SaveToFile, OldContent));

        const Parlon::SaveFailure failure = delivery->place(record, source);

        QCOMPARE(failure.number, number);
        QCOMPARE(failure.description, Parlon::runtimeErrorText(number));
        QCOMPARE(QDir(work->filePath(u"target"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{targetName});
        if (!targetIsFolder)
            QCOMPARE(readFile(record.SaveToFile), OldContent);
        QCOMPARE(QFile::exists(source), sourceExists);
    }

    void cleanupTestCase()
    {
        delivery.reset();
        component.reset();
    }

private:
    std::unique_ptr<PrivateComponent> component;
    std::unique_ptr<FileDelivery> delivery;
    std::unique_ptr<QTemporaryDir> work;
};

QTEST_MAIN(FileDeliveryTest)
#include "tst_file_delivery.moc"
