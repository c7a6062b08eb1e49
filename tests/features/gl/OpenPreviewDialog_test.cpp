// The open dialog's model preview on the X server: only the newest
// selection's model shows, the file being loaded is not loaded again, a
// folder, a vanished file and a text file clear the preview or say "Not
// available", and closing during a load of a million-facet model ends the
// loader before the load is through.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QWindow>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "features/qeDialogUnit.h"
#include "features/qt/qeDialogUnitQt.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MainThreadDispatcher.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"

// Exported by Qt's core library; runs and forgets Qt's clean-up routines.
void qt_call_post_routines();

namespace {

// The file dialog fills Qt's icon cache, a static made after the test
// application (also a static) and so gone before the application's
// destructor would clear it at exit: the clean-up runs once the tests are
// over instead, while everything is still there.
class TQtCleanUpBeforeExit : public ::testing::Environment {
 public:
  void TearDown() override {
    // The previews' off-screen contexts loaded driver modules after the
    // dialogs were shown.
    PinGLDriverModules();
    if (QCoreApplication::instance()) qt_call_post_routines();
  }
};
::testing::Environment* const kQtCleanUpBeforeExit = ::testing::AddGlobalTestEnvironment(new TQtCleanUpBeforeExit);

// A binary STL of a flat grid of about a million facets.
void WriteLargeStl(const std::string& path) {
  constexpr int n = 708;
  std::ofstream out(path, std::ios::binary);
  char header[80] = {};
  out.write(header, 80);
  const uint32_t count = 2u * n * n;
  out.write(reinterpret_cast<const char*>(&count), 4);
  std::vector<char> record(50, 0);
  auto put = [&](int at, float x, float y) {
    const float v[3] = {x, y, 0};
    std::memcpy(record.data() + 12 + at * 12, v, 12);
  };
  const float normal[3] = {0, 0, 1};
  std::memcpy(record.data(), normal, 12);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      put(0, x, y), put(1, x + 1, y), put(2, x + 1, y + 1);
      out.write(record.data(), 50);
      put(0, x, y), put(1, x + 1, y + 1), put(2, x, y + 1);
      out.write(record.data(), 50);
    }
}

class OpenPreviewDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TTempDir();
    WriteLargeStl(dir->File("large.stl"));
    TSysModel ball;
    meshfix::MakeSphere(ball, 2);
    ball.SaveToSTLFile(dir->File("ball.stl"), nullptr);
    std::ofstream(dir->File("notes.txt")) << "not a model\n";
    QDir().mkpath(QString::fromStdString(dir->File("folder")));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  void SetUp() override {
    QtTestApp();
    dialog = std::make_unique<TOpenPictureDialogThread>();
    dialog->setDirectory(QString::fromStdString(dir->Path().string()));
    dialog->OnModelLoaded = [this](TSysModel& m) {
      std::lock_guard<std::mutex> guard(lock);
      loaded.push_back(m.Facets.Count);
    };
    dialog->OnPreviewLoaded = [this](TOpenPictureDialogThread&, const TPicture&, std::string& caption) {
      ++previews;
      caption = "preview " + std::to_string(previews);
    };
    dialog->resize(760, 420);
    dialog->show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && (dialog->windowHandle() == nullptr || !dialog->windowHandle()->isExposed()))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    PinGLDriverModules();
    ASSERT_NE(dialog->Loader(), nullptr);
  }
  void TearDown() override { dialog.reset(); }

  // Events and the loader's main-thread calls, until Done or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      TMainThreadDispatcher::Instance().ProcessPending();
      if (done()) return true;
    }
    return false;
  }
  void Select(const std::string& name) { emit dialog->currentChanged(QString::fromStdString(dir->File(name))); }
  std::vector<int32_t> Loaded() {
    std::lock_guard<std::mutex> guard(lock);
    return loaded;
  }

  static TTempDir* dir;
  std::unique_ptr<TOpenPictureDialogThread> dialog;
  std::mutex lock;
  std::vector<int32_t> loaded;
  int previews = 0;
};

TTempDir* OpenPreviewDialogTest::dir = nullptr;

TEST_F(OpenPreviewDialogTest, OnlyTheNewestSelectionShowsAndTheLoadingFileIsNotLoadedAgain) {
  TImageLoader& loader = *dialog->Loader();
  Select("large.stl");
  EXPECT_EQ(dialog->Caption(), "Loading...");
  ASSERT_TRUE(PumpUntil([&] { return loader.LoadsStarted() == 1; }));
  // The file being loaded, selected again: its load goes on (an abort
  // would start it again at once).
  Select("large.stl");
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(loader.LoadsStarted(), 1);
  Select("ball.stl");
  ASSERT_TRUE(PumpUntil([&] { return previews == 1; }));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(loader.LoadsStarted(), 2);
  EXPECT_EQ(Loaded(), (std::vector<int32_t>{320})) << "the large model's load was given up";
  EXPECT_EQ(dialog->Caption(), "preview 1");
  const TPicture& picture = dialog->Picture();
  ASSERT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Width(), picture.Height());
  EXPECT_EQ(picture.Width(), loader.PreviewWidth());
  // Grey ball on white.
  const uint8_t* corner = picture.ScanLine(0);
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 3 * 255);
  const uint8_t* centre = picture.ScanLine(picture.Height() / 2) + picture.Width() / 2 * 3;
  EXPECT_LT(centre[0] + centre[1] + centre[2], 3 * 240);
  QDir().mkpath(testsupport::TestOutputDir());
  dialog->grab().save(QString(testsupport::TestOutputDir()) + "/open-preview-dialog.png");

  // The shown file again changes nothing.
  Select("ball.stl");
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(loader.LoadsStarted(), 2);
  EXPECT_EQ(previews, 1);
}

TEST_F(OpenPreviewDialogTest, FoldersVanishedAndTextFilesShowNoPicture) {
  TImageLoader& loader = *dialog->Loader();
  Select("ball.stl");
  ASSERT_TRUE(PumpUntil([&] { return previews == 1; }));
  ASSERT_FALSE(dialog->Picture().Empty());
  for (const char* nothing : {"folder", "vanished.stl"}) {
    SCOPED_TRACE(nothing);
    const int32_t loads = loader.LoadsStarted();
    Select(nothing);
    EXPECT_TRUE(dialog->Caption().isEmpty());
    EXPECT_TRUE(dialog->Picture().Empty());
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(loader.LoadsStarted(), loads);
  }
  Select("notes.txt");
  ASSERT_TRUE(PumpUntil([&] { return dialog->Caption() == "Not available"; }, 20000))
      << dialog->Caption().toStdString();
  EXPECT_TRUE(dialog->Picture().Empty());
  // The ball once more, after the preview was cleared: loaded again.
  Select("ball.stl");
  ASSERT_TRUE(PumpUntil([&] { return previews == 2; }));
  EXPECT_FALSE(dialog->Picture().Empty());
}

TEST_F(OpenPreviewDialogTest, ClosingDuringALoadEndsTheLoader) {
  Select("large.stl");
  ASSERT_TRUE(PumpUntil([&] { return dialog->Loader()->LoadsStarted() == 1; }));
  dialog->reject();
  EXPECT_EQ(dialog->Loader(), nullptr) << "the loader's thread has ended";
  EXPECT_EQ(previews, 0);
  // The load stopped at one of its progress steps, before it was through.
  EXPECT_TRUE(Loaded().empty());
}

}  // namespace
