// Filling the materials file: the outline points of the collection vents
// from their profiles files, and the import of the older customisation files
// of a hearing-shell folder and an ear-mould folder.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceTo2DProfilesXMLUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"

namespace {

WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsShapesModelNotUpdated,
                  "The ear-mould shapes were imported, but the shapes model %s was not updated: the splines of "
                  "the ear-mould template are not carried over yet.");
// The last placeholder takes one of the three reasons that follow, translated separately, so each
// reason has to read as the end of this sentence.
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsTemplateModelNotMoved,
                  "The offset-template model %s was not moved to %s: %s");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsBadModelName, "its file name cannot be used there.");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsModelNameTaken, "another model of that name is there already.");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsCopyFailed, "it could not be copied.");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsSourceNotDeleted,
                  "The offset-template model %s was copied to %s but could not be removed from its old place.");

// Compared with a category's Name, not its ID, and letter case counts.
const char kBTE[] = "BTE";
// FindForOrderIn falls back to the entry with this same ID when no restriction matches an order,
// so the two spellings have to stay equal.
const char kDefaultID[] = "DEFAULT";

// The restrictions that the import gives its items by the categories of the
// catalogue: the shell-folder items are for every category but "BTE", the
// ear-mould folder's for "BTE" only. Without a "BTE" category both stay
// unrestricted.
class TImportRestrictions {
 public:
  // Sorts the category IDs once, when the import starts; a category added to the catalogue later
  // is not seen by this object.
  explicit TImportRestrictions(const THearingInstrumentCategoryList& categories) {
    for (int32_t i = 0; i < categories.Count(); ++i) {
      const THearingInstrumentCategory& category = *categories.Items(i);
      if (category.Name == kBTE) {
        // The first category named "BTE" supplies the ID. A second one of that name is neither
        // taken here nor put among the others.
        if (bteID_.empty() && !hasBTE_) bteID_ = category.ID;
        hasBTE_ = true;
      } else {
        otherIDs_.push_back(category.ID);
      }
    }
  }

  void NonBTE(THearingInstrumentRestriction& r) const {
    // With "BTE" as the sole category there would be no ID to list, and a category restriction
    // with an empty list matches no order. The item is therefore left unrestricted in that case
    // too.
    if (!hasBTE_ || otherIDs_.empty()) return;
    r.SetCategory(hircCategory);
    for (const std::string& id : otherIDs_) r.AddID(id);
  }

  void BTE(THearingInstrumentRestriction& r) const {
    if (!hasBTE_) return;
    r.SetCategory(hircCategory);
    r.AddID(bteID_);
  }

 private:
  bool hasBTE_ = false;
  std::string bteID_;
  std::vector<std::string> otherIDs_;
};

// A general entry's restriction: to its size or its electronics.
void RestrictToReference(THearingInstrumentRestriction& r, const TGeneralItemHead& entry) {
  // The entry's reference type picks the field of the order that Matches later compares:
  // HAidSizeID for a size, ElectronicsID for electronics. An entry of type idrt_default gets no
  // category or ID here.
  switch (entry.IDReferenceType) {
    case idrt_HASize:
      r.SetCategory(hircSize);
      r.AddID(entry.RefID);
      break;
    case idrt_Electronics:
      r.SetCategory(hircFaceplateSystem);
      r.AddID(entry.RefID);
      break;
    case idrt_default:
      break;
  }
}

// Candidate, or while Taken says it is present Base followed by 0, 1, 2, ...
template <class F>
std::string FreeID(const std::string& candidate, const std::string& base, F taken) {
  // The counter replaces the whole candidate, not just its end: with base "P_Overlays_" and
  // candidate "P_Overlays_Logo" taken, the next tries are "P_Overlays_0", "P_Overlays_1" and so
  // on. The loop ends only when taken answers false.
  std::string id = candidate;
  for (int32_t counter = 0; taken(id); ++counter) id = base + IntToStr(counter);
  return id;
}

