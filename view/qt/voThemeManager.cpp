#include "view/qt/voThemeManager.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QLabel>

#include "foundation/util/FileUtils.h"

namespace {

struct TThemeKind {
  const char* File;
  QColor Background;
};

const TThemeKind kKinds[3] = {
    {"LowerRightBackground1.bmp", QColor(255, 255, 255)},
    {"GroupPanelBackground1.bmp", QColor(99, 117, 214)},
    {"GroupPanelWireFrameBackground1.jpg", QColor(255, 255, 255)},
};

// The picture keeps its place at the control's edges as the control resizes.
class TThemeImage : public QLabel {
 public:
  TThemeImage(QWidget* control, int32_t kind) : QLabel(control), kind_(kind) {
    setObjectName(QStringLiteral("ThemeBackground"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    control->installEventFilter(this);
    Place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) Place();
    return QLabel::eventFilter(watched, event);
  }

 private:
  void Place() {
    QWidget* control = parentWidget();
    switch (kind_) {
      case tkLowerRight:
        setGeometry(control->width() - 256, control->height() - 256, 256, 256);
        break;
      case tkGroupPanel:
        setGeometry(0, 0, control->width(), 974);
        break;
      default:
        setGeometry(0, 0, 800, 600);
        break;
    }
  }

  int32_t kind_;
};

bool IsPanel(const QWidget* control) {
  if (control->metaObject() == &QWidget::staticMetaObject) return true;
  return qobject_cast<const QFrame*>(control) && !qobject_cast<const QLabel*>(control) &&
         !qobject_cast<const QAbstractScrollArea*>(control);
}

}  // namespace

const QPixmap* TvoThemeManager::Picture(int32_t kind) {
  if (kind < 0 || kind > 2) return nullptr;
  auto k = static_cast<size_t>(kind);
  if (!tried_[k]) {
    tried_[k] = true;
    std::string file = GetApplicationDir() + ThemeFolder + "/" + kKinds[k].File;
    QPixmap picture;
    if (FileExists(file) && picture.load(QString::fromStdString(file))) pictures_[k] = picture;
  }
  return pictures_[k] ? &*pictures_[k] : nullptr;
}

void TvoThemeManager::ApplyThemeBackground(QWidget* control, int32_t kind) {
  const QPixmap* picture = control ? Picture(kind) : nullptr;
  if (!picture) return;
  auto* image = new TThemeImage(control, kind);
  image->setPixmap(*picture);
  image->setScaledContents(kind == tkGroupPanel);
  image->lower();
  image->show();
  if (control->isWindow() || IsPanel(control)) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, kKinds[kind].Background);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
  }
}
