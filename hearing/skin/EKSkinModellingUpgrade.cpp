// The upgrade of a modelling tree saved by an earlier version: stages run
// in order, each guarded by its key item (most only while the tree has no
// "Place Components", which marks the current layout), so that a tree that
// is current, or was upgraded once, is left exactly as it is.
//
// Every item a stage adds gets its name and place: a source goes to the end
// of the top level, the model node named right after a new file, copy or
// empty-model source becomes its child, anything else follows the item
// named. The skin's fields follow every add (set) and delete (null).
//
// A stage that needs an item the tree lacks is skipped with a line in the
// document's error log naming the stage and the item; the other stages run
// and the tree stays usable. A control a form of this build does not have is
// logged the same way and the stage goes on.
//
// Settings taken over from an older item by the item that replaces it:
// | stage | older item: control  | newer item: setting  |
// |---|---|---|
// | 31 | "Plane Cut Impression": EditOffset | new plane cut: EditOffset |
// | 31 | "Plane Cut Impression": ChBoxSwapCutDirrection | new plane cut: the same |
// | 31 | "Plane Cut Impression": its balls' rays | new plane cut: balls picked again on "Model 1" |
// | 43 | "Fillet Tip": PBSpinEditPlateauDistance | "fillet Tip": PlateauDistance |
// | 43 | "Fillet Tip": PBSpinEditWallDistance | "fillet Tip": WallDistance |
// | 43 | "Fillet Tip": EditSubDivisions | "fillet Tip": Subdivisions |
// | 43 | "Fillet Tip": ChBoxPostProcess | "fillet Tip": PostProcessLoft |
// | 43 | "Fillet Tip": EditExtend | "fillet Tip": Extend |
// | 43 | "Fillet Tip": CheckBoxSwap | "fillet Tip": SwapDirection |
// | 43 | "Fillet Tip": its three picked points | "fillet Tip": LegacyControlPoints (the plane) |
// | 43 | "Transducer Exit": its pick's ray | "transducer Exit": FittingRayOrigin, FittingRayDirection |
// | 43 | "Transducer Exit": EditExitInnerDiameter | "transducer Exit": InnerDiameter |
// | 43 | "Transducer Exit": EditExitOuterDiameter | "transducer Exit": OuterDiameter |
// | 43 | "Transducer Exit": EditExitHeight | "transducer Exit": Depth |
// | 43 | "Transducer Exit": ChBoxFilledTip | "transducer Exit": FillTip |
// | 45 | "Shell": EditWallThickness + 0.02 | "Shell Inner Surface": EditWallThickness |
// | 45 | "Shell": EditReduceFactor | "Shell Inner Surface": EditReduceFactor |
// | 46 | "Vent": its path's markers (ray and hit) | the skin: FLegacyVentPoints |
// | 50 | "Shell": EditWallThickness | "Shell Feature": GlobalThickness |
// | 53 | "Plane Cut Impression": EditOffset | "Plane Cut and Offset": PlaneOffset |
// | 53 | "Plane Cut Impression": ChBoxSwapCutDirrection | "Plane Cut and Offset": SwapCutDirection |
// | 53 | "Plane Cut Impression": its balls' rays | "Plane Cut and Offset": control points (AddBall) |
// | 53 | "Offset Impression": ComboBoxEKSkinTemplate (when listed) | "Plane Cut and Offset": TemplateID |
// | 53 | "Offset Impression": EditOffset | "Plane Cut and Offset": OffsetValue |
// | 53 | "Offset Impression": EditReduce (0 with ChBoxReduce off) | "Plane Cut and Offset": ReduceValue |
// | 54 | "Remove Material": EditAmplitude (positive stored negated) | "Add/Remove Material 1": Amplitude |
// | 54 | "Add Material": EditAmplitude | "Add/Remove Material 2": Amplitude |
// | 54 | either: its brushed samples and their parameters | Selection, a TAddMaterialPars each (removing: negative) |
// | 54 | either: EditRadius, ChBoxRemoveSlivers, ChBoxSplitLargeEdges | Radius, RemoveSlivers, SplitLargeEdges |
// | 54 | either: ChBoxRelativeMove, ChBoxSmooth, EditDestinationOffset | RelativeMove, Smooth, DestinationOffset |
// | 54 | either: ChBoxDiffMapEnabled | ColorModel (the difference colours) |
// | 56 | "Transform Electronics": matrix | main electronics component (ctCUSTOM1): matrix |
// | 56 | "Transform Extra Electronics", "Transform Tele Coil": matrix | free-floating components: matrix |
// | 56 | "Transform Transducer": matrix | transducer component (ctCUSTOM2): matrix |
// | 56 | "Place Vent": SelectedVentID, CopyOfPath | initial vent (ctCUSTOM3): VentID, Spline |
// | 56 | "Volume Control": its pick | generic surface component: Selection, Point, Normal |
// | 56 | "Transform Top" ... "Transform Lock": matrix | the six transformations: SetMatrix |
// | 56 | "Transform Electronics": origin, Y axis | "Close By Plane Cut": PlanePoint, PlaneNormal |
// | 56 | "Transform Electronics": matrix | "Spline Cut Full": PlacementTransform |
//
// The placement features take their links by role (a plain link gives them
// nothing), in the stages that add the placement and relink it:
// | linked item | placement feature: role |
// |---|---|
// | "model 92", "model 93" | "Place Components": inner, outer shell |
// | "transducer Exit", "fillet Tip" | "Place Components": tip fitting, fillet |
// | "model 67", "Inner Vent Feature 1" | "Place Components": loft, vent model |
// | "model 52", "Vent Feature" | "Place Components": faceplate, vent |
// | "model 92", "fillet Tip" | "Initial Placement": inner shell, fillet |
// | "Plane Cut and Offset", "model 63" | "Initial Placement": plane cut, faceplate |

#include <cctype>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "editing/OAddMaterialOperationUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/OAutoCarvingFeatureUnit.h"
#include "hearing/shell/SPlaceVentFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/NumberText.h"
#include "skins/SkinHostUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"

namespace {

// Passed as the sender with each line that Log writes, so that the upgrade's entries can be told
// apart in the document's error log.
constexpr const char* kUpgradeSender = "TekSkinModelling";

// Stops a stage before it reads what is not there; the upgrade logs it.
struct EStageSkipped {
  // Completes the log line after "skipped: ", so it is worded as a clause, for example: the tree
  // has no "Model 21".
  std::string Reason;
};

// Carries one upgrade from stage to stage. Stages meet each other's work mainly through the tree,
// by item name; apart from that only ImpressionRays (filled in stage 31, read in stage 53) and the
// hook for stage 57 are handed on here. It holds plain references to the skin and the document, so
// it must not outlive either of them.
class TTreeUpgrade {
 public:
  // Without a host Forms stays null. Reads of a form then answer empty text, -1 or false and
  // writes are logged as failed, so the stages can still add, move and delete items.
  TTreeUpgrade(TekSkinModelling& skin, TAssyForm& document) : Skin(skin), Doc(document) {
    if (ISkinHost* host = skin.GetHost()) Forms = &host->Forms();
  }

  // Runs one stage and keeps a missing item from stopping the rest. What the body changed before
  // the throw stays in the tree, nothing is rolled back; for that reason most stages ask Need for
  // everything they depend on before they add the first item. Only EStageSkipped is caught,
  // another exception ends the whole upgrade.
  void Run(int32_t stage, const std::function<void()>& body) {
    // Set before the body runs, because the helpers called from it log with this number.
    Stage = stage;
    try {
      body();
    } catch (const EStageSkipped& skipped) {
      Log("skipped: " + skipped.Reason);
    }
  }

  void Log(const std::string& text) const {
    Doc.LogError("Tree upgrade stage " + std::to_string(Stage) + " " + text, kUpgradeSender);
  }

  // Reads the skin's field each time, so the answer turns false as soon as stage 56 has added and
  // bound the placement feature. Stages whose own items stage 56 deletes need this check: the
  // absence of their key item alone would make a later upgrade add them again.
  bool WithoutPlaceComponents() const { return Skin.FPlaceComponents == nullptr; }

  // A bound item by any of its names, else the first item with that text.
  TFeatureTreeItem* Find(std::string_view name) const {
    // The bound item comes first, because it can be found under a name that differs from its
    // present text; stage 9 relies on that to find "File Impression" while it still reads "File
    // 1".
    if (TFeatureTreeItem* bound = Skin.NamedItem(name)) return bound;
    // The comparison is exact, capitals included. "Fillet Tip" and "fillet Tip", or "Model 82" and
    // "model 82", are different items to the stages, the second form being the newer feature. With
    // duplicate names the first in tree order is taken.
    for (TFeatureTreeItem* item = Doc.FeatureTree.GetFirst(); item; item = item->GetNext())
      if (item->GetText() == name) return item;
    return nullptr;
  }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // Never answers null, so callers use the result unchecked. It throws EStageSkipped, which only
  // Run catches, and so belongs inside a stage's body.
  TFeatureTreeItem* Need(std::string_view name) const {
    TFeatureTreeItem* item = Find(name);
    if (!item) throw EStageSkipped{"the tree has no \"" + std::string(name) + "\""};
    return item;
  }

  // ---- Adding, renaming, deleting
  TFeatureTreeItem* Add(TAssyFeature kind, TFeatureTreeItem* at, const std::string& name, bool asChild,
                        bool before = false) {
    // The document leaves an item without a feature behind for a kind this
    // build has no class for, so the kind is tried first.
    if (!Doc.CreateFeature(kind))
      throw EStageSkipped{"this build cannot make \"" + name + "\" (kind " + std::to_string(kind) + ")"};
    // Only stage 46 asks for the place ahead of the given item; all other additions go behind it,
    // below it, or to the end of the top level when it is null. No output node is asked for here,
    // since the stages add their own under the exact names that later stages look up.
    TObject* data = before ? Doc.InsertFeature(kind, at, name, asChild, /*insertBefore=*/true, false)
                           : Doc.AddFeature(kind, at, name, asChild, /*ensureOutput=*/false);
    IFeatureInterface* feature = GetFeatureInterface(data);
    // A kind that can be made may still come back without a feature interface or a tree item.
    // Throwing here means that each caller gets a real item and can go on to use it without a
    // test.
    if (!feature || !feature->GetTreeItem())
      throw EStageSkipped{"this build cannot make \"" + name + "\" (kind " + std::to_string(kind) + ")"};
    TFeatureTreeItem* item = feature->GetTreeItem();
    // The document numbers names it hands out; the stages give exact ones.
    item->SetText(name);
    // Bound only after the exact name is in place, the same order as in Rename, so that the skin
    // never binds the item under a numbered name the document gave it.
    Skin.BindItem(item);
    return item;
  }
  TFeatureTreeItem* AddSource(TAssyFeature kind, const std::string& name) {
    return Add(kind, nullptr, name, /*asChild=*/false);
  }
  // A new file source with its model node, loaded at once as OK on its
  // form does; answers the model node.
  TFeatureTreeItem* AddLoadedSource(const std::string& name, const std::string& model) {
    TFeatureTreeItem* source = AddSource(afSFile, name);
    // The model node is in the tree before the form's OK runs. If that operation fails, Operation
    // logs it and the node is still answered, so the stage goes on with an empty source.
    TFeatureTreeItem* node = AddModel(source, model);
    Operation(source, "BtnOKClick");
    return node;
  }
  TFeatureTreeItem* AddAfter(TAssyFeature kind, TFeatureTreeItem* after, const std::string& name) {
    return Add(kind, after, name, /*asChild=*/false);
  }
  // A model node after Item: the child of a new source, else the next item.
  TFeatureTreeItem* AddModel(TFeatureTreeItem* after, const std::string& name) {
    // Only the three older source kinds take their model as a child. For "File Wax Trap" the new
    // node goes below it, for "Transform Wax Trap" it becomes the next item. The newer
    // afSFileFeature is not among them and AddModel makes afPModel nodes only, so stages 47 and 51
    // add their model features through Add with asChild set.
    const TAssyFeature kind = TAssyForm::KindOf(after);
    const bool child = kind == afSFile || kind == afSCopy || kind == afSNewModel;
    return Add(afPModel, after, name, child);
  }
  // The text is changed before the item is bound again, so that the skin's fields follow the new
  // name.
  void Rename(TFeatureTreeItem* item, const std::string& name) {
    item->SetText(name);
    Skin.BindItem(item);
  }
  // Null is accepted, which lets the stages delete by name without asking first whether the item
  // is there.
  void Delete(TFeatureTreeItem* item) {
    if (!item) return;
    // The skin has to let go of the item while it still exists; after DeleteItem its fields would
    // point to an item that is gone.
    Skin.ForgetBranch(item);
    Doc.DeleteItem(item);
  }
  void DeleteNamed(std::string_view name) { Delete(Find(name)); }