// Bridges the section's item classes and the catalogue's: Item's own Assign decides what is
// carried over from Source. The caller owns the result and can still change its ID or restriction
// before handing it to a list.
template <class Item, class Source>
std::unique_ptr<Item> CopyOf(const Source& source) {
  auto item = std::make_unique<Item>();
  item->Assign(source);
  return item;
}

// ---------------------------------------------------------------------------
// Moving the offset-template models into the settings folder

bool SameFileContent(const std::string& a, const std::string& b) {
  // Binary mode keeps line-end translation from hiding or inventing differences. A file that
  // cannot be opened counts as different, so the caller keeps the source.
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  char ba[65536], bb[65536];
  while (true) {
    fa.read(ba, sizeof ba);
    fb.read(bb, sizeof bb);
    // The byte counts are compared first because the last block is usually short; only the bytes
    // just read may be compared, as the rest of the buffer is stale.
    if (fa.gcount() != fb.gcount() || !std::equal(ba, ba + fa.gcount(), bb)) return false;
    // A short read sets both eof and fail, so the loop ends here, and only a true end of both
    // files counts as equal. Files of exactly 65536 bytes pass the first round without eof and end
    // in the second, where both reads give 0 bytes.
    if (!fa || !fb) return fa.eof() && fb.eof();
  }
}

// The last part of a stored file name, either separator counting; empty
// when it is no usable file name.
std::string FinalName(const std::string& fileName) {
  // Split by hand because stored names may use backslashes, which std::filesystem does not treat
  // as separators on every platform. "C:\models\a.wrl" and "C:a.wrl" both give "a.wrl"; a name
  // ending in a separator gives an empty string.
  size_t slash = fileName.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  return name == "." || name == ".." ? std::string() : name;
}

bool InFolder(const std::string& fileName, const std::string& folder) {
  std::error_code error;
  // Canonical paths make different spellings of one folder, such as those with ".." or a symbolic
  // link, compare equal. A path that cannot be resolved counts as outside.
  std::filesystem::path file = std::filesystem::weakly_canonical(NativePath(fileName), error);
  if (error) return false;
  std::filesystem::path dir = std::filesystem::weakly_canonical(NativePath(folder), error);
  // Only the direct parent counts, so a model in a subfolder of the settings folder is still
  // outside and gets moved up.
  return !error && file.parent_path() == dir;
}

void ReportNotMoved(const std::string& source, const std::string& target, const TResourceString& reason) {
  ShowWarning(FormatTranslatedResString(rsTemplateModelNotMoved, {source, target, LoadTranslatedResString(reason)}));
}

// Moves the model of each template that lies outside the settings folder
// into it. The catalogue names the models, so the target is always the
// settings folder and the model's own final name; a model of that name
// already there is never replaced, and the source goes only once its copy
// is verified.
void MoveTemplateOffsetModels(TTemplateOffsetList& templates, const std::string& programFolder) {
  const std::string folder = programFolder + "Settings\\TemplateOffset\\";
  for (int32_t i = 0; i < templates.Count(); ++i) {
    TTemplateOffset& item = *templates.Items(i);
    const std::string source = item.FileName;
    // A model that does not exist is passed over without a warning, and its item keeps the stored
    // FileName.
    if (!FileExists(source) || InFolder(source, folder)) continue;
    const std::string name = FinalName(source);
    const std::string target = folder + name;
    if (name.empty()) {
      ReportNotMoved(source, folder, rsBadModelName);
      continue;
    }
    std::error_code error;
    // The error is not looked at here: if the folder cannot be made, the copy below fails and is
    // reported as such.
    std::filesystem::create_directories(NativePath(folder), error);
    // Also stops a file from being copied onto itself when InFolder could not resolve its path.
    // The item then keeps its old FileName, which still names an existing model.
    if (FileExists(target)) {
      ReportNotMoved(source, target, rsModelNameTaken);
      continue;
    }
    // Overwriting stays off even after the check above, since a file of that name may appear in
    // between. The contents are compared as well, because the source is deleted on the strength of
    // this copy.
    if (!FileCopyEx(source, target, /*overwrite=*/false) || !SameFileContent(NativePath(source), NativePath(target))) {
      ReportNotMoved(source, target, rsCopyFailed);
      continue;
    }
    // Set before the removal, so the item names the verified copy even if the old file cannot be
    // deleted.
    item.FileName = target;
    // remove answers false without an error when the file was already gone, so both the answer and
    // the error code lead to the warning.
    if (!std::filesystem::remove(NativePath(source), error) || error)
      ShowWarning(FormatTranslatedResString(rsSourceNotDeleted, {source, target}));
  }
}

