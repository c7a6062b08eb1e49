#pragma once
// What the extraction drawing tests on a tube share: the document on an
// off-screen view looking down -Z with the inspection forms registered, and
// an open tube about a coordinate axis opened from a file as its selected
// model node.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"

namespace tubefix {

inline void PrepareDocument(drawfix::TEditorDrawView& view) {
  GlobalMordanaProperty().AutoLoad = false;
  RegisterPartAndSourceForms();
  RegisterInspectionFolderForms();
  TwyOpenGLWindowComponentA& gl = view.View().View();
  drawfix::LookDownZ(gl);
  view.Document().InitFeatureTree();
  view.Document().SetView(&gl);
  gl.MakeCurrent();
}

// An open tube of Radius about the coordinate axis Axis (0 x, 2 z) from From
// to To along it, Rings x Segments cells; answers its model node, selected.
inline TFeatureTreeItem* OpenTube(TDrawingDocument& document, const TTempDir& dir, int axis, float radius, float from,
                                  float to, int rings, int segments) {
  TSysModel tube;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= rings; ++j)
    for (int i = 0; i < segments; ++i) {
      const double a = 2 * std::numbers::pi * i / segments;
      const float along = from + (to - from) * j / rings;
      const float c = radius * float(std::cos(a)), s = radius * float(std::sin(a));
      v.push_back(tube.AddVertex(axis == 0 ? TVector3f{along, c, s} : TVector3f{c, s, along}));
    }
  auto at = [&](int i, int j) { return v[size_t(j * segments + i % segments)]; };
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      tube.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      tube.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  const std::string path = dir.File("tube.stl");
  tube.SaveToSTLFile(path, nullptr);
  IFeatureInterface* source = GetFeatureInterface(document.AddFileFeatureForm(path));
  if (!source) return nullptr;
  TFeatureTreeItem* node = source->GetTreeItem()->GetFirstChild();
  document.DeselectAll();
  node->SetSelected(true);
  return node;
}

// A new inspection of Kind behind the last item, as its form class.
template <class F>
F* AddForm(TDrawingDocument& document, TAssyFeature kind) {
  IFeatureInterface* f =
      GetFeatureInterface(document.AddFeature(kind, document.FeatureTree.GetLast(), "NONE", false, false));
  return f ? dynamic_cast<F*>(f->GetTreeItem()->GetData()) : nullptr;
}

}  // namespace tubefix
