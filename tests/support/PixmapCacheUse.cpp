// Qt declares the cache's use only for its own tests, behind this macro; the library exports it.
#define Q_TEST_QPIXMAPCACHE
#include <QPixmapCache>

#include "support/PixmapCacheUse.h"

#include <QPixmap>
#include <QString>

namespace veltora::test {

int PixmapCacheCost() {
    // Qt tells the use only in whole steps of 1024 units, rounded up: pixmaps of one unit each
    // fill the step up until the next one begins, and go again.
    const int steps = QPixmapCache::totalUsed();
    QPixmap unit(16, 16);
    unit.fill(Qt::black);
    int added = 0;
    while (QPixmapCache::totalUsed() == steps && added <= 1024) {
        QPixmapCache::insert(QStringLiteral("veltora-test-unit-%1").arg(added), unit);
        ++added;
    }
    for (int i = 0; i < added; ++i) {
        QPixmapCache::remove(QStringLiteral("veltora-test-unit-%1").arg(i));
    }
    return 1024 * steps + 1 - added;
}

} // namespace veltora::test
