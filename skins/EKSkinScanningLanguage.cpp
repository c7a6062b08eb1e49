// The scanning skin's texts in the program's language: the hints of its
// process buttons and of the main window's dental view buttons re-captioned
// when the language changes, and the keys a new language file offers.

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinToolbarUnit.h"

namespace {

struct TKeyText {
  const char* Control;
  const char* Key;
  const char* Default;
};

// The hints that follow the language. The automatic cast alignment, the
// two-sided registration and the quality test keep their creation texts.
constexpr TKeyText kProcessHints[] = {
    {"btnekScanPreferences", "Pelvara_strScanSettings", "Scan settings"},
    {"btnekScanPerformScan", "Pelvara_strScanModel", "Scan start"},
    {"btnekScanSave", "Pelvara_strSaveModel", "Save model"},
    {"btnekTransform", "Pelvara_strTransformModel", "Transform model"},
    {"btnekRemoveArtifacts", "Pelvara_strRemoveArtifacts", "Remove artifacts"},
    {"btnekMergeImplant", "Pelvara_strMergeImplant", "Merge implant"},
    {"btnekLoadModel", "Pelvara_strLoadModel", "Load model"},
    {"btnekScanSaveAndExit", "Pelvara_strSaveModelAndExit", "Save model and exit"},
    {"btnekScanErrorReport", "Pelvara_strErrorReport", "Error report"},
    {"btnekAnnotations", "Pelvara_strAnnotations", "Annotations"},
    {"btnekUndoDieAlign", "Pelvara_strUndoDieAlign", "Undo die alignment"},
    {"btnekRedoDieAlign", "Pelvara_strRedoDieAlign", "Redo die alignment"},
    {"btnekRedoRegistration", "Pelvara_strRedoRegistration", "Redo die registration alignment"},
};
constexpr TKeyText kViewHints[] = {
    {"ToolbarPelvaraVisualBtnDie", "Pelvara_strShowDie", "Show Die"},
    {"ToolbarPelvaraVisualBtnCast", "Pelvara_strShowCast", "Show Cast"},
    {"ToolbarPelvaraVisualBtnBite", "Pelvara_strShowBite", "Show Bite"},
    {"ToolbarPelvaraVisualBtnShowHoles", "Pelvara_strShowDistanceField", "Show Distance Field"},
};

// The keys a new language file offers, in the order they are written. Some
// defaults differ from the texts shown where no text is stored (those stay
// with the code that shows them), and "Save model" comes twice.
constexpr std::pair<const char*, const char*> kRegisteredKeys[] = {
    {"Pelvara_strScanSettings", "Scan settings"},
    {"Pelvara_strScanModel", "Scan model"},
    {"Pelvara_strSaveModel", "Save model"},
    {"Pelvara_strSaveModelAndExit", "Save model and exit"},
    {"Pelvara_strFormatObsolete", "This format should be obsolete"},
    {"Pelvara_strFileNotQVMFormat", "File does not exist or is not in QVM format:"},
    {"Pelvara_strStartDir", "StartDir:"},
    {"Pelvara_strBuilding", "Building..."},
    {"Pelvara_strPostProcessing", "Post-processing ..."},
    {"Pelvara_strScan", "Scan"},
    {"Pelvara_strSaveModel", "Save model"},
    {"Pelvara_strAlreadyExists", "already exists. Do you want to overwrite this file?"},
    {"Pelvara_strSaveModelNotIncluded", "Save model is not included in the feature tree."},
    {"Pelvara_strScanTime", "Scan time:"},
    {"Pelvara_strTotalTime", "Total time:"},
    {"Pelvara_strNumberOfScanPoints", "Number of scan points:"},
    {"Pelvara_strFinalNumberOfPoints", "Final number of points:"},
    {"Pelvara_strFinalNumberOfTriangles", "Final number of triangles:"},
    {"Pelvara_strAcquisitionDate", "Acquisition date:"},
    {"Pelvara_strScanInfoNotWritten", "Scan info not written to file (directory"},
    {"Pelvara_strDoesNotExist", "does not exist"},
    {"Pelvara_strShowDie", "Show Die"},
    {"Pelvara_strShowCast", "Show Cast"},
    {"Pelvara_strShowBite", "Show Bite"},
    {"Pelvara_strShowDistanceField", "Show Distance Field"},
    // The close question and the restart notice of the scan settings.
    {"Pelvara_strScanNotSaved", "The scan has not been saved. Save it before closing?"},
    {"Pelvara_strApplicationTypeOnRestart", "The new application type takes effect when the program is started again."},
};

IFeatureEditor* EKSkinScanningLanguageEditorOf(TObject* feature) {
  auto* f = dynamic_cast<TFeature*>(feature);
  return f ? f->GetForm() : nullptr;
}

}  // namespace

void TekSkinScanning::UpdateLanguage() {
  TSkin::UpdateLanguage();
  // The die-selection editor's keys enter the store with its current texts.
  // Stored texts are kept: after a change to another language the editor
  // shows that language, and writing it over the English texts would lose
  // them.
  IFeatureEditor* editor = EKSkinScanningLanguageEditorOf(FAnnotationsInspection);
  if (editor && Document()) Document()->RegisterFormTexts(editor, std::string());
  for (const TKeyText& hint : kProcessHints)
    if (TSkinButton* button = Button(hint.Control)) button->SetHint(Text(hint.Key, hint.Default));
  if (!GetHost()) return;
  for (const TKeyText& hint : kViewHints) Host().SetControlHint(hint.Control, Text(hint.Key, hint.Default));
}

void TekSkinScanning::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssyForm* document = Document();
  if (!document) return;
  // The object prompt and the die-selection editor exist only while they are
  // shown; each is made for the moment to give its controls' keys.
  if (GetHost()) Host().RegisterObjectPromptKeys(*document, filter);
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor("TIAnnotationsPelvaraFeatureBaseForm", document))
    document->RegisterFormTexts(editor.get(), filter);
  for (const auto& [key, text] : kRegisteredKeys) document->RegisterText(key, text, filter);
}
