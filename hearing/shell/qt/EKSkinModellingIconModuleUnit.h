#pragma once
// The hearing-shell skin's pictures: ImageList1 holds the 45 glyphs of 30 x
// 30 pixels that its process, view and active-transform buttons show, by the
// image index each button names (2 open, 24 plane cut and offset, 7 vent,
// 15 view ear, 27 and 28 the super-user button off and on, ...); indexes no
// button names hold a plain frame. ImageList_ApplicationIcon holds the
// 16 x 16 window icon. The glyphs are drawn when the module is made, so
// they need no files.

#include "platform/ObjectRoot.h"
#include "view/qt/ImageListQt.h"

class TEKSkinModellingIconModule : public TObject {
 public:
  static constexpr int kImageCount = 45;
  static constexpr int kImageSize = 30;

  TEKSkinModellingIconModule();

  TImageList ImageList1{kImageSize, kImageSize};
  TImageList ImageList_ApplicationIcon{16, 16};
};
