#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstring>
#include <vector>

namespace db::detail {

// The integers of one column, each held as its difference from the column's first value in
// the fewest bytes (1, 2, 4 or 8) that hold every difference so far. Rows of a result tend to
// stay near each other (row numbers, dates, prices, codes), so most columns take one, two or
// four bytes a row whatever their declared type. A value that does not fit widens the whole
// column once; it never narrows again.
class PackedInts
{
public:
    size_t size() const { return m_data.size() / m_width; }
    size_t bytes() const { return m_data.capacity(); }

    qint64 at(size_t i) const
    {
        const char *p = m_data.data() + i * m_width;
        switch (m_width) {
        case 1:
            return m_base + qint8(*p);
        case 2:
            return m_base + load<qint16>(p);
        case 4:
            return m_base + load<qint32>(p);
        default:
            return m_base + load<qint64>(p);
        }
    }
    void prefetch(size_t i) const { __builtin_prefetch(m_data.data() + i * m_width); }

    void insert(size_t at, qint64 value);
    // A place for a NULL: it reads as whatever the column likes and is never asked for.
    void insertBlank(size_t at) { m_data.insert(m_data.begin() + qsizetype(at * m_width), m_width, 0); }
    void set(size_t i, qint64 value);
    void erase(size_t i);

private:
    template<typename T> static T load(const char *p)
    {
        T value;
        std::memcpy(&value, p, sizeof(T));
        return value;
    }

public:
    // Makes room for the value: fixes the base with the first value, widens when needed. After
    // it, set() with the value allocates nothing.
    void admit(qint64 value);

private:
    void store(size_t i, qint64 value);

    std::vector<char> m_data;
    qint64 m_base = 0;
    quint8 m_width = 1;
    bool m_based = false;
};

// One bit per row: the NULLs of a column, the blobs held with their rows. Rows can be
// inserted and removed, the bits above moving with them. Only insert() and append() allocate,
// and they change nothing when they cannot.
class RowBits
{
public:
    size_t size() const { return m_size; }
    bool test(size_t i) const { return (m_words[i >> 6] >> (i & 63)) & 1; }
    void set(size_t i, bool value)
    {
        const quint64 bit = quint64(1) << (i & 63);
        m_words[i >> 6] = value ? m_words[i >> 6] | bit : m_words[i >> 6] & ~bit;
    }
    void append(bool value) { insert(m_size, value); }
    void insert(size_t at, bool value);
    void erase(size_t i);
    size_t bytes() const { return m_words.capacity() * sizeof(quint64); }

private:
    std::vector<quint64> m_words;
    size_t m_size = 0;
};

// The distinct texts of one column, each held once and numbered in the order first met. A
// result's text columns mostly repeat a few values (article codes, units, customers), so the
// rows hold a number and the dictionary the bytes.
class TextDictionary
{
public:
    // The text's number, adding the text when new. Throws std::bad_alloc when the texts would
    // outgrow what the dictionary can address.
    quint32 add(QByteArrayView text);
    QByteArrayView text(quint32 code) const
    {
        const quint32 begin = code == 0 ? 0 : m_ends[code - 1];
        return QByteArrayView(m_bytes.data() + begin, qsizetype(m_ends[code] - begin));
    }
    quint32 size() const { return quint32(m_ends.size()); }
    size_t bytes() const;

private:
    static quint32 hashOf(QByteArrayView text);
    void rehash(size_t count);

    std::vector<char> m_bytes;
    std::vector<quint32> m_ends; // where each text's bytes end in m_bytes
    std::vector<quint32> m_slots; // open addressing: a text's number + 1, 0 for a free slot
};

} // namespace db::detail
