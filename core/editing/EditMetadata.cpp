/*
 * Presents the open project's edit settings as one QQuickItem, keeping nearly all of them in the
 * editor's RecordMetadata rather than in itself. Getters read through project() and answer with a
 * fixed fallback while no project is open. A typical setter drops a value equal to the stored one,
 * writes the metadata, tells the editor where it needs to know, and emits the property's signal
 * followed by requestRefreshFrame. The catalogs of backgrounds, colours, cursors and click effects
 * work the other way round: a selection in a list comes back through a slot that writes the
 * metadata. init() has to succeed first, since it sets the editor and builds those lists.
 */
#include "editing/EditMetadata.h"

#include "editing/KorvantaEditor.h"
#include "project/CameraClipListModel.h"
#include "project/LayerType.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "sources/BackgroundColorInfo.h"
#include "sources/BackgroundColorListModel.h"
#include "sources/BackgroundInfo.h"
#include "sources/BackgroundListModel.h"
#include "sources/BuiltinBackgrounds.h"
#include "sources/ClickEffectListModel.h"
#include "sources/CursorInfo.h"
#include "sources/CursorListModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Searches the project's initial layers in order, so with several layers of one type the first
// wins. The snapshot is returned by value: changing it does not change the project, which is why
// the setters go through RecordMetadata. A null project gives an empty result, so callers can pass
// project() unchecked.
std::optional<LayerSnapshot> firstLayerOfType(const RecordMetadata* project, int layerType)
{
    if (!project)
        return std::nullopt;
    for (const LayerSnapshot& layer : project->initialLayers()) {
        if (layer.layerType == layerType)
            return layer;
    }
    return std::nullopt;
}

std::optional<LayerSnapshot> screenLayerOf(const RecordMetadata* project)
{
    return firstLayerOfType(project, LayerType_Screen);
}

// QRect's right and bottom are inclusive, hence the + 1: left 100 and right 1379 make a width of
// 1280.
QSize regionSize(const QRect& region)
{
    return QSize(region.right() - region.left() + 1, region.bottom() - region.top() + 1);
}

// Size of what was recorded, before any crop: the captured region when screenCaptureMode is not 0,
// otherwise the whole video.
QSize captureSize(const LayerSnapshot& screen)
{
    return screen.screenCaptureMode != 0 ? regionSize(screen.orginSourceRegion) : screen.videoSize;
}

// A default-constructed QRect has right = left - 1 and fails this test, which is how a layer
// without a stored crop is told apart. A region of a single pixel, with right equal to left,
// passes.
bool regionValid(const QRect& region)
{
    return region.right() >= region.left() && region.bottom() >= region.top();
}

// The part of the recorded video that the crop keeps, in display pixels.
QRect currentRegion(const LayerSnapshot& screen)
{
    if (regionValid(screen.sourceRegion))
        return screen.sourceRegion;
    // No crop stored means the whole picture. The corners are inclusive, so a 1920 x 1080 video
    // gives (0, 0) to (1919, 1079).
    return QRect(QPoint(0, 0), QPoint(screen.videoSize.width() - 1, screen.videoSize.height() - 1));
}

// Offset between the stored regions and the crop rectangle shown to the user, which counts from
// the corner of the captured area. It is zero when screenCaptureMode is 0.
QPoint captureOrigin(const LayerSnapshot& screen)
{
    return screen.screenCaptureMode != 0 ? screen.orginSourceRegion.topLeft() : QPoint(0, 0);
}

// The largest canvas of ratio num:den inside w x h, in integers as stored projects have them.
QSize fitRatio(int w, int h, int num, int den)
{
    // The width that the full height would need decides which side limits. For 4:3 in 1920 x 1080
    // it is 4 * 1080 / 3 = 1440, which fits, so the result is 1440 x 1080. For 16:9 in 1280 x 1024
    // it is 1820, too wide, so the width stays and the height becomes 9 * 1280 / 16 = 720.
    // Multiplying before dividing matters: 16 / 9 on its own would truncate to 1.
    if (w < num * h / den)
        return QSize(w, den * w / num);
    return QSize(num * h / den, h);
}

