/*
 * Defines the virtual destructor through which checks held by base pointer are destroyed.
 */
#include "editing/SoundServerLoss.h"

SoundServerLoss::~SoundServerLoss() = default;
