#pragma once
// The placement components' palette thumbnails drawn by the off-screen
// model renderer: the model file rendered at twice the size and reduced,
// fitted to its bounds and drawn at half that size, on the button face.

// Installs the renderer in the components (hearing/placement/dovComponentUnit.h);
// once at start, after the application object exists.
void InstallComponentThumbnailRenderer();