// The fixed ratios are fitted into origin, the uncropped capture size, so the crop has no
// influence on them. Only OriginalSize looks at the layer: it follows the crop if there is one and
// the video size if not.
QSize canvasForRatio(EditEnums::CanvasRatioType type, QSize origin, const std::optional<LayerSnapshot>& screen)
{
    const int w = origin.width();
    const int h = origin.height();
    switch (type) {
    case EditEnums::OriginalSize:
        if (!screen)
            return origin;
        return regionValid(screen->sourceRegion) ? regionSize(screen->sourceRegion) : screen->videoSize;
    case EditEnums::Ratio16_9:
        return fitRatio(w, h, 16, 9);
    case EditEnums::Ratio9_16:
        return fitRatio(w, h, 9, 16);
    case EditEnums::Ratio4_3:
        return fitRatio(w, h, 4, 3);
    case EditEnums::Ratio3_4:
        return fitRatio(w, h, 3, 4);
    case EditEnums::Ratio1_1:
        return w < h ? QSize(w, w) : QSize(h, h);
    case EditEnums::Ratio4_5:
        return fitRatio(w, h, 4, 5);
    }
    // Reached by a value that none of the cases names, for instance an unknown number cast to the
    // enum.
    return QSize(-1, -1);
}

// Relative comparisons: 1e-12 for doubles, 1e-5 for floats; zero equals only zero.
bool fuzzyEqual(double a, double b)
{
    // qFuzzyCompare scales its tolerance by the smaller operand, so next to zero it leaves no room
    // at all; a tiny value and 0 count as different.
    return a == b || qFuzzyCompare(a, b);
}

bool fuzzyEqual(float a, float b)
{
    return a == b || qFuzzyCompare(a, b);
}

// Order of the preset rows in the colour list. loadColors() matches a stored colour against these
// strings exactly, letter case included, so respelling an entry would lose the selection in
// projects that use it.
const char* const kPresetColors[] = {"#000000", "#FFFFFF", "#0655D6", "#A400C7", "#9456FF", "#FF6B52", "#FFA700",
                                     "#FFE83A", "#70CEF6", "#61EEB5", "#C7F269", "#FFF9B4", "#F7AFF1"};

