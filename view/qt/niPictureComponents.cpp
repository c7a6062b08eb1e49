#include "view/qt/niPictureComponents.h"

#include <QPixmap>

#include "foundation/util/FileUtils.h"

std::string ProgramFolderFile(const std::string& fileName) {
  if (fileName.empty()) return {};
  std::string full = GetApplicationDir() + NativePath(fileName);
  return FileExists(full) ? full : std::string();
}

namespace {

bool LoadPicture(const std::string& fileName, QPixmap& picture) {
  std::string full = ProgramFolderFile(fileName);
  return !full.empty() && picture.load(QString::fromStdString(full));
}

}  // namespace

TniImageComponentA::TniImageComponentA(QWidget* parent) : QLabel(parent) {}

void TniImageComponentA::SetFilename(const std::string& fileName) {
  filename_ = fileName;
  QPixmap picture;
  if (LoadPicture(fileName, picture)) setPixmap(picture);
}

TniBitBtnComponentA::TniBitBtnComponentA(QWidget* parent) : QPushButton(parent) {}

void TniBitBtnComponentA::SetFilename(const std::string& fileName) {
  filename_ = fileName;
  QPixmap picture;
  if (!LoadPicture(fileName, picture)) return;
  setIcon(QIcon(picture));
  setIconSize(picture.size());
}
