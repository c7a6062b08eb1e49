// The scan path through the planned motions: their order (by rotation, or
// a tour of the minimum spanning tree or of nearest neighbours over the
// travel times), the direction each linear run takes, and the times.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Exceptions.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanner/planning/kuTravelSalesmanUnit.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kMotionPlanningComponentAPathDegrees = 180 / std::numbers::pi;

// R raised by whole turns until it is not below Start.
double NotBelow(double r, double start) {
  if (r < start) r += kTurn * std::ceil((start - r) / kTurn);
  while (r < start) r += kTurn;
  return r;
}

struct TNode {
  double Rotation, Linear, Swing;
};

}  // namespace

void TkuMotionPlanningComponentA::PlanPath() {
  for (auto& motion : Motions) {
    if (motion->Configurations.empty()) continue;
    motion->PathRotation = NotBelow(motion->Configurations.front()->BestAxisPosition[0], StartPosition[0]);
  }
  const auto best = [](TkuMotion& m) -> TkuEvalOcclusion* {
    return m.Configurations.empty() ? nullptr : m.Configurations.front().get();
  };
  if (PathPlanning == 0) {
    std::stable_sort(Motions.begin(), Motions.end(),
                     [](const auto& a, const auto& b) { return a->PathRotation < b->PathRotation; });
    double previous = StartPosition[1];
    for (auto& motion : Motions) {
      TkuEvalOcclusion* c = best(*motion);
      if (c == nullptr) continue;
      const double start = -c->BestLinearStart, end = -c->BestLinearEnd;
      // The run begins at the end nearer to where the last one stopped.
      if (std::fabs(start - previous) < std::fabs(end - previous)) {
        c->BestLinearStart = start;
        c->BestLinearEnd = end;
      } else {
        c->BestLinearStart = end;
        c->BestLinearEnd = start;
      }
      previous = c->BestLinearEnd;
    }
    return;
  }
  if (PathPlanning != 1 && PathPlanning != 2) throw Exception("Unknown path planning strategy.");

  // Node 0 is where the path starts (in the planner's own linear sign, as
  // the motions' nodes are); motion k has its two ends at 2k + 1 and 2k + 2.
  std::vector<TNode> nodes{{StartPosition[0], -StartPosition[1], StartPosition[2]}};
  for (auto& motion : Motions) {
    const TkuEvalOcclusion* c = best(*motion);
    const double swing = c != nullptr ? c->BestAxisPosition[2] : 0;
    nodes.push_back({motion->PathRotation, c != nullptr ? c->BestLinearStart : 0, swing});
    nodes.push_back({motion->PathRotation, c != nullptr ? c->BestLinearEnd : 0, swing});
  }
  const int32_t count = static_cast<int32_t>(nodes.size());
  std::unique_ptr<TkuTravelSalesmanBase> tour;
  if (PathPlanning == 1)
    tour = std::make_unique<TkuTravelSalesmanMST>(count);
  else
    tour = std::make_unique<TkuTravelSalesmanNN>(count);
  const double rotationSpeed = MaxSpeed[0] * kTurn / 360, swingSpeed = MaxSpeed[2] * kTurn / 360;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j) {
      const TNode& a = nodes[static_cast<size_t>(i)];
      const TNode& b = nodes[static_cast<size_t>(j)];
      const bool sameMotion = i > 0 && (i - 1) / 2 == (j - 1) / 2;
      const double w =
          sameMotion
              ? 0.0
              : std::max({std::fabs(a.Swing - b.Swing) / swingSpeed, std::fabs(a.Linear - b.Linear) / MaxSpeed[1],
                          std::fabs(a.Rotation - b.Rotation) / rotationSpeed});
      tour->AddEdge(i, j, w);
    }
  tour->ComputeTour(0);
  // Each motion in the order the tour first reaches one of its ends, run
  // from that end (a tour need not visit a motion's two ends one after the
  // other).
  std::vector<std::unique_ptr<TkuMotion>> ordered;
  ordered.reserve(Motions.size());
  for (int32_t node : tour->Tour) {
    if (node <= 0) continue;
    auto& slot = Motions[static_cast<size_t>((node - 1) / 2)];
    if (!slot) continue;
    if (TkuEvalOcclusion* c = best(*slot)) {
      if (node % 2 == 0) std::swap(c->BestLinearStart, c->BestLinearEnd);
      c->BestLinearStart = -c->BestLinearStart;
      c->BestLinearEnd = -c->BestLinearEnd;
    }
    ordered.push_back(std::move(slot));
  }
  // A graph the tour could not walk whole keeps the rest in their order.
  for (auto& slot : Motions)
    if (slot) ordered.push_back(std::move(slot));
  Motions = std::move(ordered);
}

void TkuMotionPlanningComponentA::ComputePathTimes() {
  const size_t n = Motions.size();
  PathRotation.assign(2 * n + 1, 0);
  PathLinear.assign(2 * n + 1, 0);
  PathTime.assign(2 * n + 1, 0);
  TravelTime = ScanTime = 0;
  PathRotation[0] = StartPosition[0] * kMotionPlanningComponentAPathDegrees;
  PathLinear[0] = StartPosition[1];
  for (size_t k = 0; k < n; ++k) {
    const TkuMotion& m = *Motions[k];
    const TkuEvalOcclusion* c = m.Configurations.empty() ? nullptr : m.Configurations.front().get();
    PathRotation[2 * k + 1] = PathRotation[2 * k + 2] = m.PathRotation * kMotionPlanningComponentAPathDegrees;
    PathLinear[2 * k + 1] = c != nullptr ? c->BestLinearStart : 0;
    PathLinear[2 * k + 2] = c != nullptr ? c->BestLinearEnd : 0;
  }
  for (size_t i = 0; i + 1 < PathTime.size(); ++i) {
    const double linear = std::fabs(PathLinear[i + 1] - PathLinear[i]);
    if (i % 2 == 1) {
      PathTime[i] = linear / (ScanSpeed / 60.0);
      ScanTime += PathTime[i];
    } else {
      PathTime[i] = std::max(linear / MaxSpeed[1], std::fabs(PathRotation[i + 1] - PathRotation[i]) / MaxSpeed[0]);
      TravelTime += PathTime[i];
    }
  }
}