// Copies source over destination through a temporary file beside it, so a failed copy or
// rename leaves the old picture, and a picture that is the destination itself is kept.
bool replaceWithCopy(const QString& source, const QString& destination)
{
    const QFileInfo sourceInfo(source);
    const QFileInfo destinationInfo(destination);
    // Canonical paths resolve symbolic links and relative parts, so the same file reached by
    // another path is recognised too. The existence test comes first because canonicalFilePath()
    // is empty for a missing file.
    if (destinationInfo.exists() && sourceInfo.canonicalFilePath() == destinationInfo.canonicalFilePath())
        return true;
    // The random id keeps the name from meeting an existing file, which QFile::copy would refuse
    // to overwrite. Placing it beside the destination keeps both names in one directory, as
    // rename(2) cannot move a file across file systems.
    const QString temporary = destination + QStringLiteral(".%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128));
    if (!QFile::copy(source, temporary))
        return false;
    // rename(2) replaces the old picture in one step: it stays until the new one is in place.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        // The destination is untouched at this point; only the temporary copy has to go, or it
        // would stay behind in the directory.
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

EditMetadata::EditMetadata(QQuickItem* parent)
    : QQuickItem(parent)
{
}

EditMetadata::~EditMetadata() = default;

// Null until init() has accepted an editor, and again whenever that editor has no open project. A
// non-null result therefore implies that m_editor is set, which the setters rely on when they call
// m_editor after checking only the metadata.
RecordMetadata* EditMetadata::project() const
{
    return m_editor ? m_editor->openProjectMetadata() : nullptr;
}

// Takes the signal as a member pointer so that setters share one ending. The property signal goes
// out before the refresh request, so its listeners run first when connected directly. Call it
// after the metadata has been written, because listeners read the new value through the getters.
void EditMetadata::changed(void (EditMetadata::*signal)())
{
    emit(this->*signal)();
    emit requestRefreshFrame();
}

// For metadata setters that report by their return value whether anything changed; an unchanged
// value emits nothing and asks for no frame.
void EditMetadata::changedIf(bool didChange, void (EditMetadata::*signal)())
{
    if (didChange)
        changed(signal);
}

// Binds the item to an editor and rebuilds the catalogs from its project. With no editor or no
// open project it returns before touching any member, so an earlier binding stays as it was.
void EditMetadata::init(KorvantaEditor* korvantaEditor)
{
    if (!korvantaEditor || !korvantaEditor->openProjectMetadata()) {
        qWarning() << "[EditMeta] init: 没有打开的项目";
        return;
    }
    // Set before project() is called below, because project() reads it.
    m_editor = korvantaEditor;
    // Both belong to the previous project. Clearing the path lets the same picture be chosen again
    // here, since setBackgroundImagePath() ignores a path equal to the remembered one;
    // loadBackgrounds() fills the copy's path again if this project has an own image.
    m_backgroundImagePath.clear();
    m_ownImageCopy.clear();
    RecordMetadata* metadata = project();
    korvantaEditor->bindEditMetadata(this);
    loadCatalogs();
    if (const QSharedPointer<ZoomEventListModel> zooms = metadata->zoomEventListModel())
        connect(zooms.data(), &QAbstractItemModel::dataChanged, this, &EditMetadata::requestRefreshFrame);
    if (const QSharedPointer<CameraClipListModel> clips = metadata->cameraClipListModel())
        connect(clips.data(), &QAbstractItemModel::dataChanged, this, &EditMetadata::requestRefreshFrame);
    // The lists exist only after loadCatalogs(), so these connections must follow it. Coming
    // afterwards also means that marking the stored selection while loading cannot run the slots
    // and write the background or cursor back to the project.
    connect(m_backgroundList.get(), &CatalogListModel::selectionChanged, this, &EditMetadata::onBackgroundSelected);
    connect(m_colorList.get(), &CatalogListModel::selectionChanged, this, &EditMetadata::onColorSelected);
    connect(m_cursorList.get(), &CatalogListModel::selectionChanged, this, &EditMetadata::onCursorSelected);

    // Bindings evaluated before a project was open hold the getters' fallbacks; these signals make
    // them read again. They are emitted directly instead of through changed(), which would request
    // a frame for each one.
    for (auto signal : {&EditMetadata::projectNameChanged, &EditMetadata::canvasOriginSizeChanged,
                        &EditMetadata::canvasSizeChanged, &EditMetadata::canvasRatioTypeChanged,
                        &EditMetadata::cropOriginSizeChanged, &EditMetadata::cropRectChanged,
                        &EditMetadata::paddingChanged, &EditMetadata::roundCornerChanged,
                        &EditMetadata::showCursorChanged, &EditMetadata::cursorInPictureChanged,
                        &EditMetadata::cursorSizeChanged,
                        &EditMetadata::showSubtitleChanged, &EditMetadata::subtitleFontSizeChanged,
                        &EditMetadata::cameraValidChanged, &EditMetadata::cameraMirrorChanged,
                        &EditMetadata::audioValidChanged, &EditMetadata::systemAudioValidChanged,
                        &EditMetadata::microAudioValidChanged, &EditMetadata::muteSystemChanged,
                        &EditMetadata::muteMicroChanged, &EditMetadata::screenAnimationStyleChanged,
                        &EditMetadata::cursorAnimationStyleChanged})
        emit(this->*signal)();
}

// False both when no project is open and when the save itself fails.
bool EditMetadata::saveToJson()
{
    RecordMetadata* metadata = project();
    return metadata && metadata->save();
}

void EditMetadata::loadCatalogs()
{
    const RecordMetadata* metadata = project();
    loadBackgrounds(metadata);
    loadColors(metadata);
    loadCursors(metadata);
    loadClickEffects(metadata);
}

// Maps the stored background type to the kind shown in the editor: 1 wallpaper, 2 colour, 3 own
// image. Another value leaves the current kind alone. Then the wallpaper list is built anew, with
// a row marked only when a wallpaper is the background.
void EditMetadata::loadBackgrounds(const RecordMetadata* metadata)
{
    QString selectedId;
    if (metadata) {
        const BackgroundMetadata background = metadata->background();
        if (background.type == 1) {
            selectedId = background.builtInImageId;
            setBackgroundType(Wallpaper);
        } else if (background.type == 2) {
            setBackgroundType(Color);
        } else if (background.type == 3) {
            // Remembered so that the user can go to a wallpaper or colour and return to this
            // picture. The stored type is already 3 here, so the setBackgroundType() call that
            // follows does not apply the background a second time.
            m_ownImageCopy = background.backgroundImagePath;
            setBackgroundType(Image);
        }
    }
    m_backgroundList = std::make_shared<BackgroundListModel>();
    const QStringList names = builtinBackgroundFileNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* info = new BackgroundInfo;
        info->setIndex(i);
        info->setImagePath(builtinBackgroundImagePath(names.at(i)));
        info->setThumbnailUrl(builtinBackgroundImagePath(names.at(i)));
        info->setIsSelected(info->id() == selectedId);
        // A refused entry stays with this function and is deleted here; an accepted one belongs to
        // the list.
        if (!m_backgroundList->addBackground(info))
            delete info;
    }
    qDebug() << "[EditMeta] 背景列表:" << m_backgroundList->rowCount() << "张 选中:" << selectedId;
}

// Puts one custom colour first and the presets after it. The stored colour is considered only
// while the background is a colour; otherwise no row is selected and the custom row shows black.
void EditMetadata::loadColors(const RecordMetadata* metadata)
{
    QString selectedColor;
    int selectedType = BackgroundColorType_Custom;
    if (metadata && metadata->background().type == 2) {
        selectedColor = metadata->background().backgroundColor;
        selectedType = metadata->background().colorType;
    }
    m_colorList = std::make_shared<BackgroundColorListModel>();
    const auto add = [this](const QString& color, BackgroundColorType type, bool selected) {
        auto* info = new BackgroundColorInfo;
        info->setColor(color);
        info->setColorType(type);
        info->setId(BackgroundColorInfo::generateId(color, type));
        info->setIsSelected(selected);
        // Acceptance is read from the row count: if it has not grown, the list did not take the
        // entry and it must be deleted here.
        const int before = m_colorList->rowCount();
        m_colorList->addBackColor(info);
        if (m_colorList->rowCount() == before)
            delete info;
    };
    const bool customSelected = selectedType == BackgroundColorType_Custom && !selectedColor.isEmpty();
    // The type decides which row is marked, not the colour alone. A stored "#FF6B52" of preset
    // type marks the sixth preset and leaves the custom row black; stored as custom, it becomes
    // the custom row's colour and no preset is marked.
    add(customSelected ? selectedColor : QStringLiteral("#000000"), BackgroundColorType_Custom, customSelected);
    for (const char* preset : kPresetColors) {
        const QString color = QString::fromLatin1(preset);
        add(color, BackgroundColorType_Preset, selectedType == BackgroundColorType_Preset && color == selectedColor);
    }
    qDebug() << "[EditMeta] 颜色列表:" << m_colorList->rowCount() << "种 类型:" << selectedType;
}

// Each directory under the mouse resources is one cursor style, and its name serves as the style
// id stored in the project. Renaming a directory would leave projects that use it without a
// selected row.
void EditMetadata::loadCursors(const RecordMetadata* metadata)
{
    const QString root = QStringLiteral(":/korvanta_core/src/resources/mouse");
    QStringList groups = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(groups.begin(), groups.end());
    const QString current = metadata ? metadata->cursorStyleId() : QString();
    m_cursorList = std::make_shared<CursorListModel>();
    for (const QString& group : std::as_const(groups)) {
        auto* info = new CursorInfo;
        info->setId(group);
        // The directory listing above uses the ":/" form that QDir understands, while a URL needs
        // "qrc:/" for the same resource.
        info->setThumbnailUrl(QStringLiteral("qrc:/korvanta_core/src/resources/mouse/%1/").arg(group)
                              + QStringLiteral("Thumbnail.png"));
        info->setIsSelected(group == current);
        // As with the colours, an unchanged row count means the entry was not taken and is still
        // owned here.
        const int before = m_cursorList->rowCount();
        m_cursorList->addCursor(info);
        if (m_cursorList->rowCount() == before)
            delete info;
    }
    qDebug() << "[EditMeta] 光标组:" << groups.size() << "组 选中:" << current;
}

void EditMetadata::loadClickEffects(const RecordMetadata* metadata)
{
    m_clickEffectList = std::make_shared<ClickEffectListModel>();
    for (auto type : {ClickEffectListModel::None, ClickEffectListModel::Circle, ClickEffectListModel::Ripple})
        m_clickEffectList->addEffect(type);
    const auto selected = ClickEffectListModel::ClickEffectType(metadata ? metadata->clickEffectType() : 0);
    // The stored choice is set before the connection below is made, so loading it does not write
    // it back or request a frame. The lambda asks for project() at each selection instead of
    // keeping the pointer from load time.
    m_clickEffectList->setSelectedByType(selected);
    connect(m_clickEffectList.get(), &ClickEffectListModel::selectionChanged, this,
            [this](ClickEffectListModel::ClickEffectType type) {
                if (RecordMetadata* metadata = project()) {
                    metadata->setClickEffectType(int(type));
                    emit requestRefreshFrame(); // the composer draws from its own copy
                }
            });
    qDebug() << "[EditMeta] 点击特效列表: 3 种 选中:" << int(selected);
}

// Replaces the stored background as a whole, so nothing of the former kind survives in the
// metadata: choosing a wallpaper drops the own image's path, which lives on only in
// m_ownImageCopy. The metadata is written before the editor is told to update and a frame is
// requested.
void EditMetadata::applyBackground(RecordMetadata& metadata, int type, const QString& id, const QString& imagePath,
                                   const QString& color, int colorType)
{
    BackgroundMetadata background;
    background.type = type;
    background.builtInImageId = id;
    background.backgroundImagePath = imagePath;
    background.backgroundColor = color;
    background.colorType = colorType;
    metadata.setBackground(background);
    if (m_editor) {
        m_editor->updateBackground();
        emit requestRefreshFrame();
    }
}

void EditMetadata::onBackgroundSelected(const QString& id)
{
    // The colour passed along is only a filler for a picture background: loadColors() reads the
    // stored colour for type 2 alone.
    if (RecordMetadata* metadata = project())
        applyBackground(*metadata, 1, id, m_backgroundList->getBackgroundImagePathById(id), QStringLiteral("#1E1E1E"), 1);
}

// The row's id goes into the field that holds the wallpaper id for type 1. On loading, the row is
// found again by colour and colour type, not by this id.
void EditMetadata::onColorSelected(const QString& id)
{
    RecordMetadata* metadata = project();
    if (!metadata)
        return;
    const BackgroundColorInfo* info = m_colorList->getBackgroundColorInfoWithId(id);
    if (!info) {
        qDebug() << "查询背景颜色信息失败!";
        return;
    }
    applyBackground(*metadata, 2, id, QString(), info->color(), info->type());
}

void EditMetadata::onCursorSelected(const QString& id)
{
    if (id.isEmpty()) {
        qDebug() << "鼠标样式选择为空";
        return;
    }
    RecordMetadata* metadata = project();
    if (!metadata)
        return;
    metadata->modifyCursorStyleId(id);
    m_editor->updateCursor();
    emit requestRefreshFrame();
}

qlonglong EditMetadata::duration() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->duration() : 0;
}

