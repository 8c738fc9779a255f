// The yardstick for the whole-process figures: the least a Qt Widgets program does that
// shows one dialog and hides it again, then idles in its event loop. It writes one byte to
// its standard output once the dialog has been shown and hidden, which is the moment the
// measuring tool takes as the end of its start-up.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Minimal"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("One dialog, shown and hidden.")));
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    dialog.show();
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.hide();
        const char ready[] = "ready\n";
        if (::write(STDOUT_FILENO, ready, sizeof ready - 1) != sizeof ready - 1)
            QApplication::exit(1);
    });
    return app.exec();
}
