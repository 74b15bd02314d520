/*
 * Builds each input from a randomly picked seed, which next() copies and hands to mutate() one to
 * eight times. All choices draw from one generator, so an input depends on the seed number and on
 * the calls made before it.
 */
#include "SrtFuzzInputs.h"

SrtFuzzInputs::SrtFuzzInputs(QList<QByteArray> seeds, QList<QByteArray> tokens, quint32 seed)
    : m_seeds(std::move(seeds))
    , m_tokens(std::move(tokens))
    , m_random(seed)
{
}

QByteArray SrtFuzzInputs::next()
{
    // The list of seeds must not be empty, as its size is the divisor.
    QByteArray data = m_seeds.at(int(m_random() % m_seeds.size()));
    const int mutations = 1 + int(m_random() % 8);
    for (int i = 0; i < mutations; ++i)
        mutate(data);
    return data;
}

void SrtFuzzInputs::mutate(QByteArray& data)
{
    // The result may equal the size, which means the end: inserting there appends, and truncating
    // there changes nothing.
    const auto position = [&] { return data.isEmpty() ? 0 : int(m_random() % (data.size() + 1)); };
    switch (m_random() % 7) {
    case 0: // flip a bit
        if (!data.isEmpty()) {
            const int at = int(m_random() % data.size());
            data[at] = char(data[at] ^ (1 << (m_random() % 8)));
        }
        break;
    case 1: // random bytes
        for (int n = 1 + int(m_random() % 8), at = position(); n > 0; --n)
            data.insert(at, char(m_random() & 0xff));
        break;
    case 2: // delete a range
        if (!data.isEmpty()) {
            const int at = int(m_random() % data.size());
            data.remove(at, 1 + int(m_random() % 32));
        }
        break;
    case 3: // duplicate a range
        if (!data.isEmpty()) {
            const int at = int(m_random() % data.size());
            data.insert(position(), data.mid(at, 1 + int(m_random() % 64)));
        }
        break;
    case 4: // a token the format cares about
        data.insert(position(), m_tokens.at(int(m_random() % m_tokens.size())));
        break;
    case 5: // cut short
        data.truncate(position());
        break;
    default: // replace a byte by a digit or a separator
        // The string has 18 characters, so % 18 never reaches its closing null.
        if (!data.isEmpty())
            data[int(m_random() % data.size())] = "0123456789:,.-> \r\n"[m_random() % 18];
        break;
    }
}
