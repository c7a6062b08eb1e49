// The binding of the template tree's items to the skin's fields: one table
// of rows (a field and the names that bind it, descriptive first), one walk
// over the tree in tree order.

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

// Connects feature tree items to member pointers of TekSkinModelling, so that fields can be read,
// set and cleared by name. The row table is turned into two lookups, one by node text and one by
// field name, and both give a row number. That number also indexes FBoundItems, which keeps the
// tree item behind each field, so the table and FBoundItems must agree in length and order.
// BindTreeItems clears and refills both sides from the whole tree, BindItem refreshes a single
// row, and ForgetBranch empties the rows of one branch. The remaining methods are lookups that
// change nothing.
struct TTreeFieldRow {
  // The member's own identifier, such as "FLoft". It views a string literal made by the macro, so
  // it stays valid for the whole run and can be handed out freely.
  std::string_view FieldName;
  // May be empty: such a row is never found by node text and is reached only through its field
  // name. Matching is exact and case-sensitive, so "Model 2" and "model 2" belong to different
  // fields.
  std::vector<std::string_view> Names;
  // A plain function pointer, so that rows for members of different classes share one type and fit
  // in one vector.
  TObject* (*Get)(const TekSkinModelling&);
  // False when the data is not of the field's class: the field stays null.
  bool (*Store)(TekSkinModelling&, TObject*);
};

// The member pointer is a template argument, not a captured value, which gives every field its own
// function whose address can be stored in a row.
template <auto Field>
TObject* GetTreeField(const TekSkinModelling& skin) {
  // The conversion to TObject* needs the full definition of the member's class. A row for a field
  // of a new class therefore needs that class's header included above.
  return skin.*Field;
}

// A field of a fixed class takes only data of that class, so that a tree
// whose item of that name is of another kind cannot hand the steps an
// object they would treat as something it is not.
template <auto Field>
bool StoreTreeField(TekSkinModelling& skin, TObject* data) {
  using TField = std::remove_pointer_t<std::remove_reference_t<decltype(skin.*Field)>>;
  // Gives null both for null data and for an object of another class. The return value below tells
  // these two apart.
  TField* typed = dynamic_cast<TField*>(data);
  // Assigned before the outcome is known, so data of the wrong class also wipes the old pointer
  // instead of leaving a stale one.
  skin.*Field = typed;
  // Null data counts as success. Clearing a field is thus no error, and an item that has no data
  // yet can still be recorded as the field's item.
  return typed != nullptr || data == nullptr;
}

// Builds one row from a member pointer known at compile time. Callers go through the macro, which
// takes the field name from the same token as the member pointer, so the two cannot drift apart.
template <auto Field>
TTreeFieldRow TreeFieldRow(std::string_view fieldName, std::vector<std::string_view> names) {
  return {fieldName, std::move(names), &GetTreeField<Field>, &StoreTreeField<Field>};
}

// A row: the field and its names, descriptive first.
#define WB_TREE_FIELD(field, ...) TreeFieldRow<&TekSkinModelling::field>(#field, {__VA_ARGS__})