// ---------------------------------------------------------------------------
// The sections of the hearing-shell folder

struct TImport {
  // Holds references only, so the materials file, the restrictions and the prefix string must
  // outlive this object. Its methods add to the catalogue lists directly, and nothing is rolled
  // back if a later section fails.
  THearingInstrumentMaterialsFile& file;
  const TImportRestrictions& restrictions;
  const std::string& prefix;

  void ShellVents(const std::string& custom) {
    TCustomVentsXML section(custom);
    for (int32_t i = 0; i < section.VentCount(); ++i) {
      const TVentItem& source = *section.GetVent(i);
      // An ID already in the catalogue wins: the item there is left as it is, and a repeated ID
      // within the section is taken once.
      if (file.GetVents()->Find(source.ID)) continue;
      auto vent = CopyOf<TVent>(source);
      restrictions.NonBTE(*vent->GetRestriction());
      vent->FollowSurface = true;
      file.GetVents()->Add(std::move(vent));
    }
  }

  // Sequences refer to shapes by ID. Shapes keep their IDs in this section, so the ShapeID of each
  // build can be copied unchanged.
  void ShellCustomShapes(const std::string& custom) {
    TCustomBoolShapesXML section(custom);
    TCustomShapesList& list = *file.GetCustomShapes();
    for (int32_t i = 0; i < section.ShapeCount(); ++i)
      if (!list.FindShape(section.GetShape(i)->ID)) list.AddShape(CopyOf<TShapeItem>(*section.GetShape(i)));
    for (int32_t i = 0; i < section.SequenceCount(); ++i) {
      const TSeqItem& source = *section.GetSequence(i);
      if (list.FindSequence(source.ID)) continue;
      auto sequence = CopyOf<TSequence>(source);
      THearingInstrumentRestriction& r = *sequence->GetRestriction();
      // A restriction holds a single category, so a sequence tied to electronics cannot also be
      // limited to the non-"BTE" categories; the electronics take precedence.
      if (source.GetOnlyForSelectededElectronics()) {
        r.SetCategory(hircFaceplateSystem);
        for (int32_t e = 0; e < source.ElectronicsCount(); ++e) r.AddID(source.GetElectronics(e));
      } else {
        restrictions.NonBTE(r);
      }
      list.AddSequence(std::move(sequence));
    }
  }

  // Tip fittings get the non-"BTE" restriction, while step vents are copied without one being set
  // here.
  void ShellTipFittingsAndStepVents(const std::string& custom) {
    TCustomTipFittingsXML fittings(custom);
    for (int32_t i = 0; i < fittings.TipFittingCount(); ++i) {
      const TTipFittingItem& source = *fittings.GetTipFitting(i);
      if (file.GetTipFittings()->Find(source.ID)) continue;
      auto fitting = CopyOf<TTipFitting>(source);
      restrictions.NonBTE(*fitting->GetRestriction());
      file.GetTipFittings()->Add(std::move(fitting));
    }
    TCustomStepVentsXML stepVents(custom);
    for (int32_t i = 0; i < stepVents.StepVentCount(); ++i)
      if (!file.GetStepVents()->Find(stepVents.GetStepVent(i)->ID))
        file.GetStepVents()->Add(CopyOf<TStepVent>(*stepVents.GetStepVent(i)));
  }

