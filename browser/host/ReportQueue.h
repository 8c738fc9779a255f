// Reports waiting for the record's field, oldest first, bounded so that a control centre
// that never comes cannot make the host grow without end.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

class ReportQueue {
public:
    static constexpr std::size_t DefaultCapacity = 1000;

    explicit ReportQueue(std::size_t capacity = DefaultCapacity)
        : m_capacity(capacity ? capacity : 1) {}

    // Appends `text`. When the queue was full the oldest report makes room: false then,
    // with `dropped` holding it.
    bool Push(std::string text, std::string& dropped);

    bool Empty() const { return m_items.empty(); }
    std::size_t Size() const { return m_items.size(); }
    const std::string& Front() const { return m_items.front(); }
    void Pop() { m_items.pop_front(); }

private:
    std::size_t m_capacity;
    std::deque<std::string> m_items;
};
