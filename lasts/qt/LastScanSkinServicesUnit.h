#pragma once
// The last-scan edition's services to its skin (lasts/LastSkinServicesUnit.h):
// the artefact detection of the remove-artefacts form and the transform
// form's type and selection. Registered at start; calling it again is
// harmless.

void RegisterLastScanSkinServices();
