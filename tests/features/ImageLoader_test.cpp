// The preview loader's thread with loads and renders of its own making: a
// newer request gives up the older load, the same file is not loaded twice,
// errors and a preview of no size, and an end in the middle of a load.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "features/qeDialogUnit.h"
#include "platform/Exceptions.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Picture.h"

namespace {

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { TMainThreadDispatcher::Instance().SetMainThread(std::this_thread::get_id()); }

  // A load of Steps progress steps, 1 ms each; "bad" files raise.
  void Load(const std::string& name, TAbortGauge& gauge) {
    {
      std::lock_guard<std::mutex> guard(lock);
      started.push_back(name);
    }
    if (name.find("bad") != std::string::npos) throw Exception("Cannot read " + name);
    const int steps = name.find("slow") != std::string::npos ? 3000 : 20;
    for (int i = 1; i <= steps; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      gauge.SetProgress(i * 100 / steps);
    }
    std::lock_guard<std::mutex> guard(lock);
    finished.push_back(name);
  }
  // The picture's first byte tells the file apart: its name's length.
  void Render(const std::string& name, TPicture& bitmap) {
    EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
    if (!bitmap.Empty()) bitmap.ScanLine(0)[0] = static_cast<uint8_t>(name.size());
    ++renders;
  }

  std::unique_ptr<TImageLoader> MakeLoader() {
    auto* current = &rendering;
    auto loader = std::make_unique<TImageLoader>(
        [this](TImageLoader&, const TPicture& bitmap, const std::string& error) {
          EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
          shown.push_back(error.empty() ? "picture " + std::to_string(bitmap.ScanLine(0)[0]) : "error " + error);
        },
        [this, current](const std::string& name, TAbortGauge& gauge) {
          Load(name, gauge);
          std::lock_guard<std::mutex> guard(lock);
          *current = name;
        },
        [this, current](TPicture& bitmap) {
          std::string name;
          {
            std::lock_guard<std::mutex> guard(lock);
            name = *current;
          }
          Render(name, bitmap);
        });
    loader->SetPreviewSize(8, 8);
    return loader;
  }

  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      TMainThreadDispatcher::Instance().WaitAndProcess(std::chrono::milliseconds(2));
      if (done()) return true;
    }
    return false;
  }
  std::vector<std::string> Started() {
    std::lock_guard<std::mutex> guard(lock);
    return started;
  }
  std::vector<std::string> Finished() {
    std::lock_guard<std::mutex> guard(lock);
    return finished;
  }

  std::mutex lock;
  std::vector<std::string> started, finished;
  std::string rendering;
  std::vector<std::string> shown;
  int renders = 0;
};

TEST_F(ImageLoaderTest, NewerRequestWinsAndTheSameFileIsNotLoadedTwice) {
  auto loader = MakeLoader();
  loader->Request("a-slow");
  ASSERT_TRUE(PumpUntil([&] { return loader->LoadsStarted() == 1; }));
  loader->Request("a-slow");
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(loader->LoadsStarted(), 1);
  loader->Request("b");
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(shown, (std::vector<std::string>{"picture 1"}));
  EXPECT_EQ(Started(), (std::vector<std::string>{"a-slow", "b"}));
  EXPECT_EQ(Finished(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(renders, 1);
  // The shown file again: nothing happens.
  loader->Request("b");
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(loader->LoadsStarted(), 2);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ImageLoaderTest, ErrorsAreShownAndAPreviewOfNoSizeIsNotDrawn) {
  auto loader = MakeLoader();
  loader->Request("bad file");
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown.back(), "error Cannot read bad file");
  EXPECT_EQ(renders, 0);

  loader->SetPreviewSize(0, 0);
  loader->Request("tiny");
  ASSERT_TRUE(PumpUntil([&] { return Finished().size() == 1; }));
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(renders, 0);
  EXPECT_EQ(shown.size(), 1u);

  // A request of nothing gives up the running load and shows nothing.
  loader->SetPreviewSize(8, 8);
  loader->Request("c-slow");
  ASSERT_TRUE(PumpUntil([&] { return loader->LoadsStarted() == 3; }));
  loader->Request("");
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(Finished().size(), 1u);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ImageLoaderTest, EndingDuringALoadStopsAtItsNextStep) {
  auto loader = MakeLoader();
  loader->Request("d-slow");
  ASSERT_TRUE(PumpUntil([&] { return loader->LoadsStarted() == 1; }));
  const auto before = std::chrono::steady_clock::now();
  loader.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  EXPECT_TRUE(Finished().empty());
  EXPECT_TRUE(shown.empty());
}

TEST(AbortGauge, RaisesTheSilentCancelAtTheNextChange) {
  TAbortGauge gauge;
  gauge.SetProgress(10);
  gauge.SetAborted(true);
  gauge.SetProgress(10);  // no change, no repaint
  EXPECT_THROW(gauge.SetProgress(11), EAbort);
}

}  // namespace
