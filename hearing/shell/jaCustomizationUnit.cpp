/*
 * Guards the settings of the customization steps, groups the steps into lists, finds the list that
 * serves an order and fills the whole from a Custom.xml. The ranged setters drop a bad value
 * instead of clamping it, so the previous setting survives. An order gets the first matching list,
 * otherwise the one with the ID "DEFAULT", which an import makes sure of at its end. The import
 * adds show-tabs lists first, because the activated features then look for their target among the
 * lists just added.
 */
#include "hearing/shell/jaCustomizationUnit.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/voItemListUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLGenerals.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"
#include "platform/CodePage.h"

WB_REGISTER_CLASS(TjaCustomizationStep);
WB_REGISTER_CLASS(TjaCustomizationStepList);
WB_REGISTER_CLASS(TjaCustomizationStepListList);
WB_REGISTER_CLASS(TjaCustomization);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepFileFeature);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepPlaneCutEarOffsetSurface);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepRemoveArtefacts);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepFillet);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepStepVent);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepAddRemoveMaterial);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepElectronicsPlacement);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepAddRemoveMaterial2);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepSplineCut);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepShellThickness);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepVent);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepTransducerExit);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepElectronicsPlacement2);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepCustomShapes);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepSave);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepList);
WB_REGISTER_CLASS(TjaOstravaCustomizationStepListList);
WB_REGISTER_CLASS(TjaOstravaCustomizationFolders);
WB_REGISTER_CLASS(TjaOstravaCustomizationIDTagSettings);
WB_REGISTER_CLASS(TjaOstravaCustomizationPrinterModels);
WB_REGISTER_CLASS(TjaOstravaCustomization);

const char* const kDefaultScannedModelFile =
    "C:\\Program Files\\Quorin\\Ostrava\\HAidProduction\\ScannedModels\\ScannedModel.stl";

namespace {

// The ranged setters: a value outside the range leaves the setting as it was.
template <class T>
void SetInRange(T& target, T value, T low, T high) {
  // Both ends belong to the range. 12 for a range of 0 to 10 is dropped, not cut to 10, and NaN
  // fails the comparisons and is dropped too.
  if (value >= low && value <= high) target = value;
}

template <class T>
void SetAtLeast(T& target, T value, T low) {
  if (value >= low) target = value;
}

}  // namespace

// Accepts two bands, 0.08 to 0.20 and -0.12 to 0, with the gap between them refused: 0.05 is not
// accepted. Rounding to hundredths first is needed because 0.2f is slightly above 0.2 and would
// otherwise fall outside.
bool AddRemoveAmplitudeAccepted(float value) {
  const double hundredths = std::nearbyint(static_cast<double>(value) * 100.0);
  return (hundredths >= 8 && hundredths <= 20) || (hundredths >= -12 && hundredths <= 0);
}

void TjaOstravaCustomizationStepPlaneCutEarOffsetSurface::SetOffsetDistance(float value) {
  SetInRange(offsetDistance_, value, 0.0f, 1.0f);
}

void TjaOstravaCustomizationStepRemoveArtefacts::SetAddSelection(int32_t value) {
  SetInRange(addSelection_, value, 0, 3);
}
void TjaOstravaCustomizationStepRemoveArtefacts::SetSelectionRadius(int32_t value) {
  SetInRange(selectionRadius_, value, 0, 2);
}
void TjaOstravaCustomizationStepRemoveArtefacts::SetPointDragging(int32_t value) {
  SetInRange(pointDragging_, value, 0, 10);
}

void TjaOstravaCustomizationStepFillet::SetSlideDist(float value) { SetInRange(slideDist_, value, 0.5f, 10.5f); }
void TjaOstravaCustomizationStepFillet::SetSize(int32_t value) { SetInRange(size_, value, -4, 10); }
// There is no upper limit here; a negative value is dropped.
void TjaOstravaCustomizationStepFillet::SetExtend(float value) { SetAtLeast(extend_, value, 0.0f); }

void TjaAddRemoveMaterialSettings::SetRadius(int32_t value) { SetInRange(radius_, value, 0, 10); }
// The value is stored as given, not as rounded for the check: 0.204 passes as 20 hundredths and
// stays 0.204.
void TjaAddRemoveMaterialSettings::SetAmplitude(float value) {
  if (AddRemoveAmplitudeAccepted(value)) amplitude_ = value;
}

