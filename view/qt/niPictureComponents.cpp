#include "view/qt/niPictureComponents.h"

#include <QPixmap>

#include "foundation/util/FileUtils.h"
#include "foundation/util/ProgramFolderFiles.h"

std::string ProgramFolderFile(const std::string& fileName) { return FindProgramFolderFile(fileName); }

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
