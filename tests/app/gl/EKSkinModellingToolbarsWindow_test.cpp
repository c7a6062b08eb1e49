// The hearing-shell edition's toolbars in the program's window: the process
// toolbar on the document's left dock, the view and active-transform
// toolbars on the document window, every button with its glyph, and the
// main window's Save Current Model.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MordanaEditionUnit.h"
#include "app/gl/MainFormFixture.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/shell/qt/EKSkinModellingIconModuleUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingToolbarsQt.h"
#include "hearing/skin/qt/ModellingTemplateFixtures.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "platform/qt/PopupMenuQt.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinToolbarQt.h"
#include "support/TestPaths.h"
#include "view/dovOverlayHandlerUnit.h"
#include "view/iqBackgroundUnit.h"
#include "view/qt/voToolbar97.h"
#include "view/qt/wyOpenGLWidget.h"

namespace {

// The program runs as the two-ear modelling edition.
class ModellingToolbarsWindow : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    savedEdition = ProgramEdition();
    SetProgramEdition(1);
  }
  void TearDown() override {
    TMainFormFixture::TearDown();
    SetProgramEdition(savedEdition);
  }
  // The shown program window of the given size with a new document; null
  // when none opened.
  TAssyFormWindow* NewDocument(int32_t width, int32_t height) {
    MakeForm().resize(width, height);
    // New opens the template of the program folder, which the build makes in app/.
    GlobalBaseProperty().ProgramFolder = GetApplicationDir() + "app/";
    ShowForm();
    form->New1Click();
    return form->ActiveDocument();
  }
  int32_t savedEdition = 0;
};

// The shown toolbar of a model, found among the main window's widgets.
TSkinToolbarQt* Shown(QWidget& root, const TSkinToolbar* model) {
  for (TSkinToolbarQt* bar : root.findChildren<TSkinToolbarQt*>())
    if (bar->Model() == model) return bar;
  return nullptr;
}

// How many pixels of the picture differ from its first one.
int32_t PaintedPixels(const QImage& picture) {
  const QRgb background = picture.pixel(0, 0);
  int32_t painted = 0;
  for (int32_t y = 0; y < picture.height(); ++y)
    for (int32_t x = 0; x < picture.width(); ++x) painted += picture.pixel(x, y) != background;
  return painted;
}