// The range starts at 5, so writing 0 does not reset the setting but leaves the old value.
void TjaOstravaCustomizationStepElectronicsPlacement::SetMaxTilt(int32_t value) { SetInRange(maxTilt_, value, 5, 90); }
void TjaOstravaCustomizationStepElectronicsPlacement::SetAlongCenterLine(int32_t value) {
  SetInRange(alongCenterLine_, value, 0, 25);
}
void TjaOstravaCustomizationStepElectronicsPlacement::SetPointDragging(int32_t value) {
  SetInRange(pointDragging_, value, 0, 10);
}

void TjaOstravaCustomizationStepSplineCut::SetAutoPlace(int32_t value) { SetInRange(autoPlace_, value, 5, 25); }
void TjaOstravaCustomizationStepSplineCut::SetPointDragging(int32_t value) { SetInRange(pointDragging_, value, 0, 10); }
void TjaOstravaCustomizationStepSplineCut::SetTransparency(int32_t value) { SetInRange(transparency_, value, 0, 10); }

void TjaOstravaCustomizationStepShellThickness::SetAmplitude(int32_t value) {
  // 40 to 250 is accepted in either mode, -5 to 5 only while RelativeAmplitude is on. Set the
  // switch before the amplitude: a 3 that arrives first is dropped, and turning the switch on
  // later does not bring it back.
  if ((value >= 40 && value <= 250) || (RelativeAmplitude && value >= -5 && value <= 5)) amplitude_ = value;
}
void TjaOstravaCustomizationStepShellThickness::SetRadius(int32_t value) { SetInRange(radius_, value, 1, 50); }

void TjaOstravaCustomizationStepVent::SetPointDragging(int32_t value) { SetInRange(pointDragging_, value, 0, 10); }
void TjaOstravaCustomizationStepVent::SetTransparency(int32_t value) { SetInRange(transparency_, value, 0, 10); }

void TjaOstravaCustomizationStepTransducerExit::SetTransparency(int32_t value) {
  SetInRange(transparency_, value, 0, 10);
}

void TjaOstravaCustomizationStepElectronicsPlacement2::SetOptimalTubeLength(float value) {
  SetAtLeast(optimalTubeLength_, value, 0.0f);
}

// ---------------------------------------------------------------------------
// Step lists

TjaOstravaCustomizationStepList::TjaOstravaCustomizationStepList()
    : fileFeature_(std::make_unique<TjaOstravaCustomizationStepFileFeature>()),
      planeCut_(std::make_unique<TjaOstravaCustomizationStepPlaneCutEarOffsetSurface>()),
      removeArtefacts_(std::make_unique<TjaOstravaCustomizationStepRemoveArtefacts>()),
      fillet_(std::make_unique<TjaOstravaCustomizationStepFillet>()),
      stepVent_(std::make_unique<TjaOstravaCustomizationStepStepVent>()),
      addRemove_(std::make_unique<TjaOstravaCustomizationStepAddRemoveMaterial>()),
      electronics_(std::make_unique<TjaOstravaCustomizationStepElectronicsPlacement>()),
      addRemove2_(std::make_unique<TjaOstravaCustomizationStepAddRemoveMaterial2>()),
      splineCut_(std::make_unique<TjaOstravaCustomizationStepSplineCut>()),
      shellThickness_(std::make_unique<TjaOstravaCustomizationStepShellThickness>()),
      vent_(std::make_unique<TjaOstravaCustomizationStepVent>()),
      transducerExit_(std::make_unique<TjaOstravaCustomizationStepTransducerExit>()),
      electronics2_(std::make_unique<TjaOstravaCustomizationStepElectronicsPlacement2>()),
      customShapes_(std::make_unique<TjaOstravaCustomizationStepCustomShapes>()),
      save_(std::make_unique<TjaOstravaCustomizationStepSave>()),
      restriction_(std::make_unique<THearingInstrumentRestriction>()) {
  // A new list starts with the category restriction and no items. The import builds its search key
  // from the same start, so the two must stay alike for a default entry to find its list.
  restriction_->SetCategory(hircCategory);
}

TjaOstravaCustomizationStepList::~TjaOstravaCustomizationStepList() = default;