  // ---- Links and controls
  void Link(TFeatureTreeItem* item, TFeatureTreeItem* target) {
    // An item without a feature interface is passed over without a log line, unlike a control that
    // cannot be set. The linked feature itself decides which of its lists takes the target, and
    // stage 17 flips a check box around the call for that reason.
    if (IFeatureInterface* feature = GetItemFeatureInterface(item)) feature->AddFeatureLink(target);
  }
  // The item must not be null: its data is read for the form, and its text for the log line when
  // the form refuses the value. A refusal does not end the stage.
  void Set(TFeatureTreeItem* item, const std::string& control, const std::string& value) {
    if (!Forms || !Forms->SetControlValue(item->GetData(), control, value))
      Log("could not set " + control + " of \"" + item->GetText() + "\"");
  }
  // The control receives text, and later stages compare such text literally: stage 35 writes 0.8
  // and stage 46 looks for "0.8", stage 37 writes 4 and stage 41 looks for "4". A change of number
  // format here would make those tests miss.
  void SetNumber(TFeatureTreeItem* item, const std::string& control, double value) {
    Set(item, control, FormatGeneral(value));
  }
  // A check box is stored as "-1" when on and "0" when off.
  void Check(TFeatureTreeItem* item, const std::string& control, bool on) { Set(item, control, on ? "-1" : "0"); }
  void Page(TFeatureTreeItem* item, const std::string& control, int32_t page) {
    if (!Forms || !Forms->SetControlPage(item->GetData(), control, page))
      Log("could not show page " + std::to_string(page) + " of " + control + " of \"" + item->GetText() + "\"");
  }
  // A control's value in the presets form; empty without one.
  std::string Value(TFeatureTreeItem* item, const std::string& control) const {
    return Forms ? Forms->ControlValue(item->GetData(), control) : std::string();
  }
  // A control the form does not have reads as empty and therefore counts as off. Stages that must
  // tell "off" from "not there" compare Value with "0" or with empty text instead.
  bool Checked(TFeatureTreeItem* item, const std::string& control) const { return Value(item, control) == "-1"; }
  // No value comes back when the text is not a number, and the callers choose the fallback with
  // value_or: some take a fixed number, others what the new feature already holds.
  std::optional<double> Number(TFeatureTreeItem* item, const std::string& control) const {
    return ParseFloat(Value(item, control));
  }
  // The entries of a list; -1 when the form has no such list.
  int32_t Count(TFeatureTreeItem* item, const std::string& list) const {
    // The difference between 0 and -1 matters to the callers. A test for == 0 means that the list
    // exists and is empty, so a form without the list is left alone instead of being linked
    // blindly.
    return Forms ? Forms->ControlItemCount(item->GetData(), list) : -1;
  }
  std::string ListText(TFeatureTreeItem* item, const std::string& list, int32_t index) const {
    return Forms ? Forms->ControlListText(item->GetData(), list, index) : std::string();
  }

  // Runs one of the form's own operations by its name, such as its OK or Clear button, so the form
  // does the work with its own rules. Failure is logged and the stage continues.
  void Operation(TFeatureTreeItem* item, const std::string& operation) {
    if (!Forms || !Forms->RunFormOperation(item->GetData(), operation))
      Log("could not run " + operation + " of \"" + item->GetText() + "\"");
  }
  void Color(TFeatureTreeItem* item, const std::string& control, uint32_t color) {
    if (!Forms || !Forms->SetControlColor(item->GetData(), control, color))
      Log("could not colour " + control + " of \"" + item->GetText() + "\"");
  }
  // The picks of an older form; nil when it keeps none.
  TvoSelectionComponentA* Selection(TFeatureTreeItem* item) const {
    // The picks are read from the older form itself, so whatever a stage wants to keep must be
    // copied before it deletes that form's item.
    return Forms ? Forms->FormSelection(item->GetData()) : nullptr;
  }
  bool Flag(TFeatureTreeItem* item, const std::string& flag) const {
    return Forms && Forms->FormFlag(item->GetData(), flag);
  }
  // Reloads a source's file; a file that cannot be read is logged.
  void Reload(TFeatureTreeItem* source) {
    // Caught here because Run lets other exceptions through: one unreadable file would otherwise
    // end the upgrade with the later stages undone.
    try {
      if (IFeatureInterface* feature = GetItemFeatureInterface(source)) feature->Rebuild();
    } catch (const std::exception& failure) {
      Log("could not reload \"" + source->GetText() + "\": " + failure.what());
    }
  }
  // An older model node replaced by a model feature named NewName, which
  // keeps the node's model, visibility and options.
  void ReplaceModel(TFeatureTreeItem* node, const std::string& newName) {
    // Names that are missing, and nodes that are already model features, are passed over quietly.
    // The lists of numbers in stages 39 and 40 can therefore name nodes that a given tree does not
    // have.
    if (!node || TAssyForm::KindOf(node) != afPModel) return;
    TObject* form = node->GetData();
    // The fields let go of the node before the document replaces it. If the replacement fails, the
    // node is bound again below, so the skin still knows it under its old name.
    Skin.ForgetBranch(node);
    IFeatureInterface* feature = GetFeatureInterface(Doc.ReplaceModelNode(form));
    if (!feature || !feature->GetTreeItem()) {
      Skin.BindItem(node);
      Log("could not replace \"" + node->GetText() + "\"");
      return;
    }
    Rename(feature->GetTreeItem(), newName);
  }

