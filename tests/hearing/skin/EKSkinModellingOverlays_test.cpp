// The hearing-shell skin's Overlays menu without a window: its items from
// the materials file, the stored zoom layer, the scale items' effect on the
// main window's perspective, and the stored extra-information switch.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "platform/PopupMenu.h"
#include "platform/Registry.h"
#include "skins/SkinTestSupport.h"
#include "support/TempDir.h"

namespace {

// The material selection as far as the menu reads it: the materials file.
class TOverlaySelection : public TObject, public IHearingShellOrderSelection {
 public:
  THNItem_Ear* GetSelectionEar() const override { return nullptr; }
  THearingInstrumentMaterialsFile* GetSelectionMaterialsFile() const override { return Materials.get(); }
  std::unique_ptr<THearingInstrumentMaterialsFile> Materials = std::make_unique<THearingInstrumentMaterialsFile>();
};

class ModellingOverlays : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) savedConfig = config;
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    auto skin = std::make_unique<TekSkinModelling>();
    Skin = skin.get();
    Document.SetSkin(std::move(skin));
    Skin->SetHost(&Host);
    auto selection = std::make_unique<TOverlaySelection>();
    TOverlays& overlays = *selection->Materials->GetOverlays();
    // Two overlays with their pictures and one whose picture is missing.
    for (const char* name : {"Grid", "Missing", "Ruler"}) {
      auto overlay = std::make_unique<TOverlay>();
      overlay->Name = name;
      overlay->FileName = dir.File(std::string(name) + ".bmp");
      if (std::string(name) != "Missing") std::ofstream(overlay->FileName) << "BM";
      overlay->Default = std::string(name) == "Ruler";
      overlays.Add(std::move(overlay));
    }
    Skin->SetSelectMaterialsForm(std::move(selection));
  }
  void TearDown() override {
    if (savedConfig.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  }
  static std::vector<std::string> Captions(const std::vector<TMenuItem>& items) {
    std::vector<std::string> captions;
    for (const TMenuItem& item : items) captions.push_back(item.Separator ? "-" : item.Caption);
    return captions;
  }
  static int32_t Checked(const std::vector<TMenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Checked) return static_cast<int32_t>(i);
    return -1;
  }
  static int32_t Stored(const char* name) {
    TRegistry registry;
    return registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\Ostrava") ? registry.ReadInteger(name) : -1;
  }

  TTempDir dir;
  std::string savedConfig;
  TRecordingSkinHost Host;
  TAssyForm Document;
  TekSkinModelling* Skin = nullptr;
};

TEST_F(ModellingOverlays, TheMenuListsTheOverlaysWhosePicturesExistThenTheScales) {
  Skin->BuildPopupMenu();
  const TPopupMenu& menu = *Skin->FPopupMenu;
  EXPECT_EQ(Captions(menu.Items), (std::vector<std::string>{"none", "Grid", "Ruler", "-", "Scale"}));
  EXPECT_EQ(Checked(menu.Items), 2) << "the overlay shown by default";
  EXPECT_EQ(Captions(menu.Items.back().SubItems), (std::vector<std::string>{"Free", "1x", "2x", "4x"}));
  EXPECT_EQ(Checked(menu.Items.back().SubItems), 0);

  // "none" unchecks every overlay; an overlay checks itself alone.
  menu.Click(1);
  EXPECT_EQ(Checked(Skin->FPopupMenu->Items), 1);
  menu.Click(0);
  EXPECT_EQ(Checked(Skin->FPopupMenu->Items), -1);
  menu.Click(3);  // the separator does nothing
  EXPECT_EQ(Checked(Skin->FPopupMenu->Items), -1);
}

TEST_F(ModellingOverlays, AScaleSwitchesPerspectiveOffAndIsStoredForTheNextMenu) {
  Skin->BuildPopupMenu();
  Skin->FPopupMenu->ClickSub(4, 2);  // 2x
  EXPECT_EQ(Stored("FixedScaleLayer"), 2);
  EXPECT_EQ(Checked(Skin->FPopupMenu->Items.back().SubItems), 2);
  ASSERT_FALSE(Host.Clicked.empty());
  EXPECT_EQ(Host.Clicked.back(), std::make_pair(std::string("PerspectiveBtn"), false));
  EXPECT_FALSE(Host.Enabled.at("PerspectiveBtn"));

  Skin->ScaleItemClick(0);
  EXPECT_TRUE(Host.Enabled.at("PerspectiveBtn"));
  EXPECT_EQ(Stored("FixedScaleLayer"), 0);

  // A stored layer beyond the items selects the last, 4x.
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Quorin\\Ostrava", true));
    registry.WriteInteger("FixedScaleLayer", 7);
  }
  Skin->BuildPopupMenu();
  EXPECT_EQ(Checked(Skin->FPopupMenu->Items.back().SubItems), 3);
  Skin->ScaleItemClick(5);  // no such item: nothing changes
  EXPECT_EQ(Checked(Skin->FPopupMenu->Items.back().SubItems), 3);
}

TEST_F(ModellingOverlays, ExtraInformationIsStoredAndShowsNotAvailableBeforeTheVolumeSteps) {
  // A volume was shown in a later step; back at step 3 there is none.
  Skin->FNotAvailableText = "12.00 mm³";
  Skin->FInfoPhase = 1;
  Skin->FCurrentStep = 3;
  Skin->ShowExtraInfoClick(true);
  EXPECT_TRUE(Skin->FShowExtraInfo);
  EXPECT_EQ(Stored("ShowExtraInfo"), 1);
  EXPECT_EQ(Skin->FNotAvailableText, "N/A");
  Skin->ShowExtraInfoClick(false);
  EXPECT_FALSE(Skin->FShowExtraInfo);
  EXPECT_EQ(Stored("ShowExtraInfo"), 0);
}

}  // namespace
