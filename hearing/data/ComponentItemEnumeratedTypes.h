#pragma once
// Enumerations of the placement components that the material items name
// long before any component exists. Their ordinals are stored as one byte in
// component records and their identifiers in XML: order and spelling are
// fixed.

#include <cstdint>

#include "platform/Reflection.h"

// How a component's additive and subtractive models are applied to the shell.
WB_ENUM(TApplyMethod, uint8_t, amNormal, amOnlyInside, amOnlyOutside);

// The axis of a model file that points up (the system's up axis is +Y).
WB_ENUM(TUpDirection, uint8_t, ud_PositiveX, ud_NegativeX, ud_PositiveY, ud_NegativeY, ud_PositiveZ, ud_NegativeZ);
