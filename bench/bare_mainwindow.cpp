// The floor of the program's start: a bare main window with an MDI area, shown maximized in
// the same style, nothing else (bench_startup runs it beside the program).
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QMainWindow w;
    w.setCentralWidget(new QMdiArea);
    w.showMaximized();
    return QApplication::exec();
}
