#include "features/qt/HelpFormUnit.h"

#include <QFrame>
#include <QVBoxLayout>

#include "foundation/util/FileUtils.h"
#include "platform/ShellOpen.h"

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Help on current item"));
  PanelAvi = new QFrame(this);
  PanelAvi->setObjectName(QStringLiteral("PanelAvi"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PanelAvi);
  resize(320, 240);
}

std::string THelpForm::MovieFile() const {
  if (FAviFileName.empty()) return {};
  if (FileExists(FAviFileName)) return FAviFileName;
  std::string below = GetApplicationDir() + NativePath(FAviFileName);
  return FileExists(below) ? below : std::string();
}

bool THelpForm::PlayAvi() {
  std::string file = MovieFile();
  if (file.empty()) return false;
  // The desktop's player shows the movie in a window of its own and gives no
  // word when it ends, so this window stays hidden.
  return ShellOpen(file);
}

void THelpForm::MediaNotify() {
  FAviFileName.clear();
  hide();
}
