// The floor of the start-up and memory figures: the least a Qt Widgets
// program does to put a window on the screen. One empty window of the main
// window's size, shown at once, then the event loop.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(714, 549);
    window.show();
    return app.exec();
}
