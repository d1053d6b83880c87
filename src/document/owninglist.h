#pragma once

#include <functional>
#include <memory>
#include <vector>

// An ordered list that owns its items, tells its owner of every change (OnChange with the
// list itself) and keeps the First/Next cursor that printing walks. `Self` is the list class
// deriving from it; it adds items through append() after making itself their parent.
template <class T, class Self>
class TOwningList {
public:
    TOwningList() = default;
    virtual ~TOwningList() = default;
    TOwningList(const TOwningList&) = delete;
    TOwningList& operator=(const TOwningList&) = delete;

    std::function<void(Self& sender)> OnChange;

    int Count() const { return static_cast<int>(m_items.size()); }
    T* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }

    void Delete(int index)
    {
        if (index < 0 || index >= Count())
            return;
        m_items.erase(m_items.begin() + index);
        Notify();
    }

    int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_items[static_cast<size_t>(i)].get() == item)
                return i;
        return -1;
    }

    void Move(int curIndex, int newIndex)
    {
        if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
            return;
        auto item = std::move(m_items[static_cast<size_t>(curIndex)]);
        m_items.erase(m_items.begin() + curIndex);
        m_items.insert(m_items.begin() + newIndex, std::move(item));
        Notify();
    }

    // Deletes every item (each deletion is a change), then puts the cursor back.
    void Clear()
    {
        while (Count() > 0)
            Delete(0);
        First();
    }

    void First()
    {
        m_current = m_items.empty() ? -1 : 0;
        m_eof = m_items.empty();
    }

    void Next()
    {
        if (m_eof)
            return;
        ++m_current;
        if (m_current >= Count()) {
            m_eof = true;
            m_current = Count() - 1;
        }
    }

    bool Eof() const { return m_eof; }
    T* Current() const { return m_current < 0 || m_current >= Count() ? nullptr : Item(m_current); }

    // An item changed, or the list itself.
    void Notify()
    {
        if (OnChange)
            OnChange(static_cast<Self&>(*this));
    }

protected:
    // Takes an item whose parent is already set; returns its index.
    int append(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        Notify();
        return Count() - 1;
    }

    std::vector<std::unique_ptr<T>> m_items;
    int m_current = -1;

private:
    bool m_eof = true;
};
