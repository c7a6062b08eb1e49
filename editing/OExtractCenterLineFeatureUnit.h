#pragma once
// The extract-centre-line feature traces the centre line of a tube-like
// model, such as a canal, from its top downwards: centre points with their
// directions and radii, and the straight axis that fits them. The model
// passes on unchanged; the results are kept for the editor's drawing. The
// user places the guess of the top with the mouse.

#include <cstdint>
#include <vector>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class TOExtractCenterLineFeature : public TOModelOperationFeature, public IXMLPropertyHooks {
  WB_CLASS(TOExtractCenterLineFeature, TOModelOperationFeature)
 public:
  explicit TOExtractCenterLineFeature(TAssemblyForm* document = nullptr);
  // A failure is raised behind "Extract Center Line error:", a trace that
  // fails (the component's -1) too, with its reason and the end guess; the
  // last good results stay. With bAuto, a model lying wholly on the near
  // side of ptEndGuess (along vnEndGuess) is searched from a guess a step
  // short of its farthest vertex instead; ptEndGuess itself is kept.
  void Rebuild() override;
  std::string FormClass() const override { return "TOExtractCenterLineFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Extract Center Line"; }
  // Version 1: the property block, then ptEndGuess and vnEndGuess (three
  // singles each). A record without them (as older trees have) keeps the
  // defaults.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The two guesses as "Vector" elements "ptEndGuess" and "vnEndGuess"; a
  // missing one is left as it is.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  bool bAuto = true;
  // The trace stops at a radius above the mean so far times this factor.
  float fStopRadiusFactor = 2.5f;
  // Millimetres between centre points, and the traced length at which the
  // trace stops.
  float fStepLength = 2.0f;
  float fStopLength = 30.0f;
  static void DeclareProperties(TPropertyTable<TOExtractCenterLineFeature>& p) {
    WB_FIELD(bAuto);
    WB_FIELD(fStopRadiusFactor);
    WB_FIELD(fStepLength);
    WB_FIELD(fStopLength);
  }

  // Where the top is looked for (without bAuto the surface point nearest to
  // it starts the line), and the direction in which it lies.
  TVector3f ptEndGuess{0, 15, 0};
  TVector3f vnEndGuess{0, 1, 0};

  // ---- Results of the last run, never saved
  // The first CentreCount entries form the centre line; one more holds the
  // point where the trace stopped.
  int32_t CentreCount = 0;
  std::vector<TVector3f> CentrePoints;
  std::vector<TVector3f> Directions;
  std::vector<float> Radii;
  // The fitted axis from its end at the smallest projection of a centre
  // point to its end at the largest.
  TVector3f AxisStart{0, 0, 0};
  TVector3f AxisEnd{0, 0, 0};
};

void RegisterExtractCenterLineFeature();
