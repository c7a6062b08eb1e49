#pragma once
// Installs the scan processing's registrations as the fits of the
// inspection's alignments: the point-set fit of the N-points alignment and
// the model registration of the best fit. Runs at start wherever the scan
// processing is linked; safe to call again.

void RegisterAlignmentFits();
