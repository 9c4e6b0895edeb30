/*
 * Takes the first source that has something, URLs before plain text, and gives an empty string for
 * null.
 */
#include "dragtext.h"

#include <QMimeData>
#include <QUrl>

QString DragText(const QMimeData* mime) {
    if (!mime)
        return {};
    if (mime->hasUrls() && !mime->urls().isEmpty())
        return mime->urls().first().toString(QUrl::FullyEncoded);
    if (mime->hasText())
        return mime->text();
    return {};
}
