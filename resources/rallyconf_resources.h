#pragma once
// The resources built into the program: the three disclaimer documents and the application
// icon, under ":/disclaimer/..." and ":/icons/...".
//
// rallyconf_gui is a static library, so its resources are registered only when someone asks:
// the program's main() and every test that reads a ":/" path call InitRallyconfResources() once
// (more calls do no harm) before the first use.

#include <QByteArray>
#include <QString>
#include <vector>

void InitRallyconfResources();

// Disclaimer documents by index: 0 Korean, 1 English, 2 French.
inline constexpr int kDisclaimerCount = 3;
// The largest piece DisclaimerPieces hands out: every piece fits the rich-text view's buffer.
inline constexpr int kDisclaimerPieceSize = 344;

// ":/disclaimer/disclaimer_ko.rtf" and so on; empty for an index out of range.
QString DisclaimerResourcePath(int index);
// The whole RTF document; empty for an index out of range.
QByteArray LoadDisclaimer(int index);
// The document as consecutive pieces of at most kDisclaimerPieceSize bytes each, in order
// (the cuts fall anywhere, even inside a control word: the reader does not mind).
std::vector<QByteArray> DisclaimerPieces(int index);