// The position of a row in this table is its identity everywhere else: FFileImpression is row 0,
// FFileElectronics row 1, and FBoundItems uses the same numbers. Adding or moving a row renumbers
// those after it, so refer to rows through RowOf and never by a literal number.
const std::vector<TTreeFieldRow>& TreeFieldRows() {
  // Built on the first call and constant from then on, which keeps row numbers and references into
  // the table valid for the rest of the run.
  static const std::vector<TTreeFieldRow> rows = {
      WB_TREE_FIELD(FFileImpression, "File Impression", "File 1"),
      WB_TREE_FIELD(FFileElectronics, "File Electronics", "File 2"),
      WB_TREE_FIELD(FFileTop, "File Top", "File 3"),
      WB_TREE_FIELD(FFileTransducer, "File Transducer", "File 4"),
      WB_TREE_FIELD(FFileFaceplate, "File Faceplate", "File 5"),
      WB_TREE_FIELD(FFileSimpleElectronics, "File Simple Electronics", "File 6"),
      WB_TREE_FIELD(FFileExtraElectronics, "File Extra Electronics", "File 7"),
      WB_TREE_FIELD(FFileViewElectronics, "File View Electronics", "File 8"),
      WB_TREE_FIELD(FFileFaceplateTop, "File Faceplate Top", "File 9"),
      WB_TREE_FIELD(FCopyShell, "Copy Shell", "Copy 1"),
      WB_TREE_FIELD(FCopyMilling, "Copy Milling", "Copy 2"),
      WB_TREE_FIELD(FCopyDifferenceMap, "Copy Difference Map", "Copy 3"),
      WB_TREE_FIELD(FCopyInnerShell, "Copy Inner Shell", "Copy 4"),
      WB_TREE_FIELD(FCopySpline, "Copy Spline", "Copy 5"),
      WB_TREE_FIELD(FTransformElectronics, "Transform Electronics", "Transform 1"),
      WB_TREE_FIELD(FTransformTop, "Transform Top", "Transform 2"),
      WB_TREE_FIELD(FTransformTransducer, "Transform Transducer", "Transform 3"),
      WB_TREE_FIELD(FTransformFaceplate, "Transform Faceplate", "Transform 4"),
      WB_TREE_FIELD(FTransformMilling1, "Transform Milling 1", "Transform 5"),
      WB_TREE_FIELD(FTransformMilling2, "Transform Milling 2", "Transform 6"),
      WB_TREE_FIELD(FTransformExtraElectronics, "Transform Extra Electronics", "Transform 7"),
      WB_TREE_FIELD(FTransformSimpleElectronics, "Transform Simple Electronics", "Transform 8"),
      WB_TREE_FIELD(FTransformViewElectronics, "Transform View Electronics", "Transform 9"),
      WB_TREE_FIELD(FTransformFaceplateTop, "Transform Faceplate Top", "Transform 10"),
      WB_TREE_FIELD(FOffsetImpression, "Offset Impression", "Offset Surface 1"),
      WB_TREE_FIELD(FOffsetInnerShell, "Offset Inner Shell", "Offset Surface 2"),
      WB_TREE_FIELD(FFilletTip, "Fillet Tip", "Fillet 1"),
      WB_TREE_FIELD(FRemoveArtefacts, "Remove Artefacts", "Remove Artefacts 1"),
      WB_TREE_FIELD(FRemoveMaterial, "Remove Material", "Remove material 1"),
      WB_TREE_FIELD(FAddMaterial, "Add Material", "Add material 1"),
      WB_TREE_FIELD(FPlaneCutImpression, "Plane Cut Impression", "Plane-Cut 1"),
      WB_TREE_FIELD(FPlaneCutFaceplate, "Plane Cut Faceplate", "Plane-Cut 2"),
      WB_TREE_FIELD(FSplineCut, "Spline Cut", "Spline-Cut 1"),
      WB_TREE_FIELD(FAppendTop, "Append Top", "Append 1"),
      WB_TREE_FIELD(FLoft, "Loft", "Loft 1"),
      WB_TREE_FIELD(FShell, "Shell", "Shell 1"),
      WB_TREE_FIELD(FVent, "Vent", "Vent 1"),
      WB_TREE_FIELD(FIDTag, "ID Tag", "ID Tag 1"),
      WB_TREE_FIELD(FSubtractGuidelines, "Substract Guidelines", "Cavity 1"),
      WB_TREE_FIELD(FCutFaceplate, "Cut Faceplate", "Cavity 2"),
      WB_TREE_FIELD(FDifferenceMap, "Difference Map", "Difference map 1"),
      WB_TREE_FIELD(FDecimateInnerShell, "Decimate Inner Shell", "Decimate 1"),
      WB_TREE_FIELD(FModel94, "Model 94", "model 94"),
      WB_TREE_FIELD(FCrossSection, "Cross Section"),
      WB_TREE_FIELD(FDistance, "Distance"),
      WB_TREE_FIELD(FFileFaceplateFixture, "File Faceplate Fixture"),
      WB_TREE_FIELD(FFileViewFaceplate, "File View Faceplate"),
      WB_TREE_FIELD(FFileVolumeControl, "File Volume Control"),
      WB_TREE_FIELD(FFileSimpleVolumeControl, "File Simple Volume Control"),
      WB_TREE_FIELD(FFileWaxTrap, "File Wax Trap"),
      WB_TREE_FIELD(FFileLock, "File Lock"),
      WB_TREE_FIELD(FFileIDTag, "File ID-Tag"),
      WB_TREE_FIELD(FFileTeleCoil, "File Tele Coil"),
      WB_TREE_FIELD(FFileMegaFaceplate, "File Mega Faceplate"),
      WB_TREE_FIELD(FFileHead, "File Head"),
      WB_TREE_FIELD(FCopyVent, "Copy Vent"),
      WB_TREE_FIELD(FCopyOuterShell, "Copy Outer Shell"),
      WB_TREE_FIELD(FCopyPrinterModels, "Copy Printer Models"),
      WB_TREE_FIELD(FCopyFaceplate, "Copy Faceplate"),
      WB_TREE_FIELD(FCopyLoftModel, "Copy Loft Model"),
      WB_TREE_FIELD(FCopyOriginalImpression, "Copy Original Impression"),
      WB_TREE_FIELD(FCopyOuterShell1, "Copy Outer Shell 1"),
      WB_TREE_FIELD(FCopyOuterShell2, "Copy Outer Shell 2"),
      WB_TREE_FIELD(FTransformTeleCoil, "Transform Tele Coil"),
      WB_TREE_FIELD(FTransformVolumeControl, "Transform Volume Control"),
      WB_TREE_FIELD(FTransformSimpleVolumeControl, "Transform Simple Volume Control"),
      WB_TREE_FIELD(FTransformPrinterModels1, "Transform Printer Models 1"),
      WB_TREE_FIELD(FTransformPrinterModels2, "Transform Printer Models 2"),
      WB_TREE_FIELD(FTransformWaxTrap, "Transform Wax Trap"),
      WB_TREE_FIELD(FTransformFaceplateCopy, "Transform Faceplate Copy"),
      WB_TREE_FIELD(FTransformViewFaceplate, "Transform View Faceplate"),
      WB_TREE_FIELD(FTransformMegaFaceplate, "Transform Mega Faceplate"),
      WB_TREE_FIELD(FTransformLock, "Transform Lock"),
      WB_TREE_FIELD(FTransformFaceplateFixture, "Transform Faceplate Fixture"),
      WB_TREE_FIELD(FTransformOriginalEar, "Transform Original Ear"),
      WB_TREE_FIELD(FTransformHead, "Transform Head"),
      WB_TREE_FIELD(FTopTransformation, "Top Transformation"),
      WB_TREE_FIELD(FFaceplateTransformation, "Faceplate Transformation"),
      WB_TREE_FIELD(FVolumeControlTransformation, "Volume Control Transformation"),
      WB_TREE_FIELD(FSimpleVolumeControlTransformation, "Simple Volume Control Transformation"),
      WB_TREE_FIELD(FWaxTrapTransformation, "Wax Trap Transformation"),
      WB_TREE_FIELD(FFaceplateFixtureTransformation, "Faceplate Fixture Transformation"),
      WB_TREE_FIELD(FViewFaceplateTransformation, "View Faceplate Transformation"),
      WB_TREE_FIELD(FMegaFaceplateTransformation, "Mega Faceplate Transformation"),
      WB_TREE_FIELD(FLockTransformation, "Lock Transformation"),
      WB_TREE_FIELD(FTeleCoilTransformation, "Tele Coil Transformation"),
      WB_TREE_FIELD(FSplineCutFull, "Spline Cut Full"),
      WB_TREE_FIELD(FShellInnerSurface, "Shell Inner Surface"),
      WB_TREE_FIELD(FShellFeature, "Shell Feature"),
      WB_TREE_FIELD(FVentFeature, "Vent Feature"),
      WB_TREE_FIELD(FNewTransducerExit, "transducer Exit"),
      WB_TREE_FIELD(FNewFilletTip, "fillet Tip"),
      WB_TREE_FIELD(FBoolShapes, "Bool Shapes"),
      WB_TREE_FIELD(FVolumeControl, "Volume Control"),
      WB_TREE_FIELD(FVolumeControlShell, "Volume Control Shell"),
      WB_TREE_FIELD(FCavityTopFullConcha, "Cavity Top Full Concha"),
      WB_TREE_FIELD(FSubtractVent, "Substract Vent"),
      WB_TREE_FIELD(FCavityFaceplate, "Cavity Faceplate"),
      WB_TREE_FIELD(FCavityLock, "Cavity Lock"),
      WB_TREE_FIELD(FCavityInsideFaceplate, "Cavity Inside Faceplate"),
      WB_TREE_FIELD(FCavityInnerVent, "Cavity Inner Vent"),
      WB_TREE_FIELD(FCavityLoftModel, "Cavity Loft Model"),
      WB_TREE_FIELD(FCavityFaceplateFixture, "Cavity Faceplate Fixture"),
      WB_TREE_FIELD(FOffsetInside, "Offset Inside"),
      WB_TREE_FIELD(FOffsetInnerVent, "Offset Inner Vent"),
      WB_TREE_FIELD(FOffsetOutward, "Offset Outward"),
      WB_TREE_FIELD(FOffsetInward, "Offset Inward"),
      WB_TREE_FIELD(FAutoCarving, "Auto Carving"),
      WB_TREE_FIELD(FCloseByPlaneCut, "Close By Plane Cut"),
      WB_TREE_FIELD(FKeepLargest, "Keep Largest"),
      WB_TREE_FIELD(FRemoveLegs1, "Remove Legs 1"),
      WB_TREE_FIELD(FRemoveLegs2, "Remove Legs 2"),
      WB_TREE_FIELD(FExtractChannel, "Extract Channel"),
      WB_TREE_FIELD(FTextLogo, "Text/Logo"),
      WB_TREE_FIELD(FCanalFittings, "Canal Fittings"),
      WB_TREE_FIELD(FNoOperationTemp1, "No Operation Temp 1"),
      WB_TREE_FIELD(FNoOperationTemp2, "No Operation Temp 2"),
      WB_TREE_FIELD(FFitHead, "Fit Head"),
      WB_TREE_FIELD(FPlaneCutAndOffset, "Plane Cut and Offset"),
      WB_TREE_FIELD(FAddRemoveMaterial1, "Add/Remove Material 1"),
      WB_TREE_FIELD(FAddRemoveMaterial2, "Add/Remove Material 2"),
      WB_TREE_FIELD(FStepVent1, "Step Vent 1"),
      WB_TREE_FIELD(FInitialPlacement, "Initial Placement"),
      WB_TREE_FIELD(FPlaceComponents, "Place Components"),
      WB_TREE_FIELD(FAutoCarve, "Auto Carve"),
      WB_TREE_FIELD(FModifiedOuterShell, "Modified Outer Shell"),
      WB_TREE_FIELD(FModifiedInnerShell, "Modified Inner Shell"),
      WB_TREE_FIELD(FPlaceVent, "Place Vent"),
      WB_TREE_FIELD(FInitialVent, "Initial Vent"),
      WB_TREE_FIELD(FInnerVent, "Inner Vent"),
      WB_TREE_FIELD(FInnerVentFeature1, "Inner Vent Feature 1"),
      WB_TREE_FIELD(FTeleCoil, "Tele Coil"),
      WB_TREE_FIELD(FOriginalImpression, "Original Impression"),
      WB_TREE_FIELD(FModel1, "Model 1"),
      WB_TREE_FIELD(FModel2, "Model 2"),
      WB_TREE_FIELD(FModel3, "Model 3"),
      WB_TREE_FIELD(FModel4, "Model 4"),
      WB_TREE_FIELD(FModel5, "Model 5"),
      WB_TREE_FIELD(FModel7, "Model 7"),
      WB_TREE_FIELD(FModel8, "Model 8"),
      WB_TREE_FIELD(FModel9, "Model 9"),
      WB_TREE_FIELD(FModel10, "Model 10"),
      WB_TREE_FIELD(FModel11, "Model 11"),
      WB_TREE_FIELD(FModel12, "Model 12"),
      WB_TREE_FIELD(FModel13, "Model 13"),
      WB_TREE_FIELD(FModel14, "Model 14"),
      WB_TREE_FIELD(FModel15, "Model 15"),
      WB_TREE_FIELD(FModel16, "Model 16"),
      WB_TREE_FIELD(FModel17, "Model 17"),
      WB_TREE_FIELD(FModel18, "Model 18"),
      WB_TREE_FIELD(FModel19, "Model 19"),
      WB_TREE_FIELD(FModel20, "Model 20"),
      WB_TREE_FIELD(FModel21, "Model 21"),
      WB_TREE_FIELD(FModel22, "Model 22"),
      WB_TREE_FIELD(FModel23, "Model 23"),
      WB_TREE_FIELD(FModel24, "Model 24"),
      WB_TREE_FIELD(FModel25, "Model 25"),
      WB_TREE_FIELD(FModel26, "Model 26"),
      WB_TREE_FIELD(FModel27, "Model 27"),
      WB_TREE_FIELD(FModel28, "Model 28"),
      WB_TREE_FIELD(FModel29, "Model 29"),
      WB_TREE_FIELD(FModel30, "Model 30"),
      WB_TREE_FIELD(FModel31, "Model 31"),
      WB_TREE_FIELD(FModel32, "Model 32"),
      WB_TREE_FIELD(FModel33, "Model 33"),
      WB_TREE_FIELD(FModel34, "Model 34"),
      WB_TREE_FIELD(FModel35, "Model 35"),
      WB_TREE_FIELD(FModel36, "Model 36"),
      WB_TREE_FIELD(FModel37, "Model 37"),
      WB_TREE_FIELD(FModel38, "Model 38"),
      WB_TREE_FIELD(FModel39, "Model 39"),
      WB_TREE_FIELD(FModel40, "Model 40"),
      WB_TREE_FIELD(FModel41, "Model 41"),
      WB_TREE_FIELD(FModel42, "Model 42"),
      WB_TREE_FIELD(FModel43, "Model 43"),
      WB_TREE_FIELD(FModel44, "Model 44"),
      WB_TREE_FIELD(FModel45, "Model 45"),
      WB_TREE_FIELD(FModel46, "Model 46"),
      WB_TREE_FIELD(FModel47, "Model 47"),
      WB_TREE_FIELD(FModel48, "Model 48"),
      WB_TREE_FIELD(FModel49, "Model 49"),
      WB_TREE_FIELD(FModel50, "Model 50"),
      WB_TREE_FIELD(FModel51, "Model 51"),
      WB_TREE_FIELD(FModel52, "Model 52"),
      WB_TREE_FIELD(FModel53, "Model 53"),
      WB_TREE_FIELD(FModel54, "Model 54"),
      WB_TREE_FIELD(FModel55, "Model 55"),
      WB_TREE_FIELD(FModel56, "Model 56"),
      WB_TREE_FIELD(FModel57, "Model 57"),
      WB_TREE_FIELD(FModel58, "Model 58"),
      WB_TREE_FIELD(FModel59, "Model 59"),
      WB_TREE_FIELD(FModel60, "Model 60"),
      WB_TREE_FIELD(FModel61, "Model 61"),
      WB_TREE_FIELD(FModel62, "Model 62"),
      WB_TREE_FIELD(FModel63, "Model 63"),
      WB_TREE_FIELD(FModel64, "Model 64"),
      WB_TREE_FIELD(FModel65, "Model 65"),
      WB_TREE_FIELD(FModel66, "Model 66"),
      WB_TREE_FIELD(FModel67, "Model 67"),
      WB_TREE_FIELD(FModel68, "Model 68"),
      WB_TREE_FIELD(FModel69, "Model 69"),
      WB_TREE_FIELD(FModel70, "Model 70"),
      WB_TREE_FIELD(FModel73, "Model 73"),
      WB_TREE_FIELD(FModel74, "Model 74"),
      WB_TREE_FIELD(FModel75, "Model 75"),
      WB_TREE_FIELD(FModel76, "Model 76"),
      WB_TREE_FIELD(FModel77, "Model 77"),
      WB_TREE_FIELD(FModel78, "Model 78"),
      WB_TREE_FIELD(FModel79, "Model 79"),
      WB_TREE_FIELD(FModel80, "Model 80"),
      WB_TREE_FIELD(FModel81, "Model 81"),
      WB_TREE_FIELD(FModel82, "Model 82"),
      WB_TREE_FIELD(FModel83, "Model 83"),
      WB_TREE_FIELD(FModel84, "Model 84"),
      WB_TREE_FIELD(FModel85, "Model 85"),
      WB_TREE_FIELD(FModel86, "Model 86"),
      WB_TREE_FIELD(FModel87, "Model 87"),
      WB_TREE_FIELD(FModel88, "Model 88"),
      WB_TREE_FIELD(FModel89, "Model 89"),
      WB_TREE_FIELD(FModelAutoCarve, "Model Auto Carve"),
      WB_TREE_FIELD(FNewModel2, "model 2"),
      WB_TREE_FIELD(FNewModel4, "model 4"),
      WB_TREE_FIELD(FNewModel12, "model 12"),
      WB_TREE_FIELD(FNewModel16, "model 16"),
      WB_TREE_FIELD(FNewModel17, "model 17"),
      WB_TREE_FIELD(FNewModel19, "model 19"),
      WB_TREE_FIELD(FNewModel21, "model 21"),
      WB_TREE_FIELD(FNewModel22, "model 22"),
      WB_TREE_FIELD(FNewModel24, "model 24"),
      WB_TREE_FIELD(FNewModel26, "model 26"),
      WB_TREE_FIELD(FNewModel27, "model 27"),
      WB_TREE_FIELD(FNewModel37, "model 37"),
      WB_TREE_FIELD(FNewModel40, "model 40"),
      WB_TREE_FIELD(FNewModel42, "model 42"),
      WB_TREE_FIELD(FNewModel43, "model 43"),
      WB_TREE_FIELD(FNewModel45, "model 45"),
      WB_TREE_FIELD(FNewModel46, "model 46"),
      WB_TREE_FIELD(FNewModel47, "model 47"),
      WB_TREE_FIELD(FNewModel48, "model 48"),
      WB_TREE_FIELD(FNewModel49, "model 49"),
      WB_TREE_FIELD(FNewModel50, "model 50"),
      WB_TREE_FIELD(FNewModel52, "model 52"),
      WB_TREE_FIELD(FNewModel53, "model 53"),
      WB_TREE_FIELD(FNewModel54, "model 54"),
      WB_TREE_FIELD(FNewModel55, "model 55"),
      WB_TREE_FIELD(FNewModel57, "model 57"),
      WB_TREE_FIELD(FNewModel63, "model 63"),
      WB_TREE_FIELD(FNewModel64, "model 64"),
      WB_TREE_FIELD(FNewModel66, "model 66"),
      WB_TREE_FIELD(FNewModel67, "model 67"),
      WB_TREE_FIELD(FNewModel76, "model 76"),
      WB_TREE_FIELD(FNewModel77, "model 77"),
      WB_TREE_FIELD(FNewModel79, "model 79"),
      WB_TREE_FIELD(FNewModel81, "model 81"),
      WB_TREE_FIELD(FNewModel82, "model 82"),
      WB_TREE_FIELD(FNewModel83, "model 83"),
      WB_TREE_FIELD(FNewModel84, "model 84"),
      WB_TREE_FIELD(FNewModel86, "model 86"),
      WB_TREE_FIELD(FNewModel90, "model 90"),
      WB_TREE_FIELD(FNewModel91, "model 91"),
      WB_TREE_FIELD(FNewModel92, "model 92"),
      WB_TREE_FIELD(FNewModel93, "model 93"),
      WB_TREE_FIELD(FVolumeControlShell2),
      WB_TREE_FIELD(FTransducerExit, "Transducer Exit"),
      WB_TREE_FIELD(FStickerIndent, "Sticker Indent"),
  };
  return rows;
}