  void ShellWaxGuardsAndOverlays(const std::string& custom) {
    TWaxGuardCustomXML waxGuards(custom);
    for (int32_t i = 0; i < waxGuards.WaxGuardCount(); ++i)
      if (!file.GetWaxGuards()->Find(waxGuards.GetWaxGuard(i)->ID))
        file.GetWaxGuards()->Add(CopyOf<TWaxGuard>(*waxGuards.GetWaxGuard(i)));
    TOverlayCustomXML overlays(custom);
    const std::string base = prefix + "_Overlays_";
    for (int32_t i = 0; i < overlays.OverlayCount(); ++i) {
      // Not const, because a made-up ID is written back into the section, where FindOverlay can
      // see it for the overlays that follow. Two overlays named "Logo" without IDs thus become
      // prefix + "_Overlays_Logo" and prefix + "_Overlays_0".
      TOverlayItem& source = *overlays.GetOverlay(i);
      // The identifier is made within the section alone, so that importing
      // the folder again gives the same one and finds the overlay present.
      if (source.ID.empty())
        source.ID = FreeID(base + source.Name, base,
                           [&](const std::string& id) { return overlays.FindOverlay(id) != nullptr; });
      if (!file.GetOverlays()->Find(source.ID)) file.GetOverlays()->Add(CopyOf<TOverlay>(source));
    }
  }

  void ShellGenerals(const std::string& custom) {
    TCustomGeneralsXML generals(custom);
    TShellThicknessList& thicknesses = *file.GetShellThickness();
    // Leaves the restriction alone, so the same helper serves the default entry and the restricted
    // ones.
    auto newThickness = [&](const TShellThicknessItem& entry, const std::string& id) {
      auto item = std::make_unique<TShellThickness>();
      item->ID = id;
      item->SetShellThickness(entry.ShellThickness);
      item->SetMinShellThickness(entry.MinShellThickness);
      return item;
    };
    // An existing default is kept. The default gets no restriction, as it is meant to be reached
    // by its ID after the restricted entries have failed to match.
    if (!thicknesses.Find(kDefaultID)) thicknesses.Add(newThickness(generals.DefaultShellThickness, kDefaultID));
    const std::string thicknessBase = prefix + "_ShellThickness_";
    for (int32_t i = 0; i < generals.ShellThicknessList.Count(); ++i) {
      const TShellThicknessItem& entry = *generals.ShellThicknessList.GetItem(i);
      // The ID carries the thickness to two decimals, so 0.601 and 0.604 both ask for "0.60". The
      // second one then falls back to the base and a counter, here a plain "0" at the end. Unlike
      // the overlays, the check runs against the catalogue's own list, which already holds the
      // entries added earlier in this loop.
      std::string id = FreeID(thicknessBase + Format("%2.2f", {entry.ShellThickness}), thicknessBase,
                              [&](const std::string& candidate) { return thicknesses.Find(candidate) != nullptr; });
      auto item = newThickness(entry, id);
      RestrictToReference(*item->GetRestriction(), entry);
      thicknesses.Add(std::move(item));
    }

    TLoftParametersList& lofts = *file.GetLoftParameters();
    // Same scheme as the thicknesses, with two values per entry: top 1.5 and bottom 2 ask for an
    // ID ending in "1.50_2.00".
    auto newLoft = [&](const TLoftParametersItem& entry, const std::string& id) {
      auto item = std::make_unique<TLoftParameters>();
      item->ID = id;
      item->SetLoftParameterTop(entry.LoftParameterTop);
      item->SetLoftParameterBottom(entry.LoftParameterBtm);
      return item;
    };
    if (!lofts.Find(kDefaultID)) lofts.Add(newLoft(generals.DefaultLoftParameters, kDefaultID));
    const std::string loftBase = prefix + "_LoftParameters_";
    for (int32_t i = 0; i < generals.LoftParametersList.Count(); ++i) {
      const TLoftParametersItem& entry = *generals.LoftParametersList.GetItem(i);
      std::string id = FreeID(loftBase + Format("%2.2f_%2.2f", {entry.LoftParameterTop, entry.LoftParameterBtm}),
                              loftBase, [&](const std::string& candidate) { return lofts.Find(candidate) != nullptr; });
      auto item = newLoft(entry, id);
      RestrictToReference(*item->GetRestriction(), entry);
      lofts.Add(std::move(item));
    }
  }

  // -------------------------------------------------------------------------
  // The sections of the ear-mould folder

