#pragma once

#include "sources/OkuScreenInfo.h"
#include "sources/OwnedRecordListModel.h"

// The desktop's screens, one row per screen index.
class ScreenListModel : public OwnedRecordListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum ScreenListModelRoles {
        ScreenIndexRole = Qt::UserRole + 1,
        ScreenNameRole,
        ScreenWidthRole,
        ScreenHeightRole,
        ScreenManufacturerRole,
        ScreenModelRole,
        ScreenOrientationRole,
    };
    Q_ENUM(ScreenListModelRoles)

    explicit ScreenListModel(QObject* parent = nullptr);

    // Takes the record over but leaves it without a Qt parent.
    Q_INVOKABLE bool addScreen(OkuScreenInfo* screen);
    Q_INVOKABLE bool removeScreen(int screenIndex);
    Q_INVOKABLE void clear() { clearRecords(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant recordData(int row, int role) const override;
    QVariant keyOf(const QObject* record) const override;
};