#undef WB_TREE_FIELD

// Builds a lookup from some text of a row to its row number; the callable decides which text goes
// in. The map is a static of the template, so there is one per callable type. Each lambda
// expression has a type of its own, which is what keeps the two indexes below apart; two callers
// passing a callable of the same type would share the map of whichever came first.
template <class TKey>
const std::unordered_map<std::string_view, size_t>& RowIndex(TKey key) {
  // The lambda runs once, on the first call for this callable type. On later calls the key
  // argument is ignored.
  static const std::unordered_map<std::string_view, size_t> index = [key] {
    std::unordered_map<std::string_view, size_t> map;
    const std::vector<TTreeFieldRow>& rows = TreeFieldRows();
    // Rows go in by ascending number and the callables use emplace, which does not overwrite. If
    // two rows ever claimed the same text, the earlier row would keep it.
    for (size_t row = 0; row < rows.size(); ++row) key(map, rows[row], row);
    return map;
  }();
  return index;
}

// Every name that binds a field, to the field's row.
const std::unordered_map<std::string_view, size_t>& RowByNodeName() {
  // Both names of a row lead to the same number: "File Top" and "File 3" each give row 2. A row
  // without names adds nothing here.
  return RowIndex([](auto& map, const TTreeFieldRow& r, size_t row) {
    for (std::string_view name : r.Names) map.emplace(name, row);
  });
}

