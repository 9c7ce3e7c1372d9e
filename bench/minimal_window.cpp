// The yardstick of window-bench's start-up figure: the least a Qt Widgets program does to put a
// window with a line of text on the screen (the text loads the fonts, as any real window must),
// started the same way as rallyconf.
// With --laid-out the window takes its size from its text before it is shown, as a window with
// a layout does: the fonts are then loaded before the window is mapped, not at its first paint.
#include <QApplication>
#include <QLabel>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window("Tavlink");
    if (argc > 1 && std::strcmp(argv[1], "--laid-out") == 0)
        window.resize(window.sizeHint().expandedTo(QSize(640, 480)));
    else
        window.resize(640, 480);
    window.show();
    return app.exec();
}
