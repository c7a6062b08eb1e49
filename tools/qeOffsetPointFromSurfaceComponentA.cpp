/*
 * Copies the input points into new output points, gives each one on a facet the unit sum of that
 * facet's area-weighted vertex normals, and moves the chosen range along the normals by Offset.
 * When either extend length is positive, the chain then grows by two points and its outermost ones
 * are pushed along the end steps. Run throws on bad settings; Execute turns that into a result
 * code and shows the message.
 */
#include "tools/qeOffsetPointFromSurfaceComponentA.h"

#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TqeOffsetPointFromSurfaceComponentA);

namespace {

TVector3f UnitOrZero(const TVector3f& v) { return VectorLength3f(v) > 0 ? VectorNormalize3f(v) : TVector3f{0, 0, 0}; }

}  // namespace

int32_t TqeOffsetPointFromSurfaceComponentA::Execute() {
  SetProgressPercent(0);
  const int32_t result = RunGuarded([this] { Run(); });
  if (result != 0) ShowMessageWide(MessageText);
  return result;
}

void TqeOffsetPointFromSurfaceComponentA::Run() {
  if (!IModel) throw Exception("The IModel must never be NIL");
  if (StartPointExtendLength < 0 || EndPointExtendLength < 0)
    throw Exception("Extend length needs to be zero or positive");
  if (!InputPoints || !OutputPoints) throw Exception("The point lists must be given");
  IModel->BuildVertexFacetLinks(/*UsePool=*/true);
  const int32_t m = static_cast<int32_t>(InputPoints->size());
  // Points already in the list stay in front; q below counts from this position.
  const size_t base = OutputPoints->size();
  for (const TSurfacePoint* in : *InputPoints) {
    auto* out = new TSurfacePoint(in->Position, in->Facet);
    OutputPoints->push_back(out);
    // Without a facet the normal stays zero, so the offset below does not move the point.
    if (!in->Facet) continue;
    TVector3f sum{0, 0, 0};
    for (TSysVertex* v : in->Facet->Vertex) {
      TVector3f n;
      EstimateVertexNormal(v, /*AreaWeighted=*/true, n);
      sum = VectorAdd3f(sum, n);
    }
    out->Normal = UnitOrZero(sum);
  }
  auto q = [&](int32_t i) { return (*OutputPoints)[base + size_t(i)]; };
  // With m = 5 and one point kept at each end, i runs from 1 to 3. The inner test covers negative
  // settings.
  for (int32_t i = StartPointsNotOffset; i <= m - EndPointsNotOffset - 1; ++i)
    if (i >= 0 && i < m) q(i)->Position = VectorAdd3f(q(i)->Position, VectorScale3f(q(i)->Normal, Offset));
  SetProgressPercent(50);
  if (m == 0 || !(StartPointExtendLength > 0 || EndPointExtendLength > 0)) return;
  // The chain becomes P0, P0, P1, ..., P(m-2), L, L: both ends doubled, so
  // that each can be pushed out along the chain's last step.
  const TVector3f last = q(m - 1)->Position;
  OutputPoints->push_back(new TSurfacePoint(last, nullptr));
  OutputPoints->push_back(new TSurfacePoint(last, nullptr));
  // Runs backwards so that each point is read before it is overwritten: P0, P1, P2, L, L becomes
  // P0, P0, P1, L, L.
  for (int32_t i = m - 1; i >= 1; --i) {
    q(i)->Position = q(i - 1)->Position;
    q(i)->Normal = q(i - 1)->Normal;
    q(i)->Facet = q(i - 1)->Facet;
  }
  const int32_t n = m + 2;
  if (StartPointExtendLength > 0) {
    // For a chain of one point the neighbours coincide, so d is zero and nothing moves.
    const TVector3f d = UnitOrZero(VectorSub3f(q(1)->Position, q(2)->Position));
    q(0)->Position = VectorAdd3f(q(0)->Position, VectorScale3f(d, StartPointExtendLength));
  }
  if (EndPointExtendLength > 0) {
    const TVector3f d = UnitOrZero(VectorSub3f(q(n - 2)->Position, q(n - 3)->Position));
    q(n - 1)->Position = VectorAdd3f(q(n - 1)->Position, VectorScale3f(d, EndPointExtendLength));
  }
  SetProgressPercent(100);
}