// Unlike the index by node text, this one has an entry for every row, including a row without
// names such as FVolumeControlShell2.
const std::unordered_map<std::string_view, size_t>& RowByFieldName() {
  return RowIndex([](auto& map, const TTreeFieldRow& r, size_t row) { map.emplace(r.FieldName, row); });
}

// An unknown field name gives the number of rows, one past the last valid row. Callers must
// compare the result with a size before using it as an index.
size_t RowOf(std::string_view fieldName) {
  const auto& index = RowByFieldName();
  auto found = index.find(fieldName);
  return found == index.end() ? TreeFieldRows().size() : found->second;
}

// "Shape boolean 1" and "Shape boolean 2" are older names of two pairs of
// items that the next item tells apart: the volume-control shell is
// followed by "Model 81". With no next item the item cannot be the
// volume-control shell, whose model node would follow it, so it binds the
// other field of its pair.
std::string_view ShapeBooleanField(const TFeatureTreeItem& item) {
  // Looks at the following item in tree order, so the answer depends on where the item stands and
  // not on its text alone. It has to be asked while the item is in its tree.
  const TFeatureTreeItem* next = item.GetNext();
  // The comparison is exact: "model 81" in lower case does not count as the volume-control mark.
  const bool volumeControl = next && next->GetText() == "Model 81";
  // For example, "Shape boolean 1" followed by "Model 81" gives FVolumeControlShell, while the
  // same text followed by anything else, or by nothing, gives FTransducerExit.
  if (item.GetText() == "Shape boolean 1") return volumeControl ? "FVolumeControlShell" : "FTransducerExit";
  // This is the only way an item reaches FVolumeControlShell2, whose row has no names of its own.
  if (item.GetText() == "Shape boolean 2") return volumeControl ? "FVolumeControlShell2" : "FStickerIndent";
  // An empty result means that the text is neither of the two older names, and the caller leaves
  // the item unbound.
  return {};
}

}  // namespace

