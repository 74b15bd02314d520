/*
 * Stores what is known about one screen and announces changes. The setters hand the field, the new
 * value and its change signal to assignProperty; only the refresh rate is compared here, because
 * it is a floating-point number.
 */
#include "sources/OkuScreenInfo.h"

#include "project/PropertyAssign.h"

OkuScreenInfo::OkuScreenInfo()
    : QObject(nullptr)
{
}

void OkuScreenInfo::setIndex(int index) { assignProperty(this, m_index, index, &OkuScreenInfo::indexChanged); }
void OkuScreenInfo::setName(const QString& name) { assignProperty(this, m_name, name, &OkuScreenInfo::nameChanged); }
void OkuScreenInfo::setWidth(int width) { assignProperty(this, m_width, width, &OkuScreenInfo::widthChanged); }
void OkuScreenInfo::setHeight(int height) { assignProperty(this, m_height, height, &OkuScreenInfo::heightChanged); }

void OkuScreenInfo::setManufacturer(const QString& manufacturer)
{
    assignProperty(this, m_manufacturer, manufacturer, &OkuScreenInfo::manufacturerChanged);
}

void OkuScreenInfo::setModel(const QString& model) { assignProperty(this, m_model, model, &OkuScreenInfo::modelChanged); }

void OkuScreenInfo::setOrientation(Qt::ScreenOrientation orientation)
{
    assignProperty(this, m_orientation, orientation, &OkuScreenInfo::orientationChanged);
}

void OkuScreenInfo::setRefreshRate(double refreshRate)
{
    // The tolerance is relative: 59.94 and 60 differ and are stored, while rounding noise is
    // ignored. From the initial 0, any non-zero rate counts as a change.
    if (qFuzzyCompare(m_refreshRate, refreshRate))
        return;
    m_refreshRate = refreshRate;
    emit refreshRateChanged();
}
