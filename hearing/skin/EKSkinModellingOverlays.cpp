// The hearing-shell skin's Overlays menu (pictures laid over the view and
// the fixed zoom layers) and its extra information in the view.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "meshops/ibSubModelCutVolumeUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/PopupMenu.h"
#include "platform/Registry.h"
#include "skins/SkinHostUnit.h"
#include "view/dovOverlayHandlerUnit.h"
#include "view/iqBackgroundUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr const char* kSkinRegistryKey = "SOFTWARE\\Quorin\\Ostrava";
// The zoom layers' arrows, for 1x, 2x and 4x.
constexpr const char* kScaleArrows[3] = {"Images\\Ostrava\\arrow24bit1xmag.bmp", "Images\\Ostrava\\arrow24bit2xmag.bmp",
                                         "Images\\Ostrava\\arrow24bit3xmag.bmp"};
constexpr float kScaleFactors[3] = {1.09f, 2.18f, 4.36f};
// The menu holds "none", the overlays, a separator and "Scale".
constexpr size_t kFixedMenuItems = 3;

// The zoom layer stored for the next start, clamped to the four items.
int32_t StoredScaleLayer() {
  TRegistry registry;
  if (!registry.OpenKeyReadOnly(kSkinRegistryKey) || !registry.ValueExists("FixedScaleLayer")) return 0;
  return std::clamp(registry.ReadInteger("FixedScaleLayer"), 0, 3);
}

void StoreValue(const char* name, int32_t value) {
  TRegistry registry;
  if (registry.OpenKey(kSkinRegistryKey, /*canCreate=*/true)) registry.WriteInteger(name, value);
}

// The overlay's picture below the program folder, or where it says.
std::string OverlayPicture(const TOverlayItem& overlay) {
  const std::string file = NativePath(overlay.FileName);
  if (file.empty() || file.front() == '/') return file;
  return GetApplicationDir() + file;
}

}  // namespace

void TekSkinModelling::BuildPopupMenu() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  FPopupMenu = std::make_unique<TPopupMenu>();
  TPopupMenu& menu = *FPopupMenu;
  TdovOverlayHandler* layers = document ? document->GetOverlayHandler() : nullptr;
  // A menu built again brings its layers again: the old ones go first.
  if (layers) layers->Clear();
  // Overlays and arrows show side by side.
  if (layers) layers->SetAllowMultiple(true);

  menu.Add(LanguageText("Ostrava_strNone", "none"), [this] { OverlayItemClick(0); });
  THearingInstrumentMaterialsFile* materials = GetMaterialsFile();
  TOverlays* overlays = materials ? materials->GetOverlays() : nullptr;
  for (int32_t i = 0; overlays && i < overlays->Count(); ++i) {
    const TOverlay* overlay = overlays->Items(i);
    const std::string picture = overlay ? OverlayPicture(*overlay) : std::string();
    if (picture.empty() || !FileExists(picture)) continue;
    const int32_t index = static_cast<int32_t>(menu.Items.size());
    menu.Add(overlay->GetDisplayName(), [this, index] { OverlayItemClick(index); });
    menu.Items.back().Checked = overlay->Default;
    if (layers) {
      layers->Add(picture, overlay->TransparentColor, static_cast<uint8_t>(255 - overlay->TransparencyLevel),
                  static_cast<uint8_t>(overlay->Align));
      if (overlay->Default) layers->ShowOverlay(layers->Count() - 1, true);
    }
  }
  TMenuItem separator;
  separator.Separator = true;
  menu.Items.push_back(separator);

  TMenuItem scale;
  scale.Caption = LanguageText("Ostrava_strScale", "Scale");
  const char* captions[4] = {nullptr, "1x", "2x", "4x"};
  for (int32_t k = 0; k < 4; ++k) {
    TMenuItem item;
    item.Caption = k == 0 ? LanguageText("Ostrava_strFree", "Free") : captions[k];
    item.OnClick = [this, k] { ScaleItemClick(k); };
    scale.SubItems.push_back(std::move(item));
  }
  scale.SubItems[static_cast<size_t>(StoredScaleLayer())].Checked = true;
  menu.Items.push_back(std::move(scale));
  if (layers)
    for (const char* arrow : kScaleArrows) layers->Add(GetApplicationDir() + NativePath(arrow), 0xFFFFFF, 255, 2);
}

void TekSkinModelling::ShowPopupMenu(int32_t screenX, int32_t screenY) {
  // The start builds the menu; a skin shown before it builds it here.
  if (!FPopupMenu) BuildPopupMenu();
  FPopupMenu->Popup(screenX, screenY);
}

void TekSkinModelling::OverlayItemClick(int32_t index) {
  if (!FPopupMenu || FPopupMenu->Items.size() < kFixedMenuItems) return;
  const int32_t overlayCount = static_cast<int32_t>(FPopupMenu->Items.size() - kFixedMenuItems);
  if (index < 0 || index > overlayCount) return;
  for (TMenuItem& item : FPopupMenu->Items) item.Checked = false;
  if (index > 0) FPopupMenu->Items[static_cast<size_t>(index)].Checked = true;
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (TdovOverlayHandler* layers = document ? document->GetOverlayHandler() : nullptr) {
    // The scale arrows follow the scale items alone.
    for (int32_t i = 0; i < overlayCount; ++i) layers->ShowOverlay(i, false);
    if (index > 0) layers->ShowOverlay(index - 1, true);
  }
  if (document) document->Redraw();
}

