#pragma once
// Pictures that a skin shows over a document's 3-D view at one of nine
// places, one at a time or several together.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/RGBAImageUnit.h"
#include "platform/ObjectRoot.h"

class TwyOpenGLWindowComponentA;

class TdovOverlay : public TObject {
 public:
  TRGBAPixels Pixels;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string FileName;
  // 0 top-left, 1 top-centre, 2 top-right, 3 middle-left, 4 centre,
  // 5 middle-right, 6 bottom-left, 7 bottom-centre, 8 bottom-right.
  uint8_t Anchor = 0;
  bool Visible = false;
  bool HasPicture() const { return !Pixels.empty(); }
};

class TdovOverlayHandler : public TObject {
 public:
  explicit TdovOverlayHandler(TwyOpenGLWindowComponentA* view) : FView(view) {}

  // A new hidden overlay from a bitmap file: TransparentColor is the key
  // colour, Alpha the opacity of the other pixels. A missing or unreadable
  // file gives an overlay without a picture.
  TdovOverlay* Add(const std::string& fileName, TColor transparentColor, uint8_t alpha, uint8_t anchor);
  int32_t Count() const { return static_cast<int32_t>(FOverlays.size()); }
  // Drops every overlay.
  void Clear() { FOverlays.clear(); }
  // Null outside 0 .. count - 1.
  TdovOverlay* GetOverlay(int32_t index) const;
  bool GetAllowMultiple() const { return FAllowMultiple; }
  // Turning it off hides every overlay.
  void SetAllowMultiple(bool value);
  // Without AllowMultiple every overlay is hidden first. An index outside
  // the list changes nothing more.
  void ShowOverlay(int32_t index, bool visible);
  // The window's top-left position of an overlay's picture (Y from the top).
  void PlaceOverlay(const TdovOverlay& overlay, int32_t& x, int32_t& y) const;
  // Every visible overlay that has a picture; the context is current.
  void DrawAll();

 private:
  TwyOpenGLWindowComponentA* FView;
  std::vector<std::unique_ptr<TdovOverlay>> FOverlays;
  bool FAllowMultiple = false;
};
