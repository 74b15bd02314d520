#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include <functional>
#include <random>

// Seeded mutations of valid files, for readers of files that come from elsewhere: bit flips,
// truncation, boundary numbers, type swaps, deep nesting, very long strings and hostile
// paths. The same seed gives the same inputs, so a failure can be replayed; the input being
// read is kept in "<scratch folder>/<name>.fuzz-input" while it is read.
class FileFuzzer
{
public:
    enum class Kind { Json, Binary };

    FileFuzzer(const QString& name, Kind kind, quint32 seed = 20240229);

    // How many inputs a reader gets: `normal` in the ordinary pass, four times as many in the
    // sanitizer build; KORVANTA_FUZZ_INPUTS overrides both.
    static int inputCount(int normal);

    // One mutation of one of the valid files, one to three changes deep.
    QByteArray mutate(const QList<QByteArray>& validFiles);

    // Feeds `count` mutations of the valid files to the reader, with Qt's log silenced, and
    // returns how many were read. A crash or a sanitizer report ends the test.
    int run(const QList<QByteArray>& validFiles, int count,
            const std::function<void(const QByteArray& input)>& read);

    // A folder of the fuzzer's own for the files a reader reads, in memory where the system
    // has /dev/shm: a rewritten file on a disk waits for the disk, a thousand times over.
    QString scratchPath(const QString& relative) const;

    // Numbers at the edges of the integer and floating ranges, as JSON text.
    static const QList<QByteArray>& boundaryNumbers();
    // Paths that lead out of a folder.
    static const QList<QString>& hostilePaths();

private:
    QByteArray mutateOnce(const QByteArray& input);
    QByteArray flipBits(QByteArray input);
    QByteArray truncate(const QByteArray& input);
    QByteArray replaceNumberText(const QByteArray& input);
    QByteArray writeBoundaryWord(QByteArray input);
    QByteArray replaceNode(const QByteArray& input, int kind);
    QJsonValue replacement(int kind, const QJsonValue& old);
    int below(int n);

    QString m_name;
    Kind m_kind;
    std::mt19937 m_random;
    std::unique_ptr<QTemporaryDir> m_scratch;
};
