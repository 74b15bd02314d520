#pragma once

#include "editing/PlaybackTimeline.h"
#include "project/LayerSnapshot.h"

#include <QJsonObject>
#include <QList>
#include <QSharedPointer>

#include <memory>

class RecordMetadata;

// What the preview's threads read of the edit: a copy made on the GUI thread, never
// changed afterwards, replaced as a whole when the user edits.
struct PreviewEdit {
    PlaybackTimeline timeline;
    QList<LayerSnapshot> layers;
    bool muteSystemAudio = false;
    bool muteMicrophone = false;

    static std::shared_ptr<const PreviewEdit> fromProject(const RecordMetadata& metadata);
    // A copy of the whole project for the frame composer, which reads zoom steps, camera
    // clips, cursor, background and subtitle settings on the preview's threads, made from the
    // project's JSON; null when the project cannot be copied.
    static QSharedPointer<RecordMetadata> copyOfProject(const RecordMetadata& metadata, const QJsonObject& json);
};
