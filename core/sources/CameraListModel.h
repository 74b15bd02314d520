#pragma once

#include "capture/CameraInfo.h"
#include "sources/OwnedRecordListModel.h"

// The cameras that can be recorded, one row per camera index.
class CameraListModel : public OwnedRecordListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum CameraListModelRoles {
        CameraIndexRole = Qt::UserRole + 1,
        CameraDeviceIdRole,
        CameraDisplayNameRole,
        CameraIsBuiltinRole,
    };
    Q_ENUM(CameraListModelRoles)

    explicit CameraListModel(QObject* parent = nullptr);

    // Takes the record over as its Qt parent.
    Q_INVOKABLE bool addCamera(CameraInfo* camera);
    Q_INVOKABLE bool removeCamera(int cameraIndex);
    Q_INVOKABLE void clear() { clearRecords(); }
    Q_INVOKABLE CameraInfo* deviceAt(int index) const;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant recordData(int row, int role) const override;
    QVariant keyOf(const QObject* record) const override;
};
