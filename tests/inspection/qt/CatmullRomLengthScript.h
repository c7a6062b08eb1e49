#pragma once
// A numpy script for testsupport::RunPythonNumbers: the length, by fine
// sampling, of the uniform Catmull-Rom curve through the points (each end
// doubled, as the curve is evaluated for a tube). Input: the point count,
// then x y z of each point.

namespace inspection_test {

constexpr const char* kCatmullRomLengthScript = R"(
n = int(num())
P = np.array([[num(), num(), num()] for _ in range(n)])
Q = np.vstack([P[:1], P, P[-1:]])
t = np.linspace(0, 1, 4001)[:, None]
L = 0.0
for i in range(1, len(Q) - 2):
    p0, p1, p2, p3 = Q[i - 1], Q[i], Q[i + 1], Q[i + 2]
    c = 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t ** 2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t ** 3)
    L += np.linalg.norm(np.diff(c, axis=0), axis=1).sum()
print(L)
)";

}  // namespace inspection_test