TEST_F(ModellingToolbarsWindow, TheThreeToolbarsShowOnTheDocumentWithTheirGlyphs) {
  TAssyFormWindow* opened = NewDocument(1400, 900);
  ASSERT_NE(opened, nullptr);
  TMordanaMainForm& f = *form;
  TAssyFormWindow& window = *opened;
  auto* skin = dynamic_cast<TekSkinModelling*>(window.Document().GetSkin());
  ASSERT_NE(skin, nullptr) << "edition 1 gives its documents the modelling skin";

  // The test's skin set-up: the icon module's glyphs, then the toolbars.
  TEKSkinModellingIconModule module;
  ASSERT_TRUE(ShowIconModuleGlyphs(*skin, module, dir.File("glyphs")));
  skin->CreateToolbars();
  skin->UpdateProcessButtons(1);
  skin->SetViewButtonsForStep(1);
  skin->ShowViewToolbar();
  skin->FActiveTransformBar->SetVisible(true);
  QCoreApplication::processEvents();

  TSkinToolbarQt* process = Shown(f, skin->GetProcessToolbar());
  TSkinToolbarQt* view = Shown(f, skin->GetViewToolbar());
  TSkinToolbarQt* active = Shown(f, skin->FActiveTransformBar.get());
  ASSERT_NE(process, nullptr);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(process->orientation(), Qt::Vertical);
  EXPECT_TRUE(window.isAncestorOf(process));
  EXPECT_TRUE(window.isAncestorOf(view));
  EXPECT_TRUE(window.isAncestorOf(active));
  // The view toolbar at the window's top right, 80 pixels from its edge,
  // the active-transform bar 365 pixels left of the edge, below it.
  EXPECT_EQ(view->x() + view->width(), window.width() - 80);
  EXPECT_EQ(active->x(), window.width() - 365);
  EXPECT_GT(active->y(), view->y() + view->height());

  for (TSkinToolbar* model : {skin->GetProcessToolbar(), skin->GetViewToolbar(), skin->FActiveTransformBar.get()}) {
    TSkinToolbarQt* shown = Shown(f, model);
    for (const TSkinToolbarEntry& entry : model->Entries()) {
      if (!entry.Button || !entry.Button->GetVisible()) continue;
      TProcessToolBarButton97* button = shown->ButtonOf(entry.Button.get());
      ASSERT_NE(button, nullptr) << entry.Button->Name();
      EXPECT_FALSE(button->icon().isNull()) << entry.Button->Name();
      const QImage glyph = button->icon().pixmap(30, 30).toImage();
      EXPECT_GT(PaintedPixels(glyph), 20) << entry.Button->Name() << " shows a picture, not a plain face";
    }
  }

  // The two-ear toolbar of the edition, the super user switching the
  // program's title and the button's picture.
  ASSERT_TRUE(f.ToolbarEKModellingSkin->isVisible());
  EXPECT_EQ(f.ToolbarEKModellingSkin->findChildren<TvoToolbarButton97*>().size(), 14);
  EXPECT_TRUE(ToolbarButtonVisible(f.BtnEKSkinSuperUser));
  // A loaded impression switches the ear copies and the zoom lock off.
  skin->ImpressionLoaded();
  for (QToolButton* off : {f.btnEKSkinFixScale, f.BtnEKCopyToRight, f.BtnEKCopyToLeft})
    EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
  f.BtnEKSkinSuperUser->click();
  EXPECT_EQ(f.BtnEKSkinSuperUser->property("ImageIndex").toInt(), 28);
  // The window adds the shown document's name behind the title.
  EXPECT_TRUE(f.windowTitle().startsWith("Ostrava (Super User)")) << f.windowTitle().toStdString();
  EXPECT_EQ(GlobalMordanaProperty().Title, "Ostrava (Super User)");
  EXPECT_FALSE(f.BtnEKSkinSuperUser->icon().isNull());
  f.BtnEKSkinSuperUser->click();
  EXPECT_EQ(f.BtnEKSkinSuperUser->property("ImageIndex").toInt(), 27);
  EXPECT_TRUE(f.windowTitle().startsWith("Ostrava") && !f.windowTitle().contains("Super"))
      << f.windowTitle().toStdString();

  QDir().mkpath(testsupport::TestOutputDir());
  const std::string out = testsupport::TestOutputDir();
  f.grab().save(QString::fromStdString(out + "/modelling-toolbars-window.png"));
  process->grab().save(QString::fromStdString(out + "/modelling-process-toolbar.png"));
  view->grab().save(QString::fromStdString(out + "/modelling-view-toolbar.png"));
  active->grab().save(QString::fromStdString(out + "/modelling-active-transform-bar.png"));
  f.ToolbarEKModellingSkin->grab().save(QString::fromStdString(out + "/modelling-two-ear-toolbar.png"));
}

// The material selection as far as the Overlays menu reads it.
class TOverlaySelection : public TObject, public IHearingShellOrderSelection {
 public:
  THNItem_Ear* GetSelectionEar() const override { return nullptr; }
  THearingInstrumentMaterialsFile* GetSelectionMaterialsFile() const override { return Materials.get(); }
  std::unique_ptr<THearingInstrumentMaterialsFile> Materials = std::make_unique<THearingInstrumentMaterialsFile>();
};