// The names come in row order and are collected once. They view the literals in the table, so
// callers may keep them.
const std::vector<std::string_view>& TekSkinModelling::TreeFieldNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const TTreeFieldRow& row : TreeFieldRows()) list.push_back(row.FieldName);
    return list;
  }();
  return names;
}

// Gives null for an unknown field name as well as for a field that is not bound; a caller that
// must tell these apart can check TreeFieldNames.
TObject* TekSkinModelling::TreeField(std::string_view fieldName) const {
  const size_t row = RowOf(fieldName);
  return row < TreeFieldRows().size() ? TreeFieldRows()[row].Get(*this) : nullptr;
}

// Takes the member's identifier, such as "FLoft", not the text shown in the tree; NamedItem takes
// the latter.
TFeatureTreeItem* TekSkinModelling::TreeFieldItem(std::string_view fieldName) const {
  const size_t row = RowOf(fieldName);
  // Checked against FBoundItems and not the table, so a list that has not been sized yet gives
  // null instead of being read past its end.
  return row < FBoundItems.size() ? FBoundItems[row] : nullptr;
}

// Finds the item through its row, not by comparing texts in the tree. Asking for "File 1"
// therefore also returns an item whose text is "File Impression", and "Volume Control Shell"
// returns one that was bound as "Shape boolean 1".
TFeatureTreeItem* TekSkinModelling::NamedItem(std::string_view nodeName) const {
  const auto& index = RowByNodeName();
  auto found = index.find(nodeName);
  // A known name whose field has no item gives null too. FBoundItems is indexed without a check
  // here, so it must already have an entry for every row.
  return found == index.end() ? nullptr : FBoundItems[found->second];
}

