#pragma once
// The application icon (resource 128): drawn for 16, 32 and 64 pixels, plus its scalable
// source where Qt can read SVG.

#include <QIcon>

inline constexpr int kAppIconResourceId = 128;

// Registers the resources itself if needed.
QIcon RallyconfIcon();
