// Fuzz target of the customisation-file readers, the 2-D profiles reader,
// the offset-template settings, the template placements, the materials
// file and the hearing-shell customization. The first byte
// chooses the reader, the rest is the file (written to a scratch file, since
// the readers take file names). The vent reader writes its section back; the
// readers of the persistence layer's sections write what they read in that
// form and read it again. A reader may refuse its input with one of
// the system's exceptions or a message; anything else (a crash, an
// out-of-bounds read, a foreign exception) is a fault.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include <pugixml.hpp>

#include "fuzz/FuzzSupport.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/voTemplateOffsetBUnit.h"
#include "hearing/data/wyInterfaceTo2DProfilesXMLUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/data/wyInterfaceToCustomXMLGenerals.h"
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

// Every vent is walked, so that whatever was read is consistent.
void CheckVents(const TCustomVentsXML& vents) {
  for (int32_t i = 0; i < vents.VentCount(); ++i) {
    const TVentItem* vent = vents.GetVent(i);
    TVentItem copy;
    copy.Assign(*vent);
    if (auto* c = dynamic_cast<const TCollectionVentData*>(vent->VentData.get()))
      for (int32_t p = 0; p < c->ProfileCount(); ++p)
        for (int32_t k = 0; k < c->GetProfile(p)->PointCount(); ++k) (void)c->GetProfile(p)->GetPoint(k)->X;
  }
}

// Writes Reader's section in the persistence layer's form into File and
// reads it back with a reader of the same class.
template <class TReader>
void WriteAndReadAgain(const TReader& reader, const char* section, const char* version, const std::string& file) {
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Custom").append_child(section);
  node.append_attribute("ver") = version;
  WritePublishedProperties(&reader, node, false);
  if (!doc.save_file(file.c_str())) return;
  TReader again(file);
}

// Copies every item of a list, so that whatever was read is consistent.
template <class TItem, class TGet>
void CopyAll(int32_t count, TGet get) {
  for (int32_t i = 0; i < count; ++i) {
    TItem copy;
    copy.Assign(*get(i));
  }
}

void BoolShapes(const std::string& name) {
  TCustomBoolShapesXML shapes(name);
  CopyAll<TShapeItem>(shapes.ShapeCount(), [&](int32_t i) { return shapes.GetShape(i); });
  CopyAll<TSeqItem>(shapes.SequenceCount(), [&](int32_t i) { return shapes.GetSequence(i); });
  WriteAndReadAgain(shapes, "BoolShapesList", "1.11", name);
}

void TipFittings(const std::string& name) {
  TCustomTipFittingsXML fittings(name);
  CopyAll<TTipFittingItem>(fittings.TipFittingCount(), [&](int32_t i) { return fittings.GetTipFitting(i); });
  WriteAndReadAgain(fittings, "TipFittingsList", "1.10", name);
}

void StepVents(const std::string& name) {
  TCustomStepVentsXML vents(name);
  CopyAll<TStepVentItem>(vents.StepVentCount(), [&](int32_t i) { return vents.GetStepVent(i); });
  WriteAndReadAgain(vents, "StepVentList", "1.11", name);
}

void Earmould(const std::string& name) {
  TCustomEarmouldXML earmould(name);
  CopyAll<TEarmouldTypeItem>(earmould.EarmouldTypeCount(), [&](int32_t i) { return earmould.GetEarmouldType(i); });
  WriteAndReadAgain(earmould, "Earmould", "1.11", name);
}

void Overlays(const std::string& name) {
  TOverlayCustomXML overlays(name);
  overlays.SetStartDir("C:\\Lab");
  overlays.SetFaceplateDir("D:\\Plates");
  WriteAndReadAgain(overlays, "Overlay", "1.0", name);
}

void WaxGuards(const std::string& name) {
  TWaxGuardCustomXML guards(name);
  CopyAll<TWaxGuardItem>(guards.WaxGuardCount(), [&](int32_t i) { return guards.GetWaxGuard(i); });
  guards.SetStartDir("C:\\Lab");
  WriteAndReadAgain(guards, "WaxGuard", "1.1", name);
}

void TemplateOffsets(const std::string& name) {
  TvoTemplateOffsetSettings settings;
  settings.LoadFromFile(name);
  TvoTemplateOffsetList copy;
  copy.Assign(*settings.GetTemplateOffsets());
  settings.SaveToFile(name);
  TvoTemplateOffsetSettings again;
  again.LoadFromFile(name);
}

