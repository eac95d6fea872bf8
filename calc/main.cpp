// Lensor: of focal length, projection distance and screen width, the user
// sets two and the program computes the third.
#include "calc/lensor_texts.h"
#include "calc/lensor_window.h"
#include "calc/screen_settings.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lensor");
    // Fusion draws slider thumbs in the palette's button colour, which is how
    // the window tells inputs from the computed quantity.
    QApplication::setStyle("Fusion");
    calc::LensorWindow window(calc::screenIniPath(), calc::userLanguage());
    window.show();
    return app.exec();
}
