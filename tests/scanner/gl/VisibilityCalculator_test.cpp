// The visibility calculator on the X server: a box with a square hole seen
// by the simulator's camera 0 and lit by its laser 0. It renders in a
// context of its own beside the document's view, whose picture, camera and
// transform stay as they were; a hole turned away shows no pixels, one
// behind a wall no visible ones; and its lit-and-seen share agrees with
// Open3D's ray casting over a grid on the hole.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/planning/ibVisibilityCalculator.h"
#include "support/PythonCheck.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

// The hole: x and y from -6 to 6 in the box's +z face at z = 20.
constexpr float kHole = 6, kFace = 20;

bool InHole(int axis, bool high, int i, int j) { return axis == 2 && high && i >= 7 && i <= 12 && j >= 7 && j <= 12; }

class VisibilityCalculator : public ::testing::Test {
 protected:
  void SetUp() override {
    calibration.LoadFromFile(plantest::SharedSimulatorCalibrationFile());
    renderer.SetView(&doc.View());
    calc.SetOpenGLWindow(&doc.View());
    calc.SetRenderer(&renderer);
    calc.SetModel(&model);
    calc.SetCalibration(&calibration);
    plantest::AddBox(model, {-kFace, -kFace, -kFace}, {kFace, kFace, kFace}, 2, InHole);
    plantest::FindLoops(model);
  }
  const TSysEdgeVertexPtrList* Hole() const { return model.Boundaries.First; }
  // A wall between the hole and the scanner head; the renderer draws the
  // model anew.
  void AddWall() {
    plantest::AddBox(model, {-40, -40, 60}, {40, 40, 62}, 8);
    model.RenderInvalid = 1;
  }

  struct TPinned {
    TPinned() {
      QtTestApp();
      PinGLDriverModules();
    }
  } pinned_;
  TOffscreenGLView doc{800, 800};
  TSysModel model;
  TRenderer renderer;
  TkuCalibrationComponentA calibration;
  TibVisibilityCaculator calc;
};

TEST_F(VisibilityCalculator, SeesAFacingHoleWithoutTouchingTheDocumentsView) {
  ASSERT_EQ(model.Boundaries.Count, 1);
  TwyOpenGLWindowComponentA& view = doc.View();
  ASSERT_TRUE(view.MakeCurrent());
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
  const QImage before = doc.ToImage();
  const TVector3f eye = view.Camera->Eye;
  const TVector3f shift = view.ObjectTransform->Translation;
  const int32_t contexts = view.GetRCHandler()->Count();

  calc.Compute(Hole(), 0, 0, 0, 0, 0);
  EXPECT_TRUE(calc.Ok);
  // About 85 pixels across the hole at this distance.
  EXPECT_GT(calc.CameraHolePixels, 4000);
  // Nothing of the box lies in front of it.
  EXPECT_EQ(calc.CameraVisiblePixels, calc.CameraHolePixels);
  EXPECT_GT(calc.LaserHolePixels, 1000);
  EXPECT_EQ(calc.LaserVisiblePixels, calc.LaserHolePixels);
  EXPECT_GT(calc.LitAndSeenPixels, calc.CameraVisiblePixels * 95 / 100);
  EXPECT_LE(calc.LitAndSeenPixels, calc.CameraVisiblePixels);

  EXPECT_EQ(doc.ToImage(), before);
  EXPECT_EQ(view.Camera->Eye.X, eye.X);
  EXPECT_EQ(view.Camera->Eye.Z, eye.Z);
  EXPECT_EQ(view.ObjectTransform->Translation.X, shift.X);
  EXPECT_EQ(view.CurrentRC(), view.GetRCHandler()->GetContext(contexts - 1));
  // Its own context stays for the next judgement, and the same counts come
  // from the kept display list.
  EXPECT_EQ(view.GetRCHandler()->Count(), contexts + 1);
  const int32_t seen = calc.LitAndSeenPixels;
  calc.Compute(Hole(), 0, 0, 0, 0, 0);
  EXPECT_EQ(calc.LitAndSeenPixels, seen);
  // Released, it leaves the view's context list as it was, and makes its
  // context again for the next judgement.
  calc.Release();
  EXPECT_EQ(view.GetRCHandler()->Count(), contexts);
  calc.Compute(Hole(), 0, 0, 0, 0, 0);
  EXPECT_EQ(calc.LitAndSeenPixels, seen);
  calc.SetOpenGLWindow(nullptr);
  EXPECT_EQ(view.GetRCHandler()->Count(), contexts);
}

TEST_F(VisibilityCalculator, HolesTurnedAwayOrHiddenShowNothing) {
  // Half a turn of the table: the hole faces away from camera and laser.
  calc.Compute(Hole(), 0, 0, 0, std::numbers::pi, 0);
  EXPECT_TRUE(calc.Ok);
  EXPECT_EQ(calc.CameraHolePixels, 0);
  EXPECT_EQ(calc.LaserHolePixels, 0);
  EXPECT_EQ(calc.LitAndSeenPixels, 0);
  AddWall();
  calc.Compute(Hole(), 0, 0, 0, 0, 0);
  EXPECT_TRUE(calc.Ok);
  EXPECT_GT(calc.CameraHolePixels, 4000);
  EXPECT_EQ(calc.CameraVisiblePixels, 0);
  EXPECT_EQ(calc.LaserVisiblePixels, 0);
  EXPECT_EQ(calc.LitAndSeenPixels, 0);
}