TEST_F(ModellingToolbarsWindow, TheOverlaysButtonOffersTheOverlaysAndTheZoomLayers) {
  TAssyFormWindow* opened = NewDocument(1200, 800);
  ASSERT_NE(opened, nullptr);
  TMordanaMainForm& f = *form;
  TAssyFormWindow& window = *opened;
  WaitForView(&window);
  auto* skin = dynamic_cast<TekSkinModelling*>(window.Document().GetSkin());
  ASSERT_NE(skin, nullptr);

  // One overlay with its picture (a red bar) and one whose picture is gone.
  QImage bar(160, 40, QImage::Format_RGB32);
  bar.fill(QColor(220, 30, 30));
  const std::string picture = dir.File("Bar.bmp");
  ASSERT_TRUE(bar.save(QString::fromStdString(picture), "BMP"));
  auto selection = std::make_unique<TOverlaySelection>();
  for (const char* name : {"Bar", "Gone"}) {
    auto overlay = std::make_unique<TOverlay>();
    overlay->Name = name;
    overlay->FileName = std::string(name) == "Bar" ? picture : dir.File("Gone.bmp");
    overlay->TransparentColor = 0x00FF00;
    selection->Materials->GetOverlays()->Add(std::move(overlay));
  }
  skin->SetSelectMaterialsForm(std::move(selection));
  // The start built the menu from the shipped materials; these are the test's.
  skin->BuildPopupMenu();

  ASSERT_TRUE(ToolbarButtonVisible(f.BtnOverlays));
  f.BtnOverlays->click();
  QCoreApplication::processEvents();
  QMenu* menu = LastQtPopupMenu();
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (QAction* action : menu->actions()) captions << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(captions, (QStringList{"none", "Bar", "-", "Scale"}));
  ASSERT_NE(menu->actions().back()->menu(), nullptr);
  QStringList scales;
  for (QAction* action : menu->actions().back()->menu()->actions()) scales << action->text();
  EXPECT_EQ(scales, (QStringList{"Free", "1x", "2x", "4x"}));
  menu->close();

  // The overlay over the view: its red bar in the view's picture.
  menu->actions()[1]->trigger();
  TdovOverlayHandler* layers = window.Document().GetOverlayHandler();
  ASSERT_NE(layers, nullptr);
  ASSERT_EQ(layers->Count(), 4) << "the overlay and the three arrows";
  EXPECT_TRUE(layers->GetOverlay(0)->Visible);
  window.Document().InvalidateView();
  window.GLWin->update();
  WaitUntil([] { return false; }, 150);
  const QImage view = window.GLWin->grabFramebuffer();
  int32_t red = 0;
  for (int32_t y = 0; y < view.height(); ++y)
    for (int32_t x = 0; x < view.width(); ++x) {
      const QColor c = view.pixelColor(x, y);
      red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_GT(red, 160 * 40 / 2) << "the overlay's picture is drawn";
  QDir().mkpath(testsupport::TestOutputDir());
  view.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/modelling-overlay.png"));

  // 2x: perspective off and its button disabled; Free gives it back.
  f.PerspectiveBtn->setChecked(true);
  skin->ScaleItemClick(2);
  EXPECT_FALSE(f.PerspectiveBtn->isChecked());
  EXPECT_FALSE(f.PerspectiveBtn->isEnabled());
  EXPECT_TRUE(window.Document().GetView()->ZoomLocked) << "a fixed scale holds the zoom";
  EXPECT_TRUE(layers->GetOverlay(2)->Visible);
  EXPECT_TRUE(layers->GetOverlay(0)->Visible) << "the overlay stays with a zoom layer";
  skin->OverlayItemClick(0);
  EXPECT_FALSE(layers->GetOverlay(0)->Visible);
  EXPECT_TRUE(layers->GetOverlay(2)->Visible) << "\"none\" hides the overlay pictures only";
  skin->ScaleItemClick(0);
  EXPECT_TRUE(f.PerspectiveBtn->isEnabled());
  EXPECT_FALSE(window.Document().GetView()->ZoomLocked);
  EXPECT_FALSE(layers->GetOverlay(2)->Visible);

  // The extra information: the file name and the volume in the view.
  f.BtnShowExtraInfo->click();
  ASSERT_NE(skin->FExtraInfoFileText, nullptr);
  EXPECT_EQ(skin->FExtraInfoFileText->GetLines(), std::vector<std::string>{"File name: N/A"});
  EXPECT_EQ(skin->FExtraInfoVolumeText->GetLines(), std::vector<std::string>{"Volume: N/A"});
  f.BtnShowExtraInfo->click();
  EXPECT_TRUE(skin->FExtraInfoFileText->GetLines().empty());
}

// The main window's Save Current Model saves the shown model of the
// skin's shell view.
TEST_F(ModellingToolbarsWindow, SaveCurrentModelSavesTheShownShell) {
  ASSERT_NE(NewDocument(1100, 760), nullptr);
  TMordanaMainForm& f = *form;
  TAssyForm& document = f.ActiveDocument()->Document();
  auto* skin = dynamic_cast<TekSkinModelling*>(document.GetSkin());
  ASSERT_NE(skin, nullptr);
  if (!skin->TreeFieldItem("FModel29")) {
    document.LoadTreeFile(GetApplicationDir() + "app/ModellingTree.qvm");
    skin->BindTreeItems();
  }
  TFeatureTreeItem* shell = skin->TreeFieldItem("FModel29");
  ASSERT_NE(shell, nullptr);
  skin->CreateToolbars();
  ASSERT_NE(skin->FBtnViewShell, nullptr);
  skin->FBtnViewShell->SetEnabled(true);
  skin->FBtnViewShell->SetDown(true);
  std::vector<std::pair<TObject*, std::string>> operations;
  skin->RunFormOperation = [&](TObject* form, const std::string& operation) {
    operations.emplace_back(form, operation);
    return true;
  };
  if (IFeatureInterface* node = GetFeatureInterface(shell->GetData())) node->SetVisible(true);

  f.btnEKSkinSaveModel->click();
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0].first, shell->GetData());
  EXPECT_EQ(operations[0].second, "PopupMenuMR_SaveAsClick");
}

