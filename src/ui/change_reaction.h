#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// A handler on one watched value, for side effects that a binding cannot express. QML binds `watched`
// to an expression and handles `reacted`:
//
//   ChangeReaction { watched: root.current_page; onReacted: root.notification_visible = false }
//
// The value current when the component completes is only recorded. A later change queues the reaction
// once; it is evaluated after the event that changed it has been handled, and `reacted` fires only when
// the latest value differs from the one last seen (strings by content, numbers by value). So a burst of
// writes gives one run with the last value, a change undone before evaluation gives none, and writes
// made by a handler are evaluated in a later turn, never inside the handler. A reaction whose component
// is gone never fires: the queued evaluation dies with the object.
class ChangeReaction : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QVariant watched READ watched WRITE set_watched NOTIFY watched_changed)

 public:
  explicit ChangeReaction(QObject* parent = nullptr);

  QVariant watched() const { return latest_; }
  void set_watched(const QVariant& value);

  void classBegin() override {}
  void componentComplete() override;

  // Evaluates now if queued; for a host that installs a reaction outside QML.
  Q_INVOKABLE void evaluate();

  static bool same_value(const QVariant& a, const QVariant& b);

 signals:
  void watched_changed();
  void reacted(const QVariant& value);

 private:
  bool installed_ = false;
  bool queued_ = false;
  QVariant latest_;
  QVariant seen_;
};

}  // namespace rararodar
