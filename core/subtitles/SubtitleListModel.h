#pragma once

#include "subtitles/SrtForeignBlock.h"
#include "subtitles/SubtitleItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <mutex>

// The project's subtitle cues in file order. The GUI thread edits and reloads it while the
// preview and export threads look cues up, so the list and the look-up cache share a mutex.
// An edited text is written back at once to the SRT file last loaded.
class SubtitleListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString language READ language CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        StartTimeMs = Qt::UserRole + 1,
        EndTimeMs,
        Text,
    };
    Q_ENUM(Roles)

    explicit SubtitleListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    QString language() const { return m_language; }
    void setLanguage(const QString& language) { m_language = language; }

    bool loadFromSrtFile(const QString& path);
    bool saveToSrtFile(const QString& path) const;
    // Empties the list (nothing found in a new transcription); keeps the file target.
    void clear();
    static QString formatTimecode(qint64 ms);

    // The text of the cue that holds ms (start inclusive, end exclusive); safe from any thread.
    QString getSubtitleAt(qint64 ms) const;

signals:
    void subtitleDataChanged();
    void countChanged();

private:
    mutable std::mutex m_mutex;
    QList<SubtitleItem> m_items;
    mutable int m_cachedIndex = -1;
    QString m_language;
    QString m_autosavePath;
    // What the file held besides cues; written back in place on every save.
    QList<SrtForeignBlock> m_foreign;
};
