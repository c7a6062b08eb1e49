#pragma once
// A picture and a bitmap button that load their picture from a file in the
// program folder, named relative to it ("Images\Logo.bmp" or
// "Images/Logo.bmp").

#include <QLabel>
#include <QPushButton>
#include <string>

#include "platform/ObjectRoot.h"

// The file's full name below the program folder (its folders and file
// matched without regard to case where the exact spelling is missing);
// empty when no such file exists.
std::string ProgramFolderFile(const std::string& fileName);

class TniImageComponentA : public QLabel, public TObject {
  Q_OBJECT
 public:
  explicit TniImageComponentA(QWidget* parent = nullptr);
  std::string GetFilename() const { return filename_; }
  // Stores the name; a picture that exists and can be read replaces the
  // current one, otherwise the current one stays.
  void SetFilename(const std::string& fileName);

 private:
  std::string filename_;
};

class TniBitBtnComponentA : public QPushButton, public TObject {
  Q_OBJECT
 public:
  explicit TniBitBtnComponentA(QWidget* parent = nullptr);
  std::string GetFilename() const { return filename_; }
  // Stores the name; a picture that exists and can be read becomes the glyph.
  void SetFilename(const std::string& fileName);

 private:
  std::string filename_;
};
