#pragma once
// Installs the scan processing's point-set registration as the fit of the
// inspection's N-points alignment. Runs at start wherever the scan
// processing is linked; safe to call again.

void RegisterAlignmentFits();