  TekSkinModelling& Skin;
  TAssyForm& Doc;
  // Null when the skin has no host. The helpers test it themselves; a stage that calls it directly
  // has to do the same or rest on a value that can only exist with it.
  ISkinForms* Forms = nullptr;
  int32_t Stage = 0;
  // Given to the placement feature: the skin's RebuildSubtractVent while
  // the skin lives.
  std::function<void(TOPlaceComponentsFeature*)> SubtractVentHook;
  // The older impression plane cut's balls, from the stage that replaces it.
  std::vector<TFormRay> ImpressionRays;
};

// The first pick of a form's selection; nil without one.
const TssaClosestSelection* FirstPick(const TvoSelectionComponentA* selection) {
  // Looks at the first entry alone and answers null when that entry holds another kind of data, so
  // callers need one test for "no selection", "empty selection" and "not a pick".
  const TssaSelectionPtr* operation = selection && selection->Count > 0 ? selection->GetSelection(0) : nullptr;
  return operation ? operation->DataAs<TssaClosestSelection>() : nullptr;
}

// Picks copied from an older form keep their rays only: the hits lie on
// that form's models, which go with it, and are found again on replay.
void ForgetHits(TvoSelectionComponentA& selection) {
  for (int32_t i = 0; i < selection.Count; ++i)
    if (auto* pick = selection.GetSelection(i)->DataAs<TssaClosestSelection>()) {
      // The flag and both pointers are cleared together: a pick that still counted as found would
      // lead readers to a facet or vertex of a model that is deleted with the older form. Point
      // and Direction are left as they are.
      pick->Found = false;
      pick->HitFacet = nullptr;
      pick->HitVertex = nullptr;
    }
}

// A file source with its model node, and an older transform of the
// template type linked to the electronics with its output model: the shape
// in which the earlier layouts added each component model.
// Answers the transform's model node.
TFeatureTreeItem* AddTemplateTransform(TTreeUpgrade& u, TFeatureTreeItem* after, const std::string& name,
                                       const std::string& model, TFeatureTreeItem* electronics) {
  // Adds the transform and then its output, so stage 1 gets "Model 40", "Transform View
  // Electronics" and "Model 41" in this order.
  TFeatureTreeItem* transform = u.AddAfter(afOTransform, after, name);
  TFeatureTreeItem* output = u.AddModel(transform, model);
  // The type is chosen before the electronics are linked, so the form already is a template
  // transform when it receives the link.
  u.Set(transform, "ComboBoxType", "3");
  u.Link(transform, electronics);
  // The output node is answered rather than the transform because callers link it on: stage 5
  // gives "Model 44" to the loft, stage 24 gives "Model 72" to the inside cavity.
  return output;
}

// A source that copies Copied, with its model node; answers the model.
TFeatureTreeItem* AddCopy(TTreeUpgrade& u, const std::string& name, TFeatureTreeItem* copied,
                          const std::string& model) {
  TFeatureTreeItem* copy = u.AddSource(afSCopy, name);
  u.Link(copy, copied);
  return u.AddModel(copy, model);
}

// The file name's name part, folders of either separator left out.
std::string FileNamePart(const std::string& path) {
  // Saved paths can carry either separator whatever the platform, so both are searched.
  // "parts/Plate.stl" gives "Plate.stl", a bare name comes back whole and a path without a file
  // gives empty text.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The view faceplate shows the faceplate's file; the faceplate itself
// becomes the logic model beside it.
void MoveFaceplateFiles(TTreeUpgrade& u, TFeatureTreeItem* faceplate, TFeatureTreeItem* viewFaceplate) {
  // Read before either source is changed, because the faceplate's own control is overwritten two
  // lines below.
  const std::string file = u.Value(faceplate, "EditSFile");
  u.Set(viewFaceplate, "EditSFile", file);
  // Keeps the folder and swaps the name. For "D:\parts\Plate.stl", 18 characters with a name part
  // of 9, the first 9 characters "D:\parts\" remain and the result is
  // "D:\parts\FacePlateLogic.stl".
  u.Set(faceplate, "EditSFile", file.substr(0, file.size() - FileNamePart(file).size()) + "FacePlateLogic.stl");
  u.Reload(viewFaceplate);
  u.Reload(faceplate);
}

// Builds up the older layout step by step, with nodes called "Model" and a number. Many of these
// items are only stepping stones: later stages read their settings, replace them or delete them,
// so a name changed here must be changed in those stages as well.
void UpgradeStages1To20(TTreeUpgrade& u) {
  u.Run(1, [&] {
    // Stage 56 deletes "File View Electronics" again, so its absence does not prove that the tree
    // is old; the second test does.
    if (u.Has("File View Electronics") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    TFeatureTreeItem* model = u.AddLoadedSource("File View Electronics", "Model 40");
    AddTemplateTransform(u, model, "Transform View Electronics", "Model 41", electronics);
  });
  u.Run(2, [&] {
    TFeatureTreeItem* cut = u.Find("Cut Faceplate");
    // Goes on only for a list that exists and is empty. The link to "Transform Top" fills it,
    // which keeps a second upgrade out.
    if (!cut || !u.WithoutPlaceComponents() || u.Count(cut, "ListBoxTopModelTransformRef") != 0) return;
    TFeatureTreeItem* top = u.Need("Transform Top");
    u.Page(cut, "TC1", 2);
    u.Link(cut, top);
    u.Check(cut, "ChBoxEnableCuttingLimits", true);
    u.SetNumber(cut, "EditExtraMargin", 0.03);
  });
  u.Run(3, [&] {
    if (u.Has("Sticker Indent") || !u.WithoutPlaceComponents()) return;
    // Both items are fetched before anything is added, so a tree without "Transform Electronics"
    // does not end up with a "Model 42" and no sticker.
    TFeatureTreeItem* tag = u.Need("ID Tag");
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    // The inner call runs first, giving the order "ID Tag", "Model 42", "Sticker Indent".
    TFeatureTreeItem* sticker = u.AddAfter(afOShapeBool, u.AddModel(tag, "Model 42"), "Sticker Indent");
    u.Set(sticker, "ComboBoxType", "4");
    u.Link(sticker, electronics);
  });
  u.Run(4, [&] {
    TFeatureTreeItem* planeCut = u.Find("Plane Cut Faceplate");
    // Both an empty list and a missing one end the stage here, since there is then no simplified
    // dummy model to move away from.
    if (!planeCut || u.Count(planeCut, "ListBoxSimplifiedDummyModel") <= 0) return;
    TFeatureTreeItem* cut = u.Need("Cut Faceplate");
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    u.Operation(planeCut, "ClearSimplifiedDummyModel");
    u.Check(planeCut, "ChBoxShowBalls", false);
    u.Page(cut, "TC1", 2);
    u.Link(cut, electronics);
    u.Check(electronics, "ChBoxResetPlaneCut", false);
    u.Operation(electronics, "ClearPlaneCutReference");
  });
  u.Run(5, [&] {
    // Three guards: the stage's own item, the current layout, and "Initial Placement", which stage
    // 56 adds together with that layout.
    if (u.Has("File Faceplate Top") || !u.WithoutPlaceComponents() || u.Has("Initial Placement")) return;
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    TFeatureTreeItem* model = u.AddLoadedSource("File Faceplate Top", "Model 43");
    TFeatureTreeItem* model44 = AddTemplateTransform(u, model, "Transform Faceplate Top", "Model 44", electronics);
    // The loft, the two materials and the map are looked up with Find: a tree without one of them
    // still gets the new faceplate top and the settings for the others.
    if (TFeatureTreeItem* loft = u.Find("Loft")) {
      u.Page(loft, "TC1", 2);
      u.Link(loft, model44);
    }
    for (const char* name : {"Add Material", "Remove Material"}) {
      TFeatureTreeItem* material = u.Find(name);
      if (!material) continue;
      // The same two distances go to both material forms and to "Difference Map", with automatic
      // scaling off, so that all three colour differences on one scale.
      u.SetNumber(material, "EditAcceptDist", 0.1);
      u.SetNumber(material, "EditMaxDist", 1.1);
      u.Check(material, "ChBoxAutoScale", false);
    }
    if (TFeatureTreeItem* map = u.Find("Difference Map")) {
      u.SetNumber(map, "EditAcceptDist", 0.1);
      u.SetNumber(map, "EditMaxDist", 1.1);
      u.Check(map, "ChBoxAutoScale", false);
    }
  });
  u.Run(6, [&] {
    TFeatureTreeItem* cut = u.Find("Cut Faceplate");
    // Takes back the limits that stage 2 switches on. A tree that passes both stages in one
    // upgrade keeps the margin of 0.03 but ends with the limits off.
    if (cut && u.Checked(cut, "ChBoxEnableCuttingLimits")) u.Check(cut, "ChBoxEnableCuttingLimits", false);
  });
  u.Run(7, [&] {
    TFeatureTreeItem* fillet = u.Find("Fillet Tip");
    // Only the exact text "3" is changed, any other number is left as chosen. Stage 43 later reads
    // this control for the new fillet feature.
    if (fillet && u.Value(fillet, "EditSubDivisions") == "3") u.Set(fillet, "EditSubDivisions", "2");
  });
  u.Run(8, [&] {
    if (u.Has("Volume Control") || !u.WithoutPlaceComponents()) return;
    // Fetched ahead of the additions because the shape boolean goes behind this node. Without it
    // the stage must stop before it has added a file and a transform that nothing uses.
    TFeatureTreeItem* model21 = u.Need("Model 21");
    TFeatureTreeItem* model = u.AddLoadedSource("File Volume Control", "Model 45");
    // A plain transform, unlike those of AddTemplateTransform: neither the template type nor a
    // link to the electronics is set, so it holds a placement of its own. Stage 14 does the same
    // for the simple model.
    TFeatureTreeItem* transform = u.AddAfter(afOTransform, model, "Transform Volume Control");
    u.AddModel(transform, "Model 46");
    TFeatureTreeItem* control = u.AddAfter(afOShapeBool, model21, "Volume Control");
    u.Set(control, "ComboBoxType", "5");
    u.Link(control, transform);
    u.AddModel(control, "Model 47");
  });
  u.Run(9, [&] {
    TFeatureTreeItem* impression = u.Find("File Impression");
    // Recognises a tree that still uses numbered names by its impression source. After the
    // renaming its text is no longer "File 1", so the stage runs once.
    if (!impression || impression->GetText() != "File 1") return;
    std::vector<TFeatureTreeItem*> items;
    // The items are gathered before any is touched, so that renaming and binding do not happen
    // while the walk is still following the tree.
    for (TFeatureTreeItem* item = u.Doc.FeatureTree.GetFirst(); item; item = item->GetNext()) items.push_back(item);
    for (TFeatureTreeItem* item : items) {
      const std::string_view descriptive = TekSkinModelling::DescriptiveName(item->GetText());
      // Renames an item only when a descriptive name is known for its text, differs from it, and
      // the skin has this very item bound under the old name. A second item that merely carries
      // the same text keeps it.
      if (!descriptive.empty() && descriptive != item->GetText() && u.Skin.NamedItem(item->GetText()) == item)
        u.Rename(item, std::string(descriptive));
    }
  });
  u.Run(10, [&] {
    // Needs no guard, since a name that is not in the tree is passed over.
    for (const char* name : {"Model 10", "Model 25", "Model 28", "Model 34"}) u.DeleteNamed(name);
  });
  u.Run(11, [&] {
    TFeatureTreeItem* shell = u.Find("Shell");
    // Three cases end here: no shell, decimation already on, and a form without that control,
    // whose value is empty. Only a shell that really has it off is changed.
    if (!shell || u.Checked(shell, "ChBoxPostDecimate") || u.Value(shell, "ChBoxPostDecimate").empty()) return;
    u.Check(shell, "ChBoxPostDecimate", true);
    u.SetNumber(shell, "EditPostDecimateAccuracy", 0.02);
  });
  u.Run(12, [&] {
    if (!u.Has("Auto Carving") && u.WithoutPlaceComponents()) {
      TFeatureTreeItem* exit = u.Need("Transducer Exit");
      TFeatureTreeItem* carving = u.AddAfter(afOAutoCarving, u.AddModel(exit, "Model 48"), "Auto Carving");
      u.Check(carving, "ChBoxRefineMesh", true);
      u.SetNumber(carving, "EditMaxRemove", 0.2);
    }
    // Applies to a carving that was already there and to one just added alike, so both kinds of
    // tree leave the stage with mesh refinement off.
    if (TFeatureTreeItem* carving = u.Find("Auto Carving")) u.Check(carving, "ChBoxRefineMesh", false);
  });
  u.Run(13, [&] {
    TFeatureTreeItem* vent = u.Find("Vent");
    // An empty transform list on the vent is the sign that the electronics were never linked. The
    // exit is linked along with the vent and has no test of its own.
    if (!vent || u.Count(vent, "ListBoxTopTransform") != 0) return;
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    u.Link(vent, electronics);
    if (TFeatureTreeItem* exit = u.Find("Transducer Exit")) u.Link(exit, electronics);
  });
  u.Run(14, [&] {
    if (u.Has("File Simple Volume Control") || !u.WithoutPlaceComponents()) return;
    // Created by stage 8 when the tree lacked it. Its own transform is linked there, so the simple
    // model's transform linked below becomes the second one.
    TFeatureTreeItem* control = u.Need("Volume Control");
    TFeatureTreeItem* model = u.AddLoadedSource("File Simple Volume Control", "Model 49");
    TFeatureTreeItem* transform = u.AddAfter(afOTransform, model, "Transform Simple Volume Control");
    u.AddModel(transform, "Model 50");
    u.Link(control, transform);
  });
  u.Run(15, [&] {
    if (u.Has("Close By Plane Cut")) return;
    // The closing operation goes behind "Model 8" and takes its plane from the impression's plane
    // cut. Both must be there, or the chain below would have no place or no plane.
    TFeatureTreeItem* model8 = u.Need("Model 8");
    TFeatureTreeItem* planeCut = u.Need("Plane Cut Impression");
    TFeatureTreeItem* close = u.AddAfter(afOCloseModelByPlaneCut, model8, "Close By Plane Cut");
    u.Link(close, planeCut);
    TFeatureTreeItem* cavity = u.AddAfter(afOCavity, close, "Cavity Top Full Concha");
    TFeatureTreeItem* largest = u.AddAfter(afOSimpleOperation, cavity, "Keep Largest");
    // Completes the chain "Model 8", "Close By Plane Cut", "Cavity Top Full Concha", "Keep
    // Largest", "Model 51", "Spline Cut Full". Each item is added behind the one before, so their
    // order in the tree follows from the order of these calls.
    u.AddAfter(afOSplineCutB, u.AddModel(largest, "Model 51"), "Spline Cut Full");
    // Neither spline cut of this build has a cut depth to take over.
    u.DeleteNamed("Spline Cut");
  });
  u.Run(16, [&] {
    if (u.Has("Substract Vent")) return;
    TFeatureTreeItem* model21 = u.Need("Model 21");
    TFeatureTreeItem* model1 = u.Need("Model 1");
    TFeatureTreeItem* subtract = u.AddAfter(afOCavity, model21, "Substract Vent");
    u.Set(subtract, "ComboBoxType", "2");
    u.AddModel(subtract, "Model 52");
    // The body cut away is a new copy of "Model 1" whose model is called "Inner Vent". Stages 27
    // and 46 look for that name.
    u.Link(subtract, AddCopy(u, "Copy Vent", model1, "Inner Vent"));
  });
  u.Run(17, [&] {
    if (u.Has("File Wax Trap")) return;
    // The source is added without loading it, in contrast to AddLoadedSource, so it stays empty
    // until a file is chosen.
    TFeatureTreeItem* model = u.AddModel(u.AddSource(afSFile, "File Wax Trap"), "Model 56");
    TFeatureTreeItem* transform = u.AddAfter(afOTransform, model, "Transform Wax Trap");
    u.AddModel(transform, "Model 57");
    if (TFeatureTreeItem* exit = u.Find("Transducer Exit")) {
      // The switch routes the link to the phone-exit transform list.
      u.Check(exit, "ChBoxPhoneExitModelTransform", true);
      u.Link(exit, transform);
      // Switched back at once: with the box left on, later links to this form, such as "Model 11"
      // in stage 20, would go to the phone-exit list too.
      u.Check(exit, "ChBoxPhoneExitModelTransform", false);
    }
  });
  u.Run(18, [&] {
    // "Extract Channel" is among the items that stage 56 removes, hence the second test. Until
    // then stage 43 links the new fillet to it, and stage 56 uses it to place "Initial Placement".
    if (u.Has("Extract Channel") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* model2 = u.Need("Model 2");
    TFeatureTreeItem* channel = u.AddAfter(afOExtractChannel, model2, "Extract Channel");
    u.AddModel(channel, "Model 58");
    u.Check(channel, "chkboxBaseTracingOnFillet", true);
  });
  u.Run(19, [&] {
    TFeatureTreeItem* vent = u.Find("Vent");
    if (!vent) return;
    const std::optional<double> outer = u.Number(vent, "EditVentOuterDiameter");
    const std::optional<double> inner = u.Number(vent, "EditVentInnerDiameter");
    // Acts only when the wall, outer minus inner diameter, is more than 1.8. With outer 4 and
    // inner 1 the excess is 1.2 and the stage goes on. Afterwards the difference is 1.8, and the
    // small tolerance keeps rounding in the stored text from starting it again.
    if (!outer || !inner || *outer - *inner - 1.8 <= 0.0001) return;
    // For an inner diameter of 1 this gives -0.5 - 0.5 = -1. The outer diameter becomes 2.8 and
    // the outer offset -0.6, which is 0.4 above the inner one.
    const double innerOffset = -0.5 - *inner / 2;
    u.SetNumber(vent, "EditVentOuterDiameter", *inner + 1.8);
    u.SetNumber(vent, "EditVentInnerOffsetFromSurface", innerOffset);
    u.SetNumber(vent, "EditVentOuterOffsetFromSurface", innerOffset + 0.4);
  });
  u.Run(20, [&] {
    if (!u.Has("File Faceplate Fixture") && u.WithoutPlaceComponents()) {
      TFeatureTreeItem* tag = u.Need("ID Tag");
      TFeatureTreeItem* model = u.AddLoadedSource("File Faceplate Fixture", "Model 59");
      u.Link(tag, model);
    }
    TFeatureTreeItem* exit = u.Find("Transducer Exit");
    // Independent of the fixture above: a missing "Model 11" skips only this last link, and the
    // fixture already added stays.
    if (exit && u.Count(exit, "ListBoxOuterModel") == 0) u.Link(exit, u.Need("Model 11"));
  });
}

void UpgradeStages21To40(TTreeUpgrade& u) {
  u.Run(21, [&] {
    // Stage 23 takes "Model 60" out again once "File View Faceplate" is
    // there: without that guard every later upgrade would add it anew.
    if (u.Has("Model 60") || u.Has("File View Faceplate")) return;
    TFeatureTreeItem* model60 = u.AddModel(u.Need("Close By Plane Cut"), "Model 60");
    if (TFeatureTreeItem* full = u.Find("Spline Cut Full")) {
      u.Color(full, "ListBoxFullTopReference", 0xA0A0FF);
      u.Color(full, "ListBoxExtendedImpressionReference", 0xA0A0FF);
      // If "Model 7" is missing, the stage ends here with "Model 60" already in the tree and
      // nothing linked. Stage 22 makes the same two links, in the same order, when it still finds
      // the list empty.
      u.Link(full, u.Need("Model 7"));
      u.Link(full, model60);
    }
  });
  u.Run(22, [&] {
    // Tests for an item of stage 23 and not for its own, because stage 23 takes the items added
    // here out again.
    if (u.Has("File View Faceplate")) return;
    TFeatureTreeItem* model60 = u.Need("Model 60");
    TFeatureTreeItem* model19 = u.Need("Model 19");
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    TFeatureTreeItem* legs1 = u.AddAfter(afOSimpleOperation, model60, "Remove Legs 1");
    u.Set(legs1, "ComboBoxOperation", "0");
    TFeatureTreeItem* loft = u.Find("Loft");
    if (loft) u.Set(loft, "ComboBoxLoftType", "1");
    // The copy of "Model 19" and its node "Model 61" are made first, and "Remove Legs 2" follows
    // that node. The transform added below then follows "Remove Legs 2" directly.
    TFeatureTreeItem* legs2 =
        u.AddAfter(afOSimpleOperation, AddCopy(u, "Copy Faceplate", model19, "Model 61"), "Remove Legs 2");
    u.Set(legs2, "ComboBoxOperation", "11");
    u.Set(legs2, "ComboBoxSimplePlaneCutAxis", "1");
    u.Check(legs2, "ChBoxSimplePlaneCutSwap", true);
    u.SetNumber(legs2, "EditSimplePlaneCutOffset", -1);
    TFeatureTreeItem* model62 = AddTemplateTransform(u, legs2, "Transform Faceplate Copy", "Model 62", electronics);
    if (TFeatureTreeItem* guidelines = u.Find("Substract Guidelines")) {
      u.Operation(guidelines, "UnlinkAllCavityModels");
      u.Link(guidelines, model62);
    }
    TFeatureTreeItem* full = u.Find("Spline Cut Full");
    // Catches trees in which stage 21 did not get as far as linking, or did not run.
    if (full && u.Count(full, "ListBoxFullTopReference") == 0) {
      u.Link(full, u.Need("Model 7"));
      u.Link(full, model60);
    }
    if (loft) {
      bool namesModel3 = false;
      // A missing list counts -1 entries, so the loop does not run and the loft is left alone.
      for (int32_t i = 0; i < u.Count(loft, "ListBoxRefModel"); ++i)
        namesModel3 = namesModel3 || u.ListText(loft, "ListBoxRefModel", i) == "Model 3";
      if (namesModel3) {
        u.Link(loft, model60);
        if (TFeatureTreeItem* model44 = u.Find("Model 44")) u.Link(loft, model44);
      }
    }
  });
  u.Run(23, [&] {
    // Runs only on trees that still hold the items of stage 22. The last name in the list below is
    // this one, so after the stage the test fails.
    if (!u.Has("Remove Legs 1")) return;
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    for (const char* name : {"Model 62", "Model 60", "Remove Legs 2", "Model 61", "Copy Faceplate", "Remove Legs 1"})
      u.DeleteNamed(name);
    if (TFeatureTreeItem* guidelines = u.Find("Substract Guidelines")) {
      // Stage 22 had pointed the guidelines at "Model 62", which has just been deleted, so they
      // are given a model that remains.
      u.Operation(guidelines, "UnlinkAllCavityModels");
      u.Link(guidelines, u.Need("Model 20"));
    }
    TFeatureTreeItem* view = u.AddSource(afSFile, "File View Faceplate");
    AddTemplateTransform(u, u.AddModel(view, "Model 63"), "Transform View Faceplate", "Model 64", electronics);
    // The view source was added without a file. It gets the faceplate's file here and is loaded by
    // the same call.
    if (TFeatureTreeItem* faceplate = u.Find("File Faceplate")) MoveFaceplateFiles(u, faceplate, view);
  });
  u.Run(24, [&] {
    if (u.Has("Cavity Faceplate")) return;
    TFeatureTreeItem* model12 = u.Need("Model 12");
    TFeatureTreeItem* model11 = u.Need("Model 11");
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    // Where the shell reads the faceplate cut's output, the cavities cut
    // the shell's wall: they go in behind the shell's model node, as the
    // template chains them, rather than between the cut and the shell.
    TFeatureTreeItem* at = model12;
    // For the order "Model 12", "Shell", model node, the cavities go behind that last node. If no
    // model node follows the shell, or another item follows "Model 12", they go right behind
    // "Model 12".
    if (TFeatureTreeItem* next = model12->GetNextSibling();
        next && (next == u.Find("Shell Feature") || next == u.Find("Shell")))
      if (TFeatureTreeItem* node = next->GetNextSibling(); node && IsModelNodeKind(TAssyForm::KindOf(node))) at = node;
    TFeatureTreeItem* faceplate = u.AddAfter(afOCavity, at, "Cavity Faceplate");
    u.Set(faceplate, "ComboBoxType", "1");
    TFeatureTreeItem* lock = u.AddAfter(afOCavity, u.AddModel(faceplate, "Model 65"), "Cavity Lock");
    u.Set(lock, "ComboBoxType", "2");
    u.AddModel(lock, "Model 66");
    TFeatureTreeItem* inside =
        u.AddAfter(afOOffsetFa, AddCopy(u, "Copy Loft Model", model11, "Model 67"), "Offset Inside");
    u.Set(inside, "ComboBoxType", "1");
    // The sign sets the direction: this surface moves by -0.1, while the vent in stage 27 and the
    // outward copy in stage 33 use positive offsets.
    u.SetNumber(inside, "EditOffset", -0.1);
    TFeatureTreeItem* insideCavity = u.AddAfter(afOCavity, u.AddModel(inside, "Model 68"), "Cavity Inside Faceplate");
    u.Set(insideCavity, "ComboBoxType", "0");
    u.AddModel(insideCavity, "Model 69");
    TFeatureTreeItem* mega = u.AddModel(u.AddSource(afSFile, "File Mega Faceplate"), "Model 70");
    TFeatureTreeItem* model72 = AddTemplateTransform(u, mega, "Transform Mega Faceplate", "Model 72", electronics);
    TFeatureTreeItem* lockFile = u.AddModel(u.AddSource(afSFile, "File Lock"), "Model 73");
    AddTemplateTransform(u, lockFile, "Transform Lock", "Model 74", electronics);
    // Linked last because "Model 72" is created only after the cavity that it cuts.
    u.Link(insideCavity, model72);
  });
  u.Run(25, [&] {
    TFeatureTreeItem* view = u.Find("Transform View Faceplate");
    // The type that AddTemplateTransform sets is enforced here for view transforms that were saved
    // with another one.
    if (view && u.Value(view, "ComboBoxType") != "3") u.Set(view, "ComboBoxType", "3");
  });
  u.Run(26, [&] {
    if (u.Has("Copy Original Impression")) return;
    AddCopy(u, "Copy Original Impression", u.Need("Model 1"), "Original Impression");
  });
  u.Run(27, [&] {
    if (u.Has("Offset Inner Vent") || !u.WithoutPlaceComponents()) return;
    // All six items are fetched before the first addition, as the parts below hang on each other
    // and half of the chain would be of no use.
    TFeatureTreeItem* innerVent = u.Need("Inner Vent");
    TFeatureTreeItem* model59 = u.Need("Model 59");
    TFeatureTreeItem* model16 = u.Need("Model 16");
    TFeatureTreeItem* model68 = u.Need("Model 68");
    TFeatureTreeItem* tag = u.Need("ID Tag");
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    TFeatureTreeItem* offset = u.AddAfter(afOOffsetFa, innerVent, "Offset Inner Vent");
    u.Set(offset, "ComboBoxType", "0");
    u.SetNumber(offset, "EditOffset", 0.1);
    TFeatureTreeItem* model75 = u.AddModel(offset, "Model 75");
    TFeatureTreeItem* model76 =
        AddTemplateTransform(u, model59, "Transform Faceplate Fixture", "Model 76", electronics);
    // Two strands meet here. The fixture is transformed to "Model 76" and then cut twice: by the
    // vent widened by 0.1 ("Model 75"), and after that by the inward offset loft ("Model 68"),
    // leaving "Model 78".
    TFeatureTreeItem* innerCavity = u.AddAfter(afOCavity, model76, "Cavity Inner Vent");
    u.Set(innerCavity, "ComboBoxType", "2");
    u.Link(innerCavity, model75);
    TFeatureTreeItem* loftCavity = u.AddAfter(afOCavity, u.AddModel(innerCavity, "Model 77"), "Cavity Loft Model");
    u.Set(loftCavity, "ComboBoxType", "0");
    u.Link(loftCavity, model68);
    u.AddModel(loftCavity, "Model 78");
    TFeatureTreeItem* fixture = u.AddAfter(afOCavity, model16, "Cavity Faceplate Fixture");
    u.Set(fixture, "ComboBoxType", "1");
    u.AddModel(fixture, "Model 79");
    u.Link(tag, u.AddModel(u.AddSource(afSFile, "File ID-Tag"), "Model 80"));
    // Stage 36 looks for exactly this -2.5 and changes it to -1.9, so the two numbers have to be
    // kept in step.
    u.SetNumber(tag, "PBSSOffset", -2.5);
  });
  u.Run(28, [&] {
    if (!u.Has("Volume Control Shell") && u.WithoutPlaceComponents()) {
      TFeatureTreeItem* model15 = u.Need("Model 15");
      TFeatureTreeItem* volume = u.Need("Transform Volume Control");
      TFeatureTreeItem* simple = u.Need("Transform Simple Volume Control");
      TFeatureTreeItem* shell = u.AddAfter(afOShapeBool, model15, "Volume Control Shell");
      u.Set(shell, "ComboBoxType", "5");
      u.AddModel(shell, "Model 81");
      u.Link(shell, volume);
      u.Link(shell, simple);
    }
    // The skin can have the right item bound while it still carries its numbered name. Renaming it
    // first also takes it out of the search below, which goes by the text "Shape boolean".
    TFeatureTreeItem* bound = u.Skin.TreeFieldItem("FVolumeControlShell");
    if (bound && bound->GetText() == "Shape boolean 1") u.Rename(bound, "Volume Control Shell");
    if (!u.Skin.FVolumeControlShell2) return;
    // Starts again from the first item after every deletion, since the item and its successor are
    // then gone and the walk cannot go on from them. It ends with a pass that finds no pair.
    for (bool found = true; found;) {
      found = false;
      for (TFeatureTreeItem* item = u.Doc.FeatureTree.GetFirst(); item; item = item->GetNext()) {
        TFeatureTreeItem* next = item->GetNext();
        if (item->GetText().find("Shape boolean") == std::string::npos || !next || next->GetText() != "Model 81")
          continue;
        // The model node goes before its operation, while both pointers are still good.
        u.Delete(next);
        u.Delete(item);
        found = true;
        break;
      }
    }
  });
  u.Run(29, [&] {
    TFeatureTreeItem* faceplate = u.Find("File Faceplate");
    TFeatureTreeItem* view = u.Find("File View Faceplate");
    if (!faceplate || !view) return;
    std::string name = FileNamePart(u.Value(faceplate, "EditSFile"));
    // A faceplate source without a file (the shipped template's) has nothing
    // to hand over to the view faceplate.
    if (name.empty()) return;
    // Made upper case so that the test below ignores capitals. The cast to unsigned char is needed
    // because toupper is undefined for negative values, which a plain char can hold for letters
    // outside ASCII.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "FacePlateLogic.stl" becomes "FACEPLATELOGIC.STL" and passes, so nothing moves. "Plate.stl"
    // is handed to the view faceplate, and the faceplate then names the logic file, so the next
    // upgrade finds nothing to do.
    if (name.find("FACEPLATELOGIC") == std::string::npos) MoveFaceplateFiles(u, faceplate, view);
  });
  u.Run(30, [&] {
    TFeatureTreeItem* remove = u.Find("Remove Material");
    TFeatureTreeItem* add = u.Find("Add Material");
    const bool off = (remove && !u.Checked(remove, "ChBoxDiffMapEnabledEKSkin")) ||
                     (add && !u.Checked(add, "ChBoxDiffMapEnabledEKSkin"));
    // One form with the map off is enough to switch it on in both, which keeps the two material
    // forms alike.
    if (off)
      for (TFeatureTreeItem* material : {remove, add}) {
        if (!material) continue;
        u.Check(material, "ChBoxDiffMapEnabledEKSkin", true);
        u.Check(material, "ChBoxDiffMapEnabled", true);
      }
    TFeatureTreeItem* volume = u.Find("Volume Control");
    if (!volume) return;
    // The shape boolean lists its subtraction's transforms (reference,
    // cavity, cut) in ListBoxModelSubtract.
    const int32_t transforms = u.Count(volume, "ListBoxModelSubtract");
    // A form without the list gives -1, which must not be taken for "fewer than three".
    if (transforms < 0) {
      u.Log("\"" + volume->GetText() + "\" has no ListBoxModelSubtract");
    } else if (transforms < 3) {
      // After stages 8 and 14 the list holds the two volume control transforms. That count of 2 is
      // below three, so the electronics are added as the next one, on the shell's boolean as well.
      TFeatureTreeItem* electronics = u.Need("Transform Electronics");
      u.Link(volume, electronics);
      if (TFeatureTreeItem* shell = u.Find("Volume Control Shell")) u.Link(shell, electronics);
    }
  });
  u.Run(31, [&] {
    // The stage's own node can be gone in two ways: stage 40 turns "Model 82" into "model 82", and
    // stage 53 deletes that in favour of "Plane Cut and Offset". All three names have to be
    // tested.
    if (u.Has("Model 82") || u.Has("model 82") || u.Has("Plane Cut and Offset")) return;
    TFeatureTreeItem* model1 = u.Need("Model 1");
    TFeatureTreeItem* older = u.Need("Plane Cut Impression");
    // Gets a passing name, since the older form still holds "Plane Cut Impression" and both are
    // needed until the settings are across.
    TFeatureTreeItem* cut = u.AddAfter(afOPlaneCut, model1, "Plane Cut");
    u.AddModel(cut, "Model 82");
    // Text is copied as it stands, without going through a number, so nothing is lost to rounding.
    u.Set(cut, "EditOffset", u.Value(older, "EditOffset"));
    u.Set(cut, "ChBoxSwapCutDirrection", u.Value(older, "ChBoxSwapCutDirrection"));
    u.Check(cut, "ChBoxCloseCut", false);
    u.Check(cut, "ChBoxClosePreview", false);
    // The new form picks the balls again on the impression, which misses
    // while the impression is not loaded: the rays are kept for the plane
    // cut and offset as well.
    u.ImpressionRays = u.Forms ? u.Forms->PlaneCutRays(older->GetData()) : std::vector<TFormRay>();
    // The rays can only be non-empty when Forms exists, so the pointer needs no test of its own
    // inside. Without a loaded impression the new cut gets no balls here and the kept rays serve
    // stage 53.
    if (TSysModel* model = u.Doc.GetItemModel(model1); model && !u.ImpressionRays.empty())
      u.Forms->SetPlaneCutRays(cut->GetData(), *model, u.ImpressionRays);
    // Deleted only now that its offset, direction and rays have been read. The name is then free
    // for the new cut, and the closing operation is pointed at it.
    u.Delete(older);
    u.Rename(cut, "Plane Cut Impression");
    if (TFeatureTreeItem* close = u.Find("Close By Plane Cut")) u.Link(close, cut);
  });
  u.Run(32, [&] {
    TFeatureTreeItem* tag = u.Find("ID Tag");
    // Compared with "0" and not through Checked, so that a form without the box is not taken for
    // one that has it off. The text depth and stamp change only together with the direction.
    if (tag && u.Value(tag, "ChBoxSwapDirection") == "0") {
      u.Check(tag, "ChBoxSwapDirection", true);
      u.Check(tag, "RadioBtnNegativeStamp", true);
      u.SetNumber(tag, "SpinEditTextDepth", 0.3);
    }
    TFeatureTreeItem* loft = u.Find("Loft");
    if (loft && u.Value(loft, "ChBoxSwapEdges") == "0") u.Check(loft, "ChBoxSwapEdges", true);
  });
  u.Run(33, [&] {
    if (u.Has("Canal Fittings") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* model66 = u.Need("Model 66");
    TFeatureTreeItem* model11 = u.Need("Model 11");
    TFeatureTreeItem* fittings = u.AddAfter(afOHAFittings, model66, "Canal Fittings");
    u.SetNumber(fittings, "PBSuperSpinOuterRadiusInterior", 0);
    u.AddModel(fittings, "Model 83");
    // Each offset works on its own copy of "Model 11", so the 0.2 outward and the 0.2 inward do
    // not add up.
    TFeatureTreeItem* outward =
        u.AddAfter(afOOffsetFa, AddCopy(u, "Copy Outer Shell 1", model11, "Model 84"), "Offset Outward");
    u.SetNumber(outward, "EditOffset", 0.2);
    u.AddModel(outward, "Model 85");
    TFeatureTreeItem* inward =
        u.AddAfter(afOOffsetFa, AddCopy(u, "Copy Outer Shell 2", model11, "Model 86"), "Offset Inward");
    u.SetNumber(inward, "EditOffset", -0.2);
    u.AddModel(inward, "Model 87");
  });
  u.Run(34, [&] {
    if (!u.WithoutPlaceComponents()) return;
    // The two shells are tested one by one, so a tree that holds only one of them gets the other.
    if (!u.Has("Modified Outer Shell")) u.AddModel(u.AddSource(afSNewModel, "Modified Outer Shell"), "Model 88");
    if (!u.Has("Modified Inner Shell")) u.AddModel(u.AddSource(afSNewModel, "Modified Inner Shell"), "Model 89");
  });
  u.Run(35, [&] {
    TFeatureTreeItem* full = u.Find("Spline Cut Full");
    // An empty list is required, so a keep-area transform that is already linked is not joined by
    // a second one.
    if (full && u.WithoutPlaceComponents() && u.Count(full, "ListBoxKeepAreaTransform") == 0)
      u.Link(full, u.Need("Transform Electronics"));
    TFeatureTreeItem* close = u.Find("Close By Plane Cut");
    if (close && u.Value(close, "ChBoxUseTransform") == "0") {
      // The link is made before the form is told to use it, so the switch never refers to a
      // transform that is not there.
      u.Link(close, u.Need("Transform Electronics"));
      u.Check(close, "ChBoxUseTransform", true);
    }
    TFeatureTreeItem* loft = u.Find("Loft");
    // Recognises the loft of the earlier layout by its first reference model. Its list is cleared
    // and starts with "Model 8" afterwards, so the same branch is not taken again.
    if (loft && u.ListText(loft, "ListBoxRefModel", 0) == "Model 60") {
      u.Operation(loft, "BtnClearClick");
      u.Link(loft, u.Need("Model 8"));
      if (TFeatureTreeItem* model44 = u.Find("Model 44")) u.Link(loft, model44);
      u.Check(loft, "ChBoxSwapEdges", false);
      u.Check(loft, "ChBoxRefineDecimate", false);
      u.Check(loft, "ChBoxSmooth", true);
      if (close) {
        u.SetNumber(close, "EditBoundaryOffset", 0);
        u.Check(close, "ChBoxPenalty", true);
      }
      if (TFeatureTreeItem* shell = u.Find("Shell")) {
        u.SetNumber(shell, "EditReduceFactor", 0.8);
        u.Check(shell, "ChBoxPostCloseHoles", true);
        // A shell set up here has smoothing on and decimation off. It therefore does not meet the
        // test of stage 46, which resets shells that have both on with a factor of 0.8.
        u.Check(shell, "ChBoxPostDecimate", false);
        u.Check(shell, "ChBoxPostSmooth", true);
      }
    }
    TFeatureTreeItem* electronics = u.Find("Transform Electronics");
    // Everything further down concerns the transforms, and the state of "Transform Electronics"
    // decides for all of them.
    if (!electronics) return;
    if (u.Count(electronics, "ListBox2DViewModels") == 0)
      for (const char* name : {"Transform Electronics", "Transform Extra Electronics", "Transform Transducer"})
        if (TFeatureTreeItem* transform = u.Find(name)) u.Check(transform, "ChBox2DViewsEnabled", true);
    // One flag stands for the whole list: when the electronics already carry it, none of the other
    // transforms is touched.
    if (u.Flag(electronics, "IgnoreRebuildState")) return;
    for (const char* name :
         {"Transform Electronics", "Transform Top", "Transform Extra Electronics", "Transform Simple Electronics",
          "Transform View Electronics", "Transform Faceplate Top", "Transform Volume Control",
          "Transform Simple Volume Control", "Transform Wax Trap", "Transform View Faceplate",
          "Transform Mega Faceplate", "Transform Lock", "Transform Faceplate Fixture", "Transform Transducer",
          "Transform Faceplate", "Transform Milling 1", "Transform Milling 2"})
      if (TFeatureTreeItem* transform = u.Find(name)) u.Operation(transform, "IgnoreRebuildState");
  });
  u.Run(36, [&] {
    TFeatureTreeItem* tag = u.Find("ID Tag");
    const std::optional<double> offset = tag ? u.Number(tag, "PBSSOffset") : std::nullopt;
    // Changes only the value that stage 27 gave, -2.5. The tolerance is there because the number
    // was read back from text; an offset somebody set to -2.4 stays.
    if (offset && std::fabs(*offset + 2.5) < 1e-9) u.SetNumber(tag, "PBSSOffset", -1.9);
  });
  u.Run(37, [&] {
    if (u.Has("Text/Logo") || !u.WithoutPlaceComponents()) return;
    // Needs the node by its older name, since "Model 42" is turned into "model 42" only in stage
    // 39.
    TFeatureTreeItem* logo = u.AddAfter(afOTextLogo, u.Need("Model 42"), "Text/Logo");
    u.AddAfter(afPModelFeature, logo, "model 90");
    u.Check(logo, "RadioBtnText", true);
    u.Check(logo, "RadioBtnNegativeStamp", true);
    u.SetNumber(logo, "PBNumEditTextMaxHeight", 8);
    // The width 4 is also the mark by which stage 41 knows an untouched text: it then sets height
    // 5 and width 50.
    u.SetNumber(logo, "PBNumEditTextMaxWidth", 4);
  });
  u.Run(38, [&] {
    TFeatureTreeItem* fillet = u.Find("Fillet Tip");
    if (!fillet || u.Value(fillet, "EditGenericVersion") != "0") return;
    // A fillet with picked points keeps its version and settings; only one without points is moved
    // to the newer version.
    if (const TvoSelectionComponentA* points = u.Selection(fillet); points && points->Count > 0) return;
    u.Set(fillet, "EditGenericVersion", "1");
    u.Check(fillet, "ChBoxPostProcess", true);
    u.Set(fillet, "EditSubDivisions", "10");
  });
  u.Run(39, [&] {
    // "Model 4" speaks for the whole group: once it is "model 4", the nodes below count as
    // replaced.
    if (!u.Has("Model 4")) return;
    // The small initial letter marks a replaced node. Stages after 40 look for such names, "model
    // 57" or "model 67" for example, so a number missing from these lists would leave them without
    // their item.
    for (int32_t number : {4, 9, 12, 13, 16, 17, 19, 21, 22, 23, 24, 26, 27, 30, 31, 33, 37, 40, 42, 43, 45, 46})
      u.ReplaceModel(u.Find("Model " + std::to_string(number)), "model " + std::to_string(number));
  });
  u.Run(40, [&] {
    // "model 47" is deleted by stage 56, so the layout test is needed beside it to keep the stage
    // from running on a current tree.
    if (u.Has("model 47") || !u.WithoutPlaceComponents()) return;
    for (int32_t number : {47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 63, 64, 65, 66, 67, 70, 73})
      u.ReplaceModel(u.Find("Model " + std::to_string(number)), "model " + std::to_string(number));
    u.ReplaceModel(u.Find("Original Impression"), "original impression");
    for (int32_t number : {76, 77, 79, 81, 82, 83, 84, 86})
      u.ReplaceModel(u.Find("Model " + std::to_string(number)), "model " + std::to_string(number));
  });
}

void UpgradeStages41To50(TTreeUpgrade& u) {
  u.Run(41, [&] {
    TFeatureTreeItem* full = u.Find("Spline Cut Full");
    if (full && u.Value(full, "ChBoxFast") == "0") u.Check(full, "ChBoxFast", true);
    for (const char* name : {"Transform Electronics", "Transform Extra Electronics", "Transform Simple Electronics"}) {
      TFeatureTreeItem* transform = u.Find(name);
      // Only the text "2" is raised to "4"; a limit set to anything else is kept.
      if (transform && u.Value(transform, "EditSmallCollisions") == "2") u.Set(transform, "EditSmallCollisions", "4");
    }
    TFeatureTreeItem* logo = u.Find("Text/Logo");
    // Width 4 is what stage 37 writes. After the change it reads 50, so the stage does not come
    // back to it.
    if (logo && u.Value(logo, "PBNumEditTextMaxWidth") == "4") {
      u.SetNumber(logo, "PBNumEditTextMaxHeight", 5);
      u.SetNumber(logo, "PBNumEditTextMaxWidth", 50);
    }
  });
  u.Run(42, [&] {
    if (u.Has("Place Vent") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* model35 = u.Need("Model 35");
    TFeatureTreeItem* model58 = u.Need("Model 58");
    TFeatureTreeItem* placeVent = u.AddSource(afSPlaceVentFeature, "Place Vent");
    u.Add(afPModelFeature, placeVent, "Initial Vent", /*asChild=*/true);
    // Gives the order "Model 35", "No Operation Temp 1", "model 92". Stage 56 removes the first
    // two and keeps "model 92" as the inner shell of both placement features.
    TFeatureTreeItem* model92 =
        u.AddAfter(afPModelFeature, u.AddAfter(afONoOperation, model35, "No Operation Temp 1"), "model 92");
    TFeatureTreeItem* copy = u.AddSource(afSCopy, "Copy Outer Shell");
    u.Link(copy, model58);
    // Added through Add because AddModel would make an older model node; the source and the
    // placement links need a model feature.
    TFeatureTreeItem* model93 = u.Add(afPModelFeature, copy, "model 93", /*asChild=*/true);
    u.Link(placeVent, model93);
    u.Link(placeVent, model92);
    if (TFeatureTreeItem* offset = u.Find("Offset Inner Shell")) u.Set(offset, "ComboBoxType", "1");
  });
  u.Run(43, [&] {
    if (u.Has("fillet Tip")) return;
    TFeatureTreeItem* older = u.Need("Fillet Tip");
    // The new feature is put beside the older form and not in its place, since the values below
    // are still read from that form.
    TFeatureTreeItem* item = u.AddAfter(afOFilletFeature, older, "fillet Tip");
    if (auto* fillet = dynamic_cast<TOFilletFeature*>(item->GetData())) {
      // A setting that cannot be read falls back to a fixed number: 1 for the two distances, 3
      // subdivisions, no extension.
      fillet->PlateauDistance = static_cast<float>(u.Number(older, "PBSpinEditPlateauDistance").value_or(1));
      fillet->WallDistance = static_cast<float>(u.Number(older, "PBSpinEditWallDistance").value_or(1));
      fillet->Subdivisions = static_cast<int32_t>(u.Number(older, "EditSubDivisions").value_or(3));
      fillet->PostProcessLoft = u.Checked(older, "ChBoxPostProcess");
      fillet->Extend = static_cast<float>(u.Number(older, "EditExtend").value_or(0));
      fillet->SwapDirection = u.Checked(older, "CheckBoxSwap");
      // The three picked points give the feature its plane at its first
      // rebuild, as an old file's points do.
      if (const TvoSelectionComponentA* points = u.Selection(older); points && points->Count > 0) {
        auto copy = std::make_unique<TvoSelectionComponentA>();
        copy->Assign(*points);
        // Assign also brings the older form's model pointers. Those models go with the form, so
        // the copy must not keep them.
        copy->IModel = nullptr;
        copy->OModel = nullptr;
        ForgetHits(*copy);
        fillet->LegacyControlPoints = std::move(copy);
      }
    }
    // The channel gets the new fillet before the older one is deleted, and so has a fillet
    // throughout.
    if (TFeatureTreeItem* channel = u.Find("Extract Channel")) u.Link(channel, item);
    u.Delete(older);
    TFeatureTreeItem* exit = u.Find("Transducer Exit");
    if (!exit) return;
    TFeatureTreeItem* fitting = u.AddAfter(afOTipFittings, exit, "transducer Exit");
    if (auto* tip = dynamic_cast<TOTipFittingsFeature*>(fitting->GetData())) {
      // Here the fallback is what the feature itself holds, unlike the fillet's fixed numbers, so
      // a control that is missing leaves the default in place.
      tip->SetInnerDiameter(static_cast<float>(u.Number(exit, "EditExitInnerDiameter").value_or(tip->InnerDiameter)));
      tip->SetOuterDiameter(static_cast<float>(u.Number(exit, "EditExitOuterDiameter").value_or(tip->OuterDiameter)));
      tip->SetDepth(static_cast<float>(u.Number(exit, "EditExitHeight").value_or(tip->Depth)));
      tip->SetFillTip(u.Checked(exit, "ChBoxFilledTip"));
      // Only the ray of the first pick is taken; without a pick the feature keeps its own origin
      // and direction.
      if (const TssaClosestSelection* pick = FirstPick(u.Selection(exit))) {
        tip->FittingRayOrigin = pick->Point;
        tip->FittingRayDirection = pick->Direction;
      }
    }
    u.Delete(exit);
    TFeatureTreeItem* loftCopy = u.Find("Copy Loft Model");
    // The item after the copy is its model node, which is "model 67" once stage 40 has run. Taking
    // the neighbour works under either spelling of that name.
    if (loftCopy && loftCopy->GetNext()) u.Link(fitting, loftCopy->GetNext());
  });
  u.Run(44, [&] {
    if (u.Has("Bool Shapes")) return;
    // "Bool Shapes" stays in the current layout while "Sticker Indent" and "model 91" are removed
    // by stage 56. Its own name is therefore guard enough.
    TFeatureTreeItem* model91 = u.AddAfter(afPModelFeature, u.Need("Sticker Indent"), "model 91");
    u.AddAfter(afOBoolShapes, model91, "Bool Shapes");
  });
  u.Run(45, [&] {
    if (u.Has("Shell Inner Surface")) return;
    TFeatureTreeItem* offset = u.Need("Offset Inner Shell");
    TFeatureTreeItem* older = u.Need("Shell");
    TFeatureTreeItem* surface = u.AddAfter(afOShell, offset, "Shell Inner Surface");
    // A wall of 0.6 gives an inner surface at 0.62. If the thickness cannot be read, only the 0.02
    // remains.
    u.SetNumber(surface, "EditWallThickness", u.Number(older, "EditWallThickness").value_or(0) + 0.02);
    u.Set(surface, "EditReduceFactor", u.Value(older, "EditReduceFactor"));
    u.Check(surface, "ChBoxOffsetOnly", true);
    u.Delete(offset);
    u.DeleteNamed("Decimate Inner Shell");
  });
  u.Run(46, [&] {
    TFeatureTreeItem* older = u.Find("Vent");
    // The ordinary case once the tree has been upgraded, so it ends without a log line.
    if (!older) return;
    TFeatureTreeItem* innerVent = u.Need("Inner Vent");
    TFeatureTreeItem* model67 = u.Need("model 67");
    // Goes ahead of "Inner Vent", and the empty operation then follows it: "Inner Vent Feature 1",
    // "No Operation Temp 2", "Inner Vent".
    TFeatureTreeItem* feature1 = u.Add(afPModelFeature, innerVent, "Inner Vent Feature 1", false, /*before=*/true);
    u.AddAfter(afONoOperation, feature1, "No Operation Temp 2");
    TFeatureTreeItem* vent = u.AddAfter(afOVentFeature, older, "Vent Feature");
    u.Link(vent, model67);
    u.Link(vent, feature1);
    // The path's points go to the initial vent; the older form goes.
    if (const TvoSelectionComponentA* markers = u.Selection(older); markers && markers->Count > 0) {
      auto points = std::make_unique<std::vector<std::unique_ptr<TssaClosestSelection>>>();
      for (int32_t i = 0; i < markers->Count; ++i) {
        const TssaSelectionPtr* operation = markers->GetSelection(i);
        const auto* marker = operation ? operation->DataAs<TssaClosestSelection>() : nullptr;
        // Entries that are not picks are left out, so there can be fewer points than markers. The
        // order of the rest is kept, since it is the order of the path.
        if (!marker) continue;
        // The hit belongs to the older form's model, which goes.
        auto point = std::make_unique<TssaClosestSelection>();
        point->Point = marker->Point;
        point->Direction = marker->Direction;
        point->Found = marker->Found;
        point->HitPoint = marker->HitPoint;
        points->push_back(std::move(point));
      }
      // Ownership passes to the skin. An older vent without markers leaves the field as it was.
      u.Skin.FLegacyVentPoints = std::move(points);
    }
    u.Delete(older);
    TFeatureTreeItem* shell = u.Find("Shell");
    // All three must hold, with the factor compared as text. A shell with any other combination is
    // taken as set on purpose and kept.
    if (shell && u.Checked(shell, "ChBoxPostSmooth") && u.Checked(shell, "ChBoxPostDecimate") &&
        u.Value(shell, "EditReduceFactor") == "0.8") {
      u.Check(shell, "ChBoxPostSmooth", false);
      u.Check(shell, "ChBoxPostDecimate", false);
      u.SetNumber(shell, "EditReduceFactor", 1);
    }
  });
  u.Run(47, [&] {
    if (u.Has("File Tele Coil") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* file = u.AddSource(afSFileFeature, "File Tele Coil");
    // The file feature may come with a model node of its own. That one is renamed and used, and a
    // node is added only when there is none, so the source never gets two.
    TFeatureTreeItem* model = file->GetFirstChild();
    if (model) {
      u.Rename(model, "model 94");
    } else {
      model = u.Add(afPModelFeature, file, "model 94", /*asChild=*/true);
    }
    TFeatureTreeItem* transform = u.AddAfter(afOTransform, model, "Transform Tele Coil");
    u.Check(transform, "ChBoxEnableCollisionDetect", true);
    u.Check(transform, "ChBoxShowLines", true);
    u.Check(transform, "ChBox2DViewsEnabled", true);
    u.Check(transform, "ChBoxSimplifiedCollision", false);
    u.AddModel(transform, "Tele Coil");
  });
  u.Run(48, [&] {
    if (!u.Has("Cross Section")) {
      u.AddSource(afI2DSlice, "Cross Section");
      u.AddSource(afI3DDistance, "Distance");
      if (TFeatureTreeItem* impression = u.Find("File Impression")) u.Check(impression, "ChBoxRepairModel", true);
    }
    TFeatureTreeItem* coil = u.Find("Transform Tele Coil");
    if (coil && u.Value(coil, "CheckBoxSmallCollisions") == "0") u.Check(coil, "CheckBoxSmallCollisions", true);
    TFeatureTreeItem* fitting = u.Find("transducer Exit");
    auto* tip = fitting ? dynamic_cast<TOTipFittingsFeature*>(fitting->GetData()) : nullptr;
    // Linked only while the fitting has no outer model, so a model that was chosen is not
    // replaced. The lookup of "model 57" runs only in that case and cannot skip the stage for
    // other trees.
    if (tip && tip->GetOuterModelName().empty()) u.Link(fitting, u.Need("model 57"));
  });
  u.Run(49, [&] {
    // The copy source stands for the whole printer group and is the first to go, so the list is
    // worked through once.
    if (!u.Has("Copy Printer Models")) return;
    for (const char* name : {"Copy Printer Models", "Transform Printer Models 1", "Transform Printer Models 2",
                             "model 53", "model 54", "model 55"})
      u.DeleteNamed(name);
  });
  u.Run(50, [&] {
    TFeatureTreeItem* older = u.Find("Shell");
    if (!older) return;
    TFeatureTreeItem* item = u.AddAfter(afOShellFeature, older, "Shell Feature");
    // If the item does not hold the expected feature, the thickness is left out and the older
    // shell is still replaced.
    if (auto* shell = dynamic_cast<TOShellFeature*>(item->GetData()))
      shell->SetGlobalThickness(static_cast<float>(u.Number(older, "EditWallThickness").value_or(0)));
    u.Delete(older);
  });
}

// The older add-material form's settings on a new add/remove material
// feature; Sign turns a removing form's amplitude into the feature's
// removing (negative) one.
void TakeOverMaterial(TTreeUpgrade& u, TFeatureTreeItem* older, TFeatureTreeItem* item, float sign) {
  // Takes the plain settings first and the brushed samples afterwards, so a selection that cannot
  // be taken over still leaves the radius, the amplitude and the switches in place.
  auto* feature = dynamic_cast<TOAddRemoveMaterialFeature*>(item->GetData());
  if (!feature) return;
  const float amplitude = static_cast<float>(u.Number(older, "EditAmplitude").value_or(feature->Amplitude));
  // With sign -1 an amplitude of 0.5 becomes -0.5, while one already stored as -0.5 is kept and
  // not turned back. With sign 1 the number passes unchanged.
  feature->Amplitude = sign < 0 && amplitude > 0 ? -amplitude : amplitude;
  feature->Radius = static_cast<float>(u.Number(older, "EditRadius").value_or(feature->Radius));
  feature->RemoveSlivers = u.Checked(older, "ChBoxRemoveSlivers");
  feature->SplitLargeEdges = u.Checked(older, "ChBoxSplitLargeEdges");
  feature->RelativeMove = u.Checked(older, "ChBoxRelativeMove");
  feature->Smooth = u.Checked(older, "ChBoxSmooth");
  feature->DestinationOffset =
      static_cast<float>(u.Number(older, "EditDestinationOffset").value_or(feature->DestinationOffset));
  // Empty text means the form has no such box, and the feature's own colouring is then kept.
  if (const std::string map = u.Value(older, "ChBoxDiffMapEnabled"); !map.empty()) feature->ColorModel = map == "-1";
  // Each brushed sample with its own parameters; a removing form's
  // amplitudes become removing ones there too.
  const TvoSelectionComponentA* strokes = u.Selection(older);
  std::vector<TAddMaterialPars> params;
  TvoSelectionComponentA* selection = feature->GetSelection();
  // Parameters belong to samples by position, so the two counts must agree; 12 samples with 11
  // parameters are refused and logged. Samples can only have been read when Forms exists, which is
  // why it is used here without a test.
  if (!strokes || !selection || !u.Forms->StrokeParameters(older->GetData(), params) ||
      params.size() != static_cast<size_t>(strokes->Count)) {
    u.Log("could not take over the selection of \"" + older->GetText() + "\"");
    return;
  }
  // Assign would put the older form's models in place of the feature's own, so both pointers are
  // kept aside and put back after it.
  TSysModel* input = selection->IModel;
  TSysModel* output = selection->OModel;
  selection->Assign(*strokes);
  selection->IModel = input;
  selection->OModel = output;
  ForgetHits(*selection);
  // Added in the order of the samples just copied, which is what pairs each sample with its own
  // parameters.
  for (TAddMaterialPars& sample : params) {
    if (sign < 0 && sample.Amplitude > 0) sample.Amplitude = -sample.Amplitude;
    feature->AddStrokeParameters(sample);
  }
}

void UpgradeStages51To55(TTreeUpgrade& u) {
  u.Run(51, [&] {
    if (u.Has("File Head")) return;
    TFeatureTreeItem* file = u.AddSource(afSFileFeature, "File Head");
    // The same handling as for the coil's file: an own model node of the source is renamed, a
    // missing one is added.
    TFeatureTreeItem* head = file->GetFirstChild();
    if (head) {
      u.Rename(head, "Model Head");
    } else {
      head = u.Add(afPModelFeature, file, "Model Head", /*asChild=*/true);
    }
    if (auto* source = dynamic_cast<TSFileFeature*>(file->GetData()))
      source->SetFileName(GlobalBaseProperty().ProgramFolder + "HeadTemplate_Left.wrl");
    // Each call nests the operation in front of its model, giving "Model Head", "Transform Head",
    // "Model Head Transformed", "Fit Head", "Model Head Fitted".
    TFeatureTreeItem* transformed =
        u.AddAfter(afPModelFeature, u.AddAfter(afOTransformation, head, "Transform Head"), "Model Head Transformed");
    u.AddAfter(afPModelFeature, u.AddAfter(afOSplineFit, transformed, "Fit Head"), "Model Head Fitted");
  });
  u.Run(52, [&] {
    TFeatureTreeItem* close = u.Find("Close By Plane Cut");
    const std::optional<double> offset = close ? u.Number(close, "EditOffset") : std::nullopt;
    // The comparison allows for rounding in the stored text, so an offset that already reads 2.25
    // is not written again.
    if (offset && std::fabs(*offset - 2.25) > 1e-9) u.SetNumber(close, "EditOffset", 2.25);
  });
  u.Run(53, [&] {
    if (u.Has("Plane Cut and Offset")) return;
    TFeatureTreeItem* model1 = u.Need("Model 1");
    // Both older forms are needed, as the new feature takes its plane from one and its offset from
    // the other.
    TFeatureTreeItem* planeCut = u.Need("Plane Cut Impression");
    TFeatureTreeItem* offset = u.Need("Offset Impression");
    TFeatureTreeItem* item = u.AddAfter(afOPlaneCutAndOffset, model1, "Plane Cut and Offset");
    if (auto* feature = dynamic_cast<TOPlaneCutAndOffsetFeature*>(item->GetData())) {
      const std::string& program = GlobalBaseProperty().ProgramFolder;
      // The path is set only when the file is installed. Otherwise the feature keeps what it has
      // and does not point to a file that is missing.
      if (FileExists(program + "TemplateOffsetTemplate.wrl"))
        feature->ReferenceModel = program + "TemplateOffsetTemplate.wrl";
      if (FileExists(program + "CanalTemplate.wrl")) feature->CanalModel = program + "CanalTemplate.wrl";
      // Which ear slot the skin sits in is the main window's; the skin goes
      // by its order's ear, and without one it is the left ear.
      const THNItem_Ear* ear = u.Skin.GetOrderEar();
      feature->HearingAidSide = ear && ear->Side == esRight ? haSide_Right : haSide_Left;
      feature->PlaneOffset = static_cast<float>(u.Number(planeCut, "EditOffset").value_or(0));
      feature->SwapCutDirection = u.Checked(planeCut, "ChBoxSwapCutDirrection");
      const std::string chosen =
          u.Forms ? u.Forms->ControlItemText(offset->GetData(), "ComboBoxEKSkinTemplate", -1) : "";
      const THearingInstrumentMaterialsFile* materials = u.Skin.GetMaterialsFile();
      const bool listed = materials && materials->GetTemplateOffset() && materials->GetTemplateOffset()->Find(chosen);
      // A template that the materials file does not list is left empty, since its name could not
      // be looked up later. The same happens when there is no materials file or it has no offset
      // table.
      feature->TemplateID = listed ? chosen : std::string();
      feature->OffsetValue = static_cast<float>(u.Number(offset, "EditOffset").value_or(feature->OffsetValue));
      // The form can keep a number while its switch is off: a stored 30 with the box off must
      // arrive as 0.
      feature->ReduceValue =
          u.Checked(offset, "ChBoxReduce") ? static_cast<int32_t>(u.Number(offset, "EditReduce").value_or(0)) : 0;
    }
    auto* cutAndOffset = dynamic_cast<TOPlaneCutAndOffsetFeature*>(item->GetData());
    TSysModel* model = u.Doc.GetItemModel(model1);
    std::vector<TFormRay> rays = u.Forms ? u.Forms->PlaneCutRays(planeCut->GetData()) : std::vector<TFormRay>();
    // The cut replaced in stage 31 of the same upgrade has no balls when the impression was not
    // loaded at that time; the rays kept there take their place.
    if (rays.empty()) rays = u.ImpressionRays;
    if (cutAndOffset && model)
      for (const TFormRay& ray : rays) cutAndOffset->AddBall(*model, ray.Point, ray.Direction);
    // Pointed at the new feature before the older cut goes, so the closing operation keeps a
    // source for its plane.
    if (TFeatureTreeItem* close = u.Find("Close By Plane Cut")) u.Link(close, item);
    u.Delete(planeCut);
    u.Delete(offset);
    u.DeleteNamed("model 82");
  });
  u.Run(54, [&] {
    // Either name ends the stage: with one of the two present, running again would add a second
    // feature beside it.
    if (u.Has("Add/Remove Material 1") || u.Has("Add/Remove Material 2")) return;
    TFeatureTreeItem* remove = u.Need("Remove Material");
    TFeatureTreeItem* add = u.Need("Add Material");
    // The new feature is created first, as an argument, and is then filled from the older form.
    // Both older forms are deleted only after both have been read.
    TakeOverMaterial(u, remove, u.AddAfter(afOAddRemoveMaterial, remove, "Add/Remove Material 1"), -1);
    TakeOverMaterial(u, add, u.AddAfter(afOAddRemoveMaterial, add, "Add/Remove Material 2"), 1);
    u.Delete(remove);
    u.Delete(add);
  });
  u.Run(55, [&] {
    if (u.Has("Step Vent 1")) return;
    TFeatureTreeItem* fillet = u.Need("fillet Tip");
    // The step vent's input node goes right behind the fillet and the vent behind that node, so
    // the vent works on what the fillet puts out.
    TFeatureTreeItem* item =
        u.AddAfter(afOStepVentFeature, u.AddAfter(afPModelFeature, fillet, "Step Vent 1 input"), "Step Vent 1");
    if (auto* stepVent = dynamic_cast<TOStepVentFeature*>(item->GetData())) {
      // Linked through the feature's own setter, which takes the fillet as a feature object and
      // gets null if the item does not hold one.
      stepVent->SetFilletLink(dynamic_cast<TFeature*>(fillet->GetData()));
      stepVent->EditionKey = "Ostrava";
    }
  });
}

// The feature object of an item; nil for a form or without an item.
TFeature* FeatureOf(TFeatureTreeItem* item) { return item ? dynamic_cast<TFeature*>(item->GetData()) : nullptr; }

// The placement features tell their links apart by role, not by the kind of
// what is linked, and take no link offered without one: each goes through
// its role's own link.
void TakeAs(TTreeUpgrade& u, const std::function<bool(TFeature*)>& link, std::string_view name) {
  // A name that is not in the tree, or an item that is still an older form, is passed over
  // quietly. Only a link that the feature refuses is logged.
  if (TFeature* feature = FeatureOf(u.Find(name)); feature && !link(feature))
    u.Log("could not link \"" + std::string(name) + "\"");
}

// The placement of an older transform form (or any feature with one); the
// identity when the item holds none.
TMatrix4x4f ItemMatrix(TFeatureTreeItem* item) {
  TMatrix4x4f matrix = IdentityMatrix4x4f;
  // The matrix is filled in by the call, so one that is not filled stays the identity.
  if (auto* placed = item ? dynamic_cast<IFeatureMatrix*>(item->GetData()) : nullptr) placed->GetMatrix(matrix);
  return matrix;
}

// The components of the current layout at the older transforms' places.
void PlaceOlderComponents(TTreeUpgrade& u, TOPlaceComponentsFeature& place) {
  // Must run before stage 56 deletes the older transforms, whose matrices and picks are read here.
  // A component is added even when its transform is missing and then stands at the identity, so
  // the list has the same make-up for every tree.
  THearingInstrumentComponentList& components = place.Components();
  auto* main = new THearingInstrumentMainElectronicsComponent();
  main->SetMatrix(ItemMatrix(u.Find("Transform Electronics")));
  components.Add(main);
  auto* extra = new THearingInstrumentFreeFloatingComponent();
  extra->SetMatrix(ItemMatrix(u.Find("Transform Extra Electronics")));
  components.Add(extra);
  auto* transducer = new THearingInstrumentTransducerComponent();
  transducer->SetMatrix(ItemMatrix(u.Find("Transform Transducer")));
  components.Add(transducer);
  auto* vent = new THearingInstrumentInitialVentComponent();
  vent->VentSource = u.Skin.GetMaterialsFile();
  TFeatureTreeItem* placeVent = u.Find("Place Vent");
  if (auto* source = placeVent ? dynamic_cast<TSPlaceVentFeature*>(placeVent->GetData()) : nullptr) {
    vent->VentID = source->GetSelectedVentID();
    // The path arrives as a copy of its own and is moved into the component. Without one the
    // component keeps the spline it was created with.
    if (std::unique_ptr<TSysSpline> path = source->CopyOfPath()) vent->Spline = std::move(path);
  }
  components.Add(vent);
  auto* coil = new THearingInstrumentFreeFloatingComponent();
  coil->SetMatrix(ItemMatrix(u.Find("Transform Tele Coil")));
  components.Add(coil);
  // The volume control keeps its pick: the ray it was placed along, zero
  // vectors without one.
  auto* volume = new THearingInstrumentGenericSurfaceComponent();
  TFeatureTreeItem* control = u.Find("Volume Control");
  if (const TvoSelectionComponentA* picks = control ? u.Selection(control) : nullptr) {
    // The picks are copied because "Volume Control" is deleted later in the stage, and the model
    // pointers are cleared for the same reason.
    volume->Selection->Assign(*picks);
    volume->Selection->IModel = nullptr;
    volume->Selection->OModel = nullptr;
    ForgetHits(*volume->Selection);
    if (const TssaClosestSelection* pick = FirstPick(picks)) {
      // The ray's direction serves as the normal of the placed control.
      volume->Point = pick->Point;
      volume->SetNormal(pick->Direction);
    }
  }
  components.Add(volume);
}

void UpgradeStages56To60(TTreeUpgrade& u) {
  u.Run(56, [&] {
    // Either placement feature shows the current layout; the long deletion at the end must not run
    // on such a tree.
    if (u.Has("Initial Placement") || u.Has("Place Components")) return;
    TFeatureTreeItem* fitting = u.Need("transducer Exit");
    TFeatureTreeItem* channel = u.Need("Extract Channel");
    // Called only for its check: the fillet is linked further down through TakeAs, which would
    // pass over a missing one without a word.
    u.Need("fillet Tip");
    TFeatureTreeItem* planeAndOffset = u.Need("Plane Cut and Offset");
    // Gives the order "transducer Exit", "Model Extract Channel", "Place Components".
    TFeatureTreeItem* placeItem = u.AddAfter(
        afOPlaceComponentsFeature, u.AddAfter(afPModelFeature, fitting, "Model Extract Channel"), "Place Components");
    auto* place = dynamic_cast<TOPlaceComponentsFeature*>(placeItem->GetData());
    auto* cutAndOffset = dynamic_cast<TOPlaneCutAndOffsetFeature*>(planeAndOffset->GetData());
    // Components are placed only when the plane cut has balls, which means that modelling had
    // begun. Otherwise the list stays as the feature made it, and stage 57 clears it.
    if (place && cutAndOffset && cutAndOffset->BallCount() > 0) PlaceOlderComponents(u, *place);
    if (place) {
      TakeAs(
          u, [place](TFeature* f) { return place->LinkInnerShell(f); }, "model 92");
      TakeAs(
          u, [place](TFeature* f) { return place->LinkOuterShell(f); }, "model 93");
      TakeAs(
          u, [place](TFeature* f) { return place->LinkTipFitting(f); }, "transducer Exit");
      TakeAs(
          u, [place](TFeature* f) { return place->LinkFillet(f); }, "fillet Tip");
    }
    // Added behind "Extract Channel" while that item still exists; the channel itself is deleted
    // at the end of the stage.
    TFeatureTreeItem* initial = u.AddAfter(afOInitialPlacementFeature, channel, "Initial Placement");
    if (auto* placement = dynamic_cast<TOInitialPlacementFeature*>(initial->GetData())) {
      TakeAs(
          u, [placement](TFeature* f) { return placement->AddFeatureLinkInnerShell(f); }, "model 92");
      TakeAs(
          u, [placement](TFeature* f) { return placement->AddFeatureLinkFillet(f); }, "fillet Tip");
    }
    // "Auto Carve" of this step is taken out again by a later stage; a
    // build without its kind does without it.
    if (TFeatureTreeItem* carving = u.Find("Auto Carving"); carving && u.Doc.CreateFeature(afOAutoCarveFeature)) {
      TFeatureTreeItem* carve = u.AddAfter(afOAutoCarveFeature, carving, "Auto Carve");
      u.AddAfter(afPModelFeature, carve, "Model Auto Carve");
      u.Link(carve, placeItem);
    }
    // The loft's references are cleared and only "Model 8" is linked again, because "Model 44",
    // which earlier stages gave it, is removed below.
    if (TFeatureTreeItem* loft = u.Find("Loft")) {
      u.Operation(loft, "BtnClearClick");
      if (TFeatureTreeItem* model8 = u.Find("Model 8")) u.Link(loft, model8);
    }
    struct TNewTransformation {
      const char* Name;
      const char* Older;
    };
    for (const TNewTransformation& t : {TNewTransformation{"Top Transformation", "Transform Top"},
                                        TNewTransformation{"Faceplate Transformation", "Transform Faceplate"},
                                        TNewTransformation{"Wax Trap Transformation", "Transform Wax Trap"},
                                        TNewTransformation{"View Faceplate Transformation", "Transform View Faceplate"},
                                        TNewTransformation{"Mega Faceplate Transformation", "Transform Mega Faceplate"},
                                        TNewTransformation{"Lock Transformation", "Transform Lock"}}) {
      // A transform that is missing gets no newer counterpart, and the code below tests for that
      // before it links the faceplate or the lock.
      TFeatureTreeItem* older = u.Find(t.Older);
      if (!older) continue;
      // The new item stands behind the older one and takes its matrix, so the parts that follow
      // keep their place once the older transform is deleted.
      TFeatureTreeItem* item = u.AddAfter(afOTransformation, older, t.Name);
      if (auto* transformation = dynamic_cast<TOTransformationFeature*>(item->GetData()))
        transformation->SetMatrix(ItemMatrix(older));
    }
    // Read once here, because the closing plane and the full spline cut both need it and
    // "Transform Electronics" is deleted further down.
    const TMatrix4x4f electronics = ItemMatrix(u.Find("Transform Electronics"));
    if (TFeatureTreeItem* close = u.Find("Close By Plane Cut")) {
      // The plane stays where the electronics placed it.
      u.Operation(close, "UnlinkTransform");
      // The origin moves with the matrix, while the Y axis is only turned. For a pure shift by (1,
      // 2, 3) the plane passes through (1, 2, 3) and its normal stays (0, 1, 0).
      if (!u.Forms || !u.Forms->SetFormPlane(close->GetData(), PointTransform4x4f({0, 0, 0}, electronics),
                                             VectorRotate4x4f({0, 1, 0}, electronics)))
        u.Log("could not set the plane of \"" + close->GetText() + "\"");
    }
    TFeatureTreeItem* faceplate = u.Find("Faceplate Transformation");
    TFeatureTreeItem* lock = u.Find("Lock Transformation");
    for (const char* name :
         {"Cavity Top Full Concha", "Cut Faceplate", "Substract Vent", "Cavity Faceplate", "Cavity Inside Faceplate"}) {
      TFeatureTreeItem* cavity = u.Find(name);
      if (!cavity) continue;
      // The older transform is unlinked before the new one is linked, so the cavity does not end
      // with both. Without a new transformation it ends with none.
      u.Operation(cavity, "UnlinkTopModelTransform");
      if (faceplate) u.Link(cavity, faceplate);
    }
    if (TFeatureTreeItem* cavity = u.Find("Cavity Lock")) {
      u.Operation(cavity, "UnlinkTopModelTransform");
      if (lock) u.Link(cavity, lock);
    }
    if (TFeatureTreeItem* guidelines = u.Find("Substract Guidelines"))
      u.Operation(guidelines, "UnlinkTopModelTransform");
    if (TFeatureTreeItem* full = u.Find("Spline Cut Full")) {
      // The cut stores the placement itself from here on, and only then is its keep-area transform
      // released.
      if (!u.Forms || !u.Forms->SetFormPlacement(full->GetData(), electronics))
        u.Log("could not place \"" + full->GetText() + "\"");
      u.Operation(full, "ReleaseKeepAreaTransform");
    }
    if (TFeatureTreeItem* planeCut = u.Find("Plane Cut Faceplate")) {
      u.Operation(planeCut, "ClearDummyModel");
      if (faceplate) u.Link(planeCut, faceplate);
    }
    if (TFeatureTreeItem* fittings = u.Find("Canal Fittings")) u.Operation(fittings, "BtnClearRefModelsClick");
    // Comes last because everything above reads from these items or hangs new ones on them. The
    // spelling has to match what stages 39 and 40 left behind, "model 84" but "Model 85"; a name
    // that is not found is skipped without a log line.
    for (const char* name : {"Model 88",
                             "Modified Outer Shell",
                             "Model 89",
                             "Modified Inner Shell",
                             "Model 85",
                             "Offset Outward",
                             "model 84",
                             "Copy Outer Shell 1",
                             "Model 87",
                             "Offset Inward",
                             "model 86",
                             "Copy Outer Shell 2",
                             "Canal Fittings",
                             "model 66",
                             "Model 15",
                             "Substract Guidelines",
                             "Auto Carving",
                             "Initial Vent",
                             "Place Vent",
                             "Model 14",
                             "Extract Channel",
                             "Model 5",
                             "Transform Electronics",
                             "model 4",
                             "File Electronics",
                             "Model 18",
                             "Transform Transducer",
                             "model 17",
                             "File Transducer",
                             "Model 39",
                             "Transform Simple Electronics",
                             "Model 32",
                             "File Simple Electronics",
                             "Model 38",
                             "Transform Extra Electronics",
                             "model 37",
                             "File Extra Electronics",
                             "Model 41",
                             "Transform View Electronics",
                             "model 40",
                             "File View Electronics",
                             "Model 44",
                             "Transform Faceplate Top",
                             "model 43",
                             "File Faceplate Top",
                             "No Operation Temp 1",
                             "Model 35",
                             "Transform Top",
                             "Transform Faceplate",
                             "Transform Milling 1",
                             "Transform Milling 2",
                             "Transform Wax Trap",
                             "Transform View Faceplate",
                             "Transform Mega Faceplate",
                             "Transform Lock",
                             "Model 78",
                             "Cavity Loft Model",
                             "model 77",
                             "Cavity Inner Vent",
                             "model 76",
                             "Transform Faceplate Fixture",
                             "Model 59",
                             "File Faceplate Fixture",
                             "Tele Coil",
                             "Transform Tele Coil",
                             "model 94",
                             "File Tele Coil",
                             "model 46",
                             "Transform Volume Control",
                             "model 45",
                             "File Volume Control",
                             "model 50",
                             "Transform Simple Volume Control",
                             "model 49",
                             "File Simple Volume Control",
                             "Model 80",
                             "File ID-Tag",
                             "Volume Control Shell",
                             "model 81",
                             "Cavity Faceplate Fixture",
                             "model 79",
                             "ID Tag",
                             "model 42",
                             "Text/Logo",
                             "model 90",
                             "Sticker Indent",
                             "model 91",
                             "Volume Control",
                             "model 47",
                             "Offset Inner Vent",
                             "Model 75",
                             "model 24",
                             "model 26",
                             "Copy Milling"})
      u.DeleteNamed(name);
  });
  u.Run(57, [&] {
    TFeatureTreeItem* planeCut = u.Find("Plane Cut Faceplate");
    // The older form is the key of the stage: it is deleted at once, so the links below are made
    // in a single upgrade.
    if (!planeCut) return;
    u.Delete(planeCut);
    u.DeleteNamed("model 16");
    TFeatureTreeItem* placeItem = u.Find("Place Components");
    if (!placeItem) return;
    auto* place = dynamic_cast<TOPlaceComponentsFeature*>(placeItem->GetData());
    if (place) {
      // The roles that stage 56 left open are filled here: loft, vent model and faceplate.
      TakeAs(
          u, [place](TFeature* f) { return place->LinkLoftModel(f); }, "model 67");
      TakeAs(
          u, [place](TFeature* f) { return place->LinkVentModel(f); }, "Inner Vent Feature 1");
      TakeAs(
          u, [place](TFeature* f) { return place->LinkFacePlate(f); }, "model 52");
    }
    TFeatureTreeItem* planeAndOffset = u.Find("Plane Cut and Offset");
    TFeatureTreeItem* initial = u.Find("Initial Placement");
    if (auto* placement = initial ? dynamic_cast<TOInitialPlacementFeature*>(initial->GetData()) : nullptr)
      TakeAs(
          u, [placement](TFeature* f) { return placement->AddFeatureLinkPlaneCut(f); }, "Plane Cut and Offset");
    auto* cutAndOffset =
        planeAndOffset ? dynamic_cast<TOPlaneCutAndOffsetFeature*>(planeAndOffset->GetData()) : nullptr;
    // Without a ball nobody has placed anything, so the components are emptied. The display and
    // stage models go with them, as they would show components that no longer exist.
    if (place && (!cutAndOffset || cutAndOffset->BallCount() == 0)) {
      place->Components().Clear();
      place->DisplayModels().clear();
      place->StageModels().clear();
    }
    // The feature gets its own copy of the function, which it can call long after the upgrade
    // object has gone.
    if (place) place->OnBeforeFaceplateSubtract = u.SubtractVentHook;
  });
  u.Run(58, [&] {
    TFeatureTreeItem* carve = u.Find("Auto Carve");
    if (!carve) return;
    // The carving lets go of "Place Components" before it is deleted, so the link is undone from a
    // feature that still exists.
    if (auto* carving = dynamic_cast<TOAutoCarvingFeature*>(carve->GetData())) carving->UnlinkPlaceComponents();
    u.Delete(carve);
    u.DeleteNamed("Model Auto Carve");
  });
  u.Run(59, [&] {
    TFeatureTreeItem* initial = u.Find("Initial Placement");
    auto* placement = initial ? dynamic_cast<TOInitialPlacementFeature*>(initial->GetData()) : nullptr;
    // A faceplate link that exists shows that the stage has been done. The vent is linked under
    // the same condition and is not tested by itself.
    if (!placement || placement->GetFaceplateLink()) return;
    TakeAs(
        u, [placement](TFeature* f) { return placement->AddFeatureLinkFaceplate(f); }, "model 63");
    TFeatureTreeItem* placeItem = u.Find("Place Components");
    if (auto* place = placeItem ? dynamic_cast<TOPlaceComponentsFeature*>(placeItem->GetData()) : nullptr)
      TakeAs(
          u, [place](TFeature* f) { return place->LinkVent(f); }, "Vent Feature");
  });
  u.Run(60, [&] {
    TFeatureTreeItem* placeItem = u.Find("Place Components");
    auto* place = placeItem ? dynamic_cast<TOPlaceComponentsFeature*>(placeItem->GetData()) : nullptr;
    if (!place) return;
    // Finds the first main electronics component. A negative index means that there is none, for
    // instance after stage 57 has cleared the list.
    const int32_t index = place->Components().IndexOfType(ctCUSTOM1, 0);
    auto* main =
        index < 0 ? nullptr
                  : dynamic_cast<THearingInstrumentMainElectronicsComponent*>(place->Components().GetComponent(index));
    // Adds the second lock only to electronics that already follow the initial plane; freely
    // placed ones are not tied down.
    if (main && main->LockToInitialPlane) main->LockToXZPlane = true;
  });
}
}  // namespace

// Does nothing when the skin's document is not a TAssyForm. The order of the calls is fixed, since
// later stages find their items under the names that earlier ones gave.
void TekSkinModelling::UpgradeTree() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (!document) return;
  TTreeUpgrade upgrade(*this, *document);
  // The hook ends up in a feature that may still be there when the skin is gone. It holds the skin
  // as a bare pointer, so it first asks this weak reference and does nothing once the skin has
  // been destroyed.
  std::weak_ptr<bool> alive = FAlive;
  upgrade.SubtractVentHook = [this, alive](TOPlaceComponentsFeature*) {
    if (alive.lock()) RebuildSubtractVent();
  };
  UpgradeStages1To20(upgrade);
  UpgradeStages21To40(upgrade);
  UpgradeStages41To50(upgrade);
  UpgradeStages51To55(upgrade);
  UpgradeStages56To60(upgrade);
  // Runs after all changes to the tree, so the models are assigned to the items that remain. It
  // has no key item and is therefore done at every upgrade; Run is used to give its log lines a
  // stage number.
  upgrade.Run(61, [&] { document->AssignModels(); });
}

void TekSkinModelling::RebuildSubtractVent() {
  // Goes through the skin's field and not the item's name, and leaves quietly when no feature
  // interface is found there.
  if (IFeatureInterface* feature = GetItemFeatureInterface(TreeFieldItem("FSubtractVent"))) feature->Rebuild();
}
