/*
 * Turns a device and a format choice into an FFmpeg filter description that stands in for the
 * camera, recording each choice on the way.
 */
#include "LavfiCameraBackend.h"

CameraDevice LavfiCameraBackend::device(const QString& uniqueId, const QString& name,
                                        const QList<QSize>& sizes, int maxFps)
{
    CameraDevice device;
    device.uniqueId = uniqueId;
    device.name = name;
    for (const QSize& size : sizes)
        device.formats.append({size, {{1.0, double(maxFps)}}, QString()});
    return device;
}

LibavCameraInput LavfiCameraBackend::inputFor(const CameraDevice& device,
                                              const CameraFormatSelection::Choice& choice)
{
    m_choices.append(choice);
    // A negative format index or a rate of zero or less means the device keeps its own, so the
    // fixed size or rate applies.
    const QSize size = choice.formatIndex >= 0 ? device.formats[choice.formatIndex].size : ownSize();
    const int fps = choice.fps > 0 ? choice.fps : ownFps();
    LibavCameraInput input;
    input.formatName = QStringLiteral("lavfi");
    input.url = QStringLiteral("color=c=0x%1:size=%2x%3:rate=%4,realtime")
                    .arg(color().name().mid(1))
                    .arg(size.width())
                    .arg(size.height())
                    .arg(fps);
    // At 320x240 the centred square starts at x = 40 and the band is 60 wide.
    if (m_marked)
        input.url += QStringLiteral(",drawbox=x=(iw-ih)/2:y=0:w=ih/4:h=ih:color=white:t=fill");
    return input;
}
