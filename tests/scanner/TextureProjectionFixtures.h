#pragma once
// The texture projection tests' scene: a calibration with one valid camera
// written to a file, facets whose corners show at chosen picture pixels, and
// pictures written as bitmaps.

#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuCameraModelBaseUnit.h"
#include "scanner/calibration/kuLaserCalObjBaseUnit.h"
#include "scanproc/ScanLineFixtures.h"
#include "support/TempDir.h"

namespace texfix {

// A calibration with one valid camera written to a file, and facets built so
// that their corners land on chosen picture pixels: each corner lies on the
// camera's ray through its pixel, all of a facet's corners on one plane
// square to the camera's view.
struct TCameraScene {
  TTempDir dir;
  std::string calibrationFile;
  TkuCalibrationComponentA calibration;
  TVector3d camera{};
  TVector3d view{};

  TCameraScene() {
    auto c = scantest::MakeCalibration();
    TVector3d cs, t;
    c->ObjectToScanner({-60, 0, 80}, {0, 0, 0, 0}, cs);
    c->LaserModels[0]->WorldToPlane(cs, t);
    c->CameraModels[0]->SetExtrinsic({-t.X, -t.Y, -t.Z}, 0, 0, 0);
    c->CameraModels[0]->LaserUsedForCalibration = 0;
    c->CameraModels[0]->SetValid(true);
    c->SaveToFile(dir.File("camera.xml"), calibrationFile);
    calibration.LoadFromFile(calibrationFile);
    calibration.GetCameraPosition(0, camera);
    TVector3f d;
    calibration.GetCameraViewDirection(0, d);
    view = Vector3fTo3d(d);
  }

  // The point on the ray through pixel Q at depth Depth along the view.
  TVector3f PointAt(const TVector2d& q, double depth) {
    TVector3d p;
    calibration.ImageToScanner(q, 0, p, 0);
    const TVector3d ray = VectorSub3d(p, camera);
    const double along = VectorDot3d(ray, view);
    return Vector3dTo3f(VectorAdd3d(camera, VectorScale3d(ray, depth / along)));
  }

  // A facet whose corners show at the three pixels, facing the camera.
  TSysFacet* AddFacet(TSysModel& m, const TVector2d (&q)[3], double depth = 40) {
    TSysVertex* v[3];
    for (int k = 0; k < 3; ++k) v[k] = m.AddVertex(PointAt(q[k], depth));
    TSysFacet* f = m.AddFacet(v[0], v[1], v[2]);
    m.RecalcNormals(nullptr, true, true);
    if (VectorDot3f(f->Normal, Vector3dTo3f(view)) > 0) {
      f->Flip();
      m.RecalcNormals(nullptr, true, true);
    }
    return f;
  }

  std::string WritePicture(const std::string& name, int w, int h, uint8_t (*colour)(int x, int y, int c)) {
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) rows[(static_cast<size_t>(y) * w + x) * 3 + c] = colour(x, y, c);
    const TPicture p = TPicture::FromRGB(w, h, [&](int32_t row) { return &rows[static_cast<size_t>(row) * w * 3]; });
    p.SaveToFile(dir.File(name));
    return dir.File(name);
  }

  void AddImage(TvoTextureProjectionComponentA& c, const std::string& file, float rotation = 0) {
    auto* image = new TvoRegistratedTextureImage;
    image->FileName = file;
    image->Rotation = rotation;
    c.GetList()->Add(image);
  }
};

}  // namespace texfix
