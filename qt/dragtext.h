#pragma once

#include <QString>

class QMimeData;

// The text a drag or the clipboard offers: its first URL when it carries URLs (browsers put a
// link's title, not its address, in their plain text), else its plain text; empty when it
// offers neither.
QString DragText(const QMimeData* mime);