TEST_F(ModellingToolbarsWindow, TheDifferenceViewShowsTheMapsColourScaleThroughTheProgramsForms) {
  TAssyFormWindow* opened = NewDocument(1400, 900);
  ASSERT_NE(opened, nullptr);
  TAssyFormWindow& window = *opened;
  auto* skin = dynamic_cast<TekSkinModelling*>(window.Document().GetSkin());
  ASSERT_NE(skin, nullptr);
  ASSERT_TRUE(std::filesystem::exists(templatefix::ModellingTemplateFile()));
  templatefix::RegisterModellingTemplateForms();
  GlobalMordanaProperty().AutoRebuild = false;
  window.Document().LoadTreeFile(templatefix::ModellingTemplateFile());
  skin->BindTreeItems();
  skin->CreateToolbars();
  auto* map = dynamic_cast<TODiffMapFeatureForm*>(skin->FDifferenceMap);
  ASSERT_NE(map, nullptr);

  TSkinButton& button = *skin->FBtnViewDifference;
  button.SetEnabled(true);
  button.SetDown(true);
  skin->HandleViewButton(button);
  QCoreApplication::processEvents();
  TColorMapForm& scale = map->ColorMap();
  ASSERT_TRUE(scale.isVisible()) << "the program's forms show the map's scale";
  const QImage shot = scale.grab().toImage();
  QDir().mkpath(testsupport::TestOutputDir());
  shot.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/modelling-difference-scale.png"));
  EXPECT_GT(PaintedPixels(scale.PaintBox1->grab().toImage()), 0) << "the scale's bar is drawn";

  button.SetDown(false);
  skin->HandleViewButton(button);
  QCoreApplication::processEvents();
  EXPECT_FALSE(scale.isVisible());
}

}  // namespace