// Rebuilds the whole binding from the document's tree. It can be run again after the tree has
// changed, since nothing of the earlier binding survives the clearing loop.
void TekSkinModelling::BindTreeItems() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  // Without an assembly document the earlier binding is left as it was, because this return comes
  // before anything is cleared.
  if (!document) return;
  const std::vector<TTreeFieldRow>& rows = TreeFieldRows();
  // Everything is cleared before the walk, so a field whose item has gone from the tree ends up
  // null instead of pointing at the old object. FBoundItems must have at least as many entries as
  // the table has rows.
  for (size_t row = 0; row < rows.size(); ++row) {
    rows[row].Store(*this, nullptr);
    FBoundItems[row] = nullptr;
  }
  const auto& byName = RowByNodeName();
  for (TFeatureTreeItem* item = document->FeatureTree.GetFirst(); item; item = item->GetNext()) {
    // Starts as the "no row" value, the same one RowOf gives for an unknown name, so one test
    // below covers both ways of finding nothing.
    size_t row = rows.size();
    // The table is asked first; the older shape names are tried only for a text it does not hold.
    if (auto found = byName.find(item->GetText()); found != byName.end()) {
      row = found->second;
    } else if (std::string_view field = ShapeBooleanField(*item); !field.empty()) {
      row = RowOf(field);
    }
    // Tree items that belong to no field are normal and are passed over.
    if (row >= rows.size()) continue;
    // The later item of a name replaces the earlier one, also when its data
    // is of the wrong kind: the earlier item is not the one the tree means.
    TObject* data = item->GetData();
    // The loft is a form of the window side, checked by its class name.
    const bool wrongLoft = rows[row].FieldName == "FLoft" && data && !IsOfClass(data, "TOLoftFeatureForm");
    // A loft of the wrong class is stored as null, which Store reports as success. The second test
    // is what makes the result false, so that the item is not recorded either.
    const bool stored = rows[row].Store(*this, wrongLoft ? nullptr : data) && !wrongLoft;
    // An item with null data is still recorded, so TreeFieldItem can return an item while
    // TreeField returns null. An item with data of the wrong kind leaves both null.
    FBoundItems[row] = stored ? item : nullptr;
    // Only the impression file gets a load callback. The test is on the field name, so it holds
    // for either node text, "File Impression" or "File 1".
    if (stored && rows[row].FieldName == "FFileImpression") {
      // The data may be null or have no such interface. The field then stays bound and just gets
      // no callback.
      if (auto* form = dynamic_cast<IFileSourceForm*>(item->GetData())) {
        // The callback holds a bare pointer to this skin and may be called after the skin has
        // gone. The weak pointer lets it notice that without keeping anything alive itself.
        std::weak_ptr<bool> alive = FAlive;
        // The weak pointer is captured by value, so testing it does not touch the skin. Reading
        // FAlive through the captured this would defeat the test.
        form->SetAfterLoad(this, [this, alive] {
          if (alive.lock()) ImpressionLoaded();
        });
      }
    }
  }
}

