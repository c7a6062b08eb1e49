// OK of the material selection: the choices carried into the skin's
// document, the reached step lowered so that what depends on a change is
// built again.

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/EKSkinModellingSelectMaterialsFormUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "tools/OShellFeatureUnit.h"

// Carries the chosen materials into the placement's component list and the file nodes of the
// document. btnUpdateClick runs the steps in a fixed order: vent, shell thickness, electronics,
// transducer and wax guard edit the list and the nodes, then fixed components are bound, empty
// ones dropped and both placements rebuilt. The steps share applyReached_, the step the document
// still counts as reached, and applyReturn_, the step to open afterwards, where -1 means the
// caller's own item. Components, display models and stage models correspond by index, so removing,
// moving and replacing go through the helpers here. btnCancelClick uses only the way back to the
// caller.
WB_RESOURCESTRING(EKSkinModellingSelectMaterialsFormApply, rsSelectMaterialsMainElectronics, "Main electronics");

namespace {

// A model file as the components name it: as it stands when it holds a
// drive or is absolute, else below the program folder; a ".STL" name also
// counts when its compressed twin exists.
bool SelectMaterialsModelExists(const std::string& name) {
  // An empty name counts as missing, so callers that test a special file fall back to their
  // default when the catalogue leaves the entry blank.
  if (name.empty()) return false;
  const std::string native = NativePath(name);
  if (FileOrZ3Exists(native)) return true;
  // The drive colon is looked for in the name as given, the leading slash in its converted form.
  // Either one means that the program folder must not be put in front.
  if (name.find(':') != std::string::npos || (!native.empty() && native.front() == '/')) return false;
  return FileOrZ3Exists(NativePath(IncludeTrailingSlashW(GetApplicationDir()) + name));
}

// The optional-component type of a placement component that the
// reconciliation may reuse; false for other kinds. A fixed component keeps
// no type of its own: it has the type of the catalogue component it was
// made from.
bool SelectMaterialsOptionalType(TdovComponent* c, const THearingInstrumentMaterialsFile& file,
                                 TOptionalComponentType& type) {
  if (auto* free = dynamic_cast<THearingInstrumentFreeFloatingComponent*>(c)) {
    type = free->OptionalComponentType;
    return true;
  }
  if (auto* surface = dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(c)) {
    type = surface->OptionalComponentType;
    return true;
  }
  if (dynamic_cast<THearingInstrumentFixedComponent*>(c)) {
    const TOptionalComponent* o = file.GetOptionalComponents()->Find(c->MaterialsID);
    // A fixed component whose ID has left the catalogue has no type that could be found, so it is
    // not reused by type.
    if (!o) return false;
    type = o->ComponentType;
    return true;
  }
  return false;
}

// Decides what the reconciliation may delete, so it covers attached components too, which are
// matched by ID and not by type. Main electronics, transducer and initial vent have steps of their
// own and are not named here.
bool SelectMaterialsIsOptionalKind(TdovComponent* c) {
  return dynamic_cast<THearingInstrumentFreeFloatingComponent*>(c) ||
         dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(c) ||
         dynamic_cast<THearingInstrumentAttachedComponent*>(c) || dynamic_cast<THearingInstrumentFixedComponent*>(c);
}

// A fixed component is passed over without effect, because its type is looked up in the catalogue
// through its MaterialsID.
void SelectMaterialsSetOptionalType(TdovComponent* c, TOptionalComponentType type) {
  if (auto* free = dynamic_cast<THearingInstrumentFreeFloatingComponent*>(c)) free->OptionalComponentType = type;
  if (auto* surface = dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(c))
    surface->OptionalComponentType = type;
  if (auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(c)) attached->OptionalComponentType = type;
}

}  // namespace

// ---- Helpers on the skin's document

void TEKSkinModellingSelectMaterialsForm::ApplyFileFeature(const char* nodeName, const std::string& fileName) {
  auto* file = HostFeature<TSFileFeatureForm>(nodeName);
  if (!file) return;
  // The same name is skipped only when the node is also built. A node with the right name that
  // still waits for a rebuild goes through its OK again.
  if (file->GetFileName() == fileName && file->GetState() == rsBuilt) return;
  file->SetFileName(fileName);
  file->BtnOKClick();
}

// A missing host, node or document makes this a no-op, so callers can list nodes that a given
// document may lack.
void TEKSkinModellingSelectMaterialsForm::RebuildNamed(const char* nodeName) {
  TFeatureTreeItem* item = Host ? Host->NamedItem(nodeName) : nullptr;
  TAssemblyForm* document = Host ? Host->GetDocument() : nullptr;
  if (item && document) document->RebuildItem(item);
}