void TjaOstravaCustomizationStepList::Assign(const TPersistent& source) {
  const auto* s = dynamic_cast<const TjaOstravaCustomizationStepList*>(&source);
  // A source of another class, or the list itself, is quietly ignored.
  if (!s || s == this) return;
  // The ID is copied along with the name and steps, while this list keeps its own restriction.
  ID = s->ID;
  Name = s->Name;
  // Each step copies its published settings in declaration order through
  // their setters, so a relative shell amplitude is judged after its switch.
  fileFeature_->Assign(*s->fileFeature_);
  planeCut_->Assign(*s->planeCut_);
  removeArtefacts_->Assign(*s->removeArtefacts_);
  fillet_->Assign(*s->fillet_);
  stepVent_->Assign(*s->stepVent_);
  addRemove_->Assign(*s->addRemove_);
  electronics_->Assign(*s->electronics_);
  addRemove2_->Assign(*s->addRemove2_);
  splineCut_->Assign(*s->splineCut_);
  shellThickness_->Assign(*s->shellThickness_);
  vent_->Assign(*s->vent_);
  transducerExit_->Assign(*s->transducerExit_);
  electronics2_->Assign(*s->electronics2_);
  customShapes_->Assign(*s->customShapes_);
  save_->Assign(*s->save_);
}

// The pointer is released into lists_, so the caller no longer holds it. A null list is not added
// and gives -1.
int32_t TjaOstravaCustomizationStepListList::Add(std::unique_ptr<TjaOstravaCustomizationStepList> list) {
  return list ? lists_.Add(list.release()) : -1;
}

// An index out of range gives null rather than an error.
TjaOstravaCustomizationStepList* TjaOstravaCustomizationStepListList::Items(int32_t index) const {
  return index >= 0 && index < lists_.Count() ? lists_.GetItem(index) : nullptr;
}

// The comparison is exact and the first match wins. Lists in the recycle bin are found as well, so
// their IDs stay taken for NewStepListID.
TjaOstravaCustomizationStepList* TjaOstravaCustomizationStepListList::FindByID(const std::string& id) const {
  for (int32_t i = 0; i < lists_.Count(); ++i)
    if (lists_.GetItem(i)->ID == id) return lists_.GetItem(i);
  return nullptr;
}

// The order of the lists matters: the first one outside the recycle bin whose restriction matches
// is taken, even if a later one would match too.
TjaOstravaCustomizationStepList* TjaOstravaCustomizationStepListList::FindForOrder(
    const THNItem_Ear& ear, const THearingInstrumentMaterialsFile& materialsFile) const {
  for (int32_t i = 0; i < lists_.Count(); ++i) {
    TjaOstravaCustomizationStepList* list = lists_.GetItem(i);
    if (!list->InRecycleBin && list->GetRestriction()->Matches(ear, materialsFile)) return list;
  }
  // This is null when there is no such list, so a caller needs EnsureDefaultStepList to have run
  // or must be ready for null.
  return FindByID("DEFAULT");
}

void TjaOstravaCustomizationStepListList::WriteToXML(pugi::xml_node node) const {
  // The element name and the utf8 flag have to agree with ReadFromXML, or a written file is not
  // read back as it was.
  XMLWriteObjectList(node, "StepListList", lists_, /*utf8=*/false);
}

void TjaOstravaCustomizationStepListList::ReadFromXML(pugi::xml_node node) {
  // Reading replaces the lists instead of adding to them, so pointers taken from Items or FindByID
  // before must not be used afterwards.
  lists_.Clear();
  // Empty ("nil") entries are dropped: every list the skin walks is a list.
  ReadItemListFromXML(node, "StepListList", lists_, TjaOstravaCustomizationStepList::StaticClassInfo(),
                      /*utf8=*/false);
}

// ---------------------------------------------------------------------------
// ID tags

void TjaOstravaCustomizationIDTagSettings::SetNOCharFromEOFileName(int32_t value) {
  // Unlike the ranged setters this one clamps: -3 becomes 0, which GetIDTagText takes as "use the
  // default text".
  noCharFromEOFileName_ = std::max(0, value);
}

std::string TjaOstravaCustomizationIDTagSettings::GetIDTagText(const std::string& orderFileName,
                                                               const std::string& defaultText) const {
  if (noCharFromEOFileName_ < 1) return defaultText;
  // Characters, not bytes: the name is cut in UTF-16 as the order system
  // counts it.
  const std::u16string name = Utf8ToUtf16(ExtractFileNameNoExt(orderFileName));
  const size_t count = static_cast<size_t>(noCharFromEOFileName_);
  // A name no longer than the count is used whole; this also keeps the subtraction below from
  // wrapping around.
  if (name.size() <= count) return Utf16ToUtf8(name);
  // The tag is the end of the name: "Order12345.xml" with a count of 4 gives "2345".
  return Utf16ToUtf8(std::u16string_view(name).substr(name.size() - count));
}

// ---------------------------------------------------------------------------
// The file

