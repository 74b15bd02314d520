#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class HistoryItemInfo;

// The list of every recorded project, newest first, kept in "history.json". Several
// processes share the file: each write merges with what the others wrote (see HistoryMerge).
class HistoryListModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString storagePath READ storagePath WRITE setStoragePath NOTIFY storagePathChanged)

public:
    enum HistoryListModelRoles {
        ProjectNameRole = Qt::UserRole + 1,
        FilePathRole,
        CreatedTimeRole,
        ModifiedTimeRole,
        DurationRole,
        ThumbnailPathRole,
        CreatedTimeStringRole,
        ModifiedTimeStringRole,
        DurationStringRole,
        FileExistsRole,
    };
    Q_ENUM(HistoryListModelRoles)

    // For QML: the history folder is the storagePath set there, else the default one, and the
    // model loads once the document is complete. A document's own folder would otherwise get
    // the default history's rows (a new folder keeps the rows it is given); C++ passes
    // defaultStoragePath() to the other constructor.
    explicit HistoryListModel(QObject* parent = nullptr);
    // Uses the given history folder, then loads.
    HistoryListModel(const QString& storagePath, QObject* parent);
    ~HistoryListModel() override;

    // The default history folder (DefaultFolderLocation), chosen now.
    static QString defaultStoragePath();

    void classBegin() override;
    void componentComplete() override;

    int count() const { return int(m_items.size()); }
    QString storagePath() const { return m_storagePath; }
    void setStoragePath(const QString& path);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Only the path is used; the project file gives the rest.
    Q_INVOKABLE bool addHistory(const QString& filePath, const QString& projectName = QString(),
                                qint64 duration = 0, const QString& thumbnailPath = QString());
    Q_INVOKABLE bool removeHistory(int index);
    Q_INVOKABLE bool removeHistoryByPath(const QString& filePath);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE void refresh();
    Q_INVOKABLE bool updateProjectName(const QString& filePath, const QString& projectName);
    Q_INVOKABLE void load();
    Q_INVOKABLE void save();

    QString getStorageFilePath() const;
    HistoryItemInfo* parseKorvantaFile(const QString& filePath);
    void fillDurationAndThumbnailFromKorvanta(HistoryItemInfo* item);
    // otherProjects: the history's other entries, which may share the project's assets.
    static bool deleteProjectFiles(const QString& filePath, const QStringList& otherProjects = {});
    static QString formatDateTime(qint64 ms);
    static QString formatDuration(qint64 ms);

signals:
    void countChanged();
    void storagePathChanged();
    void historyAdded(const QString& filePath);
    void historyRemoved(const QString& filePath);

private:
    // An entry from one object of the history file; null for an object without a path.
    HistoryItemInfo* entryFromHistoryObject(const QJsonValue& value);
    // Takes in what other processes wrote since the last sync; drops what they removed.
    void mergeWithDisk(const QJsonArray& disk, bool diskRead);
    void sortNewestFirst();
    void removeEntries();
    void markSynced();

    QList<HistoryItemInfo*> m_items;
    QString m_storagePath;
    // Paths of the history file when this process last read or wrote it.
    QSet<QString> m_syncedPaths;
    // Paths this process added or renamed since then.
    QSet<QString> m_changedPaths;
    // Between a QML document's start and its completion nothing loads.
    bool m_completing = false;
};
