/*
 * Lists cameras keyed by their own index, which need not equal the row. Storage and key lookup
 * belong to the base class; this one supplies the key, the role names and the values.
 */
#include "sources/CameraListModel.h"

CameraListModel::CameraListModel(QObject* parent)
    : OwnedRecordListModel(parent)
{
}

bool CameraListModel::addCamera(CameraInfo* camera)
{
    return appendRecord(camera, true);
}

bool CameraListModel::removeCamera(int cameraIndex)
{
    // For cameras with indexes 0 and 2 in that order, removing 2 takes out row 1.
    const int row = rowOfKey(cameraIndex);
    if (row < 0)
        return false;
    removeRecordAt(row);
    return true;
}

// Takes a row, unlike removeCamera; a row outside the list gives null.
CameraInfo* CameraListModel::deviceAt(int index) const
{
    return isRow(index) ? recordAt<CameraInfo>(index) : nullptr;
}

QHash<int, QByteArray> CameraListModel::roleNames() const
{
    return {
        {CameraIndexRole, "cameraIndex"},
        {CameraDeviceIdRole, "cameraDeviceId"},
        {CameraDisplayNameRole, "cameraDisplayName"},
        {CameraIsBuiltinRole, "cameraIsBuiltin"},
    };
}

QVariant CameraListModel::recordData(int row, int role) const
{
    const CameraInfo* camera = recordAt<CameraInfo>(row);
    switch (role) {
    case CameraIndexRole:
        return camera->index();
    case CameraDeviceIdRole:
        return camera->deviceId();
    case CameraDisplayNameRole:
        return camera->displayName();
    case CameraIsBuiltinRole:
        return camera->isBuiltin();
    default:
        return {};
    }
}

QVariant CameraListModel::keyOf(const QObject* record) const
{
    return static_cast<const CameraInfo*>(record)->index();
}
