#pragma once

#include <QByteArray>
#include <QList>

#include <random>

// Seeded random mutations of fixture files: the same seed gives the same inputs, so a crash
// found once can be replayed.
class SrtFuzzInputs
{
public:
    SrtFuzzInputs(QList<QByteArray> seeds, QList<QByteArray> tokens, quint32 seed);

    // The next input: a seed with one to eight mutations.
    QByteArray next();

private:
    void mutate(QByteArray& data);

    QList<QByteArray> m_seeds;
    QList<QByteArray> m_tokens;
    std::mt19937 m_random;
};
