#pragma once
// Scope guards shared by the clean-up passes: working marks that are clear
// on every way out, and a facet-removing hook that gives the model its
// previous handler back.

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/kuMeshCleanUpUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace cleanup {

constexpr uint32_t kMark40 = 0x40;
constexpr uint32_t kMark80 = 0x80;

// Clears Bits on every facet of the model now and again when it goes.
class TFacetMarks {
 public:
  TFacetMarks(TSysModel* Model, uint32_t Bits) : model_(Model), bits_(Bits) { model_->Facets.AndFlags(~bits_); }
  ~TFacetMarks() { model_->Facets.AndFlags(~bits_); }
  TFacetMarks(const TFacetMarks&) = delete;
  TFacetMarks& operator=(const TFacetMarks&) = delete;

 private:
  TSysModel* model_;
  uint32_t bits_;
};

// Clears Bits on the listed elements when it goes; for walks that mark only
// what they reach. Nothing listed may be freed while the guard lives.
template <class Element>
class TListedMarks {
 public:
  explicit TListedMarks(uint32_t Bits) : bits_(Bits) {}
  ~TListedMarks() {
    for (Element* e : Items) e->Flags &= ~bits_;
  }
  TListedMarks(const TListedMarks&) = delete;
  TListedMarks& operator=(const TListedMarks&) = delete;
  void Mark(Element* e) {
    e->Flags |= bits_;
    Items.push_back(e);
  }
  bool Marked(const Element* e) const { return (e->Flags & bits_) != 0; }
  std::vector<Element*> Items;

 private:
  uint32_t bits_;
};

// Routes one of the model's facet events through Handler while it lives,
// the previous handler still hearing every event, and gives the event its
// previous handler back afterwards.
class TFacetEventHook {
 public:
  TFacetEventHook(TSysFacetEvent& Event, std::function<void(TSysFacet*)> Handler)
      : event_(Event), previous_(std::move(Event)), handler_(std::move(Handler)) {
    event_ = [this](TSysFacet* f) {
      handler_(f);
      if (previous_) previous_(f);
    };
  }
  ~TFacetEventHook() { event_ = std::move(previous_); }
  TFacetEventHook(const TFacetEventHook&) = delete;
  TFacetEventHook& operator=(const TFacetEventHook&) = delete;

 private:
  TSysFacetEvent& event_;
  TSysFacetEvent previous_;
  std::function<void(TSysFacet*)> handler_;
};

// The facet-removing event through a delete helper.
class TFacetRemovingHook : public TFacetEventHook {
 public:
  TFacetRemovingHook(TSysModel* Model, TFacetDeleteHelper& Helper)
      : TFacetEventHook(Model->OnFacetRemoving, [&Helper](TSysFacet* f) { Helper.FacetRemoving(f); }) {}
};

// The facet's corner that is neither A nor B (nil when there is none).
inline TSysVertex* ThirdCorner(const TSysFacet* F, const TSysVertex* A, const TSysVertex* B) {
  for (TSysVertex* c : F->Vertex)
    if (c != A && c != B) return c;
  return nullptr;
}

// The normal-turn limit of a pass's MaxAngle (degrees); false when no test
// is made (above 90 degrees).
inline bool NormalTestLimit(float MaxAngle, float& CosLimit) {
  CosLimit = MaxAngle < 90 ? static_cast<float>(std::cos(MaxAngle * 3.14159265358979323846 / 180.0)) : 0.0f;
  return MaxAngle <= 90;
}

}  // namespace cleanup