TjaOstravaCustomization::TjaOstravaCustomization()
    : stepListList_(std::make_unique<TjaOstravaCustomizationStepListList>()),
      folders_(std::make_unique<TjaOstravaCustomizationFolders>()),
      idTagSettings_(std::make_unique<TjaOstravaCustomizationIDTagSettings>()),
      printerModels_(std::make_unique<TjaOstravaCustomizationPrinterModels>()) {}

TjaOstravaCustomization::~TjaOstravaCustomization() = default;

// Can be called repeatedly: an existing default list is left alone with its settings.
void TjaOstravaCustomization::EnsureDefaultStepList() {
  if (stepListList_->FindByID("DEFAULT")) return;
  auto list = std::make_unique<TjaOstravaCustomizationStepList>();
  list->ID = "DEFAULT";
  stepListList_->Add(std::move(list));
}

// Gives the lowest free number: with prefix "A" and A_CustomizeSteps_0 taken, the answer is
// A_CustomizeSteps_1. Nothing is reserved, so the new list must be added before the next call, or
// the same ID comes out twice.
std::string TjaOstravaCustomization::NewStepListID(const std::string& prefix) const {
  for (int64_t n = 0;; ++n) {
    std::string id = prefix + "_CustomizeSteps_" + std::to_string(n);
    if (!stepListList_->FindByID(id)) return id;
  }
}

namespace {

// The restriction of a Custom.xml entry: its size or electronics, or the
// fresh one (category, no items) for a default entry.
void RestrictLike(THearingInstrumentRestriction& r, const TGeneralItemHead& entry) {
  // At most one ID is added, which is why the import below compares just the first. Another
  // reference type leaves the restriction as it came in.
  if (entry.IDReferenceType == idrt_HASize) {
    r.SetCategory(hircSize);
    r.AddID(entry.RefID);
  } else if (entry.IDReferenceType == idrt_Electronics) {
    r.SetCategory(hircFaceplateSystem);
    r.AddID(entry.RefID);
  }
}

// The first and second material entries go to the two add/remove steps, the initial and final
// electronics entries to the two placement steps. Steps without an entry here keep the
// ShowAdvanced they were created with.
void CopyShowTabs(TjaOstravaCustomizationStepList& list, const TShowTabsItem& tabs) {
  list.GetFileFeatureStep()->ShowAdvanced = tabs.ShowAdvInOpenScannedModel;
  list.GetRemoveArtefactsStep()->ShowAdvanced = tabs.ShowAdvInRemoveArtefacts;
  list.GetFilletStep()->ShowAdvanced = tabs.ShowAdvInCanalFillet;
  list.GetAddRemoveMaterialStep()->ShowAdvanced = tabs.ShowAdvInFirstAddRemoveMaterial;
  list.GetElectronicsPlacementStep()->ShowAdvanced = tabs.ShowAdvInInitialElecPlacement;
  list.GetAddRemoveMaterial2Step()->ShowAdvanced = tabs.ShowAdvInSecondAddRemoveMaterial;
  list.GetSplineCutStep()->ShowAdvanced = tabs.ShowAdvInSplinePlace;
  list.GetVentStep()->ShowAdvanced = tabs.ShowAdvInVent;
  list.GetTransducerExitStep()->ShowAdvanced = tabs.ShowAdvInTransducerExitPlacement;
  list.GetElectronicsPlacement2Step()->ShowAdvanced = tabs.ShowAdvInFinalElecPlacement;
}

void CopyActivatedFeatures(TjaOstravaCustomizationStepList& list, const TActivatedFeaturesItem& features) {
  // The flags keep their sense: a feature disabled in the file is a hidden step. Steps not named
  // here are left untouched.
  list.GetRemoveArtefactsStep()->Hidden = features.DisableRemoveArtefacts;
  list.GetAddRemoveMaterialStep()->Hidden = features.DisableFirstAddRemoveMaterial;
  list.GetAddRemoveMaterial2Step()->Hidden = features.DisableSecondAddRemoveMaterial;
  list.GetElectronicsPlacementStep()->Hidden = features.DisableInitialElectronicsPlacement;
  list.GetSplineCutStep()->Hidden = features.DisableSplineCut;
  list.GetShellThicknessStep()->Hidden = features.DisableShell;
}

}  // namespace

