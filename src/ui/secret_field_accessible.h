#pragma once

#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

namespace rararodar {

// What assistive technology reads of a key field: a text input with its placeholder as name, its
// states and place, and no value, so a typed key never leaves the field through accessibility. Setting
// the value goes through the field's `set_value_from_assistive(text)`, so it counts as an edit.
class SecretFieldAccessible final : public QAccessibleObject {
 public:
  explicit SecretFieldAccessible(QQuickItem* field);

  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QWindow* window() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;
  QRect rect() const override;

 private:
  QQuickItem* field() const;
};

// Puts that interface in place of the toolkit's for `field` (which serves the text as its value).
void mask_accessible_value(QQuickItem* field);

}  // namespace rararodar
