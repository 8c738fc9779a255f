/*
 * Appends at the back and evicts from the front, which exists because capacity is at least 1.
 */
#include "ReportQueue.h"

bool ReportQueue::Push(std::string text, std::string& dropped) {
    bool room = true;
    if (m_items.size() >= m_capacity) {
        dropped = std::move(m_items.front());
        m_items.pop_front();
        room = false;
    }
    m_items.push_back(std::move(text));
    return room;
}
