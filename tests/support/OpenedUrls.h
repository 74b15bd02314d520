#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// While alive, "file:" addresses that the program asks the desktop to open are recorded here
// instead of being opened.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url);
};
