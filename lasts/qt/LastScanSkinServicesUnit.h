#pragma once
// The last-scan edition's services to its skin (lasts/LastSkinServicesUnit.h):
// the artefact detection of the remove-artefacts form and the transform
// form's type and selection, and the compact panels of the skin's step
// forms (which of them, their place beside the view). Registered at start;
// calling it again is harmless.

void RegisterLastScanSkinServices();
