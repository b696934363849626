// SPDX-License-Identifier: MIT
// Replays the fuzzing seeds and every input that once broke a reader through the same entries
// the fuzzer drives, in the normal build (and so under the sanitizers in the sanitizer build).
#include "fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyInputIsReadCleanly_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        const QDir root(QStringLiteral(PARLON_FUZZ_DIR));
        for (int t = 0; t < int(std::size(ParlonFuzz::targets)); ++t) {
            const QString name = QString::fromLatin1(ParlonFuzz::targets[t].name);
            int found = 0;
            for (const QString &set : {u"corpus"_s, u"regressions"_s}) {
                const QDir folder(root.filePath(set + u'/' + name));
                for (const QString &file : folder.entryList(QDir::Files, QDir::Name)) {
                    QTest::addRow("%s/%s/%s", qPrintable(set), qPrintable(name), qPrintable(file))
                        << t << folder.filePath(file);
                    ++found;
                }
            }
            // A target without seeds would pass here without reading anything.
            if (found == 0)
                QTest::addRow("%s has no seeds", qPrintable(name)) << t << QString();
        }
    }

    void everyInputIsReadCleanly()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QVERIFY2(!path.isEmpty(), "every target has a seed corpus");
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray input = file.readAll();
        // Aborts, with the broken property, on a fault; otherwise it only returns.
        const int result = ParlonFuzz::targets[target].entry(reinterpret_cast<const std::uint8_t *>(input.constData()),
                                                             std::size_t(input.size()));
        QVERIFY(result == 0 || result == -1);
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzz_corpus.moc"
