/*
 * Finds cameras by opening the numbered video nodes of a directory and asking each driver for its
 * formats, sizes and frame rates, then turns a chosen format into the options libavdevice opens
 * the device with. The scan goes from node to format to size to rate, each level an ioctl
 * enumeration that counts an index up until the driver refuses it. Nothing is kept between calls
 * but the directory. A choice refers to a format by its index, so inputFor needs the very
 * CameraDevice the choice was made from.
 */
#include "capture/linux/V4l2CameraBackend.h"

#include <QDir>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A signal can interrupt an ioctl before it is done; without the retry, EINTR would look like the
// end of an enumeration and cut a list short.
int xioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

// The names libavdevice's video4linux2 input takes for a device's pixel formats.
QString libavFormatName(quint32 fourcc)
{
    static const struct
    {
        quint32 fourcc;
        const char* name;
    } names[] = {
        {V4L2_PIX_FMT_YUYV, "yuyv422"}, {V4L2_PIX_FMT_UYVY, "uyvy422"}, {V4L2_PIX_FMT_NV12, "nv12"},
        {V4L2_PIX_FMT_YUV420, "yuv420p"}, {V4L2_PIX_FMT_MJPEG, "mjpeg"}, {V4L2_PIX_FMT_JPEG, "mjpeg"},
        {V4L2_PIX_FMT_H264, "h264"}, {V4L2_PIX_FMT_RGB24, "rgb24"}, {V4L2_PIX_FMT_BGR24, "bgr24"},
        {V4L2_PIX_FMT_GREY, "gray"},
    };
    for (const auto& entry : names) {
        if (entry.fourcc == fourcc)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

QList<CameraDevice::RateRange> ratesOf(int fd, quint32 fourcc, const QSize& size)
{
    QList<CameraDevice::RateRange> rates;
    v4l2_frmivalenum interval = {};
    interval.pixel_format = fourcc;
    interval.width = quint32(size.width());
    interval.height = quint32(size.height());
    for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (interval.discrete.numerator == 0)
                continue;
            // The driver gives seconds per frame, so the fraction is turned over: 1/30 s becomes
            // 30 fps, 1001/30000 s about 29.97.
            const double fps = double(interval.discrete.denominator) / interval.discrete.numerator;
            rates.append({fps, fps});
        } else {
            const v4l2_fract& fastest = interval.stepwise.min;
            const v4l2_fract& slowest = interval.stepwise.max;
            if (fastest.numerator == 0 || slowest.numerator == 0)
                break;
            // The shortest interval is the highest rate: intervals from 1/60 s to 1/5 s give the
            // range 5 to 60 fps. One such answer covers the whole size, so the loop ends here.
            rates.append({double(slowest.denominator) / slowest.numerator,
                          double(fastest.denominator) / fastest.numerator});
            break;
        }
    }
    return rates;
}

QList<QSize> sizesOf(int fd, quint32 fourcc)
{
    QList<QSize> sizes;
    v4l2_frmsizeenum frameSize = {};
    frameSize.pixel_format = fourcc;
    for (frameSize.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &frameSize) == 0; ++frameSize.index) {
        if (frameSize.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.append(QSize(int(frameSize.discrete.width), int(frameSize.discrete.height)));
            continue;
        }
        // A size range: the usual sizes it holds, then its largest.
        const v4l2_frmsize_stepwise& range = frameSize.stepwise;
        // The lower bounds are tested before the subtractions, which are unsigned and would wrap,
        // and a step of 0 before the remainder, which would divide by zero. With a minimum width
        // of 160 and a step of 16, a width of 1280 fits, since the 1120 between them is 70 steps.
        auto holds = [&range](const QSize& size) {
            const quint32 w = quint32(size.width());
            const quint32 h = quint32(size.height());
            return w >= range.min_width && w <= range.max_width && h >= range.min_height
                   && h <= range.max_height && (range.step_width == 0 || (w - range.min_width) % range.step_width == 0)
                   && (range.step_height == 0 || (h - range.min_height) % range.step_height == 0);
        };
        for (const QSize& common : {QSize(1920, 1080), QSize(1280, 720), QSize(640, 480)}) {
            if (holds(common))
                sizes.append(common);
        }
        const QSize largest(int(range.max_width), int(range.max_height));
        if (!sizes.contains(largest))
            sizes.append(largest);
        break;
    }
    return sizes;
}

