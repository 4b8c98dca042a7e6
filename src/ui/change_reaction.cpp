#include "ui/change_reaction.h"

#include <QJSValue>

namespace rararodar {
namespace {

bool is_number(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
  }
}

QVariant plain(const QVariant& value) {
  if (value.typeId() == qMetaTypeId<QJSValue>()) return value.value<QJSValue>().toVariant();
  return value;
}

}  // namespace

ChangeReaction::ChangeReaction(QObject* parent) : QObject(parent) {}

bool ChangeReaction::same_value(const QVariant& a, const QVariant& b) {
  if (is_number(a) && is_number(b)) return a.toDouble() == b.toDouble();
  return a == b;
}

void ChangeReaction::set_watched(const QVariant& value) {
  const QVariant incoming = plain(value);
  const bool differs_from_latest = !same_value(incoming, latest_) || incoming.typeId() != latest_.typeId();
  latest_ = incoming;
  if (differs_from_latest) emit watched_changed();
  if (!installed_ || queued_) return;
  queued_ = true;
  QMetaObject::invokeMethod(this, &ChangeReaction::evaluate, Qt::QueuedConnection);
}

void ChangeReaction::componentComplete() {
  seen_ = latest_;
  installed_ = true;
}

void ChangeReaction::evaluate() {
  if (!queued_) return;
  queued_ = false;
  if (same_value(latest_, seen_)) return;
  seen_ = latest_;
  emit reacted(latest_);
}

}  // namespace rararodar
