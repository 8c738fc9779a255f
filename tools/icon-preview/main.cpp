// A picture of the menu entry's icon beside the tray icon, to see that they are the same:
// on the left the theme icon a desktop menu shows at 48 pixels (the installed PNG), in the
// middle the tray icon as the program hands it to the notification area, at its own size,
// on the right that icon at a panel's 24 pixels on a dark panel.
//
//   icon-preview THEME_PNG OUTFILE
//
// Runs on any Qt platform, offscreen included.
#include "platform/qt/ResourceTable.h"
#include "platform/qt/User.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

QWidget* Tile(const QPixmap& picture, const QString& caption, const QString& background,
              const QString& ink) {
    auto* tile = new QWidget;
    tile->setAutoFillBackground(true);
    tile->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(background, ink));
    auto* layout = new QVBoxLayout(tile);
    auto* image = new QLabel;
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignCenter);
    image->setMinimumSize(64, 56);
    auto* text = new QLabel(caption);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    layout->addWidget(text);
    return tile;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon-preview THEME_PNG OUTFILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    SetResourceTable(&g_resourceTable);
    const QPixmap menuIcon(QString::fromLocal8Bit(argv[1]));
    const auto* trayIcon = reinterpret_cast<const QIcon*>(LoadIconResource(IDR_MAINFRAME));
    if (menuIcon.isNull() || menuIcon.width() != 48 || !trayIcon || trayIcon->isNull()) {
        std::fprintf(stderr, "icon-preview: cannot load the icons\n");
        return 1;
    }

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Tile(menuIcon, QStringLiteral("menu entry, 48 px"), QStringLiteral("#f4f4f4"),
                        QStringLiteral("#202020")));
    // Asked for 48 pixels, the tray icon gives what it has: its own size is the honest one.
    const QPixmap trayLarge = trayIcon->pixmap(48, 48);
    row->addWidget(Tile(trayLarge, QStringLiteral("tray icon, %1 px").arg(trayLarge.width()),
                        QStringLiteral("#f4f4f4"), QStringLiteral("#202020")));
    row->addWidget(Tile(trayIcon->pixmap(24, 24), QStringLiteral("tray icon, panel"),
                        QStringLiteral("#2b2b2b"), QStringLiteral("#f0f0f0")));
    window.adjustSize();
    if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "icon-preview: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
