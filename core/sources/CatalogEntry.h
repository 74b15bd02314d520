#pragma once

#include <QObject>
#include <QString>

// One row of a style catalog: an id that the catalog selects by, and the selection flag.
class CatalogEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)

public:
    explicit CatalogEntry(QObject* parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString& id);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool isSelected);

    // The MD5 digest of the text's UTF-8 bytes as 32 lower-case hex digits; catalog ids made
    // this way agree between the recorder, the editor and stored projects.
    static QString md5Hex(const QString& text);

signals:
    void idChanged();
    void isSelectedChanged();

private:
    QString m_id;
    bool m_isSelected = false;
};
