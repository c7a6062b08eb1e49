// The hearing-shell edition's toolbars in the program's window: the process
// toolbar on the document's left dock, the view and active-transform
// toolbars on the document window, every button with its glyph.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QToolBar>
#include <string>

#include "app/gl/MainFormFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "hearing/shell/qt/EKSkinModellingIconModuleUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingToolbarsQt.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinToolbarQt.h"
#include "support/TestPaths.h"

namespace {

class ModellingToolbarsWindow : public TMainFormFixture {};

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
  TMordanaMainForm& f = MakeForm();
  // The settings the window reads choose the edition; the test's comes after.
  GlobalMordanaProperty().Edition = 1;
  f.resize(1400, 900);
  ShowForm();
  f.New1Click();
  ASSERT_NE(f.ActiveDocument(), nullptr);
  TAssyFormWindow& window = *f.ActiveDocument();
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

  QDir().mkpath(testsupport::TestOutputDir());
  const std::string out = testsupport::TestOutputDir();
  f.grab().save(QString::fromStdString(out + "/modelling-toolbars-window.png"));
  process->grab().save(QString::fromStdString(out + "/modelling-process-toolbar.png"));
  view->grab().save(QString::fromStdString(out + "/modelling-view-toolbar.png"));
  active->grab().save(QString::fromStdString(out + "/modelling-active-transform-bar.png"));
}

}  // namespace
