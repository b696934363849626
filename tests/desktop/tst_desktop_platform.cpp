// SPDX-License-Identifier: MIT
// The desktop facilities of the platform layer with the toolkit itself (file dialogs,
// message box, clipboard), and the rules behind the system members, called directly.

#include "component/kiv.h"
#include "component/kiv_p.h"
#include "desktop/system_services.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace Parlon;

namespace {

// Runs check on the modal dialog of the given type as soon as a nested event loop shows it,
// and closes the dialog if the check left it open (a failed check must not hang the test).
template<typename Dialog>
void whenShown(std::function<void(Dialog *)> check)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, check] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        check(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

} // namespace

class DesktopPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionTable_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("XP with a service pack") << 2 << 5 << 1 << 2600 << u"Service Pack 3"_s << 7
                                                << u"Your operating system is Windows XP, Ver: 2.5.1.2600  (Service Pack 3)."_s;
        QTest::newRow("a version after the table") << 2 << 6 << 2 << 9200 << QString() << 0
                                                   << u"Your operating system is not detected, Ver: 2.6.2.9200."_s;
        QTest::newRow("98") << 1 << 4 << 10 << 1998 << QString() << 2
                            << u"Your operating system is Windows 98, Ver: 1.4.10.1998."_s;
        QTest::newRow("NT 3 with any minor") << 2 << 3 << 10 << 528 << QString() << 4
                                             << u"Your operating system is Windows NT 3.51, Ver: 2.3.10.528."_s;
        QTest::newRow("another family") << 0 << 6 << 1 << 0 << u"Linux 6.1.0"_s << 0
                                        << u"Your operating system is not detected, Ver: 0.6.1.0  (Linux 6.1.0)."_s;
    }
    void versionTable()
    {
        QFETCH(int, family);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, build);
        QFETCH(QString, description);
        QFETCH(int, code);
        QFETCH(QString, text);
        const SystemInformation::OperatingSystemVersion version{family, major, minor, build, description};
        QCOMPARE(SystemServices::versionCode(version), code);
        QCOMPARE(SystemServices::versionText(version, QString(), u"Your operating system is"_s, u"not detected"_s), text);
    }

    void tickCountWraps_data()
    {
        QTest::addColumn<quint64>("milliseconds");
        QTest::addColumn<int>("tick");
        QTest::newRow("start") << Q_UINT64_C(0) << 0;
        QTest::newRow("highest positive") << Q_UINT64_C(0x7FFFFFFF) << 2147483647;
        QTest::newRow("negative after 24.9 days") << Q_UINT64_C(0x80000000) << int(-2147483647 - 1);
        QTest::newRow("last before the wrap") << Q_UINT64_C(0xFFFFFFFF) << -1;
        QTest::newRow("wrapped after 49.7 days") << Q_UINT64_C(0x100000000) << 0;
        QTest::newRow("second round") << Q_UINT64_C(0x100000005) << 5;
    }
    void tickCountWraps()
    {
        QFETCH(quint64, milliseconds);
        QFETCH(int, tick);
        QCOMPARE(SystemServices::tickCount(milliseconds), tick);
    }

    void editorCommandLine_data()
    {
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("program and option") << u"gvim -f"_s << u"vi"_s << QStringList{u"gvim"_s, u"-f"_s, u"/f"_s};
        QTest::newRow("single quotes") << u"'/opt/my editor/ed' -w"_s << QString() << QStringList{u"/opt/my editor/ed"_s, u"-w"_s, u"/f"_s};
        QTest::newRow("double quotes and escapes") << u"\"/a \\\"b\\\"\" c\\ d"_s << QString() << QStringList{u"/a \"b\""_s, u"c d"_s, u"/f"_s};
        QTest::newRow("nothing expanded") << u"$HOME/ed `x` $(y)"_s << QString() << QStringList{u"$HOME/ed"_s, u"`x`"_s, u"$(y)"_s, u"/f"_s};
        QTest::newRow("blank VISUAL falls back") << u"  "_s << u"nano"_s << QStringList{u"nano"_s, u"/f"_s};
        QTest::newRow("the opener") << QString() << QString() << QStringList{u"xdg-open"_s, u"/f"_s};
    }
    void editorCommandLine()
    {
        QFETCH(QString, visual);
        QFETCH(QString, editor);
        QFETCH(QStringList, command);
        const SystemServices::Command built = SystemServices::editorCommand(visual, editor, u"/f"_s);
        QCOMPARE(QStringList(built.program) + built.arguments, command);
    }

    void saveDialogOfTheToolkit()
    {
        QTemporaryDir folder;
        QWidget owner;
        owner.show();
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Save;
        request.owner = &owner;
        request.title = u"Spara fil som"_s;
        request.filters = {{u"Textfiler (*.txt)"_s, {u"*.txt"_s}}, {u"Alla filer (*.*)"_s, {u"*.*"_s}}};
        request.directory = folder.path();
        request.defaultSuffix = u"txt"_s;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            QCOMPARE(dialog->parentWidget(), &owner);
            QCOMPARE(dialog->windowTitle(), request.title);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            // "*.*" lets names without a dot through; only the descriptions are shown.
            QCOMPARE(dialog->nameFilters(), (QStringList{u"Textfiler (*.txt) (*.txt)"_s, u"Alla filer (*.*) (*)"_s}));
            QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
            dialog->selectFile(u"anteckningar"_s);
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(QtDialogs().show(request), QStringList{QDir(folder.path()).absoluteFilePath(u"anteckningar.txt"_s)});
    }

    void openAndFolderDialogsOfTheToolkit()
    {
        QTemporaryDir folder;
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Open;
        request.multipleSelection = true;
        request.directory = folder.path();
        whenShown<QFileDialog>([](QFileDialog *dialog) {
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            dialog->reject();
        });
        QCOMPARE(QtDialogs().show(request), QStringList());

        request.kind = FileDialogRequest::Kind::Folder;
        request.title = u"Välj en mapp"_s;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
            QCOMPARE(dialog->windowTitle(), request.title);
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(QtDialogs().show(request), QStringList{QDir(folder.path()).absolutePath()});
    }

    void messageBoxOfTheToolkitReadsRightToLeft()
    {
        QTemporaryDir home;
        qputenv("PARLON_HOME", QFile::encodeName(home.path()));
        Platform::instance()->setScripted(true);
        Kiv kiv;
        kiv.setSilentMode(true);
        Platform::instance()->setScripted(false);
        whenShown<QMessageBox>([](QMessageBox *box) {
            QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
            QCOMPARE(box->text(), u"שלום"_s);
            QCOMPARE(box->windowTitle(), u"ActiveX - Parlon"_s);
            QCOMPARE(box->icon(), QMessageBox::Information);
            box->button(QMessageBox::Ok)->click();
        });
        const int answer = kiv.MsgBoxW(u"שלום"_s, 64 | 0x100000);
        Platform::instance()->setScripted(true);
        QCOMPARE(answer, 1);
    }

    void defaultFilterFollowsTheInterfaceLanguage()
    {
        QTemporaryDir home;
        qputenv("PARLON_HOME", QFile::encodeName(home.path()));
        Platform::instance()->setScripted(true);
        Kiv kiv;
        KivPrivate *d = KivPrivate::get(&kiv);
        // What the interface-language switch does: new texts, then the filter made again.
        d->interfaceLanguage.interfaceTexts[55] = u"Textfiler"_s;
        d->interfaceLanguage.interfaceTexts[56] = u"Alla filer"_s;
        d->buildDefaultFileFilter();
        Platform::instance()->setDialogAnswers({QString()});
        int owner = 0;
        QString filter;
        QString title;
        kiv.ShowOpenW(&owner, &filter, &title);
        const QChar nul(0);
        QCOMPARE(filter, "Textfiler (*.txt)"_L1 + nul + "*.txt"_L1 + nul + "Alla filer (*.*)"_L1 + nul + "*.*"_L1);
    }

    void clipboardOfTheToolkit()
    {
        QtClipboard clipboard;
        const QString text = u"עברית 中文 ✓"_s;
        clipboard.setText(text);
        QCOMPARE(clipboard.text(), text);
        clipboard.setText(QString());
        QCOMPARE(clipboard.text(), QString());
    }
};

QTEST_MAIN(DesktopPlatformTest)
#include "tst_desktop_platform.moc"