void TjaOstravaCustomization::ImportCustomXML(const TCustomXMLImportFolders& source,
                                              const std::string& controlPanelFolder) {
  // Marks where the lists of this import begin, so that the activated features below do not change
  // lists that were there before.
  const int32_t firstNew = stepListList_->Count();
  // The names are simply joined, so ShellFolder has to end with a separator.
  const std::string customFile = source.ShellFolder + "Custom.xml";
  if (FileExists(customFile)) {
    TCustomGeneralsXML generals(customFile);

    auto showTabs = [&](const TShowTabsItem& entry, bool isDefault) {
      // A default list that already exists wins, and the file's default tabs are then not
      // imported.
      if (isDefault && stepListList_->FindByID("DEFAULT")) return;
      auto list = std::make_unique<TjaOstravaCustomizationStepList>();
      list->ID = isDefault ? std::string("DEFAULT") : NewStepListID(source.IDPrefix);
      CopyShowTabs(*list, entry);
      RestrictLike(*list->GetRestriction(), entry);
      // Added before the next entry is handled, because NewStepListID sees just the lists already
      // in place.
      stepListList_->Add(std::move(list));
    };
    showTabs(generals.DefaultShowTabs, /*isDefault=*/true);
    for (int32_t i = 0; i < generals.ShowTabsList.Count(); ++i)
      showTabs(*generals.ShowTabsList.GetItem(i), /*isDefault=*/false);

    auto activatedFeatures = [&](const TActivatedFeaturesItem& entry, bool isDefault) {
      // Describes the entry as a restriction, built the same way as those of the show-tabs lists,
      // so that the two can be compared.
      THearingInstrumentRestriction wanted;
      wanted.SetCategory(hircCategory);
      RestrictLike(wanted, entry);
      TjaOstravaCustomizationStepList* target = nullptr;
      // The upper bound is read anew for each entry, so a list created for one activated-features
      // entry can serve a later one with the same reference.
      for (int32_t i = firstNew; i < stepListList_->Count(); ++i) {
        TjaOstravaCustomizationStepList* list = stepListList_->Items(i);
        const THearingInstrumentRestriction& r = *list->GetRestriction();
        if (r.GetCategory() != wanted.GetCategory()) continue;
        // An entry without an ID needs nothing more than the same category.
        if (wanted.IDCount() > 0 && !r.ContainsID(wanted.GetID(0))) continue;
        // The search goes on after a match, so the last fitting list gets the settings.
        target = list;
      }
      if (!target) {
        // Without a fitting list from this import the default entry is dropped; this can happen
        // when a default list existed before and the file's was passed over.
        if (isDefault) return;
        auto list = std::make_unique<TjaOstravaCustomizationStepList>();
        list->ID = NewStepListID(source.IDPrefix);
        // The new list serves the entry's orders; without the restriction
        // its settings would reach none.
        list->GetRestriction()->Assign(wanted);
        // Taken before the move, since list is empty after it while the object lives on in the
        // list of lists.
        target = list.get();
        stepListList_->Add(std::move(list));
      }
      CopyActivatedFeatures(*target, entry);
    };
    activatedFeatures(generals.DefaultActivatedFeatures, /*isDefault=*/true);
    for (int32_t i = 0; i < generals.ActivatedFeaturesList.Count(); ++i)
      activatedFeatures(*generals.ActivatedFeaturesList.GetItem(i), /*isDefault=*/false);

    idTagSettings_->SetNOCharFromEOFileName(generals.IDTagSettings.NOCharFromEOFilename);

    TCustomFoldersXML folders(customFile);
    folders_->Save = folders.SaveDir;
    folders_->SavePrinterModel = folders.SavePrintModelDir;
    // The control panel folder comes from the caller, not from the file, unlike the two save
    // folders.
    folders_->ControlPanel = controlPanelFolder;
    // This loop starts at 0, not at firstNew: the impression folder is set in the earlier lists
    // too.
    for (int32_t i = 0; i < stepListList_->Count(); ++i)
      stepListList_->Items(i)->GetFileFeatureStep()->FileName = folders.LoadImpressionDir;

    TSLASLSModelsCustomXML printers(customFile);
    auto rotation = [](TSLASLSModelsRotation r) {
      // Anything other than the vertical transducer exit becomes the horizontal faceplate.
      return r == VerticalTransducerExit ? pmrVerticalTransducerExit : pmrHorizontalFaceplate;
    };
    printerModels_->SLARotation = rotation(printers.SLARotation);
    printerModels_->SLSRotation = rotation(printers.SLSRotation);
  }
  // Stands outside the file check, so a default list exists even when there is no Custom.xml to
  // read.
  EnsureDefaultStepList();
}