  void EarmouldShapes(const std::string& custom, const std::string& programFolder) {
    TCustomEarmouldXML section(custom);
    for (int32_t i = 0; i < section.EarmouldTypeCount(); ++i)
      if (!file.GetShapes()->Find(section.GetEarmouldType(i)->ID))
        file.GetShapes()->Add(CopyOf<TShape>(*section.GetEarmouldType(i)));
    // The splines of the template model go with the shapes into the shapes
    // model; until models with splines can be read that model stays as it is.
    ShowMessageWide(FormatTranslatedResString(rsShapesModelNotUpdated, {programFolder + "Settings\\Shapes.wrl"}));
  }

  void EarmouldTipFittings(const std::string& custom) {
    TCustomTipFittingsXML section(custom);
    for (int32_t i = 0; i < section.TipFittingCount(); ++i) {
      const TTipFittingItem& source = *section.GetTipFitting(i);
      // The prefix keeps ear-mould fittings apart from shell fittings with the same source ID, so
      // both can stand in the one list with different restrictions. The check for a present item
      // has to use the prefixed ID too.
      const std::string id = "OVK_Tip_Fitting_" + source.ID;
      if (file.GetTipFittings()->Find(id)) continue;
      auto fitting = CopyOf<TTipFitting>(source);
      fitting->ID = id;
      restrictions.BTE(*fitting->GetRestriction());
      file.GetTipFittings()->Add(std::move(fitting));
    }
  }

  // Has to run after ShellVents. A vent ID found in both folders is first added there for the
  // non-"BTE" categories and then opened to all here; in the reverse order ShellVents would skip
  // it and it would stay limited to "BTE".
  void EarmouldVents(const std::string& custom) {
    TCustomVentsXML section(custom);
    for (int32_t i = 0; i < section.VentCount(); ++i) {
      const TVentItem& source = *section.GetVent(i);
      // The section mixes vents and sound bores; this flag sends the bores to their own list,
      // without a restriction being set.
      if (source.SoundBore) {
        if (!file.GetSoundBores()->Find(source.ID)) file.GetSoundBores()->Add(CopyOf<TVent>(source));
      } else if (TVent* present = file.GetVents()->Find(source.ID)) {
        // A vent of both applications applies to every instrument.
        present->GetRestriction()->ClearIDs();
        // With hircNone, IsSatisfied accepts every order whatever the list holds.
        present->GetRestriction()->SetCategory(hircNone);
      } else {
        auto vent = CopyOf<TVent>(source);
        restrictions.BTE(*vent->GetRestriction());
        vent->FollowSurface = true;
        file.GetVents()->Add(std::move(vent));
      }
    }
  }

  void EarmouldCustomShapes(const std::string& custom) {
    // Shape and sequence IDs get the same prefix, so that ear-mould items do not collide with
    // those of the shell folder.
    const std::string prefixOVK = "OVK_Custom_Shapes_";
    TCustomBoolShapesXML section(custom);
    TCustomShapesList& list = *file.GetCustomShapes();
    for (int32_t i = 0; i < section.ShapeCount(); ++i) {
      const std::string id = prefixOVK + section.GetShape(i)->ID;
      if (list.FindShape(id)) continue;
      auto shape = CopyOf<TShapeItem>(*section.GetShape(i));
      shape->ID = id;
      list.AddShape(std::move(shape));
    }
    for (int32_t i = 0; i < section.SequenceCount(); ++i) {
      const std::string id = prefixOVK + section.GetSequence(i)->ID;
      if (list.FindSequence(id)) continue;
      auto sequence = CopyOf<TSequence>(*section.GetSequence(i));
      // The builds must follow the renaming: one that refers to shape "S1" has to name
      // "OVK_Custom_Shapes_S1", or it would miss the shape added above or hit a shell shape called
      // "S1".
      sequence->ID = id;
      for (int32_t b = 0; b < sequence->BuildCount(); ++b)
        sequence->GetBuild(b)->ShapeID = prefixOVK + sequence->GetBuild(b)->ShapeID;
      restrictions.BTE(*sequence->GetRestriction());
      list.AddSequence(std::move(sequence));
    }
  }

