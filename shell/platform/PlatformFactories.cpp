// The one place that chooses the platform implementations behind the shell's interfaces.
#include "platform/KorvantaNativeEvent.h"
#include "platform/linux/KorvantaNativeEventLinux.h"

KorvantaNativeEvent* KorvantaNativeEvent::create(QObject* parent)
{
    return new KorvantaNativeEventLinux(parent);
}
