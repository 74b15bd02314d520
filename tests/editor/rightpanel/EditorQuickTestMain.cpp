// Qt Quick Test main for the editor's documents: the engine set up as the editor sets it up
// (the application object, the editing facade as the singleton KorvantaEditor, UndoManager),
// and a fixture that makes projects, image files, speech models and a model server, and reads
// the open project and composed frames.
#include "editing/KorvantaEditor.h"
#include "project/RecordMetadata.h"
#include "subtitles/SubtitleGenerator.h"
#include "startup/EditorQmlContext.h"
#include "BarcodeProject.h"
#include "CKorvantaApplication.h"
#include "GlDriverPin.h"
#include "LoopbackHttpsServer.h"
#include "MediaFixture.h"
#include "TestEnvironment.h"
#include "TimeBarcode.h"
#include "TinyWhisperModel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtQuickTest/quicktest.h>

#include <cstdlib>
#include <memory>

namespace {

class EditorFixture : public QObject
{
    Q_OBJECT
public:
    // A project with a screen and, as asked, a camera, system sound, microphone and captions:
    // { camera, system, micro, cues (bools, default true), background: { type, color, colorType,
    // id }, cursor: set id, canvas: [w, h], screen: [w, h], slices: [[start, end, speed]...],
    // subtitleY, microphoneMs (a longer microphone track, a tone), name, cursorInPicture }. Its
    // file's path, or empty.
    Q_INVOKABLE QString makeProject(const QVariantMap& options)
    {
        BarcodeProject barcode;
        BarcodeProject::Options o;
        o.withCamera = options.value(QStringLiteral("camera"), true).toBool();
        o.durationMs = 4000;
        o.slices = {{0, 1500, 1.0}, {1500, 4000, 1.0}};
        if (options.contains(QStringLiteral("slices"))) {
            o.slices.clear();
            for (const QVariant& slice : options.value(QStringLiteral("slices")).toList()) {
                const QVariantList s = slice.toList();
                o.slices.append({s.value(0).toLongLong(), s.value(1).toLongLong(), s.value(2, 1.0).toDouble()});
            }
        }
        if (options.contains(QStringLiteral("screen"))) {
            const QVariantList s = options.value(QStringLiteral("screen")).toList();
            o.screenSize = QSize(s.value(0).toInt(), s.value(1).toInt());
            o.canvasSize = o.screenSize;
        }
        if (options.contains(QStringLiteral("canvas"))) {
            const QVariantList s = options.value(QStringLiteral("canvas")).toList();
            o.canvasSize = QSize(s.value(0).toInt(), s.value(1).toInt());
        }
        const QString root = m_dir.filePath(QStringLiteral("project%1").arg(++m_projects));
        if (!QDir().mkpath(root) || !barcode.create(root, o))
            return QString();
        RecordMetadata project;
        if (!project.load(barcode.projectPath()))
            return QString();
        if (!options.value(QStringLiteral("system"), true).toBool()) {
            QFile::remove(project.audioPath());
            project.setAudioPath(QString());
        }
        if (options.contains(QStringLiteral("microphoneMs"))
            && TestEnvironment::run(QStringLiteral("ffmpeg"),
                                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1")
                                         .arg(options.value(QStringLiteral("microphoneMs")).toDouble() / 1000),
                                     "-c:a", "aac", "-f", "mp4", project.microphonePath()})
                != 0)
            return QString();
        if (!options.value(QStringLiteral("micro"), true).toBool()) {
            QFile::remove(project.microphonePath());
            project.setMicrophonePath(QString());
        }
        if (!options.value(QStringLiteral("cues"), true).toBool()) {
            SubtitleMetadata subtitle = project.subtitle();
            QFile::remove(subtitle.srtPath);
            subtitle.enabled = false;
            subtitle.srtPath.clear();
            project.setSubtitle(subtitle);
        }
        if (options.contains(QStringLiteral("background"))) {
            const QVariantMap b = options.value(QStringLiteral("background")).toMap();
            BackgroundMetadata background;
            background.type = b.value(QStringLiteral("type"), 2).toInt();
            background.backgroundColor = b.value(QStringLiteral("color"), background.backgroundColor).toString();
            background.colorType = b.value(QStringLiteral("colorType"), 1).toInt();
            background.builtInImageId = b.value(QStringLiteral("id")).toString();
            project.setBackground(background);
        }
        if (options.contains(QStringLiteral("subtitleY"))) {
            SubtitleMetadata subtitle = project.subtitle();
            subtitle.position.y = options.value(QStringLiteral("subtitleY")).toFloat();
            project.setSubtitle(subtitle);
        }
        if (options.contains(QStringLiteral("cursor")))
            project.setCursorStyleId(options.value(QStringLiteral("cursor")).toString());
        project.setCursorInPicture(options.value(QStringLiteral("cursorInPicture"), false).toBool());
        return project.save() ? barcode.projectPath() : QString();
    }

