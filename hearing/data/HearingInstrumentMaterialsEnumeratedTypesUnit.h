#pragma once
// The enumerations shared by the materials file, the order records, the
// placement components and the customisation step lists. Every value is one
// byte in memory and in binary streams and is written to XML by its
// identifier: ordinals and spelling are part of the file formats.

#include <cstdint>
#include <string>

#include "platform/Reflection.h"

// How an optional component is placed in the shell.
WB_ENUM(TOptionalComponentMethod, uint8_t, ocm_FreeFloating, ocm_OnSurface, ocm_Attached);

// The kind of an optional component; tables indexed by it have 15 entries.
WB_ENUM(TOptionalComponentType, uint8_t, oct_Amplifier, oct_ExtractCord, oct_Microphone, oct_NailGrip,
        oct_ProgrammingSocket, oct_PushButton, oct_SoundTubeInterface, oct_Switch, oct_Telecoil, oct_Transducer,
        oct_VolumeControl, oct_WaxGuard, oct_Hook, oct_Configuration, oct_Geometry);

// Where an attached optional component sits.
WB_ENUM(TAttachmentPoint, uint8_t, at_SoundBoreStart, at_SoundBoreExit, at_VentStart, at_VentExit, at_MainElectronics,
        at_Faceplate);

// Whether an optional component is part of every instrument, proposed on, or
// proposed off.
WB_ENUM(TComponentState, uint8_t, csMandatory, csOptionalOn, csOptionalOff);

// The customisation file has an application type of its own with other
// values; each lives in the scope of its unit, the values stay global.
namespace HearingInstrumentMaterialsEnumeratedTypesUnit {
// The application an order record's hearing-aid class belongs to.
WB_ENUM(TApplicationType, uint8_t, atOstrava, atVeradun, atNone);
}  // namespace HearingInstrumentMaterialsEnumeratedTypesUnit
using enum HearingInstrumentMaterialsEnumeratedTypesUnit::TApplicationType;

// The side of an ear order; for a faceplate system esBoth means either ear.
WB_ENUM(TEarSide, uint8_t, esLeft, esRight, esBoth);

// The ear a shell-modelling step works for; undefined until an order or the
// user says.
WB_ENUM(THearingAidSide, uint8_t, haSide_Undefined, haSide_Left, haSide_Right);

// The placement style of an instrument size.
WB_ENUM(THearingInstrumentInitialPlacement, uint8_t, ipLow, ipMedium, ipHigh);

// A yes/no option whose choice may be locked: always, never, on by default,
// off by default.
WB_ENUM(TConfigBool, uint8_t, tcbAlways, tcbNever, tcbDefaultTrue, tcbDefaultFalse);

// The shell construction of an ear order.
WB_ENUM(THearingInstrumentShellType, uint8_t, hist_Faceplate, hist_IntegratedFaceplate, hist_None);

// A three-valued option; ynb_Both means no preference.
WB_ENUM(TYesNoBoth, uint8_t, ynb_Yes, ynb_No, ynb_Both);

// Where the intersection-cut step takes its initial spline from.
WB_ENUM(TSplineApplicationMethod, uint8_t, sam_None, sam_TopSTL, sam_TopHalfSTL);

// The translated caption of an optional-component type, singular or plural;
// empty for a value outside the type.
std::string OptionalComponentTypeCaption(int32_t type, bool plural);
