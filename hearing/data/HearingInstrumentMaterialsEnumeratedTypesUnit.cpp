/*
 * Turns the ordinal of an optional-component type into a caption in the user's language. Each type
 * has two resource strings, one singular and one plural, and a table pairs them by position, so
 * the ordinal itself is the index. The public function checks the ordinal, picks the pair and
 * loads the translation when called; nothing is cached here. A new type therefore needs two
 * strings and a table row at the position of its ordinal.
 */
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"

#include <iterator>

#include "foundation/language/voMultiLanguageSupportUnit.h"

namespace {

// Plurals are texts of their own because no single ending would form them: Switch becomes
// Switches, Geometry becomes Geometries.
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsAmplifier, "Amplifier");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsAmplifiers, "Amplifiers");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsExtractCord, "Extract cord");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsExtractCords, "Extract cords");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsMicrophone, "Microphone");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsMicrophones, "Microphones");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsNailGrip, "Nail grip");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsNailGrips, "Nail grips");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsProgrammingSocket, "Programming socket");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsProgrammingSockets, "Programming sockets");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsPushButton, "Push button");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsPushButtons, "Push buttons");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsSoundTubeInterface, "Sound tube interface");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsSoundTubeInterfaces, "Sound tube interfaces");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsSwitch, "Switch");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsSwitches, "Switches");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsTelecoil, "Telecoil");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsTelecoils, "Telecoils");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsTransducer, "Transducer");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsTransducers, "Transducers");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsVolumeControl, "Volume control");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsVolumeControls, "Volume controls");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsWaxGuard, "Wax guard");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsWaxGuards, "Wax guards");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsHook, "Hook");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsHooks, "Hooks");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsConfiguration, "Configuration");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsConfigurations, "Configurations");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsGeometry, "Geometry");
WB_RESOURCESTRING(HearingInstrumentMaterialsEnumeratedTypesUnit, rsGeometries, "Geometries");

// Holds pointers to the resource strings rather than loaded texts, so building the table
// translates nothing. Both pointers must be set, since the caption function dereferences them
// without a check.
struct TCaptionPair {
  const TResourceString* Singular;
  const TResourceString* Plural;
};

// In the order of TOptionalComponentType.
const TCaptionPair kCaptions[] = {
    {&rsAmplifier, &rsAmplifiers},
    {&rsExtractCord, &rsExtractCords},
    {&rsMicrophone, &rsMicrophones},
    {&rsNailGrip, &rsNailGrips},
    {&rsProgrammingSocket, &rsProgrammingSockets},
    {&rsPushButton, &rsPushButtons},
    {&rsSoundTubeInterface, &rsSoundTubeInterfaces},
    {&rsSwitch, &rsSwitches},
    {&rsTelecoil, &rsTelecoils},
    {&rsTransducer, &rsTransducers},
    {&rsVolumeControl, &rsVolumeControls},
    {&rsWaxGuard, &rsWaxGuards},
    {&rsHook, &rsHooks},
    {&rsConfiguration, &rsConfigurations},
    {&rsGeometry, &rsGeometries},
};
// oct_Geometry has ordinal 14, so 15 rows are required. Only the number of rows is compared: two
// swapped rows would still compile and give wrong captions, so their order has to be kept by hand.
static_assert(std::size(kCaptions) == oct_Geometry + 1, "one caption pair per optional-component type");

}  // namespace

// Takes a plain integer, so a stored ordinal can be passed without first being checked against the
// enumeration. For example, type 3 with plural set picks the fourth row and yields the translation
// of "Nail grips", while 15 or -1 yields an empty string.
std::string OptionalComponentTypeCaption(int32_t type, bool plural) {
  // The table size is cast to a signed type so that the comparison with type stays signed. This
  // test must come before the table access below.
  if (type < 0 || type >= static_cast<int32_t>(std::size(kCaptions))) return std::string();
  const TCaptionPair& pair = kCaptions[type];
  return LoadTranslatedResString(plural ? *pair.Plural : *pair.Singular);
}