    // The open project's background: { type, id, color, colorType, path }.
    Q_INVOKABLE QVariantMap background(KorvantaEditor* editor) const
    {
        const RecordMetadata* project = editor ? editor->openProjectMetadata() : nullptr;
        if (!project)
            return {};
        const BackgroundMetadata b = project->background();
        return {{QStringLiteral("type"), b.type},
                {QStringLiteral("id"), b.builtInImageId},
                {QStringLiteral("color"), b.backgroundColor.toUpper()},
                {QStringLiteral("colorType"), b.colorType},
                {QStringLiteral("path"), b.backgroundImagePath}};
    }

    // The caption position's height in the project as saved on disk.
    Q_INVOKABLE double savedSubtitleY(KorvantaEditor* editor) const
    {
        RecordMetadata saved;
        return editor && saved.load(editor->metadataPath()) ? saved.subtitle().position.y : -1.0;
    }

    // The caption size in the project as saved on disk.
    Q_INVOKABLE double savedSubtitleFontSize(KorvantaEditor* editor) const
    {
        RecordMetadata saved;
        return editor && saved.load(editor->metadataPath()) ? saved.subtitle().style.fontSize : -1.0;
    }

    Q_INVOKABLE QString cursorSet(KorvantaEditor* editor) const
    {
        const RecordMetadata* project = editor ? editor->openProjectMetadata() : nullptr;
        return project ? project->cursorStyleId() : QString();
    }

