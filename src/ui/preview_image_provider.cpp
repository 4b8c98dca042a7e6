/*
 * Keeps images in numbered slots and serves them to QML by URL. A put raises the slot's revision
 * and returns a URL holding it; the provider later passes that id to find, which answers only for
 * the current revision. One mutex guards the slots and the counter.
 */
#include "ui/preview_image_provider.h"

namespace rararodar {

// The counter only goes up, so two slots of the same name differ ("a-0", "a-1") and a removed
// slot's URL does not match a later one.
QString PreviewImageStore::add_slot(const QString& name) {
  const std::scoped_lock lock(mutex_);
  QString slot = name + QLatin1Char('-') + QString::number(next_slot_++);
  slots_[slot] = Entry{};
  return slot;
}

QString PreviewImageStore::put(const QString& slot, const QImage& image) {
  const std::scoped_lock lock(mutex_);
  auto& entry = slots_[slot];
  // Raised for a null image too, so that URLs given out earlier stop matching.
  ++entry.revision;
  entry.image = image;
  if (image.isNull()) return {};
  return QStringLiteral("image://%1/%2/%3")
      .arg(QLatin1String(kPreviewImageProviderName), slot, QString::number(entry.revision));
}

void PreviewImageStore::remove_slot(const QString& slot) {
  const std::scoped_lock lock(mutex_);
  slots_.erase(slot);
}

std::optional<QImage> PreviewImageStore::find(const QString& id) const {
  // Splits at the last slash, so a slot name may itself contain slashes. An id with no slash or an
  // empty slot is refused.
  const auto separator = id.lastIndexOf(QLatin1Char('/'));
  if (separator <= 0) return std::nullopt;
  bool is_number = false;
  const std::uint64_t revision = id.mid(separator + 1).toULongLong(&is_number);
  if (!is_number) return std::nullopt;
  const std::scoped_lock lock(mutex_);
  const auto entry = slots_.find(id.left(separator));
  if (entry == slots_.end() || entry->second.revision != revision || entry->second.image.isNull()) return std::nullopt;
  return entry->second.image;
}

PreviewImageProvider::PreviewImageProvider(std::shared_ptr<PreviewImageStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store)) {}

QImage PreviewImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
  QImage image = store_->find(id).value_or(QImage());
  // Only ever shrinks: a 400 x 200 image requested at 100 x 100 comes back as 100 x 50, while a
  // smaller one keeps its size.
  if (!image.isNull() && requested_size.isValid() && !requested_size.isEmpty() &&
      (image.width() > requested_size.width() || image.height() > requested_size.height())) {
    image = image.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  if (size != nullptr) *size = image.size();
  return image;
}

std::shared_ptr<PreviewImageStore> preview_image_store_of(QQmlEngine& engine) {
  const QString name = QString::fromLatin1(kPreviewImageProviderName);
  // Later calls for the same engine get the store of the first, so its windows share one slot
  // counter.
  if (auto* existing = dynamic_cast<PreviewImageProvider*>(engine.imageProvider(name))) return existing->store();
  auto store = std::make_shared<PreviewImageStore>();
  engine.addImageProvider(name, new PreviewImageProvider(store));  // the engine owns it
  return store;
}

}  // namespace rararodar
