/*
 * Each picture is drawn by its art function at the store's ratio and then served from one hash
 * that all three kinds of picture share. The source functions only capture the store and a value,
 * and they draw or look up the picture when they are called.
 */
#include "ui/image_store.h"

#include <QBuffer>
#include <QGuiApplication>

namespace {
// Cache keys: numbered pictures by number, the others in ranges of their own.
constexpr int kBackdropKey = 1000;
// The key ranges must not meet. Numbered pictures use 1 to 32, backdrops use 1000 to 1013, and
// design pictures start at 2000. A kind that grew past 1000 values would overwrite the next kind's
// cache entries.
constexpr int kDesignKey = 2000;

// The picture under the key, drawn into the cache the first time it is asked for.
template <typename Draw> QPixmap cached(QHash<int, QPixmap>& cache, int key, Draw draw)
{
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, draw());
    return *it;
}
} // namespace

// A ratio of 0 or below takes the application's ratio. With no application object it falls back to
// 1.0, for example when pictures are drawn before one exists.
ImageStore::ImageStore(qreal devicePixelRatio)
    : m_ratio(devicePixelRatio > 0 ? devicePixelRatio
              : qApp               ? qApp->devicePixelRatio()
                                   : 1.0)
{
}

QPixmap ImageStore::picture(Picture which) const
{
    return cached(m_cache, int(which), [&] { return art::numberedPicture(which, m_ratio); });
}

QPixmap ImageStore::backdrop(Backdrop which) const
{
    return cached(m_cache, kBackdropKey + int(which), [&] { return art::backdrop(which, m_ratio); });
}

QPixmap ImageStore::design(DesignPicture which) const
{
    return cached(m_cache, kDesignKey + int(which), [&] { return art::design(which, m_ratio); });
}

PictureSource ImageStore::pictureSource(Picture which) const
{
    return [this, which] { return picture(which); };
}

PictureSource ImageStore::backdropSource(Backdrop which) const
{
    return [this, which] { return backdrop(which); };
}

PictureSource ImageStore::designSource(DesignPicture which) const
{
    return [this, which] { return design(which); };
}

QCursor ImageStore::handCursor() const
{
    if (!m_handReady) {
        m_hand = QCursor(art::handCursor(), 5, 0);
        m_handReady = true;
    }
    return m_hand;
}

QByteArray ImageStore::programIconPng(int pixels) const
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    art::icon(pixels).save(&buffer, "PNG");
    return png;
}