QString EditMetadata::projectName() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->projectName() : QString();
}

// Emits its signal without changed(), so a new name requests no frame.
void EditMetadata::setProjectName(const QString& name)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->projectName() == name)
        return;
    metadata->setProjectName(name);
    emit projectNameChanged();
}

// Size of the capture before cropping, the base for the canvas ratios; (-1, -1) when the project
// has no screen layer.
QSize EditMetadata::canvasOriginSize() const
{
    const std::optional<LayerSnapshot> screen = screenLayerOf(project());
    return screen ? captureSize(*screen) : QSize(-1, -1);
}

QSize EditMetadata::canvasSize() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->canvasSize() : QSize(-1, -1);
}

void EditMetadata::setCanvasSize(const QSize& size)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->canvasSize() == size)
        return;
    // Stored first, then announced to the editor, and only then to the views. The ratio type is
    // left as it is.
    metadata->setCanvasSize(size);
    m_editor->updateCanvasSize();
    changed(&EditMetadata::canvasSizeChanged);
}

EditEnums::CanvasRatioType EditMetadata::canvasRatioType() const
{
    const RecordMetadata* metadata = project();
    return metadata ? EditEnums::CanvasRatioType(metadata->canvasRatio()) : EditEnums::OriginalSize;
}

void EditMetadata::setCanvasRatioType(EditEnums::CanvasRatioType type)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->canvasRatio() == int(type))
        return;
    metadata->setCanvasRatio(type);
    // The canvas is computed afresh from the capture size and not from the present canvas, so
    // switching between ratios does not shrink it step by step. A 1920 x 1080 capture gives 607 x
    // 1080 for 9:16, and 1080 x 1080 for 1:1 afterwards.
    metadata->setCanvasSize(canvasForRatio(type, canvasOriginSize(), screenLayerOf(metadata)));
    m_editor->updateCanvasSize();
    changed(&EditMetadata::canvasRatioTypeChanged);
}

