#pragma once

// Serves the window's in-memory images to QML Image elements as "image://rararodar/<slot>/<revision>".
// The window property stays the owner; each change is mirrored here (the QImage is shared, not copied)
// under a new revision, so a binding re-reads only when the image changed and a stale URL gets nothing.

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace rararodar {

inline constexpr const char* kPreviewImageProviderName = "rararodar";

// Images by slot, each with the revision of its last change. Requests may come from Qt's loader thread.
class PreviewImageStore {
 public:
  [[nodiscard]] QString add_slot(const QString& name);
  // Stores `image` under a new revision and returns the URL that shows it (empty for a null image).
  [[nodiscard]] QString put(const QString& slot, const QImage& image);
  void remove_slot(const QString& slot);
  // The image of "<slot>/<revision>" while that revision is the current one.
  [[nodiscard]] std::optional<QImage> find(const QString& id) const;

 private:
  struct Entry {
    std::uint64_t revision = 0;
    QImage image;
  };
  mutable std::mutex mutex_;
  std::uint64_t next_slot_ = 0;
  std::map<QString, Entry> slots_;
};

class PreviewImageProvider : public QQuickImageProvider {
 public:
  explicit PreviewImageProvider(std::shared_ptr<PreviewImageStore> store);
  QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
  [[nodiscard]] const std::shared_ptr<PreviewImageStore>& store() const { return store_; }

 private:
  std::shared_ptr<PreviewImageStore> store_;
};

// The engine's store, registering the provider on first use.
[[nodiscard]] std::shared_ptr<PreviewImageStore> preview_image_store_of(QQmlEngine& engine);

}  // namespace rararodar
