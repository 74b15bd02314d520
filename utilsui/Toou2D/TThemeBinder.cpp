/*
 * Carries values from the current theme into QML properties. Nothing is recorded until
 * initialize() is called: it hands class, group, state and enabled down to the nested binders,
 * snapshots the receiver's properties and then applies. Later state and theme changes run apply()
 * again, which asks the TThemeManager singleton for each declared key and passes any text found to
 * writeKey(). When no theme is current, the snapshot is written back instead.
 */
#include "Toou2D/TThemeBinder.h"

#include "Toou2D/TThemeManager.h"

#include <QMetaProperty>
#include <QQmlProperty>

TThemeBinder::TThemeBinder(QObject* parent) : QObject(parent)
{
    // Connected from construction, so a nested binder hears theme changes itself and needs no
    // relay from its parent.
    connect(TThemeManager::instance(), &TThemeManager::appThemeChanged, this, &TThemeBinder::themeChanged);
}

void TThemeBinder::setClassName(const QString& value)
{
    if (m_className == value)
        return;
    // Only stored and announced; the new class counts from the next apply(), such as the one a
    // state or theme change brings.
    m_className = value;
    emit classNameChanged();
}

void TThemeBinder::setGroupName(const QString& value)
{
    if (m_groupName == value)
        return;
    m_groupName = value;
    emit groupNameChanged();
}

void TThemeBinder::setState(const QString& value)
{
    if (m_state == value)
        return;
    m_state = value;
    // The signal goes out before any write, so adopted nested binders take over the new state
    // first.
    emit stateChanged();
    if (m_stateAsynchronous)
        applyQueued();
    else
        apply();
}

void TThemeBinder::setStateAsynchronous(bool value)
{
    if (m_stateAsynchronous == value)
        return;
    m_stateAsynchronous = value;
    emit stateAsynchronousChanged();
}

void TThemeBinder::setTarget(QObject* value)
{
    if (m_target == value)
        return;
    m_target = value;
    emit targetChanged();
}

void TThemeBinder::setChildName(const QString& value)
{
    if (m_childName == value)
        return;
    m_childName = value;
    emit childNameChanged();
}

void TThemeBinder::setEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    emit enabledChanged();
}

QQmlListProperty<TThemeBinder> TThemeBinder::childBinders()
{
    return QQmlListProperty<TThemeBinder>(this, nullptr, &TThemeBinder::appendChild, &TThemeBinder::childCount,
                                          &TThemeBinder::childAt, &TThemeBinder::clearChildren);
}

void TThemeBinder::appendChild(QQmlListProperty<TThemeBinder>* list, TThemeBinder* child)
{
    // A null child is not stored, so initialize() can dereference every entry.
    if (child)
        static_cast<TThemeBinder*>(list->object)->m_children.append(child);
}

qsizetype TThemeBinder::childCount(QQmlListProperty<TThemeBinder>* list)
{
    return static_cast<TThemeBinder*>(list->object)->m_children.size();
}

TThemeBinder* TThemeBinder::childAt(QQmlListProperty<TThemeBinder>* list, qsizetype index)
{
    // value() yields null for an index out of range, where at() would assert.
    return static_cast<TThemeBinder*>(list->object)->m_children.value(index);
}

void TThemeBinder::clearChildren(QQmlListProperty<TThemeBinder>* list)
{
    // Empties the list only; the binders themselves are not deleted.
    static_cast<TThemeBinder*>(list->object)->m_children.clear();
}

QString TThemeBinder::keyPrefix() const
{
    // Recurses up to the outermost binder: child names "panel" and "border" give "panel.border",
    // while an empty name adds neither text nor dot.
    QString prefix = m_parentBinder ? m_parentBinder->keyPrefix() : QString();
    if (!m_childName.isEmpty())
        prefix = prefix.isEmpty() ? m_childName : prefix + QLatin1Char('.') + m_childName;
    return prefix;
}

