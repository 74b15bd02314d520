#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Writes theme values into the properties declared on it in QML (or, with a target, into
// the target's properties of those names). The value of a key comes from the current theme's
// file of className, by group and state; nested binders prefix their keys with childName.
class TThemeBinder : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classNameChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool stateAsynchronous READ stateAsynchronous WRITE setStateAsynchronous NOTIFY stateAsynchronousChanged)
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString childName READ childName WRITE setChildName NOTIFY childNameChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QQmlListProperty<TThemeBinder> childBinders READ childBinders)
    Q_CLASSINFO("DefaultProperty", "childBinders")

public:
    explicit TThemeBinder(QObject* parent = nullptr);

    QString className() const { return m_className; }
    void setClassName(const QString& value);
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString& value);
    QString state() const { return m_state; }
    void setState(const QString& value);
    bool stateAsynchronous() const { return m_stateAsynchronous; }
    void setStateAsynchronous(bool value);
    QObject* target() const { return m_target; }
    void setTarget(QObject* value);
    QString childName() const { return m_childName; }
    void setChildName(const QString& value);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value);
    QQmlListProperty<TThemeBinder> childBinders();

    // Collects the declared keys, remembers their values and applies the current theme.
    Q_INVOKABLE void initialize();

    // The key prefix: the parents' child names joined by dots.
    QString keyPrefix() const;

    void classBegin() override {}
    void componentComplete() override {}

signals:
    void classNameChanged();
    void groupNameChanged();
    void stateChanged();
    void stateAsynchronousChanged();
    void targetChanged();
    void childNameChanged();
    void enabledChanged();

private:
    QStringList declaredKeys() const;
    QObject* receiver() { return m_target ? m_target.data() : this; }
    void adoptParent(TThemeBinder* parent);
    void apply();
    void applyQueued();
    void themeChanged();
    void writeKey(const QString& key, const QVariant& value);

    static void appendChild(QQmlListProperty<TThemeBinder>* list, TThemeBinder* child);
    static qsizetype childCount(QQmlListProperty<TThemeBinder>* list);
    static TThemeBinder* childAt(QQmlListProperty<TThemeBinder>* list, qsizetype index);
    static void clearChildren(QQmlListProperty<TThemeBinder>* list);

    QString m_className;
    QString m_groupName;
    QString m_state;
    bool m_stateAsynchronous = true;
    QPointer<QObject> m_target;
    QString m_childName;
    bool m_enabled = true;
    QList<TThemeBinder*> m_children;
    QPointer<TThemeBinder> m_parentBinder;
    QHash<QString, QVariant> m_initialValues;
    bool m_applyPending = false;
};
