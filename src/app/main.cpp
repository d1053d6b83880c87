#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace {

// Without a display Qt would abort with a terse platform-plugin error; say plainly what is wrong.
bool displayAvailable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "kalVERO 2: brak ekranu graficznego (zmienne DISPLAY i WAYLAND_DISPLAY są puste).\n"
                     "kalVERO 2: no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set).\n");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    QApplication::setOrganizationName(QStringLiteral("Orvelt"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("kalVERO 2"));
    auto* label = new QLabel(QStringLiteral("kalVERO 2"), &window);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(24);
    label->setFont(f);
    window.setCentralWidget(label);
    window.resize(640, 400);
    window.show();
    return QApplication::exec();
}