QStringList TThemeBinder::declaredKeys() const
{
    // Properties declared in QML on this binder come after the class's own.
    QStringList keys;
    // metaObject() is virtual and describes the type as QML extended it, while staticMetaObject
    // ends at this class; the indexes between the two counts are the declared keys.
    const QMetaObject* meta = metaObject();
    for (int i = TThemeBinder::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        keys << QString::fromLatin1(meta->property(i).name());
    return keys;
}

void TThemeBinder::adoptParent(TThemeBinder* parent)
{
    // This also keeps a second initialize() from doubling the connections below.
    if (m_parentBinder)
        return; // a nested binder keeps its first parent
    m_parentBinder = parent;
    // Each setter emits its own signal, so a change travels on to deeper levels. The target and
    // the child name are not relayed; they stay individual to each binder.
    connect(parent, &TThemeBinder::classNameChanged, this, [this] { setClassName(m_parentBinder->className()); });
    connect(parent, &TThemeBinder::groupNameChanged, this, [this] { setGroupName(m_parentBinder->groupName()); });
    connect(parent, &TThemeBinder::stateChanged, this, [this] { setState(m_parentBinder->state()); });
    connect(parent, &TThemeBinder::enabledChanged, this, [this] { setEnabled(m_parentBinder->enabled()); });
    connect(parent, &TThemeBinder::stateAsynchronousChanged, this,
            [this] { setStateAsynchronous(m_parentBinder->stateAsynchronous()); });
}

void TThemeBinder::initialize()
{
    // The connections report only later changes, so the present values are pushed down by hand.
    for (TThemeBinder* child : std::as_const(m_children)) {
        child->adoptParent(this);
        child->setClassName(m_className);
        child->setGroupName(m_groupName);
        child->setStateAsynchronous(m_stateAsynchronous);
        child->setEnabled(m_enabled);
        // The child's state follows at once; its values are applied by its own initialize.
        const bool async = child->m_stateAsynchronous;
        // A synchronous child would otherwise apply inside setState() and write theme values
        // before its initialize() has recorded the initial ones. The member is set directly, so no
        // change signal goes out.
        child->m_stateAsynchronous = true;
        child->setState(m_state);
        child->m_stateAsynchronous = async;
        child->initialize();
    }
    m_initialValues.clear();
    // Read before apply(), so the snapshot holds the values from before this call's theme write,
    // taken from the target if one is set.
    QObject* out = receiver();
    for (const QString& key : declaredKeys())
        m_initialValues.insert(key, QQmlProperty(out, key).read());
    apply();
}

void TThemeBinder::applyQueued()
{
    // Several state changes before the event loop runs lead to one apply(), which uses the last
    // state.
    if (m_applyPending)
        return;
    m_applyPending = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before apply(), so that a state change set off by one of its writes can queue
        // another run.
        m_applyPending = false;
        apply();
    }, Qt::QueuedConnection);
}

void TThemeBinder::themeChanged()
{
    TThemeManager* manager = TThemeManager::instance();
    // The way back does not ask m_enabled, so values written before a binder was disabled are
    // undone too.
    if (!manager->appThemeInvalid()) {
        apply();
        return;
    }
    // No theme: every key goes back to what it held when the binder was initialized.
    for (auto it = m_initialValues.constBegin(); it != m_initialValues.constEnd(); ++it)
        writeKey(it.key(), it.value());
}

void TThemeBinder::apply()
{
    TThemeManager* manager = TThemeManager::instance();
    if (!m_enabled || manager->appThemeInvalid() || m_className.isEmpty())
        return;
    const QString prefix = keyPrefix();
    for (const QString& key : declaredKeys()) {
        // The prefix serves the look-up only: with prefix "border", the key "color" is sought as
        // "border.color" but written to the property "color".
        const QString themeKey = prefix.isEmpty() ? key : prefix + QLatin1Char('.') + key;
        QString text;
        if (manager->lookup(m_className, m_groupName, m_state, themeKey, &text))
            writeKey(key, text);
    }
}

void TThemeBinder::writeKey(const QString& key, const QVariant& value)
{
    // A key that the receiver lacks or cannot write is skipped silently.
    QQmlProperty property(receiver(), key);
    if (!property.isValid() || !property.isWritable())
        return;
    QVariant converted = value;
    const QMetaType type = property.propertyMetaType();
    // Theme values arrive as text and are converted, "12" becoming 12 for an int property; initial
    // values mostly carry their own type already. A QVariant property takes the text as it is.
    if (value.metaType().id() == QMetaType::QString && type.isValid() && type.id() != QMetaType::QVariant
        && type.id() != QMetaType::QString) {
        if (!converted.convert(type))
            return; // a value that does not fit the property leaves it alone
    }
    property.write(converted);
}