void TekSkinModelling::ScaleItemClick(int32_t index) {
  if (!FPopupMenu || FPopupMenu->Items.empty() || index < 0 || index > 3) return;
  std::vector<TMenuItem>& scale = FPopupMenu->Items.back().SubItems;
  if (scale.size() != 4) return;
  for (TMenuItem& item : scale) item.Checked = false;
  scale[static_cast<size_t>(index)].Checked = true;
  StoreValue("FixedScaleLayer", index);

  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TdovOverlayHandler* layers = document ? document->GetOverlayHandler() : nullptr;
  const int32_t firstArrow = static_cast<int32_t>(FPopupMenu->Items.size() - kFixedMenuItems);
  if (layers)
    for (int32_t k = 1; k <= 3; ++k) layers->ShowOverlay(firstArrow + k - 1, k == index);
  ISkinHost* host = GetHost();
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  // At a fixed scale the arrows measure the view, so the user's zoom is
  // held until "Free" is chosen.
  if (view) view->ZoomLocked = index > 0;
  std::unique_ptr<TObjectTransform> target(view && view->ObjectTransform ? view->ObjectTransform->Clone() : nullptr);
  if (index > 0) {
    if (host) {
      // A fixed scale needs the parallel projection.
      host->ClickControlDown("PerspectiveBtn", false);
      host->SetControlEnabled("PerspectiveBtn", false);
    }
    const float factor = kScaleFactors[index - 1];
    if (target) target->Scale = {factor, factor, factor};
  } else if (host) {
    host->SetControlEnabled("PerspectiveBtn", true);
  }
  if (view && target) {
    view->AlignToCamera(*target);
    view->AnimateTransformTo(*target, /*Aligned=*/true, 0.5f);
  }
  if (document) document->Redraw();
}

void TekSkinModelling::ShowExtraInfoClick(bool down) {
  FShowExtraInfo = down;
  StoreValue("ShowExtraInfo", down ? 1 : 0);
  UpdateExtraInfo();
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::UpdateExtraInfo() {
  const uint8_t phase = FCurrentStep <= 5 ? 0 : FCurrentStep <= 9 ? 1 : 2;
  if (phase != FInfoPhase) {
    FInfoPhase = phase;
    const std::string na = LanguageText("Ostrava_strNA", "N/A");
    if (phase == 0) {
      FNotAvailableText = na;
    } else {
      // The electronics plane: through the placement's origin, across its
      // Y axis; the kept side is the one the axis points away from.
      const TVector3f origin = PointTransform4x4f({0, 0, 0}, FPlacementMatrix);
      const TVector3f axis = VectorSub3f(PointTransform4x4f({0, 1, 0}, FPlacementMatrix), origin);
      float volume = -1;
      auto* document = dynamic_cast<TAssyForm*>(GetDocument());
      if (phase == 1) {
        auto* node = dynamic_cast<TPModelFeature*>(FNewModel92);
        if (node) volume = CutModelVolume(node->GetModel(), origin, axis);
      } else if (document) {
        // The shell's output: its own, or that of the model node after it.
        TSysModel* model = nullptr;
        if (auto* feature = dynamic_cast<TOFeature*>(FShellFeature))
          model = dynamic_cast<TSysModel*>(feature->GetOutputModel());
        TFeatureTreeItem* shell = TreeFieldItem("FShellFeature");
        TFeatureTreeItem* next = shell ? shell->GetNext() : nullptr;
        if (auto* node = next && !model ? dynamic_cast<TPModelFeature*>(next->GetData()) : nullptr)
          model = node->GetModel();
        if (!model && next) model = document->GetItemModel(next);
        if (model) volume = InnerCutVolume(model, VectorSub3f(origin, axis), origin, axis);
      }
      if (volume >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%2.2f mm\u00b3", static_cast<double>(volume));
        FNotAvailableText = text;
      } else {
        FNotAvailableText = na;
      }
    }
  }
  UpdateExtraInfoText();
}

void TekSkinModelling::UpdateExtraInfoText() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TKVXBackground* background = document ? document->GetBackground() : nullptr;
  if (!background) return;
  // The two lines stand in text blocks of their own at the view's bottom
  // left, made at the first use.
  if (!FExtraInfoFileText) {
    auto fileText = std::make_unique<TKVXBackgroundText>();
    fileText->AlignBottom = true;
    fileText->SetYOffset(36);
    FExtraInfoFileText = background->AddText(std::move(fileText));
    auto volumeText = std::make_unique<TKVXBackgroundText>();
    volumeText->AlignBottom = true;
    volumeText->SetYOffset(20);
    FExtraInfoVolumeText = background->AddText(std::move(volumeText));
  }
  FExtraInfoFileText->Clear();
  FExtraInfoVolumeText->Clear();
  if (!FShowExtraInfo) return;
  const std::string na = LanguageText("Ostrava_strNA", "N/A");
  std::string impression;
  if (auto* form = dynamic_cast<IFileSourceForm*>(FFileImpression)) impression = form->GetSourceFileName();
  FExtraInfoFileText->AddLine(LanguageText("Ostrava_strFileName", "File name") + ": " +
                              (impression.empty() ? na : impression));
  FExtraInfoVolumeText->AddLine(LanguageText("Ostrava_strVolume", "Volume") + ": " + FNotAvailableText);
}
