/*
 * Writes the icon module's images to disk as PNG files, then hands the skin a function that maps
 * an image index to its file.
 */
#include "hearing/skin/qt/EKSkinModellingToolbarsQt.h"

#include <QDir>
#include <QImage>
#include <QString>

#include "hearing/shell/qt/EKSkinModellingIconModuleUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"

namespace {

// Index 7 gives "Image07.png", 12 gives "Image12.png" and 100 gives "Image100.png".
std::string GlyphFile(const std::string& folder, int32_t index) {
  const std::string number = std::to_string(index);
  return folder + "/Image" + (index < 10 ? "0" : "") + number + ".png";
}

}  // namespace

bool ShowIconModuleGlyphs(TekSkinModelling& skin, const TEKSkinModellingIconModule& module, const std::string& folder) {
  if (!QDir().mkpath(QString::fromStdString(folder))) return false;
  const TImageList& list = module.ImageList1;
  for (int32_t index = 0; index < list.Count(); ++index) {
    QImage glyph(list.Width(), list.Height(), QImage::Format_ARGB32);
    ImageListBitmap(list, index, glyph);
    // Leaving here keeps the pictures already written, but IconFile is still untouched because it
    // is set only after the whole loop succeeds.
    if (!glyph.save(QString::fromStdString(GlyphFile(folder, index)), "PNG")) return false;
  }
  const int32_t count = list.Count();
  // Folder and count are captured by value because the function outlives this call; an index
  // outside the list gives an empty name.
  auto imageFile = [folder, count](int32_t index) {
    return index >= 0 && index < count ? GlyphFile(folder, index) : std::string();
  };
  skin.IconFile = imageFile;
  return true;
}