// The catalogue is copied, its restrictions asked about an order and its
// parameter sets chosen, then written and read again.
void MaterialsFile(const std::string& name) {
  THearingInstrumentMaterialsFile file;
  file.LoadFromFile(name);
  THearingInstrumentMaterialsFile copy;
  copy.Assign(file);
  THNItem_Ear ear;
  ear.HAidTypeID = "M1";
  ear.HAidSizeID = "S";
  ear.ElectronicsID = "E1";
  for (int32_t i = 0; i < file.GetFaceplateSystems()->Count(); ++i)
    (void)file.GetFaceplateSystems()->Items(i)->GetRestriction()->IsSatisfied(ear, file);
  for (int32_t i = 0; i < file.GetVents()->Count(); ++i)
    (void)file.GetVents()->Items(i)->GetRestriction()->IsSatisfied(ear, file);
  (void)file.GetShellThickness()->FindForOrder(ear, file);
  (void)file.GetLoftParameters()->FindForOrder(ear, file);
  file.SaveToFile(name);
  THearingInstrumentMaterialsFile again;
  again.LoadFromFile(name);
}

// The step list for an order is chosen, every list copied, the ID-tag text
// made, and the customization written and read again.
void Customization(const std::string& name) {
  TjaOstravaCustomization customization;
  customization.LoadFromFile(name);
  customization.EnsureDefaultStepList();
  THearingInstrumentMaterialsFile materials;
  THNItem_Ear ear;
  ear.HAidSizeID = "S";
  ear.ElectronicsID = "E1";
  (void)customization.GetStepListList()->FindForOrder(ear, materials);
  for (int32_t i = 0; i < customization.GetStepListList()->Count(); ++i) {
    TjaOstravaCustomizationStepList copy;
    copy.Assign(*customization.GetStepListList()->Items(i));
  }
  (void)customization.GetIDTagSettings()->GetIDTagText("c:\\Orders\\AB12345.xml", "xxxx");
  customization.SaveToFile(name);
  TjaOstravaCustomization again;
  again.LoadFromFile(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  // The run's own folder: what the readers write back stays out of other
  // runs' way.
  static const TFuzzScratch scratch("fuzz_custom_xml");
  if (size < 1) return 0;
  const unsigned reader = data[0] % 16;
  const std::string name = scratch.Write("input.xml", std::span<const uint8_t>(data + 1, size - 1));
  if (name.empty()) return 0;
  try {
    switch (reader) {
      case 0: {
        TCustomVentsXML vents(name);
        CheckVents(vents);
        vents.SaveToFile();
        TCustomVentsXML again(name);
        CheckVents(again);
        break;
      }
      case 1: {
        TCustomSoundBoresXML bores(name);
        CheckVents(bores);
        break;
      }
      case 2: {
        T2DProfilesXML profiles(name);
        for (int32_t i = 0; i < profiles.Count(); ++i) (void)profiles.GetProfile(i)->IsEqual(*profiles.GetProfile(0));
        break;
      }
      case 3: {
        TCustomFoldersXML folders(name);
        std::string text = folders.SaveDir;
        folders.SetStartDir(folders.OptionsDir);
        folders.CollapseMacros(text);
        folders.ExpandMacros(text);
        break;
      }
      case 4: {
        TSLASLSModelsCustomXML models(name);
        break;
      }
      case 5:
        BoolShapes(name);
        break;
      case 6:
        TipFittings(name);
        break;
      case 7:
        StepVents(name);
        break;
      case 8: {
        TCustomGeneralsXML generals(name);
        break;
      }
      case 9:
        Earmould(name);
        break;
      case 10:
        Overlays(name);
        break;
      case 11:
        WaxGuards(name);
        break;
      case 12:
        TemplateOffsets(name);
        break;
      case 14:
        MaterialsFile(name);
        break;
      case 15:
        Customization(name);
        break;
      default: {
        TvoTemplatePlacementInformation placements;
        placements.LoadFromFile(name);
        (void)placements.FindItem("Canal");
        break;
      }
    }
  } catch (const Exception&) {
    // A refused file.
  }
  std::remove(name.c_str());
  return 0;
}
