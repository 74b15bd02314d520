#pragma once

#include "compose/LayerComposeInfo.h"
#include "compose/LayerFrameProvider.h"

#include <memory>
#include <vector>

// Layers the preview engine has already decoded: selects and orders them. The list is not
// copied and must outlive the provider, unchanged.
class ExternalLayerFrameProvider : public LayerFrameProvider
{
public:
    explicit ExternalLayerFrameProvider(const std::vector<std::shared_ptr<LayerComposeInfo>>& layers);

    // ms is not used: the preview engine chose the pictures.
    QList<LayerFrame> getLayerFrames(qint64 ms) override;
    const std::vector<std::unique_ptr<VideoSourceInfo>>& getVideoSourcesForMouse() const override;

private:
    const std::vector<std::shared_ptr<LayerComposeInfo>>& m_layers;
    std::vector<std::unique_ptr<VideoSourceInfo>> m_mouseSources;
};
