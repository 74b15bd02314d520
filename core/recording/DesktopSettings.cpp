/*
 * Defines the virtual destructor, so implementations can be deleted through a base pointer.
 */
#include "recording/DesktopSettings.h"

DesktopSettings::~DesktopSettings() = default;
