#pragma once
// The shell feature turns a closed outer surface into a wall of even
// thickness (GlobalThickness, never below MinimumThickness) by the shell
// component, thicker or thinner where the user painted strokes: each stroke
// point adds a smooth raised-cosine bump of thickness around the place where
// its pick ray meets the surface. While the editor shows, the output is the
// outer surface with the extra thickness as vertex values.
//
// A stroke is a TOShellFeatureUserPointSequence of TOShellFeatureUserPoint
// rays with the amplitude and radius it was painted with. The hearing-shell
// workflow sets the thicknesses and the tip cut plane directly.

#include <cstdint>
#include <memory>
#include <string>

#include "features/OFeatureUnit.h"
#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "foundation/persistence/niPropertyUnit.h"

class TSysFacet;
class TSysModel;
class TByteReader;
class TByteWriter;

// One pick ray of a stroke: where it started ("pt") and its unit direction
// ("vn"). Persistent objects, so that the XML form can make them by class.
class TOShellFeatureUserPoint : public TVirtualPersistent {
  WB_CLASS(TOShellFeatureUserPoint, TVirtualPersistent)
 public:
  TOShellFeatureUserPoint() = default;
  TOShellFeatureUserPoint(const TVector3f& origin, const TVector3f& direction);

  using TVirtualPersistent::Assign;
  void Assign(const TOShellFeatureUserPoint& source);
  const TVector3f& GetOrigin() const { return Origin; }
  void SetOrigin(const TVector3f& value) { Origin = value; }
  const TVector3f& GetDirection() const { return Direction; }
  // Stores the normalised vector.
  void SetDirection(const TVector3f& value);

  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;
  static void DeclareProperties(TPropertyTable<TOShellFeatureUserPoint>& /*p*/) {}

 private:
  TVector3f Origin{0, 0, 0};
  TVector3f Direction{0, 0, 1};
};

// One painted stroke: its points in painting order, owned, and the bump
// each point adds.
class TOShellFeatureUserPointSequence : public TVirtualPersistent {
  WB_CLASS(TOShellFeatureUserPointSequence, TVirtualPersistent)
 public:
  TOShellFeatureUserPointSequence();
  ~TOShellFeatureUserPointSequence() override;

  using TVirtualPersistent::Assign;
  // Replaces the points by copies of Source's and copies its settings.
  void Assign(const TOShellFeatureUserPointSequence& source);
  void Clear();
  // Appends a copy of Point; nil is ignored.
  void AddPoint(const TOShellFeatureUserPoint* point);
  int32_t PointCount() const { return Points.Count(); }
  // Nil outside 0 .. PointCount - 1.
  TOShellFeatureUserPoint* GetPoint(int32_t index) const;

  // The stream record: RelativeAmplitude as 4 bytes, Amplitude, Radius, a
  // 16-bit point count and 24 bytes per point. Writing more than 65,535
  // points raises EWriteError; reading a count that the data cannot hold
  // raises EReadError.
  void WriteToStream(TByteWriter& w) const;
  void ReadFromStream(TByteReader& r);
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // True: every point adds Amplitude (times the bump) to the thickness;
  // false: the thickness is blended towards Amplitude.
  bool RelativeAmplitude = true;
  float Amplitude = 0.01f;
  float Radius = 1.5f;

  static void DeclareProperties(TPropertyTable<TOShellFeatureUserPointSequence>& p) {
    WB_FIELD(RelativeAmplitude);
    WB_FIELD(Amplitude);
    WB_FIELD(Radius);
  }

 private:
  TObjectListOf<TOShellFeatureUserPoint> Points{true};
};

class TOShellFeature : public TOFeature, public IXMLPropertyHooks {
  WB_CLASS(TOShellFeature, TOFeature)
 public:
  explicit TOShellFeature(TAssemblyForm* document = nullptr);
  ~TOShellFeature() override;

  // ---- Strokes
  int32_t SequenceCount() const { return Sequences.Count(); }
  // Nil outside 0 .. SequenceCount - 1.
  TOShellFeatureUserPointSequence* GetSequence(int32_t index) const;
  // Appends a copy of Sequence; nil is ignored.
  virtual void AddSequence(const TOShellFeatureUserPointSequence* sequence);
  virtual void RemoveLastSequence();
  virtual void ClearSequences();

  // Gives every vertex of Model an offset record (-GlobalThickness, changed
  // by the strokes) in its LinkTarget, none at all without strokes; the
  // vertex Values are the spread's costs afterwards (1e6 unreached). The
  // caller owns the records: a TShellOffsetRecords over Model frees them.
  virtual void ComputeOffsets(TSysModel& model);
  // The output becomes the input with the extra thickness as vertex values
  // (0 where there is none). The feature then needs a rebuild.
  virtual void UpdateThicknessColours();

  // The output becomes inner and outer surface of the wall; a failed shell
  // is reported (ReportError) and leaves the outer surface.
  void Rebuild() override;
  bool QueryFlag() override { return true; }
  std::string FormClass() const override { return "TOShellFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Shell"; }
  void RegisterLanguageKeys(const std::string& filter) override;
  // Version 1: the property block, the cut plane's normal and point, a
  // 16-bit sequence count and the sequence records. More than 65,535
  // sequences raise EWriteError; a count the block cannot hold, EReadError.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The list "Sequences" of sequence objects, each with its list "Items".
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // ---- Published settings
  float GetGlobalThickness() const { return GlobalThickness; }
  // Stores max(MinimumThickness, Value).
  void SetGlobalThickness(float value);
  float GetMinimumThickness() const { return MinimumThickness; }
  // 0.005 or less stores 0.01; GlobalThickness is lifted to the new minimum.
  void SetMinimumThickness(float value);

  static void DeclareProperties(TPropertyTable<TOShellFeature>& p) {
    WB_PROPERTY(GlobalThickness);
    WB_PROPERTY(MinimumThickness);
  }

  // The tip cut of the inner surface; a zero normal cuts nothing.
  TVector3f CutPlaneNormal{0, 0, 0};
  TVector3f CutPlanePoint{0, 0, 0};

 private:
  TSysModel* OutputMesh() const;

  float GlobalThickness = 0.6f;
  float MinimumThickness = 0.4f;
  TObjectListOf<TOShellFeatureUserPointSequence> Sequences{true};
};

// Frees the offset records that the vertices of a model carry in their
// LinkTarget, whichever way the scope is left.
class TShellOffsetRecords {
 public:
  explicit TShellOffsetRecords(TSysModel& model) : model_(model) {}
  ~TShellOffsetRecords() { Free(); }
  TShellOffsetRecords(const TShellOffsetRecords&) = delete;
  TShellOffsetRecords& operator=(const TShellOffsetRecords&) = delete;
  void Free();

 private:
  TSysModel& model_;
};

// The facet the ray from Origin along Direction meets first (up to 1e6
// along it) and the hit point; nil when it misses. Corners and sides count
// as hits, so that a ray right through a vertex finds the surface there and
// not behind it.
TSysFacet* ShellPickFacet(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit);

void RegisterShellFeature();
