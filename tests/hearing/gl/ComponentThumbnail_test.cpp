// The palette thumbnails of the placement components under a real OpenGL
// context: a model file gives a 24 x 24 picture that shows more than the
// background, a missing file a blank one, and a file that cannot be read
// the renderer's error.

#include <gtest/gtest.h>

#include <QDir>
#include <fstream>
#include <set>
#include <string>

#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/qt/dovComponentThumbnailQt.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"

namespace {

std::set<uint32_t> Colours(const TPicture& p) {
  std::set<uint32_t> colours;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const uint8_t* q = p.ScanLine(y) + x * p.BytesPerPixel();
      colours.insert(uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16));
    }
  return colours;
}

class ComponentThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    PinGLDriverModules();
    InstallComponentThumbnailRenderer();
  }
  void TearDown() override { SetComponentThumbnailRenderer(nullptr); }
  TTempDir dir_;
};

}  // namespace

TEST_F(ComponentThumbnailTest, AModelFileShowsOnTheButtonFace) {
  const std::string file = dir_.File("part.stl");
  component_test::WriteBox(file, {0, 0, 0}, {2, 3, 1});
  for (const char* cls : {"THearingInstrumentExtraElectronicsComponent", "THearingInstrumentFaceplateComponent"}) {
    SCOPED_TRACE(cls);
    auto c = component_test::NewComponent(cls);
    c->SetVisualModel(file);
    TPicture* picture = c->GetThumbnail();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 24);
    EXPECT_EQ(picture->Height(), 24);
    EXPECT_GT(Colours(*picture).size(), 2u);
    EXPECT_EQ(c->GetThumbnail(), picture);  // kept
    QDir().mkpath(testsupport::TestOutputDir());
    picture->SaveToFile(std::string(testsupport::TestOutputDir()) + "/component-thumbnail-" + cls + ".bmp");
    // Dropped with the loaded model when the name changes; the new file is missing.
    c->GetVisualSysModel();
    c->SetVisualModel(dir_.File("other.stl"));
    EXPECT_EQ(Colours(*c->GetThumbnail()).size(), 1u);
  }
}

TEST_F(ComponentThumbnailTest, AMissingFileLeavesItBlankAndAnUnreadableOneIsNamed) {
  TdovFreeFloatingComponent missing;
  missing.SetVisualModel(dir_.File("missing.stl"));
  ASSERT_NE(missing.GetThumbnail(), nullptr);
  EXPECT_EQ(Colours(*missing.GetThumbnail()), (std::set<uint32_t>{0xFFFFFF}));

  const std::string broken = dir_.File("broken.stl");
  std::ofstream(broken) << "not a model";
  TdovFreeFloatingComponent unreadable;
  unreadable.SetVisualModel(broken);
  try {
    unreadable.GetThumbnail();
    ADD_FAILURE() << "no error for an unreadable file";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Unable to load file " + broken), std::string::npos) << e.what();
  }
}