void TEKSkinModellingSelectMaterialsForm::RemoveComponent(int32_t index) {
  TOPlaceComponentsFeature* place = PlaceComponents();
  // A negative index is accepted and ignored, so the result of a failed IndexOfType can be passed
  // in directly.
  if (!place || index < 0 || index >= place->Components().Count()) return;
  place->Components().Delete(index);
  // The model lists can be shorter than the component list, so each is cut only where it has an
  // entry at this index. Skipping this would shift the later models onto the wrong components.
  for (auto* models : {&place->DisplayModels(), &place->StageModels()})
    if (static_cast<size_t>(index) < models->size()) models->erase(models->begin() + index);
}

// The target is the index the component has after the move. Moving 0 to 2 in a, b, c first takes a
// out, leaving b, c, and then inserts it at 2, giving b, c, a.
void TEKSkinModellingSelectMaterialsForm::MoveComponent(int32_t from, int32_t to) {
  TOPlaceComponentsFeature* place = PlaceComponents();
  if (!place || from == to) return;
  THearingInstrumentComponentList& list = place->Components();
  if (from < 0 || to < 0 || from >= list.Count() || to >= list.Count()) return;
  list.Move(from, to);
  for (auto* models : {&place->DisplayModels(), &place->StageModels()}) {
    // A model list that does not reach both positions is left alone, since erasing or inserting
    // there would run past its end.
    if (static_cast<size_t>(std::max(from, to)) >= models->size()) continue;
    auto moved = std::move((*models)[static_cast<size_t>(from)]);
    models->erase(models->begin() + from);
    models->insert(models->begin() + to, std::move(moved));
  }
}

// Keeps the index, so the models at that slot still belong to it. The caller must pass a valid
// index and take whatever it needs from the old component beforehand, because the old one is
// deleted here when the list owns its objects.
void TEKSkinModellingSelectMaterialsForm::ReplaceComponent(int32_t index, TdovComponent* replacement) {
  TOPlaceComponentsFeature* place = PlaceComponents();
  THearingInstrumentComponentList& list = place->Components();
  TdovComponent* old = list.GetComponent(index);
  list.SetItem(index, replacement);
  // The new component has to report its loaded visual model to the placement as well, so the
  // callback is set on it here.
  replacement->OnVisualModelLoaded = [place](TdovComponent* loaded) { place->ComponentVisualLoaded(loaded); };
  if (list.OwnsObjects) delete old;
}

// Returns the index of the existing initial vent, or appends one at the end of the list. The
// caller then moves it to the place that the customization asks for.
int32_t TEKSkinModellingSelectMaterialsForm::EnsureInitialVent() {
  THearingInstrumentComponentList& list = PlaceComponents()->Components();
  int32_t at = list.IndexOfType(ctCUSTOM3, 0);
  if (at >= 0) return at;
  auto* vent = new THearingInstrumentInitialVentComponent();
  vent->IconFilename = IncludeTrailingSlashW(GetApplicationDir()) + "Images\\Ostrava\\InitialVent24x24.bmp";
  return list.Add(vent);
}

bool TEKSkinModellingSelectMaterialsForm::OptionalComponentsUnchanged() const {
  // Multisets ignore the order but keep the count: A, B equals B, A, while A, A, B differs from A,
  // B, B.
  std::multiset<std::string> now, before;
  for (int32_t i = 0; i < OptionalComponents->Count(); ++i)
    now.insert(OptionalComponents->GetItem(i)->OptionalComponentID);
  for (int32_t i = 0; i < OptionalComponentsBackup->Count(); ++i)
    before.insert(OptionalComponentsBackup->GetItem(i)->OptionalComponentID);
  return now == before;
}

bool TEKSkinModellingSelectMaterialsForm::ElectronicsUnchanged() const {
  // Only 0 to 2 can match an entry of the loft box. A value of 3, or one out of range, counts as a
  // change, so the electronics are then updated even when nothing was chosen anew.
  const int32_t loft = Host->GetShellStyleModelFile();
  return Ear->ElectronicsID == EarBackup->ElectronicsID && Ear->ShellType == EarBackup->ShellType &&
         CheckBoxUseMargins->isChecked() == MandrelBackup && loft >= 0 && loft <= 2 &&
         ComboBoxLoftMethod->currentIndex() == loft && OptionalComponentsUnchanged();
}

// Does nothing while the document has not come as far as the from step. Otherwise the old step is
// remembered for the return: with 12 reached, a call with 8 and 7 leaves 7 as reached and 12 as
// the return step. A second such call is then ignored, because 7 is below 8.
void TEKSkinModellingSelectMaterialsForm::LowerReachedStep(int32_t from, int32_t to) {
  if (applyReached_ < from) return;
  applyReturn_ = applyReached_;
  applyReached_ = to;
}

// ---- The steps

