// The widget behind a dialog or a plain window: it turns Qt's events into the messages the
// window expects (close box, Enter, Esc, F1, painting, the system menu).
#pragma once

#include <QWidget>

class CWnd;

class WindowWidget : public QWidget {
public:
    explicit WindowWidget(QWidget* parent = nullptr);

    static void SetControlText(QWidget* control, const QString& text);
    static QString ControlText(const QWidget* control);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CWnd* Window() const;
    void ShowSystemMenu(const QPoint& globalPos);
};
