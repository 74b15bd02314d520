/*
 * Describes a window as a set of observable properties, each with a getter, a setter and a change
 * signal. Setters store the value as given, without range checks or adjusting related properties.
 * A list can refresh a record in place with copyFrom(), so whoever holds the pointer keeps it and
 * hears of the differences.
 */
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// One window that the user can pick for recording.
class WindowInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(qint64 hwnd READ hwnd WRITE setHwnd NOTIFY hwndChanged)
    Q_PROPERTY(int x READ x WRITE setX NOTIFY xChanged)
    Q_PROPERTY(int y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(int globalX READ globalX WRITE setGlobalX NOTIFY globalXChanged)
    Q_PROPERTY(int globalY READ globalY WRITE setGlobalY NOTIFY globalYChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)
    Q_PROPERTY(QImage thumbnail READ thumbnail WRITE setThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(QImage icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString processName READ processName WRITE setProcessName NOTIFY processNameChanged)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classNameChanged)
    Q_PROPERTY(int screenIndex READ screenIndex WRITE setScreenIndex NOTIFY screenIndexChanged)

public:
    // Takes no parent, so whoever creates a record must delete it or give it one.
    WindowInfo();

    // Takes over everything of another record of the same window except its id, each
    // change announced by its own signal.
    void copyFrom(const WindowInfo& other);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // Identifies the window and is not carried over by copyFrom(); a new record needs setHwnd() of
    // its own.
    qint64 hwnd() const { return m_hwnd; }
    void setHwnd(qint64 hwnd);
    int x() const { return m_x; }
    void setX(int x);
    int y() const { return m_y; }
    void setY(int y);
    // Kept apart from x and y: setting one pair does not move the other, so a caller must update
    // both.
    int globalX() const { return m_globalX; }
    void setGlobalX(int globalX);
    int globalY() const { return m_globalY; }
    void setGlobalY(int globalY);
    int width() const { return m_width; }
    void setWidth(int width);
    int height() const { return m_height; }
    void setHeight(int height);
    // Returned by value at little cost, since QImage shares its pixels until one copy is changed.
    QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& thumbnail);
    QImage icon() const { return m_icon; }
    void setIcon(const QImage& icon);
    QString processName() const { return m_processName; }
    void setProcessName(const QString& processName);
    QString className() const { return m_className; }
    void setClassName(const QString& className);
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int screenIndex);

signals:
    // Emitted by the setters on the calling thread, after the new value is stored.
    void titleChanged();
    void hwndChanged();
    void xChanged();
    void yChanged();
    void globalXChanged();
    void globalYChanged();
    void widthChanged();
    void heightChanged();
    // Unlike the signals above, this one and iconChanged() do not prove that the value differs.
    void thumbnailChanged();
    void iconChanged();
    void processNameChanged();
    void classNameChanged();
    void screenIndexChanged();

private:
    // Compares, stores, then calls the given signal through its member pointer, so T needs == and
    // assignment.
    template<typename T>
    void assign(T& member, const T& value, void (WindowInfo::*changed)());

    QString m_title;
    // Zero until setHwnd() is called with another value.
    qint64 m_hwnd = 0;
    int m_x = 0;
    int m_y = 0;
    int m_globalX = 0;
    int m_globalY = 0;
    int m_width = 0;
    int m_height = 0;
    QImage m_thumbnail;
    QImage m_icon;
    QString m_processName;
    QString m_className;
    // Starts at -1, so setScreenIndex(0) on a new record is a change and is announced, whereas
    // setX(0) is silent because m_x already is 0.
    int m_screenIndex = -1;
};
