#pragma once
// The light sheet of one line laser of the scanner in scanner (world)
// coordinates: a plane given by a tilt Alpha, a turn Phi about the world Y
// axis and the distance D (the plane passes through (-D, 0, 0)), with a
// plane coordinate frame and the laser's position (the apex of its fan) in
// that plane. Camera rays are intersected with it. Millimetres, radians.
//
// Every change of Alpha, D, Phi or Position rebuilds the normal, the frame
// and the position and raises ChangeCounter, under which callers cache what
// they derived from the laser. Lasers are created by their registered class
// name (CreateObjectByClassName with TkuLaserCalObjBase's class information).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"
#include "scanner/calibration/qeGravikTypesUnit.h"

class TXMLHandler;
class TStringList;

using TParameterVector = std::vector<double>;

// Which parameters a fit sees and whether the sheet is bent.
enum TLaserPlaneModel : uint8_t {
  lpmFullPlane,
  lpmPhiZero,
  lpmNonPlanar,
  lpmBasePlaneEstimate,
  lpmOnlyNonPlanarPar,
  lpmSecondOrder,
  lpmSecondOrderFreeCenter,
};

class TkuLaserCalObjBase : public TObject {
  WB_CLASS(TkuLaserCalObjBase, TObject)
 public:
  TkuLaserCalObjBase();
  ~TkuLaserCalObjBase() override = default;

  TLaserPlaneModel PlaneModel = lpmFullPlane;
  double Alpha = 0, AlphaStdDev = 0;
  double D = 0, DStdDev = 0;
  double Phi = 0, PhiStdDev = 0;
  // Calibrated; set only by reading.
  bool Valid = false;
  bool Optimize = true;
  TVector3d Normal{};
  int32_t ChangeCounter = 0;
  // The laser's position in plane coordinates and in the world.
  TVector2d Position{1000000, 1000000};
  TVector3d PositionWorld{};

  // Rebuilds the normal, the frame and PositionWorld; raises ChangeCounter.
  virtual void Update();
  // The plane items (Alpha, d, Phi, Position_x, Position_y) below the
  // laser's node. A failed read changes nothing.
  virtual void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  virtual void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;
  // Where the line through P1 and P2 meets the base plane, in plane
  // coordinates; NaN for a line parallel to the plane.
  virtual void IntersectLine(const TVector3d& p1, const TVector3d& p2, TVector2d& q) const;
  void WorldToPlane2D(const TVector3d& p, TVector2d& q) const;
  void WorldToPlane(const TVector3d& p, TVector3d& q) const;
  // The world point of a plane point on the laser's sheet; Toward (normally
  // the camera centre) gives the line along which a bent sheet is met.
  virtual void PlaneToSurface(const TVector2d& q, const TVector3d& toward, TVector3d& p) const;
  void PlaneToWorld(const TVector2d& q, TVector3d& p) const;
  void PlaneFrameToWorld(const TVector3d& p, TVector3d& q) const;
  virtual void GetParameters(TParameterVector& v, int32_t index) const;
  virtual void SetParameters(const TParameterVector& v, int32_t index);
  virtual void SetStdDevs(const TParameterVector& v, int32_t index);
  virtual int32_t ParameterCount() const = 0;
  virtual void WriteReport(TStringList& lines, int32_t index) const = 0;
  virtual void AppendParameterText(std::string& s) const = 0;
  virtual void WriteLogLines(TStringList& lines) const;
  // The laser's node with its Version; the base raises "Calibration files
  // of type .xml are not supported for this laser calibration method.".
  virtual void ReadVersionedXML(const TXMLHandler& handler, pugi::xml_node node);
  virtual void WriteVersionedXML(TXMLHandler& handler, pugi::xml_node node) const;
  virtual TCalObj CalibrationKind() const = 0;
  virtual void Reset();

  void SetAlpha(double value);
  void SetD(double value);
  void SetPhi(double value);
  void SetPosition(const TVector2d& q);
  // Copies Alpha and D, then Phi through SetPhi.
  virtual void Assign(const TkuLaserCalObjBase& other);
  // The plane through P with normal N (either orientation).
  void SetFromPointNormal(const TVector3d& p, const TVector3d& n);
  TVector3d GetNormal() const { return Normal; }
  TVector3d GetPlanePoint() const { return {-D, 0, 0}; }
  TVector3d GetPositionWorld() const;
  // A plane direction in the world (the frame's rotation only).
  TVector3d PlaneDirectionToWorld(const TVector3d& v) const;
  const TMatrix4x4d& PlaneToWorldMatrix() const { return planeToWorld_; }
  const TMatrix4x4d& WorldToPlaneMatrix() const { return worldToPlane_; }

  // The version of a legacy text calibration: the number after "Laser
  // Calibration Object version: " on the first line (which is then deleted
  // when DeleteLine is set), else 100. EConvertError for a bad number.
  static int32_t ReadLaserCalVersion(TStringList& lines, bool deleteLine);

 protected:
  // The plane items of a document, read before any of them is applied.
  struct TPlaneItems {
    double Alpha = 0, D = 0, Phi = 0;
    TVector2d Position{};
  };
  static TPlaneItems ReadPlaneItems(const TXMLHandler& handler, pugi::xml_node node);
  // Applies read items: the setters, the position, the full plane, validity.
  void ApplyPlaneItems(const TPlaneItems& items);
  void WritePlaneItems(TXMLHandler& handler, pugi::xml_node node) const;
  // The intersection with the plane through Point with the laser's normal.
  void IntersectLineAt(const TVector3d& p1, const TVector3d& p2, const TVector3d& point, TVector2d& q) const;

 private:
  void UpdateNormal();
  void BuildFrame();

  TMatrix4x4d planeToWorld_{};
  TMatrix4x4d worldToPlane_{};
};

// The lasers of a calibration; the array owns them.
using TLaserModelArray = std::vector<std::unique_ptr<TkuLaserCalObjBase>>;
