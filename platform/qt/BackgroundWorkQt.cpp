#include "platform/qt/BackgroundWorkQt.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Work that ends sooner shows no window.
constexpr int kShowAfterMs = 400;
constexpr int kTickMs = 100;

}  // namespace

void TQtBackgroundRunner::Run(TBackgroundWork& state, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  {
    QProgressDialog dialog(QString::fromStdString(state.Caption), QStringLiteral("Cancel"), 0, 0,
                           QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("BackgroundWorkProgress"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QTimer::singleShot(kShowAfterMs, &dialog, [&] {
      if (!done) dialog.show();
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
      state.Cancelled = true;
      dialog.setLabelText(QString::fromStdString(state.Caption) + QStringLiteral(" (cancelling)"));
      dialog.show();
    });
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kTickMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (done) {
        loop.quit();
        return;
      }
      const int64_t total = state.Total, moved = state.Done;
      if (total > 0) {
        dialog.setMaximum(1000);
        dialog.setValue(static_cast<int>(std::clamp<int64_t>(moved * 1000 / total, 0, 999)));
      }
      if (state.OnTick) state.OnTick();
    });
    timer.start();
    if (!done) loop.exec();
  }
  worker.join();
}
