#pragma once
// The bookkeeping every calibration model shares in a Levenberg-Marquardt
// fit: its parameters sit at a start index of one vector of the whole fit,
// and a model rebuilds its derived tables only when the values it was
// handed differ from the last ones.

#include <cstddef>
#include <cstdint>
#include <vector>

using TParameterVector = std::vector<double>;

// The position of the first of Count parameters, with V lengthened to hold
// them. EInvalidArgument "<unit>: negative parameter index" for Index < 0.
size_t PrepareParameterSlots(TParameterVector& v, int32_t index, size_t count, const char* unit);

// Records the Count values of V from Index on as the last vector (resized to
// Count first, which counts as a change); true when any value differed.
// EInvalidArgument "<unit>: parameter vector too short" when V does not hold
// them.
bool RecordParameters(TParameterVector& last, const TParameterVector& v, int32_t index, size_t count, const char* unit);
