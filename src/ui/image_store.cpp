#include "ui/image_store.h"

#include <QBuffer>
#include <QGuiApplication>

namespace {
// Cache keys: numbered pictures by number, the others in ranges of their own.
constexpr int kBackdropKey = 1000;
constexpr int kDesignKey = 2000;
} // namespace

ImageStore::ImageStore(qreal devicePixelRatio)
    : m_ratio(devicePixelRatio > 0 ? devicePixelRatio
              : qApp               ? qApp->devicePixelRatio()
                                   : 1.0)
{
}

QPixmap ImageStore::picture(Picture which) const
{
    const int key = int(which);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, art::numberedPicture(which, m_ratio));
    return *it;
}

QPixmap ImageStore::backdrop(Backdrop which) const
{
    const int key = kBackdropKey + int(which);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, art::backdrop(which, m_ratio));
    return *it;
}

QPixmap ImageStore::design(DesignPicture which) const
{
    const int key = kDesignKey + int(which);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, art::design(which, m_ratio));
    return *it;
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
