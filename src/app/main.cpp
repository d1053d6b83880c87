#include <cstdio>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include "app/shell/appicons.h"
#include "app/shell/frmmain.h"
#include "app/shell/programhelp.h"
#include "app/shell/qttranslations.h"
#include "app/shell/shellcommand.h"
#include "app/shell/singleinstance.h"
#include "app/wiring/dokwindowwiring.h"

namespace {

// Without a display Qt would abort with a terse platform-plugin error; say plainly what is wrong.
bool displayAvailable()
{
    // An explicitly chosen platform, such as "offscreen", may need no display server.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A session bus that is there: its address is given or its socket is in the runtime folder.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && ::access((runtime + "/bus").constData(), F_OK) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2)
        if (const int status = AnswerInfoOption(argv[1]); status >= 0)
            return status;
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "kalVERO 2: brak ekranu graficznego (zmienne DISPLAY i WAYLAND_DISPLAY są puste).\n"
                     "kalVERO 2: no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set).\n");
        return 1;
    }

    // Without a session bus there is no desktop menu bar to hand the menus to; Qt would otherwise
    // try to start a bus to ask for one while the main window is being built.
    if (!sessionBusKnown())
        QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    QApplication::setOrganizationName(QStringLiteral("Orvelt"));
    QApplication::setDesktopFileName(QStringLiteral("kalvero2"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(AppIcon());

    // Files are named relative to where the user started the program, also when a running
    // instance takes them over.
    QStringList args = QApplication::arguments().mid(1);
    args = AbsoluteEntries(args, QDir::currentPath());

    TSingleInstance instance;
    if (instance.HandOverOrListen(args))
        return 0;

    TfrmMain window(TAppEnvironment::Default());
    InstallDokWindows(window, [&window](TFrmDokBase* w) { window.AddDokWindow(w); });
    window.SetStartArgs(args);
    QObject::connect(&instance, &TSingleInstance::received, &window, &TfrmMain::HandOverReceived);
    // Qt's own translations are read while the display maps the window: queued before show(),
    // so they are in force before the start-up work the window queues when it is shown (the
    // splash, the database, the first dialogs).
    QTimer::singleShot(0, &window, [&app, &window] {
        if (!LoadQtTranslations(app))
            window.LogInfo(QStringLiteral("Qt"), QStringLiteral("Brak polskich tłumaczeń Qt (pakiet qt6-translations-l10n); "
                                                               "okna dialogowe Qt pozostaną po angielsku."));
    });
    window.show();
    return QApplication::exec();
}