void TEKSkinModellingSelectMaterialsForm::UpdateElectronics() {
  TOPlaceComponentsFeature* place = PlaceComponents();
  THearingInstrumentComponentList& list = place->Components();
  TFaceplateSystem* system = MaterialsFile->GetFaceplateSystems()->Find(Ear->ElectronicsID);
  const bool mandrel = CheckBoxUseMargins->isChecked();
  // Without a catalogue entry for the chosen electronics the other branch empties the file nodes
  // instead.
  if (system) {
    int32_t at = list.IndexOfType(ctCUSTOM1, 0);
    if (at < 0) at = list.Add(new THearingInstrumentMainElectronicsComponent());
    if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(list.GetComponent(at))) {
      // The models are set again only for a different system. The mandrel use below is set in both
      // cases, because its check box can change while the system stays the same.
      if (main->MaterialsID != system->ID) {
        main->MaterialsID = system->ID;
        main->Name = system->Name;
        main->SetVisualModel(system->ElectronicFile());
        main->SetCollisionModel(system->SimplifiedElectronicsFile());
        main->SetVisualModelWithMandrel(system->ElectronicOffsetFile());
        main->SetCollisionModelWithMandrel(system->SimplifiedElectronicsOffsetFile());
      }
      main->UseMandrel = mandrel;
      // Mandrel mode is only switched off here. Ticking the box sets UseMandrel but does not
      // itself turn the mode on.
      if (!mandrel) main->SetMandrelMode(false);
    }
    place->SetHandleAsIntegrated(ChBoxIntegratedFaceplate->isChecked());
    ApplyFileFeature(materialhost::kFileViewFaceplate, system->FaceplateFile());
    ApplyFileFeature(materialhost::kFileFaceplate, system->FaceplateLogicFile());
    const int32_t current = Host->GetShellStyleModelFile();
    const int32_t chosen = ComboBoxLoftMethod->currentIndex();
    // Another loft method changes the cut shell, so the node that keeps the largest part is marked
    // for rebuild. The value 3 has no counterpart among the three choices and is treated as
    // changed too.
    if (current == 3 || chosen != current)
      if (IFeatureInterface* keep = GetItemFeatureInterface(Host->NamedItem(materialhost::kKeepLargest)))
        keep->SetState(rsNeedsRebuild);
    // The plain top file is the default. The two-spline and wide one-spline methods use their own
    // file only when it exists, so a wide choice without a half top on disk still gets the plain
    // top.
    std::string top = system->TopFile();
    if (chosen == hilm_TwoSplines && SelectMaterialsModelExists(system->FaceplateFullFile()))
      top = system->FaceplateFullFile();
    else if (chosen == hilm_OneSplineWide && SelectMaterialsModelExists(system->TopHalfFile()))
      top = system->TopHalfFile();
    ApplyFileFeature(materialhost::kFileTop, top);
    Host->SetSplineCutFullTop(Host->GetShellStyleModelFile() == 2);
    auto* lock = HostFeature<TSFileFeatureForm>(materialhost::kFileLock);
    // Lock and lock plate are used as a pair: with one of the two files missing, neither is loaded
    // and both nodes are emptied.
    if (Ear->ShellType == hist_IntegratedFaceplate && SelectMaterialsModelExists(system->LockFile()) &&
        SelectMaterialsModelExists(system->LockPlateFile())) {
      ApplyFileFeature(materialhost::kFileLock, system->LockFile());
      ApplyFileFeature(materialhost::kFileMegaFaceplate, system->LockPlateFile());
    } else if (lock && (!lock->GetFileName().empty() || lock->GetState() != rsBuilt)) {
      ApplyFileFeature(materialhost::kFileLock, std::string());
      ApplyFileFeature(materialhost::kFileMegaFaceplate, std::string());
    }
  } else {
    ApplyFileFeature(materialhost::kFileFaceplate, std::string());
    ApplyFileFeature(materialhost::kFileTop, std::string());
    Host->SetSplineCutFullTop(false);
    ApplyFileFeature(materialhost::kFileLock, std::string());
    ApplyFileFeature(materialhost::kFileMegaFaceplate, std::string());
  }
  // The lock is looked up after the branches above have set or cleared it, so that both view
  // buttons follow the new state: they show only without a lock.
  auto* lock = HostFeature<TSFileFeatureForm>(materialhost::kFileLock);
  const bool noLock = !lock || lock->GetFileName().empty();
  Host->SetButtonVisible(materialhost::kBtnViewFacePlate, noLock);
  Host->SetButtonVisible(materialhost::kBtnViewFacePlateTotal, noLock);
  // Hidden, every part is brought up to date.
  if (!isVisible() || !OptionalComponentsUnchanged()) ReconcileOptionalComponents();
  // The step goes back before the transformations are rebuilt. A document that had reached 8 or
  // more stands at 7 from here on, while an earlier one keeps its step.
  LowerReachedStep(8, 7);
  RebuildNamed(materialhost::kTopTransformation);
  RebuildNamed(materialhost::kFaceplateTransformation);
  RebuildNamed(materialhost::kWaxTrapTransformation);
  RebuildNamed(materialhost::kViewFaceplateTransformation);
  // The first model node after the view faceplate transformation is made visible. The search stops
  // at that node or at the end of the tree, and does not start when the transformation has no
  // index (-1).
  if (TFeatureTreeItem* item = Host->NamedItem(materialhost::kViewFaceplateTransformation)) {
    TAssemblyForm* document = Host->GetDocument();
    const int32_t own = document ? document->GetFeatureIndex(item->GetData()) : -1;
    for (int32_t i = own + 1; own >= 0; ++i) {
      TFeatureTreeItem* next = document->GetItemByIndex(i);
      if (!next) break;
      if (auto* node = dynamic_cast<TPModelFeature*>(next->GetData())) {
        node->SetVisible(true);
        break;
      }
    }
  }
  RebuildNamed(materialhost::kMegaFaceplateTransformation);
  RebuildNamed(materialhost::kLockTransformation);
}

