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
// Settings taken over (older control -> newer setting):
// | stage | from | to |
// |---|---|---|
// | 19 | "Vent" outer / inner diameter | outer := inner + 1.8, inner offset := -0.5 - inner / 2, outer offset := inner offset + 0.4 |

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "platform/NumberText.h"
#include "skins/SkinHostUnit.h"

namespace {

constexpr const char* kUpgradeSender = "TekSkinModelling";

// Stops a stage before it reads what is not there; the upgrade logs it.
struct EStageSkipped {
  std::string Reason;
};

class TTreeUpgrade {
 public:
  TTreeUpgrade(TekSkinModelling& skin, TAssyForm& document) : Skin(skin), Doc(document) {
    if (ISkinHost* host = skin.GetHost()) Forms = &host->Forms();
  }

  void Run(int32_t stage, const std::function<void()>& body) {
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

  bool WithoutPlaceComponents() const { return Skin.FPlaceComponents == nullptr; }

  // A bound item by any of its names, else the first item with that text.
  TFeatureTreeItem* Find(std::string_view name) const {
    if (TFeatureTreeItem* bound = Skin.NamedItem(name)) return bound;
    for (TFeatureTreeItem* item = Doc.FeatureTree.GetFirst(); item; item = item->GetNext())
      if (item->GetText() == name) return item;
    return nullptr;
  }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  TFeatureTreeItem* Need(std::string_view name) const {
    TFeatureTreeItem* item = Find(name);
    if (!item) throw EStageSkipped{"the tree has no \"" + std::string(name) + "\""};
    return item;
  }

  // ---- Adding, renaming, deleting
  TFeatureTreeItem* Add(TAssyFeature kind, TFeatureTreeItem* at, const std::string& name, bool asChild,
                        bool before = false) {
    TObject* data = before ? Doc.InsertFeature(kind, at, name, asChild, /*insertBefore=*/true, false)
                           : Doc.AddFeature(kind, at, name, asChild, /*ensureOutput=*/false);
    IFeatureInterface* feature = GetFeatureInterface(data);
    if (!feature || !feature->GetTreeItem())
      throw EStageSkipped{"this build cannot make \"" + name + "\" (kind " + std::to_string(kind) + ")"};
    TFeatureTreeItem* item = feature->GetTreeItem();
    // The document numbers names it hands out; the stages give exact ones.
    item->SetText(name);
    Skin.BindItem(item);
    return item;
  }
  TFeatureTreeItem* AddSource(TAssyFeature kind, const std::string& name) {
    return Add(kind, nullptr, name, /*asChild=*/false);
  }
  TFeatureTreeItem* AddAfter(TAssyFeature kind, TFeatureTreeItem* after, const std::string& name) {
    return Add(kind, after, name, /*asChild=*/false);
  }
  // A model node after Item: the child of a new source, else the next item.
  TFeatureTreeItem* AddModel(TFeatureTreeItem* after, const std::string& name) {
    const TAssyFeature kind = TAssyForm::KindOf(after);
    const bool child = kind == afSFile || kind == afSCopy || kind == afSNewModel;
    return Add(afPModel, after, name, child);
  }
  void Rename(TFeatureTreeItem* item, const std::string& name) {
    item->SetText(name);
    Skin.BindItem(item);
  }
  void Delete(TFeatureTreeItem* item) {
    if (!item) return;
    Skin.ForgetBranch(item);
    Doc.DeleteItem(item);
  }
  void DeleteNamed(std::string_view name) { Delete(Find(name)); }

  // ---- Links and controls
  void Link(TFeatureTreeItem* item, TFeatureTreeItem* target) {
    if (IFeatureInterface* feature = GetItemFeatureInterface(item)) feature->AddFeatureLink(target);
  }
  void Set(TFeatureTreeItem* item, const std::string& control, const std::string& value) {
    if (!Forms || !Forms->SetControlValue(item->GetData(), control, value))
      Log("could not set " + control + " of \"" + item->GetText() + "\"");
  }
  void SetNumber(TFeatureTreeItem* item, const std::string& control, double value) {
    Set(item, control, FormatGeneral(value));
  }
  void Check(TFeatureTreeItem* item, const std::string& control, bool on) { Set(item, control, on ? "-1" : "0"); }
  void Page(TFeatureTreeItem* item, const std::string& control, int32_t page) {
    if (!Forms || !Forms->SetControlPage(item->GetData(), control, page))
      Log("could not show page " + std::to_string(page) + " of " + control + " of \"" + item->GetText() + "\"");
  }
  // A control's value in the presets form; empty without one.
  std::string Value(TFeatureTreeItem* item, const std::string& control) const {
    return Forms ? Forms->ControlValue(item->GetData(), control) : std::string();
  }
  bool Checked(TFeatureTreeItem* item, const std::string& control) const { return Value(item, control) == "-1"; }
  std::optional<double> Number(TFeatureTreeItem* item, const std::string& control) const {
    return ParseFloat(Value(item, control));
  }
  // The entries of a list; -1 when the form has no such list.
  int32_t Count(TFeatureTreeItem* item, const std::string& list) const {
    return Forms ? Forms->ControlItemCount(item->GetData(), list) : -1;
  }
  std::string ListText(TFeatureTreeItem* item, const std::string& list, int32_t index) const {
    return Forms ? Forms->ControlListText(item->GetData(), list, index) : std::string();
  }

  TekSkinModelling& Skin;
  TAssyForm& Doc;
  ISkinForms* Forms = nullptr;
  int32_t Stage = 0;
};

// A file source with its model node, and an older transform of the
// template type linked to the electronics with its output model: the shape
// in which the earlier layouts added each component model.
TFeatureTreeItem* AddTemplateTransform(TTreeUpgrade& u, TFeatureTreeItem* after, const std::string& name,
                                       const std::string& model, TFeatureTreeItem* electronics) {
  TFeatureTreeItem* transform = u.AddAfter(afOTransform, after, name);
  u.AddModel(transform, model);
  u.Set(transform, "ComboBoxType", "3");
  u.Link(transform, electronics);
  return transform;
}

void UpgradeStages1To20(TTreeUpgrade& u) {
  u.Run(1, [&] {
    if (u.Has("File View Electronics") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    TFeatureTreeItem* model = u.AddModel(u.AddSource(afSFile, "File View Electronics"), "Model 40");
    AddTemplateTransform(u, model, "Transform View Electronics", "Model 41", electronics);
  });
  u.Run(2, [&] {
    TFeatureTreeItem* cut = u.Find("Cut Faceplate");
    if (!cut || !u.WithoutPlaceComponents() || u.Count(cut, "ListBoxTopModelTransformRef") != 0) return;
    TFeatureTreeItem* top = u.Need("Transform Top");
    u.Page(cut, "TC1", 2);
    u.Link(cut, top);
    u.Check(cut, "ChBoxEnableCuttingLimits", true);
    u.SetNumber(cut, "EditExtraMargin", 0.03);
  });
  u.Run(3, [&] {
    if (u.Has("Sticker Indent") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* tag = u.Need("ID Tag");
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    TFeatureTreeItem* sticker = u.AddAfter(afOShapeBool, u.AddModel(tag, "Model 42"), "Sticker Indent");
    u.Set(sticker, "ComboBoxType", "4");
    u.Link(sticker, electronics);
  });
  u.Run(4, [&] {
    TFeatureTreeItem* planeCut = u.Find("Plane Cut Faceplate");
    if (!planeCut || u.Count(planeCut, "ListBoxSimplifiedDummyModel") <= 0) return;
    TFeatureTreeItem* cut = u.Need("Cut Faceplate");
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    // The forms of this build offer no way to drop these references from
    // outside: the stage says so and sets the rest.
    u.Log("could not clear the simplified dummy model of \"" + planeCut->GetText() + "\"");
    u.Check(planeCut, "ChBoxShowBalls", false);
    u.Page(cut, "TC1", 2);
    u.Link(cut, electronics);
    u.Check(electronics, "ChBoxResetPlaneCut", false);
  });
  u.Run(5, [&] {
    if (u.Has("File Faceplate Top") || !u.WithoutPlaceComponents() || u.Has("Initial Placement")) return;
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    TFeatureTreeItem* model = u.AddModel(u.AddSource(afSFile, "File Faceplate Top"), "Model 43");
    TFeatureTreeItem* transform = AddTemplateTransform(u, model, "Transform Faceplate Top", "Model 44", electronics);
    if (TFeatureTreeItem* loft = u.Find("Loft")) {
      u.Page(loft, "TC1", 2);
      u.Link(loft, transform->GetNext());
    }
    for (const char* name : {"Add Material", "Remove Material"}) {
      TFeatureTreeItem* material = u.Find(name);
      if (!material) continue;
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
    if (cut && u.Checked(cut, "ChBoxEnableCuttingLimits")) u.Check(cut, "ChBoxEnableCuttingLimits", false);
  });
  u.Run(7, [&] {
    TFeatureTreeItem* fillet = u.Find("Fillet Tip");
    if (fillet && u.Value(fillet, "EditSubDivisions") == "3") u.Set(fillet, "EditSubDivisions", "2");
  });
  u.Run(8, [&] {
    if (u.Has("Volume Control") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* model21 = u.Need("Model 21");
    TFeatureTreeItem* model = u.AddModel(u.AddSource(afSFile, "File Volume Control"), "Model 45");
    TFeatureTreeItem* transform = u.AddAfter(afOTransform, model, "Transform Volume Control");
    u.AddModel(transform, "Model 46");
    TFeatureTreeItem* control = u.AddAfter(afOShapeBool, model21, "Volume Control");
    u.Set(control, "ComboBoxType", "5");
    u.Link(control, transform);
    u.AddModel(control, "Model 47");
  });
  u.Run(9, [&] {
    TFeatureTreeItem* impression = u.Find("File Impression");
    if (!impression || impression->GetText() != "File 1") return;
    std::vector<TFeatureTreeItem*> items;
    for (TFeatureTreeItem* item = u.Doc.FeatureTree.GetFirst(); item; item = item->GetNext()) items.push_back(item);
    for (TFeatureTreeItem* item : items) {
      const std::string_view descriptive = TekSkinModelling::DescriptiveName(item->GetText());
      if (!descriptive.empty() && descriptive != item->GetText() && u.Skin.NamedItem(item->GetText()) == item)
        u.Rename(item, std::string(descriptive));
    }
  });
  u.Run(10, [&] {
    for (const char* name : {"Model 10", "Model 25", "Model 28", "Model 34"}) u.DeleteNamed(name);
  });
  u.Run(11, [&] {
    TFeatureTreeItem* shell = u.Find("Shell");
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
    if (TFeatureTreeItem* carving = u.Find("Auto Carving")) u.Check(carving, "ChBoxRefineMesh", false);
  });
  u.Run(13, [&] {
    TFeatureTreeItem* vent = u.Find("Vent");
    if (!vent || u.Count(vent, "ListBoxTopTransform") != 0) return;
    TFeatureTreeItem* electronics = u.Need("Transform Electronics");
    u.Link(vent, electronics);
    if (TFeatureTreeItem* exit = u.Find("Transducer Exit")) u.Link(exit, electronics);
  });
  u.Run(14, [&] {
    if (u.Has("File Simple Volume Control") || !u.WithoutPlaceComponents()) return;
    TFeatureTreeItem* control = u.Need("Volume Control");
    TFeatureTreeItem* model = u.AddModel(u.AddSource(afSFile, "File Simple Volume Control"), "Model 49");
    TFeatureTreeItem* transform = u.AddAfter(afOTransform, model, "Transform Simple Volume Control");
    u.AddModel(transform, "Model 50");
    u.Link(control, transform);
  });
  u.Run(15, [&] {
    if (u.Has("Close By Plane Cut")) return;
    TFeatureTreeItem* model8 = u.Need("Model 8");
    TFeatureTreeItem* planeCut = u.Need("Plane Cut Impression");
    TFeatureTreeItem* close = u.AddAfter(afOCloseModelByPlaneCut, model8, "Close By Plane Cut");
    u.Link(close, planeCut);
    TFeatureTreeItem* cavity = u.AddAfter(afOCavity, close, "Cavity Top Full Concha");
    TFeatureTreeItem* largest = u.AddAfter(afOSimpleOperation, cavity, "Keep Largest");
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
    TFeatureTreeItem* copy = u.AddSource(afSCopy, "Copy Vent");
    u.Link(copy, model1);
    u.Link(subtract, u.AddModel(copy, "Inner Vent"));
  });
  u.Run(17, [&] {
    if (u.Has("File Wax Trap")) return;
    TFeatureTreeItem* model = u.AddModel(u.AddSource(afSFile, "File Wax Trap"), "Model 56");
    TFeatureTreeItem* transform = u.AddAfter(afOTransform, model, "Transform Wax Trap");
    u.AddModel(transform, "Model 57");
    if (TFeatureTreeItem* exit = u.Find("Transducer Exit")) {
      // The switch routes the link to the phone-exit transform list.
      u.Check(exit, "ChBoxPhoneExitModelTransform", true);
      u.Link(exit, transform);
      u.Check(exit, "ChBoxPhoneExitModelTransform", false);
    }
  });
  u.Run(18, [&] {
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
    if (!outer || !inner || *outer - *inner - 1.8 <= 0.0001) return;
    const double innerOffset = -0.5 - *inner / 2;
    u.SetNumber(vent, "EditVentOuterDiameter", *inner + 1.8);
    u.SetNumber(vent, "EditVentInnerOffsetFromSurface", innerOffset);
    u.SetNumber(vent, "EditVentOuterOffsetFromSurface", innerOffset + 0.4);
  });
  u.Run(20, [&] {
    if (!u.Has("File Faceplate Fixture") && u.WithoutPlaceComponents()) {
      TFeatureTreeItem* tag = u.Need("ID Tag");
      TFeatureTreeItem* model = u.AddModel(u.AddSource(afSFile, "File Faceplate Fixture"), "Model 59");
      u.Link(tag, model);
    }
    TFeatureTreeItem* exit = u.Find("Transducer Exit");
    if (exit && u.Count(exit, "ListBoxOuterModel") == 0) u.Link(exit, u.Need("Model 11"));
  });
}

}  // namespace

void TekSkinModelling::UpgradeTree() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (!document) return;
  TTreeUpgrade upgrade(*this, *document);
  UpgradeStages1To20(upgrade);
  upgrade.Run(61, [&] { document->AssignModels(); });
}