// Converts the stored region to coordinates that start at the captured area's corner. With a
// capture from (200, 100) and a stored region from (300, 150), the rectangle starts at (100, 50).
// setCropRect() adds the same offset back.
QRect EditMetadata::cropRect() const
{
    const std::optional<LayerSnapshot> screen = screenLayerOf(project());
    if (!screen)
        return QRect();
    const QPoint origin = captureOrigin(*screen);
    return currentRegion(*screen).translated(-origin);
}

void EditMetadata::setCropRect(const QRect& rect)
{
    RecordMetadata* metadata = project();
    const std::optional<LayerSnapshot> screen = screenLayerOf(metadata);
    if (!screen)
        return;
    const QPoint origin = captureOrigin(*screen);
    // Compared with the effective region, so asking for the full picture of an uncropped
    // full-screen recording counts as no change and stores nothing.
    if (currentRegion(*screen).translated(-origin) == rect)
        return;
    const QRect region = rect.translated(origin);
    metadata->setCropRegion(region);
    // Only the original-size canvas follows the crop, because its size is the crop's size. The
    // other ratios are fitted to the uncropped capture and stay valid.
    if (metadata->canvasRatio() == EditEnums::OriginalSize) {
        metadata->setCanvasSize(regionSize(region));
        m_editor->updateCanvasSize();
    }
    changed(&EditMetadata::cropRectChanged);
}