void TEKSkinModellingSelectMaterialsForm::UpdateTransducer() {
  THearingInstrumentComponentList& list = PlaceComponents()->Components();
  TTransducer* transducer = MaterialsFile->GetTransducers()->Find(Ear->PhoneID);
  int32_t at = list.IndexOfType(ctCUSTOM2, 0);
  // Both are needed: an ID that the catalogue knows and an item chosen in the box. Otherwise an
  // existing transducer is taken out of the list together with its models.
  if (transducer && ChosenItem(ComboBoxTransducer)) {
    if (at < 0) at = list.Add(new THearingInstrumentTransducerComponent());
    TdovComponent* c = list.GetComponent(at);
    // The same transducer keeps its component untouched. A different one reuses the slot, so the
    // index and the component object stay the same.
    if (c->MaterialsID != transducer->ID) {
      c->MaterialsID = transducer->ID;
      c->SetVisualModel(transducer->FileName);
      c->SetAdditiveModel(transducer->AdditiveModel);
      c->SetSubtractiveModel(transducer->SubtractiveModel);
      c->ApplyMethod = transducer->ApplyMethod;
      c->Name = transducer->Name;
    }
  } else if (at >= 0) {
    RemoveComponent(at);
  }
}

void TEKSkinModellingSelectMaterialsForm::UpdateWaxGuard() {
  TWaxGuard* wax = MaterialsFile->GetWaxGuards()->Find(Ear->WaxID);
  std::string model;
  if (wax) {
    // An empty file name is a valid guard without a model and raises no message. A named file that
    // cannot be found is reported, and the model then stays empty.
    if (wax->FileName.empty() || SelectMaterialsModelExists(wax->FileName)) {
      model = wax->FileName;
    } else {
      TvoMultiLanguageSupport* store = GlobalLanguageSupport();
      const std::string text =
          store ? store->Translate("Ostrava_SelectMaterials_strError7", "Error - wax guard file does not exist:")
                : std::string("Error - wax guard file does not exist:");
      ShowMessageWide(text + " " + wax->FileName);
    }
  }
  auto* file = HostFeature<TSFileFeatureForm>(materialhost::kFileWaxTrap);
  if (!model.empty()) {
    ApplyFileFeature(materialhost::kFileWaxTrap, model);
    RebuildNamed(materialhost::kWaxTrapTransformation);
  } else {
    // The name is cleared without running the node's OK, so the transformation is emptied by hand
    // below. Otherwise its input and output would still hold the previous guard.
    if (file) file->SetFileName(std::string());
    if (auto* transform = HostFeature<TOFeature>(materialhost::kWaxTrapTransformation)) {
      if (TSysModel* input = transform->GetInputModel()) input->Clear();
      if (auto* output = dynamic_cast<TSysModel*>(transform->GetOutputModel())) output->Clear();
    }
  }
  Host->SetButtonVisible(materialhost::kBtnViewWaxTrap, file && !file->GetFileName().empty());
  if (auto* tip = HostFeature<TOTipFittingsFeature>(materialhost::kTransducerExit)) {
    // The exit takes its dimensions from the guard even when the model file was missing. Without a
    // guard, fixed defaults apply: 2.2 inside and 3.2 outside leave a wall of (3.2 - 2.2) / 2 =
    // 0.5.
    if (wax) {
      tip->SetInnerDiameter(wax->GetInnerDiameter());
      tip->SetOuterDiameter(wax->GetOuterDiameter());
      tip->SetDepth(wax->GetHeight());
      tip->SetInnerTransducerExit(wax->InnerModel);
      tip->SetOuterTransducerExit(wax->OuterModel);
      tip->SetMaxTilt(static_cast<float>(wax->MaxTilt));
      tip->SetFillTip(wax->FillTip);
    } else {
      tip->SetInnerDiameter(2.2f);
      tip->SetOuterDiameter(3.2f);
      tip->SetDepth(2.0f);
      tip->SetInnerTransducerExit(std::string());
      tip->SetOuterTransducerExit(std::string());
      tip->SetMaxTilt(0);
      tip->SetFillTip(false);
    }
  }
}

