// The yardstick of window-bench's start-up figure: the least a Qt Widgets program does to put a
// window with a line of text on the screen (the text loads the fonts, as any real window must),
// started the same way as rallyconf.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window("Tavlink");
    window.resize(640, 480);
    window.show();
    return app.exec();
}
