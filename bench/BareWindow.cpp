// The floor of the start-up and memory figures: the least a Qt Widgets
// program does to put a window on the screen. One empty window of the main
// window's size, shown at once, then the event loop.
//
// With --label the window also shows one line of text, which brings up the
// font machinery (fontconfig, FreeType, HarfBuzz) that any window with text
// needs: bench/run.sh reports it beside the floor, to tell the cost of
// drawing text from the cost of Tellaro's own work.
//
// With --clock that label shows the time of day, set once a second as
// Tellaro's clock is: the floor of the idle figure.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(714, 549);
    const bool clock = argc > 1 && std::strcmp(argv[1], "--clock") == 0;
    if (clock || (argc > 1 && std::strcmp(argv[1], "--label") == 0)) {
        auto* label = new QLabel(QStringLiteral("Current Time"), &window);
        label->move(608, 16);
        if (clock) {
            auto* timer = new QTimer(&window);
            QObject::connect(timer, &QTimer::timeout, label,
                [label] { label->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
            timer->start(1000);
        }
    }
    window.show();
    return app.exec();
}
