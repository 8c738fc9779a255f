/*
 * Stacks a tab bar over a framed panel and reports selection changes through one callback, which
 * SelectQuietly holds back with a flag while it switches tabs.
 */
#include "TabControlWidget.h"

TabControlWidget::TabControlWidget(QWidget* parent)
    : QWidget(parent), m_tabs(new QTabBar(this)), m_panel(new QFrame(this)) {
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setFrameShadow(QFrame::Raised);
    m_panel->lower();
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int) {
        if (!m_quiet && m_changed)
            m_changed();
    });
    Layout();
}

void TabControlWidget::SelectQuietly(int index) {
    m_quiet = true;
    m_tabs->setCurrentIndex(index);
    m_quiet = false;
}

void TabControlWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void TabControlWidget::Layout() {
    const int tabHeight = m_tabs->sizeHint().height();
    // The panel starts one pixel under the tabs' lower edge: with a height of 100 and tabs of 25,
    // it runs from 24 for 76 pixels.
    m_tabs->setGeometry(2, 0, width() - 4, tabHeight);
    m_panel->setGeometry(0, tabHeight - 1, width(), height() - tabHeight + 1);
}
