// Tessaly: the desktop translator. It takes no command line and keeps no settings; all that
// persists belongs to the component.

#include "application_setup.h"
#include "frmu.h"
#include "tool_windows.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();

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