// Switching to Wallpaper or Color changes only the kind shown and emits the signal; the stored
// background changes when a row is selected. Switching to Image can restore the project's own
// picture as well.
void EditMetadata::setBackgroundType(BackgroundType type)
{
    if (m_backgroundType == type)
        return;
    m_backgroundType = type;
    // Back to the own image (by undo or redo): its copy in the assets is the background again,
    // as the wallpaper and colour kinds re-select their catalog row.
    RecordMetadata* metadata = project();
    // The stored type is tested so that loading a project, or picking a new picture, does not
    // apply the same background twice. The file must still exist, since the path may point to a
    // copy removed in the meantime.
    if (type == Image && metadata && metadata->background().type != 3 && !m_ownImageCopy.isEmpty()
        && QFileInfo::exists(m_ownImageCopy))
        applyBackground(*metadata, 3, QString(), m_ownImageCopy, QStringLiteral("#1E1E1E"), 1);
    emit backgroundTypeChanged();
}

// Copies the chosen picture into the project's assets and makes that copy the background, so the
// project does not depend on the original file. An empty path only forgets the remembered one,
// after which the same file can be chosen again. If the source is missing or the copy fails, the
// stored background stays as it was.
void EditMetadata::setBackgroundImagePath(const QString& path)
{
    if (path == m_backgroundImagePath)
        return;
    m_backgroundImagePath = path;
    RecordMetadata* metadata = project();
    if (!metadata || path.isEmpty())
        return;
    const QFileInfo source(path);
    if (!source.exists()) {
        qWarning().noquote() << "自定义背景图片不存在:" << path;
        return;
    }
    // Only the last extension is kept: "photo.final.png" becomes "custom_background.png". The
    // fixed base name makes a later picture with the same extension replace the earlier copy.
    const QString name = QStringLiteral("custom_background.%1").arg(source.fileName().contains(QLatin1Char('.'))
                                                                         ? source.fileName().section(QLatin1Char('.'), -1)
                                                                         : QString());
    const QString destination = QDir(metadata->assetsDir()).filePath(name);
    if (!replaceWithCopy(path, destination)) {
        qWarning().noquote() << "复制自定义背景图片失败:" << path << "->" << destination;
        return;
    }
    qDebug().noquote() << "自定义背景图片已复制到:" << destination;
    m_ownImageCopy = destination;
    // Applied before the kind is switched: setBackgroundType() then finds type 3 already stored
    // and only announces the change.
    applyBackground(*metadata, 3, QString(), destination, QStringLiteral("#1E1E1E"), 1);
    setBackgroundType(Image);
    emit backgroundImagePathChanged();
}

double EditMetadata::padding() const
{
    const RecordMetadata* metadata = project();
    return metadata ? double(metadata->canvasPadding()) : 0.0;
}

void EditMetadata::setPadding(double padding)
{
    RecordMetadata* metadata = project();
    // Padding is kept in whole units and the fraction is cut off, so 12.9 is stored as 12.
    // Comparing after the conversion keeps a slider moving from 12.1 to 12.9 from causing any
    // update.
    const int value = int(padding);
    if (!metadata || value == metadata->canvasPadding())
        return;
    metadata->setCanvasPadding(value);
    changed(&EditMetadata::paddingChanged);
}

double EditMetadata::roundCorner() const
{
    const std::optional<LayerSnapshot> screen = screenLayerOf(project());
    // The layer holds the radius as a fraction and the property shows a percentage: 0.25 is read
    // as 25, and setRoundCorner() divides by 100 again.
    return screen ? 100.0 * screen->cornerRadius : 0.0;
}

void EditMetadata::setRoundCorner(double corner)
{
    RecordMetadata* metadata = project();
    const std::optional<LayerSnapshot> screen = screenLayerOf(metadata);
    if (!screen || fuzzyEqual(corner / 100.0, screen->cornerRadius))
        return;
    metadata->setSceenCornerRadius(float(corner / 100.0));
    changed(&EditMetadata::roundCornerChanged);
}

