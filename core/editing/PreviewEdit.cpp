/*
 * Builds the two copies of the project that the preview's threads read: a small fixed edit for
 * playback and a full project for the composer.
 */
#include "editing/PreviewEdit.h"

#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"

std::shared_ptr<const PreviewEdit> PreviewEdit::fromProject(const RecordMetadata& metadata)
{
    auto edit = std::make_shared<PreviewEdit>();
    // Without a slice model the timeline stays empty.
    if (const auto slices = metadata.videoClipListModel())
        edit->timeline = PlaybackTimeline(PlaybackTimeline::getPlaybackClips(slices->clips()));
    edit->layers = metadata.initialLayers();
    edit->muteSystemAudio = metadata.muteSystemAudio();
    edit->muteMicrophone = metadata.muteMicrophone();
    return edit;
}

QSharedPointer<RecordMetadata> PreviewEdit::copyOfProject(const RecordMetadata& metadata, const QJsonObject& json)
{
    auto copy = QSharedPointer<RecordMetadata>::create();
    // The copy gets its session and root directory before the JSON is read into it; if either step
    // fails, the half-filled copy is dropped.
    if (!copy->initialize(metadata.sessionId(), metadata.rootDir()) || !copy->fromJson(json))
        return nullptr;
    return copy;
}
