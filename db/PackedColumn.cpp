#include "db/PackedColumn.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

namespace db::detail {

// Values are stored as the low bytes of their 64-bit form.
static_assert(std::endian::native == std::endian::little);

namespace {

quint8 widthFor(qint64 difference)
{
    if (difference >= std::numeric_limits<qint8>::min() && difference <= std::numeric_limits<qint8>::max())
        return 1;
    if (difference >= std::numeric_limits<qint16>::min() && difference <= std::numeric_limits<qint16>::max())
        return 2;
    if (difference >= std::numeric_limits<qint32>::min() && difference <= std::numeric_limits<qint32>::max())
        return 4;
    return 8;
}

} // namespace

void PackedInts::admit(qint64 value)
{
    if (!m_based) {
        // Blanks so far read as the base whatever it is.
        m_base = value;
        m_based = true;
        return;
    }
    qint64 difference;
    const bool overflows = __builtin_sub_overflow(value, m_base, &difference);
    const quint8 width = overflows ? 8 : widthFor(difference);
    if (width <= m_width)
        return;
    // Eight bytes hold any value as it is, so a difference that overflows goes with no base.
    const qint64 base = width == 8 ? 0 : m_base;
    const size_t count = size();
    std::vector<char> wider(count * width);
    for (size_t i = 0; i < count; ++i) {
        const qint64 stored = at(i) - base;
        std::memcpy(wider.data() + i * width, &stored, width);
    }
    m_data = std::move(wider);
    m_width = width;
    m_base = base;
}

// The low bytes of the difference, which admit() made sure hold it.
void PackedInts::store(size_t i, qint64 value)
{
    const qint64 difference = value - m_base;
    std::memcpy(m_data.data() + i * m_width, &difference, m_width);
}

void PackedInts::insert(size_t at, qint64 value)
{
    admit(value);
    m_data.insert(m_data.begin() + qsizetype(at * m_width), m_width, 0);
    store(at, value);
}

void PackedInts::set(size_t i, qint64 value)
{
    admit(value);
    store(i, value);
}

void PackedInts::erase(size_t i)
{
    const auto begin = m_data.begin() + qsizetype(i * m_width);
    m_data.erase(begin, begin + m_width);
}

// The words are in place before any bit moves. Top down, so that each word takes its carry
// from the word below before that one moves.
void RowBits::insert(size_t at, bool value)
{
    Q_ASSERT(at <= m_size);
    if ((m_size >> 6) >= m_words.size())
        m_words.push_back(0);
    ++m_size;
    const size_t first = at >> 6;
    for (size_t w = m_words.size() - 1; w > first; --w)
        m_words[w] = m_words[w] << 1 | m_words[w - 1] >> 63;
    const quint64 below = (quint64(1) << (at & 63)) - 1;
    m_words[first] = (m_words[first] & below) | (m_words[first] & ~below) << 1;
    set(at, value);
}

// Bottom up, so that each word takes its carry from the word above before that one moves.
void RowBits::erase(size_t i)
{
    Q_ASSERT(i < m_size);
    const size_t first = i >> 6;
    const quint64 below = (quint64(1) << (i & 63)) - 1;
    m_words[first] = (m_words[first] & below) | ((m_words[first] >> 1) & ~below);
    for (size_t w = first; w + 1 < m_words.size(); ++w) {
        m_words[w] |= m_words[w + 1] << 63;
        m_words[w + 1] >>= 1;
    }
    --m_size;
}

quint32 TextDictionary::hashOf(QByteArrayView text)
{
    quint64 hash = 0x9E3779B97F4A7C15ull ^ quint64(text.size());
    const char *p = text.data();
    qsizetype left = text.size();
    const auto mix = [&hash](quint64 chunk) {
        hash = (hash ^ chunk) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 31;
    };
    for (; left >= 8; p += 8, left -= 8) {
        quint64 chunk;
        std::memcpy(&chunk, p, 8);
        mix(chunk);
    }
    if (left > 0) {
        quint64 chunk = 0;
        std::memcpy(&chunk, p, size_t(left));
        mix(chunk);
    }
    return quint32(hash ^ hash >> 32);
}

void TextDictionary::rehash(size_t count)
{
    m_slots.assign(count, 0);
    const size_t mask = count - 1;
    for (quint32 code = 0; code < size(); ++code) {
        size_t slot = hashOf(text(code)) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = code + 1;
    }
}

quint32 TextDictionary::add(QByteArrayView text)
{
    // At most half the slots taken keeps the probes short.
    const size_t needed = 2 * (size_t(size()) + 1);
    if (m_slots.size() < needed) {
        size_t count = std::max<size_t>(64, m_slots.size());
        while (count < needed)
            count *= 2;
        rehash(count);
    }
    const size_t mask = m_slots.size() - 1;
    size_t slot = hashOf(text) & mask;
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const quint32 code = m_slots[slot] - 1;
        if (this->text(code) == text)
            return code;
    }
    const size_t end = m_bytes.size() + size_t(text.size());
    if (end > std::numeric_limits<quint32>::max() || size() == std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_ends.push_back(quint32(end));
    m_slots[slot] = size();
    return size() - 1;
}

size_t TextDictionary::bytes() const
{
    return m_bytes.capacity() + m_ends.capacity() * sizeof(quint32) + m_slots.capacity() * sizeof(quint32);
}

} // namespace db::detail
