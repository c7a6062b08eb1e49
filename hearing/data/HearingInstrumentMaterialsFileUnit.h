#pragma once
// The enumerations that only the materials file and its users need. Ordinals
// and identifiers are part of the file format.

#include <cstdint>
#include <string>

#include "platform/Reflection.h"

// What the identifiers of a restriction refer to; hircNone is unrestricted.
WB_ENUM(THearingInstrumentRestrictionCategory, uint8_t, hircNone, hircCategory, hircModel, hircSize,
        hircFaceplateSystem);

// How the shell top is lofted. The ordinal is also the item index of the
// loft-method choice of the material selection.
WB_ENUM(THearingInstrumentLoftMethod, uint8_t, hilm_OneSplineNormal, hilm_OneSplineWide, hilm_TwoSplines);

// The application a hearing-instrument category belongs to.
WB_ENUM(THearingInstrumentApplicationType, uint8_t, hiatOstrava, hiatVeradun);

// The translated caption of a loft method; empty for a value outside the type.
std::string LoftMethodCaption(int32_t method);
