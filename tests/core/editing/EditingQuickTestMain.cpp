// Qt Quick Test main for the editing items: the QML gets an editing facade and a fixture
// that makes pictures and records a real project through the recording engine.
#include "capture/PixelBuffer.h"
#include "capture/PixelFrameData.h"
#include "editing/KorvantaEditor.h"
#include "EngineRecording.h"
#include "GlDriverPin.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <cmath>
#include <memory>

namespace {

// Four quadrants of known colours, so a picture upside down or mirrored reads differently.
const QColor kQuadrants[4] = {QColor(230, 30, 30), QColor(30, 200, 60), QColor(40, 60, 220), QColor(240, 220, 40)};

// Turned by a quarter for each step: the colour of quadrant i moves to quadrant i + 1.
QColor turnedQuadrant(int index, int turns)
{
    return kQuadrants[(index + 4 - turns % 4) % 4];
}

QColor quadrantAt(int x, int y, int width, int height, int turns)
{
    return turnedQuadrant((y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1), turns);
}

void paintQuadrants(PixelBuffer* buffer, int turn)
{
    const int width = buffer->width();
    const int height = buffer->height();
    const bool nv12 = buffer->format() != PixelBuffer::Format::BGRA8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor c = quadrantAt(x, y, width, height, turn);
            if (!nv12) {
                std::uint8_t* p = buffer->planeData(0) + qsizetype(y) * buffer->planeStride(0) + x * 4;
                p[0] = std::uint8_t(c.blue());
                p[1] = std::uint8_t(c.green());
                p[2] = std::uint8_t(c.red());
                p[3] = 255;
                continue;
            }
            // BT.709 with full-range luma, as the preview reads it.
            const double r = c.redF(), g = c.greenF(), b = c.blueF();
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            buffer->planeData(0)[qsizetype(y) * buffer->planeStride(0) + x] = std::uint8_t(std::lround(luma * 255));
            if (x % 2 == 0 && y % 2 == 0) {
                std::uint8_t* uv = buffer->planeData(1) + qsizetype(y / 2) * buffer->planeStride(1) + x;
                uv[0] = std::uint8_t(std::clamp(std::lround(((b - luma) / 1.8556 + 0.5) * 255), 0L, 255L));
                uv[1] = std::uint8_t(std::clamp(std::lround(((r - luma) / 1.5748 + 0.5) * 255), 0L, 255L));
            }
        }
    }
}

PixelBuffer* quadrantPicture(int width, int height, bool nv12)
{
    PixelBuffer* buffer = PixelBuffer::create(nv12 ? PixelBuffer::Format::NV12FullRange : PixelBuffer::Format::BGRA8,
                                              width, height);
    if (buffer)
        paintQuadrants(buffer, 0);
    return buffer;
}

// One picture buffer shown again and again, as a pool hands out its buffers: each frame()
// carries it, and turn() paints it anew in place.
class ReusablePicture : public QObject
{
    Q_OBJECT
public:
    ReusablePicture(int width, int height, bool nv12, QObject* parent)
        : QObject(parent)
        , m_buffer(quadrantPicture(width, height, nv12))
    {
    }
    ~ReusablePicture() override
    {
        if (m_buffer)
            m_buffer->release();
    }

    Q_INVOKABLE QObject* frame()
    {
        auto* data = new PixelFrameData(m_buffer, this);
        data->setSize(m_buffer ? m_buffer->size() : QSize());
        QQmlEngine::setObjectOwnership(data, QQmlEngine::CppOwnership);
        return data;
    }
    // Paints the quadrants turned by another quarter.
    Q_INVOKABLE void turn()
    {
        if (m_buffer)
            paintQuadrants(m_buffer, ++m_turn);
    }

private:
    PixelBuffer* m_buffer;
    int m_turn = 0;
};

class EditingFixture : public QObject
{
    Q_OBJECT
public:
    // A frame of the quadrant picture; the fixture keeps it unless a receiver deletes it.
    Q_INVOKABLE QObject* frame(int width, int height, bool nv12)
    {
        PixelBuffer* buffer = quadrantPicture(width, height, nv12);
        auto* data = new PixelFrameData(buffer, this);
        if (buffer)
            buffer->release();
        data->setSize(QSize(width, height));
        QQmlEngine::setObjectOwnership(data, QQmlEngine::CppOwnership);
        return data;
    }

    Q_INVOKABLE QObject* reusablePicture(int width, int height, bool nv12)
    {
        auto* picture = new ReusablePicture(width, height, nv12, this);
        QQmlEngine::setObjectOwnership(picture, QQmlEngine::CppOwnership);
        return picture;
    }

    Q_INVOKABLE QColor quadrantColor(int index) const { return kQuadrants[index]; }
    // The colour quadrant index shows after that many turns.
    Q_INVOKABLE QColor turnedQuadrantColor(int index, int turns) const { return turnedQuadrant(index, turns); }
    Q_INVOKABLE bool softwareBackend() const
    {
        return qEnvironmentVariable("QT_QUICK_BACKEND") == QStringLiteral("software");
    }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name + QLatin1Char('-')
               + (softwareBackend() ? QStringLiteral("software") : QStringLiteral("opengl"))
               + QStringLiteral(".png");
    }

    // Records the first display for about that long through the recording engine, with a grey
    // window over most of it; the project file's path, or empty on failure.
    Q_INVOKABLE QString recordProject(int ms) { return EngineRecording::recordDisplay(m_dir.path(), ms); }

private:
    QTemporaryDir m_dir;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
        engine->rootContext()->setContextProperty(QStringLiteral("editor"), &m_editor);
    }
    void cleanupTestCase() { m_editor.closeProject(); }

private:
    EditingFixture m_fixture;
    KorvantaEditor m_editor;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup setup;
    const int result = quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME, KORVANTA_QUICK_TEST_DIR, &setup);
    // The windows' GL driver stays loaded to the end, so the leak checker can name what it keeps.
    pinLoadedGlDrivers();
    return result;
}

#include "EditingQuickTestMain.moc"
