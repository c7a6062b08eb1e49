#pragma once
// The hearing-shell skin's forms made on the window side: the material
// selection, the save settings and the warning and information forms, by
// their class names.

// Makes these forms the skin's (ModellingFormFactory).
void InstallModellingForms();