// Works in two passes: first each ordered component finds, converts or creates its slot, then
// optional parts that the order does not name are removed. The removal relies on the MaterialsID
// written in the first pass, so the passes cannot be swapped.
void TEKSkinModellingSelectMaterialsForm::ReconcileOptionalComponents() {
  TOPlaceComponentsFeature* place = PlaceComponents();
  THearingInstrumentComponentList& list = place->Components();
  const THearingInstrumentMaterialsFile& file = *MaterialsFile;
  auto* initial = HostFeature<TOInitialPlacementFeature>(materialhost::kInitialPlacement);
  // Looked up anew at each use and not stored, because the list can grow while the order is worked
  // through.
  const auto mainIndex = [&list] { return list.IndexOfType(ctCUSTOM1, 0); };
  const auto mainID = [&]() -> std::string {
    const int32_t at = mainIndex();
    return at >= 0 ? list.GetComponent(at)->MaterialsID : std::string();
  };
  // The new component takes over the slot with its display and stage
  // models; a surface one shows its visual model and selects on its stage.
  const auto asSurface = [&](int32_t at, TdovGenericSurfaceComponent* fresh, TdovComponent* old,
                             TSysModel* selectionModel) {
    // The old part's selection is taken before the old part goes.
    if (auto* oldSurface = dynamic_cast<TdovGenericSurfaceComponent*>(old))
      std::swap(fresh->Selection, oldSurface->Selection);
    ReplaceComponent(at, fresh);
    // The model lists are brought in step with the components before the models of this slot are
    // asked for.
    place->SyncModelLists();
    TSysModel* display = place->DisplayModel(at);
    if (TSysModel* visual = fresh->GetVisualSysModel(); visual && display)
      display->Assign(*visual);
    else if (display)
      display->Clear();
    TSysModel* stage = place->ResetStageModel(at);
    // A faceplate component selects on the display model of the initial placement when there is
    // one. The others select on the freshly reset stage model.
    fresh->Selection->OModel = selectionModel ? selectionModel : stage;
  };

  for (int32_t r = 0; r < OptionalComponents->Count(); ++r) {
    const TOptionalComponent* o =
        file.GetOptionalComponents()->Find(OptionalComponents->GetItem(r)->OptionalComponentID);
    if (!o) continue;
    // Attached at a point that no placement part stands for (the sound
    // bore): nothing is taken, made or changed for it.
    if (o->Method == ocm_Attached && o->AttachmentPoint != at_VentStart && o->AttachmentPoint != at_VentExit &&
        o->AttachmentPoint != at_MainElectronics && o->AttachmentPoint != at_Faceplate)
      continue;
    // Counts the ordered components of this type, the present one included, so it is at least 1.
    // It decides below whether a slot may change its catalogue ID.
    int32_t ofType = 0;
    for (int32_t k = 0; k < OptionalComponents->Count(); ++k)
      if (const TOptionalComponent* other =
              file.GetOptionalComponents()->Find(OptionalComponents->GetItem(k)->OptionalComponentID);
          other && other->ComponentType == o->ComponentType)
        ++ofType;
    // 1. A component of a matching kind (an attached one only for the same
    // catalogue component).
    int32_t taken = -1;
    for (int32_t i = 0; i < list.Count() && taken < 0; ++i) {
      TdovComponent* c = list.GetComponent(i);
      if (dynamic_cast<THearingInstrumentAttachedComponent*>(c)) {
        if (c->MaterialsID == o->ID) taken = i;
        continue;
      }
      TOptionalComponentType type{};
      if (!SelectMaterialsOptionalType(c, file, type) || type != o->ComponentType) continue;
      // With one component of the type ordered, any slot of that type is reused: B replaces A in
      // place. With A and B both ordered, the ID must match, so A keeps its slot and B is
      // appended.
      if (ofType <= 1 || c->MaterialsID == o->ID) taken = i;
    }
    // 2. Its class follows the method.
    if (taken >= 0) {
      // The class is changed before the catalogue values are written, so that those values land on
      // the new object. A component that already has the right class is kept as it is.
      TdovComponent* old = list.GetComponent(taken);
      if (o->Method == ocm_FreeFloating && !dynamic_cast<THearingInstrumentFreeFloatingComponent*>(old)) {
        auto* fresh = new THearingInstrumentFreeFloatingComponent();
        fresh->OptionalComponentType = o->ComponentType;
        // The position is copied before the replacement, since the old component may no longer
        // exist after it.
        fresh->SetMatrix(old->GetMatrix());
        ReplaceComponent(taken, fresh);
        Host->SetShellStyle(fresh);
      } else if (o->Method == ocm_OnSurface && old->GetComponentType() != ctGenericOnSurface) {
        auto* fresh = new THearingInstrumentGenericSurfaceComponent();
        fresh->OptionalComponentType = o->ComponentType;
        asSurface(taken, fresh, old, nullptr);
      } else if (o->Method == ocm_Attached) {
        if (o->AttachmentPoint == at_MainElectronics && !dynamic_cast<THearingInstrumentFixedComponent*>(old)) {
          ReplaceComponent(taken, new THearingInstrumentFixedComponent());
        } else if (o->AttachmentPoint == at_Faceplate && !dynamic_cast<THearingInstrumentFaceplateComponent*>(old)) {
          auto* fresh = new THearingInstrumentFaceplateComponent();
          fresh->OptionalComponentType = o->ComponentType;
          asSurface(taken, fresh, old, initial ? initial->FaceplateDisplayModel.get() : nullptr);
        } else if ((o->AttachmentPoint == at_VentStart || o->AttachmentPoint == at_VentExit) &&
                   !dynamic_cast<THearingInstrumentAttachedComponent*>(old)) {
          auto* fresh = new THearingInstrumentAttachedComponent();
          fresh->OptionalComponentType = o->ComponentType;
          // No old part is passed, so an attached component starts with its own selection and does
          // not take over the earlier one.
          asSurface(taken, fresh, nullptr, nullptr);
        }
      }
    }
    // 3. Appended when none was taken and it has a model.
    if (taken < 0 && (!o->VisualModel.empty() || !o->AdditiveModel.empty() || !o->SubtractiveModel.empty())) {
      TdovComponent* fresh = nullptr;
      if (o->Method == ocm_FreeFloating) {
        fresh = new THearingInstrumentFreeFloatingComponent();
      } else if (o->Method == ocm_OnSurface) {
        fresh = new THearingInstrumentGenericSurfaceComponent();
      } else if (o->AttachmentPoint == at_VentStart || o->AttachmentPoint == at_VentExit) {
        auto* attached = new THearingInstrumentAttachedComponent();
        attached->AttachmentPoint = o->AttachmentPoint;
        fresh = attached;
      } else if (o->AttachmentPoint == at_MainElectronics && mainIndex() >= 0) {
        auto* fixed = new THearingInstrumentFixedComponent();
        fixed->ReferenceComponent = mainID();
        fresh = fixed;
      } else if (o->AttachmentPoint == at_Faceplate) {
        fresh = new THearingInstrumentFaceplateComponent();
      }
      if (fresh) {
        SelectMaterialsSetOptionalType(fresh, o->ComponentType);
        taken = list.Add(fresh);
      }
    }
    // 4. The catalogue's values.
    if (taken < 0) continue;
    TdovComponent* c = list.GetComponent(taken);
    // Written for reused and new components alike. A slot that held another ID takes on the new
    // part completely, and the ID keeps it from the removal pass below.
    c->MaterialsID = o->ID;
    c->SetVisualModel(o->VisualModel);
    c->SetAdditiveModel(o->AdditiveModel);
    c->SetSubtractiveModel(o->SubtractiveModel);
    c->Name = o->Name;
    c->ApplyMethod = o->ApplyMethod;
    c->VisualUpDirection = o->VisualUpDirection;
    c->AdditiveUpDirection = o->AdditiveUpDirection;
    c->SubtractiveUpDirection = o->SubtractiveUpDirection;
    if (auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(c)) surface->MaxTilt = o->GetMaxTilt();
    // A component just converted to a fixed one has no reference yet, and a reused one may still
    // name the previous electronics, so the reference is renewed here.
    if (auto* fixed = dynamic_cast<THearingInstrumentFixedComponent*>(c); fixed && mainIndex() >= 0)
      fixed->ReferenceComponent = mainID();
    if (auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(c))
      attached->AttachmentPoint = o->AttachmentPoint;
  }

  // What the order no longer names goes.
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    TdovComponent* c = list.GetComponent(i);
    if (!SelectMaterialsIsOptionalKind(c)) continue;
    bool named = false;
    // A part stays only if the order names its ID and the catalogue still knows it. An ordered ID
    // that has been dropped from the catalogue is removed too.
    for (int32_t r = 0; r < OptionalComponents->Count() && !named; ++r)
      named = OptionalComponents->GetItem(r)->OptionalComponentID == c->MaterialsID &&
              file.GetOptionalComponents()->Find(c->MaterialsID);
    if (!named) RemoveComponent(i);
  }
}

