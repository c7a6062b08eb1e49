#pragma once
// Enumerations shared by the registration components and the register
// feature. Property files store them by value name, so the names are format.

#include <cstdint>

#include "platform/Reflection.h"

// The method of a registration.
WB_ENUM(TRegisterTransformType, uint8_t, trtPointMatch, trtRBFStandard, trtRBFScale, trtRBFWarp, trtICP,
        trtewRegistration, trtImpressionRegistration, trtCastAutoRegistration, trtymRegistration);

// The rough pre-alignment before a registration.
WB_ENUM(TRoughRegistrationType, uint8_t, trrDefault, trrCylinder);
