#pragma once
// The pieces of the modelling skin's final save that decide what is
// written where: output names and their format, the frames the milling and
// printer models are moved into, the order's references made relative to
// the order file, and the save folder kept between sessions.

#include <string>

#include "foundation/math/wyMath3DTypes.h"

class THNItem_Ear;
class THNItemList_EarOptionalComponent;
class TdovComponentList;
class TSysModel;
class TjaOstravaCustomization;

// "hps" when Reference (an order's current file reference) has the
// extension ".HPS" in any case, else "stl".
std::string ModellingOutputExt(const std::string& reference);

// The ID typed in the save form becomes the prefix of every output name
// below the save folder, so it must stay one file name there: raises
// EUnsafeName for a separator, "..", "." or a control character.
std::string CheckedOutputBase(const std::string& typedID);

// The milling frame: Tz(3) x Rz(+90) x Rx(-90) x inverse(Placement), read
// right to left (first into the main electronics' frame).
TMatrix4x4f MillingModelMatrix(const TMatrix4x4f& placement);
// A printer frame: Rx(+90) x F. F is the inverse of the frame whose second
// axis is the reversed fitting direction and whose origin is the main
// electronics' origin when the exit is used upright (VerticalExit), else
// inverse(Placement).
TMatrix4x4f PrinterModelMatrix(const TMatrix4x4f& placement, bool verticalExit, const TVector3f& fittingDirection);

// Writes a copy of Source moved by M to FileName in the format of its
// extension; false (nothing written) when the moved copy has no facets.
bool WriteMovedModelCopy(TSysModel& source, const TMatrix4x4f& m, const std::string& fileName);

// Reference without OrderFolder when it begins with it (any case); any
// other reference is kept whole, even one holding that text further on.
std::string OrderRelativeReference(const std::string& reference, const std::string& orderFolder);
// ScanModel, PrintModel, MillModel, ModelTree and FaceplateModel of Ear
// made relative to the folder of OrderFileName.
void MakeOrderReferencesRelative(THNItem_Ear& ear, const std::string& orderFileName);

// The save-missing list: VentText when the vent is missing, ExitText when
// the transducer exit is, joined by ", ".
std::string SaveMissingList(bool ventMissing, bool exitMissing, const std::string& ventText,
                            const std::string& exitText);

// True when TreeFileName is the program folder's template tree
// ("ModellingTree.qvm", any case), which a save over it must clear.
bool IsModellingTemplateTreeName(const std::string& treeFileName, const std::string& programFolder);

// The save folder: the customization's save folder when set, else the
// stored "SaveDirectory", else the program folder; with a trailing
// separator. Customization may be null.
std::string ModellingSaveDirectory(const TjaOstravaCustomization* customization, const std::string& programFolder);
void StoreModellingSaveDirectory(const std::string& folder);

class TekSkinModelling;

// What the save form chose: the ID and the nine boxes.
struct TModellingSaveChoices {
  std::string ID;
  bool AutoSave = false;
  bool ModelingTree = true;
  bool MaterialList = true;
  bool MillingModel = false;
  bool SLS = false;
  bool SLA = true;
  bool OutputModel = false;
  bool Faceplate = false;
  bool Components = false;
};

// The five model files of the final save into Skin's save folder under
// its output base: the output model ("Model 29"), the milling model
// ("Model 11" in the milling frame), the SLS and SLA printer models and the
// faceplate model ("model 52"), each when chosen (every one in command-line
// mode) and not empty. Automatic writes to the offered names; otherwise the
// host's save dialog asks, and a cancelled dialog skips that file only.
// The order references of the written files (PrintModel, MillModel,
// FaceplateModel) are set on Ear when given; skipped files leave theirs.
// A failing write raises the model writer's error.
void SaveOutputModels(TekSkinModelling& skin, const TModellingSaveChoices& choices, bool automatic, THNItem_Ear* ear);

// Where a tree chosen in a tree dialog is written: the chosen name, or,
// when it is the program's own template, the user's copy of the template
// after the template's work was cleared (the program folder stays as
// shipped).
std::string ModellingTreeSaveTarget(TekSkinModelling& skin, const std::string& chosen);

// The tree and the order of the final save, after the model files: the
// document's tree to base + "_ModellingTreeOut.qvm" when automatic, else
// by the host's tree dialog (ModelTree and the order file name follow the
// name written); the save folder stored unless in command-line mode; the
// order's references made relative to the order file; and the working
// order copied beside the tree when chosen. Choosing the program's own
// template in the dialog clears the template's work and writes it as the
// user's copy of the template. The order's ScanModel takes the
// impression's file name, and the material selection writes its order
// before it is copied. False when a tree write failed.
bool SaveOutputTreeAndOrder(TekSkinModelling& skin, const TModellingSaveChoices& choices, bool automatic,
                            THNItem_Ear* ear);

// The component positions into the order's matrix texts: the main
// electronics' transform into ElectronicsMatrixString, the transducer's
// into PhoneMatrixString and the wax trap's transformation into
// WaxMatrixString; a component or item the tree lacks leaves its text.
// The optional components' matrices of the material selection follow too.
void StoreComponentPositions(const TekSkinModelling& skin, THNItem_Ear& ear);
// Each placed component with a visual model gives its transform to the
// optional component of the order whose ID is its MaterialsID.
void StoreOptionalComponentPositions(const TdovComponentList& components, THNItemList_EarOptionalComponent& optional);
