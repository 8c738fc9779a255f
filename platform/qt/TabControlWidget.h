// A tab control: a row of tabs over a framed display area. The pages are not its children:
// they are siblings laid over the display area by their owner.
#pragma once

#include <QFrame>
#include <QTabBar>
#include <QWidget>

#include <functional>

class TabControlWidget : public QWidget {
public:
    explicit TabControlWidget(QWidget* parent = nullptr);

    QTabBar* Tabs() const { return m_tabs; }
    // Called when the user changes the selection (never for a change by program).
    void SetSelectionChangedByUser(std::function<void()> callback) {
        m_changed = std::move(callback);
    }
    // Changes the selection without telling anybody.
    void SelectQuietly(int index);
    // Lays the tab row and the panel out again, as after a change of the tabs.
    void Layout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* m_tabs;
    QFrame* m_panel;
    std::function<void()> m_changed;
    bool m_quiet = false;
};