// Turns the reference held as text into an index and enters the link on both sides. A fixed
// component without a target in the list is removed, as it has nothing to be placed against.
void TEKSkinModellingSelectMaterialsForm::BindReferenceComponents() {
  THearingInstrumentComponentList& list = PlaceComponents()->Components();
  const std::string mainText = LoadTranslatedResString(rsSelectMaterialsMainElectronics);
  const auto target = [&](const THearingInstrumentFixedComponent& fixed) {
    // The reference can be the translated words for the main electronics or a MaterialsID. The
    // text is compared in the current language; an empty reference gives -1.
    if (fixed.ReferenceComponent == mainText) return list.IndexOfType(ctCUSTOM1, 0);
    return fixed.ReferenceComponent.empty() ? -1 : list.IndexOfMaterialsID(fixed.ReferenceComponent, 0);
  };
  // Links from an earlier OK are dropped first, otherwise the same dependants would be entered
  // again each time.
  for (int32_t i = 0; i < list.Count(); ++i) list.GetComponent(i)->GetDependants().clear();
  // The unbound ones go first, so that the indices bound below stay valid.
  for (int32_t i = list.Count() - 1; i >= 0; --i)
    if (auto* fixed = dynamic_cast<THearingInstrumentFixedComponent*>(list.GetComponent(i));
        fixed && target(*fixed) < 0)
      RemoveComponent(i);
  for (int32_t i = list.Count() - 1; i >= 0; --i)
    if (auto* fixed = dynamic_cast<THearingInstrumentFixedComponent*>(list.GetComponent(i))) {
      const int32_t j = target(*fixed);
      // With the main electronics at 0 and fixed components at 2 and 4, both get reference index
      // 0, and the electronics list 4 and 2 as dependants, in that order because the loop runs
      // downwards.
      fixed->ReferenceIndex = j;
      list.GetComponent(j)->GetDependants().push_back(i);
    }
}

