/*
 * Finds a disclaimer by index among the built-in resources, reads it whole and cuts it into
 * pieces; a bad index or a failed open ends as empty bytes and so as no pieces.
 */
#include "resources/rallyconf_resources.h"

#include <QFile>
#include <mutex>

void InitRallyconfResources() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(rallyconf); });
}

QString DisclaimerResourcePath(int index) {
    static const char* const kNames[kDisclaimerCount] = {"ko", "en", "fr"};
    if (index < 0 || index >= kDisclaimerCount)
        return {};
    return QStringLiteral(":/disclaimer/disclaimer_%1.rtf").arg(QLatin1String(kNames[index]));
}

QByteArray LoadDisclaimer(int index) {
    const QString path = DisclaimerResourcePath(index);
    if (path.isEmpty())
        return {};
    InitRallyconfResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::vector<QByteArray> DisclaimerPieces(int index) {
    const QByteArray doc = LoadDisclaimer(index);
    std::vector<QByteArray> pieces;
    // Room for the partial last piece: 700 bytes reserve 3 and give 344, 344 and 12; an exact 688
    // reserves one too many.
    pieces.reserve(static_cast<size_t>(doc.size() / kDisclaimerPieceSize + 1));
    for (qsizetype at = 0; at < doc.size(); at += kDisclaimerPieceSize)
        pieces.push_back(doc.mid(at, kDisclaimerPieceSize));
    return pieces;
}
