#pragma once

#include <QFont>
#include <QHash>

namespace qh {

// The fonts made for one kind of description, kept per thread: views ask for the same
// few fonts at every paint, and a QFont copy is only a reference count. Holds at most
// a few thousand; beyond that it starts again.
template<class Key>
class FontMemo {
public:
    template<class Make>
    QFont get(const Key& key, Make make)
    {
        auto found = m_fonts.constFind(key);
        if (found != m_fonts.constEnd())
            return *found;
        QFont font = make();
        if (m_fonts.size() >= limit)
            m_fonts.clear();
        m_fonts.insert(key, font);
        return font;
    }

private:
    static constexpr qsizetype limit = 4096;
    QHash<Key, QFont> m_fonts;
};

} // namespace qh