void TEKSkinModellingSelectMaterialsForm::ReturnToCaller() {
  Host->SetButtonFaceColour(materialhost::kBtnOpenPhone);
  // A return step of 0 or more wins over the caller. Only with -1 is the item opened from which
  // the selection was called.
  if (applyReturn_ >= 0) {
    Host->GoToProcessStep(static_cast<uint8_t>(applyReturn_));
    return;
  }
  IFeatureInterface* caller = GetFeatureInterface(CallerForm);
  TFeatureTreeItem* item = caller ? caller->GetTreeItem() : nullptr;
  TAssemblyForm* document = Host->GetDocument();
  if (!item || !document) return;
  TFeatureTreeItem* impression = Host->NamedItem(materialhost::kFileImpression);
  // When the caller is the impression file itself, its completion is restored before the item is
  // opened for editing.
  if (impression && impression->GetData() == CallerForm) Host->RestoreImpressionCompletion();
  document->EditItem(item);
}

void TEKSkinModellingSelectMaterialsForm::btnUpdateClick() {
  TOPlaceComponentsFeature* place = PlaceComponents();
  if (!Host || !place) {
    // Outside the edition only the order is kept.
    if (OrderFileLoaded) WriteOrder();
    accept();
    return;
  }
  THearingInstrumentComponentList& list = place->Components();
  THearingInstrumentMaterialsFile& file = *MaterialsFile;
  // Both step values start afresh on each OK, so nothing is left over from an earlier run of the
  // form.
  applyReached_ = Host->GetReachedStep();
  applyReturn_ = -1;
  const bool visible = isVisible();
  TjaOstravaCustomizationStepList* steps = Host->GetCustomizationStepList();
  const bool ventFirst = steps && steps->GetElectronicsPlacementStep()->PlaceInitialVentFirst;
  auto* initial = HostFeature<TOInitialPlacementFeature>(materialhost::kInitialPlacement);

  // 1. Initial vent first.
  if (steps && ventFirst) MoveComponent(EnsureInitialVent(), 0);

  // 2. Shell thickness.
  if (TShellThickness* thickness = file.GetShellThickness()->FindForOrder(*Ear, file)) {
    auto* shell = HostFeature<TOShellFeature>(materialhost::kShellFeature);
    if (shell && (thickness->GetShellThickness() != shell->GetGlobalThickness() ||
                  thickness->GetMinShellThickness() != shell->GetMinimumThickness())) {
      shell->SetMinimumThickness(thickness->GetMinShellThickness());
      shell->SetGlobalThickness(thickness->GetShellThickness());
      // The inner surface gets 0.02 more than the shell: a thickness of 0.6 gives 0.62.
      Host->SetInnerSurfaceThickness(thickness->GetShellThickness() + 0.02f);
      LowerReachedStep(7, 7);
    }
    // Set even when the shell already has this thickness, so the initial placement agrees with it
    // in either case.
    if (initial) initial->GlobalThickness = thickness->GetShellThickness();
  }

  // 3. Electronics.
  if (!(visible && ElectronicsUnchanged())) UpdateElectronics();

  // 4. Transducer.
  if (Ear->PhoneID != EarBackup->PhoneID || !visible) UpdateTransducer();

  // 5. Initial vent last, and the vent.
  if (steps && !ventFirst) {
    // Comes after electronics and transducer, which append to the list; done earlier, the vent
    // would not end up last. The count is read after the vent exists, so the target is the true
    // last index.
    const int32_t at = EnsureInitialVent();
    MoveComponent(at, list.Count() - 1);
  }
  if (auto* vent = HostFeature<TOVentFeature>(materialhost::kVentFeature)) vent->SetSelectedVentID(Ear->VentID);
  // A step of 7, whether lowered to it or reached from the start, is also where the user returns.
  // From 12 with changed electronics this turns the return step from 12 into 7; with nothing
  // changed, the next call leaves 10 as reached and 12 as the return.
  if (applyReached_ == 7) applyReturn_ = 7;
  LowerReachedStep(11, 10);
  // An order without a vent needs no initial vent either, so one added above is taken out again.
  if (Ear->VentID.empty()) RemoveComponent(list.IndexOfType(ctCUSTOM3, 0));

  // 6. Wax guard.
  if (Ear->WaxID != EarBackup->WaxID || !visible) UpdateWaxGuard();

  // 7. The order files of both ears.
  if (OrderFileLoaded) WriteOrder();
  // The comments are shared by both ears. The other ear's order is written only when this form has
  // loaded an order file.
  if (IHearingShellMaterialHost* other = Host->OtherEarHost())
    if (IHearingShellMaterialSelection* selection = other->GetMaterialSelection()) {
      selection->SetOrderComments(Journal->Comments);
      if (OrderFileLoaded) selection->WriteOrder();
      selection->ShowSelectionInView();
    }

  // 8-9. Fixed components bound to their reference, empty components gone.
  BindReferenceComponents();
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    TdovComponent* c = list.GetComponent(i);
    // The initial vent gets only an icon in this code and no model, so it would otherwise be
    // removed as empty.
    if (c->GetComponentType() == ctCUSTOM3) continue;
    if (c->GetVisualModel().empty() && c->GetAdditiveModel().empty() && c->GetSubtractiveModel().empty())
      RemoveComponent(i);
  }

  // 10. Both placements rebuilt on the same components.
  if (TAssemblyForm* document = Host->GetDocument()) {
    // A placement with a tree item is rebuilt through the document; without one, it rebuilds
    // itself directly.
    if (IFeatureInterface* f = GetFeatureInterface(place); f && f->GetTreeItem())
      document->RebuildItem(f->GetTreeItem());
    else
      place->Rebuild();
  } else {
    place->Rebuild();
  }
  if (initial) {
    // The old display models are dropped before the components are taken over, because they belong
    // to the former list. This comes after the last removal, so that the initial placement does
    // not receive a component that is about to go.
    initial->DisplayModels.clear();
    initial->GetComponents().CopyPointersFrom(list);
    initial->SyncDisplayModels();
  }
  // The lowered step is stored before the return, so the navigation already sees the new state.
  Host->SetReachedStep(static_cast<uint8_t>(applyReached_));

  // 11-13. Back to the caller, the components view, closing.
  if (CallerForm) ReturnToCaller();
  if (Host->GetViewElectronicsEnabled() && Host->GetViewElectronicsDown())
    Host->ShowAllComponents();
  else
    Host->HideAllComponents();
  accept();
  Host->UpdateFixScaleButton();

  // 14. The process buttons of the order's steps.
  if (steps) {
    const std::pair<const char*, bool> buttons[] = {
        {materialhost::kBtnRemoveCracks, steps->GetRemoveArtefactsStep()->Hidden},
        {materialhost::kBtnStepVent, steps->GetStepVentStep()->Hidden},
        {materialhost::kBtnRemoveMaterial, steps->GetAddRemoveMaterialStep()->Hidden},
        {materialhost::kBtnElectronics, steps->GetElectronicsPlacementStep()->Hidden},
        {materialhost::kBtnAddMaterial, steps->GetAddRemoveMaterial2Step()->Hidden},
        {materialhost::kBtnIntersection, steps->GetSplineCutStep()->Hidden},
        {materialhost::kBtnShell, steps->GetShellThicknessStep()->Hidden},
        {materialhost::kBtnPhoneExit, steps->GetTransducerExitStep()->Hidden},
    };
    for (const auto& [name, hidden] : buttons) Host->SetButtonVisible(name, !hidden);
    // The vent button depends on the order as well: it shows only when its step is not hidden and
    // a vent is chosen.
    Host->SetButtonVisible(materialhost::kBtnVent, !steps->GetVentStep()->Hidden && !Ear->VentID.empty());
  }

  // 15.
  ShowSelectionInView();
}

void TEKSkinModellingSelectMaterialsForm::btnCancelClick() {
  if (Host && CallerForm) {
    // A step left from an earlier OK would send the user there, so it is reset and the caller's
    // item is opened.
    applyReturn_ = -1;
    ReturnToCaller();
    if (Host->GetViewElectronicsEnabled() && Host->GetViewElectronicsDown())
      Host->ShowAllComponents();
    else
      Host->HideAllComponents();
  }
  reject();
  if (Host) Host->UpdateFixScaleButton();
}
