#pragma once
// Helpers of the tests that show a document window on the X server: showing
// it until its view exists, and loading a ball model through a file feature.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <string>

#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/gl/PinGLDriver.h"

// Shows the window at the given size and handles events until its view has a
// context and the window is exposed (five seconds at the most).
inline void ShowDocumentWindow(TAssyFormWindow& Window, int Width, int Height) {
  Window.resize(Width, Height);
  Window.show();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000 && (Window.Document().GetView() == nullptr || Window.windowHandle() == nullptr ||
                                !Window.windowHandle()->isExposed()))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  PinGLDriverModules();
}

// A ball of radius 3 about the origin saved as STL at Path and loaded into
// the document: the model node made for it, its model coloured blue.
inline TPModelFeature* LoadBallFeature(TAssyForm& Doc, const std::string& Path) {
  TSysModel m;
  meshfix::MakeSphere(m, 3);
  for (TSysVertex* v : m.Vertices) v->X *= 3, v->Y *= 3, v->Z *= 3;
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  m.SaveToSTLFile(Path, nullptr);
  TSFileFeature* source = Doc.AddFileFeature(Path);
  auto* node = dynamic_cast<TPModelFeature*>(source->GetTreeItem()->GetFirstChild()->GetData());
  node->GetModel()->Color = RGBColor(30, 60, 210);
  return node;
}
