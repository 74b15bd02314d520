#include "AsUnprivilegedUser.h"

#include <sys/fsuid.h>
#include <unistd.h>

namespace {
const unsigned kNobody = 65534;
}

AsUnprivilegedUser::AsUnprivilegedUser()
{
    if (geteuid() != 0)
        return;
    // Leaving file-system uid 0 also drops the capability to override permissions.
    setfsgid(kNobody);
    setfsuid(kNobody);
    m_switched = true;
}

AsUnprivilegedUser::~AsUnprivilegedUser()
{
    if (!m_switched)
        return;
    setfsuid(0);
    setfsgid(0);
}
