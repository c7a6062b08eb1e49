#pragma once
// What the scan-processing editors' window tests share: a document window
// shown on the X server with a plain background, model nodes added to its
// tree, a feature made the document's active editor, event pumping, and
// pictures of the view and of forms saved to the test output folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <memory>

#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/wyOpenGLWindowComponentA.h"

class TEditorWindowTest : public ::testing::Test {
 protected:
  static constexpr TColor kBackground = 0xF0E0D0;

  TEditorWindowTest(int width, int height) : width_(width), height_(height) {}
  void SetUp() override {
    QtTestApp();
    saved = GlobalBaseProperty();
    GlobalBaseProperty().BackgroundColour = kBackground;
    window = std::make_unique<TAssyFormWindow>();
    window->move(0, 0);
    ShowDocumentWindow(*window, width_, height_);
    ASSERT_NE(Doc().GetView(), nullptr) << window->GLWin->ContextError();
  }
  void TearDown() override {
    Doc().SetActiveFeatureForm(nullptr);
    window.reset();
    GlobalBaseProperty() = saved;
  }

  TAssyForm& Doc() { return window->Document(); }
  TwyOpenGLWindowComponentA& View() { return *Doc().GetView(); }

  // A built, visible model node of the given colour.
  TPModelFeature* AddNode(const char* name, TColor colour) {
    TFeatureTreeItem* item = Doc().FeatureTree.Add(nullptr, name);
    item->SetImageIndex(afPModelFeature);
    auto* node = new TPModelFeature(&Doc());
    item->SetData(node);
    node->SetTreeItem(item);
    node->SetState(rsBuilt);
    node->SetVisible(true);
    node->GetModel()->Color = colour;
    return node;
  }

  // The feature as a tree item with Form as its editor, the document's
  // active editor, shown.
  template <class Form, class Feature>
  Form* Edit(Feature* feature, TAssyFeature kind, const char* name) {
    TFeatureTreeItem* item = Doc().FeatureTree.Add(nullptr, name);
    item->SetImageIndex(kind);
    item->SetData(feature);
    feature->SetTreeItem(item);
    auto form = std::make_unique<Form>(&Doc());
    Form* shown = form.get();
    form->SetTreeItem(item);
    std::unique_ptr<IFeatureEditor> editor = std::move(form);
    feature->SetForm(editor);
    Doc().SetActiveFeatureForm(shown);
    shown->show();
    Pump();
    return shown;
  }

  void Pump(int ms = 80) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // The view as it is drawn now, saved as Name.png.
  QImage Picture(const char* name) {
    Doc().InvalidateView();
    window->GLWin->update();
    Pump(100);
    QImage img = window->GLWin->grabFramebuffer();
    QDir().mkpath(testsupport::TestOutputDir());
    img.save(QString(testsupport::TestOutputDir()) + "/" + name + ".png");
    return img;
  }
  static void SaveForm(QWidget& form, const char* name) {
    QDir().mkpath(testsupport::TestOutputDir());
    form.grab().save(QString(testsupport::TestOutputDir()) + "/" + name + ".png");
  }

  TGlobalBaseProperty saved;
  std::unique_ptr<TAssyFormWindow> window;

 private:
  int width_;
  int height_;
};
