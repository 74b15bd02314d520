/*
 * Holds the description of one screen as a QML-readable record with a change signal per property.
 * ScreenListModel owns the records added to it, uses the index as their key and serves the other
 * values as roles, except the refresh rate, which is read from the record itself.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One of the desktop's screens as the screen list shows it; sizes in device-independent pixels.
class OkuScreenInfo : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(Qt::ScreenOrientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)
    Q_PROPERTY(double refreshRate READ refreshRate WRITE setRefreshRate NOTIFY refreshRateChanged)

public:
    // Starts without a Qt parent, so until a list takes the record over its creator has to delete
    // it.
    OkuScreenInfo();

    int index() const { return m_index; }
    // The index is the key in ScreenListModel, checked only when the record is added; changing it
    // on a listed record can give two rows the same key.
    void setIndex(int index);
    QString name() const { return m_name; }
    void setName(const QString& name);
    int width() const { return m_width; }
    void setWidth(int width);
    int height() const { return m_height; }
    void setHeight(int height);
    QString manufacturer() const { return m_manufacturer; }
    void setManufacturer(const QString& manufacturer);
    QString model() const { return m_model; }
    void setModel(const QString& model);
    Qt::ScreenOrientation orientation() const { return m_orientation; }
    void setOrientation(Qt::ScreenOrientation orientation);
    double refreshRate() const { return m_refreshRate; }
    void setRefreshRate(double refreshRate);

signals:
    // These signals serve bindings on the record itself; ScreenListModel does not turn them into
    // dataChanged.
    void indexChanged();
    void nameChanged();
    void widthChanged();
    void heightChanged();
    void manufacturerChanged();
    void modelChanged();
    void orientationChanged();
    void refreshRateChanged();

private:
    int m_index = 0;
    QString m_name;
    int m_width = 0;
    int m_height = 0;
    QString m_manufacturer;
    QString m_model;
    Qt::ScreenOrientation m_orientation = Qt::PrimaryOrientation;
    double m_refreshRate = 0;
};