// Turns any name of a row into its first one: "Offset Surface 1" gives "Offset Impression", and a
// descriptive name gives itself. An unknown name gives an empty view.
std::string_view TekSkinModelling::DescriptiveName(std::string_view name) {
  const auto& index = RowByNodeName();
  auto found = index.find(name);
  // The list of names cannot be empty here, since a row enters this index only through one of its
  // names. This relies on the descriptive name being written first in the table.
  return found == index.end() ? std::string_view() : TreeFieldRows()[found->second].Names.front();
}

// Rebinds one item's field without walking the tree, for instance when the item's data has been
// replaced. Other rows are not touched.
void TekSkinModelling::BindItem(TFeatureTreeItem* item) {
  if (!item) return;
  const auto& index = RowByNodeName();
  auto found = index.find(item->GetText());
  // Only texts in the table are handled. "Shape boolean 1" and "Shape boolean 2" are not among
  // them, so such an item changes nothing here.
  if (found == index.end()) return;
  const size_t row = found->second;
  // Replaces whatever the row held before. Data of the wrong class clears both the field and its
  // item, so the two never disagree about which object is meant.
  FBoundItems[row] = TreeFieldRows()[row].Store(*this, item->GetData()) ? item : nullptr;
}

// Drops the fields bound to the branch item itself or to an item below it. Call it while those
// items still exist, because each bound item is asked for its place in the tree.
void TekSkinModelling::ForgetBranch(const TFeatureTreeItem* branch) {
  if (!branch) return;
  const std::vector<TTreeFieldRow>& rows = TreeFieldRows();
  // All rows are checked, since one branch can hold the items of many fields.
  for (size_t row = 0; row < rows.size(); ++row) {
    TFeatureTreeItem* bound = FBoundItems[row];
    // The branch is compared by address first, so its own field is cleared whether or not IsUnder
    // counts an item as being under itself.
    if (bound && (bound == branch || bound->IsUnder(branch))) {
      // Field and item are cleared together, so that neither TreeField nor TreeFieldItem can
      // return something from the forgotten branch.
      rows[row].Store(*this, nullptr);
      FBoundItems[row] = nullptr;
    }
  }
}