double EditMetadata::layerShadow() const
{
    const RecordMetadata* metadata = project();
    return metadata ? double(metadata->layerShadow()) : 0.0;
}

void EditMetadata::setLayerShadow(double shadow)
{
    RecordMetadata* metadata = project();
    // Narrowed to float before comparing, to match the precision of the stored value. As a double,
    // 0.1 would differ from its own stored float and each call would look like a change.
    if (!metadata || fuzzyEqual(float(shadow), metadata->layerShadow()))
        return;
    metadata->modifyLayerShadow(float(shadow));
    changed(&EditMetadata::layerShadowChanged);
}

bool EditMetadata::showCursor() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->renderMouse() : true;
}

void EditMetadata::setShowCursor(bool show)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->renderMouse() == show)
        return;
    metadata->modifyRenderMouse(show);
    changed(&EditMetadata::showCursorChanged);
}

bool EditMetadata::cursorInPicture() const
{
    const RecordMetadata* metadata = project();
    return metadata && metadata->cursorInPicture();
}

double EditMetadata::cursorSize() const
{
    const RecordMetadata* metadata = project();
    return metadata ? double(metadata->cursorScale()) : 3.0;
}

void EditMetadata::setCursorSize(double size)
{
    RecordMetadata* metadata = project();
    // Clamped before the comparison, so a request for 12 becomes 8 and does nothing if 8 is
    // already stored.
    const float value = float(std::clamp(size, 1.0, 8.0));
    if (!metadata || fuzzyEqual(value, metadata->cursorScale()))
        return;
    metadata->modifyCursorScale(value);
    changed(&EditMetadata::cursorSizeChanged);
}

// Tells whether the project has a camera layer at all, whether or not it is visible; showCamera()
// gives the visibility.
bool EditMetadata::cameraValid() const
{
    return firstLayerOfType(project(), LayerType_Camera).has_value();
}

bool EditMetadata::showCamera() const
{
    const std::optional<LayerSnapshot> camera = firstLayerOfType(project(), LayerType_Camera);
    return camera ? camera->isVisible : false;
}

// The metadata decides whether anything changed and reports it. The camera setters below share
// this pattern, so no comparison is made here.
void EditMetadata::setShowCamera(bool show)
{
    if (RecordMetadata* metadata = project())
        changedIf(metadata->setCameraLayerVisible(show), &EditMetadata::showCameraChanged);
}

CameraClip::PosType EditMetadata::cameraPosType() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->getCameraLayerPosType() : CameraClip::BottomLeft;
}

void EditMetadata::setCameraPosType(CameraClip::PosType type)
{
    if (RecordMetadata* metadata = project())
        changedIf(metadata->setCameraLayerPosType(type), &EditMetadata::cameraPosTypeChanged);
}

QPointF EditMetadata::cameraPos() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->getCameraLayerPosition() : QPointF(0, 0);
}

void EditMetadata::setCameraPos(const QPointF& position)
{
    RecordMetadata* metadata = project();
    if (!metadata)
        return;
    // A free position makes the position type custom: the views of the type follow too.
    const CameraClip::PosType typeBefore = cameraPosType();
    changedIf(metadata->setCameraLayerPosition(position), &EditMetadata::cameraPosChanged);
    if (cameraPosType() != typeBefore)
        emit cameraPosTypeChanged();
}

int EditMetadata::cameraSize() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->getCameraLayerSize() : 20;
}

void EditMetadata::setCameraSize(int size)
{
    if (RecordMetadata* metadata = project())
        changedIf(metadata->setCameraLayerSize(size), &EditMetadata::cameraSizeChanged);
}

int EditMetadata::cameraRoundCorner() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->getCameraLayerRoundCorner() : 0;
}

void EditMetadata::setCameraRoundCorner(int corner)
{
    if (RecordMetadata* metadata = project())
        changedIf(metadata->setCameraLayerRoundCorner(corner), &EditMetadata::cameraRoundCornerChanged);
}

bool EditMetadata::cameraMirror() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->getCameraLayerMirror() : false;
}

void EditMetadata::setCameraMirror(bool mirror)
{
    if (RecordMetadata* metadata = project())
        changedIf(metadata->setCameraLayerMirror(mirror), &EditMetadata::cameraMirrorChanged);
}

// Judged by the stored path alone, without looking at the file; microAudioValid() does the same
// for the microphone.
bool EditMetadata::systemAudioValid() const
{
    const RecordMetadata* metadata = project();
    return metadata && !metadata->audioPath().isEmpty();
}

bool EditMetadata::microAudioValid() const
{
    const RecordMetadata* metadata = project();
    return metadata && !metadata->microphonePath().isEmpty();
}

