#pragma once

#include <QObject>
#include <QString>

// One cue of the cue model, kept by value in the model's list (so made without a parent).
class SubtitleItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 startTimeMs READ startTimeMs CONSTANT)
    Q_PROPERTY(qint64 endTimeMs READ endTimeMs CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit SubtitleItem(QObject* parent = nullptr);
    SubtitleItem(const SubtitleItem& other);
    SubtitleItem& operator=(const SubtitleItem& other);

    qint64 startTimeMs() const { return m_startTimeMs; }
    qint64 endTimeMs() const { return m_endTimeMs; }
    QString text() const { return m_text; }
    void setStartTimeMs(qint64 ms) { m_startTimeMs = ms; }
    void setEndTimeMs(qint64 ms) { m_endTimeMs = ms; }
    void setText(const QString& text);

    // Start inclusive, end exclusive.
    bool contains(qint64 ms) const { return ms >= m_startTimeMs && ms < m_endTimeMs; }

signals:
    void textChanged();

private:
    qint64 m_startTimeMs = 0;
    qint64 m_endTimeMs = 0;
    QString m_text;
};
