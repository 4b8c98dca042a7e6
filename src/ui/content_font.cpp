#include "ui/content_font.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace rararodar {
namespace {

constexpr char kWindowFontProperty[] = "content_font_family";

bool chose_family(const QFont& font) {
  return (font.resolveMask() & (QFont::FamilyResolved | QFont::FamiliesResolved)) != 0;
}

// A text that took the application's font at its making keeps it until told: give it the new family, still as
// a family it did not choose, so that a later change reaches it too. Controls take theirs from the content's
// root control, whose family is bound to the content font.
void give_family(QQuickItem& item, const QString& family) {
  const QVariant value = item.property("font");
  if (value.typeId() == QMetaType::QFont) {
    const QFont font = value.value<QFont>();
    if (!chose_family(font) && font.families() != QStringList{family}) {
      QFont changed = font;
      changed.setFamilies({family});
      changed.setResolveMask(font.resolveMask());
      item.setProperty("font", changed);
    }
  }
  for (QQuickItem* child : item.childItems()) give_family(*child, family);
}

}  // namespace

void apply_content_font(std::string_view family_utf8) {
  if (family_utf8.empty()) return;
  const QString family = QString::fromUtf8(family_utf8.data(), static_cast<qsizetype>(family_utf8.size()));
  QFont application = QGuiApplication::font();
  // Every text made since the family was last given took it from the application's font: a save that keeps
  // the family has nothing to change.
  if (application.families() == QStringList{family}) return;
  application.setFamilies({family});
  QGuiApplication::setFont(application);
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick == nullptr) continue;
    if (const QVariant own = quick->property(kWindowFontProperty); own.isValid() && own.toString() != family) {
      quick->setProperty(kWindowFontProperty, family);
    }
    if (quick->contentItem() != nullptr) give_family(*quick->contentItem(), family);
  }
}

}  // namespace rararodar
