#include "DesktopSettings.h"

DesktopSettings::~DesktopSettings() = default;