  // Runs after EarmouldVents, which may already have added bores from the vents section; on an
  // equal ID that earlier bore stays.
  void EarmouldSoundBores(const std::string& custom) {
    TCustomSoundBoresXML section(custom);
    for (int32_t i = 0; i < section.VentCount(); ++i)
      if (!file.GetSoundBores()->Find(section.GetVent(i)->ID))
        file.GetSoundBores()->Add(CopyOf<TVent>(*section.GetVent(i)));
  }
};

}  // namespace

void TVentList::LoadProfiles() {
  for (int32_t i = 0; i < Count(); ++i) {
    // Gives null for a vent without data or with data of another kind; such vents have no profiles
    // file to read.
    auto* data = dynamic_cast<TCollectionVentData*>(Items(i)->VentData.get());
    if (!data || !FileExists(data->ProfilesFile)) continue;
    T2DProfilesXML profiles(data->ProfilesFile);
    for (int32_t p = 0; p < data->ProfileCount(); ++p) {
      TVentProfileItem& item = *data->GetProfile(p);
      const T2DProfileItem* profile = profiles.FindProfile(item.RefName);
      // Without a profile of that name the item keeps the points it has; clearing happens only
      // once a replacement is at hand.
      if (!profile) continue;
      // Replaced, not appended: loading the profiles again must not repeat
      // every outline point.
      item.ClearPoints();
      for (int32_t k = 0; k < profile->PointCount(); ++k) {
        const TVector3fClass& point = *profile->GetPoint(k);
        item.AddPoint(TVector3f{point.X, point.Y, point.Z});
      }
    }
  }
}

void THearingInstrumentMaterialsFile::ImportCustomXML(const TCustomXMLImportFolders& folders,
                                                      const std::string& programFolder) {
  // Built from the catalogue's categories as they stand now, so these must be in place before the
  // import is called.
  const TImportRestrictions restrictions(*categories_);
  TImport import{*this, restrictions, folders.IDPrefix};

  // The folder and file name are simply joined, so the folders passed in must end with a
  // separator, and programFolder as well.
  const std::string shellCustom = folders.ShellFolder + "Custom.xml";
  if (FileExists(shellCustom)) {
    import.ShellVents(shellCustom);
    import.ShellCustomShapes(shellCustom);
    import.ShellTipFittingsAndStepVents(shellCustom);
    import.ShellWaxGuardsAndOverlays(shellCustom);
    import.ShellGenerals(shellCustom);
  }

  const std::string templateFile = folders.ShellFolder + "TemplateOffset\\TemplateOffset.xml";
  if (FileExists(templateFile)) {
    TvoTemplateOffsetSettings settings;
    settings.LoadFromFile(NativePath(templateFile));
    // The template list is assigned as a whole instead of being merged by ID like the other
    // sections. The models are moved afterwards because the move rewrites the FileName of the
    // items now in the catalogue.
    templateOffset_->Assign(*settings.GetTemplateOffsets());
    MoveTemplateOffsetModels(*templateOffset_, programFolder);
  }

  const std::string earmouldCustom = folders.EarmouldFolder + "Custom.xml";
  // Leaving here is fine only because the ear-mould folder comes last; a step added below would be
  // skipped whenever this file is absent.
  if (!FileExists(earmouldCustom)) return;
  import.EarmouldShapes(earmouldCustom, programFolder);
  import.EarmouldTipFittings(earmouldCustom);
  import.EarmouldVents(earmouldCustom);
  import.EarmouldCustomShapes(earmouldCustom);
  import.EarmouldSoundBores(earmouldCustom);
}

// Answers false, with materialsFile untouched, when the folder has no materials file. The folder
// must end with a separator.
bool LoadMaterialsFileFromFolder(THearingInstrumentMaterialsFile& materialsFile, const std::string& folder) {
  const std::string fileName = folder + "Settings\\Materials.xml";
  if (!FileExists(fileName)) return false;
  materialsFile.LoadFromFile(NativePath(fileName));
  // Must follow the loading, which brings in the vents whose profiles files and profile names are
  // looked up here.
  materialsFile.GetVents()->LoadProfiles();
  return true;
}
