/*
 * Keeps a list of overlay pictures, decides which are visible and draws them at their anchors. Add
 * loads the pixels once, ShowOverlay and SetAllowMultiple change only the visible flags, and
 * DrawAll works out each position from the view's current size, so overlays follow a resize.
 */
#include "view/dovOverlayHandlerUnit.h"

#include "foundation/util/FileUtils.h"
#include "meshops/ImageFileUnit.h"
#include "view/drawing/ImageFileUnitDraw.h"
#include "view/wyOpenGLWindowComponentA.h"

// The list owns the overlay. The returned pointer stays valid as the list grows, since only the
// owning pointers move, and ends with Clear or the handler.
TdovOverlay* TdovOverlayHandler::Add(const std::string& fileName, TColor transparentColor, uint8_t alpha,
                                     uint8_t anchor) {
  auto overlay = std::make_unique<TdovOverlay>();
  overlay->FileName = fileName;
  overlay->Anchor = anchor;
  const std::string path = NativePath(fileName);
  if (FileExists(path)) {
    try {
      LoadRGBAImage(path, transparentColor, alpha, overlay->Height, overlay->Width, overlay->Pixels);
    } catch (const std::exception&) {
      // A damaged overlay file shows nothing, like a missing one.
      overlay->Pixels.clear();
      overlay->Width = overlay->Height = 0;
    }
  }
  FOverlays.push_back(std::move(overlay));
  return FOverlays.back().get();
}

TdovOverlay* TdovOverlayHandler::GetOverlay(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FOverlays[static_cast<size_t>(index)].get();
}

void TdovOverlayHandler::SetAllowMultiple(bool value) {
  if (FAllowMultiple && !value)
    for (auto& overlay : FOverlays) overlay->Visible = false;
  FAllowMultiple = value;
}

// Hiding comes before the index is looked up, so in single mode an index such as -1 hides
// everything.
void TdovOverlayHandler::ShowOverlay(int32_t index, bool visible) {
  if (!FAllowMultiple)
    for (auto& overlay : FOverlays) overlay->Visible = false;
  if (TdovOverlay* overlay = GetOverlay(index)) overlay->Visible = visible;
}

void TdovOverlayHandler::PlaceOverlay(const TdovOverlay& overlay, int32_t& x, int32_t& y) const {
  const int32_t w = FView != nullptr ? FView->GetViewWidth() : 0, h = FView != nullptr ? FView->GetViewHeight() : 0;
  // The column is the anchor modulo 3: a picture 200 wide in a view 800 wide gets x = 0, 300 or
  // 600. Anchors above 8 are centred both ways.
  switch (overlay.Anchor) {
    case 0:
    case 3:
    case 6:
      x = 0;
      break;
    case 2:
    case 5:
    case 8:
      x = w - overlay.Width;
      break;
    default:
      x = (w - overlay.Width) / 2;
  }
  if (overlay.Anchor <= 2)
    y = 0;
  else if (overlay.Anchor >= 6 && overlay.Anchor <= 8)
    y = h - overlay.Height;
  else
    y = (h - overlay.Height) / 2;
}

void TdovOverlayHandler::DrawAll() {
  if (FView == nullptr) return;
  // Drawn in list order with the depth test off, so a later overlay covers an earlier one where
  // they overlap.
  for (auto& overlay : FOverlays) {
    if (!overlay->Visible || !overlay->HasPicture()) continue;
    int32_t x = 0, y = 0;
    PlaceOverlay(*overlay, x, y);
    DrawImageInView(x, y, overlay->Width, *FView, overlay->Pixels, overlay->Height);
  }
}