    // An image file of that format filled with one colour; with bytes > 0, padded at its end
    // (which image readers ignore) to exactly that size. Its path, or empty.
    Q_INVOKABLE QString makeImage(const QString& name, const QString& format, const QColor& color, qint64 bytes = 0)
    {
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(color);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format.toLatin1().constData()))
            return QString();
        if (bytes > 0) {
            if (bytes < data.size())
                return QString();
            data.append(QByteArray(bytes - data.size(), '\0'));
        }
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return QString();
        return path;
    }

    // A picture of one colour written by ffmpeg in the format of the name's suffix. Its path, or empty.
    Q_INVOKABLE QString makePicture(const QString& name, const QColor& color)
    {
        const QString path = m_dir.filePath(name);
        return MediaFixture::makePicture(path, color) ? path : QString();
    }

    Q_INVOKABLE QString makeFolder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        return QDir().mkpath(path) ? path : QString();
    }

    Q_INVOKABLE QString readFile(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    Q_INVOKABLE bool writeFile(const QString& path, const QString& text) const
    {
        QFile file(path);
        const QByteArray data = text.toUtf8();
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    }

    Q_INVOKABLE bool fileExists(const QString& path) const { return QFile::exists(path); }

    // A folder holding a tiny speech model under the base model's file name.
    Q_INVOKABLE QString makeModelFolder(const QString& name)
    {
        const QString folder = makeFolder(name);
        return !folder.isEmpty() && TinyWhisperModel::write(folder + QStringLiteral("/ggml-base.bin")) ? folder
                                                                                                       : QString();
    }

    // An HTTPS model server on the loopback that only this process trusts: the base model's
    // download answers with the first bytes and then stalls; every other file is missing. The
    // repository URL to give the generator, or empty.
    Q_INVOKABLE QString modelServerUrl()
    {
        if (!m_server) {
            m_server = std::make_unique<LoopbackHttpsServer>();
            if (!m_server->start(m_dir.path())) {
                m_server.reset();
                return QString();
            }
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.addCaCertificate(m_server->certificate());
            QSslConfiguration::setDefaultConfiguration(configuration);
            LoopbackHttpsServer::Response stalled;
            stalled.body = QByteArray(400000, '#');
            stalled.sendBytes = 100000;
            stalled.stall = true;
            m_server->setResponse(QStringLiteral("/stall/ggml-base.bin"), stalled);
        }
        return m_server->url(QStringLiteral("/stall/")).toString();
    }

    // The tiny model served as that model file from the loopback server, in pieces a little
    // apart so that the download takes a while; the editor's generator takes its digest. The
    // repository URL to give the generator, or empty.
    Q_INVOKABLE QString serveModel(KorvantaEditor* editor, const QString& fileName)
    {
        const QString path = m_dir.filePath(QStringLiteral("served-") + fileName);
        QFile file(path);
        if (!editor || !editor->subtitleGenerator() || modelServerUrl().isEmpty() || !TinyWhisperModel::write(path)
            || !file.open(QIODevice::ReadOnly))
            return QString();
        LoopbackHttpsServer::Response paced;
        paced.body = file.readAll();
        paced.chunkBytes = paced.body.size() / 12 + 1;
        paced.chunkIntervalMs = 150;
        m_server->setResponse(QStringLiteral("/models/") + fileName, paced);
        editor->subtitleGenerator()->setModelSha256(
            fileName, QCryptographicHash::hash(paced.body, QCryptographicHash::Sha256).toHex());
        return m_server->url(QStringLiteral("/models/")).toString();
    }

    // Threads started from here on (the speech recogniser's) get two processors.
    Q_INVOKABLE void useTwoProcessors() const { TestEnvironment::useTwoProcessors(); }

    Q_INVOKABLE QString fileUrl(const QString& path) const { return QUrl::fromLocalFile(path).toString(); }

    static QImage decode(const QString& dataUrl)
    {
        const QString prefix = QStringLiteral("data:image/png;base64,");
        if (!dataUrl.startsWith(prefix))
            return QImage();
        return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1()), "PNG");
    }

    // A pixel of a PNG data URL as the editor hands out composed frames; size when x < 0.
    Q_INVOKABLE QVariantMap framePixel(const QString& dataUrl, int x, int y) const
    {
        const QImage image = decode(dataUrl);
        if (image.isNull())
            return {};
        QVariantMap result{{QStringLiteral("width"), image.width()}, {QStringLiteral("height"), image.height()}};
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
            const QColor c = image.pixelColor(x, y);
            result.insert({{QStringLiteral("r"), c.red()}, {QStringLiteral("g"), c.green()},
                           {QStringLiteral("b"), c.blue()}});
        }
        return result;
    }

    // The time that a barcode-timed picture shows in rect (fractions of the frame) of a
    // composed frame, read as drawn or mirrored left to right; -1 when no code reads there.
    Q_INVOKABLE double frameTime(const QString& dataUrl, const QRectF& rect, bool mirrored) const
    {
        QImage image = decode(dataUrl);
        if (image.isNull())
            return -1;
        QRectF pixels(rect.x() * image.width(), rect.y() * image.height(), rect.width() * image.width(),
                      rect.height() * image.height());
        if (mirrored) {
            image = image.mirrored(true, false);
            pixels.moveLeft(image.width() - pixels.right());
        }
        const std::optional<qint64> ms = TimeBarcode::read(image, pixels);
        return ms ? double(*ms) : -1;
    }

    // How many pixels of two composed frames differ by more than tolerance in a channel, in
    // the rectangle (the whole frame when empty); -1 when they cannot be compared.
    Q_INVOKABLE int frameDifference(const QString& a, const QString& b, const QRect& area = QRect(),
                                    int tolerance = 8) const
    {
        const QImage first = decode(a);
        const QImage second = decode(b);
        if (first.isNull() || first.size() != second.size())
            return -1;
        const QRect rect = area.isEmpty() ? first.rect() : area.intersected(first.rect());
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor p = first.pixelColor(x, y);
                const QColor q = second.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance
                    || std::abs(p.blue() - q.blue()) > tolerance)
                    ++count;
            }
        }
        return count;
    }

    // A composed frame saved beside the screenshots, for a person to look at.
    Q_INVOKABLE bool saveFrame(const QString& dataUrl, const QString& name) const
    {
        const QImage image = decode(dataUrl);
        return !image.isNull() && image.save(screenshotPath(name));
    }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name + QStringLiteral(".png");
    }

private:
    QTemporaryDir m_dir;
    int m_projects = 0;
    std::unique_ptr<LoopbackHttpsServer> m_server;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
        // As the editor sets its engine up: UndoManager, the singletons and the track type.
        EditorQmlContext::Services services;
        services.editor = &m_editor;
        services.application = qApp;
        EditorQmlContext::setContextProperties(engine, services);
        EditorQmlContext::registerSingletons(services);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }
    void cleanupTestCase() { m_editor.closeProject(); }

public:
    KorvantaEditor m_editor;

private:
    EditorFixture m_fixture;
};

} // namespace

int main(int argc, char** argv)
{
    CKorvantaApplication app(argc, argv);
    Setup setup;
    const int result = quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME, KORVANTA_QUICK_TEST_DIR, &setup);
    pinLoadedGlDrivers();
    return result;
}

#include "EditorQuickTestMain.moc"
