/*
 * Holds the interface's virtual destructor, defined out of line.
 */
#include "editing/SoundOutputLatency.h"

SoundOutputLatency::~SoundOutputLatency() = default;