TEST_F(VisibilityCalculator, NothingToJudgeWithoutCalibratedCameraLaserOrRenderer) {
  struct TCase {
    int32_t Camera, Laser;
    bool Renderer;
  };
  for (const TCase& c : {TCase{3, 0, true}, TCase{0, 3, true}, TCase{6, 0, true}, TCase{0, 0, false}}) {
    calc.SetRenderer(c.Renderer ? &renderer : nullptr);
    calc.Compute(Hole(), c.Camera, 0, 0, 0, c.Laser);
    EXPECT_FALSE(calc.Ok) << c.Camera << " " << c.Laser;
    EXPECT_EQ(calc.CameraHolePixels + calc.LaserHolePixels + calc.LitAndSeenPixels, 0);
  }
  calc.Compute(nullptr, 0, 0, 0, 0, 0);
  EXPECT_FALSE(calc.Ok);
}

// The share of the hole (as the camera's picture weights it) that camera 0
// sees and laser 0 lights, by Open3D's ray casting from a grid of points on
// the hole: towards the camera's eye, and against the laser's parallel view.
double RayCastShare(const TSysModel& model, TibVisibilityCaculator& calc) {
  std::vector<double> input{static_cast<double>(model.Facets.Count)};
  plantest::AppendTriangles(model, input);
  const TCamera& camera = calc.CameraView();
  const TCamera& laser = calc.LaserView();
  const TVector3f view = VectorSub3f(camera.Target, camera.Eye), light = VectorSub3f(laser.Target, laser.Eye);
  input.insert(input.end(), {camera.Eye.X, camera.Eye.Y, camera.Eye.Z, view.X, view.Y, view.Z, light.X, light.Y,
                             light.Z, -kHole, kHole, -kHole, kHole, kFace});
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
def vec(): return np.array([num(), num(), num()])
tris = np.array([[vec() for _ in range(3)] for _ in range(int(num()))])
eye, view, light = vec(), vec(), vec()
x0, x1, y0, y1, z = num(), num(), num(), num(), num()
view /= np.linalg.norm(view)
light /= np.linalg.norm(light)
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.core.Tensor(tris.reshape(-1, 3).astype(np.float32)),
                    o3d.core.Tensor(np.arange(3 * len(tris), dtype=np.uint32).reshape(-1, 3)))
g = 400
u = (np.arange(g) + 0.5) / g
X, Y = np.meshgrid(x0 + (x1 - x0) * u, y0 + (y1 - y0) * u)
P = np.stack([X.ravel(), Y.ravel(), np.full(X.size, z)], 1)
d = eye - P
dist = np.linalg.norm(d, axis=1)
d /= dist[:, None]
# The scene's ray queries answer nothing with this build of Open3D; its
# distance queries do, so each ray is marched by the distance to the
# nearest facet (sphere tracing) until it meets one or gets past its end.
def free(origins, dirs, reach):
    t = np.zeros(len(origins))
    open_ = np.ones(len(origins), bool)
    hit = np.zeros(len(origins), bool)
    for _ in range(3000):
        if not open_.any():
            break
        q = (origins[open_] + t[open_, None] * dirs[open_]).astype(np.float32)
        r = scene.compute_distance(o3d.core.Tensor(q)).numpy()
        idx = np.flatnonzero(open_)
        h = r < 2e-3
        hit[idx[h]] = True
        t[idx] += r
        open_[idx[h | (t[idx] >= reach[idx])]] = False
    return ~(hit | open_)
seen = free(P, d, dist)
lit = free(P, np.tile(-light, (len(P), 1)), np.full(len(P), 400.0))
# A patch's share of the picture: its turn towards the eye over the cube of
# its depth along the view.
w = (dist * d[:, 2]) / ((P - eye) @ view) ** 3
print((w * seen * lit).sum() / w.sum())
)";
  TTempDir work;
  const std::vector<double> out = testsupport::RunPythonNumbers(work, script, input);
  return out.empty() ? -1 : out[0];
}

TEST_F(VisibilityCalculator, LitAndSeenShareAgreesWithOpen3DRayCasting) {
  // A flap at the hole's -x rim shades it from camera 0 (at -x), one at its
  // -y rim from the laser, which looks slightly upwards.
  plantest::AddBox(model, {-kHole - 0.6f, -kHole - 1, kFace + 0.2f}, {-kHole - 0.2f, kHole + 1, kFace + 8}, 1);
  plantest::AddBox(model, {-kHole + 0.2f, -kHole - 0.6f, kFace + 0.2f}, {kHole + 1, -kHole - 0.2f, kFace + 20}, 1);
  calc.Compute(Hole(), 0, 0, 0, 0, 0);
  ASSERT_TRUE(calc.Ok);
  const double share = static_cast<double>(calc.LitAndSeenPixels) / calc.CameraHolePixels;
  const double expected = RayCastShare(model, calc);
  EXPECT_GT(expected, 0.3);
  EXPECT_LT(expected, 0.8);
  EXPECT_NEAR(share, expected, 0.02);
  std::printf("lit-and-seen share %.4f, ray cast %.4f\n", share, expected);
  // Behind a wall both read 0.
  AddWall();
  calc.Compute(Hole(), 0, 0, 0, 0, 0);
  EXPECT_EQ(calc.LitAndSeenPixels, 0);
  EXPECT_EQ(RayCastShare(model, calc), 0);
}

}  // namespace