QList<CameraDevice::Format> formatsOf(int fd)
{
    QList<CameraDevice::Format> formats;
    v4l2_fmtdesc description = {};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        const QString name = libavFormatName(description.pixelformat);
        if (name.isEmpty())
            continue;
        for (const QSize& size : sizesOf(fd, description.pixelformat))
            formats.append({size, ratesOf(fd, description.pixelformat, size), name});
    }
    return formats;
}

bool readNode(const QString& path, CameraDevice* device)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability capability = {};
    bool capture = false;
    if (xioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
        // capabilities describes the whole device, device_caps this one node. By the first alone,
        // a webcam's metadata node would pass as a second camera.
        const quint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                             : capability.capabilities;
        capture = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
    }
    if (capture) {
        const QString busInfo = QString::fromUtf8(reinterpret_cast<const char*>(capability.bus_info));
        const QString driver = QString::fromUtf8(reinterpret_cast<const char*>(capability.driver));
        // A node's number can change when devices are plugged in again, so the bus position is
        // preferred as the identity; address keeps the path that is opened.
        device->uniqueId = busInfo.isEmpty() ? path : busInfo;
        device->address = path;
        device->name = QString::fromUtf8(reinterpret_cast<const char*>(capability.card));
        device->isLoopback = driver.contains(QStringLiteral("loopback"), Qt::CaseInsensitive);
        device->formats = formatsOf(fd);
    }
    ::close(fd);
    return capture;
}

QList<CameraDevice> scan(const QString& directory)
{
    static const QRegularExpression videoNode(QStringLiteral("^video(\\d+)$"));
    QList<QPair<int, QString>> numbered;
    // Device nodes are not regular files, and QDir leaves them out without the System filter.
    for (const QString& entry : QDir(directory).entryList(QDir::System | QDir::Files)) {
        const QRegularExpressionMatch match = videoNode.match(entry);
        if (match.hasMatch())
            numbered.append({match.captured(1).toInt(), QDir(directory).filePath(entry)});
    }
    // Pairs compare by number first, so video2 comes before video10, which a sort by name would
    // reverse.
    std::sort(numbered.begin(), numbered.end());
    QList<CameraDevice> devices;
    for (const auto& [number, path] : numbered) {
        CameraDevice device;
        if (readNode(path, &device))
            devices.append(device);
    }
    return devices;
}

} // namespace

V4l2CameraBackend::V4l2CameraBackend(const QString& deviceDirectory)
    : m_deviceDirectory(deviceDirectory)
{
}

QList<CameraDevice> V4l2CameraBackend::devices()
{
    return scan(m_deviceDirectory);
}

LibavCameraInput V4l2CameraBackend::inputFor(const CameraDevice& device,
                                             const CameraFormatSelection::Choice& choice)
{
    LibavCameraInput input;
    input.formatName = QStringLiteral("video4linux2");
    input.url = device.address;
    input.nonBlocking = true;
    // An index outside the list leaves out size and pixel format, and an fps of 0 or less leaves
    // out the rate, so those are not requested at all. A 1280x720 mjpeg choice at 30 fps gives
    // video_size 1280x720, input_format mjpeg and framerate 30.
    if (choice.formatIndex >= 0 && choice.formatIndex < device.formats.size()) {
        const CameraDevice::Format& format = device.formats[choice.formatIndex];
        input.options.append({QStringLiteral("video_size"),
                              QStringLiteral("%1x%2").arg(format.size.width()).arg(format.size.height())});
        if (!format.pixelFormat.isEmpty())
            input.options.append({QStringLiteral("input_format"), format.pixelFormat});
    }
    if (choice.fps > 0)
        input.options.append({QStringLiteral("framerate"), QString::number(choice.fps)});
    return input;
}