// Without a project the sound counts as muted, the same answer muteMicro() gives.
bool EditMetadata::muteSystem() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->muteSystemAudio() : true;
}

void EditMetadata::setMuteSystem(bool mute)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->muteSystemAudio() == mute)
        return;
    metadata->setMuteSystemAudio(mute);
    // The preview's sound reads the flag from the edit handed to it at a refresh.
    changed(&EditMetadata::muteSystemChanged);
}

bool EditMetadata::muteMicro() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->muteMicrophone() : true;
}

void EditMetadata::setMuteMicro(bool mute)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->muteMicrophone() == mute)
        return;
    metadata->setMuteMicrophone(mute);
    changed(&EditMetadata::muteMicroChanged);
}

EditEnums::ScreenAnimationStyle EditMetadata::screenAnimationStyle() const
{
    const RecordMetadata* metadata = project();
    return metadata ? EditEnums::ScreenAnimationStyle(metadata->screenAnimationStyle())
                    : EditEnums::ScreenAnimationStyle::Focused;
}

void EditMetadata::setScreenAnimationStyle(EditEnums::ScreenAnimationStyle style)
{
    // The metadata keeps the style as a plain int, so it is cast on the way in and out. The
    // enumerators' numbers are therefore what a project stores, and renumbering them would change
    // the meaning of existing projects.
    RecordMetadata* metadata = project();
    if (!metadata || metadata->screenAnimationStyle() == int(style))
        return;
    metadata->setScreenAnimationStyle(int(style));
    changed(&EditMetadata::screenAnimationStyleChanged);
}

EditEnums::CursorAnimationStyle EditMetadata::cursorAnimationStyle() const
{
    const RecordMetadata* metadata = project();
    return metadata ? EditEnums::CursorAnimationStyle(metadata->cursorAnimationStyle())
                    : EditEnums::CursorAnimationStyle::Smooth;
}

void EditMetadata::setCursorAnimationStyle(EditEnums::CursorAnimationStyle style)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->cursorAnimationStyle() == int(style))
        return;
    metadata->setCursorAnimationStyle(int(style));
    changed(&EditMetadata::cursorAnimationStyleChanged);
}

// Hands out a plain pointer without ownership: it is valid only while a shared pointer to the
// model is held elsewhere, and it must not be deleted. The two getters below follow the same rule.
ZoomEventListModel* EditMetadata::zoomEventListModel() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->zoomEventListModel().data() : nullptr;
}

CameraClipListModel* EditMetadata::cameraClipListModel() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->cameraClipListModel().data() : nullptr;
}

VideoClipListModel* EditMetadata::videoClipListModel() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->videoClipListModel().data() : nullptr;
}

bool EditMetadata::showSubtitle() const
{
    const RecordMetadata* metadata = project();
    return metadata ? metadata->subtitle().enabled : true;
}

void EditMetadata::setShowSubtitle(bool show)
{
    RecordMetadata* metadata = project();
    if (!metadata || metadata->subtitle().enabled == show)
        return;
    // Subtitle settings are stored as one struct, so a copy is changed and written back whole,
    // which keeps its other fields.
    SubtitleMetadata subtitle = metadata->subtitle();
    subtitle.enabled = show;
    metadata->setSubtitle(subtitle);
    // The two subtitle setters call save() themselves; the other setters here leave that to
    // saveToJson().
    metadata->save();
    emit showSubtitleChanged();
    forwardSubtitleChange();
}

int EditMetadata::subtitleFontSize() const
{
    const RecordMetadata* metadata = project();
    return metadata ? int(metadata->subtitle().style.fontSize) : 48;
}

void EditMetadata::setSubtitleFontSize(int size)
{
    RecordMetadata* metadata = project();
    // Compared as whole numbers because the style holds a float: a stored 48.5 already counts as
    // 48, so setting 48 leaves it untouched.
    if (!metadata || int(metadata->subtitle().style.fontSize) == size)
        return;
    SubtitleMetadata subtitle = metadata->subtitle();
    subtitle.style.fontSize = float(size);
    metadata->setSubtitle(subtitle);
    metadata->save();
    emit subtitleFontSizeChanged();
    forwardSubtitleChange();
}

// Uses m_editor without a check, so it may be called only after project() has returned a project,
// as both subtitle setters do. The editor is updated before the frame is requested, so that the
// new frame can show the change.
void EditMetadata::forwardSubtitleChange()
{
    m_editor->updateSubtitle();
    emit requestRefreshFrame();
}
