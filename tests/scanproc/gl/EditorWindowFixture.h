#pragma once
// What the editors' window tests share: a document window shown on the X
// server with a plain background, model nodes added to its tree, a feature
// made the document's active editor, event pumping, real X input (xdotool)
// at a widget's point or at the view pixel that shows a model point, and
// pictures of the view and of forms saved to the test output folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/wyOpenGLWindowComponentA.h"

inline float DistanceToRay(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const TVector3f d = VectorNormalize3f(direction), w = VectorSub3f(p, origin);
  return VectorLength3f(VectorSub3f(w, VectorScale3f(d, VectorDot3f(w, d))));
}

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

  // An xdotool command line; the events it made are handled.
  void X(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Pump();
  }
  void ClickAt(const QWidget* widget, QPoint at) {
    const QPoint g = widget->mapToGlobal(at);
    X("mousemove " + std::to_string(g.x()) + " " + std::to_string(g.y()));
    X("click 1");
  }
  // The view pixel (Y from the top) that shows model point P; the view's
  // own pick ray through it must pass P.
  QPoint PixelOf(const TVector3f& p) {
    TVector3f w;
    View().ConvertPoint(0, p, w);
    const QPoint px(static_cast<int>(std::lround(w.X)), View().GetViewHeight() - static_cast<int>(std::lround(w.Y)));
    TVector3f origin{}, direction{};
    Doc().WindowToWorld(origin, direction, px.x(), px.y());
    EXPECT_LT(DistanceToRay(p, origin, direction), 0.15f) << "pixel " << px.x() << "," << px.y();
    return px;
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
