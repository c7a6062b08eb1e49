#pragma once
// The teeth-registration feature fits scans of single teeth (model files)
// into the scan of the whole arch (its input model). For every file the
// user picks the point of the arch where that tooth belongs; each tooth scan
// is registered locally around that point, then the teeth component merges
// the registered teeth into the arch. A colour scale docked right in the
// view shows the output's vertex values.

#include <memory>
#include <string>
#include <vector>

#include "editing/OModelFileListFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class TniColorMap;

class TOTeethRegisterFeature : public TOModelFileListFeature {
  WB_CLASS(TOTeethRegisterFeature, TOModelFileListFeature)
 public:
  explicit TOTeethRegisterFeature(TAssemblyForm* document = nullptr);
  ~TOTeethRegisterFeature() override;

  // Failures raise "Morph error:" + the message, a file without its picked
  // point among them ("No point picked for " + the file name). A tooth the
  // registration cannot place is marked "Error! ;" and still merged as it
  // lies. Succeeds when the teeth component merged (its result 0).
  void Rebuild() override;
  std::string FormClass() const override { return "TOTeethRegisterFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Teeth Registration"; }

  // On: the scale shows and colours the output from its vertex values
  // (colour flags 4); off: the scale hides and the output takes its own
  // colour again. Nothing without an output model.
  void ShowValueColours(bool on);
  // The scale, and in the opaque pass the coloured output over the plain
  // one.
  void DrawValueColours(bool transparentPass);

  TniColorMap& ColorMap() const { return *FColorMap; }

  double RebuildTime = 0;
  // The placed teeth's mean absolute distance (millimetres) to the arch
  // after the last rebuild; NaN when the rebuild measured none (no file, no
  // tooth placed, no tooth vertex on the arch).
  float AbsMeanError = 0;
  // One picked point per file, in file order; the origin until picked.
  // Not stored in the tree file: after a load the list is empty.
  std::vector<TVector3f> PointList;

 private:
  // The scale takes the document's view and texture handler when it has a
  // renderer.
  void BindColorMap();
  std::unique_ptr<TniColorMap> FColorMap;
};

void RegisterTeethRegisterFeature();
