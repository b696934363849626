// Tessaly: the desktop translator. It takes no command line and keeps no settings; all that
// persists belongs to the component.

#include "early_start.h"
#include "frmu.h"
#include "tool_windows.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    EarlyStart::begin();
    QApplication app(argc, argv);
    EarlyStart::setUpApplication();

    frmU window;
    if (!window.isValid()) {
        QMessageBox::critical(nullptr, QStringLiteral("Tessaly"),
                              QStringLiteral("The translation component could not be loaded.\n\n%1").arg(window.errorString()));
        return 1;
    }
    installToolWindows(window);
    window.show();
    return app.exec();
}
